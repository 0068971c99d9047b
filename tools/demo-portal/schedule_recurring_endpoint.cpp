// Recurring plans ("Jadwal Tetap") and the waitlist writes.
//
// GET schedule-recurring reads the context of a patient's service: the services a meeting may
// carry, how far the current package is scheduled, the pattern of the previous plan. POST expands
// a weekly pattern into dated schedules, in one transaction with the patient service it opens (or
// extends) and that service's pending validation. A continuation is only ever reported as applied
// when the new package row is linked to the previous one, or the named existing package was
// extended.
#include "patients_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_database.h"
#include "portal_idempotency.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"
#include "recurring_expansion.h"
#include "schedule_store.h"
#include "schedules_endpoint.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound for ids taken from a request. It lies well below 2^53, so a JSON number holds every
// id up to it exactly.
constexpr qint64 largestId = 1'000'000'000'000;
// Bounds both the sessions already done and the target. A thin pattern meets the search horizon
// first: one meeting a week gives only about 156 sessions in 1095 days.
constexpr int maxSessions = 500;
// The refusal text in readMeetings spells this number out, so the two have to change together.
constexpr int maxMeetings = 6;

// Indexed by month minus one, January first.
const char16_t *const shortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                       u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};

// The date form used in messages to the user: 2026-08-05 becomes "05 Agu 2026". The date must be
// valid, since an invalid one has month 0 and would index before the table.
QString shownDate(const QDate &date)
{
    return u"%1 %2 %3"_s.arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(shortMonths[date.month() - 1]))
        .arg(date.year());
}

// Being noreturn, it lets the code after a check rely on what was checked, for example by
// dereferencing an optional that was just tested.
[[noreturn]] void refuse(int status, const QString &code, const QString &message)
{
    throw PortalError(status, code, message);
}

// The patient services page plans continuations too, so its permission opens these as well.
SignedInEmployee requirePlanner(PortalContext &context, const PortalRequest &request)
{
    SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    if (!signedIn.can(u"schedules"_s) && !signedIn.can(u"patient_services"_s))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka Penjadwalan Layanan."_s.arg(
                              signedIn.role.label));
    // The employee is handed back because create ties the request key to that person and records
    // them as the plan's creator.
    return signedIn;
}

// Brings a time to the form HH:MM with leading zeros and drops seconds: "9:05" and "09:05:30" both
// become "09:05". The padding is what allows the rest of this file to compare times as plain text;
// unpadded, "9:30" would sort after "10:00".
QString clockTime(const QJsonValue &value, const QString &label)
{
    const QString text = portalinput::text(value, label, 8).trimmed();
    // The format has to match the whole text, so a time with seconds fails here and is tried again
    // with the longer format.
    QTime time = QTime::fromString(text, u"H:mm"_s);
    if (!time.isValid())
        time = QTime::fromString(text, u"H:mm:ss"_s);
    if (!time.isValid())
        refuse(422, u"invalid_time"_s, u"%1 harus berupa jam dengan format HH:MM."_s.arg(label));
    return time.toString(u"HH:mm"_s);
}

// Ignores case; a service without an offering type counts as a single service.
bool isPackage(const QJsonObject &service)
{
    return service.value(u"offering_type"_s).toString().toUpper() == u"PACKAGE"_s;
}

// The services a meeting may carry: a package's components, else the service itself.
QJsonArray componentsOf(const QJsonObject &service)
{
    QJsonArray components;
    if (isPackage(service))
        for (const QJsonValue &component : service.value(u"components"_s).toArray())
            if (!component.toObject().value(u"service_code"_s).toString().isEmpty())
                components.append(QJsonObject{{u"service_code"_s, component.toObject().value(u"service_code"_s)},
                                              {u"service_name"_s, component.toObject().value(u"service_name"_s)}});
    // Also reached by a package that has no components or whose components lack codes. The result
    // therefore never is empty, and readMeetings has at least one code to accept.
    if (components.isEmpty())
        components.append(QJsonObject{{u"service_code"_s, service.value(u"service_code"_s)},
                                      {u"service_name"_s, service.value(u"service_name"_s)}});
    return components;
}

// The package with the highest number for this patient and service; the id decides between equal
// numbers. Empty when the patient never had the service.
std::optional<QJsonObject> latestPackage(PortalDatabase &db, const QString &noRm, const QString &serviceCode)
{
    return db.row(u"SELECT * FROM patient_services WHERE no_rm = ? AND service_code = ? "
                  "ORDER BY package_no DESC, id DESC LIMIT 1"_s,
                  {noRm, serviceCode});
}

// Sessions of a package that its plans hold on the calendar.
qint64 scheduledInPackage(PortalDatabase &db, qint64 patientServiceId)
{
    // Sessions are found through their plan, so all plans of the package count together, while a
    // schedule without a plan does not count. Archived and rescheduled rows and the four listed
    // statuses are left out, because they do not use up a session of the package.
    return db.scalar(u"SELECT count(*) FROM schedules s JOIN schedule_plans p ON p.id = s.schedule_plan_id "
                     "WHERE p.patient_service_id = ? AND s.is_archived = 0 AND s.is_rescheduled = 0 "
                     "AND s.status NOT IN ('cancelled', 'permit', 'sick', 'no_show')"_s,
                     {patientServiceId})
        .toLongLong();
}

