/*
 * Builds the JSON bodies that a scripted billing portal sends back, so that tests agree on one
 * shape. invoice() makes a list row, which paidRows() repeats and detail() extends with items and
 * payments. page() wraps rows in the answer() envelope itself, while a detail record has to be
 * passed through answer() by the caller. failure() is the envelope of a refused request. The
 * functions share no state and derive the dependent fields from their arguments, so a row agrees
 * with its own amounts.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Answers of the billing endpoints as the invoice list, its dialogs and the history meet them.
namespace billingfixture {

using namespace Qt::Literals::StringLiterals;

inline const QString paymentsPath = u"/api/v1/ms/payments.php"_s;
inline const QString invoicesPath = u"/api/v1/ms/invoices.php"_s;

inline QJsonObject answer(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

// Only the body says that the request failed; the HTTP status, such as 500, is set by the caller
// where the answer is scripted.
inline QJsonObject failure(const QString &error, const QString &message)
{
    return {{u"ok"_s, false}, {u"error"_s, error}, {u"message"_s, message}};
}

// An invoice row of the list; type "CICILAN" or "LUNAS".
inline QJsonObject invoice(int id, const QString &type, double total, double paid, int payments = 1)
{
    // The balance decides the due date and the status together: 900000 less 300000 leaves 600000,
    // a due date and PARTIAL; with nothing left the date is null and the status PAID.
    const double balance = total - paid;
    return {{u"id"_s, id},
            {u"invoice_no"_s, u"INV-NVR/26/%1"_s.arg(id, 5, 10, QLatin1Char('0'))},
            {u"issued_at"_s, u"2026-03-01 10:00:00"_s},
            {u"due_at"_s, balance > 0 ? QJsonValue(u"2026-03-20"_s) : QJsonValue()},
            {u"patient_name_snapshot"_s, u"Pasien %1"_s.arg(id)},
            {u"no_rm"_s, u"24%1"_s.arg(id, 4, 10, QLatin1Char('0'))},
            {u"transaction_type"_s, type},
            {u"gross_amount"_s, total},
            {u"total_amount"_s, total},
            {u"paid_amount"_s, paid},
            {u"outstanding_amount"_s, balance},
            {u"status"_s, balance > 0 ? u"PARTIAL"_s : u"PAID"_s},
            {u"payment_count"_s, payments},
            {u"receipt_available"_s, payments > 0},
            {u"last_cashier_name"_s, u"Sari Lestari"_s},
            {u"last_paid_at"_s, u"2026-03-02 11:00:00"_s}};
}

// A page of the list.
inline QJsonObject page(const QJsonArray &rows, int page, int pages, int total, int unpaid = 3)
{
    // The page numbers, the total and the unpaid count are taken as given and not checked against
    // the rows, so two rows can stand for a list of 45.
    return answer({{u"rows"_s, rows},
                   {u"page"_s, page},
                   {u"pages"_s, pages},
                   {u"total"_s, total},
                   {u"counts"_s, QJsonObject{{u"unpaid"_s, unpaid}}}});
}

// Twenty paid invoices of which those whose place (from 0) is in installments are installments.
inline QJsonArray paidRows(int firstId, std::initializer_list<int> installments)
{
    QJsonArray rows;
    for (int i = 0; i < 20; ++i) {
        // The place counts within this call, so firstId 100 with {1, 5} makes the ids 101 and 105
        // installments.
        const bool installment = std::find(installments.begin(), installments.end(), i) != installments.end();
        // Paid equals total and the payment count stays 1, so the type alone tells an installment
        // from a full payment.
        rows.append(invoice(firstId + i, installment ? u"CICILAN"_s : u"LUNAS"_s, 500000, 500000));
    }
    return rows;
}

// The detail of an invoice with its payments, latest first.
inline QJsonObject detail(int id, const QJsonArray &payments)
{
    // The amounts are fixed, leaving 500000 open, and do not follow the sum of the payments passed
    // in.
    QJsonObject record = invoice(id, u"CICILAN"_s, 1200000, 700000);
    record.insert(u"items"_s, QJsonArray{QJsonObject{{u"description"_s, u"Paket Terapi Wicara 8 Sesi"_s},
                                                    {u"quantity"_s, 1},
                                                    {u"unit_price"_s, 1200000},
                                                    {u"subtotal"_s, 1200000}}});
    record.insert(u"payments"_s, payments);
    record.insert(u"cashier_name"_s, u"Sari Lestari"_s);
    record.insert(u"cashier_shift_code"_s, u"PAGI"_s);
    return record;
}

inline QJsonObject payment(const QString &number, double amount, const QString &methods = u"CASH"_s,
                           double change = 0)
{
    // The received amount is what was applied plus the change: 150000 with 50000 change gives
    // 200000.
    return {{u"transaction_no"_s, number},  {u"amount"_s, amount},
            {u"amount_received"_s, amount + change}, {u"change_amount"_s, change},
            {u"paid_at"_s, u"2026-03-02 11:00:00"_s}, {u"methods"_s, methods},
            {u"cashier_name"_s, u"Sari Lestari"_s}, {u"shift_code"_s, u"PAGI"_s},
            {u"parts"_s, QJsonArray{QJsonObject{{u"method"_s, methods}, {u"amount"_s, amount}}}}};
}

} // namespace billingfixture
