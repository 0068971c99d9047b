/*
 * Serves the cashier shift page: a GET route returns the page data or a shift report, and a POST
 * route opens or closes the signed-in employee's shift. Both handlers check the permission first,
 * then pass the request to a helper that reads or changes the cashier_shifts table. After a change
 * the page data is rebuilt from the database, so the answer shows the new state. While a shift is
 * open its figures are summed from payments and invoices at each read; closing writes them into
 * the row, and from then on the row's own figures are shown. The report's lists and its split by
 * method are still gathered from the payments and invoices.
 */
#include "cashier_shift_endpoint.h"

#include "auth_endpoints.h"
#include "cashier_rules.h"
#include "portal_auth.h"
#include "billing_records.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString shiftsPath = u"/api/v1/ms/cashier-shifts"_s;
const QString featureLabel = u"Shift Kasir"_s;
// The query in openShiftOf spells this value out as a literal, so the two must change together;
// otherwise a shift just opened would not be found again.
const QString openStatus = u"OPEN"_s;
const QString closedStatus = u"CLOSED"_s;

// A check-in this many minutes after the start of the shift is worth a warning.
constexpr int lateAfterMinutes = 15;

using CashierRules::cents;

// The match is exact, case included. Any other status makes shiftJson treat the shift as closed
// and show the figures stored in the row.
bool isOpen(const QJsonObject &shift)
{
    return portaljson::text(shift.value(u"status"_s)) == openStatus;
}

// Reads the record's own id by default; with another key it reads a reference, such as
// "employee_id" of a shift or "invoice_id" of a payment.
qint64 idOf(const QJsonObject &record, const QString &key = u"id"_s)
{
    return portaljson::integer(record.value(key));
}

// Ignores case and takes the first match, so "pagi" finds "PAGI". An unknown code gives an empty
// object, which the callers test with isEmpty() before they use it.
QJsonObject findShiftDefinition(PortalDatabase &db, const QString &code)
{
    const QJsonArray shifts = CashierShiftEndpoint::availableShifts(db);
    for (const QJsonValue &shift : shifts)
        if (portaljson::text(shift.toObject().value(u"shift_code"_s)).compare(code, Qt::CaseInsensitive) == 0)
            return shift.toObject();
    return {};
}

// Keeps the first five characters, so "07:00" and "07:00:00" read the same. Text that does not
// parse gives an invalid time, and callers must test for that before comparing.
QTime timeOf(const QJsonValue &value)
{
    return QTime::fromString(portaljson::text(value).left(5), u"HH:mm"_s);
}

// The whole text has to fit the pattern. Anything else gives an invalid QDateTime, which
// attendanceJson takes to mean that there is no check-in.
QDateTime dateTimeOf(const QJsonValue &value)
{
    return QDateTime::fromString(portaljson::text(value), u"yyyy-MM-dd HH:mm:ss"_s);
}

// Builds the answer shared by the plain GET and by opening and closing. After a change it must run
// last, since it reads the open shift and the history afresh. Only an open shift decides
// "can_transact"; the attendance part never blocks the cashier. The limit must be above zero
// because the page count divides by it.
QJsonObject pageData(PortalContext &context, const SignedInEmployee &signedIn, int requestedPage, int limit)
{
    PortalDatabase &db = context.db();
    const std::optional<QJsonObject> current = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id);

    RecordPage history;
    history.limit = limit;
    history.total = db.scalar(u"SELECT count(*) FROM cashier_shifts WHERE employee_id = ?"_s, {signedIn.employee.id})
                        .toInt();
    // Rounds up: 21 shifts at 10 a page give (21 + 9) / 10 = 3 pages. An empty history still
    // counts as one page, which keeps the lower bound of the clamp below from passing the upper
    // one.
    history.pages = std::max(1, (history.total + limit - 1) / limit);
    // A page outside the range is moved to the nearest one instead of giving an empty list: page 9
    // of 3 becomes 3 (offset 20), and page 0 becomes 1.
    history.page = std::clamp(requestedPage, 1, history.pages);
    // The id settles the order of shifts with the same opening time; without it a row could show
    // up on two pages or on none. The open shift is part of the history too, and shiftJson gives
    // it live figures there.
    for (const QJsonObject &shift :
         db.rows(u"SELECT * FROM cashier_shifts WHERE employee_id = ? ORDER BY opened_at DESC, id DESC "
                 "LIMIT ? OFFSET ?"_s,
                 {signedIn.employee.id, limit, static_cast<qint64>(history.page - 1) * limit}))
        history.rows.append(CashierShiftEndpoint::shiftJson(db, shift));
    QJsonObject historyJson = history.toJson();

    return {
        {u"ready"_s, true},
        {u"can_transact"_s, current.has_value()},
        {u"block_reason"_s,
         current ? QString() : u"Shift Kasir belum dibuka. Buka Shift Kasir terlebih dahulu."_s},
        {u"current"_s, current ? QJsonValue(CashierShiftEndpoint::shiftJson(db, *current)) : QJsonValue()},
        {u"attendance"_s, CashierShiftEndpoint::attendanceJson(db, signedIn.employee, context.now())},
        {u"available_shifts"_s, CashierShiftEndpoint::availableShifts(db)},
        {u"history"_s, historyJson},
    };
}