// Gives the weekly pattern of the patient's newest plan for the service, or JSON null. The EXISTS
// test passes over plans without slot rows, so an older plan that has a pattern wins over a newer
// one that has none.
QJsonValue previousPattern(PortalDatabase &db, const QString &noRm, const QString &serviceCode)
{
    const std::optional<QJsonObject> plan =
        db.row(u"SELECT p.id, p.patient_service_id FROM schedule_plans p WHERE p.no_rm = ? AND p.service_code = ? "
               "AND EXISTS (SELECT 1 FROM schedule_plan_slots x WHERE x.plan_id = p.id) ORDER BY p.id DESC LIMIT 1"_s,
               {noRm, serviceCode});
    if (!plan)
        return QJsonValue();
    // Sorted by position, the index that create stored, so the slots come back in the order in
    // which they were entered.
    QJsonArray pattern;
    for (const QJsonObject &slot :
         db.rows(u"SELECT weekday, component_service_code, provider_employee_id, start_time, end_time "
                 "FROM schedule_plan_slots WHERE plan_id = ? ORDER BY position"_s,
                 {plan->value(u"id"_s).toInteger()}))
        pattern.append(slot);
    return QJsonObject{{u"id"_s, plan->value(u"id"_s)},
                       {u"patient_service_id"_s, plan->value(u"patient_service_id"_s)},
                       {u"slots"_s, pattern}};
}

// Only reads. It answers 404 for an unknown patient or service, where create answers 422 because
// there the codes are fields of the submitted form.
PortalReply recurringContext(PortalContext &context, const PortalRequest &request)
{
    requirePlanner(context, request);
    PortalDatabase &db = context.db();
    const QString noRm =
        portalinput::text(QJsonValue(request.queryValue(u"no_rm"_s)), u"No. RM"_s, portalinput::codeLength).trimmed();
    const QString serviceCode =
        portalinput::text(QJsonValue(request.queryValue(u"service_code"_s)), u"Kode layanan"_s, portalinput::codeLength)
            .trimmed();
    if (noRm.isEmpty() || serviceCode.isEmpty())
        refuse(422, u"missing_fields"_s, u"Pilih pasien dan layanan terlebih dahulu."_s);
    if (!PatientsEndpoint::patientByNoRm(db, noRm))
        refuse(404, u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan pada Data Pasien."_s.arg(noRm));
    const std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db, serviceCode);
    if (!service || !service->value(u"active"_s).toBool())
        refuse(404, u"service_not_found"_s, u"Layanan %1 tidak ditemukan atau tidak aktif."_s.arg(serviceCode));

    // The target for a patient without a package of this service: the catalogue's session count,
    // at least 1, or a single session when the service is not a package. An existing package
    // replaces it below.
    qint64 target = isPackage(*service) ? std::max<qint64>(1, portaljson::integer(service->value(u"session_count"_s), 1)) : 1;
    qint64 completed = 0;
    const std::optional<QJsonObject> package = latestPackage(db, noRm, serviceCode);
    if (package) {
        target = package->value(u"sessions_target"_s).toInteger();
        const QString status = package->value(u"status"_s).toString();
        // While a package is in validation or active, its progress is the sessions done at the
        // start plus those on the calendar: 2 + 7 gives 9 of 12. The minimum keeps extra sessions
        // from showing more than the target. In any other status the package is reported as
        // complete.
        completed = status == u"validation"_s || status == u"active"_s
                        ? std::min(target, package->value(u"sessions_completed_at_start"_s).toInteger() +
                                               scheduledInPackage(db, package->value(u"id"_s).toInteger()))
                        : target;
    }
    // The previous_ fields are JSON null when there is no earlier package or pattern, so their
    // keys are present in either case.
    return PortalReply::data(QJsonObject{
        {u"no_rm"_s, noRm},
        {u"service_code"_s, service->value(u"service_code"_s)},
        {u"service_name"_s, service->value(u"service_name"_s)},
        {u"offering_type"_s, service->value(u"offering_type"_s)},
        {u"components"_s, componentsOf(*service)},
        {u"sessions_completed"_s, completed},
        {u"sessions_target"_s, target},
        {u"previous_pattern"_s, previousPattern(db, noRm, serviceCode)},
        {u"previous_patient_service"_s, package ? QJsonValue(*package) : QJsonValue()},
        {u"previous_patient_service_id"_s, package ? package->value(u"id"_s) : QJsonValue()},
        {u"supports_continuation"_s, true},
        {u"supports_validation_drafts"_s, true},
        {u"sunday_enabled"_s, ScheduleStore::sundayEnabled(db)},
    });
}

// One weekly meeting after checking. Its index in the list is its identity: the expansion carries
// it as position, sessions point back through it and it is stored with the slot, so the list must
// not be sorted or filtered after readMeetings.
struct PlanMeeting
{
    int weekday = 1;
    QString component;
    QString componentName;
    // The whole provider row, because the schedules copy the provider's id, names and profession
    // from it.
    QJsonObject provider;
    QString start;
    QString end;
};

