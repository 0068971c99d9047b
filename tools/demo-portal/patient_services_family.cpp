/*
 * Declares the tables for the services a patient takes, with their validations, decision requests
 * and pauses, and fills them with demo records. The rows refer to patients, services and invoices,
 * so those tables have to be there first. The seed turns short descriptions into full rows through
 * one insert routine, which also opens the validation of a draft; a partial unique index allows a
 * single pending one per service. Hand-picked records go in at both scales, and a generated spread
 * follows at the large one. Schema, routes and seed are handed to the portal as one unit.
 */
#include "demo_seed.h"
#include "patient_services_endpoint.h"
#include "portal_families.h"
#include "portal_json.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// A patient's service (a single service or a package) and its validation. A recurring plan opens
// both: the service waits in the "validation" status with one pending validation until staff confirm
// its price and what was paid; the confirmation links the payment's invoice and makes it active.
// A continuation is a new row whose previous_patient_service_id names the finished package.
const QList<PortalMigration> migrations = {
    {1,
     u"patient services and their validations"_s,
     {
         u"CREATE TABLE patient_services (id INTEGER PRIMARY KEY, "
         "patient_id INTEGER NOT NULL REFERENCES patients(id), no_rm TEXT NOT NULL, "
         "patient_name_snapshot TEXT NOT NULL, service_catalog_id INTEGER REFERENCES services(id), "
         "service_code TEXT NOT NULL, service_name TEXT NOT NULL, offering_type TEXT NOT NULL DEFAULT "
         "'SINGLE', "
         "package_no INTEGER NOT NULL DEFAULT 1 CHECK (package_no >= 1), "
         "previous_patient_service_id INTEGER REFERENCES patient_services(id), "
         "status TEXT NOT NULL DEFAULT 'validation' "
         "CHECK (status IN ('validation', 'active', 'completed', 'graduated', 'stopped')), "
         "started_at TEXT NOT NULL, sessions_target INTEGER NOT NULL CHECK (sessions_target > 0), "
         "sessions_completed_at_start INTEGER NOT NULL DEFAULT 0 CHECK (sessions_completed_at_start >= 0), "
         "service_price_snapshot REAL CHECK (service_price_snapshot >= 0), "
         "paid_amount REAL NOT NULL DEFAULT 0 CHECK (paid_amount >= 0), "
         "invoice_id INTEGER REFERENCES invoices(id), notes TEXT, "
         "version INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, validated_at TEXT, ended_at TEXT)"_s,
         u"CREATE INDEX patient_services_status ON patient_services (status, started_at)"_s,
         u"CREATE INDEX patient_services_patient ON patient_services (patient_id, service_code, package_no)"_s,
         u"CREATE TABLE patient_service_validations (id INTEGER PRIMARY KEY, "
         "patient_service_id INTEGER NOT NULL REFERENCES patient_services(id), "
         "status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'confirmed', 'cancelled')), "
         "suggested_price REAL, version INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, "
         "confirmed_at TEXT, confirmed_by INTEGER, confirmed_price REAL, confirmed_paid_amount REAL, "
         "invoice_id INTEGER REFERENCES invoices(id))"_s,
         u"CREATE INDEX patient_service_validations_status ON patient_service_validations (status, created_at)"_s,
         u"CREATE UNIQUE INDEX patient_service_validations_pending ON patient_service_validations "
         "(patient_service_id) WHERE status = 'pending'"_s,
     }},
    {2,
     u"follow-up of packages, the window of visits a record counts, and decision requests"_s,
     {
         // '' until someone decides; 'continued', 'graduated' or 'stopped' afterwards. "Due" is
         // not stored: it follows from the visits.
         u"ALTER TABLE patient_services ADD COLUMN follow_up_state TEXT NOT NULL DEFAULT ''"_s,
         u"ALTER TABLE patient_services ADD COLUMN follow_up_note TEXT"_s,
         u"ALTER TABLE patient_services ADD COLUMN tracking_from_date TEXT"_s,
         // A package that was closed keeps the visits up to this one; its successor counts the
         // visits after it, so that a day with both never counts one visit twice.
         u"ALTER TABLE patient_services ADD COLUMN counted_until_visit_id INTEGER"_s,
         u"ALTER TABLE patient_services ADD COLUMN counts_after_visit_id INTEGER"_s,
         u"ALTER TABLE patient_services ADD COLUMN source_system TEXT NOT NULL DEFAULT "
         "'ZADEDUDURO_SYSTEM_SCHEDULE'"_s,
         u"ALTER TABLE patient_services ADD COLUMN package_name TEXT"_s,
         u"ALTER TABLE patient_services ADD COLUMN updated_at TEXT"_s,
         u"CREATE TABLE patient_service_decisions (id INTEGER PRIMARY KEY, "
         "patient_service_id INTEGER NOT NULL REFERENCES patient_services(id), "
         "decision_type TEXT NOT NULL CHECK (decision_type IN ('REPLACE_SERVICE', 'GRADUATE_PATIENT', "
         "'DELETE_RECORD')), new_service_code TEXT, reason TEXT NOT NULL, "
         "status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected')), "
         "request_code TEXT NOT NULL UNIQUE, requested_by INTEGER, created_at TEXT NOT NULL, decided_at TEXT)"_s,
         u"CREATE INDEX patient_service_decisions_pending ON patient_service_decisions (patient_service_id) "
         "WHERE status = 'pending'"_s,
     }},
    {3,
     u"the stretches of visits a record that was stopped and set running again does not count"_s,
     {
         u"CREATE TABLE patient_service_pauses (id INTEGER PRIMARY KEY, "
         "patient_service_id INTEGER NOT NULL REFERENCES patient_services(id), "
         "after_visit_id INTEGER NOT NULL, until_visit_id INTEGER NOT NULL, "
         "CHECK (until_visit_id > after_visit_id))"_s,
         u"CREATE INDEX patient_service_pauses_service ON patient_service_pauses (patient_service_id)"_s,
     }},
};

