#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class PortalState;
struct PortalEmployee;

// One method of a payment: what went to the bill, what was handed over and the change.
struct PaymentPart
{
    QString method; // "CASH", "QRIS", "TRANSFER", "DEBIT", "CREDIT", "OTHER"
    double amount = 0;
    double amountReceived = 0;
    double changeAmount = 0;
};

// Invoices and payments as the portal records them; used by the seed and by every endpoint that
// sells or takes payments, so that numbering and balances follow one rule.
namespace BillingRecords {

// "INV-NVR/26/00042": the settings' prefix, the two-digit year and a sequence per year.
QString nextInvoiceNo(PortalState &state, const QDate &issued);
// "TRX-NVR-260007": the settings' prefix, the two-digit year and a sequence per year padded to the
// settings' digits (4 when unset).
QString nextTransactionNo(PortalState &state, const QDate &day);

// Items are objects with "service_code", "service_name", "qty", "unit_price". Returns the new
// invoice's id. type is "LUNAS" or "CICILAN"; dueAt is only kept for installments.
qint64 createInvoice(PortalState &state, const QJsonObject &patient, const QJsonArray &items,
                     const QString &type, const QDateTime &issuedAt, const QDate &dueAt,
                     double discountAmount = 0);

// Posts a payment on an invoice and brings the invoice's paid amount, balance, status and counts
// up to date. Returns the payment record.
QJsonObject postPayment(PortalState &state, qint64 invoiceId, const QList<PaymentPart> &parts,
                        const QDateTime &paidAt, const PortalEmployee &cashier,
                        std::optional<qint64> shiftId = std::nullopt);

} // namespace BillingRecords