// Turns the submitted slots into checked meetings. The first bad slot ends the request, so a
// returned list is complete, holds 1 to 6 meetings and has no two that overlap. Messages count
// slots from 1, while the list counts from 0.
QList<PlanMeeting> readMeetings(PortalDatabase &db, const QJsonValue &value, const QJsonArray &components)
{
    const QJsonArray list = portalinput::list(value, u"Pola pertemuan"_s);
    if (list.isEmpty())
        refuse(422, u"slots_required"_s, u"Tambahkan minimal satu pola pertemuan mingguan."_s);
    if (list.size() > maxMeetings)
        refuse(422, u"too_many_slots"_s, u"Maksimal 6 pertemuan tetap dalam satu minggu."_s);
    // The service codes a slot may name, mapped to their names. It serves both as the membership
    // test and as the source of componentName, so the name never comes from the request.
    QHash<QString, QString> names;
    for (const QJsonValue &component : components)
        names.insert(component.toObject().value(u"service_code"_s).toString(),
                     component.toObject().value(u"service_name"_s).toString());
    // Read once before the loop, so that all slots are judged by the same setting.
    const bool sunday = ScheduleStore::sundayEnabled(db);
    QList<PlanMeeting> meetings;
    for (int i = 0; i < list.size(); ++i) {
        const QString label = u"Pola ke-%1"_s.arg(i + 1);
        const QJsonObject slot = portalinput::object(list.at(i), label);
        PlanMeeting meeting;
        meeting.weekday = int(portalinput::whole(slot.value(u"weekday"_s), label + u": hari"_s, 1, 7));
        if (meeting.weekday == 7 && !sunday)
            refuse(422, u"sunday_disabled"_s,
                   u"%1 jatuh pada hari Minggu, sedangkan penjadwalan hari Minggu sedang NONAKTIF."_s.arg(label));
        meeting.component =
            portalinput::text(slot.value(u"component_service_code"_s), label + u": layanan"_s, portalinput::codeLength)
                .trimmed();
        if (!names.contains(meeting.component))
            refuse(422, u"invalid_component"_s,
                   u"Layanan %1 bukan bagian dari layanan atau paket yang dijadwalkan."_s.arg(label.toLower()));
        meeting.componentName = names.value(meeting.component);
        const qint64 providerId = portalinput::whole(slot.value(u"provider_employee_id"_s), label + u": petugas"_s, 1,
                                                     largestId, std::nullopt, u"provider_not_found"_s);
        const std::optional<QJsonObject> provider = ScheduleStore::provider(db, providerId);
        if (!provider)
            refuse(422, u"provider_not_found"_s,
                   u"Petugas %1 tidak ditemukan atau belum terhubung ke Rekam Medis."_s.arg(label.toLower()));
        meeting.provider = *provider;
        meeting.start = clockTime(slot.value(u"start_time"_s), label + u": jam mulai"_s);
        meeting.end = clockTime(slot.value(u"end_time"_s), label + u": jam selesai"_s);
        // A text comparison, valid because both times are padded. Equal times are refused as well,
        // and since the end must be later on the same day, a meeting cannot run past midnight.
        if (meeting.start >= meeting.end)
            refuse(422, u"invalid_time_range"_s, u"Jam selesai pola ke-%1 harus setelah jam mulai."_s.arg(i + 1));
        // Compares with the slots accepted so far, which covers each pair once.
        for (int j = 0; j < meetings.size(); ++j) {
            const PlanMeeting &other = meetings.at(j);
            // Touching meetings do not overlap: 09:00-10:00 and 10:00-11:00 pass, 09:00-10:00 and
            // 09:30-10:30 do not. The provider plays no part, since both meetings are for the same
            // patient.
            if (other.weekday == meeting.weekday && other.start < meeting.end && meeting.start < other.end)
                refuse(422, u"slots_overlap"_s,
                       u"Pola ke-%1 dan ke-%2 bertumpuk pada hari dan jam yang sama."_s.arg(j + 1).arg(i + 1));
        }
        meetings.append(meeting);
    }
    return meetings;
}

// Every expanded meeting that meets an active schedule of its provider, named.
void refuseClashes(PortalDatabase &db, const QList<RecurringExpansion::Session> &sessions,
                   const QList<PlanMeeting> &meetings)
{
    // A set, so a provider who takes several meetings of the week is asked for once.
    QSet<qint64> providers;
    for (const PlanMeeting &meeting : meetings)
        providers.insert(meeting.provider.value(u"id"_s).toInteger());
    // The number of ids varies, so they are written into the IN list instead of being bound. At
    // least one meeting exists by now, so the list is not empty.
    QString ids;
    for (const qint64 id : std::as_const(providers))
        ids += (ids.isEmpty() ? u""_s : u","_s) + QString::number(id);
    // One read for the plan's whole period; the provider ids are whole numbers from the database.
    const QList<QJsonObject> booked = db.rows(
        u"SELECT therapist_id, schedule_date, substr(start_time, 1, 5) AS start_time, "
        "substr(end_time, 1, 5) AS end_time, patient_name_snapshot FROM schedules "
        "WHERE therapist_id IN (%1) AND schedule_date BETWEEN ? AND ? AND is_archived = 0 AND is_rescheduled = 0 "
        "AND status NOT IN ('cancelled', 'permit', 'sick', 'no_show')"_s.arg(ids),
        {portaljson::dateText(sessions.first().date), portaljson::dateText(sessions.last().date)});
    // Groups the bookings by provider and day under keys such as "7|2026-08-05". The lookup below
    // builds its key separately, so both must spell the id and the date the same way; otherwise no
    // clash would be found.
    QHash<QString, QList<QJsonObject>> byDay;
    for (const QJsonObject &row : booked)
        byDay[row.value(u"therapist_id"_s).toVariant().toString() + u'|' + row.value(u"schedule_date"_s).toString()]
            .append(row);
    QStringList clashes;
    for (const RecurringExpansion::Session &session : sessions) {
        // The position leads from the dated session back to the meeting that holds its provider
        // and hours.
        const PlanMeeting &meeting = meetings.at(session.position);
        const QString key = QString::number(meeting.provider.value(u"id"_s).toInteger()) + u'|' +
                            portaljson::dateText(session.date);
        for (const QJsonObject &row : byDay.value(key)) {
            // The same overlap rule as between slots. The query cuts stored times to five
            // characters, so "09:00:00" is compared as "09:00" with the meeting's times.
            if (row.value(u"start_time"_s).toString() < meeting.end && meeting.start < row.value(u"end_time"_s).toString()) {
                // All values are filled in by one call, so a percent sign with a digit inside a
                // name is not taken for another placeholder.
                clashes.append(u"%1 %2-%3 (%4, pasien %5)"_s.arg(
                    shownDate(session.date), row.value(u"start_time"_s).toString(), row.value(u"end_time"_s).toString(),
                    meeting.provider.value(u"provider_display_name"_s).toString(),
                    row.value(u"patient_name_snapshot"_s).toString()));
                // One clash per session is enough; the total then counts planned sessions that
                // cannot be held, not bookings in the way.
                break;
            }
        }
    }
    if (clashes.isEmpty())
        return;
    // Taken before the list is shortened, because the message gives the full number.
    const int total = int(clashes.size());
    // Keeps the message readable: with 11 clashes the first 8 are named and the last entry says
    // that 3 more follow.
    if (total > 8)
        clashes = clashes.mid(0, 8) << u"dan %1 tanggal lain"_s.arg(total - 8);
    refuse(409, u"schedule_conflict"_s,
           u"Jadwal Tetap bentrok dengan jadwal petugas yang sudah ada pada %1 tanggal: %2. Pilih hari, jam, atau petugas lain."_s
               .arg(total)
               .arg(clashes.join(u"; "_s)));
}

