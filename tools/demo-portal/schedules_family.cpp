#include "demo_seed.h"
#include "portal_families.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<PortalMigration> migrations = {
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
};

// The therapist who gives a service (the first component of a package).
QJsonObject therapistFor(DemoSeeder &seeder, const QString &serviceCode)
{
    const QJsonArray components = seeder.service(serviceCode).value(u"components"_s).toArray();
    const QString single =
        components.isEmpty() ? serviceCode : components.first().toObject().value(u"service_code"_s).toString();
    const QList<QJsonObject> therapists = seeder.db().rows(u"SELECT * FROM therapists ORDER BY id"_s);
    for (const QJsonObject &therapist : therapists)
        if (QJsonDocument::fromJson(therapist.value(u"service_codes"_s).toString().toUtf8()).array().contains(single))
            return therapist;
    return therapists.value(0);
}

// Yesterday's, today's and the next days' sessions; today's attended ones come with a visit.
void seed(DemoSeeder &seeder)
{
    struct Slot
    {
        int day;
        int hour;
        int patientIndex;
        QString serviceCode;
        QString status;
    };
    const QList<Slot> plan = {
        {-1, 9, 3, u"TW01"_s, u"attended"_s},        {-1, 10, 8, u"OT01"_s, u"attended"_s},
        {-1, 13, 14, u"FT01"_s, u"no_show"_s},       {0, 8, 2, u"TW01"_s, u"attended"_s},
        {0, 9, 5, u"KD01"_s, u"attended"_s},         {0, 9, 12, u"SI01"_s, u"attended"_s},
        {0, 10, 9, u"PKOT8"_s, u"attended"_s},       {0, 11, 20, u"TP01"_s, u"permit"_s},
        {0, 13, 4, u"PKTW8"_s, u"scheduled"_s},      {0, 14, 7, u"PKSI8"_s, u"scheduled"_s},
        {0, 15, 11, u"PKKOMBO12"_s, u"scheduled"_s}, {0, 16, 25, u"ED01"_s, u"scheduled"_s},
        {1, 9, 4, u"PKTW8"_s, u"scheduled"_s},       {1, 10, 30, u"OT01"_s, u"scheduled"_s},
        {1, 14, 7, u"PKSI8"_s, u"scheduled"_s},      {2, 9, 11, u"PKKOMBO12"_s, u"scheduled"_s},
        {2, 11, 33, u"FT01"_s, u"scheduled"_s},
    };
    PortalDatabase &db = seeder.db();
    QMap<int, int> visitsPerDay;
    for (const Slot &slot : plan) {
        const QJsonObject who = seeder.patient(slot.patientIndex);
        const QJsonObject what = seeder.service(slot.serviceCode);
        const QJsonObject therapist = therapistFor(seeder, slot.serviceCode);
        const QDate date = seeder.today().addDays(slot.day);
        const int target = static_cast<int>(portaljson::integer(what.value(u"session_count"_s), 1));
        const qint64 scheduleId = db.insert(
            u"schedules"_s,
            {{u"schedule_date"_s, portaljson::dateText(date)},
             {u"start_time"_s, u"%1:00"_s.arg(slot.hour, 2, 10, QLatin1Char('0'))},
             {u"end_time"_s, u"%1:00"_s.arg(slot.hour + 1, 2, 10, QLatin1Char('0'))},
             {u"patient_id"_s, who.value(u"id"_s).toInteger()},
             {u"no_rm"_s, who.value(u"no_rm"_s).toString()},
             {u"patient_name_snapshot"_s, who.value(u"nama_pasien"_s).toString()},
             {u"service_code"_s, slot.serviceCode},
             {u"service_name"_s, what.value(u"service_name"_s).toString()},
             {u"therapist_id"_s, therapist.value(u"id"_s).toInteger()},
             {u"therapist_name"_s, therapist.value(u"therapist_name"_s).toString()},
             {u"provider_name"_s, therapist.value(u"therapist_name"_s).toString()},
             {u"provider_profession"_s, therapist.value(u"profession"_s).toString()},
             {u"session_no"_s, target > 1 ? 1 + seeder.pick(target) : 1},
             {u"session_target"_s, target},
             {u"status"_s, slot.status},
             {u"notes"_s, QString()},
             {u"schedule_plan_id"_s, 0}});
        if (slot.status != u"attended"_s)
            continue;
        const int sequence = ++visitsPerDay[slot.day];
        const bool scanned = sequence % 2 == 1;
        db.insert(u"visits"_s,
                  {{u"tgl_kunjungan"_s, portaljson::dateText(date)},
                   {u"jam_kunjungan"_s, u"%1:%2"_s.arg(slot.hour - 1, 2, 10, QLatin1Char('0')).arg(50)},
                   {u"no_registrasi"_s,
                    u"REG-%1-%2"_s.arg(date.toString(u"yyMMdd"_s)).arg(sequence, 3, 10, QLatin1Char('0'))},
                   {u"patient_id"_s, who.value(u"id"_s).toInteger()},
                   {u"patient_name"_s, who.value(u"nama_pasien"_s).toString()},
                   {u"no_rm"_s, who.value(u"no_rm"_s).toString()},
                   {u"visit_type_label"_s, u"Kunjungan Terapi"_s},
                   {u"display_service"_s, what.value(u"service_name"_s).toString()},
                   {u"petugas_name"_s, u"Dimas Pratama"_s},
                   {u"status"_s, u"HADIR"_s},
                   {u"source_label"_s, scanned ? u"Scan Kartu"_s : u"Manual"_s},
                   {u"source_key"_s, scanned ? u"kip_scan"_s : u"manual"_s},
                   {u"schedule_id"_s, scheduleId}});
    }
}

} // namespace

PortalFamily schedulesFamily()
{
    // The schedule endpoints come with the scheduling issue; the dashboard counts today's
    // sessions from this table already.
    return {u"schedules"_s, migrations, nullptr, seed};
}
