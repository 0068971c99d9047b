#include "billing_records.h"

#include "portal_json.h"
#include "portal_state.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

QString cashierSetting(const PortalState &state, const QString &key, const QString &fallback)
{
    const QString value =
        portaljson::text(state.settings().value(u"cashier"_s).toObject().value(key)).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace BillingRecords {

QString nextInvoiceNo(PortalState &state, const QDate &issued)
{
    const QString year = issued.toString(u"yy"_s);
    const qint64 sequence = state.nextId(u"invoice_no/"_s + year);
    return u"%1/%2/%3"_s.arg(cashierSetting(state, u"invoice_prefix"_s, u"INV"_s), year)
        .arg(sequence, 5, 10, QLatin1Char('0'));
}

QString nextTransactionNo(PortalState &state, const QDate &day)
{
    // The cashier settings decide the prefix and the digits; the sequence starts again every
    // year and grows past the digits rather than being cut.
    const QString year = day.toString(u"yy"_s);
    const qint64 sequence = state.nextId(u"transaction_no/"_s + year);
    const QJsonObject settings = state.settings().value(u"cashier"_s).toObject();
    const int digits = static_cast<int>(
        std::clamp<qint64>(portaljson::integer(settings.value(u"transaction_digits"_s), 4), 1, 12));
    // A prefix saved empty stays empty; only a clinic that never set one gets "TRX".
    QString prefix = settings.contains(u"transaction_prefix"_s)
                         ? portaljson::text(settings.value(u"transaction_prefix"_s)).trimmed()
                         : u"TRX"_s;
    if (!prefix.isEmpty() && !prefix.endsWith(u'-'))
        prefix += u'-';
    return prefix + year + u"%1"_s.arg(sequence, digits, 10, QLatin1Char('0'));
}

qint64 createInvoice(PortalState &state, const QJsonObject &patient, const QJsonArray &items,
                     const QString &type, const QDateTime &issuedAt, const QDate &dueAt,
                     double discountAmount)
{
    QJsonArray lines;
    QStringList names;
    double gross = 0;
    for (const QJsonValue &value : items) {
        QJsonObject item = value.toObject();
        const double qty = portaljson::number(item.value(u"qty"_s), 1);
        const double price = portaljson::number(item.value(u"unit_price"_s));
        item.insert(u"qty"_s, qty);
        item.insert(u"quantity"_s, qty); // the key that the invoice documents read
        item.insert(u"subtotal"_s, cents(qty * price));
        gross += qty * price;
        names.append(portaljson::text(item.value(u"service_name"_s)));
        lines.append(item);
    }
    const double total = std::max(0.0, cents(gross - discountAmount));
    const bool installment = type == u"CICILAN"_s;
    const qint64 id = state.nextId(PortalTable::invoices);
    state.records(PortalTable::invoices)
        .append(QJsonObject{
            {u"id"_s, id},
            {u"invoice_no"_s, nextInvoiceNo(state, issuedAt.date())},
            {u"patient_id"_s, patient.value(u"id"_s)},
            {u"no_rm"_s, patient.value(u"no_rm"_s)},
            {u"patient_name_snapshot"_s, patient.value(u"nama_pasien"_s)},
            {u"patient_address"_s, patient.value(u"alamat"_s)},
            {u"patient_phone"_s, patient.value(u"no_telp"_s)},
            {u"transaction_type"_s, type},
            {u"issued_at"_s, portaljson::dateTimeText(issuedAt)},
            {u"due_at"_s,
             installment && dueAt.isValid() ? QJsonValue(portaljson::dateText(dueAt)) : QJsonValue()},
            {u"gross_amount"_s, cents(gross)},
            {u"discount_amount"_s, cents(discountAmount)},
            {u"total_amount"_s, total},
            {u"paid_amount"_s, 0},
            {u"outstanding_amount"_s, total},
            {u"status"_s, total > 0.005 ? u"UNPAID"_s : u"PAID"_s},
            {u"payment_count"_s, 0},
            {u"receipt_available"_s, false},
            {u"service_name_snapshot"_s, names.join(u", "_s)},
            {u"items"_s, lines},
        });
    return id;
}

QJsonObject postPayment(PortalState &state, qint64 invoiceId, const QList<PaymentPart> &parts,
                        const QDateTime &paidAt, const PortalEmployee &cashier, std::optional<qint64> shiftId)
{
    QJsonObject *invoice = state.record(PortalTable::invoices, invoiceId);
    if (!invoice)
        return {};
    double amount = 0;
    double received = 0;
    double change = 0;
    QJsonArray partList;
    QStringList methods;
    for (const PaymentPart &part : parts) {
        amount += part.amount;
        received += part.amountReceived;
        change += part.changeAmount;
        if (!methods.contains(part.method))
            methods.append(part.method);
        partList.append(QJsonObject{
            {u"method"_s, part.method},
            {u"amount"_s, cents(part.amount)},
            {u"amount_received"_s, cents(part.amountReceived)},
            {u"change_amount"_s, cents(part.changeAmount)},
        });
    }

    const double total = portaljson::number(invoice->value(u"total_amount"_s));
    const double paid = cents(portaljson::number(invoice->value(u"paid_amount"_s)) + amount);
    const double outstanding = std::max(0.0, cents(total - paid));
    const QString paidAtText = portaljson::dateTimeText(paidAt);
    invoice->insert(u"paid_amount"_s, paid);
    invoice->insert(u"outstanding_amount"_s, outstanding);
    invoice->insert(u"status"_s, outstanding <= 0.005 ? u"PAID"_s : u"PARTIAL"_s);
    invoice->insert(u"payment_count"_s, portaljson::integer(invoice->value(u"payment_count"_s)) + 1);
    invoice->insert(u"receipt_available"_s, true);
    invoice->insert(u"last_paid_at"_s, paidAtText);
    invoice->insert(u"last_cashier_name"_s, cashier.fullName);
    if (!invoice->contains(u"cashier_name"_s))
        invoice->insert(u"cashier_name"_s, cashier.fullName);

    const QJsonObject payment{
        {u"id"_s, state.nextId(PortalTable::payments)},
        {u"transaction_no"_s, nextTransactionNo(state, paidAt.date())},
        {u"invoice_id"_s, invoiceId},
        {u"invoice_no"_s, invoice->value(u"invoice_no"_s)},
        {u"patient_id"_s, invoice->value(u"patient_id"_s)},
        {u"no_rm"_s, invoice->value(u"no_rm"_s)},
        {u"patient_name"_s, invoice->value(u"patient_name_snapshot"_s)},
        {u"transaction_type"_s, invoice->value(u"transaction_type"_s)},
        {u"service_name_snapshot"_s, invoice->value(u"service_name_snapshot"_s)},
        {u"paid_at"_s, paidAtText},
        {u"amount"_s, cents(amount)},
        {u"amount_received"_s, cents(received)},
        {u"change_amount"_s, cents(change)},
        {u"methods"_s, methods.join(u" + "_s)},
        {u"parts"_s, partList},
        {u"status"_s, u"posted"_s},
        {u"invoice_paid_after"_s, paid},
        {u"outstanding_after"_s, outstanding},
        {u"cashier_employee_id"_s, cashier.id},
        {u"cashier_name"_s, cashier.fullName},
        {u"cashier_shift_id"_s, shiftId ? QJsonValue(*shiftId) : QJsonValue()},
    };
    state.records(PortalTable::payments).append(payment);
    return payment;
}

} // namespace BillingRecords