// A blank field means that no id was given; a field that is filled in but unusable is refused
// instead of being treated as absent.
std::optional<qint64> optionalId(const QJsonValue &value, const QString &label)
{
    if (portalinput::isBlank(value))
        return std::nullopt;
    return portalinput::whole(value, label, 1, largestId);
}

// Works in a fixed order: answer a repeated request, check the form, expand the pattern, look for
// clashes, settle the package, then write the plan, its slots and its schedules. Each refusal
// comes before the first insert of the branch it stands in, so new checks belong above the writes.
PortalReply create(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = requirePlanner(context, request);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();
    const QDate today = context.today();
    // Taken once, so the package, its validation, the plan and all its schedules carry the same
    // creation time.
    const QString now = portaljson::dateTimeText(context.now());

    // The request key works as an Idempotency-Key: a repeated attempt of the same dialog (its
    // answer was lost) gets the first answer again; the key with another plan or from another
    // employee is refused, for answering it with the first plan would report a plan never made.
    const QString requestKey = portalinput::text(body.value(u"request_key"_s), u"Kunci permintaan"_s, 64).trimmed();
    // The fingerprint covers what was asked for; the key is carried separately in the claim and so
    // is taken out first.
    QJsonObject content = body;
    content.remove(u"request_key"_s);
    const PortalIdempotency::Claim claim{u"schedule_recurring"_s, requestKey, PortalIdempotency::fingerprintOf(content),
                                         signedIn.employee.id};
    const QString reused = u"Kunci permintaan ini sudah dipakai untuk rencana Jadwal Tetap lain. Tutup formulir, "
                           "buka lagi, lalu simpan."_s;
    if (std::optional<PortalReply> first = PortalIdempotency::replay(db, claim, reused)) {
        // Marks the repeated answer, so that the caller can tell it from a plan made just now.
        QJsonObject data = first->body.value(u"data"_s).toObject();
        data.insert(u"replayed"_s, true);
        return PortalReply::data(data);
    }
    // A plan stored before keys were kept with their requests cannot show what it was asked for.
    if (!requestKey.isEmpty() &&
        db.row(u"SELECT id FROM schedule_plans WHERE request_key = ?"_s, {requestKey}).has_value())
        refuse(422, u"idempotency_key_reused"_s, reused);

    const QString noRm = portalinput::text(body.value(u"no_rm"_s), u"No. RM"_s, portalinput::codeLength).trimmed();
    const QString serviceCode =
        portalinput::text(body.value(u"service_code"_s), u"Kode layanan"_s, portalinput::codeLength).trimmed();
    if (noRm.isEmpty() || serviceCode.isEmpty())
        refuse(422, u"missing_fields"_s, u"Pilih pasien dan layanan terlebih dahulu."_s);
    const std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    if (!patient)
        refuse(422, u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan pada Data Pasien."_s.arg(noRm));
    const std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db, serviceCode);
    if (!service || !service->value(u"active"_s).toBool())
        refuse(422, u"service_not_found"_s, u"Layanan %1 tidak ditemukan atau tidak aktif."_s.arg(serviceCode));

    const QString startText = portalinput::text(body.value(u"start_date"_s), u"Mulai penjadwalan"_s, 10).trimmed();
    // The format is strict; a text that does not match gives an invalid date.
    const QDate start = QDate::fromString(startText, u"yyyy-MM-dd"_s);
    if (!start.isValid())
        refuse(422, u"invalid_date"_s, u"Mulai penjadwalan harus berupa tanggal dengan format YYYY-MM-DD."_s);
    // Both ends are included. On 2026-08-05 the start may lie from 2025-08-05 to 2030-08-04, so a
    // plan may also begin in the past.
    if (start < today.addDays(-365) || start > today.addDays(1460))
        refuse(422, u"date_out_of_range"_s, u"Mulai penjadwalan harus antara %1 dan %2."_s.arg(
                                                portaljson::dateText(today.addDays(-365)),
                                                portaljson::dateText(today.addDays(1460))));
    const qint64 completed =
        portalinput::whole(body.value(u"sessions_completed"_s), u"Sesi berjalan"_s, 0, maxSessions, 0);
    const qint64 target = portalinput::whole(body.value(u"sessions_target"_s), u"Target sesi"_s, 1, maxSessions);
    if (target < completed)
        refuse(422, u"sessions_invalid"_s, u"Sesi berjalan tidak boleh melebihi target."_s);
    // From here on the target is greater than completed, so at least one session is due. The later
    // use of the first and last session rests on this.
    if (target == completed)
        refuse(422, u"nothing_to_schedule"_s, u"Target sesi sudah tercapai; tidak ada sesi yang perlu dijadwalkan."_s);
    const QString mode =
        portalinput::text(body.value(u"continuation_mode"_s), u"Pola paket lanjutan"_s, 30).trimmed().toLower();
    if (!mode.isEmpty() && mode != u"current_package"_s && mode != u"reuse_previous"_s && mode != u"new_pattern"_s)
        refuse(422, u"invalid_continuation_mode"_s, u"Pola paket lanjutan tidak dikenal."_s);
    // True for reuse_previous and new_pattern, which are handled alike: the slots come from the
    // request in either case, and the mode itself is only stored with the plan. An empty mode
    // counts as current_package.
    const bool continuation = !mode.isEmpty() && mode != u"current_package"_s;
    // Both flags matter only for a continuation. Without one they are read but have no effect, and
    // a new package row is opened.
    const bool startNew = portalinput::flag(body.value(u"start_new_package"_s), u"Paket baru"_s, false);
    const bool linkExisting = portalinput::flag(body.value(u"link_existing_next_package"_s), u"Paket lanjutan"_s, false);
    const std::optional<qint64> existingId =
        optionalId(body.value(u"existing_patient_service_id"_s), u"Layanan pasien lanjutan"_s);
    const std::optional<qint64> previousId =
        optionalId(body.value(u"previous_patient_service_id"_s), u"Layanan pasien sebelumnya"_s);
    const QString notes = portalinput::text(body.value(u"notes"_s), u"Catatan jadwal"_s, portalinput::noteLength).trimmed();
    const QJsonArray components = componentsOf(*service);
    const QList<PlanMeeting> meetings = readMeetings(db, body.value(u"slots"_s), components);

    // The expansion, against the holidays of the period it may reach.
    QSet<QDate> holidays;
    // Loads the holidays once, so the expansion can test each day without a query. The range uses
    // the same horizonDays that limits the expansion; a shorter one would let sessions land on
    // holidays.
    for (const QJsonObject &row :
         db.rows(u"SELECT holiday_date FROM schedule_holidays WHERE holiday_date BETWEEN ? AND ?"_s,
                 {portaljson::dateText(start), portaljson::dateText(start.addDays(RecurringExpansion::horizonDays))}))
        holidays.insert(portaljson::dayOf(row.value(u"holiday_date"_s)));
    QList<RecurringExpansion::Meeting> pattern;
    // The index goes along as the position, which is how each session finds its meeting again.
    for (int i = 0; i < meetings.size(); ++i)
        pattern.append({meetings.at(i).weekday, meetings.at(i).start, i});
    // With 4 sessions done and a target of 12, this asks for eight sessions, numbered 5 to 12.
    const QList<RecurringExpansion::Session> sessions = RecurringExpansion::expand(
        start, pattern, int(completed), int(target), [&holidays](const QDate &day) { return holidays.contains(day); });
    // Fewer sessions than asked for means that the search reached its horizon. The test must come
    // before refuseClashes, which takes the first and last session as its period.
    if (sessions.size() != target - completed)
        refuse(422, u"plan_too_long"_s, u"Rencana tidak muat dalam tiga tahun sejak tanggal mulai. Tambah pertemuan per minggu."_s);
    refuseClashes(db, sessions, meetings);

    // The package the plan belongs to.
    qint64 patientServiceId = 0;
    // Zero stands for no open validation and becomes JSON null in the answer.
    qint64 validationId = 0;
    qint64 packageNo = 1;
    bool continuationApplied = false;
    // Copied into the new package and the validation, so a later change of the catalogue price
    // does not alter them.
    const double price = service->value(u"base_price"_s).toDouble();
    // Opens a pending validation for a package row and keeps its id in validationId for the
    // answer.
    const auto openValidation = [&](qint64 serviceRowId) {
        validationId = db.insert(u"patient_service_validations"_s, {{u"patient_service_id"_s, serviceRowId},
                                                                    {u"status"_s, u"pending"_s},
                                                                    {u"suggested_price"_s, price},
                                                                    {u"created_at"_s, now}});
    };
    // Puts the plan into a package that already exists; no new patient service is created.
    if (continuation && linkExisting) {
        if (!existingId)
            refuse(422, u"existing_package_required"_s, u"Paket lanjutan yang sudah ada belum disebutkan."_s);
        // The id comes from the request, so the row must also belong to this patient and service;
        // otherwise the plan could be attached to another patient's package.
        const std::optional<QJsonObject> existing =
            db.row(u"SELECT * FROM patient_services WHERE id = ?"_s, {*existingId});
        if (!existing || existing->value(u"no_rm"_s).toString() != noRm ||
            existing->value(u"service_code"_s).toString() != service->value(u"service_code"_s).toString())
            refuse(422, u"existing_package_not_found"_s,
                   u"Paket lanjutan tidak ditemukan untuk pasien dan layanan ini."_s);
        patientServiceId = *existingId;
        packageNo = existing->value(u"package_no"_s).toInteger();
        // A pending validation is reused, so the package does not get a second one. If there is
        // none, one is opened only while the package is still in validation; for other statuses
        // the answer carries no validation id.
        const QVariant pending = db.scalar(
            u"SELECT id FROM patient_service_validations WHERE patient_service_id = ? AND status = 'pending'"_s,
            {patientServiceId});
        if (pending.isValid() && !pending.isNull())
            validationId = pending.toLongLong();
        else if (existing->value(u"status"_s).toString() == u"validation"_s)
            openValidation(patientServiceId);
        continuationApplied = true;
    } else {
        // Stays empty for an ordinary plan, which leaves the new row without a link to an earlier
        // package.
        std::optional<QJsonObject> previous;
        if (continuation) {
            if (!startNew)
                refuse(422, u"continuation_invalid"_s,
                       u"Paket lanjutan harus membuat paket baru atau menyebut paket lanjutan yang sudah ada."_s);
            // A package named in the request takes precedence over the latest one. The check below
            // is for the named one above all, since latestPackage already selects by patient and
            // service.
            previous = previousId ? db.row(u"SELECT * FROM patient_services WHERE id = ?"_s, {*previousId})
                                  : latestPackage(db, noRm, service->value(u"service_code"_s).toString());
            if (!previous || previous->value(u"no_rm"_s).toString() != noRm ||
                previous->value(u"service_code"_s).toString() != service->value(u"service_code"_s).toString())
                refuse(422, u"previous_package_not_found"_s,
                       u"Paket sebelumnya tidak ditemukan untuk pasien dan layanan ini. Buat Jadwal Tetap biasa."_s);
        }
        // Numbers run per patient and service: after package 3 comes 4, and coalesce makes the
        // first one 1.
        packageNo = db.scalar(u"SELECT coalesce(max(package_no), 0) + 1 FROM patient_services "
                              "WHERE no_rm = ? AND service_code = ?"_s,
                              {noRm, service->value(u"service_code"_s).toString()})
                        .toLongLong();
        // Patient, service and price are stored as they are now. The package starts on the date of
        // its first session, which can be later than the requested start date when that day has no
        // meeting or is a holiday.
        patientServiceId = db.insert(
            u"patient_services"_s,
            {{u"patient_id"_s, patient->value(u"id"_s).toInteger()},
             {u"no_rm"_s, noRm},
             {u"patient_name_snapshot"_s, patient->value(u"nama_pasien"_s).toString()},
             {u"service_catalog_id"_s, service->value(u"id"_s).toInteger()},
             {u"service_code"_s, service->value(u"service_code"_s).toString()},
             {u"service_name"_s, service->value(u"service_name"_s).toString()},
             {u"offering_type"_s, service->value(u"offering_type"_s).toString()},
             {u"package_no"_s, packageNo},
             {u"previous_patient_service_id"_s, previous ? previous->value(u"id"_s).toVariant() : QVariant()},
             {u"status"_s, u"validation"_s},
             {u"started_at"_s, portaljson::dateText(sessions.first().date)},
             {u"sessions_target"_s, target},
             {u"sessions_completed_at_start"_s, completed},
             {u"service_price_snapshot"_s, price},
             {u"notes"_s, notes},
             {u"created_at"_s, now}});
        // Needs the id of the row just inserted, so it cannot come earlier.
        openValidation(patientServiceId);
        continuationApplied = continuation && previous.has_value();
    }

    // Inserted before the slots and schedules because both carry its id. Without a request key the
    // column holds NULL, not an empty text that several plans would share.
    const qint64 planId = db.insert(u"schedule_plans"_s,
                                    {{u"no_rm"_s, noRm},
                                     {u"service_code"_s, service->value(u"service_code"_s).toString()},
                                     {u"status"_s, u"active"_s},
                                     {u"created_at"_s, now},
                                     {u"patient_service_id"_s, patientServiceId},
                                     {u"sessions_completed_before"_s, completed},
                                     {u"sessions_target"_s, target},
                                     {u"start_date"_s, portaljson::dateText(start)},
                                     {u"notes"_s, notes},
                                     {u"continuation_mode"_s, mode.isEmpty() ? u"current_package"_s : mode},
                                     {u"request_key"_s, requestKey.isEmpty() ? QVariant() : QVariant(requestKey)},
                                     {u"created_by"_s, signedIn.employee.employeeNo}});
    // The stored position equals the index that the sessions use, and previousPattern sorts by it.
    for (int i = 0; i < meetings.size(); ++i) {
        const PlanMeeting &meeting = meetings.at(i);
        db.insert(u"schedule_plan_slots"_s, {{u"plan_id"_s, planId},
                                             {u"position"_s, i},
                                             {u"weekday"_s, meeting.weekday},
                                             {u"component_service_code"_s, meeting.component},
                                             {u"provider_employee_id"_s, meeting.provider.value(u"id"_s).toInteger()},
                                             {u"start_time"_s, meeting.start},
                                             {u"end_time"_s, meeting.end}});
    }

    // Prepared once and run for each session. Status and entry mode are fixed in the text; the
    // other 19 columns are bound by place, so the column list, the question marks and the values
    // below must keep the same order.
    QSqlQuery insert(db.connection());
    insert.prepare(u"INSERT INTO schedules (schedule_date, start_time, end_time, patient_id, no_rm, patient_name_snapshot, "
                   "service_code, service_name, therapist_id, therapist_name, provider_name, provider_profession, "
                   "session_no, session_target, status, notes, schedule_plan_id, entry_mode, created_at, updated_at, "
                   "created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'scheduled', ?, ?, 'RECURRING', ?, ?, ?)"_s);
    const QString packageName = service->value(u"service_name"_s).toString();
    QJsonArray created;
    QJsonArray shifts;
    for (const RecurringExpansion::Session &session : sessions) {
        const PlanMeeting &meeting = meetings.at(session.position);
        // A meeting for a component is shown as the package name, a middle dot and the component
        // name, while the service code stays that of the package. A meeting for the service itself
        // shows only the service name.
        const QString name = meeting.component == service->value(u"service_code"_s).toString()
                                 ? packageName
                                 : packageName + u" \u00B7 "_s + meeting.componentName;
        // The times are stored with seconds; refuseClashes cuts them off again when it reads.
        const QVariantList values = {portaljson::dateText(session.date),
                                     QString(meeting.start + u":00"_s),
                                     QString(meeting.end + u":00"_s),
                                     patient->value(u"id"_s).toInteger(),
                                     noRm,
                                     patient->value(u"nama_pasien"_s).toString(),
                                     service->value(u"service_code"_s).toString(),
                                     name,
                                     meeting.provider.value(u"id"_s).toInteger(),
                                     meeting.provider.value(u"full_name"_s).toString(),
                                     meeting.provider.value(u"provider_display_name"_s).toString(),
                                     meeting.provider.value(u"profession"_s).toString(),
                                     session.sessionNo,
                                     target,
                                     notes,
                                     planId,
                                     now,
                                     now,
                                     signedIn.employee.employeeNo};
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        // A failed row ends the request with an exception, so no answer reports a plan that lacks
        // sessions.
        if (!insert.exec())
            throw DatabaseError(insert.lastError().text().toStdString());
        // Read straight after the insert, before another statement runs.
        const qint64 id = insert.lastInsertId().toLongLong();
        // The weekday of the pattern holds for a moved session too, because a holiday moves it by
        // whole weeks.
        QJsonObject entry{{u"schedule_id"_s, id},
                          {u"schedule_date"_s, portaljson::dateText(session.date)},
                          {u"planned_date"_s, portaljson::dateText(session.planned)},
                          {u"session_no"_s, session.sessionNo},
                          {u"weekday"_s, meeting.weekday},
                          {u"start_time"_s, meeting.start},
                          {u"end_time"_s, meeting.end},
                          {u"component_service_code"_s, meeting.component},
                          {u"provider_employee_id"_s, meeting.provider.value(u"id"_s)},
                          {u"shifted"_s, session.shifted()}};
        created.append(entry);
        if (session.shifted()) {
            // Asks for the holiday on the planned date, not on the new one: a Monday meeting
            // planned for 17 August 2026 and held on 24 August names the holiday of the 17th.
            const std::optional<QJsonObject> holiday = ScheduleStore::holidayOn(db, session.planned);
            shifts.append(QJsonObject{{u"shifted_from"_s, portaljson::dateText(session.planned)},
                                      {u"date"_s, portaljson::dateText(session.date)},
                                      {u"holiday_name"_s, holiday ? holiday->value(u"holiday_name"_s) : QJsonValue()}});
        }
    }
    // Called once after the loop, when all new rows exist. It is given the patient and service,
    // not the plan, so it is not confined to the sessions added here.
    ScheduleStore::renumberSessions(db, noRm, service->value(u"service_code"_s).toString());

    const QJsonObject data{
        {u"schedule_plan_id"_s, planId},
        {u"patient_service_id"_s, patientServiceId},
        {u"validation_id"_s, validationId ? QJsonValue(validationId) : QJsonValue()},
        {u"package_no"_s, packageNo},
        {u"generated_sessions"_s, int(sessions.size())},
        {u"sessions_completed_before"_s, completed},
        {u"sessions_target"_s, target},
        {u"first_session_date"_s, portaljson::dateText(sessions.first().date)},
        {u"last_session_date"_s, portaljson::dateText(sessions.last().date)},
        {u"holiday_shift_count"_s, int(shifts.size())},
        {u"holiday_shifts"_s, shifts},
        {u"continuation_applied"_s, continuationApplied},
        {u"schedules"_s, created},
    };
    // Keeps the answer with the plan as compact JSON. It has to be an update, since the answer
    // contains the plan's own id.
    db.exec(u"UPDATE schedule_plans SET result = ? WHERE id = ?"_s,
            {QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)), planId});
    PortalReply reply = PortalReply::data(data);
    // Comes last, so that only a finished plan is remembered. It uses the same claim that replay
    // was asked with, which is how a repeated request finds this answer.
    PortalIdempotency::remember(db, claim, reply, context.now());
    return reply;
}

