/*
 * Writes and reads invoices, their lines, payments and payment parts in the portal database, and
 * draws the numbers they carry. A sale takes two steps: createInvoice stores the bill, and
 * postPayment loads that stored row, moves its balance and adds a payment with its parts, so the
 * invoice must exist before money can be posted on it. Both steps round money to whole cents and
 * treat half a cent or less as settled. Reading goes through payments, which joins the parts to
 * the payment rows for postPayment and paymentHistory alike.
 */
#include "billing_records.h"

#include "identity_store.h"
#include "portal_json.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds to two decimals, halves away from zero, so that sums of doubles do not carry binary
// residue into the stored columns: 0.1 + 0.2 is stored as 0.3.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

QVariant nullable(const QJsonValue &value)
{
    return PortalDatabase::bindable(value);
}

const RowShape invoiceShape{{u"receipt_available"_s}, {}};

} // namespace

QJsonObject RecordPage::toJson() const
{
    QJsonArray list;
    for (const QJsonObject &row : rows)
        list.append(row);
    return {{u"rows"_s, list}, {u"total"_s, total}, {u"page"_s, page}, {u"pages"_s, pages}, {u"limit"_s, limit}};
}

namespace BillingRecords {

// The sequence name holds the two-digit year, so each year counts under its own name. A prefix
// that is empty after trimming becomes INV: sequence 42 in 2026 gives INV/26/00042. Five digits
// are a minimum width, so 100000 is written in full.
QString nextInvoiceNo(PortalDatabase &db, const QDate &issued)
{
    const QString year = issued.toString(u"yy"_s);
    const qint64 sequence = db.nextSequence(u"invoice_no/"_s + year);
    const QString prefix = portaljson::text(db.setting(u"cashier"_s).toObject().value(u"invoice_prefix"_s)).trimmed();
    return u"%1/%2/%3"_s.arg(prefix.isEmpty() ? u"INV"_s : prefix, year).arg(sequence, 5, 10, QLatin1Char('0'));
}

// Each call draws a number from the year's sequence, so call it once per transaction. With prefix
// TRX, 4 digits and sequence 7 in 2026 the result is TRX-260007; year and sequence stand together
// without a separator.
QString nextTransactionNo(PortalDatabase &db, const QDate &day)
{
    // The cashier settings decide the prefix and the digits; the sequence starts again every
    // year and grows past the digits rather than being cut.
    const QString year = day.toString(u"yy"_s);
    const qint64 sequence = db.nextSequence(u"transaction_no/"_s + year);
    const QJsonObject settings = db.setting(u"cashier"_s).toObject();
    // The clamp keeps the padding width usable whatever was stored: 0 becomes 1 and 40 becomes 12.
    const int digits = static_cast<int>(
        std::clamp<qint64>(portaljson::integer(settings.value(u"transaction_digits"_s), 4), 1, 12));
    // A prefix saved empty stays empty; only a clinic that never set one gets "TRX".
    QString prefix = settings.contains(u"transaction_prefix"_s)
                         ? portaljson::text(settings.value(u"transaction_prefix"_s)).trimmed()
                         : u"TRX"_s;
    // The dash is added only where it is missing: "TRX" and "TRX-" both give "TRX-", and an empty
    // prefix leaves a number that starts with the year.
    if (!prefix.isEmpty() && !prefix.endsWith(u'-'))
        prefix += u'-';
    return prefix + year + u"%1"_s.arg(sequence, digits, 10, QLatin1Char('0'));
}

// Goes over the items twice: first to sum the bill, then, once the invoice row has given its id,
// to write one line per item under that id. Two items of 50000 with a discount of 10000 give a
// gross of 100000 and a total and outstanding amount of 90000.
qint64 createInvoice(PortalDatabase &db, const QJsonObject &patient, const QJsonArray &items,
                     const QString &type, const QDateTime &issuedAt, const QDate &dueAt, double discountAmount,
                     const QVariantMap &extra)
{
    QStringList names;
    double gross = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        // A missing quantity counts as 1, here and again when the lines are written; the two must
        // agree or the lines would not add up to the gross. The sum is rounded only after the
        // loop.
        gross += portaljson::number(item.value(u"qty"_s), 1) * portaljson::number(item.value(u"unit_price"_s));
        names.append(portaljson::text(item.value(u"service_name"_s)));
    }
    // A discount larger than the gross gives a bill of 0, not a negative one, and such an invoice
    // starts out as PAID: gross 100 less 150 is stored as 0.
    const double total = std::max(0.0, cents(gross - discountAmount));
    const bool installment = type == u"CICILAN"_s;
    // Name, address and phone are copied from the patient into the invoice, so the bill keeps them
    // as they were at the time of sale.
    QVariantMap values{
        {u"invoice_no"_s, nextInvoiceNo(db, issuedAt.date())},
        {u"patient_id"_s, nullable(patient.value(u"id"_s))},
        {u"no_rm"_s, nullable(patient.value(u"no_rm"_s))},
        {u"patient_name_snapshot"_s, nullable(patient.value(u"nama_pasien"_s))},
        {u"patient_address"_s, nullable(patient.value(u"alamat"_s))},
        {u"patient_phone"_s, nullable(patient.value(u"no_telp"_s))},
        {u"transaction_type"_s, type},
        {u"issued_at"_s, portaljson::dateTimeText(issuedAt)},
        {u"due_at"_s, installment && dueAt.isValid() ? QVariant(portaljson::dateText(dueAt))
                                                     : QVariant()},
        {u"gross_amount"_s, cents(gross)},
        {u"discount_amount"_s, cents(discountAmount)},
        {u"total_amount"_s, total},
        {u"paid_amount"_s, 0.0},
        {u"outstanding_amount"_s, total},
        {u"status"_s, total > 0.005 ? u"UNPAID"_s : u"PAID"_s},
        {u"payment_count"_s, 0},
        {u"receipt_available"_s, 0},
        {u"service_name_snapshot"_s, names.join(u", "_s)},
    };
    // Values in extra replace those computed above when the key is the same. Checkout relies on
    // this to set its own total_amount, outstanding_amount and status. A caller that overrides one
    // of these three must override the others to match, since nothing is recomputed afterwards.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        values.insert(it.key(), it.value());
    const qint64 id = db.insert(u"invoices"_s, values);