// A money field of a request: absent gives nullopt; anything that is not an amount from 0 to
// Rp 10.000.000.000 is refused.
std::optional<double> moneyField(const QJsonObject &body, const QString &key, const QString &label)
{
    return portalinput::amount(body.value(key), label);
}

// Runs every check before it draws a session number and inserts the row, so a refused request
// leaves neither a shift nor a gap in the numbering. The fields are checked first, then the
// password and the account, and last whether a shift is already open.
PortalReply openShift(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QString shiftCode =
        portalinput::text(body.value(u"shift_code"_s), u"Kode shift"_s, portalinput::codeLength).trimmed();
    const QString employeeNo =
        portalinput::text(body.value(u"employee_no"_s), u"ID Karyawan"_s, portalinput::codeLength).trimmed();
    // Not trimmed, unlike the other fields: spaces at either end may belong to the password.
    const QString password = portalinput::text(body.value(u"password"_s), u"Password"_s, 256);
    const QString openingNote =
        portalinput::text(body.value(u"opening_note"_s), u"Catatan pembukaan"_s, portalinput::noteLength).trimmed();
    if (employeeNo.isEmpty() || password.isEmpty())
        throw PortalError(400, u"employee_id_and_password_required"_s,
                          u"ID Karyawan dan password wajib diisi untuk verifikasi Shift Kasir."_s);
    if (shiftCode.isEmpty())
        throw PortalError(400, u"shift_code_required"_s, u"Pilih shift kasir terlebih dahulu."_s);
    const QJsonObject definition = findShiftDefinition(db, shiftCode);
    if (definition.isEmpty())
        throw PortalError(422, u"unknown_shift"_s, u"Shift kasir %1 tidak dikenal."_s.arg(shiftCode));
    // A missing opening cash counts as 0, whereas closeShift insists on a counted amount.
    const double openingCash = moneyField(body, u"opening_cash"_s, u"Kas awal"_s).value_or(0);

    // The verification is a login of its own: the same lock rules, the same refusals, and the
    // account state is told only to someone who knows the password.
    std::optional<PortalEmployee> verifier = context.identity().employeeByNo(employeeNo);
    // The lines below dereference the verifier without testing it, so they rely on this call to
    // throw when no employee has that number.
    AuthEndpoints::verifyEmployeePassword(context, verifier, password);
    if (verifier->clinicId != signedIn.clinic.id)
        throw PortalError(403, u"employee_not_in_paired_clinic"_s);
    PortalAuth::checkEmployeeAccount(context, *verifier);
    // The shift is the signed-in employee's: the cashier page looks for it by that account.
    if (verifier->id != signedIn.employee.id)
        throw PortalError(403, u"shift_employee_mismatch"_s,
                          u"Verifikasi Shift Kasir harus memakai ID Karyawan yang sedang login (%1)."_s.arg(
                              signedIn.employee.employeeNo));

    // openShiftOf yields a single row, so the rest of the code counts on at most one open shift
    // per employee; a second one is refused here. The message names the computer because the shift
    // may have been opened elsewhere, and a blank device name is shown as "lain".
    if (const std::optional<QJsonObject> open = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id)) {
        const QString device = portaljson::text(open->value(u"device_name"_s));
        throw PortalError(
            409, u"cashier_shift_already_open"_s,
            u"ID Karyawan %1 masih memiliki Shift Kasir aktif (%2 · %3) yang dibuka %4 di komputer \"%5\". "
            "Tutup shift tersebut terlebih dahulu sebelum membuka shift baru."_s.arg(
                signedIn.employee.employeeNo, portaljson::text(open->value(u"shift_name"_s)),
                portaljson::text(open->value(u"session_code"_s)),
                dateTimeOf(open->value(u"opened_at"_s)).toString(u"dd/MM/yyyy HH:mm"_s),
                device.isEmpty() ? u"lain"_s : device));
    }

    // The clock is read once, so the session code, the shift date and the opening time agree even
    // when the request runs across midnight.
    const QDateTime now = context.now();
    const QString day = now.date().toString(u"yyMMdd"_s);
    const std::optional<DevicePairing> pairing = context.identity().pairing(signedIn.pairingId);
    // The day is part of the counter's name, which gives each day a numbering of its own. The
    // number is padded to at least three digits: day 250305 and number 7 give KSR-250305-007,
    // while number 1000 keeps its four digits.
    const QString sessionCode =
        u"KSR-%1-%2"_s.arg(day).arg(db.nextSequence(u"cashier_session/"_s + day), 3, 10, QLatin1Char('0'));
    // The employee's name and number and the shift's name and hours are copied into the row, so a
    // later change to the employee or to the configured shifts does not alter this record. The
    // shift code is stored as the definition spells it, not as it was typed.
    db.insert(u"cashier_shifts"_s, {
                                       {u"employee_id"_s, signedIn.employee.id},
                                       {u"employee_no"_s, signedIn.employee.employeeNo},
                                       {u"cashier_name"_s, signedIn.employee.fullName},
                                       {u"shift_code"_s, definition.value(u"shift_code"_s).toString()},
                                       {u"shift_name"_s, definition.value(u"shift_name"_s).toString()},
                                       {u"start_time"_s, definition.value(u"start_time"_s).toString()},
                                       {u"end_time"_s, definition.value(u"end_time"_s).toString()},
                                       {u"session_code"_s, sessionCode},
                                       {u"shift_date"_s, portaljson::dateText(now.date())},
                                       {u"opened_at"_s, portaljson::dateTimeText(now)},
                                       {u"opening_cash"_s, cents(openingCash)},
                                       {u"opening_note"_s, openingNote},
                                       {u"device_name"_s, pairing ? pairing->deviceName : QString()},
                                       {u"status"_s, openStatus},
                                   });
    // The history is sorted newest first, so page 1 is the one that shows the new shift.
    return PortalReply::data(pageData(context, signedIn, 1, CashierShiftEndpoint::historyPageSize));
}