// What varies between demo records; insertRecord derives the rest from the patient and the
// catalogue. The seeds fill it by position, so a field moved or put in between shifts the values
// after it. Days count back from the day of seeding.
struct RecordSeed
{
    int patientIndex;
    QString serviceCode;
    QString status; // stored status
    // Empty, 'continued', 'graduated' or 'stopped', and separate from the status: the first of two
    // packages is stored as 'completed' with 'continued' here, while the archived package is
    // 'completed' with nothing.
    QString followUp;
    int packageNo;
    int startedDaysAgo;
    int legacySessions;
    bool closed; // counts no visits of its own (its sessions are the baseline)
    QString source;
    double paid;
    std::optional<int> endedDaysAgo = std::nullopt;
};

// Writes one patient_services row and returns its id, which a successor needs as its previous
// record. Without that argument the column gets an invalid QVariant, the same value used for the
// other empty columns.
qint64 insertRecord(DemoSeeder &seeder, const RecordSeed &seed, const QVariant &previous = {})
{
    const QJsonObject patient = seeder.patient(seed.patientIndex);
    const QJsonObject service = seeder.service(seed.serviceCode);
    // Only a package takes its target from the catalogue's session_count; any other offering gets
    // 1. The lower bound of 1 also covers a package without a count, which toInteger reads as 0
    // and the CHECK on sessions_target would refuse.
    const bool package = service.value(u"offering_type"_s).toString() == u"PACKAGE"_s;
    const QDate started = seeder.today().addDays(-seed.startedDaysAgo);
    const QString created = portaljson::dateTimeText(QDateTime(started, QTime(9, 0)));
    // Name, record number and price are copied as they are now, so later edits of the patient or
    // the catalogue don't reach this row. A closed record gets counted_until_visit_id 0: SQLite
    // numbers visits from 1, so none lies at or below it and the baseline stands alone. A draft
    // keeps validated_at empty, in step with the pending validation opened below.
    const qint64 id = seeder.db().insert(
        u"patient_services"_s,
        {{u"patient_id"_s, patient.value(u"id"_s).toInteger()},
         {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
         {u"patient_name_snapshot"_s, patient.value(u"nama_pasien"_s).toString()},
         {u"service_catalog_id"_s, service.value(u"id"_s).toInteger()},
         {u"service_code"_s, seed.serviceCode},
         {u"service_name"_s, service.value(u"service_name"_s).toString()},
         {u"offering_type"_s, service.value(u"offering_type"_s).toString()},
         {u"package_no"_s, seed.packageNo},
         {u"previous_patient_service_id"_s, previous},
         {u"status"_s, seed.status},
         {u"follow_up_state"_s, seed.followUp},
         {u"started_at"_s, portaljson::dateText(started)},
         {u"tracking_from_date"_s, portaljson::dateText(started)},
         {u"ended_at"_s, seed.endedDaysAgo
                             ? QVariant(portaljson::dateText(seeder.today().addDays(-*seed.endedDaysAgo)))
                             : QVariant()},
         {u"sessions_target"_s,
          package ? std::max<qint64>(1, service.value(u"session_count"_s).toInteger()) : 1},
         {u"sessions_completed_at_start"_s, seed.legacySessions},
         {u"counted_until_visit_id"_s, seed.closed ? QVariant(0) : QVariant()},
         {u"service_price_snapshot"_s, service.value(u"base_price"_s).toDouble()},
         {u"paid_amount"_s, seed.paid},
         {u"source_system"_s, seed.source},
         {u"created_at"_s, created},
         {u"updated_at"_s, created},
         {u"validated_at"_s, seed.status == u"validation"_s ? QVariant() : QVariant(created)}});
    // Runs after the insert because the validation refers to the new row's id. It suggests the
    // same catalogue price as the snapshot and shares the creation time.
    if (seed.status == u"validation"_s)
        PatientServicesEndpoint::openValidation(seeder.db(), id, service.value(u"base_price"_s).toDouble(),
                                                created);
    return id;
}

// A record in every group: two drafts waiting for validation (both bought at the counter), running
// packages and a single service, one package whose eighth visit used it up (yellow, follow-up
// due), a package continued into its second, a graduate, stopped records, an archived package,
// and one request waiting at the approval centre.
void seedClinic(DemoSeeder &seeder)
{
    const QString schedule = u"ZADEDUDURO_SYSTEM_SCHEDULE"_s;
    insertRecord(seeder, {14, u"PKFT4"_s, u"validation"_s, {}, 1, 1, 0, false, schedule, 0});
    insertRecord(seeder, {9, u"PKOT8"_s, u"validation"_s, {}, 1, 0, 0, false, schedule, 0});
    // The patients family gives this patient eight PKTW8 visits, from 53 to 4 days ago, and all of
    // them come after this start. A start later than the first visit would leave sessions outside
    // the record's period.
    insertRecord(seeder, {4, u"PKTW8"_s, u"active"_s, {}, 1, 55, 0, false, schedule, 640000});
    // The first package ended 20 days ago with 8 sessions as its baseline, and its id is kept for
    // the successor. The second starts 19 days ago, so the visits seeded for 18, 11 and 4 days ago
    // fall in package 2 alone.
    const qint64 first = insertRecord(seeder, {7, u"PKSI8"_s, u"completed"_s, u"continued"_s, 1, 80, 8, true,
                                               u"LEGACY_MANUAL"_s, 1480000, 20});
    insertRecord(seeder,
                 {7, u"PKSI8"_s, u"active"_s, {}, 2, 19, 0, false, u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s, 740000},
                 first);
    const qint64 combo = insertRecord(
        seeder, {11, u"PKKOMBO12"_s, u"active"_s, {}, 1, 14, 0, false, u"REGISTER_PORTAL"_s, 1000000});
    insertRecord(seeder, {3, u"TW01"_s, u"active"_s, {}, 1, 20, 0, false, u"AUTO_VISIT_ROLLOVER"_s, 175000});
    insertRecord(seeder, {22, u"PKTW8"_s, u"graduated"_s, u"graduated"_s, 1, 70, 8, true,
                          u"ZADEDUDURO_SYSTEM"_s, 1280000, 6});
    insertRecord(seeder, {18, u"PKOT8"_s, u"stopped"_s, u"stopped"_s, 1, 60, 8, true, schedule, 1280000, 12});
    insertRecord(seeder, {25, u"FT01"_s, u"stopped"_s, {}, 1, 40, 2, true, u"LEGACY_MANUAL"_s, 185000, 25});
    insertRecord(seeder,
                 {30, u"PKFT4"_s, u"completed"_s, {}, 1, 90, 4, true, u"LEGACY_MANUAL"_s, 680000, 45});
    // Numbered from the same counter as the requests sent later, so codes never meet.
    const QDateTime asked = seeder.at(-1, 15, 20);
    // The number comes from a sequence kept per year, although the code shows the full day, so it
    // doesn't start again each morning. It is padded to four digits: 7 becomes 0007. request_code
    // is UNIQUE, so using a code twice fails.
    seeder.db().insert(
        u"patient_service_decisions"_s,
        {{u"patient_service_id"_s, combo},
         {u"decision_type"_s, u"REPLACE_SERVICE"_s},
         {u"new_service_code"_s, u"PKOT8"_s},
         {u"reason"_s, u"Evaluasi bulan pertama: fokus okupasi lebih dibutuhkan daripada wicara."_s},
         {u"status"_s, u"pending"_s},
         {u"request_code"_s,
          u"APR-LYN-%1-%2"_s.arg(asked.date().toString(u"yyyyMMdd"_s))
              .arg(seeder.db().nextSequence(u"patient_service_decision_%1"_s.arg(asked.date().year())), 4, 10,
                   QLatin1Char('0'))},
         {u"created_at"_s, portaljson::dateTimeText(asked)}});
}

// At the benchmark scale every third patient from the hundredth holds a record, spread over the
// groups as a busy clinic's are.
void seedLarge(DemoSeeder &seeder)
{
    const QStringList packages = {u"PKTW8"_s, u"PKOT8"_s, u"PKSI8"_s, u"PKFT4"_s};
    const QStringList singles = {u"TW01"_s, u"OT01"_s, u"FT01"_s};
    const int patients = static_cast<int>(seeder.patientCount());
    int n = 0;
    // Starting at 100 keeps clear of the patients in seedClinic, whose highest index is 30. With
    // 5000 patients the loop runs 1634 times, the last at index 4999.
    for (int index = 100; index < patients; index += 3, ++n) {
        // The last digit of n picks the group: 0 to 4 running packages, 5 a running single
        // service, 6 graduated, 7 stopped, 8 completed and continued, 9 a draft. For n = 16 that
        // is a graduated PKTW8 for the patient at index 148, started 122 days ago and ended 3 days
        // ago.
        const int kind = n % 10;
        const QString code = kind == 5 ? singles.at(n % singles.size()) : packages.at(n % packages.size());
        // Between 10 and 309 days, in steps of 7 that wrap at 300. The floor of 10 matters for the
        // closed groups, which end 1 to 3 days ago and could otherwise end before they began.
        // Drafts don't use it and start today.
        const int days = 10 + (n * 7) % 300;
        const QString source = n % 4 == 0 ? u"LEGACY_MANUAL"_s : u"ZADEDUDURO_SYSTEM_SCHEDULE"_s;
        if (kind <= 5)
            insertRecord(seeder, {index, code, u"active"_s, {}, 1, days, n % 9, false, source, 500000});
        else if (kind == 6)
            insertRecord(seeder,
                         {index, code, u"graduated"_s, u"graduated"_s, 1, days, 8, true, source, 1280000, 3});
        else if (kind == 7)
            insertRecord(seeder,
                         {index, code, u"stopped"_s, u"stopped"_s, 1, days, 3, true, source, 300000, 2});
        else if (kind == 8)
            insertRecord(seeder,
                         {index, code, u"completed"_s, u"continued"_s, 1, days, 8, true, source, 1280000, 1});
        else
            insertRecord(seeder, {index, code, u"validation"_s, {}, 1, 0, 0, false, source, 0});
    }
}

// The hand-picked records go in first at either scale, so the large set doesn't shift their ids.
void seed(DemoSeeder &seeder)
{
    seedClinic(seeder);
    if (seeder.large())
        seedLarge(seeder);
}

} // namespace

PortalFamily patientServicesFamily()
{
    // Patients and catalogue services have to be seeded before this seed runs, because it looks
    // both up and stores their ids as foreign keys.
    return {u"patient_services"_s, migrations, PatientServicesEndpoint::registerRoutes, seed};
}