    int line = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const double qty = portaljson::number(item.value(u"qty"_s), 1);
        const double price = portaljson::number(item.value(u"unit_price"_s));
        // The subtotal is the line before any discount, so 3 at 15000 gives 45000; the SKTM
        // discount and net amount are stored as the item brings them. line_no starts at 1 and is
        // what invoiceItems sorts by.
        db.insert(u"invoice_items"_s,
                  {{u"invoice_id"_s, id},
                   {u"line_no"_s, ++line},
                   {u"service_catalog_id"_s, nullable(item.value(u"service_catalog_id"_s))},
                   {u"service_code"_s, nullable(item.value(u"service_code"_s))},
                   {u"service_name"_s, nullable(item.value(u"service_name"_s))},
                   {u"description"_s, nullable(item.value(u"description"_s))},
                   {u"qty"_s, qty},
                   {u"unit_price"_s, price},
                   {u"subtotal"_s, cents(qty * price)},
                   {u"sktm_discount_amount"_s, nullable(item.value(u"sktm_discount_amount"_s))},
                   {u"sktm_code"_s, nullable(item.value(u"sktm_code"_s))},
                   {u"net_amount"_s, nullable(item.value(u"net_amount"_s))}});
    }
    return id;
}

// For an unknown invoice it returns an empty object before anything is written. Otherwise the new
// balance is worked out from the stored row: with a total of 100000, 40000 already paid and parts
// of 35000 and 25000, paid becomes 100000, outstanding 0 and the status PAID.
QJsonObject postPayment(PortalDatabase &db, qint64 invoiceId, const QList<PaymentPart> &parts,
                        const QDateTime &paidAt, const PortalEmployee &cashier, std::optional<qint64> shiftId)
{
    const std::optional<QJsonObject> found = invoice(db, invoiceId);
    if (!found)
        return {};
    const QJsonObject &record = *found;
    double amount = 0;
    double received = 0;
    double change = 0;
    QStringList methods;
    for (const PaymentPart &part : parts) {
        amount += part.amount;
        received += part.amountReceived;
        change += part.changeAmount;
        // Each method is named once, in the order first seen, so parts in CASH, QRIS and CASH are
        // summarised as "CASH + QRIS".
        if (!methods.contains(part.method))
            methods.append(part.method);
    }

    const double total = portaljson::number(record.value(u"total_amount"_s));
    const double paid = cents(portaljson::number(record.value(u"paid_amount"_s)) + amount);
    // Paying more than is due leaves outstanding at 0, while paid keeps the real sum: 120 posted
    // on a bill of 100 gives paid 120 and outstanding 0.
    const double outstanding = std::max(0.0, cents(total - paid));
    const QString paidAtText = portaljson::dateTimeText(paidAt);
    // payment_count goes up by one per call, however many parts the payment has.
    QVariantMap invoiceChanges{
        {u"paid_amount"_s, paid},
        {u"outstanding_amount"_s, outstanding},
        {u"status"_s, outstanding <= 0.005 ? u"PAID"_s : u"PARTIAL"_s},
        {u"payment_count"_s, portaljson::integer(record.value(u"payment_count"_s)) + 1},
        {u"receipt_available"_s, 1},
        {u"last_paid_at"_s, paidAtText},
        {u"last_cashier_name"_s, cashier.fullName},
    };
    // cashier_name is filled only while it is null, so it keeps the first cashier;
    // last_cashier_name above changes with each payment.
    if (record.value(u"cashier_name"_s).isNull())
        invoiceChanges.insert(u"cashier_name"_s, cashier.fullName);
    db.update(u"invoices"_s, invoiceId, invoiceChanges);

    // The payment carries its own copy of the invoice's details and of the balance it left behind,
    // so later payments on the same invoice do not alter invoice_paid_after and outstanding_after
    // in this row.
    const qint64 paymentId = db.insert(
        u"payments"_s,
        {{u"transaction_no"_s, nextTransactionNo(db, paidAt.date())},
         {u"invoice_id"_s, invoiceId},
         {u"invoice_no"_s, nullable(record.value(u"invoice_no"_s))},
         {u"patient_id"_s, nullable(record.value(u"patient_id"_s))},
         {u"no_rm"_s, nullable(record.value(u"no_rm"_s))},
         {u"patient_name"_s, nullable(record.value(u"patient_name_snapshot"_s))},
         {u"transaction_type"_s, nullable(record.value(u"transaction_type"_s))},
         {u"service_name_snapshot"_s, nullable(record.value(u"service_name_snapshot"_s))},
         {u"paid_at"_s, paidAtText},
         {u"amount"_s, cents(amount)},
         {u"amount_received"_s, cents(received)},
         {u"change_amount"_s, cents(change)},
         {u"methods"_s, methods.join(u" + "_s)},
         {u"status"_s, u"posted"_s},
         {u"invoice_paid_after"_s, paid},
         {u"outstanding_after"_s, outstanding},
         {u"cashier_employee_id"_s, cashier.id},
         {u"cashier_name"_s, cashier.fullName},
         {u"cashier_shift_id"_s, shiftId ? QVariant(*shiftId) : QVariant()}});
    // The parts come after the payment because they need its id; payments reads them back in
    // line_no order.
    int line = 0;
    for (const PaymentPart &part : parts)
        db.insert(u"payment_parts"_s, {{u"payment_id"_s, paymentId},
                                       {u"line_no"_s, ++line},
                                       {u"method"_s, part.method},
                                       {u"amount"_s, cents(part.amount)},
                                       {u"amount_received"_s, cents(part.amountReceived)},
                                       {u"change_amount"_s, cents(part.changeAmount)}});
    // Read back from the database so that the caller gets the stored columns together with the
    // parts; value(0) yields an empty object if no row comes back.
    return payments(db, u"p.id = ?"_s, {paymentId}).value(0);
}