// The request names no shift: the one to close is found through the signed-in employee, so a
// cashier cannot close a colleague's shift here. The work of closing is done by the function of
// the same name in CashierShiftEndpoint; this one checks the input and builds the answer.
PortalReply closeShift(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const std::optional<QJsonObject> shift = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id);
    if (!shift)
        throw PortalError(409, u"cashier_shift_not_open"_s, u"Tidak ada Shift Kasir aktif untuk ditutup."_s);
    // The test below asks whether an amount was sent, not whether it is above zero: an empty
    // drawer counted as 0 is a valid closing.
    const std::optional<double> counted = moneyField(body, u"closing_cash_actual"_s, u"Kas fisik aktual"_s);
    if (!counted)
        throw PortalError(400, u"closing_cash_required"_s, u"Kas fisik aktual wajib diisi."_s);
    const QString note =
        portalinput::text(body.value(u"closing_note"_s), u"Catatan penutupan"_s, portalinput::noteLength).trimmed();

    // The id is kept because openShiftOf no longer finds the shift once it is closed; the report
    // has to fetch it by id.
    const qint64 shiftId = idOf(*shift);
    CashierShiftEndpoint::closeShift(db, shiftId, *counted, note, context.now());

    QJsonObject data = pageData(context, signedIn, 1, CashierShiftEndpoint::historyPageSize);
    // The row is read again so that the report carries the closing figures. The copy fetched
    // before closing still says OPEN and would be summed as a live shift.
    data.insert(u"closed_shift_report"_s,
                CashierShiftEndpoint::shiftReport(db, *CashierShiftEndpoint::shift(db, shiftId), signedIn.clinic.name));
    return PortalReply::data(data);
}

