/*
 * Turns invoice and payment records into receipt and invoice PDFs. Each document is made in two
 * stages: the first reads the record, checks it and formats its values, and the second draws them.
 * The first stage throws StateError when cash figures or the instalment history do not add up, so
 * no PDF is produced from such a record. Receipts go through ReceiptLayout and are painted here,
 * while invoices are handed to InvoicePage as labelled rows. Amounts up to 0.005 count as zero
 * wherever a balance or payment decides what is shown.
 */
#include "documents/transaction_printing.h"

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "core/platform/fonts.h"
#include "core/state_error.h"
#include "documents/document_style.h"
#include "documents/document_text.h"
#include "documents/invoice_page.h"
#include "documents/payment_integrity.h"
#include "documents/pdf_paragraph.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using DocumentStyle::mmToPt;
// Both the fallback name of a service and the mark for "no real name": the receipt and the invoice
// summary skip items with this name and print it only when nothing better is found.
const QString clinicService = u"Layanan Klinik"_s;

// An environment without a valid time means the clock is read at the moment of the call.
QDateTime effectiveNow(const DocumentEnvironment &environment)
{
    return environment.now.isValid() ? environment.now : QDateTime::currentDateTime();
}

// Name of a service item: the first non-blank of its name keys.
QString itemName(const QJsonObject &item)
{
    for (const QString &key :
         {u"description"_s, u"service_name"_s, u"service_name_snapshot"_s, u"name"_s, u"service_code"_s}) {
        const QString text = plainText(item.value(key));
        if (!text.isEmpty())
            return text;
    }
    return clinicService;
}

// ---------------------------------------------------------------------------------------------
// Receipt

QString receiptServiceNames(const QJsonObject &invoice, const QJsonObject &payment)
{
    QStringList names;
    for (const QJsonObject &item : readRecords(invoice.value(u"items"_s))) {
        const QString name = itemName(item);
        // Repeated names are dropped by exact comparison, so spellings that differ in case stay
        // separate here, unlike in serviceSummary.
        if (name.isEmpty() || name == clinicService || names.contains(name))
            continue;
        names.append(name);
    }
    if (!names.isEmpty())
        return names.join(u", "_s);
    const QString snapshot = readText(
        {{payment, u"service_name_snapshot"_s}, {invoice, u"service_name_snapshot"_s}}, QString());
    return snapshot.isEmpty() ? clinicService : snapshot;
}

QString receiptPaymentMethod(const QJsonObject &invoice, const QJsonObject &payment)
{
    // A methods text on the payment is shown whole in capitals, without being split. Otherwise the
    // parts are listed once each, so cash, transfer, cash gives "CASH + TRANSFER". With neither, a
    // voucher code on the invoice decides between the two fixed words.
    const QString methods = plainText(payment.value(u"methods"_s));
    if (!methods.isEmpty())
        return methods.toUpper();

    QStringList codes;
    for (const QJsonObject &part : readRecords(payment.value(u"parts"_s))) {
        const QString code = plainText(part.value(u"method"_s)).toUpper();
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    if (!codes.isEmpty())
        return codes.join(u" + "_s);
    return plainText(invoice.value(u"voucher_code_snapshot"_s)).isEmpty() ? u"PEMBAYARAN"_s : u"VOUCHER"_s;
}

void drawReceiptPage(QPainter &painter, const QPdfWriter &writer, const QFont &font, const QStringList &lines)
{
    const PdfUnits units(writer);
    // The whole page is one layout. The separators are its only line breaks because wrapping is
    // off, so index below matches the position in lines.
    QString text = lines.join(QChar::LineSeparator);
    QTextLayout layout(text, font, &writer);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);

    // Every line sits on the fixed line pitch of the layout's page arithmetic, whatever the
    // font's own line spacing is, so that 28 lines always fit.
    const double pitch = units.toDevice(ReceiptLayout::fontSizePt * ReceiptLayout::lineHeightFactor);
    // Splits the difference between the pitch and the font's own height evenly above and below the
    // text. It is negative for a font taller than the pitch, which moves the line up instead of
    // changing the pitch.
    const double halfLeading = (pitch - QFontMetricsF(font, &writer).height()) / 2;
    int index = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++index) {
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, index * pitch + halfLeading));
    }
    layout.endLayout();
    // The text starts 4 mm from the left and 7 mm from the top. The 7 mm has to agree with
    // ReceiptLayout::topMarginPt, from which the number of lines per page is worked out.
    layout.draw(&painter, QPointF(units.toDevice(4 * mmToPt), units.toDevice(7 * mmToPt)));
}

