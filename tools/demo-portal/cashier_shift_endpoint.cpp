#include "cashier_shift_endpoint.h"

#include "auth_endpoints.h"
#include "cashier_rules.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString shiftsPath = u"/api/v1/ms/cashier-shifts"_s;
const QString featureLabel = u"Shift Kasir"_s;
const QString openStatus = u"OPEN"_s;
const QString closedStatus = u"CLOSED"_s;

// A check-in this many minutes after the start of the shift is worth a warning.
constexpr int lateAfterMinutes = 15;

using CashierRules::cents;

bool isPosted(const QJsonObject &payment)
{
    return portaljson::text(payment.value(u"status"_s)).compare(u"posted"_s, Qt::CaseInsensitive) == 0;
}

bool isVoid(const QJsonObject &record)
{
    const QString status = portaljson::text(record.value(u"status"_s)).toLower();
    return status == u"void"_s || status == u"cancelled"_s;
}

bool isOpen(const QJsonObject &shift)
{
    return portaljson::text(shift.value(u"status"_s)) == openStatus;
}

qint64 idOf(const QJsonObject &record, const QString &key = u"id"_s)
{
    return portaljson::integer(record.value(key));
}

QJsonObject findShiftDefinition(const PortalState &state, const QString &code)
{
    const QJsonArray shifts = CashierShiftEndpoint::availableShifts(state);
    for (const QJsonValue &shift : shifts)
        if (portaljson::text(shift.toObject().value(u"shift_code"_s)).compare(code, Qt::CaseInsensitive) == 0)
            return shift.toObject();
    return {};
}

QTime timeOf(const QJsonValue &value)
{
    return QTime::fromString(portaljson::text(value).left(5), u"HH:mm"_s);
}

QDateTime dateTimeOf(const QJsonValue &value)
{
    return QDateTime::fromString(portaljson::text(value), u"yyyy-MM-dd HH:mm:ss"_s);
}

// Newest first.
bool openedLater(const QJsonObject &a, const QJsonObject &b)
{
    const QString aAt = portaljson::text(a.value(u"opened_at"_s));
    const QString bAt = portaljson::text(b.value(u"opened_at"_s));
    if (aAt != bAt)
        return aAt > bAt;
    return idOf(a) > idOf(b);
}

QJsonObject pageData(PortalContext &context, const SignedInEmployee &signedIn, int requestedPage, int limit)
{
    PortalState &state = context.state();
    const QJsonObject *current = CashierShiftEndpoint::openShiftOf(state, signedIn.employee.id);

    QList<QJsonObject> mine;
    for (const QJsonObject &shift : state.records(PortalTable::cashierShifts))
        if (idOf(shift, u"employee_id"_s) == signedIn.employee.id)
            mine.append(shift);
    std::sort(mine.begin(), mine.end(), openedLater);
    const int total = static_cast<int>(mine.size());
    const int pages = std::max(1, (total + limit - 1) / limit);
    const int page = std::clamp(requestedPage, 1, pages);
    QJsonArray rows;
    for (const QJsonObject &shift : mine.mid(static_cast<qsizetype>(page - 1) * limit, limit))
        rows.append(CashierShiftEndpoint::shiftJson(state, shift));

    return {
        {u"ready"_s, true},
        {u"can_transact"_s, current != nullptr},
        {u"block_reason"_s,
         current ? QString() : u"Shift Kasir belum dibuka. Buka Shift Kasir terlebih dahulu."_s},
        {u"current"_s, current ? QJsonValue(CashierShiftEndpoint::shiftJson(state, *current)) : QJsonValue()},
        {u"attendance"_s, CashierShiftEndpoint::attendanceJson(state, signedIn.employee, context.now())},
        {u"available_shifts"_s, CashierShiftEndpoint::availableShifts(state)},
        {u"history"_s, QJsonObject{{u"rows"_s, rows},
                                   {u"page"_s, page},
                                   {u"pages"_s, pages},
                                   {u"total"_s, total},
                                   {u"limit"_s, limit}}},
    };
}

// A money field of a request: absent gives nullopt; anything that is no finite number is refused.
std::optional<double> moneyField(const QJsonObject &body, const QString &key, const QString &label)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().trimmed().isEmpty()))
        return std::nullopt;
    const double amount = portaljson::number(value, std::nan(""));
    if (!std::isfinite(amount))
        throw PortalError(400, u"invalid_amount"_s, u"%1 harus berupa angka."_s.arg(label));
    if (amount < 0)
        throw PortalError(422, u"invalid_amount"_s, u"%1 tidak boleh negatif."_s.arg(label));
    return amount;
}

