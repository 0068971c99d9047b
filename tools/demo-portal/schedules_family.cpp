/*
 * Defines what the demo portal needs for therapy schedules: the tables with their migrations, the
 * routes, and sample data. schedulesFamily() bundles these parts, and seed() fills the tables from
 * the patients, services and therapists that the DemoSeeder supplies. The sample data comes in
 * layers: a month of courses around today, a waitlist, and on request a two-year load. That last
 * layer reads the schedules already stored, so it has to run after the month. Holidays come from
 * the migrations rather than the seed, and the large load reads them back to leave those days
 * empty.
 */
#include "demo_seed.h"
#include "portal_families.h"
#include "portal_json.h"
#include "schedule_holidays.h"
#include "schedule_store.h"
#include "schedules_endpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The holiday master list is reference data, not demo activity: it goes in with the schema, so a
// database made before the calendar existed gets it too. Each year goes in with the migration
// that brought it, so an older database gets the years added since.
QStringList holidayStatements(const QList<int> &years)
{
    QStringList statements;
    for (const ScheduleHolidays::Holiday &holiday : ScheduleHolidays::known()) {
        // Years that were not asked for are passed over, which lets migrations 2 and 4 share this
        // function without writing each other's rows.
        if (!years.contains(holiday.date.year()))
            continue;
        QString name = holiday.name;
        // The statements are plain SQL text without bound values, so a quote in a name must be
        // doubled: Jum'at becomes Jum''at. Without this the literal would end early and the
        // migration would fail.
        name.replace(u'\'', u"''"_s);
        // The date is the table's primary key and the insert replaces, so if two entries share a
        // date, the later one in known() stays. All three values go into a single arg() call, so a
        // percent sign in a name is not taken for a placeholder.
        statements.append(u"INSERT OR REPLACE INTO schedule_holidays (holiday_date, holiday_name, holiday_type, source) "
                          "VALUES ('%1', '%2', '%3', 'SKB 3 Menteri (data contoh demo)')"_s.arg(
                              portaljson::dateText(holiday.date), name, holiday.type));
    }
    // The year row is written even when known() holds no holiday for that year, so a year's entry
    // here does not depend on there being holidays in it.
    for (const int year : years)
        statements.append(u"INSERT OR REPLACE INTO schedule_holiday_years (year, official, source) "
                          "VALUES (%1, 1, 'SKB 3 Menteri (data contoh demo)')"_s.arg(year));
    return statements;
}

// Every active therapist is a provider linked to the medical records. The link is made where the
// therapists exist already (an older database) and again by the seed of a fresh one.
const QString linkProviders =
    u"INSERT OR IGNORE INTO schedule_providers (therapist_id, employee_no, rm_staff_type, rm_staff_id, position, unit_name) "
    "SELECT id, printf('26181%05d', 30 + id), "
    "CASE WHEN therapist_name LIKE 'dr.%' THEN 'DOKTER' WHEN profession LIKE 'Psikolog%' THEN 'PSIKOLOG' ELSE 'TERAPIS' END, "
    "printf('RM-PTG-%03d', id), profession, 'Unit Tumbuh Kembang Anak' FROM therapists WHERE active = 1"_s;

