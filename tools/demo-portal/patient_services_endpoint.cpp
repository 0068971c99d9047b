/*
 * Runs the register of the services that patients have taken: listing and editing records,
 * requesting decisions, confirming drafts, listing sessions and closing finished packages. A
 * handler checks the employee's permission, validates the input and works through PortalDatabase;
 * records go out through present(), which turns a stored row into the client's form. Completed
 * sessions are not kept as a running total: SQL built on countedVisitCondition() derives them from
 * the visits. Visit ids serve as the common clock, and the marks left by updateRecord() and
 * followUpPost() decide which record a visit belongs to.
 */
#include "patient_services_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_database.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString featureLabel = u"Detail Layanan Pasien"_s;

// Who may do what. Reading is open to the register's staff; changing records, validating drafts,
// deciding follow-ups and sending requests belong to the patient-services permission.
struct Rights
{
    SignedInEmployee signedIn;
    // Reaches the client through flags() as a hint about which actions to offer. The POST handlers
    // do not depend on it and check the permission again with requireManager().
    bool manage = false;
};

// Either permission is enough to read, and 403 is thrown only when both are missing. An employee
// with patient_services therefore needs no separate patients permission. The result keeps which of
// the two cases applied.
Rights requireReader(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    const bool manage = signedIn.can(u"patient_services"_s);
    if (!manage && !signedIn.can(u"patients"_s))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka %2."_s.arg(
                              signedIn.role.label, featureLabel));
    return {signedIn, manage};
}

// The POST handlers call this before they parse the body, so a caller without the permission gets
// the refusal and not a 404 or 409 that would tell something about a record.
SignedInEmployee requireManager(PortalContext &context, const PortalRequest &request)
{
    return PortalAuth::requirePermission(context, request, u"patient_services"_s, featureLabel);
}

// A package's follow-up is due when its sessions reached the target and nobody decided yet.
const QString followUpDueSql =
    u"(ps.status = 'active' AND ps.offering_type = 'PACKAGE' AND ps.follow_up_state = '' "
    "AND (%1) >= ps.sessions_target)"_s;

// The result refers to the alias ps, so it fits only into a query that names patient_services that
// way. present() takes the same decision in C++ for a fetched row; change both together, or the
// follow_up_pending total and the rows will disagree.
QString followUpDue()
{
    return followUpDueSql.arg(PatientServicesEndpoint::sessionsCompletedSql());
}

// present() and the handlers read these columns by name from the JSON row. Dropping one raises no
// error there: a missing key reads as undefined and its number as 0. counted_until_visit_id is not
// sent to the client, but updateRecord() needs it when a record is stopped or resumed.
const QString recordColumns =
    u"ps.id, ps.patient_id, ps.no_rm, ps.patient_name_snapshot, ps.service_catalog_id, ps.service_code, "
    "ps.service_name, ps.offering_type, ps.package_no, ps.package_name, ps.previous_patient_service_id, "
    "ps.status, "
    "ps.follow_up_state, ps.started_at, ps.ended_at, ps.tracking_from_date, ps.sessions_target, "
    "ps.sessions_completed_at_start, ps.service_price_snapshot, ps.paid_amount, ps.invoice_id, ps.notes, "
    "ps.source_system, ps.version, ps.counted_until_visit_id"_s;

// Stops right after the FROM clause, so that callers add their own WHERE using the alias ps.
// submitDecision() allows one pending request per type, so a record can have several at once; the
// one with the highest id is shown. Both texts go in with a single arg() call, which does not
// search the inserted text for further place markers.
QString recordSelect()
{
    return u"SELECT %1, (%2) AS sessions_completed, "
           "(SELECT d.decision_type FROM patient_service_decisions d WHERE d.patient_service_id = ps.id "
           " AND d.status = 'pending' ORDER BY d.id DESC LIMIT 1) AS pending_decision "
           "FROM patient_services ps"_s.arg(recordColumns, PatientServicesEndpoint::sessionsCompletedSql());
}

// The record as the program reads it: the stored statuses in the program's words, the follow-up
// state worked out from the sessions, and which records may be edited directly.
QJsonObject present(QJsonObject row)
{
    const QString stored = row.value(u"status"_s).toString();
    QString followUp = row.value(u"follow_up_state"_s).toString();
    const bool package = row.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
    const qint64 completed = row.value(u"sessions_completed"_s).toInteger();
    const qint64 target = row.value(u"sessions_target"_s).toInteger();
    // Derived on each read, so it follows the visits: a package with a target of 10 becomes
    // pending at 10 completed sessions, and stops being so if one of those visits gets a BATAL
    // status. Once a decision is stored the state is no longer empty, and the stored word is kept.
    if (stored == u"active"_s && package && followUp.isEmpty() && completed >= target)
        followUp = u"pending"_s;
    // The status of a graduated record goes out as "completed" below, so this word is what lets a
    // client tell graduation from a package that simply ended.
    if (stored == u"graduated"_s && followUp.isEmpty())
        followUp = u"graduated"_s;
    // The id is also sent as padded text: record 42 becomes PS-000042, and an id above 999999 just
    // gets longer. package_no and sessions_target are null outside packages, although
    // createRecord() stores values for them there too. An unset tracking day falls back to the day
    // part of started_at, the same fallback that windowCondition() uses when it counts.
    QJsonObject out{
        {u"id"_s, row.value(u"id"_s)},
        {u"patient_external_id"_s, row.value(u"patient_id"_s)},
        {u"no_rm"_s, row.value(u"no_rm"_s)},
        {u"patient_name_snapshot"_s, row.value(u"patient_name_snapshot"_s)},
        {u"service_catalog_id"_s, row.value(u"service_catalog_id"_s)},
        {u"service_code"_s, row.value(u"service_code"_s)},
        {u"service_name"_s, row.value(u"service_name"_s)},
        {u"offering_type"_s, row.value(u"offering_type"_s)},
        {u"package_no"_s, package ? row.value(u"package_no"_s) : QJsonValue(QJsonValue::Null)},
        {u"package_name"_s, row.value(u"package_name"_s)},
        {u"previous_patient_service_id"_s, row.value(u"previous_patient_service_id"_s)},
        {u"external_service_id"_s, u"PS-%1"_s.arg(row.value(u"id"_s).toInteger(), 6, 10, QLatin1Char('0'))},
        {u"sessions_completed"_s, completed},
        {u"sessions_target"_s, package ? QJsonValue(target) : QJsonValue(QJsonValue::Null)},
        {u"legacy_sessions_completed"_s, row.value(u"sessions_completed_at_start"_s)},
        {u"service_price_snapshot"_s, row.value(u"service_price_snapshot"_s)},
        {u"paid_amount"_s, row.value(u"paid_amount"_s)},
        {u"invoice_id"_s, row.value(u"invoice_id"_s)},
        {u"status"_s, stored == u"graduated"_s ? u"completed"_s : stored},
        {u"follow_up_state"_s, followUp},
        {u"started_at"_s, row.value(u"started_at"_s)},
        {u"ended_at"_s, row.value(u"ended_at"_s)},
        {u"tracking_from_date"_s, row.value(u"tracking_from_date"_s).isNull()
                                      ? QJsonValue(row.value(u"started_at"_s).toString().left(10))
                                      : row.value(u"tracking_from_date"_s)},
        {u"notes"_s, row.value(u"notes"_s)},
        {u"source_system"_s, row.value(u"source_system"_s)},
        {u"editable_directly"_s, stored == u"active"_s || stored == u"stopped"_s},
        {u"version"_s, row.value(u"version"_s)},
        {u"pending_decision"_s, row.value(u"pending_decision"_s)},
    };
    return out;
}

// Both values must stay at 1 or more: pageAnswer() divides by limit, and the row offset is (page -
// 1) * limit.
struct Paging
{
    int page = 1;
    int limit = PatientServicesEndpoint::defaultLimit;
};