PortalReply openShift(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalState &state = context.state();
    const QString shiftCode = portaljson::text(body.value(u"shift_code"_s)).trimmed();
    const QString employeeNo = portaljson::text(body.value(u"employee_no"_s)).trimmed();
    const QString password = portaljson::text(body.value(u"password"_s));
    if (employeeNo.isEmpty() || password.isEmpty())
        throw PortalError(400, u"employee_id_and_password_required"_s,
                          u"ID Karyawan dan password wajib diisi untuk verifikasi Shift Kasir."_s);
    if (shiftCode.isEmpty())
        throw PortalError(400, u"shift_code_required"_s, u"Pilih shift kasir terlebih dahulu."_s);
    const QJsonObject definition = findShiftDefinition(state, shiftCode);
    if (definition.isEmpty())
        throw PortalError(422, u"unknown_shift"_s, u"Shift kasir %1 tidak dikenal."_s.arg(shiftCode));
    const double openingCash = moneyField(body, u"opening_cash"_s, u"Kas awal"_s).value_or(0);

    // The verification is a login of its own: the same lock rules, the same refusals, and the
    // account state is told only to someone who knows the password.
    PortalEmployee *verifier = state.employeeByNo(employeeNo);
    AuthEndpoints::verifyEmployeePassword(context, verifier, password);
    if (verifier->clinicId != signedIn.clinic.id)
        throw PortalError(403, u"employee_not_in_paired_clinic"_s);
    PortalAuth::checkEmployeeAccount(state, *verifier);
    // The shift is the signed-in employee's: the cashier page looks for it by that account.
    if (verifier->id != signedIn.employee.id)
        throw PortalError(403, u"shift_employee_mismatch"_s,
                          u"Verifikasi Shift Kasir harus memakai ID Karyawan yang sedang login (%1)."_s.arg(
                              signedIn.employee.employeeNo));

    if (const QJsonObject *open = CashierShiftEndpoint::openShiftOf(state, signedIn.employee.id)) {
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

    const QDateTime now = context.now();
    const QString day = now.date().toString(u"yyMMdd"_s);
    const DevicePairing *pairing = state.pairing(signedIn.pairingId);
    const qint64 id = state.nextId(PortalTable::cashierShifts);
    const QString sessionCode =
        u"KSR-%1-%2"_s.arg(day).arg(state.nextId(u"cashier_session/"_s + day), 3, 10, QLatin1Char('0'));
    state.records(PortalTable::cashierShifts)
        .append(QJsonObject{
            {u"id"_s, id},
            {u"employee_id"_s, signedIn.employee.id},
            {u"employee_no"_s, signedIn.employee.employeeNo},
            {u"cashier_name"_s, signedIn.employee.fullName},
            {u"shift_code"_s, definition.value(u"shift_code"_s)},
            {u"shift_name"_s, definition.value(u"shift_name"_s)},
            {u"start_time"_s, definition.value(u"start_time"_s)},
            {u"end_time"_s, definition.value(u"end_time"_s)},
            {u"session_code"_s, sessionCode},
            {u"shift_date"_s, portaljson::dateText(now.date())},
            {u"opened_at"_s, portaljson::dateTimeText(now)},
            {u"opening_cash"_s, cents(openingCash)},
            {u"opening_note"_s, portaljson::text(body.value(u"opening_note"_s)).trimmed()},
            {u"device_name"_s, pairing ? pairing->deviceName : QString()},
            {u"status"_s, openStatus},
            {u"closed_at"_s, QJsonValue()},
            {u"closing_cash_actual"_s, QJsonValue()},
            {u"closing_note"_s, QString()},
            {u"expected_cash"_s, QJsonValue()},
            {u"variance_amount"_s, QJsonValue()},
        });
    context.commit();
    return PortalReply::data(pageData(context, signedIn, 1, CashierShiftEndpoint::historyPageSize));
}

PortalReply closeShift(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalState &state = context.state();
    QJsonObject *shift = CashierShiftEndpoint::openShiftOf(state, signedIn.employee.id);
    if (!shift)
        throw PortalError(409, u"cashier_shift_not_open"_s, u"Tidak ada Shift Kasir aktif untuk ditutup."_s);
    const std::optional<double> counted = moneyField(body, u"closing_cash_actual"_s, u"Kas fisik aktual"_s);
    if (!counted)
        throw PortalError(400, u"closing_cash_required"_s, u"Kas fisik aktual wajib diisi."_s);

    const qint64 shiftId = idOf(*shift);
    CashierShiftEndpoint::closeShift(
        state, *shift, *counted, portaljson::text(body.value(u"closing_note"_s)).trimmed(), context.now());
    context.commit();

    QJsonObject data = pageData(context, signedIn, 1, CashierShiftEndpoint::historyPageSize);
    data.insert(u"closed_shift_report"_s,
                CashierShiftEndpoint::shiftReport(state, *state.record(PortalTable::cashierShifts, shiftId),
                                                  signedIn.clinic.name));
    return PortalReply::data(data);
}

PortalReply report(PortalContext &context, const SignedInEmployee &signedIn, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        throw PortalError(400, u"invalid_shift_id"_s, u"ID shift tidak valid."_s);
    const QJsonObject *shift = context.state().record(PortalTable::cashierShifts, id);
    if (!shift)
        throw PortalError(404, u"cashier_shift_not_found"_s, u"Shift Kasir tidak ditemukan."_s);
    // Another cashier's report is for those who may read reports.
    if (idOf(*shift, u"employee_id"_s) != signedIn.employee.id && !signedIn.can(u"reports"_s))
        throw PortalError(403, u"forbidden"_s, u"Laporan shift ini milik kasir lain."_s);
    return PortalReply::data(
        CashierShiftEndpoint::shiftReport(context.state(), *shift, signedIn.clinic.name));
}

PortalReply getShifts(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QString reportId = request.queryValue(u"report_shift_id"_s);
    if (!reportId.isEmpty())
        return report(context, signedIn, reportId);
    const int page = static_cast<int>(std::max<qint64>(1, request.queryValue(u"page"_s).toLongLong()));
    const qint64 limitAsked = request.queryValue(u"limit"_s).toLongLong();
    const int limit = static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, 50)
                                                      : CashierShiftEndpoint::historyPageSize);
    return PortalReply::data(pageData(context, signedIn, page, limit));
}