// Each entry holds a version, a title and its statements in the order they must run. The
// statements lean on tables of other families: version 1 refers to patients, version 2 reads
// therapists and version 3 refers to patient_services. To change the schema, add a new version,
// since a database that already has an older one would not pick up an edit to it.
QList<PortalMigration> migrations()
{
    // Version 2 is built apart from the others because generated holiday rows are added to it.
    // Order counts inside the list too: linkProviders stands after the CREATE TABLE of
    // schedule_providers, which it fills.
    QStringList calendar = {
        u"ALTER TABLE schedules ADD COLUMN status_note TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN rescheduled_to_id INTEGER"_s,
        u"ALTER TABLE schedules ADD COLUMN rescheduled_from_id INTEGER"_s,
        u"ALTER TABLE schedules ADD COLUMN rescheduled_at TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN reschedule_reason TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN archived_at TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN archive_reason TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN archived_by TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN waitlist_id INTEGER"_s,
        u"ALTER TABLE schedules ADD COLUMN entry_mode TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN created_at TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN updated_at TEXT"_s,
        u"ALTER TABLE schedules ADD COLUMN created_by TEXT"_s,
        // The month's counts read this index alone; the provider check and the patient's list
        // have theirs.
        u"CREATE INDEX schedules_calendar ON schedules (schedule_date, is_archived, is_rescheduled, status)"_s,
        u"CREATE INDEX schedules_provider_day ON schedules (therapist_id, schedule_date)"_s,
        u"CREATE INDEX schedules_patient_day ON schedules (no_rm, schedule_date)"_s,
        u"CREATE TABLE schedule_holidays (holiday_date TEXT PRIMARY KEY, holiday_name TEXT NOT NULL, "
        "holiday_type TEXT NOT NULL CHECK (holiday_type IN ('NATIONAL_HOLIDAY', 'COLLECTIVE_LEAVE')), source TEXT)"_s,
        u"CREATE TABLE schedule_holiday_years (year INTEGER PRIMARY KEY, official INTEGER NOT NULL, source TEXT)"_s,
        u"CREATE TABLE schedule_providers (therapist_id INTEGER PRIMARY KEY REFERENCES therapists(id), "
        "employee_no TEXT NOT NULL, rm_staff_type TEXT NOT NULL, rm_staff_id TEXT NOT NULL, position TEXT, "
        "unit_name TEXT, active INTEGER NOT NULL DEFAULT 1)"_s,
        u"CREATE TABLE schedule_plans (id INTEGER PRIMARY KEY, no_rm TEXT NOT NULL, service_code TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'active', created_at TEXT NOT NULL)"_s,
        u"CREATE TABLE schedule_waitlist (id INTEGER PRIMARY KEY, waitlist_code TEXT NOT NULL UNIQUE, "
        "patient_id INTEGER, no_rm TEXT NOT NULL, patient_name_snapshot TEXT, service_code TEXT, service_name TEXT, "
        "notes TEXT, status TEXT NOT NULL DEFAULT 'waiting', created_at TEXT NOT NULL, updated_at TEXT, "
        "schedule_id INTEGER)"_s,
        u"CREATE INDEX schedule_waitlist_status ON schedule_waitlist (status, created_at)"_s,
        u"CREATE TABLE schedule_events (id INTEGER PRIMARY KEY, schedule_id INTEGER NOT NULL, action TEXT NOT NULL, "
        "employee_no TEXT, at TEXT NOT NULL, reason TEXT, details TEXT)"_s,
        u"CREATE INDEX schedule_events_schedule ON schedule_events (schedule_id)"_s,
        linkProviders,
    };
    // The holiday rows go last because both tables they write to are created earlier in this same
    // list.
    calendar.append(holidayStatements({2025, 2026}));
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default, hence
    // the DEFAULT 0 of sessions_completed_before, while the other added columns may be null. The
    // unique index on request_key covers only rows that have a key: two plans cannot share one,
    // yet any number of plans may have none.
    return {
        {1,
         u"therapy schedules"_s,
         {
             u"CREATE TABLE schedules (id INTEGER PRIMARY KEY, schedule_date TEXT NOT NULL, start_time TEXT, "
             "end_time TEXT, patient_id INTEGER REFERENCES patients(id), no_rm TEXT, patient_name_snapshot TEXT, "
             "service_code TEXT, service_name TEXT, therapist_id INTEGER, therapist_name TEXT, provider_name TEXT, "
             "provider_profession TEXT, session_no INTEGER, session_target INTEGER, status TEXT NOT NULL, notes TEXT, "
             "schedule_plan_id INTEGER, is_rescheduled INTEGER NOT NULL DEFAULT 0, "
             "is_history_locked INTEGER NOT NULL DEFAULT 0, is_archived INTEGER NOT NULL DEFAULT 0)"_s,
             u"CREATE INDEX schedules_day ON schedules (schedule_date, start_time)"_s,
             u"CREATE INDEX schedules_patient ON schedules (patient_id)"_s,
         }},
        {2, u"holiday calendar, providers, waitlist, plans, reschedule and archive trail"_s, calendar},
        {3,
         u"recurring plans: their package, weekly pattern and answer; waitlist deletion trail"_s,
         {
             u"ALTER TABLE schedule_plans ADD COLUMN patient_service_id INTEGER REFERENCES patient_services(id)"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN sessions_completed_before INTEGER NOT NULL DEFAULT 0"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN sessions_target INTEGER"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN start_date TEXT"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN notes TEXT"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN continuation_mode TEXT"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN request_key TEXT"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN result TEXT"_s,
             u"ALTER TABLE schedule_plans ADD COLUMN created_by TEXT"_s,
             u"CREATE UNIQUE INDEX schedule_plans_request ON schedule_plans (request_key) WHERE request_key IS NOT NULL"_s,
             u"CREATE INDEX schedule_plans_patient ON schedule_plans (no_rm, service_code)"_s,
             u"CREATE INDEX schedule_plans_package ON schedule_plans (patient_service_id)"_s,
             u"CREATE INDEX schedules_plan ON schedules (schedule_plan_id)"_s,
             u"CREATE TABLE schedule_plan_slots (id INTEGER PRIMARY KEY, plan_id INTEGER NOT NULL REFERENCES schedule_plans(id), "
             "position INTEGER NOT NULL, weekday INTEGER NOT NULL CHECK (weekday BETWEEN 1 AND 7), "
             "component_service_code TEXT NOT NULL, provider_employee_id INTEGER NOT NULL, start_time TEXT NOT NULL, "
             "end_time TEXT NOT NULL)"_s,
             u"CREATE INDEX schedule_plan_slots_plan ON schedule_plan_slots (plan_id, position)"_s,
             u"ALTER TABLE schedule_waitlist ADD COLUMN delete_reason TEXT"_s,
             u"ALTER TABLE schedule_waitlist ADD COLUMN deleted_at TEXT"_s,
             u"ALTER TABLE schedule_waitlist ADD COLUMN deleted_by TEXT"_s,
         }},
        {4, u"the holidays of 2027"_s, holidayStatements({2027})},
    };
}

