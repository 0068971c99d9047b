/*
 * Lists visits, reports what needs attention for one patient, and records a patient's first visit.
 * Both routes check the "visits" permission before touching data; the GET route then picks the
 * list or the alerts by "mode". The POST route checks its input, looks for an earlier answer to
 * the same idempotency key, and only then writes a row and remembers the reply. Failures leave by
 * throwing PortalError, so code after a check can rely on it having passed.
 */
#include "visits_endpoint.h"

#include "billing_records.h"
#include "patients_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_idempotency.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString featureLabel = u"Data Kunjungan"_s;
const QString idempotencyScope = u"visit"_s;

// Shared by the list and by the answer to a new visit, so both return a visit with the same
// fields.
const QString visitColumns = u"id, tgl_kunjungan, jam_kunjungan, no_registrasi, patient_name, no_rm, "
                             u"visit_type_label, display_service, "
                             "service_code, petugas_name, status, source_label, source_key"_s;

// The lower bound is 0, so callers must deal with 0 themselves: the limit turns it into the
// default and the page is clamped up to 1.
qint64 queryNumber(const PortalRequest &request, const QString &key, const QString &label, qint64 max,
                   qint64 fallback)
{
    return portalinput::whole(QJsonValue(request.queryValue(key)), label, 0, max, fallback);
}

// Returns only a record that was found; a blank number throws 422 and an unknown one 404. A new
// visit calls this before its insert, so neither case leaves a row behind.
QJsonObject requirePatient(PortalDatabase &db, const QString &noRm)
{
    if (noRm.isEmpty())
        throw PortalError(422, u"no_rm_required"_s, u"No. RM pasien wajib diisi."_s);
    std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    if (!patient)
        throw PortalError(
            404, u"patient_not_found"_s,
            u"Pasien dengan No. RM %1 tidak ditemukan di Rekam Medis. Kunjungan tidak dicatat."_s.arg(noRm));
    return *patient;
}