// Query values arrive as text and are wrapped in a QJsonValue, so the checks used for JSON bodies
// serve them too.
Paging pagingOf(const PortalRequest &request)
{
    Paging paging;
    paging.page = static_cast<int>(
        portalinput::whole(QJsonValue(request.queryValue(u"page"_s)), u"Halaman"_s, 1, 1'000'000, 1));
    const qint64 limit =
        portalinput::whole(QJsonValue(request.queryValue(u"limit"_s)), u"Jumlah baris"_s, 0, 1'000'000, 0);
    // Here 0 stands for "not given" and selects the default. A limit above maxLimit is cut down to
    // it rather than refused, so a client must read the limit in the answer to know the real page
    // size.
    paging.limit = static_cast<int>(limit > 0 ? std::min<qint64>(limit, PatientServicesEndpoint::maxLimit)
                                              : PatientServicesEndpoint::defaultLimit);
    return paging;
}

// The search over record number, patient, service code and name.
std::pair<QString, QVariantList> searchCondition(const PortalRequest &request)
{
    // simplified() trims the text and folds runs of blanks into one, so a search made of blanks
    // counts as no search.
    const QString q =
        portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
            .simplified();
    // SQLite takes 1 as true, so callers can put AND in front of the result without a special case
    // for an empty search.
    if (q.isEmpty())
        return {u"1"_s, {}};
    const QString pattern = PortalDatabase::containsPattern(q);
    // There are four placeholders and four bindings; a column added to the condition needs another
    // binding. The search text is bound and does not become part of the statement, and each LIKE
    // names the backslash as its escape character. The ps prefix lets validationsGet() use the
    // same condition on its join.
    return {u"(ps.no_rm LIKE ? ESCAPE '\\' OR ps.patient_name_snapshot LIKE ? ESCAPE '\\' "
            "OR ps.service_code LIKE ? ESCAPE '\\' OR ps.service_name LIKE ? ESCAPE '\\')"_s,
            {pattern, pattern, pattern, pattern}};
}

// follow_up_pending counts the due packages of the whole register, whatever page, search or status
// group was asked for. The can_ switches all repeat the one permission.
QJsonObject flags(PortalDatabase &db, const Rights &rights)
{
    const qint64 due =
        db.scalar(u"SELECT count(*) FROM patient_services ps WHERE "_s + followUpDue()).toLongLong();
    return {{u"follow_up_pending"_s, due},        {u"can_follow_up"_s, rights.manage},
            {u"follow_up_upgrade_ready"_s, true}, {u"can_manage"_s, rights.manage},
            {u"can_validate"_s, rights.manage},   {u"can_request_decision"_s, rights.manage}};
}

// The page count is rounded up: 41 rows at 20 a page give (41 + 19) / 20 = 3. With no rows the
// division gives 0, and max() lifts it to 1. The caller's `extra` must not use the five keys set
// here, because insert() replaces an existing value.
QJsonObject pageAnswer(QJsonArray rows, qint64 total, const Paging &paging, QJsonObject extra)
{
    extra.insert(u"rows"_s, rows);
    extra.insert(u"total"_s, total);
    extra.insert(u"page"_s, paging.page);
    extra.insert(u"pages"_s, std::max<qint64>(1, (total + paging.limit - 1) / paging.limit));
    extra.insert(u"limit"_s, paging.limit);
    return extra;
}

// Used for checking a request and also for reading a record back after a write, so the answer
// shows what the database now holds, with the session count worked out afresh.
std::optional<QJsonObject> recordById(PortalDatabase &db, qint64 id)
{
    const std::optional<QJsonObject> row = db.row(recordSelect() + u" WHERE ps.id = ?"_s, {id});
    if (!row)
        return std::nullopt;
    return *row;
}