std::optional<QJsonObject> invoice(PortalDatabase &db, qint64 id)
{
    return db.row(u"SELECT * FROM invoices WHERE id = ?"_s, {id}, invoiceShape);
}

QJsonArray invoiceItems(PortalDatabase &db, qint64 invoiceId)
{
    QJsonArray items;
    for (QJsonObject item : db.rows(u"SELECT service_catalog_id, service_code, service_name, description, qty, "
                                    "unit_price, subtotal, sktm_discount_amount, sktm_code, net_amount "
                                    "FROM invoice_items WHERE invoice_id = ? ORDER BY line_no"_s,
                                    {invoiceId})) {
        item.insert(u"quantity"_s, item.value(u"qty"_s));
        items.append(item);
    }
    return items;
}

// The condition and order are pasted into the SQL text, so they must be SQL written in the
// program; values that come from a user belong in bindings, one for each question mark. The order
// may also carry LIMIT and OFFSET, as paymentHistory does.
QList<QJsonObject> payments(PortalDatabase &db, const QString &condition, const QVariantList &bindings,
                            const QString &order)
{
    QList<QJsonObject> list = db.rows(u"SELECT p.* FROM payments p WHERE "_s + condition + u" ORDER BY "_s + order,
                                      bindings);
    // Without payments there are no ids for the IN list below, so the second query is skipped.
    if (list.isEmpty())
        return list;
    // The parts of all of them in one query, so that a shift of many payments is one read.
    QHash<qint64, QJsonArray> parts;
    // The ids are turned into integers before they become text, so the list pasted into the query
    // holds nothing but numbers, such as 3,7,9.
    QStringList ids;
    for (const QJsonObject &payment : list)
        ids.append(QString::number(portaljson::integer(payment.value(u"id"_s))));
    QSqlQuery query = db.exec(u"SELECT payment_id, method, amount, amount_received, change_amount FROM payment_parts "
                              "WHERE payment_id IN (%1) ORDER BY payment_id, line_no"_s.arg(ids.join(u',')));
    while (query.next())
        parts[query.value(0).toLongLong()].append(QJsonObject{{u"method"_s, query.value(1).toString()},
                                                              {u"amount"_s, query.value(2).toDouble()},
                                                              {u"amount_received"_s, query.value(3).toDouble()},
                                                              {u"change_amount"_s, query.value(4).toDouble()}});
    // A payment with no part rows gets an empty array, so "parts" is present on each returned
    // record.
    for (QJsonObject &payment : list)
        payment.insert(u"parts"_s, parts.value(portaljson::integer(payment.value(u"id"_s))));
    return list;
}