// Works for open and closed shifts alike. A shift that does not exist is answered with 404 before
// the owner is compared, since the owner is known only from the row.
PortalReply report(PortalContext &context, const SignedInEmployee &signedIn, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    // Text that is no number or too large for 64 bits clears ok; zero and negative ids are refused
    // with the same message.
    if (!ok || id <= 0)
        throw PortalError(400, u"invalid_shift_id"_s, u"ID shift tidak valid."_s);
    const std::optional<QJsonObject> shift = CashierShiftEndpoint::shift(context.db(), id);
    if (!shift)
        throw PortalError(404, u"cashier_shift_not_found"_s, u"Shift Kasir tidak ditemukan."_s);
    // Another cashier's report is for those who may read reports.
    if (idOf(*shift, u"employee_id"_s) != signedIn.employee.id && !signedIn.can(u"reports"_s))
        throw PortalError(403, u"forbidden"_s, u"Laporan shift ini milik kasir lain."_s);
    return PortalReply::data(CashierShiftEndpoint::shiftReport(context.db(), *shift, signedIn.clinic.name));
}

// A report_shift_id in the query turns the request into a report, and page and limit are then not
// read at all.
PortalReply getShifts(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QString reportId = request.queryValue(u"report_shift_id"_s);
    if (!reportId.isEmpty())
        return report(context, signedIn, reportId);
    const int page = static_cast<int>(
        portalinput::whole(QJsonValue(request.queryValue(u"page"_s)), u"Halaman"_s, 0, 1'000'000'000, 1));
    const qint64 limitAsked =
        portalinput::whole(QJsonValue(request.queryValue(u"limit"_s)), u"Jumlah baris"_s, 0, 1'000'000, 0);
    // A limit of 0 falls back to historyPageSize and 200 is cut to 50, so pageData gets a value
    // from 1 to 50.
    const int limit = static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, 50)
                                                      : CashierShiftEndpoint::historyPageSize);
    return PortalReply::data(pageData(context, signedIn, page, limit));
}

// The action is trimmed and lowercased before it is compared, so " Open " works as "open". An
// unknown action is echoed in the refusal, cut to 40 characters.
PortalReply postShifts(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QJsonObject body = request.jsonBody();
    const QString action = portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action == u"open"_s)
        return openShift(context, signedIn, body);
    if (action == u"close"_s)
        return closeShift(context, signedIn, body);
    throw PortalError(422, u"unknown_action"_s, u"Aksi Shift Kasir tidak dikenal: %1."_s.arg(action.left(40)));
}

} // namespace

namespace CashierShiftEndpoint {

// Both routes share one path and differ in the method alone; what a POST does is settled by the
// "action" in its body.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, shiftsPath, context, getShifts);
    router.add(u"POST"_s, shiftsPath, context, postShifts);
}

std::optional<QJsonObject> openShiftOf(PortalDatabase &db, qint64 employeeId)
{
    return db.row(u"SELECT * FROM cashier_shifts WHERE employee_id = ? AND status = 'OPEN'"_s, {employeeId});
}

// Finds a shift in any state and of any employee, so the caller has to check whose it is, as
// report() does.
std::optional<QJsonObject> shift(PortalDatabase &db, qint64 id)
{
    return db.row(u"SELECT * FROM cashier_shifts WHERE id = ?"_s, {id});
}

