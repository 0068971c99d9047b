/*
 * Keeps the clinic's expenses: reads them by month, records new ones and voids them without
 * deleting the row. Both routes first demand two permissions, and the POST route then picks the
 * handler from the body's "action". Bad input leaves a handler as a PortalError, before anything
 * is written. Create and void answer with the row read back from the table, while the monthly read
 * lists voided rows but leaves them out of its sums.
 */
#include "expenses_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString expensesPath = u"/api/v1/ms/expenses"_s;
const QString featureLabel = u"Pengeluaran Klinik"_s;
const QStringList categories = {u"SUPPLIES"_s,    u"SERVICE_DIRECT"_s, u"RENT"_s,
                                u"UTILITIES"_s,   u"MAINTENANCE"_s,    u"MARKETING"_s,
                                u"TRANSPORT"_s,   u"TAX"_s,            u"OTHER"_s};
const QStringList methods = {u"CASH"_s, u"TRANSFER"_s, u"QRIS"_s, u"DEBIT"_s, u"OTHER"_s};
// Appended to the WHERE clause of each query that sums or counts; the plain list of rows goes
// without it so that voided entries stay visible.
const QString live = u"voided_at IS NULL"_s;

// Being [[noreturn]], this lets callers use a checked value right after the test and lets
// expensesPost() end without a return.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

// Money out of the clinic is for those who see its reports and take its money.
SignedInEmployee requireFinance(PortalContext &context, const PortalRequest &request)
{
    // Both permissions are needed, and the employee is taken from the second call. The seeded
    // cashier holds "transactions" but not "reports" and so is turned away; the owner holds both.
    PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    return PortalAuth::requirePermission(context, request, u"reports"_s, featureLabel);
}

QString monthText(const QDate &month)
{
    return month.toString(u"yyyy-MM"_s);
}

PortalReply readMonth(PortalContext &context, const PortalRequest &request)
{
    requireFinance(context, request);
    const QString text = request.queryValue(u"month"_s).trimmed();
    // Adding a day lets the date parser judge the month: "2026-03" becomes 2026-03-01, while
    // "2026-13" or a missing parameter gives an invalid date and a 422.
    const QDate month = QDate::fromString(text + u"-01"_s, u"yyyy-MM-dd"_s);
    if (!month.isValid())
        refuse(u"invalid_month"_s, u"Bulan harus ditulis YYYY-MM."_s);
    return PortalReply::data(ExpensesEndpoint::monthData(context.db(), month));
}

// Hashes everything the client sent except the identifier itself. QJsonObject keeps its keys
// sorted, so the order of fields does not matter, but values are taken raw: "cash" and "CASH" give
// different fingerprints although create() would store the same method.
QString fingerprintOf(const QJsonObject &body)
{
    QJsonObject fields = body;
    fields.remove(u"request_id"_s);
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(fields).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex());
}

// An unknown id gives an empty object, which voidExpense() relies on to report a missing expense.
QJsonObject expenseById(PortalDatabase &db, qint64 id)
{
    return db.row(u"SELECT id, expense_date, category, description, amount, payment_method, vendor_name, receipt_no, "
                  "source_system, created_at, voided_at FROM expenses WHERE id = ?"_s,
                  {id})
        .value_or(QJsonObject());
}