// ---- the waitlist -------------------------------------------------------------------------------

QJsonObject waitingEntry(PortalDatabase &db, const QJsonObject &body)
{
    // The common gate for changing and deleting an entry: an unknown id gives 404, and an entry
    // that is no longer waiting gives 409, so a scheduled or deleted entry cannot be altered
    // through this route.
    const qint64 id = portalinput::whole(body.value(u"waitlist_id"_s), u"Inden"_s, 1, largestId);
    const std::optional<QJsonObject> row = db.row(u"SELECT * FROM schedule_waitlist WHERE id = ?"_s, {id});
    if (!row)
        refuse(404, u"waitlist_not_found"_s, u"Data inden tidak ditemukan."_s);
    if (row->value(u"status"_s).toString() != u"waiting"_s)
        refuse(409, u"waitlist_not_waiting"_s, u"Inden ini sudah dijadwalkan atau dihapus dari daftar aktif."_s);
    return *row;
}

// Dereferences the result without a test, so the id must exist. Both callers pass the id of a row
// they have just written.
QJsonObject waitlistRow(PortalDatabase &db, qint64 id)
{
    return *db.row(u"SELECT id, waitlist_code, patient_id, no_rm, patient_name_snapshot, service_code, "
                   "service_name, notes, status, created_at FROM schedule_waitlist WHERE id = ?"_s,
                   {id});
}