// Sums a shift from its payments and invoices and writes nothing, so it can run at any time. The
// gross comes from the payment amounts, the cash, non-cash and per-method sums from the payment
// parts. A payment of 150000 made up of 100000 CASH and 50000 by another method adds 150000 to the
// gross, 100000 to cash and 50000 to non-cash.
ShiftFigures figuresOf(PortalDatabase &db, qint64 shiftId)
{
    ShiftFigures figures;
    // Payments in any other state stay out of every sum, out of the transaction count and out of
    // the report.
    figures.payments = BillingRecords::payments(db, u"p.cashier_shift_id = ? AND lower(p.status) = 'posted'"_s, {shiftId});
    for (const QJsonObject &payment : figures.payments) {
        figures.grossPaid += portaljson::number(payment.value(u"amount"_s));
        const QJsonArray parts = payment.value(u"parts"_s).toArray();
        for (const QJsonValue &value : parts) {
            const QJsonObject part = value.toObject();
            // Brought to one spelling, so that " cash" is counted as CASH and does not open a
            // second entry in byMethod. A part with a blank method goes to the non-cash sum and is
            // listed under OTHER.
            const QString method = portaljson::text(part.value(u"method"_s)).trimmed().toUpper();
            const double amount = portaljson::number(part.value(u"amount"_s));
            (method == u"CASH"_s ? figures.cashSales : figures.nonCashSales) += amount;
            figures.byMethod[method.isEmpty() ? u"OTHER"_s : method] += amount;
        }
    }
    // An invoice that was paid at checkout is already represented by its payment; the test on
    // checkout_payment_id keeps it from being counted twice.
    figures.unpaidCheckouts =
        db.rows(u"SELECT * FROM invoices WHERE cashier_shift_id = ? AND checkout_payment_id IS NULL "
                "AND lower(status) NOT IN ('void', 'cancelled') ORDER BY id"_s,
                {shiftId}, RowShape{{u"receipt_available"_s}, {}});
    // Counts payments, not their parts: three payments, one of them split over two methods, and
    // one unpaid checkout make four transactions.
    figures.transactionCount = static_cast<int>(figures.payments.size() + figures.unpaidCheckouts.size());
    // Rounded once, after the adding, so that 0.1 + 0.2 ends as 0.3 and not as
    // 0.30000000000000004. The sums in byMethod stay unrounded here; shiftReport rounds them when
    // it lists them.
    figures.cashSales = cents(figures.cashSales);
    figures.nonCashSales = cents(figures.nonCashSales);
    figures.grossPaid = cents(figures.grossPaid);
    return figures;
}

// An open shift gets its figures computed now, in place of whatever the row holds under those
// keys; any other shift keeps those that closing stored. The expected cash leaves out non-cash
// sales: an opening cash of 200000, cash sales of 350000 and 100000 by other methods give 550000.
QJsonObject shiftJson(PortalDatabase &db, const QJsonObject &shift)
{
    QJsonObject json = shift;
    if (isOpen(shift)) {
        const ShiftFigures figures = figuresOf(db, idOf(shift));
        json.insert(u"transaction_count"_s, figures.transactionCount);
        json.insert(u"cash_sales_amount"_s, figures.cashSales);
        json.insert(u"non_cash_sales_amount"_s, figures.nonCashSales);
        json.insert(u"gross_paid"_s, figures.grossPaid);
        json.insert(u"expected_cash"_s,
                    cents(portaljson::number(shift.value(u"opening_cash"_s)) + figures.cashSales));
        json.insert(u"status_label"_s, u"AKTIF"_s);
    } else {
        json.insert(u"status_label"_s, u"DITUTUP"_s);
    }
    return json;
}