PortalReply postShifts(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QJsonObject body = request.jsonBody();
    const QString action = portaljson::text(body.value(u"action"_s)).trimmed().toLower();
    if (action == u"open"_s)
        return openShift(context, signedIn, body);
    if (action == u"close"_s)
        return closeShift(context, signedIn, body);
    throw PortalError(400, u"unknown_action"_s, u"Aksi Shift Kasir tidak dikenal: %1."_s.arg(action));
}

} // namespace

namespace CashierShiftEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, shiftsPath, context, getShifts);
    router.add(u"POST"_s, shiftsPath, context, postShifts);
}

QJsonObject *openShiftOf(PortalState &state, qint64 employeeId)
{
    for (QJsonObject &shift : state.records(PortalTable::cashierShifts))
        if (idOf(shift, u"employee_id"_s) == employeeId && isOpen(shift))
            return &shift;
    return nullptr;
}

ShiftFigures figuresOf(const PortalState &state, qint64 shiftId)
{
    ShiftFigures figures;
    for (const QJsonObject &payment : state.records(PortalTable::payments)) {
        if (idOf(payment, u"cashier_shift_id"_s) != shiftId || !isPosted(payment))
            continue;
        figures.payments.append(payment);
        figures.grossPaid += portaljson::number(payment.value(u"amount"_s));
        const QJsonArray parts = payment.value(u"parts"_s).toArray();
        for (const QJsonValue &value : parts) {
            const QJsonObject part = value.toObject();
            const QString method = portaljson::text(part.value(u"method"_s)).trimmed().toUpper();
            const double amount = portaljson::number(part.value(u"amount"_s));
            (method == u"CASH"_s ? figures.cashSales : figures.nonCashSales) += amount;
            figures.byMethod[method.isEmpty() ? u"OTHER"_s : method] += amount;
        }
    }
    for (const QJsonObject &invoice : state.records(PortalTable::invoices))
        if (idOf(invoice, u"cashier_shift_id"_s) == shiftId && !isVoid(invoice) &&
            idOf(invoice, u"checkout_payment_id"_s) == 0)
            figures.unpaidCheckouts.append(invoice);
    figures.transactionCount = static_cast<int>(figures.payments.size() + figures.unpaidCheckouts.size());
    figures.cashSales = cents(figures.cashSales);
    figures.nonCashSales = cents(figures.nonCashSales);
    figures.grossPaid = cents(figures.grossPaid);
    return figures;
}