PortalReply visitList(PortalDatabase &db, const PortalRequest &request)
{
    const QString q =
        portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
            .simplified();
    QString condition = u"1"_s;
    QVariantList bindings;
    if (!q.isEmpty()) {
        QStringList parts;
        for (const QString &column :
             {u"patient_name"_s, u"no_rm"_s, u"no_registrasi"_s, u"display_service"_s, u"petugas_name"_s}) {
            // Each column adds one placeholder and one binding in the same step, which keeps the
            // two in line when a column is added or removed.
            parts.append(column + u" LIKE ? ESCAPE '\\'"_s);
            bindings.append(PortalDatabase::containsPattern(q));
        }
        condition = u'(' + parts.join(u" OR "_s) + u')';
    }
    const qint64 limitAsked = queryNumber(request, u"limit"_s, u"Jumlah baris"_s, 1'000'000, 0);
    RecordPage page;
    page.limit = static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, VisitsEndpoint::maxLimit)
                                                 : VisitsEndpoint::defaultLimit);
    // Counted before the page is chosen, because the page number is clamped to the number of
    // pages.
    page.total = db.scalar(u"SELECT count(*) FROM visits WHERE "_s + condition, bindings).toInt();
    // Rounds up: 41 visits at 20 a page give (41 + 19) / 20 = 3 pages. An empty result still has
    // one page, which also keeps the upper bound of the clamp below from falling under its lower
    // bound of 1.
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    // A page beyond the end shows the last one: page 9 of 3 becomes 3.
    page.page = static_cast<int>(
        std::clamp<qint64>(queryNumber(request, u"page"_s, u"Halaman"_s, 1'000'000'000, 1), 1, page.pages));
    // The id breaks ties between visits of the same day; without it a row could show up on two
    // pages or on none. Page 3 at 20 a page skips 40 rows, and the product is widened to 64 bits
    // before it is multiplied.
    page.rows =
        db.rows(u"SELECT %1 FROM visits WHERE %2 "
                "ORDER BY tgl_kunjungan DESC, id DESC LIMIT %3 OFFSET %4"_s.arg(visitColumns, condition)
                    .arg(page.limit)
                    .arg(static_cast<qint64>(page.page - 1) * page.limit),
                bindings);
    return PortalReply::data(page.toJson());
}

PortalReply visitsGet(PortalContext &context, const PortalRequest &request)
{
    PortalAuth::requirePermission(context, request, u"visits"_s, featureLabel);
    PortalDatabase &db = context.db();
    const QString mode =
        portalinput::text(QJsonValue(request.queryValue(u"mode"_s)), u"Mode"_s, portalinput::codeLength)
            .trimmed()
            .toLower();
    // A missing mode means the list.
    if (mode.isEmpty() || mode == u"list"_s)
        return visitList(db, request);
    if (mode == u"patient_alerts"_s) {
        const QString noRm = portalinput::text(QJsonValue(request.queryValue(u"no_rm"_s)), u"No. RM"_s,
                                               portalinput::codeLength)
                                 .trimmed();
        return PortalReply::data(
            VisitsEndpoint::patientAlerts(db, requirePatient(db, noRm), context.today()));
    }
    throw PortalError(422, u"invalid_mode"_s, u"Mode Data Kunjungan tidak dikenal."_s);
}

// "REG-260314-005": the day and the next number of that day.
QString nextRegistrationNo(PortalDatabase &db, const QDate &day)
{
    // For 14 March 2026 this is "REG-260314-", and what follows it is the running number.
    const QString prefix = u"REG-%1-"_s.arg(day.toString(u"yyMMdd"_s));
    // Takes the highest number in use instead of counting rows, so a gap does not lead to a
    // duplicate: with 001 and 003 stored, the next is 004. A tail that is not a number reads as 0
    // and changes nothing.
    int last = 0;
    // mid(1) drops the leading wildcard of the pattern, so the prefix has to stand at the start of
    // the number.
    for (const QJsonObject &row : db.rows(u"SELECT no_registrasi FROM visits WHERE no_registrasi LIKE ?"_s,
                                          {PortalDatabase::containsPattern(prefix).mid(1)}))
        last = std::max(last, row.value(u"no_registrasi"_s).toString().mid(prefix.size()).toInt());
    // Three digits are the minimum width: 5 becomes "005", and 1000 is written in full. The
    // maximum above is taken over integers, so 1000 still ranks after 999.
    return prefix + u"%1"_s.arg(last + 1, 3, 10, QLatin1Char('0'));
}

// The order of steps matters: input is checked and normalised first, since the claim is built from
// the normalised values; the replay comes before the patient lookup and the insert; the reply is
// remembered last.
PortalReply visitsPost(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"visits"_s, featureLabel);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();

    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (!action.isEmpty() && action != u"create"_s)
        throw PortalError(422, u"invalid_action"_s, u"Aksi Data Kunjungan tidak dikenal."_s);
    const QString noRm =
        portalinput::text(body.value(u"no_rm"_s), u"No. RM"_s, portalinput::codeLength).trimmed();
    QString mode =
        portalinput::text(body.value(u"registration_mode"_s), u"Mode pendaftaran"_s, portalinput::codeLength)
            .trimmed()
            .toUpper();
    // A missing registration mode is accepted as PATIENT_ONLY, unlike the source method below,
    // which has no default and is refused when blank.
    if (mode.isEmpty())
        mode = u"PATIENT_ONLY"_s;
    if (mode != u"PATIENT_ONLY"_s)
        throw PortalError(
            422, u"invalid_registration_mode"_s,
            u"Mode pendaftaran tidak dikenal. Zadeduduro System hanya mencatat kunjungan awal pasien "
            "(PATIENT_ONLY)."_s);
    const QString method =
        portalinput::text(body.value(u"source_method"_s), u"Cara pendaftaran"_s, portalinput::codeLength)
            .trimmed()
            .toUpper();
    if (method != u"KIP_SCAN"_s && method != u"MANUAL_PATIENT"_s)
        throw PortalError(422, u"invalid_source_method"_s,
                          u"Cara pendaftaran harus KIP_SCAN atau MANUAL_PATIENT."_s);

    // A check-in sent again because its answer was lost gets the first answer: two sends never
    // make two visits.
    const PortalIdempotency::Claim claim{
        idempotencyScope, PortalIdempotency::keyOf(request, VisitsEndpoint::maxIdempotencyKeyLength),
        PortalIdempotency::fingerprintOf(
            {{u"no_rm"_s, noRm}, {u"registration_mode"_s, mode}, {u"source_method"_s, method}}),
        signedIn.employee.id};
    // The fingerprint uses the trimmed and upper-cased values, so a resend with "kip_scan" in
    // place of "KIP_SCAN" is still the same request. The text here is for a key that was already
    // used with other contents.
    if (std::optional<PortalReply> first = PortalIdempotency::replay(
            db, claim,
            u"Idempotency-Key ini sudah dipakai untuk kunjungan lain. Tutup dialog lalu ulangi "
            "pendaftaran kunjungan."_s))
        return *first;

    // Looked up after the replay, so a resend gets its first answer even if the patient can no
    // longer be found.
    const QJsonObject patient = requirePatient(db, noRm);
    // Read once, so that the visit's date, time, registration number and creation time agree even
    // around midnight.
    const QDateTime now = context.now();
    // Name and record number come from the patient's record, not from the request, so the visit
    // carries the register's own spelling.
    const qint64 id = db.insert(
        u"visits"_s,
        {{u"tgl_kunjungan"_s, portaljson::dateText(now.date())},
         {u"jam_kunjungan"_s, now.time().toString(u"HH:mm"_s)},
         {u"no_registrasi"_s, nextRegistrationNo(db, now.date())},
         {u"patient_id"_s, patient.value(u"id"_s).toInteger()},
         {u"patient_name"_s, patient.value(u"nama_pasien"_s).toString()},
         {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
         {u"visit_type_label"_s, u"Kunjungan Awal"_s},
         {u"petugas_name"_s, signedIn.employee.fullName},
         {u"status"_s, u"MENUNGGU"_s},
         {u"source_label"_s, method == u"KIP_SCAN"_s ? u"Zadeduduro · KIP"_s : u"Zadeduduro · Manual"_s},
         {u"source_key"_s, u"zadeduduro"_s},
         {u"registration_mode"_s, mode},
         {u"source_method"_s, method},
         {u"created_by"_s, signedIn.employee.id},
         {u"created_at"_s, portaljson::dateTimeText(now)}});
    // Read back from the table instead of being built from the values above, so the reply also has
    // the columns this insert does not set.
    const PortalReply reply = PortalReply::data(
        db.row(u"SELECT %1 FROM visits WHERE id = ?"_s.arg(visitColumns), {id}).value_or(QJsonObject()));
    // Must come after the insert and before the return, or a resend would find no stored answer
    // and create a second visit. Requests refused above never get here, so their key is not
    // remembered by this call.
    PortalIdempotency::remember(db, claim, reply, now);
    return reply;
}

} // namespace

namespace VisitsEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/visits"_s, context, visitsGet);
    router.add(u"POST"_s, u"/api/v1/ms/visits"_s, context, visitsPost);
}