// A configured list replaces the built-in one as a whole; the two are never merged. It is passed
// on as stored, so its entries need the same four keys.
QJsonArray availableShifts(PortalDatabase &db)
{
    const QJsonArray configured = db.setting(u"cashier_shifts"_s).toArray();
    if (!configured.isEmpty())
        return configured;
    // These hours overlap, so the order matters: at 13:30 all three shifts are running, and
    // attendanceJson takes the first that fits, PAGI.
    return {
        QJsonObject{{u"shift_code"_s, u"PAGI"_s},
                    {u"shift_name"_s, u"Shift Pagi"_s},
                    {u"start_time"_s, u"07:00"_s},
                    {u"end_time"_s, u"14:00"_s}},
        QJsonObject{{u"shift_code"_s, u"SIANG"_s},
                    {u"shift_name"_s, u"Shift Siang"_s},
                    {u"start_time"_s, u"13:00"_s},
                    {u"end_time"_s, u"20:00"_s}},
        QJsonObject{{u"shift_code"_s, u"PENUH"_s},
                    {u"shift_name"_s, u"Shift Penuh"_s},
                    {u"start_time"_s, u"08:00"_s},
                    {u"end_time"_s, u"17:00"_s}},
    };
}

// Puts together today's attendance, the work plan and the shift of the day. A missing attendance
// or plan becomes an empty object, so the later steps test isEmpty() and the page still gets an
// answer.
QJsonObject attendanceJson(PortalDatabase &db, const PortalEmployee &employee, const QDateTime &now)
{
    const QDate today = now.date();
    const QJsonObject attendance =
        db.row(u"SELECT * FROM attendance WHERE employee_id = ? AND date = ? ORDER BY id DESC LIMIT 1"_s,
               {employee.id, portaljson::dateText(today)})
            .value_or(QJsonObject());
    const QJsonObject plan = db.row(u"SELECT * FROM work_plans WHERE employee_id = ? ORDER BY id DESC LIMIT 1"_s,
                                    {employee.id}, RowShape{{}, {u"weekdays"_s}})
                                 .value_or(QJsonObject());

    QJsonObject schedule;
    bool worksToday = false;
    if (!plan.isEmpty()) {
        // Qt counts the days from 1 for Monday to 7 for Sunday, so the plan's weekdays must be
        // numbers in that scheme.
        worksToday = plan.value(u"weekdays"_s).toArray().contains(today.dayOfWeek());
        schedule = {{u"status"_s, worksToday ? u"Masuk"_s : u"Libur"_s},
                    {u"shift_code"_s, plan.value(u"shift_code"_s)}};
    }

    // The shift of the day: the one the attendance names, else the work plan's, else the one
    // whose hours hold the present time.
    QJsonObject resolved;
    // A code that is no longer among the available shifts yields an empty object, and the search
    // then goes on to the next source.
    if (!attendance.isEmpty())
        resolved = findShiftDefinition(db, portaljson::text(attendance.value(u"shift_code"_s)));
    if (resolved.isEmpty() && worksToday)
        resolved = findShiftDefinition(db, portaljson::text(plan.value(u"shift_code"_s)));
    if (resolved.isEmpty()) {
        const QJsonArray shifts = availableShifts(db);
        for (const QJsonValue &value : shifts) {
            const QJsonObject shift = value.toObject();
            const QTime start = timeOf(shift.value(u"start_time"_s));
            const QTime end = timeOf(shift.value(u"end_time"_s));
            // The start belongs to the shift and the end does not: at exactly 14:00 the built-in
            // PAGI is over and SIANG is taken. If no shift fits, the resolved shift stays empty
            // and no lateness is worked out.
            if (start.isValid() && end.isValid() && start <= now.time() && now.time() < end) {
                resolved = shift;
                break;
            }
        }
    }

    const QDateTime checkIn = dateTimeOf(attendance.value(u"check_in"_s));
    const bool eligible = checkIn.isValid();
    QJsonArray warnings;
    const QTime start = timeOf(resolved.value(u"start_time"_s));
    if (eligible && start.isValid()) {
        // Seconds are cut to whole minutes. For a 07:00 start, a check-in at 07:15:59 is 959
        // seconds late, which makes 15 and gives no warning; 07:16:00 makes 16 and does. An early
        // check-in gives zero or a negative number, so it never warns.
        const int late = static_cast<int>(start.secsTo(checkIn.time()) / 60);
        if (late > lateAfterMinutes)
            warnings.append(
                u"Check-in %1 terlambat %2 menit dari jam mulai %3."_s.arg(checkIn.toString(u"HH:mm"_s))
                    .arg(late)
                    .arg(portaljson::text(resolved.value(u"shift_name"_s))));
    }
    // Without a plan nothing is known about the day, so only an existing plan that leaves today
    // out leads to this warning.
    if (!plan.isEmpty() && !worksToday)
        warnings.append(u"Rencana kerja hari ini: Libur."_s);

    return {
        {u"attendance"_s, attendance.isEmpty()
                              ? QJsonObject()
                              : QJsonObject{{u"status_label"_s, attendance.value(u"status_label"_s)},
                                            {u"check_in"_s, attendance.value(u"check_in"_s)},
                                            {u"check_out"_s, attendance.value(u"check_out"_s)}}},
        {u"schedule"_s, schedule},
        {u"resolved_shift"_s, resolved},
        {u"eligible"_s, eligible},
        {u"reason"_s, eligible ? QString() : u"Belum ada data absensi hari ini di Vevozivi Reruvo."_s},
        {u"warnings"_s, warnings},
    };
}