QJsonObject shiftJson(const PortalState &state, const QJsonObject &shift)
{
    QJsonObject json = shift;
    if (isOpen(shift)) {
        const ShiftFigures figures = figuresOf(state, idOf(shift));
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

QJsonArray availableShifts(const PortalState &state)
{
    const QJsonArray configured = state.settings().value(u"cashier_shifts"_s).toArray();
    if (!configured.isEmpty())
        return configured;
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

QJsonObject attendanceJson(const PortalState &state, const PortalEmployee &employee, const QDateTime &now)
{
    const QDate today = now.date();
    QJsonObject attendance;
    for (const QJsonObject &record : state.records(PortalTable::attendance))
        if (idOf(record, u"employee_id"_s) == employee.id &&
            portaljson::dayOf(record.value(u"date"_s)) == today)
            attendance = record;
    QJsonObject plan;
    for (const QJsonObject &record : state.records(PortalTable::workPlans))
        if (idOf(record, u"employee_id"_s) == employee.id)
            plan = record;

    QJsonObject schedule;
    bool worksToday = false;
    if (!plan.isEmpty()) {
        worksToday = plan.value(u"weekdays"_s).toArray().contains(today.dayOfWeek());
        schedule = {{u"status"_s, worksToday ? u"Masuk"_s : u"Libur"_s},
                    {u"shift_code"_s, plan.value(u"shift_code"_s)}};
    }

    // The shift of the day: the one the attendance names, else the work plan's, else the one
    // whose hours hold the present time.
    QJsonObject resolved;
    if (!attendance.isEmpty())
        resolved = findShiftDefinition(state, portaljson::text(attendance.value(u"shift_code"_s)));
    if (resolved.isEmpty() && worksToday)
        resolved = findShiftDefinition(state, portaljson::text(plan.value(u"shift_code"_s)));
    if (resolved.isEmpty()) {
        const QJsonArray shifts = availableShifts(state);
        for (const QJsonValue &value : shifts) {
            const QJsonObject shift = value.toObject();
            const QTime start = timeOf(shift.value(u"start_time"_s));
            const QTime end = timeOf(shift.value(u"end_time"_s));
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
        const int late = static_cast<int>(start.secsTo(checkIn.time()) / 60);
        if (late > lateAfterMinutes)
            warnings.append(
                u"Check-in %1 terlambat %2 menit dari jam mulai %3."_s.arg(checkIn.toString(u"HH:mm"_s))
                    .arg(late)
                    .arg(portaljson::text(resolved.value(u"shift_name"_s))));
    }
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

QJsonObject shiftReport(const PortalState &state, const QJsonObject &shift, const QString &clinicName)
{
    const ShiftFigures figures = figuresOf(state, idOf(shift));
    auto invoiceOf = [&state](const QJsonObject &payment) {
        const qint64 invoiceId = idOf(payment, u"invoice_id"_s);
        for (const QJsonObject &invoice : state.records(PortalTable::invoices))
            if (idOf(invoice) == invoiceId)
                return invoice;
        return QJsonObject();
    };

    QList<QJsonObject> transactions;
    QJsonArray payments;
    for (const QJsonObject &payment : figures.payments) {
        const QJsonObject invoice = invoiceOf(payment);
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
    std::sort(transactions.begin(), transactions.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString aAt = portaljson::text(a.value(u"event_at"_s));
        const QString bAt = portaljson::text(b.value(u"event_at"_s));
        if (aAt != bAt)
            return aAt < bAt;
        return portaljson::text(a.value(u"transaction_no"_s)) <
               portaljson::text(b.value(u"transaction_no"_s));
    });

    QJsonArray breakdown;
    QStringList order = CashierRules::paymentMethods();
    for (auto it = figures.byMethod.constBegin(); it != figures.byMethod.constEnd(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    for (const QString &method : order)
        if (figures.byMethod.contains(method))
            breakdown.append(
                QJsonObject{{u"method"_s, method}, {u"amount"_s, cents(figures.byMethod.value(method))}});

    QJsonArray transactionList;
    for (const QJsonObject &transaction : transactions)
        transactionList.append(transaction);
    return {
        {u"shift"_s, shiftJson(state, shift)},
        {u"transactions"_s, transactionList},
        {u"payments"_s, payments},
        {u"method_breakdown"_s, breakdown},
        {u"clinic_name"_s, clinicName},
    };
}

void closeShift(PortalState &state, QJsonObject &shift, double countedCash, const QString &note,
                const QDateTime &closedAt)
{
    const ShiftFigures figures = figuresOf(state, idOf(shift));
    const double expected = cents(portaljson::number(shift.value(u"opening_cash"_s)) + figures.cashSales);
    shift.insert(u"status"_s, closedStatus);
    shift.insert(u"closed_at"_s, portaljson::dateTimeText(closedAt));
    shift.insert(u"closing_cash_actual"_s, cents(countedCash));
    shift.insert(u"closing_note"_s, note);
    shift.insert(u"transaction_count"_s, figures.transactionCount);
    shift.insert(u"cash_sales_amount"_s, figures.cashSales);
    shift.insert(u"non_cash_sales_amount"_s, figures.nonCashSales);
    shift.insert(u"gross_paid"_s, figures.grossPaid);
    shift.insert(u"expected_cash"_s, expected);
    shift.insert(u"variance_amount"_s, cents(countedCash - expected));
}

} // namespace CashierShiftEndpoint