// ---------------------------------------------------------------------------------------------
// Invoice

struct Payment
{
    // The record is kept whole for later reads, next to the two sort keys taken from it. An id of
    // 0 or less counts as missing when payments are compared.
    QJsonObject record;
    std::optional<QDateTime> date;
    double id = 0;
};

// Newest first: dated before undated, later dates first, then higher identifiers first. The
// order is not a strict weak ordering when identifiers are missing, so a stable insertion sort
// keeps the portal's order among payments that compare equal, and never misbehaves.
bool newerThan(const Payment &a, const Payment &b)
{
    // A payment of 2 March comes before one of 1 March, and both come before an undated one. Equal
    // dates, or two undated payments, fall through to the identifiers.
    if (a.date && b.date && *a.date != *b.date)
        return *a.date > *b.date;
    if (a.date.has_value() != b.date.has_value())
        return a.date.has_value();
    return a.id > 0 && b.id > 0 && a.id > b.id;
}

QList<Payment> sortedPayments(const QJsonObject &invoice)
{
    QList<Payment> payments;
    for (const QJsonObject &record : readRecords(invoice.value(u"payments"_s))) {
        Payment payment{record,
                        DocumentText::parseMoment(readText(record, {u"paid_at"_s, u"created_at"_s}, QString())),
                        readNumber(record, {u"id"_s, u"payment_id"_s})};
        // Each record starts at the end and moves up only while it is strictly newer than its
        // neighbour, so a tie leaves it behind the earlier record.
        qsizetype at = payments.size();
        while (at > 0 && newerThan(payment, payments.at(at - 1)))
            --at;
        payments.insert(at, payment);
    }
    return payments;
}

std::optional<QDateTime> parseText(const QJsonValue &value)
{
    return DocumentText::parseMoment(readText(value, QString()));
}

// The method codes of a "+"-joined text, upper-cased, appended when not already listed.
void addMethods(QStringList &codes, const QString &text)
{
    // Only the plus sign separates codes here: "cash + transfer" gives two, while "cash/transfer"
    // stays a single code. Empty pieces are dropped.
    for (const QString &piece : text.split(u'+')) {
        const QString code = piece.trimmed().toUpper();
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
}

QString invoicePaymentMethods(const QJsonObject &invoice, const QList<Payment> &payments)
{
    QStringList codes;
    for (const Payment &payment : payments)
        addMethods(codes, readText(payment.record, {u"methods"_s, u"method"_s, u"payment_method"_s}, QString()));
    // The invoice's own methods are a fallback, read only when no payment gave a code. A voucher
    // is added after either source, unless it is already listed.
    if (codes.isEmpty())
        addMethods(codes, readText(invoice, {u"payment_methods"_s, u"payment_method"_s}, QString()));
    if (!plainText(invoice.value(u"voucher_code_snapshot"_s)).isEmpty() && !codes.contains(u"VOUCHER"_s))
        codes.append(u"VOUCHER"_s);
    return codes.isEmpty() ? u"-"_s : codes.join(u" + "_s);
}

QString invoiceCashier(const QJsonObject &invoice, const QList<Payment> &payments)
{
    // The list is newest first, so this finds the latest payment that names a cashier; newer
    // payments without a name are passed over.
    for (const Payment &payment : payments) {
        const QString name = plainText(payment.record.value(u"cashier_name"_s));
        if (!name.isEmpty())
            return name;
    }
    return readText(invoice, {u"cashier_name"_s, u"cashier_name_snapshot"_s});
}

QString serviceSummary(const QList<QJsonObject> &items)
{
    QStringList names;
    QSet<QString> seen;
    for (const QJsonObject &item : items) {
        const QString name = itemName(item);
        if (name == clinicService)
            continue;
        // Names are compared without regard to case, and the first spelling found is the one
        // printed.
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(name);
    }
    return names.isEmpty() ? clinicService : names.join(u", "_s);
}

// A whole count of what the portal sent; one beyond any real count reads as none.
qint64 wholeQuantity(double quantity)
{
    // Halves round away from zero, so 1.5 counts as 2 and 0.4 as 0. A value that is not finite is
    // passed on unrounded for apiInt to deal with.
    return apiInt(QJsonValue(std::isfinite(quantity) ? std::round(quantity) : quantity));
}

QString quantityText(double quantity)
{
    return QString::number(wholeQuantity(quantity));
}

// An explicit type wins over the amounts, and it must already be in upper case. For an unlisted
// type the history decides: 300000 paid in total with a latest payment of 100000 leaves 200000
// paid earlier, which makes it an instalment.
bool isInstallment(const QString &type, double openingPaid, double earlierPaid, qsizetype paymentCount)
{
    static const QSet<QString> installmentTypes{u"CICILAN"_s, u"INSTALLMENT"_s, u"ANGSURAN"_s};
    static const QSet<QString> fullTypes{u"LUNAS"_s, u"FULL"_s, u"DIRECT"_s, u"ONE_TIME"_s, u"ONE_SHOT"_s};
    if (installmentTypes.contains(type))
        return true;
    if (fullTypes.contains(type))
        return false;
    return openingPaid > 0.005 || earlierPaid > 0.005 || paymentCount > 1;
}

QString transactionTypeLabel(const QString &type)
{
    if (type == u"CICILAN"_s)
        return u"Cicilan"_s;
    if (type == u"LUNAS"_s)
        return u"Lunas"_s;
    // Other types are shown as they came, in the upper case the caller gave them; an empty one
    // falls back to the general service name.
    return type.isEmpty() ? clinicService : type;
}

// The order of the tests matters. A cancelled invoice is reported as such even when nothing is
// owed, and a zero balance outranks a "partial" status. The status must already be in lower case,
// or the set lookup fails.
QString statusLabel(const QString &status, double balance, double paidSoFar)
{
    static const QSet<QString> cancelled{u"cancelled"_s, u"canceled"_s, u"void"_s, u"deleted"_s};
    if (cancelled.contains(status))
        return u"Dibatalkan"_s;
    if (balance <= 0.005)
        return u"Lunas"_s;
    if (paidSoFar > 0.005 || status == u"partial"_s)
        return u"Cicilan / Belum Lunas"_s;
    return u"Belum Bayar"_s;
}

// A value read from a payment that counts only when it was sent and is not blank.
std::optional<double> sentAmount(const QJsonValue &value)
{
    // Keeps "not sent" apart from a sent zero, which invoiceContent needs to choose between a dash
    // and an amount.
    if (plainText(value).isEmpty())
        return std::nullopt;
    return readNumber(value);
}

} // namespace

