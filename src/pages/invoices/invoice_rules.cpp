/*
 * Works out labels, amounts and yes/no answers from the JSON of an invoice, and picks or builds
 * the payment record for a receipt. The functions keep no state, so they may be called in any
 * order. Small readers feed the larger ones: balanceOf and statusOf decide canPay,
 * isPaidInstallment backs typeLabel, and dueStateLabel gives dueText its ending. The three receipt
 * functions prefer a real entry of "payments" and fall back on another record only when the list
 * gives none.
 */
#include "pages/invoices/invoice_rules.h"

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace Billing {

namespace {

// Compares the numbers as text exactly, without trimming or folding case, and returns the first
// match.
std::optional<QJsonObject> paymentWithNumber(const QJsonObject &detail, const QString &transactionNo)
{
    for (const QJsonObject &payment : readRecords(detail.value(u"payments"_s))) {
        if (valueText(payment.value(u"transaction_no"_s)) == transactionNo)
            return payment;
    }
    return std::nullopt;
}

QJsonValue orDefault(const QJsonValue &value, const QJsonValue &fallback)
{
    return isPresent(value) ? value : fallback;
}

} // namespace

// Trims and upper-cases the type, so " cicilan " counts as "CICILAN". A type in neither list
// decides nothing and falls through to the flag.
bool isPaidInstallment(const QJsonObject &invoice)
{
    const QString type =
        valueText(firstPresent(invoice, {u"transaction_type"_s, u"checkout_type"_s, u"billing_type"_s}))
            .trimmed()
            .toUpper();
    if (type == u"CICILAN"_s || type == u"INSTALLMENT"_s || type == u"ANGSURAN"_s || type == u"PARTIAL"_s)
        return true;
    if (type == u"LUNAS"_s || type == u"FULL"_s || type == u"DIRECT"_s || type == u"ONE_TIME"_s ||
        type == u"ONE_SHOT"_s)
        return false;
    if (isPresent(invoice.value(u"is_installment"_s)))
        return apiBool(invoice.value(u"is_installment"_s));
    // Two counted payments make it an installment; one, or none, does not.
    return apiInt(invoice.value(u"payment_count"_s)) > 1;
}

QString dueStateLabel(const QJsonValue &due, const QJsonValue &balance, const QDate &today)
{
    const std::optional<QDate> date = dateOnly(due);
    if (!date)
        return {};
    // Tested before the days, so a settled invoice is not called overdue however old its due date
    // is.
    if (apiDouble(balance) <= tolerance)
        return u"LUNAS"_s;
    // Positive once the date has passed: due on the 10th, the 13th gives 3 and "TERLAMBAT 3 HARI",
    // while the 8th gives -2 and "H-2".
    const qint64 days = date->daysTo(today);
    if (days > 0)
        return u"TERLAMBAT "_s + QString::number(days) + u" HARI"_s;
    if (days < 0)
        return u"H-"_s + QString::number(-days);
    return u"JATUH TEMPO HARI INI"_s;
}

// Works on the finished text, so a change to the wording in dueStateLabel must be made here too.
bool isPressingDueState(const QString &label)
{
    return label.startsWith(u"TERLAMBAT"_s) || label == u"JATUH TEMPO HARI INI"_s;
}

double balanceOf(const QJsonObject &invoice)
{
    return apiDouble(invoice.value(u"outstanding_amount"_s));
}

QString statusOf(const QJsonObject &invoice)
{
    return valueText(invoice.value(u"status"_s)).toLower();
}

bool hasReceipt(const QJsonObject &invoice)
{
    return apiInt(invoice.value(u"payment_count"_s)) >= 1 || apiBool(invoice.value(u"receipt_available"_s));
}

bool canPay(const QJsonObject &invoice, bool mayTakePayments)
{
    const QString status = statusOf(invoice);
    // The balance must be above the tolerance: 0.005 left is refused, 0.01 passes. The names are
    // lower case because statusOf lowers the status.
    return mayTakePayments && balanceOf(invoice) > tolerance && status != u"paid"_s && status != u"cancelled"_s &&
           status != u"void"_s;
}

QString typeLabel(const QJsonObject &invoice)
{
    // Upper-cased as sent, blanks included: the label is the portal's word, not a code.
    const QString type = valueText(invoice.value(u"transaction_type"_s));
    if (!type.trimmed().isEmpty())
        return type.toUpper();
    // Without a type, an open balance always reads "CICILAN"; the installment rules are asked only
    // once the balance is settled.
    if (balanceOf(invoice) <= tolerance)
        return isPaidInstallment(invoice) ? u"CICILAN"_s : u"LUNAS"_s;
    return u"CICILAN"_s;
}

double servicePrice(const QJsonObject &invoice)
{
    const double gross = apiDouble(invoice.value(u"gross_amount"_s));
    // A gross amount of 0, or one within the tolerance, gives way to the total.
    return gross > tolerance ? gross : apiDouble(invoice.value(u"total_amount"_s));
}

QString dueText(const QJsonObject &invoice, const QDate &today)
{
    const QJsonValue due = invoice.value(u"due_at"_s);
    if (!isPresent(due))
        return u"-"_s;
    QString text = fmtDate(due);
    const QString label = dueStateLabel(due, invoice.value(u"outstanding_amount"_s), today);
    // A value that is present but yields no date has no due state, so the text ends after
    // fmtDate's part.
    if (!label.isEmpty())
        text += u" · "_s + label;
    return text;
}

QString copyableNumber(const QJsonValue &value)
{
    const QString text = valueText(value).trimmed();
    return text == u"-"_s ? QString() : text;
}

QJsonObject latestReceiptPayment(const QJsonObject &detail)
{
    const QList<QJsonObject> payments = readRecords(detail.value(u"payments"_s));
    // The first entry counts as the latest; the list is used in the order sent and is not sorted
    // here.
    if (!payments.isEmpty())
        return payments.first();
    const bool voucher = !valueText(detail.value(u"voucher_code_snapshot"_s)).trimmed().isEmpty();
    // Uses the key names the real payments are read by, such as "transaction_no", here filled with
    // the invoice number. The amount is 0 because no payment stands behind it, and "synthetic"
    // tells it from a real entry.
    return {{u"transaction_no"_s, detail.value(u"invoice_no"_s)},
            {u"paid_at"_s, detail.value(u"issued_at"_s)},
            {u"amount"_s, 0},
            {u"methods"_s, voucher ? u"VOUCHER"_s : u"BENEFIT"_s},
            {u"shift_code"_s, detail.value(u"cashier_shift_code"_s)},
            {u"cashier_name"_s, detail.value(u"cashier_name"_s)},
            {u"parts"_s, QJsonArray()},
            {u"outstanding_after"_s, detail.value(u"outstanding_amount"_s)},
            {u"synthetic"_s, true}};
}

QJsonObject postedPaymentIn(const QJsonObject &detail, const QJsonObject &posted)
{
    // The number comes first because the detail may hold several payments, and the first need not
    // be the one just posted.
    if (const auto match = paymentWithNumber(detail, valueText(posted.value(u"transaction_no"_s))))
        return *match;
    const QList<QJsonObject> payments = readRecords(detail.value(u"payments"_s));
    return payments.isEmpty() ? posted : payments.first();
}

QJsonObject transactionReceiptPayment(const QJsonObject &detail, const QJsonObject &transaction)
{
    if (const auto match = paymentWithNumber(detail, valueText(transaction.value(u"transaction_no"_s))))
        return *match;
    const QList<QJsonObject> payments = readRecords(detail.value(u"payments"_s));
    if (!payments.isEmpty())
        return payments.first();
    // Built from the row's own values, so the receipt shows the row's balance rather than the
    // detail's. An effective shift code wins over the plain one, and "synthetic" marks the record
    // as made up.
    return {{u"transaction_no"_s, transaction.value(u"transaction_no"_s)},
            {u"paid_at"_s, transaction.value(u"event_at"_s)},
            {u"amount"_s, orDefault(transaction.value(u"amount"_s), 0)},
            {u"methods"_s, orDefault(transaction.value(u"methods"_s), u"BENEFIT"_s)},
            {u"shift_code"_s, firstPresent(transaction, {u"effective_shift_code"_s, u"shift_code"_s})},
            {u"cashier_name"_s, transaction.value(u"cashier_name"_s)},
            {u"parts"_s, QJsonArray()},
            {u"outstanding_after"_s, orDefault(transaction.value(u"outstanding_amount"_s), 0)},
            {u"synthetic"_s, true}};
}

} // namespace Billing