RecordPage paymentHistory(PortalDatabase &db, const QString &q, int page, int limit)
{
    RecordPage result;
    result.limit = std::clamp(limit, 1, 100);
    QString condition = u"p.status = 'posted'"_s;
    QVariantList bindings;
    const QString search = q.simplified();
    if (!search.isEmpty()) {
        condition += u" AND (p.transaction_no LIKE ? ESCAPE '\\' OR p.invoice_no LIKE ? ESCAPE '\\' "
                     "OR p.no_rm LIKE ? ESCAPE '\\' OR p.patient_name LIKE ? ESCAPE '\\')"_s;
        // The search condition has four question marks, one per column, and all of them take the
        // same pattern; a further column needs a further copy.
        bindings = QVariantList(4, PortalDatabase::containsPattern(search));
    }
    result.total = db.scalar(u"SELECT count(*) FROM payments p WHERE "_s + condition, bindings).toInt();
    // Rounds up, with at least one page even when nothing matches. 45 matches at 20 per page make
    // 3 pages, and a request for page 9 is answered with page 3, which starts at offset 40.
    result.pages = std::max(1, (result.total + result.limit - 1) / result.limit);
    result.page = std::clamp(page, 1, result.pages);
    // The id settles the order of payments made at the same moment; without it a row could show up
    // on two pages or on none.
    result.rows = payments(db, condition, bindings,
                           u"p.paid_at DESC, p.id DESC LIMIT %1 OFFSET %2"_s.arg(result.limit).arg(
                               static_cast<qint64>(result.page - 1) * result.limit));
    return result;
}

} // namespace BillingRecords
