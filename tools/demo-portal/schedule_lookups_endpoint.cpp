// The look-ups of the schedule dialogs: the options (services, providers, rooms), the patient
// register as they search it, and the waitlist of new patients.
#include "billing_records.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"
#include "schedule_store.h"
#include "schedules_endpoint.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The patient services page plans schedules too, so its permission opens the look-ups as well.
SignedInEmployee requirePlanner(PortalContext &context, const PortalRequest &request)
{
    SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    // One of the two permissions is enough; the refusal is thrown only when both are absent.
    if (!signedIn.can(u"schedules"_s) && !signedIn.can(u"patient_services"_s))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka Penjadwalan Layanan."_s.arg(
                              signedIn.role.label));
    return signedIn;
}

// Wraps the query text in a JSON value so that a number from the address goes through the same
// range check as a number from a request body.
qint64 queryWhole(const PortalRequest &request, const QString &key, const QString &label, qint64 min, qint64 max,
                  qint64 fallback)
{
    return portalinput::whole(QJsonValue(request.queryValue(key)), label, min, max, fallback);
}

QString querySearch(const PortalRequest &request)
{
    // Trims the ends and folds inner runs of spaces, so "  Budi   Santoso " searches for "Budi
    // Santoso". A search of spaces only becomes empty, which the callers treat as no filter.
    return portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
        .simplified();
}

PortalReply options(PortalContext &context, const PortalRequest &request)
{
    requirePlanner(context, request);
    PortalDatabase &db = context.db();
    // Only active services are offered, in catalogue order by id.
    QJsonArray services;
    for (const QJsonObject &service :
         db.rows(u"SELECT service_code, service_name, service_type_label AS service_type, offering_type, base_price, "
                 "session_count, duration_minutes FROM services WHERE active = 1 ORDER BY id"_s))
        services.append(service);
    QJsonArray providers;
    for (const QJsonObject &provider : ScheduleStore::providers(db))
        providers.append(provider);
    // The clinic's therapy rooms; schedules do not book them yet, the dialogs may show them.
    const QJsonArray rooms = {
        QJsonObject{{u"room_code"_s, u"R-WICARA"_s}, {u"room_name"_s, u"Ruang Terapi Wicara"_s}},
        QJsonObject{{u"room_code"_s, u"R-OT"_s}, {u"room_name"_s, u"Ruang Okupasi & Sensori Integrasi"_s}},
        QJsonObject{{u"room_code"_s, u"R-FISIO"_s}, {u"room_name"_s, u"Ruang Fisioterapi"_s}},
        QJsonObject{{u"room_code"_s, u"R-KONSUL"_s}, {u"room_name"_s, u"Ruang Konsultasi"_s}},
    };
    return PortalReply::data(QJsonObject{{u"services"_s, services}, {u"providers"_s, providers}, {u"rooms"_s, rooms}});
}

PortalReply schedulePatients(PortalContext &context, const PortalRequest &request)
{
    requirePlanner(context, request);
    PortalDatabase &db = context.db();
    const QString q = querySearch(request);
    // The condition "1" is true for every row, so the count and the page query below can share one
    // WHERE clause with or without a search.
    QString condition = u"1"_s;
    QVariantList bindings;
    if (!q.isEmpty()) {
        // Each question mark needs its own binding, hence the same pattern twice. ESCAPE names the
        // backslash as the character that makes a following % or _ literal.
        condition = u"(no_rm LIKE ? ESCAPE '\\' OR nama_pasien LIKE ? ESCAPE '\\')"_s;
        bindings = {PortalDatabase::containsPattern(q), PortalDatabase::containsPattern(q)};
    }
    RecordPage page;
    page.limit = int(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, 100, 30));
    page.total = db.scalar(u"SELECT count(*) FROM patients WHERE "_s + condition, bindings).toInt();
    // Rounds up: 61 patients at 30 per page give (61 + 29) / 30 = 3 pages. No match gives 0,
    // raised to 1 so that the clamp below has a valid range.
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    // A page beyond the end shows the last one, so page 9 of 3 becomes page 3.
    page.page = int(std::clamp<qint64>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1), 1, page.pages));
    // The id breaks ties between equal names; without it a patient could appear on two pages or on
    // none. Page 3 at 30 rows starts at offset 60.
    page.rows = db.rows(u"SELECT id, no_rm, nama_pasien, tgl_lahir, jenis_kelamin, no_telp, alamat, "
                        "penanggung_jawab AS display_guardian, status_pj AS display_guardian_relation "
                        "FROM patients WHERE %1 ORDER BY nama_pasien, id LIMIT %2 OFFSET %3"_s.arg(condition)
                            .arg(page.limit)
                            .arg(qint64(page.page - 1) * page.limit),
                        bindings);
    return PortalReply::data(page.toJson());
}

PortalReply waitlist(PortalContext &context, const PortalRequest &request)
{
    // Narrower than requirePlanner: the patient services permission alone does not open the
    // waitlist.
    PortalAuth::requirePermission(context, request, u"schedules"_s, u"Penjadwalan Layanan"_s);
    PortalDatabase &db = context.db();
    const QString q = querySearch(request);
    const QString status =
        portalinput::text(QJsonValue(request.queryValue(u"status"_s)), u"Status inden"_s, 20).trimmed().toLower();
    // The status is the first placeholder, so its binding has to stay first; without a status the
    // waiting entries are listed.
    QString condition = u"status = ?"_s;
    QVariantList bindings{status.isEmpty() ? u"waiting"_s : status};
    if (!q.isEmpty()) {
        condition += u" AND (patient_name_snapshot LIKE ? ESCAPE '\\' OR no_rm LIKE ? ESCAPE '\\' "
                     "OR service_name LIKE ? ESCAPE '\\' OR waitlist_code LIKE ? ESCAPE '\\')"_s;
        // One binding for each of the four LIKE placeholders; a fifth searched column needs a
        // fifth binding.
        for (int i = 0; i < 4; ++i)
            bindings.append(PortalDatabase::containsPattern(q));
    }
    const QList<QJsonObject> rows =
        db.rows(u"SELECT id, waitlist_code, patient_id, no_rm, patient_name_snapshot, service_code, service_name, "
                "notes, status, created_at FROM schedule_waitlist WHERE "_s +
                    condition + u" ORDER BY created_at, id LIMIT 500"_s,
                bindings);
    QJsonArray list;
    for (const QJsonObject &row : rows)
        list.append(row);
    // The total is the number of rows in this answer, so it never exceeds the LIMIT of 500.
    return PortalReply::data(QJsonObject{{u"rows"_s, list}, {u"total"_s, list.size()}});
}

} // namespace

namespace SchedulesEndpoint {

// The handlers are local to this file and check permissions themselves; a new route needs its own
// check in its handler.
void registerLookupRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/schedule-options"_s, context, options);
    router.add(u"GET"_s, u"/api/v1/ms/schedule-patients"_s, context, schedulePatients);
    router.add(u"GET"_s, u"/api/v1/ms/schedule-waitlist"_s, context, waitlist);
}

} // namespace SchedulesEndpoint