// One route for three actions: delete, update and create, where an empty action means create.
// Delete is finished first because it needs neither patient nor service.
PortalReply postWaitlist(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"schedules"_s, u"Penjadwalan Layanan"_s);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();
    const QString action = portalinput::text(body.value(u"action"_s), u"Aksi"_s, 20).trimmed().toLower();
    const QString now = portaljson::dateTimeText(context.now());

    if (action == u"delete"_s) {
        const QJsonObject row = waitingEntry(db, body);
        const QString reason = portalinput::text(body.value(u"reason"_s), u"Alasan hapus"_s, portalinput::noteLength).trimmed();
        if (reason.isEmpty())
            refuse(422, u"reason_required"_s, u"Alasan hapus inden wajib diisi."_s);
        // The row stays in the table with its reason, time and employee; only the status takes it
        // off the waiting list.
        db.update(u"schedule_waitlist"_s, row.value(u"id"_s).toInteger(),
                  {{u"status"_s, u"deleted"_s},
                   {u"delete_reason"_s, reason},
                   {u"deleted_at"_s, now},
                   {u"deleted_by"_s, signedIn.employee.employeeNo},
                   {u"updated_at"_s, now}});
        return PortalReply::data(QJsonObject{{u"deleted"_s, true}, {u"waitlist_id"_s, row.value(u"id"_s)}});
    }
    // Delete has already returned, so just update, create and the empty action may pass.
    if (!action.isEmpty() && action != u"update"_s && action != u"create"_s)
        refuse(422, u"unknown_action"_s, u"Aksi inden tidak dikenal: %1."_s.arg(action));

    const QString noRm = portalinput::text(body.value(u"no_rm"_s), u"No. RM"_s, portalinput::codeLength).trimmed();
    const QString serviceCode =
        portalinput::text(body.value(u"service_code"_s), u"Kode layanan"_s, portalinput::codeLength).trimmed();
    if (noRm.isEmpty() || serviceCode.isEmpty())
        refuse(422, u"missing_fields"_s, u"Pilih pasien dari Data Pasien dan layanan tujuan."_s);
    const std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    if (!patient)
        refuse(422, u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan pada Data Pasien."_s.arg(noRm));
    const std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db, serviceCode);
    if (!service)
        refuse(422, u"service_not_found"_s, u"Layanan %1 tidak ditemukan."_s.arg(serviceCode));
    const QString notes = portalinput::text(body.value(u"notes"_s), u"Catatan inden"_s, portalinput::noteLength).trimmed();
    // The columns that create and update have in common. An empty note is stored as "-".
    const QVariantMap columns{{u"patient_id"_s, patient->value(u"id"_s).toInteger()},
                              {u"no_rm"_s, noRm},
                              {u"patient_name_snapshot"_s, patient->value(u"nama_pasien"_s).toString()},
                              {u"service_code"_s, service->value(u"service_code"_s).toString()},
                              {u"service_name"_s, service->value(u"service_name"_s).toString()},
                              {u"notes"_s, notes.isEmpty() ? u"-"_s : notes},
                              {u"updated_at"_s, now}};
    // One waiting entry per patient and service, whether it is added or another entry is changed
    // into it.
    const qint64 id = action == u"update"_s ? waitingEntry(db, body).value(u"id"_s).toInteger() : 0;
    // The entry being changed is left out, or saving it with the same service would collide with
    // itself. A new entry passes 0, which excludes nothing because entry ids start at 1.
    if (db.scalar(u"SELECT count(*) FROM schedule_waitlist WHERE no_rm = ? AND service_code = ? "
                  "AND status = 'waiting' AND id <> ?"_s,
                  {noRm, service->value(u"service_code"_s).toString(), id})
            .toInt() > 0)
        refuse(409, u"waitlist_duplicate"_s, u"Pasien ini sudah menunggu di inden untuk layanan yang sama."_s);
    // Only an update has an id other than 0.
    if (id) {
        db.update(u"schedule_waitlist"_s, id, columns);
        return PortalReply::data(waitlistRow(db, id));
    }
    QVariantMap row = columns;
    // Used for the readable code alone: number 7 in August 2026 gives "IND-2608-0007". The number
    // is padded to four digits and simply grows longer after 9999.
    const qint64 next = db.scalar(u"SELECT coalesce(max(id), 0) + 1 FROM schedule_waitlist"_s).toLongLong();
    row.insert(u"waitlist_code"_s,
               u"IND-%1-%2"_s.arg(context.now().toString(u"yyMM"_s)).arg(next, 4, 10, QLatin1Char('0')));
    // Code, status and creation time are set only here. An update leaves them alone, so a changed
    // entry keeps its place in the list, which is sorted by creation time.
    row.insert(u"status"_s, u"waiting"_s);
    row.insert(u"created_at"_s, now);
    return PortalReply::data(waitlistRow(db, db.insert(u"schedule_waitlist"_s, row)));
}

} // namespace

namespace SchedulesEndpoint {

// Reading and creating a recurring plan share one path and differ by method. The path for waitlist
// writes is read through the GET route that registerLookupRoutes adds.
void registerRecurringRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/schedule-recurring"_s, context, recurringContext);
    router.add(u"POST"_s, u"/api/v1/ms/schedule-recurring"_s, context, create);
    router.add(u"POST"_s, u"/api/v1/ms/schedule-waitlist"_s, context, postWaitlist);
}

} // namespace SchedulesEndpoint
