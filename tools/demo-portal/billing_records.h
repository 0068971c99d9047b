#pragma once

#include "portal_database.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

struct PortalEmployee;

// One method of a payment: what went to the bill, what was handed over and the change.
struct PaymentPart
{
    QString method; // "CASH", "QRIS", "TRANSFER", "DEBIT", "CREDIT", "OTHER"
    double amount = 0;
    double amountReceived = 0;
    double changeAmount = 0;
};

// One page of a list: "rows", "total", "page", "pages", "limit".
struct RecordPage
{
    QList<QJsonObject> rows;
    int total = 0;
    int page = 1;
    int pages = 1;
    int limit = 20;

    QJsonObject toJson() const;
};

// Invoices and payments as the portal records them; used by the seed and by every endpoint that
// sells or takes payments, so that numbering and balances follow one rule.
namespace BillingRecords {

// "INV-NVR/26/00042": the settings' prefix, the two-digit year and a sequence per year.
QString nextInvoiceNo(PortalDatabase &db, const QDate &issued);
// "TRX-NVR-260007": the settings' prefix, the two-digit year and a sequence per year padded to the
// settings' digits (4 when unset).
QString nextTransactionNo(PortalDatabase &db, const QDate &day);

// Items are objects with "service_code", "service_name", "qty", "unit_price" and, from a quote,
// "service_catalog_id", "description", "sktm_discount_amount", "sktm_code", "net_amount".
// Returns the new invoice's id. type is "LUNAS" or "CICILAN"; dueAt is only kept for
// installments. extra holds further invoice columns (the checkout's discounts and shift).
qint64 createInvoice(PortalDatabase &db, const QJsonObject &patient, const QJsonArray &items,
                     const QString &type, const QDateTime &issuedAt, const QDate &dueAt,
                     double discountAmount = 0, const QVariantMap &extra = {});

// Posts a payment on an invoice and brings the invoice's paid amount, balance, status and counts
// up to date. Returns the payment record with its "parts".
QJsonObject postPayment(PortalDatabase &db, qint64 invoiceId, const QList<PaymentPart> &parts,
                        const QDateTime &paidAt, const PortalEmployee &cashier,
                        std::optional<qint64> shiftId = std::nullopt);

std::optional<QJsonObject> invoice(PortalDatabase &db, qint64 id);
// The invoice's lines, with "quantity" beside "qty".
QJsonArray invoiceItems(PortalDatabase &db, qint64 invoiceId);
// Payments with their "parts", in the order of the given SQL condition on table p.
QList<QJsonObject> payments(PortalDatabase &db, const QString &condition, const QVariantList &bindings,
                            const QString &order = QStringLiteral("p.paid_at, p.id"));

// The payment history, newest first: posted payments whose transaction or invoice number,
// record number or patient name contains q.
RecordPage paymentHistory(PortalDatabase &db, const QString &q, int page, int limit);

} // namespace BillingRecords