namespace TransactionPrinting {

QPageLayout receiptPageFormat()
{
    // The margins are zero because drawReceiptPage measures from the paper's edge. ExactMatch
    // keeps Qt from replacing the size with a similar standard one. The 135 mm has to agree with
    // ReceiptLayout::pageHeightPt.
    return QPageLayout(QPageSize(QSizeF(95, 135), QPageSize::Millimeter, u"Kwitansi 95 x 135 mm"_s,
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QPageLayout a4PageFormat()
{
    // The layout's unit is the point, so the 20 mm are converted first, to about 56.7.
    const double margin = 20 * mmToPt;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Point);
}

// Reads the figures, checks them, and only then formats them as text. The current time is a
// parameter, so the same records and time give the same printed date.
ReceiptValues receiptValues(const QJsonObject &invoice, const QJsonObject &payment, const QDateTime &now)
{
    const double total = readNumber(invoice.value(u"total_amount"_s));
    const double amount =
        readNumber({{payment, u"amount"_s}, {payment, u"paid_amount"_s}, {invoice, u"paid_amount"_s}});
    // The payment's amount comes last in the list, so that a payment without a received figure
    // shows what was paid as the money received.
    const double received =
        readNumber({{payment, u"amount_received"_s}, {payment, u"received_amount"_s}, {payment, u"amount"_s}});
    const double change = readNumber(payment.value(u"change_amount"_s));
    const double balance = readNumber({{payment, u"outstanding_after"_s}, {invoice, u"outstanding_amount"_s}});

    // 100000 received for 80000 with change 10000 leaves 10000 unexplained and stops the receipt.
    // The check looks in the record for the received and change figures, so the fallback amount
    // above does not trigger it.
    if (PaymentIntegrity::hasInconsistentCashAmounts(payment, amount, change, received)) {
        throw StateError(u"Riwayat kas pada pembayaran ini tidak konsisten. Uang diterima "_s + idr(received)
                         + u", masuk "_s + idr(amount) + u", kembalian "_s + idr(change)
                         + u". Periksa data sebelum mencetak kwitansi."_s);
    }

    // Half a cent is the limit, so a tiny remainder from floating point arithmetic does not leave
    // a paid invoice open.
    const bool open = balance > 0.005;
    const QString due = readText({{invoice, u"due_date"_s}, {invoice, u"due_at"_s}}, QString());

    ReceiptValues v;
    // Besides standing on the receipt, this number goes into the PDF's file name and preview title
    // in buildReceipt.
    v.receiptNumber = readText(
        {{payment, u"receipt_no"_s}, {payment, u"transaction_no"_s}, {invoice, u"invoice_no"_s}}, u"NOLVARI"_s);
    v.paidAt = DocumentText::receiptDateTime(readText({{payment, u"paid_at"_s}, {invoice, u"issued_at"_s}}));
    v.invoiceNumber = readText(invoice.value(u"invoice_no"_s));
    v.patientName = readText(invoice, {u"patient_name_snapshot"_s, u"patient_name"_s});
    v.medicalRecordNumber = readText(invoice.value(u"no_rm"_s));
    v.serviceNames = receiptServiceNames(invoice, payment);
    v.serviceDate = DocumentText::receiptDate(readText(invoice, {u"service_date"_s, u"issued_at"_s}));
    v.paymentMethod = receiptPaymentMethod(invoice, payment);
    v.invoiceTotal = idr(total);
    v.paymentAmount = idr(amount);
    v.moneyReceived = idr(received);
    v.change = idr(change);
    v.balance = idr(balance);
    v.status = open ? u"BELUM LUNAS"_s : u"LUNAS"_s;
    // An empty text makes buildLines leave the due date row out, so a settled receipt shows none.
    v.dueDate = open && !due.isEmpty() ? DocumentText::receiptDate(due) : QString();
    v.cashierName =
        readText({{payment, u"cashier_name"_s}, {invoice, u"cashier_name"_s}, {invoice, u"cashier_name_snapshot"_s}});
    v.printedAt = DocumentText::receiptDateTime(now);
    return v;
}

PrintedDocument buildReceipt(const QJsonObject &invoice, const QJsonObject &payment,
                             const DocumentEnvironment &environment)
{
    const DocumentFont receiptFont = DocumentFonts::receiptFont(environment.fontFolder);
    // Inconsistent cash figures throw here, before a page is laid out or a PDF writer exists.
    const ReceiptValues values = receiptValues(invoice, payment, effectiveNow(environment));
    const QList<QStringList> pages = ReceiptLayout::paginate(ReceiptLayout::buildLines(values));

    PrintedDocument document;
    document.pageFormat = receiptPageFormat();
    document.pageCount = static_cast<int>(pages.size());
    document.documentName = u"Kwitansi_"_s + DocumentText::safeFileName(values.receiptNumber) + u".pdf"_s;
    document.title = u"Preview Kwitansi · "_s + values.receiptNumber;

    // The buffer writes straight into document.pdf, so the document has to outlive it.
    QBuffer buffer(&document.pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter first and then the writer, in reverse order of
        // declaration. Ending the painter completes the PDF, so the bytes are whole before the
        // document is returned.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(document.pageFormat);
        QPainter painter(&writer);
        const QFont font = receiptFont.font(ReceiptLayout::fontSizePt);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // The writer already has its first page open when painting begins, so a new page is
            // asked for only from the second one on.
            if (i > 0)
                writer.newPage();
            drawReceiptPage(painter, writer, font, pages.at(i));
        }
    }
    return document;
}

// Gathers everything the invoice page shows. The two consistency checks come before the rows are
// built, and whether the invoice is settled and whether it is an instalment then decide which
// payment rows appear.
InvoiceContent invoiceContent(const QJsonObject &invoice, const QDateTime &now)
{
    const QList<QJsonObject> items = readRecords(invoice.value(u"items"_s));
    const QList<Payment> payments = sortedPayments(invoice);

    InvoiceContent c;
    // A date that cannot be read is replaced by the time of printing.
    c.issuedAt = parseText(invoice.value(u"issued_at"_s)).value_or(now);
    c.serviceDate = parseText(firstPresent(invoice, {u"service_date"_s, u"issued_at"_s})).value_or(now).date();
    const std::optional<QDateTime> dueAt = parseText(invoice.value(u"due_at"_s));

    const double gross = readNumber(invoice.value(u"gross_amount"_s));
    const double total = readNumber(invoice.value(u"total_amount"_s));
    const double discount = readNumber(invoice.value(u"discount_amount_total"_s));
    const double paidSoFar = readNumber(invoice.value(u"paid_amount"_s));
    const double balance = readNumber(invoice.value(u"outstanding_amount"_s));
    const double openingPaid = readNumber(invoice.value(u"opening_paid_amount"_s));

    // Points into the local list, which is const and so cannot be rearranged while the pointer is
    // in use. It is null for an invoice without payments.
    const Payment *latest = payments.isEmpty() ? nullptr : &payments.first();
    const double latestAmount = latest ? readNumber(latest->record, {u"amount"_s, u"paid_amount"_s}) : 0.0;
    const std::optional<double> sentReceived =
        latest ? sentAmount(firstPresent(latest->record, {u"amount_received"_s, u"received_amount"_s}))
               : std::nullopt;
    const std::optional<double> sentChange =
        latest ? sentAmount(latest->record.value(u"change_amount"_s)) : std::nullopt;
    const double received = sentReceived.value_or(0.0);
    const double change = sentChange.value_or(0.0);
    // What was paid before the latest payment: 300000 in total with 100000 last gives 200000. It
    // is held at zero when the latest payment exceeds the recorded total.
    const double earlierPaid = std::max(0.0, paidSoFar - latestAmount);

    // Only the latest payment is checked. The zeros that stand in for unsent figures are not
    // evidence by themselves, as the check first looks for both figures in the record.
    if (latest && PaymentIntegrity::hasInconsistentCashAmounts(latest->record, latestAmount, change, received)) {
        throw StateError(u"Data pembayaran terakhir tidak konsisten: uang diterima "_s + idr(received)
                         + u", pembayaran "_s + idr(latestAmount) + u", kembalian "_s + idr(change)
                         + u". Mohon periksa data Core API dan riwayat pembayaran sebelum mencetak invoice."_s);
    }

    // A latest payment of zero is treated like none in the rows below.
    const bool hasLatest = latest && latestAmount > 0.005;
    const QString type = plainText(invoice.value(u"transaction_type"_s)).toUpper();
    c.installment = isInstallment(type, openingPaid, earlierPaid, payments.size());

    // For instalments, the opening amount plus every payment must match the invoice's paid total.
    // An opening 100000 and two payments of 50000 agree with 200000 paid, while 250000 paid
    // throws. Invoices paid in one go, or with nothing paid yet, skip this.
    if (c.installment && paidSoFar > 0.005) {
        double recorded = openingPaid;
        // Two sums run side by side: the one in rounded cents is compared, so that binary
        // fractions do not build up, and the plain one is only for the message.
        double recordedCents = PaymentIntegrity::cents(openingPaid);
        for (const Payment &payment : payments) {
            const double amount = readNumber(payment.record, {u"amount"_s, u"paid_amount"_s});
            recorded += amount;
            recordedCents += PaymentIntegrity::cents(amount);
        }
        if (std::fabs(recordedCents - PaymentIntegrity::cents(paidSoFar)) > 2.0) {
            throw StateError(u"Riwayat cicilan tidak sesuai akumulasi tagihan: pembayaran tercatat "_s + idr(recorded)
                             + u", total dibayar "_s + idr(paidSoFar)
                             + u". Periksa pembayaran historis dan detail Core API sebelum mencetak."_s);
        }
    }

    const QString status = plainText(invoice.value(u"status"_s)).toLower();
    c.settled = balance <= 0.005;
    c.invoiceNumber = readText(invoice.value(u"invoice_no"_s));
    // A settled invoice is worded by how it was paid, with instalments or in one go; an open one
    // has a single headline for both.
    c.headline = !c.settled ? u"TAGIHAN BELUM LUNAS"_s
                            : (c.installment ? u"TAGIHAN LUNAS"_s : u"PEMBAYARAN LUNAS"_s);
    c.patientName = readText(invoice, {u"patient_name_snapshot"_s, u"patient_name"_s});
    c.medicalRecordNumber = readText(invoice.value(u"no_rm"_s));
    c.address = readText(invoice, {u"patient_address"_s, u"address"_s});
    c.contact = readText(invoice, {u"patient_phone"_s, u"phone"_s});
    c.serviceSummary = serviceSummary(items);
    c.transactionTypeLabel = transactionTypeLabel(type);
    c.statusLabel = statusLabel(status, balance, paidSoFar);
    c.note = readText(invoice.value(u"notes"_s), u"Terima kasih atas kepercayaan Anda kepada Klinik Nolvari."_s);
    c.cashierName = invoiceCashier(invoice, payments);
    c.showReceivedNote = hasLatest;

    // Rows are appended in the order in which they are to be printed.
    QList<InvoiceRow> &rows = c.rows;
    for (const QJsonObject &item : items) {
        const double quantity = readNumber(item.value(u"quantity"_s));
        const double unitPrice = readNumber(item.value(u"unit_price"_s));
        QString label = itemName(item);
        // The quantity and unit price are added to the label from two upwards; a single item shows
        // its name alone.
        if (wholeQuantity(quantity) >= 2)
            label += u" ("_s + quantityText(quantity) + u" x "_s + idr(unitPrice) + u')';
        // With a unit price the amount is worked out: 3 at 50000 gives 150000, and a quantity of
        // zero counts as one. Without a unit price the item's subtotal is used.
        const double amount = unitPrice > 0 ? (quantity > 0 ? quantity : 1.0) * unitPrice
                                            : readNumber(item.value(u"subtotal"_s));
        rows.append({label, idr(amount), false});
    }
    // An invoice without items still gets one service row, priced at the gross amount, or at the
    // total when there is no gross.
    if (items.isEmpty())
        rows.append({u"Nama Layanan"_s, idr(gross > 0 ? gross : total), false});
    rows.append({u"Potongan"_s, idr(discount), false});
    rows.append({u"Total Tagihan"_s, idr(total), true});
    rows.append({u"Metode Pembayaran"_s, invoicePaymentMethods(invoice, payments), false});
    // An open invoice shows just the latest payment, or zero when there is none; its full history
    // is listed only once it is settled.
    if (!c.settled)
        rows.append({u"Cicilan yang Dibayar"_s, idr(hasLatest ? latestAmount : 0.0), false});
    if (c.settled && c.installment) {
        if (openingPaid > 0.005)
            rows.append({u"Cicilan Sebelum Sistem (Akumulasi)"_s, idr(openingPaid), false});
        int number = 0;
        // The list is newest first, so it is walked backwards to number the instalments from the
        // oldest. The number rises only for a printed row: payments of 100000, 0 and 50000 become
        // ke-1 and ke-2.
        for (auto it = payments.crbegin(); it != payments.crend(); ++it) {
            const double amount = readNumber(it->record, {u"amount"_s, u"paid_amount"_s});
            if (amount > 0.005)
                rows.append({u"Cicilan ke-"_s + QString::number(++number), idr(amount), false});
        }
    }
    // A settled invoice takes either this row or the instalment rows above, never both.
    if (c.settled && !c.installment && hasLatest)
        rows.append({u"Pembayaran Lunas"_s, idr(latestAmount), false});
    rows.append({u"Total yang Telah Dibayar"_s, idr(paidSoFar), true});
    // A dash means that no received figure was sent or that there is no latest payment with money
    // in it; a sent zero is printed as an amount.
    rows.append({u"Uang yang Diterima"_s, hasLatest && sentReceived ? idr(received) : u"-"_s, false});
    if (hasLatest && sentChange && change > 0.005)
        rows.append({u"Kembalian"_s, idr(change), false});
    QString balanceLabel = u"Sisa Tagihan"_s;
    // The due date joins the label only while money is owed and the date could be read; otherwise
    // the plain label stays.
    if (balance > 0.005 && dueAt)
        balanceLabel += u" / Jatuh Tempo "_s + DocumentText::longDate(dueAt->date());
    rows.append({balanceLabel, idr(balance), true});
    return c;
}

PrintedDocument buildInvoice(const QJsonObject &invoice, const DocumentEnvironment &environment)
{
    const QImage logo = environment.logo.value_or(InvoicePage::defaultLogo());
    const DocumentFonts::InvoiceFonts fonts = DocumentFonts::invoiceFonts(environment.fontFolder);
    // Like the receipt, the content is built before anything is drawn, so a failed check leaves no
    // partial document.
    const InvoiceContent content = invoiceContent(invoice, effectiveNow(environment));
    const ClinicIdentity clinic = environment.clinic.value_or(ClinicIdentity::fromSettings());

    PrintedDocument document;
    document.pageFormat = a4PageFormat();
    document.documentName = u"invoice-"_s + DocumentText::safeFileName(content.invoiceNumber) + u".pdf"_s;
    document.title = u"Preview Invoice · "_s + content.invoiceNumber;
    // render returns the PDF bytes and is given the address of pageCount, so the page count comes
    // from the rendering and not from an estimate made here.
    document.pdf = InvoicePage::render(content, fonts, clinic, logo, &document.pageCount);
    return document;
}

} // namespace TransactionPrinting
