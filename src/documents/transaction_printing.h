#pragma once

#include "documents/clinic_identity.h"
#include "documents/receipt_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPageLayout>
#include <QString>

#include <optional>

// What a document builder needs from its surroundings. Tests and the sample tool fix each of
// them; the program takes the defaults.
struct DocumentEnvironment
{
    // The printing time ("Dicetak", and the fallback of missing invoice dates). Invalid means
    // the current local time.
    QDateTime now;
    // Folder of the document fonts; empty means the platform's (see DocumentFonts).
    QString fontFolder;
    // Contact e-mail and town of the invoice header and signature; unset means the preferences.
    std::optional<ClinicIdentity> clinic;
    // The clinic logo of the invoice header; unset means the application's logo asset, and a
    // null image means no logo.
    std::optional<QImage> logo;
};

// A finished document and what the preview needs to show and print it.
struct PrintedDocument
{
    QByteArray pdf;
    int pageCount = 0;
    // Print job name, e.g. "Kwitansi_KW-001.pdf".
    QString documentName;
    // Preview title, e.g. "Preview Kwitansi · KW-001".
    QString title;
    QPageLayout pageFormat;
};

// One row of the invoice table.
struct InvoiceRow
{
    QString label;
    QString value;
    bool bold = false;

    bool operator==(const InvoiceRow &) const = default;
};

// Everything the invoice page shows, derived from one invoice record.
struct InvoiceContent
{
    QString invoiceNumber;
    // "TAGIHAN LUNAS", "PEMBAYARAN LUNAS" or "TAGIHAN BELUM LUNAS".
    QString headline;
    QDateTime issuedAt;
    QDate serviceDate;
    QString patientName;
    QString medicalRecordNumber;
    QString address;
    QString contact;
    QString serviceSummary;
    QString transactionTypeLabel;
    QString statusLabel;
    bool settled = false;
    bool installment = false;
    QList<InvoiceRow> rows;
    // The note that received money and change refer to the latest payment.
    bool showReceivedNote = false;
    QString note;
    QString cashierName;
};

// Receipts and invoices from the portal's records. The builders here are pure: records in,
// PDF bytes out; showing and printing go through the preview (see transaction_printing_ui.h).
namespace TransactionPrinting {

// The receipt's page: 95 mm x 135 mm, no margins of its own (the page applies them).
QPageLayout receiptPageFormat();
// A4 portrait with 20 mm margins, the format that the preview and printer are given for
// invoices and reports.
QPageLayout a4PageFormat();

// The texts of the receipt rows. Throws StateError when the payment's cash figures do not add
// up.
ReceiptValues receiptValues(const QJsonObject &invoice, const QJsonObject &payment, const QDateTime &now);
// The receipt as PDF: one page per 28 lines. Throws StateError when no receipt font is usable
// or the cash figures do not add up.
PrintedDocument buildReceipt(const QJsonObject &invoice, const QJsonObject &payment,
                             const DocumentEnvironment &environment = {});

// The invoice's texts and table rows. Throws StateError when the latest payment's cash figures
// or the installment history do not add up.
InvoiceContent invoiceContent(const QJsonObject &invoice, const QDateTime &now);
// The invoice as PDF: one A4 page; a table too long for one page continues on the next with its
// header repeated. Throws StateError when no regular font is usable or invoiceContent refuses.
PrintedDocument buildInvoice(const QJsonObject &invoice, const DocumentEnvironment &environment = {});

} // namespace TransactionPrinting