PortalReply create(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    using namespace portalinput;
    const SignedInEmployee signedIn = requireFinance(context, request);
    PortalDatabase &db = context.db();

    const QString requestId = text(body.value(u"request_id"_s), u"ID permintaan"_s, 100).trimmed();
    static const QRegularExpression requestPattern(u"^[A-Za-z0-9_-]{8,100}$"_s);
    if (!requestPattern.match(requestId).hasMatch())
        refuse(u"invalid_request_id"_s, u"ID permintaan pengeluaran tidak valid."_s);
    // A submission sent again (a lost answer, a retry) is answered with the entry it made.
    const QString fingerprint = fingerprintOf(body);
    // Only the same employee sending the same fields gets the earlier entry. With another amount,
    // or from another employee, the identifier is refused, since answering with the old entry
    // would hide that the new one was not recorded. The entry is returned as it stands now, so it
    // shows a void made in between.
    if (const std::optional<QJsonObject> earlier =
            db.row(u"SELECT id, employee_id, fingerprint FROM expenses WHERE request_id = ?"_s, {requestId})) {
        if (portaljson::integer(earlier->value(u"employee_id"_s)) != signedIn.employee.id ||
            earlier->value(u"fingerprint"_s).toString() != fingerprint)
            refuse(u"request_id_reused"_s,
                   u"ID permintaan ini sudah dipakai untuk pengeluaran lain. Tutup form lalu input ulang."_s);
        return PortalReply::data(expenseById(db, portaljson::integer(earlier->value(u"id"_s))));
    }

    const QDate today = context.today();
    const QString dateText = text(body.value(u"expense_date"_s), u"Tanggal"_s, 16).trimmed();
    const QDate date = QDate::fromString(dateText, u"yyyy-MM-dd"_s);
    // Both ends are allowed: 2020-01-01 and today pass, tomorrow does not. Today comes from the
    // context, not from the client.
    if (!date.isValid() || date < QDate(2020, 1, 1) || date > today)
        refuse(u"invalid_expense_date"_s, u"Tanggal pengeluaran harus di antara 01/01/2020 dan hari ini."_s);
    // Upper-cased before the check and the insert, so "supplies" and "SUPPLIES" fall into one
    // group in the monthly costs.
    const QString category = text(body.value(u"category"_s), u"Kategori"_s, codeLength).trimmed().toUpper();
    if (!categories.contains(category))
        refuse(u"invalid_category"_s, u"Kategori pengeluaran \"%1\" tidak dikenal."_s.arg(category));
    const QString description = text(body.value(u"description"_s), u"Nama barang/keperluan"_s, 500).trimmed();
    if (description.isEmpty())
        refuse(u"description_required"_s, u"Isi nama barang/keperluan."_s);
    const QString amountText = text(body.value(u"amount"_s), u"Nominal"_s, 16).trimmed();
    static const QRegularExpression amountPattern(u"^[0-9]{1,12}(\\.[0-9]{1,2})?$"_s);
    if (!amountPattern.match(amountText).hasMatch() || amountText.toDouble() <= 0)
        refuse(u"invalid_amount"_s, u"Nominal pengeluaran harus angka positif dengan paling banyak dua desimal."_s);
    const QString method = text(body.value(u"payment_method"_s), u"Metode pembayaran"_s, codeLength).trimmed().toUpper();
    if (!methods.contains(method))
        refuse(u"invalid_payment_method"_s, u"Metode pembayaran \"%1\" tidak dikenal."_s.arg(method));
    const QString vendor = text(body.value(u"vendor_name"_s), u"Nama toko / penerima"_s, 150).trimmed();
    const QString receiptNo = text(body.value(u"receipt_no"_s), u"No. nota / bukti"_s, 100).trimmed();

    // request_id, fingerprint and employee_id are stored for the comparison above when the request
    // comes again, and source_system is what later lets voidExpense() accept the entry.
    const qint64 id = db.insert(u"expenses"_s, {{u"request_id"_s, requestId},
                                                {u"fingerprint"_s, fingerprint},
                                                {u"employee_id"_s, signedIn.employee.id},
                                                {u"expense_date"_s, portaljson::dateText(date)},
                                                {u"category"_s, category},
                                                {u"description"_s, description},
                                                {u"amount"_s, amountText.toDouble()},
                                                {u"payment_method"_s, method},
                                                {u"vendor_name"_s, vendor},
                                                {u"receipt_no"_s, receiptNo},
                                                {u"source_system"_s, ExpensesEndpoint::ownSource},
                                                {u"created_at"_s, portaljson::dateTimeText(context.now())}});
    return PortalReply::data(expenseById(db, id));
}

PortalReply voidExpense(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    const SignedInEmployee signedIn = requireFinance(context, request);
    PortalDatabase &db = context.db();
    const qint64 id =
        portalinput::whole(body.value(u"id"_s), u"ID pengeluaran"_s, 1, std::numeric_limits<qint64>::max());
    // Existence is tested before origin, so an unknown id gets a 422 and an entry from another
    // system a 403.
    const QJsonObject expense = expenseById(db, id);
    if (expense.isEmpty())
        refuse(u"expense_not_found"_s, u"Pengeluaran #%1 tidak ditemukan."_s.arg(id));
    if (portaljson::text(expense.value(u"source_system"_s)) != ExpensesEndpoint::ownSource)
        throw PortalError(403, u"expense_foreign"_s,
                          u"Pengeluaran dari sistem lain hanya dapat dibatalkan di sistem asalnya."_s);
    // Voiding twice (a resend) leaves the first void as it was.
    if (expense.value(u"voided_at"_s).isNull())
        db.exec(u"UPDATE expenses SET voided_at = ?, voided_by = ? WHERE id = ?"_s,
                {portaljson::dateTimeText(context.now()), signedIn.employee.id, id});
    return PortalReply::data(expenseById(db, id));
}