// "patient" has to be a stored patient record: its "id" selects the invoices, schedules and
// visits, and a missing one would read as 0. The result combines the invoices due, the registered
// services with their progress, and the packages that have used up their sessions.
QJsonObject patientAlerts(PortalDatabase &db, const QJsonObject &patient, const QDate &today)
{
    const qint64 patientId = patient.value(u"id"_s).toInteger();

    // Invoices with something still owed whose due day has come.
    QJsonArray overdue;
    // Covers the invoices due today as well as the late ones; the two counters below tell them
    // apart.
    double overdueTotal = 0;
    int dueToday = 0;
    int pastDue = 0;
    // Amounts up to 0.005 count as paid, so a rounding remainder does not raise an alert. Only the
    // first ten characters of due_at are compared, so an invoice is included from the start of its
    // due day whatever time is stored.
    for (const QJsonObject &invoice :
         db.rows(u"SELECT invoice_no, due_at, outstanding_amount FROM invoices WHERE patient_id = ? "
                 "AND outstanding_amount > 0.005 AND due_at IS NOT NULL AND substr(due_at, 1, 10) <= ? "
                 "ORDER BY due_at, id"_s,
                 {patientId, portaljson::dateText(today)})) {
        const QDate due = portaljson::dayOf(invoice.value(u"due_at"_s));
        // Due on 10 March and read on 14 March gives 4 days, counted as past due. A date that
        // cannot be read gives 0 and is counted with those due today.
        const qint64 days = due.isValid() ? std::max<qint64>(0, due.daysTo(today)) : 0;
        (days == 0 ? dueToday : pastDue) += 1;
        const double outstanding = invoice.value(u"outstanding_amount"_s).toDouble();
        overdueTotal += outstanding;
        overdue.append(QJsonObject{{u"invoice_no"_s, invoice.value(u"invoice_no"_s)},
                                   {u"due_at"_s, portaljson::dateText(due)},
                                   {u"overdue_days"_s, days},
                                   {u"outstanding_amount"_s, outstanding}});
    }

    // The services the patient is registered for: packages bought, services scheduled and
    // services visited. A visit counts for the service it used, or for its schedule's service.
    const QList<QJsonObject> registered = db.rows(
        u"SELECT s.service_code, s.service_name, s.offering_type, s.session_count, "
        "(SELECT count(*) FROM invoice_items i JOIN invoices v ON v.id = i.invoice_id "
        " WHERE v.patient_id = ? AND i.service_code = s.service_code) AS bought, "
        "(SELECT count(*) FROM visits v LEFT JOIN schedules c ON c.id = v.schedule_id "
        " WHERE v.patient_id = ? AND COALESCE(v.service_code, c.service_code) = s.service_code) AS visited "
        "FROM services s WHERE s.service_code IN ("
        " SELECT i.service_code FROM invoice_items i JOIN invoices v ON v.id = i.invoice_id "
        "  JOIN services p ON p.service_code = i.service_code AND p.offering_type = 'PACKAGE' WHERE "
        "v.patient_id = ?"
        " UNION SELECT service_code FROM schedules WHERE patient_id = ? AND is_archived = 0"
        " UNION SELECT COALESCE(v.service_code, c.service_code) FROM visits v "
        "  LEFT JOIN schedules c ON c.id = v.schedule_id WHERE v.patient_id = ?) "
        "ORDER BY s.offering_type = 'PACKAGE' DESC, s.service_name"_s,
        QVariantList(5, patientId));
    // The query gives one row for each service, however many ways the patient came to it, because
    // UNION drops repeated codes. An archived schedule does not register a service by itself, but
    // a visit made on it still does. Packages come first, then single services by name. All five
    // placeholders take the same patient id.
    QJsonArray services;
    QJsonArray limits;
    for (const QJsonObject &service : registered) {
        const bool package = service.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
        const qint64 visited = service.value(u"visited"_s).toInteger();
        QJsonObject entry{{u"service_code"_s, service.value(u"service_code"_s)},
                          {u"service_name"_s, service.value(u"service_name"_s)}};
        // A single service has no session target, so its package fields are 0, all its visits are
        // counted, and it never enters the list of limits.
        if (!package) {
            entry.insert(u"package_no"_s, 0);
            entry.insert(u"sessions_completed"_s, visited);
            entry.insert(u"sessions_target"_s, 0);
            entry.insert(u"remaining_sessions"_s, 0);
            entry.insert(u"at_session_limit"_s, false);
            entry.insert(u"status_label"_s, u"Layanan Satuan"_s);
            services.append(entry);
            continue;
        }
        // Sessions of earlier packages of the same service are done; the running one counts its own.
        const qint64 target = std::max<qint64>(1, service.value(u"session_count"_s).toInteger());
        // A package that was scheduled or visited but not invoiced has a "bought" of 0 and is
        // treated as the first one.
        const qint64 packageNo = std::max<qint64>(1, service.value(u"bought"_s).toInteger());
        // With 8 sessions, 2 packages bought and 11 visits, 11 - 8 = 3 sessions of the second
        // package are done and 5 remain. After only 5 visits the result would be -3 and is raised
        // to 0; with one package and 10 visits it is held at 8.
        const qint64 completed = std::clamp<qint64>(visited - (packageNo - 1) * target, 0, target);
        const bool atLimit = completed >= target;
        entry.insert(u"package_no"_s, packageNo);
        entry.insert(u"sessions_completed"_s, completed);
        entry.insert(u"sessions_target"_s, target);
        entry.insert(u"remaining_sessions"_s, target - completed);
        entry.insert(u"at_session_limit"_s, atLimit);
        entry.insert(u"status_label"_s, atLimit ? u"Perlu Tindak Lanjut"_s : u"Aktif"_s);
        services.append(entry);
        // A used-up package appears in both lists: here in short form, and in "services" with its
        // full progress.
        if (atLimit)
            limits.append(QJsonObject{{u"service_name"_s, entry.value(u"service_name"_s)},
                                      {u"package_no"_s, packageNo},
                                      {u"sessions_completed"_s, completed},
                                      {u"sessions_target"_s, target}});
    }

    return {{u"no_rm"_s, patient.value(u"no_rm"_s)},
            {u"overdue_invoices"_s, overdue},
            {u"overdue_total"_s, overdueTotal},
            {u"due_today_count"_s, dueToday},
            {u"past_due_count"_s, pastDue},
            {u"patient_services"_s, services},
            {u"session_limits"_s, limits}};
}

} // namespace VisitsEndpoint