// Gathers the lists from the payments and invoices as they stand now, while the "shift" block of a
// closed shift shows the figures stored at closing.
QJsonObject shiftReport(PortalDatabase &db, const QJsonObject &shift, const QString &clinicName)
{
    const ShiftFigures figures = figuresOf(db, idOf(shift));
    // A payment whose invoice cannot be found gets an empty object, so it keeps its line in the
    // report.
    auto invoiceOf = [&db](const QJsonObject &payment) {
        return BillingRecords::invoice(db, idOf(payment, u"invoice_id"_s)).value_or(QJsonObject());
    };

    QList<QJsonObject> transactions;
    QJsonArray payments;
    for (const QJsonObject &payment : figures.payments) {
        const QJsonObject invoice = invoiceOf(payment);
        // Half a cent of tolerance: a remainder of 0.004 left by floating-point sums counts as
        // settled, one of 0.01 does not.
        const bool settled = portaljson::number(payment.value(u"outstanding_after"_s)) <= 0.005;
        transactions.append({
            {u"event_at"_s, payment.value(u"paid_at"_s)},
            {u"transaction_no"_s, payment.value(u"transaction_no"_s)},
            {u"invoice_no"_s, payment.value(u"invoice_no"_s)},
            {u"no_rm"_s, payment.value(u"no_rm"_s)},
            {u"patient_name"_s, payment.value(u"patient_name"_s)},
            {u"service_name"_s, payment.value(u"service_name_snapshot"_s)},
            {u"methods"_s, payment.value(u"methods"_s)},
            {u"transaction_type"_s, payment.value(u"transaction_type"_s)},
            {u"invoice_total"_s, portaljson::number(invoice.value(u"total_amount"_s))},
            {u"amount_paid"_s, portaljson::number(payment.value(u"amount"_s))},
            // The state right after this payment, so a later payment does not rewrite the shift.
            {u"invoice_status"_s, settled ? u"paid"_s : u"partial"_s},
        });
        // One line per part: a payment split over cash and another method is one transaction but
        // two entries here, both with the same transaction number.
        const QJsonArray parts = payment.value(u"parts"_s).toArray();
        for (const QJsonValue &value : parts) {
            const QJsonObject part = value.toObject();
            payments.append(QJsonObject{
                {u"paid_at"_s, payment.value(u"paid_at"_s)},
                {u"receipt_no"_s, payment.value(u"transaction_no"_s)},
                {u"transaction_no"_s, payment.value(u"transaction_no"_s)},
                {u"patient_name"_s, payment.value(u"patient_name"_s)},
                {u"invoice_no"_s, payment.value(u"invoice_no"_s)},
                {u"method"_s, part.value(u"method"_s)},
                {u"amount"_s, part.value(u"amount"_s)},
                {u"amount_received"_s, part.value(u"amount_received"_s)},
                {u"change_amount"_s, part.value(u"change_amount"_s)},
                {u"cashier_name"_s, payment.value(u"cashier_name"_s)},
                {u"employee_no"_s, shift.value(u"employee_no"_s)},
            });
        }
    }
    // These have no payment to describe, hence the "-" and the paid amount of 0. An invoice with a
    // total of zero is called paid, because nothing is owed on it.
    for (const QJsonObject &invoice : figures.unpaidCheckouts) {
        const double total = portaljson::number(invoice.value(u"total_amount"_s));
        transactions.append({
            {u"event_at"_s, invoice.value(u"issued_at"_s)},
            {u"transaction_no"_s, invoice.value(u"transaction_no"_s)},
            {u"invoice_no"_s, invoice.value(u"invoice_no"_s)},
            {u"no_rm"_s, invoice.value(u"no_rm"_s)},
            {u"patient_name"_s, invoice.value(u"patient_name_snapshot"_s)},
            {u"service_name"_s, invoice.value(u"service_name_snapshot"_s)},
            {u"methods"_s, u"-"_s},
            {u"transaction_type"_s, invoice.value(u"transaction_type"_s)},
            {u"invoice_total"_s, total},
            {u"amount_paid"_s, 0},
            {u"invoice_status"_s, total > 0.005 ? u"unpaid"_s : u"paid"_s},
        });
    }
    // Payments and unpaid checkouts were appended one after the other and are merged by time here.
    // Comparing text gives the order of time as long as the stamps run from year down to second
    // with leading zeros. The transaction number settles equal times, since std::sort does not
    // keep the order of equal elements.
    std::sort(transactions.begin(), transactions.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString aAt = portaljson::text(a.value(u"event_at"_s));
        const QString bAt = portaljson::text(b.value(u"event_at"_s));
        if (aAt != bAt)
            return aAt < bAt;
        return portaljson::text(a.value(u"transaction_no"_s)) <
               portaljson::text(b.value(u"transaction_no"_s));
    });

    QJsonArray breakdown;
    // The known methods come first, in the order CashierRules gives them; any others found in the
    // payments, such as OTHER, follow in the key order of the map.
    QStringList order = CashierRules::paymentMethods();
    for (auto it = figures.byMethod.constBegin(); it != figures.byMethod.constEnd(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    // Known methods that were not used in this shift are left out, so the breakdown may be empty.
    for (const QString &method : order)
        if (figures.byMethod.contains(method))
            breakdown.append(
                QJsonObject{{u"method"_s, method}, {u"amount"_s, cents(figures.byMethod.value(method))}});

    QJsonArray transactionList;
    for (const QJsonObject &transaction : transactions)
        transactionList.append(transaction);
    return {
        {u"shift"_s, shiftJson(db, shift)},
        {u"transactions"_s, transactionList},
        {u"payments"_s, payments},
        {u"method_breakdown"_s, breakdown},
        {u"clinic_name"_s, clinicName},
    };
}

// The caller must pass the id of an open shift: the status is not tested here, and a second call
// would write new closing figures over the first.
void closeShift(PortalDatabase &db, qint64 shiftId, double countedCash, const QString &note,
                const QDateTime &closedAt)
{
    const QJsonObject shift = CashierShiftEndpoint::shift(db, shiftId).value_or(QJsonObject());
    const ShiftFigures figures = figuresOf(db, shiftId);
    // Worked out the same way as in shiftJson, so the amount stored is the one the page would show
    // for the open shift at this moment.
    const double expected = cents(portaljson::number(shift.value(u"opening_cash"_s)) + figures.cashSales);
    // Status and figures go into one update, because shiftJson stops computing as soon as the
    // status is no longer OPEN. With 550000 expected and 545000 counted the variance is -5000:
    // negative means cash is missing, positive that there is too much.
    db.update(u"cashier_shifts"_s, shiftId,
              {{u"status"_s, closedStatus},
               {u"closed_at"_s, portaljson::dateTimeText(closedAt)},
               {u"closing_cash_actual"_s, cents(countedCash)},
               {u"closing_note"_s, note},
               {u"transaction_count"_s, figures.transactionCount},
               {u"cash_sales_amount"_s, figures.cashSales},
               {u"non_cash_sales_amount"_s, figures.nonCashSales},
               {u"gross_paid"_s, figures.grossPaid},
               {u"expected_cash"_s, expected},
               {u"variance_amount"_s, cents(countedCash - expected)}});
}

} // namespace CashierShiftEndpoint