// Throws 404 instead of returning nothing, so callers can use the result directly. The row is
// still the raw one, with the stored status words; only present() translates them.
QJsonObject requireRecord(PortalDatabase &db, const QJsonValue &idValue)
{
    const qint64 id = portalinput::whole(idValue, u"ID detail layanan"_s, 1, 1'000'000'000);
    const std::optional<QJsonObject> row = recordById(db, id);
    if (!row)
        throw PortalError(404, u"patient_service_not_found"_s, u"Detail layanan pasien tidak ditemukan."_s);
    return *row;
}

// The client's service_type is filled from the label column, so the query that supplies the row
// has to select service_type_label.
QJsonObject catalogueEntry(const QJsonObject &service)
{
    return {{u"id"_s, service.value(u"id"_s)},
            {u"service_code"_s, service.value(u"service_code"_s)},
            {u"service_name"_s, service.value(u"service_name"_s)},
            {u"offering_type"_s, service.value(u"offering_type"_s)},
            {u"session_count"_s, service.value(u"session_count"_s)},
            {u"base_price"_s, service.value(u"base_price"_s)},
            {u"service_type"_s, service.value(u"service_type_label"_s)}};
}

// ---- GET /api/v1/ms/patient-services ----

PortalReply servicesGet(PortalContext &context, const PortalRequest &request)
{
    const Rights rights = requireReader(context, request);
    PortalDatabase &db = context.db();
    const QString mode = request.queryValue(u"mode"_s).trimmed().toLower();
    // This mode returns before the status and paging parameters are looked at. Only active
    // services are offered, packages first: in SQLite the comparison in ORDER BY gives 1 or 0, and
    // DESC puts the ones on top.
    if (mode == u"options"_s) {
        QJsonArray services;
        for (const QJsonObject &service : db.rows(
                 u"SELECT id, service_code, service_name, service_type_label, offering_type, session_count, "
                 "base_price FROM services WHERE active = 1 ORDER BY offering_type = 'PACKAGE' DESC, "
                 "service_name"_s))
            services.append(catalogueEntry(service));
        return PortalReply::data(QJsonObject{{u"services"_s, services}});
    }
    if (!mode.isEmpty() && mode != u"list"_s)
        throw PortalError(422, u"invalid_mode"_s, u"Mode Detail Layanan Pasien tidak dikenal."_s);

    QString status = request.queryValue(u"status"_s).trimmed().toLower();
    if (status.isEmpty())
        status = u"active"_s;
    QString group;
    // Each accepted word selects a fixed piece of SQL. The words are the client's and not always
    // the stored ones: "history" means the stored status completed, and "pending" is no status at
    // all but looks for an open request, so such a record can appear in the active group as well.
    if (status == u"active"_s)
        group = u"ps.status = 'active'"_s;
    else if (status == u"graduated"_s)
        group = u"ps.status = 'graduated'"_s;
    else if (status == u"stopped"_s)
        group = u"ps.status = 'stopped'"_s;
    else if (status == u"history"_s)
        group = u"ps.status = 'completed'"_s;
    else if (status == u"pending"_s)
        group = u"EXISTS (SELECT 1 FROM patient_service_decisions d WHERE d.patient_service_id = ps.id "
                "AND d.status = 'pending')"_s;
    else if (status == u"validation"_s)
        group = u"ps.status = 'validation'"_s;
    else
        throw PortalError(422, u"invalid_status"_s, u"Kelompok Detail Layanan Pasien tidak dikenal."_s);

    const Paging paging = pagingOf(request);
    const auto [search, bindings] = searchCondition(request);
    // The count and the page query share this text and the same bindings, so the total and the
    // rows follow one filter.
    const QString where = u" WHERE "_s + group + u" AND "_s + search;
    const qint64 total =
        db.scalar(u"SELECT count(*) FROM patient_services ps"_s + where, bindings).toLongLong();
    QJsonArray rows;
    // The id as second sort key gives records with the same start a fixed order, so a row is not
    // repeated or lost between pages. arg() applies to the ORDER BY text alone, since a member
    // call binds tighter than +. The offset is worked out in 64 bits; page 3 with 20 rows skips
    // 40.
    for (const QJsonObject &row :
         db.rows(recordSelect() + where +
                     u" ORDER BY ps.started_at DESC, ps.id DESC LIMIT %1 OFFSET %2"_s.arg(paging.limit)
                         .arg(qint64(paging.page - 1) * paging.limit),
                 bindings))
        rows.append(present(row));
    return PortalReply::data(pageAnswer(rows, total, paging, flags(db, rights)));
}

// ---- POST /api/v1/ms/patient-services ----

QString isoDay(const QJsonValue &value, const QString &label, bool required)
{
    const QString text = portalinput::text(value, label, 32).trimmed();
    // A blank optional day is returned as empty text, which the callers store as NULL or replace
    // with the start day.
    if (text.isEmpty()) {
        if (required)
            throw PortalError(422, u"invalid_date"_s, u"%1 wajib diisi."_s.arg(label));
        return {};
    }
    // The whole text is the day: "2026-12-18 junk" is not a date with a remark after it.
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    // The pattern settles the shape, and QDate then refuses days that do not exist, such as the
    // 31st of a month with 30 days.
    const QDate day = shape.match(text).hasMatch() ? QDate::fromString(text, u"yyyy-MM-dd"_s) : QDate();
    if (!day.isValid())
        throw PortalError(422, u"invalid_date"_s, u"%1 harus berupa tanggal YYYY-MM-DD."_s.arg(label));
    return portaljson::dateText(day);
}

double money(const QJsonValue &value, const QString &label)
{
    // When amount() yields no value this gives 0. validationsPost() calls amount() itself, because
    // there a figure left out must stay distinct from a confirmed 0.
    return portalinput::amount(value, label).value_or(0.0);
}

// Money is stored in rupiah with cents; two amounts are the same when they agree to the cent.
qint64 cents(double amount)
{
    // Rounding is needed because the amounts are binary fractions: 19.99 * 100 comes out slightly
    // below 1999, and a plain cast would make it 1998.
    return std::llround(amount * 100.0);
}

// 1250000.5 becomes 125000050 cents and prints as "Rp 1.250.000,50"; a whole amount prints without
// decimals. Splitting the rounded cents keeps both parts in step: 9.999 gives 1000 cents and so
// "Rp 10".
QString rupiahText(double amount)
{
    const qint64 total = cents(amount);
    const QLocale indonesian(QLocale::Indonesian);
    QString text = u"Rp "_s + indonesian.toString(total / 100);
    if (total % 100 != 0)
        text += u",%1"_s.arg(total % 100, 2, 10, QLatin1Char('0'));
    return text;
}

// What confirmed validations have taken from an invoice's payment (other than `exceptService`).
double validatedOnInvoice(PortalDatabase &db, qint64 invoiceId, qint64 exceptService)
{
    // In SQL the sum over no rows is NULL; COALESCE makes it 0, so an unused invoice reports
    // nothing taken.
    return db
        .scalar(u"SELECT COALESCE(sum(confirmed_paid_amount), 0) FROM patient_service_validations "
                "WHERE status = 'confirmed' AND invoice_id = ? AND patient_service_id <> ?"_s,
                {invoiceId, exceptService})
        .toDouble();
}

// A patient has one package of each number per service: a second "Paket 2" would take the
// sessions of the first.
void refuseTakenPackageNo(PortalDatabase &db, qint64 patientId, const QString &serviceCode, qint64 packageNo,
                          qint64 exceptId)
{
    // Records of each status count, so the number of a stopped or completed package stays taken.
    // createRecord() passes 0 as exceptId because its record has no id yet. updateRecord() passes
    // the record's own id, as saving a form with an unchanged number would otherwise be refused.
    if (db.row(
            u"SELECT id FROM patient_services WHERE patient_id = ? AND service_code = ? AND package_no = ? "
            "AND id <> ?"_s,
            {patientId, serviceCode, packageNo, exceptId}))
        throw PortalError(409, u"package_no_taken"_s,
                          u"Paket ke-%1 untuk layanan %2 sudah tercatat pada pasien ini. Gunakan nomor paket "
                          "lain atau kosongkan agar dinomori otomatis."_s.arg(packageNo)
                              .arg(serviceCode));
}

qint64 lastVisitId(PortalDatabase &db)
{
    // The highest id over all patients stands for "now": with it, one number can say up to which
    // visit a record counts. This relies on later visits getting higher ids. Without visits the
    // result is 0.
    return db.scalar(u"SELECT COALESCE(max(id), 0) FROM visits"_s).toLongLong();
}

// The names and codes of patient and service are copied into the record, so it keeps them if those
// tables change later. All input is checked before the insert is sent, the values inside its
// argument list included, so a refused request leaves no row.
PortalReply createRecord(PortalContext &context, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const qint64 patientId = portalinput::whole(body.value(u"patient_id"_s), u"Pasien"_s, 1, 1'000'000'000);
    const std::optional<QJsonObject> patient =
        db.row(u"SELECT id, no_rm, nama_pasien FROM patients WHERE id = ?"_s, {patientId});
    if (!patient)
        throw PortalError(404, u"patient_not_found"_s, u"Pasien tidak ditemukan di Data Pasien."_s);
    const qint64 serviceId =
        portalinput::whole(body.value(u"service_catalog_id"_s), u"Layanan"_s, 1, 1'000'000'000);
    const std::optional<QJsonObject> service = db.row(
        u"SELECT id, service_code, service_name, offering_type, session_count, base_price FROM services "
        "WHERE id = ? AND active = 1"_s,
        {serviceId});
    if (!service)
        throw PortalError(404, u"service_not_found"_s, u"Layanan tidak ditemukan di Data Layanan."_s);
    const bool package = service->value(u"offering_type"_s).toString() == u"PACKAGE"_s;
    const QString code = service->value(u"service_code"_s).toString();
    qint64 packageNo = 1;
    // Automatic numbering takes the highest number plus one: packages 1 and 3 lead to 4, and the
    // gap is not filled. A service that is no package keeps the 1 from above and skips the check
    // for duplicates, so a patient can have it more than once.
    if (package) {
        if (portalinput::isBlank(body.value(u"package_no"_s)))
            packageNo = db.scalar(u"SELECT COALESCE(max(package_no), 0) + 1 FROM patient_services WHERE "
                                  "patient_id = ? AND service_code = ?"_s,
                                  {patientId, code})
                            .toLongLong();
        else
            packageNo = portalinput::whole(body.value(u"package_no"_s), u"Paket ke-"_s, 1, 999);
        refuseTakenPackageNo(db, patientId, code, packageNo, 0);
    }
    const QString status = portalinput::text(body.value(u"status"_s), u"Status"_s, 16).trimmed().toLower();
    // The states validation, completed and graduated are reached through the follow-up and
    // approval steps, not by entering them. A blank status passes and is stored as active.
    if (!status.isEmpty() && status != u"active"_s && status != u"stopped"_s)
        throw PortalError(422, u"invalid_status"_s,
                          u"Status detail layanan baru harus Aktif atau Berhenti."_s);
    const double price = money(body.value(u"service_price_snapshot"_s), u"Harga Layanan / Paket"_s);
    const double paid = money(body.value(u"paid_amount"_s), u"Total Sudah Dibayar"_s);
    // The half cent absorbs binary rounding: with a price of 100.00, a paid amount of 100.004
    // passes and 100.01 is refused.
    if (paid > price + 0.005)
        throw PortalError(422, u"paid_exceeds_price"_s, u"Total sudah dibayar melebihi harga layanan."_s);
    const QString started = isoDay(body.value(u"started_at"_s), u"Tanggal Mulai"_s, true);
    const QString ended = isoDay(body.value(u"ended_at"_s), u"Tanggal Selesai"_s, false);
    // Both sides are text, so this gives calendar order only as long as dateText() writes year,
    // month and day in that order and in fixed width. The same day for both is allowed.
    if (!ended.isEmpty() && ended < started)
        throw PortalError(422, u"invalid_date"_s, u"Tanggal Selesai tidak boleh sebelum Tanggal Mulai."_s);
    const QString tracking =
        isoDay(body.value(u"tracking_from_date"_s), u"Mulai Tracking Kunjungan"_s, false);
    const QString now = portaljson::dateTimeText(context.now());
    // sessions_target is raised to at least 1, because present() asks whether completed >= target:
    // with a target of 0, a new package would be due for follow-up before its first session. When
    // no tracking day was sent, the start day is stored, and visits count from there.
    const qint64 id = db.insert(
        u"patient_services"_s,
        {{u"patient_id"_s, patientId},
         {u"no_rm"_s, patient->value(u"no_rm"_s).toString()},
         {u"patient_name_snapshot"_s, patient->value(u"nama_pasien"_s).toString()},
         {u"service_catalog_id"_s, serviceId},
         {u"service_code"_s, code},
         {u"service_name"_s, service->value(u"service_name"_s).toString()},
         {u"offering_type"_s, service->value(u"offering_type"_s).toString()},
         {u"package_no"_s, packageNo},
         {u"status"_s, status.isEmpty() ? u"active"_s : status},
         {u"started_at"_s, started},
         {u"ended_at"_s, ended.isEmpty() ? QVariant() : QVariant(ended)},
         {u"tracking_from_date"_s, tracking.isEmpty() ? QVariant(started) : QVariant(tracking)},
         {u"sessions_target"_s, std::max<qint64>(1, service->value(u"session_count"_s).toInteger())},
         {u"sessions_completed_at_start"_s,
          portalinput::whole(body.value(u"legacy_sessions_completed"_s), u"Sesi Data Lama"_s, 0, 999, 0)},
         {u"service_price_snapshot"_s, price},
         {u"paid_amount"_s, paid},
         {u"notes"_s,
          portalinput::text(body.value(u"notes"_s), u"Catatan"_s, portalinput::noteLength).trimmed()},
         {u"source_system"_s, u"ZADEDUDURO_SYSTEM"_s},
         {u"created_at"_s, now},
         {u"updated_at"_s, now}});
    return PortalReply::data(present(*recordById(db, id)));
}

// Treats the request as the whole form, not as a patch: a price, paid amount or carried-over
// session count left blank becomes 0, and a blank start day is refused. Only a blank status or
// package number keeps the stored value. The patient and the service of a record cannot be changed
// here.
PortalReply updateRecord(PortalContext &context, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject record = requireRecord(db, body.value(u"id"_s));
    const QString stored = record.value(u"status"_s).toString();
    // The decision rests on the stored status, not on the one sent. A draft has its own error code
    // because it can still be finished, in validationsPost(). The editable_directly field from
    // present() announces the same rule to the client, so keep the two in step.
    if (stored == u"validation"_s)
        throw PortalError(409, u"awaiting_validation"_s,
                          u"Detail layanan ini masih menunggu validasi. Selesaikan dari Validasi Layanan."_s);
    if (stored != u"active"_s && stored != u"stopped"_s)
        throw PortalError(409, u"not_editable"_s,
                          u"Detail layanan yang sudah diarsipkan atau lulus tidak dapat diedit langsung."_s);
    QString status = portalinput::text(body.value(u"status"_s), u"Status"_s, 16).trimmed().toLower();
    if (status.isEmpty())
        status = stored;
    // Graduation goes through the approval centre; the form can only keep a record running or stop it.
    if (status != u"active"_s && status != u"stopped"_s)
        throw PortalError(
            422, u"invalid_status"_s,
            u"Status hanya dapat diubah ke Aktif atau Berhenti. Kelulusan melalui Pengajuan."_s);
    const bool package = record.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
    const qint64 id = record.value(u"id"_s).toInteger();
    QVariantMap values;
    if (package && !portalinput::isBlank(body.value(u"package_no"_s))) {
        // An automatic number is not worked out here as it is in createRecord(); a blank field
        // means that the package keeps its number.
        const qint64 packageNo = portalinput::whole(body.value(u"package_no"_s), u"Paket ke-"_s, 1, 999);
        refuseTakenPackageNo(db, record.value(u"patient_id"_s).toInteger(),
                             record.value(u"service_code"_s).toString(), packageNo, id);
        values.insert(u"package_no"_s, packageNo);
    }
    const double price = money(body.value(u"service_price_snapshot"_s), u"Harga Layanan / Paket"_s);
    const double paid = money(body.value(u"paid_amount"_s), u"Total Sudah Dibayar"_s);
    if (paid > price + 0.005)
        throw PortalError(422, u"paid_exceeds_price"_s, u"Total sudah dibayar melebihi harga layanan."_s);
    const QString started = isoDay(body.value(u"started_at"_s), u"Tanggal Mulai"_s, true);
    const QString ended = isoDay(body.value(u"ended_at"_s), u"Tanggal Selesai"_s, false);
    if (!ended.isEmpty() && ended < started)
        throw PortalError(422, u"invalid_date"_s, u"Tanggal Selesai tidak boleh sebelum Tanggal Mulai."_s);
    const QString tracking =
        isoDay(body.value(u"tracking_from_date"_s), u"Mulai Tracking Kunjungan"_s, false);
    values.insert(u"status"_s, status);
    // A stopped record counts no check-ins. Set back to active it counts them again from now on,
    // and whatever stopped it (the follow-up's "stop" too) is no longer its state.
    if (stored == u"active"_s && status == u"stopped"_s && record.value(u"counted_until_visit_id"_s).isNull())
        values.insert(u"counted_until_visit_id"_s, lastVisitId(db));
    // The time spent stopped is recorded before the end mark is removed. If the last visit was 120
    // at the stop and is 135 now, the row keeps visits 121 to 135 out for good, and 136 counts
    // again. Without the row, clearing the mark would bring them all back in. If no visit came in
    // between, there is nothing to leave out and no row is written.
    if (stored == u"stopped"_s && status == u"active"_s) {
        const QJsonValue until = record.value(u"counted_until_visit_id"_s);
        const qint64 last = lastVisitId(db);
        if (!until.isNull() && last > until.toInteger())
            db.insert(u"patient_service_pauses"_s, {{u"patient_service_id"_s, id},
                                                    {u"after_visit_id"_s, until.toInteger()},
                                                    {u"until_visit_id"_s, last}});
        // An empty QVariant is stored as NULL, which windowCondition() reads as "no end".
        values.insert(u"counted_until_visit_id"_s, QVariant());
        // With an empty state present() works the follow-up out again, so a package resumed with
        // its target already reached shows as pending at once.
        values.insert(u"follow_up_state"_s, QString());
    }
    values.insert(u"started_at"_s, started);
    values.insert(u"ended_at"_s, ended.isEmpty() ? QVariant() : QVariant(ended));
    values.insert(u"tracking_from_date"_s, tracking.isEmpty() ? QVariant(started) : QVariant(tracking));
    values.insert(
        u"sessions_completed_at_start"_s,
        portalinput::whole(body.value(u"legacy_sessions_completed"_s), u"Sesi Data Lama"_s, 0, 999, 0));
    values.insert(u"service_price_snapshot"_s, price);
    values.insert(u"paid_amount"_s, paid);
    values.insert(u"notes"_s,
                  portalinput::text(body.value(u"notes"_s), u"Catatan"_s, portalinput::noteLength).trimmed());
    values.insert(u"version"_s, record.value(u"version"_s).toInteger() + 1);
    values.insert(u"updated_at"_s, portaljson::dateTimeText(context.now()));
    db.update(u"patient_services"_s, id, values);
    return PortalReply::data(present(*recordById(db, id)));
}

// A request to the approval centre. Nothing of the record changes here: the centre applies it
// after an official approves.
PortalReply submitDecision(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject record = requireRecord(db, body.value(u"patient_service_id"_s));
    const QString type =
        portalinput::text(body.value(u"decision_type"_s), u"Jenis Pengajuan"_s, 32).trimmed().toUpper();
    if (type != u"REPLACE_SERVICE"_s && type != u"GRADUATE_PATIENT"_s && type != u"DELETE_RECORD"_s)
        throw PortalError(422, u"invalid_decision_type"_s, u"Jenis Pengajuan tidak dikenal."_s);
    const QString stored = record.value(u"status"_s).toString();
    // Deletion can be requested whatever the status, drafts and closed records included. The other
    // two types need a running service.
    if (type != u"DELETE_RECORD"_s && stored != u"active"_s)
        throw PortalError(409, u"not_active"_s,
                          u"Ganti layanan dan kelulusan hanya dapat diajukan untuk layanan yang aktif."_s);
    QString newCode;
    // The code is read only for a replacement; with another type, a code sent along is ignored and
    // NULL is stored. The code must belong to an active service, and the comparison with the
    // present service ignores letter case.
    if (type == u"REPLACE_SERVICE"_s) {
        newCode = portalinput::text(body.value(u"new_service_code"_s), u"Layanan Pengganti"_s,
                                    portalinput::codeLength)
                      .trimmed();
        if (newCode.isEmpty())
            throw PortalError(422, u"replacement_required"_s, u"Pilih layanan pengganti."_s);
        if (!db.row(u"SELECT id FROM services WHERE service_code = ? AND active = 1"_s, {newCode}))
            throw PortalError(404, u"service_not_found"_s,
                              u"Layanan pengganti tidak ditemukan di Data Layanan."_s);
        if (newCode.compare(record.value(u"service_code"_s).toString(), Qt::CaseInsensitive) == 0)
            throw PortalError(422, u"same_service"_s, u"Layanan pengganti sama dengan layanan sekarang."_s);
    }
    const QString reason =
        portalinput::text(body.value(u"reason"_s), u"Alasan"_s, portalinput::noteLength).trimmed();
    // Measured after trimming, so blanks around the text do not help to reach the minimum.
    if (reason.size() < PatientServicesEndpoint::minimumReasonLength)
        throw PortalError(422, u"reason_too_short"_s, u"Alasan/hasil evaluasi minimal 10 karakter."_s);
    const qint64 recordId = record.value(u"id"_s).toInteger();
    // The test is made per type: a second graduation request is refused while the first is open,
    // but a deletion request beside it is accepted. Once a request is no longer pending, the same
    // type can be submitted again.
    if (db.row(u"SELECT id FROM patient_service_decisions WHERE patient_service_id = ? AND decision_type = ? "
               u"AND "
               "status = 'pending'"_s,
               {recordId, type}))
        throw PortalError(409, u"decision_pending"_s,
                          u"Pengajuan yang sama untuk detail layanan ini masih menunggu persetujuan."_s);
    const QDateTime now = context.now();
    // Drawn only after the checks have passed, so a refused request uses up no number. The year is
    // part of the sequence name, which gives each year a numbering of its own.
    const qint64 number = db.nextSequence(u"patient_service_decision_%1"_s.arg(now.date().year()));
    // The number is padded to four digits, so 7 becomes 0007. The width is a minimum: 10000 is
    // written in full and the code gets one digit longer. The day in the code is the day of the
    // request, but the number does not restart daily.
    const QString code =
        u"APR-LYN-%1-%2"_s.arg(now.date().toString(u"yyyyMMdd"_s)).arg(number, 4, 10, QLatin1Char('0'));
    db.insert(u"patient_service_decisions"_s,
              {{u"patient_service_id"_s, recordId},
               {u"decision_type"_s, type},
               {u"new_service_code"_s, newCode.isEmpty() ? QVariant() : newCode},
               {u"reason"_s, reason},
               {u"status"_s, u"pending"_s},
               {u"request_code"_s, code},
               {u"requested_by"_s, signedIn.employee.id},
               {u"created_at"_s, portaljson::dateTimeText(now)}});
    return PortalReply::data(QJsonObject{{u"request_code"_s, code},
                                         {u"status"_s, u"pending"_s},
                                         {u"decision_type"_s, type},
                                         {u"patient_service_id"_s, recordId}});
}

PortalReply servicesPost(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = requireManager(context, request);
    const QJsonObject body = request.jsonBody();
    // Trimmed and put in lower case, so the spelling of the action does not matter. Only
    // submitDecision() is given the employee, because it stores who made the request.
    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action == u"create"_s)
        return createRecord(context, body);
    if (action == u"update"_s)
        return updateRecord(context, body);
    if (action == u"submit_decision"_s)
        return submitDecision(context, signedIn, body);
    throw PortalError(422, u"invalid_action"_s, u"Aksi Detail Layanan Pasien tidak dikenal."_s);
}

// ---- /api/v1/ms/patient-service-validations ----

PortalReply validationsGet(PortalContext &context, const PortalRequest &request)
{
    const Rights rights = requireReader(context, request);
    PortalDatabase &db = context.db();
    const Paging paging = pagingOf(request);
    const auto [search, bindings] = searchCondition(request);
    // Count and page query share this text. The joined table has to keep the alias ps, since
    // searchCondition(), recordColumns and sessionsCompletedSql() refer to it.
    const QString from = u" FROM patient_service_validations pv JOIN patient_services ps ON ps.id = "
                         "pv.patient_service_id WHERE pv.status = 'pending' AND "_s +
                         search;
    const qint64 total = db.scalar(u"SELECT count(*)"_s + from, bindings).toLongLong();
    QJsonArray rows;
    // The plain id in a row is the record's; the validation's own id and version are selected
    // under other names so that they do not collide with it. pending_decision is selected as NULL,
    // so present() reports none for a draft.
    for (const QJsonObject &row :
         db.rows(u"SELECT %1, (%2) AS sessions_completed, NULL AS pending_decision, pv.id AS validation_id, "
                 "pv.version AS validation_version, pv.suggested_price, "
                 // What the cashier has taken on the patient's newest invoice for this service
                 // whose payment no validation has used yet: the payment of an earlier package
                 // is not this one's.
                 "(SELECT i.id FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id "
                 " WHERE i.patient_id = ps.patient_id AND it.service_code = ps.service_code "
                 " AND NOT EXISTS (SELECT 1 FROM patient_service_validations u WHERE u.invoice_id = i.id "
                 "  AND u.status = 'confirmed' AND u.confirmed_paid_amount > 0) "
                 " ORDER BY i.issued_at DESC, i.id DESC LIMIT 1) AS ledger_invoice_id"_s.arg(
                     recordColumns, PatientServicesEndpoint::sessionsCompletedSql()) +
                     from +
                     u" ORDER BY pv.created_at DESC, pv.id DESC LIMIT %1 OFFSET %2"_s.arg(paging.limit)
                         .arg(qint64(paging.page - 1) * paging.limit),
                 bindings)) {
        QJsonObject out = present(row);
        out.insert(u"validation_id"_s, row.value(u"validation_id"_s));
        out.insert(u"patient_service_id"_s, row.value(u"id"_s));
        // Replaces the record's version set by present(): validationsPost() compares the number
        // sent back with the validation row, not with the record.
        out.insert(u"version"_s, row.value(u"validation_version"_s));
        out.insert(u"suggested_price"_s, row.value(u"suggested_price"_s));
        out.insert(u"status"_s, u"validation"_s);
        out.insert(u"editable_directly"_s, false);
        // The suggestion fills in only where the record has no price at all. A stored price of 0
        // is a price and stays.
        if (row.value(u"service_price_snapshot"_s).isNull())
            out.insert(u"service_price_snapshot"_s, row.value(u"suggested_price"_s));
        const QJsonValue invoiceId = row.value(u"ledger_invoice_id"_s);
        // Without a matching invoice the amount is 0 while ledger_invoice_id stays null, so a
        // client can tell "no invoice found" from "nothing paid on it".
        const double ledgerPaid =
            invoiceId.isNull()
                ? 0.0
                : db.scalar(u"SELECT paid_amount FROM invoices WHERE id = ?"_s, {invoiceId.toInteger()})
                      .toDouble();
        out.insert(u"ledger_invoice_id"_s, invoiceId);
        out.insert(u"ledger_paid_amount"_s, ledgerPaid);
        // A draft has no paid amount until someone confirms one: the ledger's figure stays a
        // figure of its own, never the draft's.
        if (cents(row.value(u"paid_amount"_s).toDouble()) == 0)
            out.insert(u"paid_amount"_s, QJsonValue(QJsonValue::Null));
        rows.append(out);
    }
    return PortalReply::data(pageAnswer(rows, total, paging, flags(db, rights)));
}

// Confirms one draft. It checks that the draft is open and unchanged, compares the paid amount
// with the cashier's invoice, then closes the validation row and makes the record active with the
// confirmed figures.
PortalReply validationsPost(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = requireManager(context, request);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();
    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action != u"confirm"_s)
        throw PortalError(422, u"invalid_action"_s, u"Aksi Validasi Layanan tidak dikenal."_s);
    const qint64 validationId =
        portalinput::whole(body.value(u"validation_id"_s), u"ID draf validasi"_s, 1, 1'000'000'000);
    const std::optional<QJsonObject> validation = db.row(
        u"SELECT id, patient_service_id, status, version FROM patient_service_validations WHERE id = ?"_s,
        {validationId});
    if (!validation)
        throw PortalError(404, u"validation_not_found"_s, u"Draf validasi tidak ditemukan."_s);
    if (validation->value(u"status"_s).toString() != u"pending"_s)
        throw PortalError(409, u"validation_closed"_s, u"Draf validasi ini sudah diproses sebelumnya."_s);
    // Guards against confirming figures that changed after the list was loaded: if the client
    // sends version 2 and the row is at 3, the answer is 409. The check applies only when a
    // version is sent.
    if (!portalinput::isBlank(body.value(u"version"_s)) &&
        portalinput::whole(body.value(u"version"_s), u"Versi"_s, 0, 1'000'000'000) !=
            validation->value(u"version"_s).toInteger())
        throw PortalError(
            409, u"version_conflict"_s,
            u"Draf validasi sudah berubah di server. Muat ulang daftar lalu periksa kembali."_s);
    const std::optional<double> price =
        portalinput::amount(body.value(u"service_price_snapshot"_s), u"Harga paket / layanan"_s);
    const std::optional<double> paid =
        portalinput::amount(body.value(u"verified_paid_amount"_s), u"Total sudah dibayar"_s);
    // Both figures must be present, and an entered 0 counts as present. The comparison is made in
    // cents, so amounts that differ only by binary rounding are equal.
    if (!price || !paid || cents(*paid) > cents(*price))
        throw PortalError(422, u"invalid_amount"_s,
                          u"Isi harga dan total pembayaran valid (0 sampai harga paket)."_s);
    const qint64 invoiceId =
        portalinput::whole(body.value(u"invoice_id"_s), u"ID invoice"_s, 0, 1'000'000'000, 0);
    const qint64 serviceId = validation->value(u"patient_service_id"_s).toInteger();
    const QJsonObject record = *recordById(db, serviceId);
    // With nothing paid and no invoice named, the whole block is skipped and the package is
    // confirmed as unpaid. An invoice named together with a paid amount of 0 is still checked, and
    // must then have 0 posted on it.
    if (cents(*paid) > 0 || invoiceId > 0) {
        if (invoiceId < 1)
            throw PortalError(422, u"invoice_required"_s,
                              u"Masukkan ID invoice kasir untuk pembayaran yang sudah terjadi."_s);
        const std::optional<QJsonObject> invoice = db.row(
            u"SELECT id, patient_id, paid_amount, invoice_no FROM invoices WHERE id = ?"_s, {invoiceId});
        if (!invoice)
            throw PortalError(404, u"invoice_not_found"_s,
                              u"Invoice kasir dengan ID %1 tidak ditemukan."_s.arg(invoiceId));
        // The owner is taken from the stored record, so the request cannot say for itself whose
        // package is being confirmed.
        if (invoice->value(u"patient_id"_s).toInteger() != record.value(u"patient_id"_s).toInteger())
            throw PortalError(
                422, u"invoice_other_patient"_s,
                u"Invoice %1 bukan milik pasien ini."_s.arg(invoice->value(u"invoice_no"_s).toString()));
        const double posted = invoice->value(u"paid_amount"_s).toDouble();
        const QString invoiceNo = invoice->value(u"invoice_no"_s).toString();
        // One payment pays for one package: what is validated against an invoice never adds up to
        // more than was paid on it.
        const double taken = validatedOnInvoice(db, invoiceId, serviceId);
        // Suppose 500,000 was posted on the invoice and another package has already taken it. A
        // further 500,000 makes 1,000,000, more than was posted, so it is refused. The equality
        // test below would not catch this, since 500,000 equals 500,000. Testing here first also
        // allows an answer that names the package using the payment.
        if (cents(taken) > 0 && cents(taken) + cents(*paid) > cents(posted)) {
            // Looked up for the message alone. If several packages used the invoice, the one whose
            // validation has the lowest id is named, while the amount shown is the total taken by
            // all of them.
            const std::optional<QJsonObject> holder = db.row(
                u"SELECT ps.service_name, ps.package_no, ps.offering_type "
                "FROM patient_service_validations pv "
                "JOIN patient_services ps ON ps.id = pv.patient_service_id WHERE pv.status = 'confirmed' "
                "AND pv.invoice_id = ? AND pv.patient_service_id <> ? AND pv.confirmed_paid_amount > 0 "
                "ORDER BY pv.id LIMIT 1"_s,
                {invoiceId, serviceId});
            const QString what =
                holder ? holder->value(u"service_name"_s).toString() +
                             (holder->value(u"offering_type"_s).toString() == u"PACKAGE"_s
                                  ? u" Paket %1"_s.arg(holder->value(u"package_no"_s).toInteger())
                                  : QString())
                       : u"layanan lain"_s;
            throw PortalError(
                409, u"invoice_payment_used"_s,
                u"Pembayaran invoice %1 (%2) sudah dipakai untuk memvalidasi %3 sebesar %4. Satu pembayaran "
                "tidak dapat memvalidasi paket lain; pilih invoice pembayaran paket ini."_s.arg(
                    invoiceNo, rupiahText(posted), what, rupiahText(taken)));
        }
        // The amount has to match the posted payment to the cent in both directions: confirming
        // less is refused just as confirming more is.
        if (cents(posted) != cents(*paid))
            throw PortalError(
                422, u"paid_mismatch"_s,
                u"Total sudah dibayar harus sama dengan pembayaran POSTED pada invoice %1 (%2)."_s.arg(
                    invoiceNo, rupiahText(posted)));
    }
    // Kept to the cent that was compared.
    const double storedPrice = double(cents(*price)) / 100.0;
    const double storedPaid = double(cents(*paid)) / 100.0;
    const QString now = portaljson::dateTimeText(context.now());
    // Once confirmed, this amount counts in validatedOnInvoice() for other packages, and if it is
    // above 0, validationsGet() stops proposing the invoice for new drafts. A second confirmation
    // of the same draft fails at the status test above.
    db.update(u"patient_service_validations"_s, validationId,
              {{u"status"_s, u"confirmed"_s},
               {u"confirmed_at"_s, now},
               {u"confirmed_by"_s, signedIn.employee.id},
               {u"confirmed_price"_s, storedPrice},
               {u"confirmed_paid_amount"_s, storedPaid},
               {u"invoice_id"_s, invoiceId > 0 ? QVariant(invoiceId) : QVariant()},
               {u"version"_s, validation->value(u"version"_s).toInteger() + 1}});
    const QString notes =
        portalinput::text(body.value(u"notes"_s), u"Catatan validasi"_s, portalinput::noteLength).trimmed();
    // The record's version is separate from the validation's and is raised by itself. The tracking
    // day and the visit marks are left alone, so visits made while the record was a draft stay
    // counted.
    QVariantMap values{{u"status"_s, u"active"_s},
                       {u"service_price_snapshot"_s, storedPrice},
                       {u"paid_amount"_s, storedPaid},
                       {u"invoice_id"_s, invoiceId > 0 ? QVariant(invoiceId) : QVariant()},
                       {u"validated_at"_s, now},
                       {u"updated_at"_s, now},
                       {u"version"_s, record.value(u"version"_s).toInteger() + 1}};
    // A blank note leaves the record's notes in place, for example the follow-up note that
    // followUpPost() copied there.
    if (!notes.isEmpty())
        values.insert(u"notes"_s, notes);
    db.update(u"patient_services"_s, serviceId, values);
    return PortalReply::data(present(*recordById(db, serviceId)));
}

// ---- GET /api/v1/ms/patient-service-sessions ----

PortalReply sessionsGet(PortalContext &context, const PortalRequest &request)
{
    requireReader(context, request);
    PortalDatabase &db = context.db();
    const QJsonObject record = requireRecord(db, QJsonValue(request.queryValue(u"id"_s)));
    // The raw row drives the listing below. This second form supplies the header of the answer,
    // where package_no and sessions_target are null for a service that is no package.
    const QJsonObject shown = present(record);
    const bool package = record.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
    const qint64 legacy = record.value(u"sessions_completed_at_start"_s).toInteger();
    QJsonArray sessions;
    // One counter runs through the carried-over, attended and waiting rows, so session_no has no
    // gaps: with 2 carried over, 3 visits and a target of 8, they are numbered 1 to 2, 3 to 5 and
    // 6 to 8.
    int number = 0;
    // Carried-over sessions are known only as a number, so their rows have no day, time or visit
    // id.
    for (qint64 i = 0; i < legacy; ++i)
        sessions.append(QJsonObject{{u"session_no"_s, ++number},
                                    {u"status"_s, u"legacy"_s},
                                    {u"service_name"_s, record.value(u"service_name"_s)}});
    // Uses the same condition as sessionsCompletedSql(), so the visits listed are the ones in the
    // record's count. That condition expects the aliases v, c and ps, which is why the schedule
    // and the record itself are in the query. Rows are sorted by day and time rather than by id,
    // so a visit entered late takes its place by date and moves the numbers after it.
    for (const QJsonObject &visit :
         db.rows(u"SELECT v.id, v.tgl_kunjungan, v.jam_kunjungan, v.display_service, v.petugas_name FROM "
                 u"visits v "
                 "LEFT JOIN schedules c ON c.id = v.schedule_id, patient_services ps WHERE ps.id = ? AND "_s +
                     PatientServicesEndpoint::countedVisitCondition() +
                     u" ORDER BY v.tgl_kunjungan, v.jam_kunjungan, v.id"_s,
                 {record.value(u"id"_s).toInteger()}))
        sessions.append(QJsonObject{
            {u"session_no"_s, ++number},
            {u"status"_s, u"attended"_s},
            {u"visit_date"_s, visit.value(u"tgl_kunjungan"_s)},
            {u"visit_time"_s, visit.value(u"jam_kunjungan"_s)},
            {u"service_name"_s, record.value(u"service_name"_s)},
            {u"provider_name"_s, visit.value(u"petugas_name"_s)},
            {u"visit_id"_s, visit.value(u"id"_s)},
        });
    // The package's sessions still to come.
    if (package)
        for (qint64 n = number; n < record.value(u"sessions_target"_s).toInteger(); ++n)
            sessions.append(QJsonObject{{u"session_no"_s, ++number},
                                        {u"status"_s, u"waiting"_s},
                                        {u"service_name"_s, record.value(u"service_name"_s)}});
    return PortalReply::data(QJsonObject{
        {u"patient_service"_s, QJsonObject{{u"id"_s, shown.value(u"id"_s)},
                                           {u"package_no"_s, shown.value(u"package_no"_s)},
                                           {u"patient_name"_s, shown.value(u"patient_name_snapshot"_s)},
                                           {u"no_rm"_s, shown.value(u"no_rm"_s)},
                                           {u"service_code"_s, shown.value(u"service_code"_s)},
                                           {u"service_name"_s, shown.value(u"service_name"_s)},
                                           {u"sessions_completed"_s, shown.value(u"sessions_completed"_s)},
                                           {u"sessions_target"_s, shown.value(u"sessions_target"_s)}}},
        {u"summary"_s, QJsonObject{{u"transport"_s, u"PORTAL_VISITS"_s},
                                   {u"legacy_sessions"_s, legacy},
                                   {u"attended_sessions"_s, number - legacy}}},
        {u"sync_error"_s, QString()},
        {u"session_records"_s, sessions},
    });
}

// ---- POST /api/v1/ms/patient-service-follow-up ----

PortalReply followUpPost(PortalContext &context, const PortalRequest &request)
{
    requireManager(context, request);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();
    const QJsonObject record = requireRecord(db, body.value(u"patient_service_id"_s));
    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action != u"continue"_s && action != u"stop"_s)
        throw PortalError(422, u"invalid_action"_s, u"Aksi tindak lanjut harus continue atau stop."_s);
    const QString note =
        portalinput::text(body.value(u"note"_s), u"Catatan tindak lanjut"_s, portalinput::noteLength)
            .trimmed();
    // Asks present() instead of repeating the rule, so what the list shows as pending is what can
    // be followed up. After a decision the stored state is no longer empty, so sending the same
    // request again gets 409 and opens no second package.
    if (present(record).value(u"follow_up_state"_s).toString() != u"pending"_s)
        throw PortalError(409, u"follow_up_not_due"_s,
                          u"Paket ini belum mencapai target sesi atau sudah ditindaklanjuti."_s);
    const QDateTime now = context.now();
    const QString nowText = portaljson::dateTimeText(now);
    const qint64 id = record.value(u"id"_s).toInteger();
    // The package keeps the visits it has had; later visits belong to what comes after it.
    const qint64 lastVisit = db.scalar(u"SELECT COALESCE(max(id), 0) FROM visits"_s).toLongLong();
    // Both actions end the package, but with different statuses. "continue" stores completed,
    // which updateRecord() refuses to edit. "stop" stores stopped, which can be set back to active
    // there; the end mark written here then becomes the start of the pause.
    QVariantMap closing{{u"follow_up_state"_s, action == u"continue"_s ? u"continued"_s : u"stopped"_s},
                        {u"status"_s, action == u"continue"_s ? u"completed"_s : u"stopped"_s},
                        {u"counted_until_visit_id"_s, lastVisit},
                        {u"ended_at"_s, portaljson::dateText(now.date())},
                        {u"follow_up_note"_s, note.isEmpty() ? QVariant() : note},
                        {u"updated_at"_s, nowText},
                        {u"version"_s, record.value(u"version"_s).toInteger() + 1}};
    db.update(u"patient_services"_s, id, closing);
    // Stopping ends here. The rest prepares the package that follows a continued one.
    if (action == u"stop"_s)
        return PortalReply::data(
            QJsonObject{{u"patient_service_id"_s, id}, {u"follow_up_state"_s, u"stopped"_s}});

    const QString code = record.value(u"service_code"_s).toString();
    // Unlike createRecord(), this does not ask whether the service is active, so a patient can go
    // on with one that is no longer offered. If the catalogue has no such code, the price and
    // target of the old package are used and the new record has no catalogue link.
    const std::optional<QJsonObject> service =
        db.row(u"SELECT id, session_count, base_price FROM services WHERE service_code = ?"_s, {code});
    // The package just closed is part of the maximum: after package 2 comes 3, or a higher number
    // if a later one was already entered by hand.
    const qint64 nextNo = db.scalar(u"SELECT COALESCE(max(package_no), 0) + 1 FROM patient_services WHERE "
                                    "patient_id = ? AND service_code = ?"_s,
                                    {record.value(u"patient_id"_s).toInteger(), code})
                              .toLongLong();
    const double price = service ? service->value(u"base_price"_s).toDouble()
                                 : record.value(u"service_price_snapshot"_s).toDouble();
    const qint64 target = service ? std::max<qint64>(1, service->value(u"session_count"_s).toInteger())
                                  : record.value(u"sessions_target"_s).toInteger();
    // The new package waits in validation until its price and payment are confirmed, but it counts
    // visits meanwhile. Its start mark is the old package's end mark: with 120, the old one keeps
    // visits up to 120 and the new one begins at 121. The day alone could not separate them,
    // because both may cover today. No sessions are carried over, since the earlier ones stay with
    // the old package.
    const qint64 nextId = db.insert(
        u"patient_services"_s,
        {{u"patient_id"_s, record.value(u"patient_id"_s).toInteger()},
         {u"no_rm"_s, record.value(u"no_rm"_s).toString()},
         {u"patient_name_snapshot"_s, record.value(u"patient_name_snapshot"_s).toString()},
         {u"service_catalog_id"_s, service ? QVariant(service->value(u"id"_s).toInteger()) : QVariant()},
         {u"service_code"_s, code},
         {u"service_name"_s, record.value(u"service_name"_s).toString()},
         {u"offering_type"_s, u"PACKAGE"_s},
         {u"package_no"_s, nextNo},
         {u"previous_patient_service_id"_s, id},
         {u"status"_s, u"validation"_s},
         {u"started_at"_s, portaljson::dateText(now.date())},
         {u"tracking_from_date"_s, portaljson::dateText(now.date())},
         {u"counts_after_visit_id"_s, lastVisit},
         {u"sessions_target"_s, target},
         {u"sessions_completed_at_start"_s, 0},
         {u"service_price_snapshot"_s, price},
         {u"paid_amount"_s, 0},
         {u"notes"_s, note.isEmpty() ? QVariant() : note},
         {u"source_system"_s, u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s},
         {u"created_at"_s, nowText},
         {u"updated_at"_s, nowText}});
    // Has to follow the insert, because it needs the new id. Without this row the draft would not
    // appear in validationsGet(), and there would be nothing to confirm.
    PatientServicesEndpoint::openValidation(db, nextId, price, nowText);
    return PortalReply::data(QJsonObject{{u"patient_service_id"_s, id},
                                         {u"next_patient_service_id"_s, nextId},
                                         {u"next_package_no"_s, nextNo},
                                         {u"follow_up_state"_s, u"continued"_s}});
}

} // namespace

namespace PatientServicesEndpoint {

namespace {

// The visits "v" (with their schedule "c") inside the counting window of the record `alias`: the
// patient's, of its service, from its tracking day, after the visit its predecessor kept, up to
// the visit it was closed at, and not while it stood stopped.
QString windowCondition(const QString &alias)
{
    // The alias replaces each %1, so one text serves both the record and its rivals. The service
    // code falls through from the visit to the schedule to the record's own, which makes the test
    // true when neither of the first two names a service. Lower visit marks are exclusive and
    // upper ones inclusive: after 120 and until 150 means visits 121 to 150. The query must bring
    // in c with a LEFT JOIN, or visits without a schedule would drop out.
    return u"v.patient_id = %1.patient_id "
           "AND COALESCE(v.service_code, c.service_code, %1.service_code) = %1.service_code "
           "AND v.tgl_kunjungan >= COALESCE(%1.tracking_from_date, substr(%1.started_at, 1, 10)) "
           "AND v.id > COALESCE(%1.counts_after_visit_id, 0) "
           "AND (%1.counted_until_visit_id IS NULL OR v.id <= %1.counted_until_visit_id) "
           "AND NOT EXISTS (SELECT 1 FROM patient_service_pauses p WHERE p.patient_service_id = %1.id "
           "AND v.id > p.after_visit_id AND v.id <= p.until_visit_id)"_s.arg(alias);
}

} // namespace

// Example: two packages of one service are running, and a visit lies in the windows of both. It
// counts for the package that started earlier, or for the lower id if they started together. The
// target plays no part, so the earlier package goes on taking visits beyond it until it is closed.
// The caller's query has to provide the aliases v, c and ps.
QString countedVisitCondition()
{
    // A desk check-in names the patient, not the service: it counts for each service of the
    // patient running on that day. A visit that names a service (or comes from a schedule that
    // does) counts only for that service. One visit is one session of one package: when two
    // running records of the service both take it, the one that started first does.
    return windowCondition(u"ps"_s) +
           u" AND upper(v.status) NOT LIKE 'BATAL%' "
           "AND NOT EXISTS (SELECT 1 FROM patient_services e "
           "WHERE e.patient_id = ps.patient_id AND e.service_code = ps.service_code "
           "AND e.id <> ps.id AND e.status IN ('active', 'validation') "
           "AND (e.started_at < ps.started_at OR (e.started_at = ps.started_at "
           "AND e.id < ps.id)) AND "_s +
           windowCondition(u"e"_s) + u")"_s;
}

// An expression, not a complete query: it needs ps from the statement around it, and callers put
// it in parentheses because it contains a +. A record with 4 carried-over sessions and 3 counted
// visits gives 7. The subquery is evaluated for each record, so it reflects the visits at that
// moment.
QString sessionsCompletedSql()
{
    return u"ps.sessions_completed_at_start + (SELECT count(*) FROM visits v "
           "LEFT JOIN schedules c ON c.id = v.schedule_id WHERE "_s +
           countedVisitCondition() + u")"_s;
}

// Writes only the open draft and returns its id; the confirmed price, amount and invoice are
// filled in by validationsPost(). The status of the record is not touched, so the caller has to
// store it as validation, as followUpPost() does.
qint64 openValidation(PortalDatabase &db, qint64 patientServiceId, double suggestedPrice,
                      const QString &createdAt)
{
    return db.insert(u"patient_service_validations"_s, {{u"patient_service_id"_s, patientServiceId},
                                                        {u"status"_s, u"pending"_s},
                                                        {u"suggested_price"_s, suggestedPrice},
                                                        {u"created_at"_s, createdAt}});
}

// No permission is given to the router here. Each handler makes its own check first, the GET
// handlers with requireReader() and the POST handlers with requireManager(), so a handler added to
// this list needs one too.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/patient-services"_s, context, servicesGet);
    router.add(u"POST"_s, u"/api/v1/ms/patient-services"_s, context, servicesPost);
    router.add(u"GET"_s, u"/api/v1/ms/patient-service-validations"_s, context, validationsGet);
    router.add(u"POST"_s, u"/api/v1/ms/patient-service-validations"_s, context, validationsPost);
    router.add(u"GET"_s, u"/api/v1/ms/patient-service-sessions"_s, context, sessionsGet);
    router.add(u"POST"_s, u"/api/v1/ms/patient-service-follow-up"_s, context, followUpPost);
}

} // namespace PatientServicesEndpoint