// The therapist who gives a service (the first component of a package).
QJsonObject therapistFor(DemoSeeder &seeder, const QString &serviceCode)
{
    // A service without components is looked up by its own code; a package is looked up by the
    // code of its first component, because the therapists are matched on single services.
    const QJsonArray components = seeder.service(serviceCode).value(u"components"_s).toArray();
    const QString single =
        components.isEmpty() ? serviceCode : components.first().toObject().value(u"service_code"_s).toString();
    const QList<QJsonObject> therapists = seeder.db().rows(u"SELECT * FROM therapists ORDER BY id"_s);
    // The service_codes column holds a JSON array as text, so it is parsed for each therapist. The
    // rows are ordered by id, so the lowest id that gives the service wins and the result is the
    // same on every run over the same data.
    for (const QJsonObject &therapist : therapists)
        if (QJsonDocument::fromJson(therapist.value(u"service_codes"_s).toString().toUtf8()).array().contains(single))
            return therapist;
    // When nobody gives the service, the first therapist stands in. With an empty table value(0)
    // returns an empty object instead of failing, and the caller then reads an id of 0 and empty
    // names.
    return therapists.value(0);
}

// Pads both parts to two digits: 8 gives "08:00:00", and 13 with 5 gives "13:05:00". The padding
// makes the text sort in time order, and other code here takes the first two characters as the
// hour. An hour above 23 is not wrapped.
QString clockText(int hour, int minute = 0)
{
    return u"%1:%2:00"_s.arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// One weekly course of a patient: a service with its therapist on one weekday and hour.
struct Course
{
    // A position for seeder.patient(), not a database id; the id is read from the object that
    // comes back.
    int patientIndex;
    QString serviceCode;
    // Counted as QDate::dayOfWeek() does, from 1 for Monday to 7 for Sunday. The list below stays
    // within 1 to 6 because the clinic is closed on Sundays.
    int weekday;
    // The full hour at which the meeting starts; the seed ends it one hour later.
    int hour;
    bool planned; // made by a recurring plan
};

// The order of the rows matters: seedMonth() numbers the meetings through the whole list and
// derives past statuses from that number, so a row inserted in the middle changes the statuses of
// the courses after it.
const QList<Course> courses = {
    {2, u"PKTW8"_s, 1, 8, true},      {5, u"KD01"_s, 1, 10, false},    {9, u"PKOT8"_s, 1, 9, true},
    {4, u"PKTW8"_s, 2, 13, true},     {7, u"PKSI8"_s, 2, 14, true},    {11, u"PKKOMBO12"_s, 2, 15, true},
    {3, u"TW01"_s, 3, 9, false},      {8, u"OT01"_s, 3, 10, false},    {14, u"PKFT4"_s, 3, 13, true},
    {20, u"TP01"_s, 4, 11, false},    {12, u"SI01"_s, 4, 9, false},    {25, u"ED01"_s, 4, 16, false},
    {30, u"PKOT8"_s, 5, 10, true},    {33, u"FT01"_s, 5, 11, false},   {16, u"PKTW8"_s, 5, 14, true},
    {18, u"PKSI8"_s, 6, 9, true},     {22, u"TW01"_s, 6, 10, false},   {27, u"TP01"_s, 6, 13, false},
    {36, u"PKFT4"_s, 2, 9, true},     {39, u"KP01"_s, 1, 14, false},
};

// The stored status of a seeded meeting: past meetings were mostly attended, with the absences
// and cancellations a clinic sees; today's morning is attended, the rest still ahead.
QString seededStatus(int dayOffset, int hour, int variety)
{
    // The hour decides only for today: a meeting at 10 counts as attended and one at 11 as still
    // ahead. Future days ignore both the hour and the variety.
    if (dayOffset > 0 || (dayOffset == 0 && hour >= 11))
        return u"scheduled"_s;
    if (dayOffset == 0)
        return u"attended"_s;
    // The remainder picks one of thirteen outcomes: 16 leaves 3 and gives "permit", while 13
    // leaves 0 and gives "attended". Seven of the thirteen remainders reach the default. The
    // variety is expected to be zero or more.
    switch (variety % 13) {
    case 3:
        return u"permit"_s;
    case 6:
        return u"sick"_s;
    case 8:
        return u"no_show"_s;
    case 10:
        return u"completed"_s;
    case 11:
        return u"cancelled"_s;
    case 12:
        return u"scheduled"_s; // nobody recorded the attendance: shown as "Tanpa Keterangan"
    default:
        return u"attended"_s;
    }
}

void addVisit(PortalDatabase &db, const QDate &date, int hour, const QJsonObject &patient, const QString &serviceName,
              qint64 scheduleId, int sequence)
{
    // Odd sequence numbers become card scans and even ones manual entries, so the two sources
    // alternate through a day. The label and the key below both follow this one flag and cannot
    // disagree.
    const bool scanned = sequence % 2 == 1;
    // The arrival is set ten minutes before the session, so an hour of 9 gives "08:50". The
    // registration number joins the date and the day's sequence: the second visit of 5 March 2026
    // becomes REG-260305-002. The caller must therefore count the sequence separately for each
    // day.
    db.insert(u"visits"_s,
              {{u"tgl_kunjungan"_s, portaljson::dateText(date)},
               {u"jam_kunjungan"_s, u"%1:50"_s.arg(hour - 1, 2, 10, QLatin1Char('0'))},
               {u"no_registrasi"_s,
                u"REG-%1-%2"_s.arg(date.toString(u"yyMMdd"_s)).arg(sequence, 3, 10, QLatin1Char('0'))},
               {u"patient_id"_s, patient.value(u"id"_s).toInteger()},
               {u"patient_name"_s, patient.value(u"nama_pasien"_s).toString()},
               {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
               {u"visit_type_label"_s, u"Kunjungan Terapi"_s},
               {u"display_service"_s, serviceName},
               {u"petugas_name"_s, u"Dimas Pratama"_s},
               {u"status"_s, u"HADIR"_s},
               {u"source_label"_s, scanned ? u"Scan Kartu"_s : u"Manual"_s},
               {u"source_key"_s, scanned ? u"kip_scan"_s : u"manual"_s},
               {u"schedule_id"_s, scheduleId}});
}

// A month of weekly courses around today (three weeks back, three ahead), in every status,
// including a rescheduled meeting, an absence with its automatic replacement and the meetings of
// a holiday that were planned before the holiday list came out.
void seedMonth(DemoSeeder &seeder)
{
    PortalDatabase &db = seeder.db();
    const QDate today = seeder.today();
    const QString created = portaljson::dateTimeText(seeder.at(-30, 8, 0));
    // Collects each patient and service that received meetings, so that the renumbering at the end
    // runs once per pair however many meetings there are.
    QSet<QString> pairs;
    // Keyed by the days from today, so yesterday is -1 and today is 0. A missing key starts at 0,
    // and the increment before use makes the first visit of a day number 1.
    QMap<int, int> visitsPerDay;
    int variety = 0;
    // Zero means that no meeting has been found yet, for this id and the next one. Whether one
    // turns up depends on the weekday of the run, so both are tested before use.
    qint64 rescheduleCandidate = 0;
    qint64 absenceCandidate = 0;
    for (const Course &course : courses) {
        const QJsonObject patient = seeder.patient(course.patientIndex);
        const QJsonObject service = seeder.service(course.serviceCode);
        const QJsonObject therapist = therapistFor(seeder, course.serviceCode);
        // Only a package has a number of sessions to reach; a single service stores 0.
        const qint64 target = service.value(u"offering_type"_s).toString() == u"PACKAGE"_s
                                  ? portaljson::integer(service.value(u"session_count"_s), 0)
                                  : 0;
        // Zero marks a course without a plan. It is stored as such in schedule_plan_id and also
        // selects the entry mode DIRECT below.
        qint64 plan = 0;
        if (course.planned)
            plan = db.insert(u"schedule_plans"_s, {{u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
                                                   {u"service_code"_s, course.serviceCode},
                                                   {u"created_at"_s, created}});
        // The window spans 43 days, which is six weeks and one day. A course on today's weekday
        // therefore gets seven meetings and any other course six.
        for (int offset = -21; offset <= 21; ++offset) {
            const QDate date = today.addDays(offset);
            if (date.dayOfWeek() != course.weekday)
                continue;
            // The counter moves once per meeting, future ones included, although seededStatus()
            // uses it only for past days.
            const QString status = seededStatus(offset, course.hour, variety++);
            // No session_no is given here, because statuses and replacements still change further
            // down; renumberSessions() is called for each pair once they are settled.
            const qint64 id = db.insert(
                u"schedules"_s,
                {{u"schedule_date"_s, portaljson::dateText(date)},
                 {u"start_time"_s, clockText(course.hour)},
                 {u"end_time"_s, clockText(course.hour + 1)},
                 {u"patient_id"_s, patient.value(u"id"_s).toInteger()},
                 {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
                 {u"patient_name_snapshot"_s, patient.value(u"nama_pasien"_s).toString()},
                 {u"service_code"_s, course.serviceCode},
                 {u"service_name"_s, service.value(u"service_name"_s).toString()},
                 {u"therapist_id"_s, therapist.value(u"id"_s).toInteger()},
                 {u"therapist_name"_s, therapist.value(u"therapist_name"_s).toString()},
                 {u"provider_name"_s, therapist.value(u"therapist_name"_s).toString()},
                 {u"provider_profession"_s, therapist.value(u"profession"_s).toString()},
                 {u"session_target"_s, target},
                 {u"status"_s, status},
                 {u"status_note"_s, status == u"sick"_s ? u"Demam, kabar dari orang tua"_s : QString()},
                 {u"notes"_s, offset == 0 && course.hour == 13 ? u"Orang tua minta laporan perkembangan"_s : QString()},
                 {u"schedule_plan_id"_s, plan},
                 {u"entry_mode"_s, plan ? u"RECURRING"_s : u"DIRECT"_s},
                 {u"created_at"_s, created},
                 {u"updated_at"_s, created}});
            // The two parts are split at the bar again further down, so neither the record number
            // nor the service code may contain one.
            pairs.insert(patient.value(u"no_rm"_s).toString() + u'|' + course.serviceCode);
            // The first match is kept. The window fits the nine days added later: offsets -6 to -2
            // become 3 to 7, so the new meeting always lies ahead and its "scheduled" status makes
            // sense.
            if (offset >= -6 && offset <= -2 && status == u"permit"_s && !rescheduleCandidate)
                rescheduleCandidate = id;
            // This one must belong to a plan and be attended, so it can never be the meeting
            // picked above. Seven days later, offsets -6 to -1 become 1 to 6, again in the future.
            if (offset >= -6 && offset <= -1 && plan && status == u"attended"_s && !absenceCandidate)
                absenceCandidate = id;
        }
    }

    // A meeting rescheduled after a permit: the old one stays yellow, pointing to the new one.
    const auto replace = [&db, &created](qint64 oldId, int days, const QString &status, bool rescheduled) {
        // The result is dereferenced without a test, so oldId must exist. Both ids passed in come
        // from inserts in the loop above.
        const QJsonObject old = *db.row(u"SELECT * FROM schedules WHERE id = ?"_s, {oldId});
        QDate date = portaljson::dayOf(old.value(u"schedule_date"_s)).addDays(days);
        // Keeps the new meeting off the closed Sunday: a Friday plus nine days lands on a Sunday
        // and moves on to Monday.
        if (date.dayOfWeek() == 7)
            date = date.addDays(1);
        // Copies every column except the id, which the database has to assign anew. The values
        // that differ are set afterwards, since a later insert into the map overwrites the copied
        // one. The old row is not yet marked at this point, so the copy does not inherit the
        // reschedule flag.
        QVariantMap columns;
        for (const QString &key : old.keys())
            if (key != u"id"_s)
                columns.insert(key, old.value(key).toVariant());
        columns.insert(u"schedule_date"_s, portaljson::dateText(date));
        // No course in the list and no slot of the large load starts at 17, so the new meeting
        // does not collide with those of its therapist.
        columns.insert(u"start_time"_s, clockText(17));
        columns.insert(u"end_time"_s, clockText(18));
        columns.insert(u"status"_s, status);
        columns.insert(u"status_note"_s, QString());
        columns.insert(u"rescheduled_from_id"_s, oldId);
        const qint64 newId = db.insert(u"schedules"_s, columns);
        // The new row has to be inserted first, because its id completes the link: each of the two
        // meetings points to the other.
        QVariantMap update{{u"rescheduled_to_id"_s, newId}};
        // Only a real reschedule flags the old meeting. An absence with a replacement gets the
        // link alone and keeps is_rescheduled at 0.
        if (rescheduled) {
            update.insert(u"is_rescheduled"_s, 1);
            update.insert(u"rescheduled_at"_s, created);
            update.insert(u"reschedule_reason"_s, u"Pasien izin, orang tua minta hari lain"_s);
        }
        db.update(u"schedules"_s, oldId, update);
    };
    if (rescheduleCandidate)
        replace(rescheduleCandidate, 9, u"scheduled"_s, true);
    if (absenceCandidate) {
        // The meeting was seeded as attended and becomes a sick absence here, which must happen
        // before the attended sessions are read for the check-ins.
        db.update(u"schedules"_s, absenceCandidate,
                  {{u"status"_s, u"sick"_s}, {u"status_note"_s, u"Batuk pilek, izin lewat telepon"_s}});
        replace(absenceCandidate, 7, u"replacement"_s, false);
    }
    // Runs after the replacements so that the added meetings are taken into account. The as_const
    // keeps the loop from detaching, and so copying, the shared Qt container.
    for (const QString &pair : std::as_const(pairs))
        ScheduleStore::renumberSessions(db, pair.section(u'|', 0, 0), pair.section(u'|', 1, 1));

    // The check-ins of yesterday's and this morning's attended sessions, as the desk recorded
    // them; earlier days' visits are the patients family's. Read after the statuses are final,
    // so the absence that got its replacement above has none.
    const QList<QJsonObject> attended = db.rows(
        u"SELECT s.id, s.schedule_date, s.start_time, s.service_name, s.patient_id FROM schedules s "
        "WHERE s.schedule_date BETWEEN ? AND ? AND s.status IN ('attended', 'completed') AND s.is_archived = 0 "
        "AND s.is_rescheduled = 0 ORDER BY s.schedule_date, s.start_time, s.id"_s,
        {portaljson::dateText(today.addDays(-1)), portaljson::dateText(today)});
    // The rows arrive by date and start time, so the registration numbers rise through each day.
    for (const QJsonObject &row : attended) {
        const QDate date = portaljson::dayOf(row.value(u"schedule_date"_s));
        const std::optional<QJsonObject> patient =
            db.row(u"SELECT id, nama_pasien, no_rm FROM patients WHERE id = ?"_s, {row.value(u"patient_id"_s).toInteger()});
        // A schedule whose patient cannot be found gets no visit and uses up no sequence number.
        if (!patient)
            continue;
        // The hour is the first two characters of the start time, so "09:00:00" gives 9.
        addVisit(db, date, row.value(u"start_time"_s).toString().left(2).toInt(), *patient,
                 row.value(u"service_name"_s).toString(), row.value(u"id"_s).toInteger(),
                 ++visitsPerDay[int(today.daysTo(date))]);
    }
}

void seedWaitlist(DemoSeeder &seeder)
{
    const struct
    {
        int patientIndex;
        QString serviceCode;
        int daysAgo;
        QString notes;
    } entries[] = {
        {45, u"TW01"_s, 12, u"Orang tua bisa Senin/Rabu sore"_s},
        {47, u"OT01"_s, 9, QString()},
        {50, u"FT01"_s, 5, u"Rujukan dokter tumbuh kembang"_s},
        {53, u"TP01"_s, 2, u"Prioritas pagi hari"_s},
    };
    int number = 0;
    for (const auto &entry : entries) {
        const QJsonObject patient = seeder.patient(entry.patientIndex);
        // The counter is still at its old value here, so the four entries are made at 9:15, 10:15,
        // 11:15 and 12:15 on their days. It goes up only in the code below.
        const QDateTime at = seeder.at(-entry.daysAgo, 9 + number, 15);
        // The code joins year, month and a running number: a first entry made in March 2026
        // becomes IND-2603-0001. The number does not restart with a new month, so the codes stay
        // unique as the table demands. An empty note is stored as a dash.
        seeder.db().insert(u"schedule_waitlist"_s,
                           {{u"waitlist_code"_s, u"IND-%1-%2"_s.arg(at.toString(u"yyMM"_s)).arg(++number, 4, 10, QLatin1Char('0'))},
                            {u"patient_id"_s, patient.value(u"id"_s).toInteger()},
                            {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
                            {u"patient_name_snapshot"_s, patient.value(u"nama_pasien"_s).toString()},
                            {u"service_code"_s, entry.serviceCode},
                            {u"service_name"_s, seeder.service(entry.serviceCode).value(u"service_name"_s).toString()},
                            {u"notes"_s, entry.notes.isEmpty() ? u"-"_s : entry.notes},
                            {u"status"_s, u"waiting"_s},
                            {u"created_at"_s, portaljson::dateTimeText(at)}});
    }
}

// A busy clinic over two years: every provider's hours from 08:00 to 17:00, Monday to Saturday
// (holidays closed), filled by weekly courses of twelve meetings until there are 30,000
// schedules. One prepared statement keeps the seed to a few seconds.
void seedLarge(DemoSeeder &seeder)
{
    // The total for the table, not the number to add: the count below starts with the rows that
    // seedMonth() left.
    constexpr int wanted = 30000;
    PortalDatabase &db = seeder.db();
    const QList<QJsonObject> therapists = db.rows(u"SELECT * FROM therapists ORDER BY id"_s);
    const QList<QJsonObject> services = db.rows(u"SELECT service_code, service_name, offering_type, session_count, "
                                                "components FROM services WHERE active = 1 ORDER BY id"_s);
    const qint64 patients = seeder.patientCount();
    // The key is the id as text, written here through a QVariant and looked up below with
    // QString::number(); both must give the same digits.
    QHash<QString, QList<QJsonObject>> servicesOf; // per therapist id, what they give
    for (const QJsonObject &therapist : therapists) {
        const QJsonArray codes =
            QJsonDocument::fromJson(therapist.value(u"service_codes"_s).toString().toUtf8()).array();
        for (const QJsonObject &service : services) {
            const QJsonArray components =
                QJsonDocument::fromJson(service.value(u"components"_s).toString().toUtf8()).array();
            // The same rule as in therapistFor(): a package belongs to whoever gives its first
            // component. Here every such therapist gets it, not just the first.
            const QString single = components.isEmpty()
                                       ? service.value(u"service_code"_s).toString()
                                       : components.first().toObject().value(u"service_code"_s).toString();
            if (codes.contains(single))
                servicesOf[therapist.value(u"id"_s).toVariant().toString()].append(service);
        }
    }
    // The occupied slots as therapist, date and two-digit hour, such as "3|" then the date and
    // "|08". The look-up in the loop must build exactly the same text, or a therapist would be
    // booked twice.
    QSet<QString> taken;
    for (const QJsonObject &row : db.rows(u"SELECT therapist_id, schedule_date, start_time FROM schedules"_s))
        taken.insert(u"%1|%2|%3"_s.arg(row.value(u"therapist_id"_s).toInteger())
                         .arg(row.value(u"schedule_date"_s).toString(), row.value(u"start_time"_s).toString().left(2)));
    QSet<QString> holidays;
    for (const QJsonObject &row : db.rows(u"SELECT holiday_date FROM schedule_holidays"_s))
        holidays.insert(row.value(u"holiday_date"_s).toString());

    QSqlQuery insert(db.connection());
    // The 17 placeholders are bound by position, so the value list below must keep the order of
    // the columns. Notes, plan and entry mode are the same for all rows and stand in the statement
    // itself.
    insert.prepare(u"INSERT INTO schedules (schedule_date, start_time, end_time, patient_id, no_rm, patient_name_snapshot, "
                   "service_code, service_name, therapist_id, therapist_name, provider_name, provider_profession, "
                   "session_no, session_target, status, notes, schedule_plan_id, entry_mode, created_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0, 'DIRECT', ?, ?)"_s);
    QHash<QString, int> sessions; // per patient and service: the meetings used so far
    QHash<int, QJsonObject> patientCache;
    qint64 count = db.count(u"schedules"_s);
    const QDate today = seeder.today();
    const QString created = portaljson::dateTimeText(seeder.at(-400, 8, 0));
    // The days run from a year back to a year ahead. All three loops test the count, so filling
    // stops exactly at the wanted total, or earlier in the range if the slots run out.
    for (QDate date = today.addDays(-365); count < wanted && date <= today.addDays(365); date = date.addDays(1)) {
        const int weekday = date.dayOfWeek();
        const QString day = portaljson::dateText(date);
        if (weekday == 7 || holidays.contains(day))
            continue;
        // Whole weeks since the start of the window, from 0 to 104. Divided by 12 below, it tells
        // which twelve-week round a day belongs to.
        const int week = int(today.addDays(-365).daysTo(date) / 7);
        const int dayOffset = int(today.daysTo(date));
        for (int t = 0; t < therapists.size() && count < wanted; ++t) {
            const QJsonObject &therapist = therapists.at(t);
            const qint64 therapistId = therapist.value(u"id"_s).toInteger();
            const QList<QJsonObject> offered = servicesOf.value(QString::number(therapistId));
            if (offered.isEmpty())
                continue;
            for (int hour = 8; hour <= 16 && count < wanted; ++hour) {
                if (taken.contains(u"%1|%2|%3"_s.arg(therapistId).arg(day).arg(hour, 2, 10, QLatin1Char('0'))))
                    continue;
                // The slot (therapist, weekday, hour) hosts one patient for twelve weeks at a time.
                const int slot = (t * 6 + weekday - 1) * 9 + (hour - 8);
                // Six weekdays and nine hours give each therapist 54 slot numbers of their own.
                // The second therapist (t = 1) on Tuesday at 10 has (6 + 1) * 9 + 2 = 65. In week
                // 15, round 1, that gives 65 * 37 + 331 = 2736, which with 500 patients is index
                // 236. There must be at least one patient, or the remainder divides by zero.
                const int patientIndex = int((qint64(slot) * 37 + qint64(week / 12) * 331) % patients);
                // Adding the round changes the service along with the patient: slot 65 in round 1
                // with four services offered takes index 66 % 4 = 2.
                const QJsonObject &service = offered.at((slot + week / 12) % offered.size());
                // The same patient returns week after week, so the record is fetched from the
                // seeder once and then reused.
                if (!patientCache.contains(patientIndex))
                    patientCache.insert(patientIndex, seeder.patient(patientIndex));
                const QJsonObject &patient = patientCache[patientIndex];
                // For today the hour is passed as 8, below the limit of 11, so this load stores
                // all of today's meetings as attended, whatever their hour.
                const QString status = seededStatus(dayOffset, dayOffset == 0 ? 8 : hour, seeder.pick(130));
                // Absences and cancellations use up no session and are stored with a null
                // session_no. Attended, sick, attended thus gives 1, null, 2. Future meetings do
                // count, as "scheduled" is not among the exceptions.
                const bool counts = status != u"permit"_s && status != u"sick"_s && status != u"no_show"_s &&
                                    status != u"cancelled"_s;
                const QString key = patient.value(u"no_rm"_s).toString() + u'|' + service.value(u"service_code"_s).toString();
                const bool package = service.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
                const QVariantList values = {
                    day,
                    clockText(hour),
                    clockText(hour + 1),
                    patient.value(u"id"_s).toInteger(),
                    patient.value(u"no_rm"_s).toString(),
                    patient.value(u"nama_pasien"_s).toString(),
                    service.value(u"service_code"_s).toString(),
                    service.value(u"service_name"_s).toString(),
                    therapistId,
                    therapist.value(u"therapist_name"_s).toString(),
                    therapist.value(u"therapist_name"_s).toString(),
                    therapist.value(u"profession"_s).toString(),
                    counts ? QVariant(++sessions[key]) : QVariant(),
                    package ? service.value(u"session_count"_s).toInteger() : 0,
                    status,
                    created,
                    created,
                };
                for (int i = 0; i < values.size(); ++i)
                    insert.bindValue(i, values.at(i));
                // A failed row ends the whole seed with the driver's message, instead of leaving a
                // gap that nobody notices.
                if (!insert.exec())
                    throw DatabaseError(insert.lastError().text().toStdString());
                ++count;
            }
        }
    }
}

void seed(DemoSeeder &seeder)
{
    PortalDatabase &db = seeder.db();
    // The clinic is closed on Sundays; the calendar page shows how to open them.
    ScheduleStore::setSundayEnabled(db, false);
    // Fills in providers for the therapists present by now, which the same statement in migration
    // 2 could not see on a fresh database. Existing links are ignored, so running it twice does no
    // harm. Therapist 5 gets employee number 2618100035 and staff id RM-PTG-005.
    db.exec(linkProviders);
    seedMonth(seeder);
    seedWaitlist(seeder);
    if (seeder.large())
        seedLarge(seeder);
}

} // namespace

// The one name here that other sources can link to; the rest sits in the unnamed namespace. The
// route registration and the seed are handed over as functions for the portal to call, while the
// list of migrations is built right away on each call.
PortalFamily schedulesFamily()
{
    return {u"schedules"_s, migrations(), SchedulesEndpoint::registerRoutes, seed};
}