PortalReply expensesPost(PortalContext &context, const PortalRequest &request)
{
    // Checked before the body is read, so a caller without the permissions learns nothing about
    // actions or fields. The handlers check again because they need the signed-in employee.
    requireFinance(context, request);
    const QJsonObject body = request.jsonBody();
    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action == u"create"_s)
        return create(context, request, body);
    if (action == u"void"_s)
        return voidExpense(context, request, body);
    refuse(u"unknown_action"_s, u"Aksi pengeluaran tidak dikenal: %1."_s.arg(action));
}

} // namespace

namespace ExpensesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, expensesPath, context, readMonth);
    router.add(u"POST"_s, expensesPath, context, expensesPost);
}

QJsonObject monthData(PortalDatabase &db, const QDate &month)
{
    // Any day of the month works: 2026-02-17 gives the range from 2026-02-01 up to but not
    // including 2026-03-01. The open end spares working out the month's length, and December runs
    // on into the next year.
    const QDate first(month.year(), month.month(), 1);
    const QString from = portaljson::dateText(first);
    const QString until = portaljson::dateText(first.addMonths(1));

    QJsonArray rows;
    for (const QJsonObject &row :
         db.rows(u"SELECT id, expense_date, category, description, amount, payment_method, vendor_name, receipt_no, "
                 "source_system, created_at, voided_at FROM expenses WHERE expense_date >= ? AND expense_date < ? "
                 "ORDER BY expense_date DESC, id DESC"_s,
                 {from, until}))
        rows.append(row);

    // Equal totals are ordered by category name, so the list does not change between reads.
    QJsonArray perCategory;
    for (const QJsonObject &row :
         db.rows(u"SELECT category, round(sum(amount), 2) AS total_amount, count(*) AS count FROM expenses "
                 "WHERE expense_date >= ? AND expense_date < ? AND "_s + live +
                     u" GROUP BY category ORDER BY total_amount DESC, category"_s,
                 {from, until}))
        perCategory.append(row);

    QJsonArray annual;
    // Starts with twelve zeros because GROUP BY returns no row for a month without expenses. The
    // range is the whole year of the requested month, not the month alone.
    QList<double> months(12, 0.0);
    QSqlQuery query = db.exec(u"SELECT CAST(substr(expense_date, 6, 2) AS INTEGER), sum(amount) FROM expenses "
                              "WHERE expense_date >= ? AND expense_date < ? AND "_s + live + u" GROUP BY 1"_s,
                              {portaljson::dateText(QDate(first.year(), 1, 1)),
                               portaljson::dateText(QDate(first.year() + 1, 1, 1))});
    while (query.next()) {
        // Characters 6 and 7 of "2026-03-14" are "03", which gives month 3 and index 2. Text that
        // is not a month number casts to 0 and is dropped by the range check.
        const int index = query.value(0).toInt() - 1;
        if (index >= 0 && index < 12)
            months[index] = std::round(query.value(1).toDouble() * 100) / 100;
    }
    for (double value : months)
        annual.append(value);

    // An aggregate without GROUP BY returns one row even for an empty month. The sum would be null
    // there, so coalesce turns it into 0.
    const std::optional<QJsonObject> summary =
        db.row(u"SELECT round(coalesce(sum(amount), 0), 2) AS amount, count(*) AS count FROM expenses "
               "WHERE expense_date >= ? AND expense_date < ? AND "_s + live,
               {from, until});
    return {{u"month"_s, monthText(first)},
            {u"rows"_s, rows},
            {u"categories"_s, perCategory},
            {u"annual"_s, annual},
            {u"summary"_s, summary.value_or(QJsonObject())}};
}

} // namespace ExpensesEndpoint
