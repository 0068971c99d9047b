/*
 * Builds in memory the JSON that a test hands to its scripted portal. A payload function returns
 * only the inner data; the test wraps it with answer() and registers it under one of the endpoint
 * paths, or sends failure() for a refusal. The payloads deliberately mix numbers, numeric text and
 * absent keys, so the readers under test have to cope with each form. Everything is inline, which
 * lets several test programs or source files include the header without duplicate definitions.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Answers of the scheduling endpoints as the page and its dialogs meet them.
namespace schedulesfixture {

using namespace Qt::Literals::StringLiterals;

// The paths serve twice in the tests: to register a scripted answer and to look up the requests
// recorded for it, so both sides have to use the same constant.
inline const QString schedulesEndpoint = u"/api/v1/ms/schedules.php"_s;
inline const QString optionsEndpoint = u"/api/v1/ms/schedule-options.php"_s;
inline const QString patientsEndpoint = u"/api/v1/ms/schedule-patients.php"_s;
inline const QString waitlistEndpoint = u"/api/v1/ms/schedule-waitlist.php"_s;
inline const QString validationsEndpoint = u"/api/v1/ms/patient-service-validations.php"_s;

// Text that does not parse, or whose top level is no object, becomes an empty object without an
// error. A typing slip in a payload therefore shows up as missing rows in a test, not as a parse
// failure.
inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

inline QJsonObject answer(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

// Carries no data key. The HTTP status is not part of it: the caller chooses that separately, so
// the same refusal can travel with a 409 or with the default status.
inline QJsonObject failure(const QString &error, const QString &message)
{
    return {{u"ok"_s, false}, {u"error"_s, error}, {u"message"_s, message}};
}

// A day of three schedules: a plain one, an attended one of a recurring plan, and a rescheduled one.
inline QJsonObject dailyData()
{
    // The third row differs on purpose: it has no provider_name and no session numbers, and its
    // status is permit while effective_status says rescheduled.
    return json(R"({"rows":[
        {"id":41,"schedule_date":"2026-03-14","start_time":"08:00:00","end_time":"09:00:00","no_rm":"240004",
         "patient_name_snapshot":"Salsa Kusuma","service_code":"TW01","service_name":"Terapi Wicara",
         "therapist_employee_id":1,"provider_name":"Ayu Kartika, A.Md.TW","provider_profession":"Terapis Wicara",
         "session_no":3,"session_target":8,"status":"scheduled","notes":"Bawa buku latihan","schedule_plan_id":0},
        {"id":42,"schedule_date":"2026-03-14","start_time":"09:00:00","end_time":"10:00:00","no_rm":"240007",
         "patient_name_snapshot":"Arka Pratama","service_code":"OT01","service_name":"Okupasi Terapi",
         "therapist_employee_id":2,"provider_name":"Rizky Firmansyah, A.Md.OT","provider_profession":"Okupasi Terapis",
         "session_no":5,"session_target":8,"status":"attended","schedule_plan_id":7,"is_history_locked":true},
        {"id":43,"schedule_date":"2026-03-14","start_time":"10:00:00","end_time":"11:00:00","no_rm":"240015",
         "patient_name_snapshot":"Satria Hidayat","service_code":"FT01","service_name":"Fisioterapi Anak",
         "therapist_employee_id":3,"therapist_name":"Melati Anggraini","provider_position":"Fisioterapis",
         "status":"permit","effective_status":"rescheduled","is_rescheduled":true,
         "rescheduled_to":{"schedule_date":"2026-03-21","start_time":"10:00:00"},"holiday":{"holiday_name":"Contoh"}}
    ]})");
}

inline QJsonObject patientsPage(int page, int pages, int firstNumber, int count, int total)
{
    // The caller keeps count, total and pages consistent, as nothing is derived here. With
    // firstNumber 240001 and count 2 the rows are 240001 and 240002. The external ids restart at
    // 100 on each page, so only no_rm tells patients of different pages apart.
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const QString number = QString::number(firstNumber + i);
        rows.append(QJsonObject{{u"patient_name_snapshot"_s, QString(u"Pasien "_s + number)},
                                {u"no_rm"_s, number},
                                {u"total_schedules"_s, u"6"_s},
                                {u"upcoming_count"_s, 2},
                                {u"next_schedule_date"_s, u"2026-03-16"_s},
                                {u"latest_schedule_plan_id"_s, i % 2},
                                {u"patient_external_id"_s, 100 + i},
                                {u"service_code"_s, u"TW01"_s}});
    }
    return {{u"rows"_s, rows}, {u"total"_s, total}, {u"page"_s, page}, {u"pages"_s, pages}};
}

inline QJsonObject calendarData()
{
    // The counts come as text, as a number and as the unusable "x", so a reader must convert the
    // first and survive the last.
    return json(R"({
        "holidays":[{"holiday_date":"2026-03-19","holiday_name":"Hari Suci Nyepi","holiday_type":"NATIONAL_HOLIDAY"},
                    {"holiday_date":"2026-03-20","holiday_name":"Cuti Bersama Idul Fitri","holiday_type":"COLLECTIVE_LEAVE"}],
        "schedule_counts":{"2026-03-19":"2","2026-03-16":5,"2026-03-17":"x"},
        "official_data_available":true,"sunday_enabled":false})");
}

inline QJsonObject waitlistData()
{
    return json(R"({"rows":[{"id":5,"waitlist_code":"IND-2603-0005","patient_name_snapshot":"Naura Putri",
        "no_rm":"240051","service_code":"TW01","service_name":"Terapi Wicara","created_at":"2026-03-02 09:15:00",
        "notes":"-"}]})");
}

inline QJsonObject optionsData()
{
    // The second provider's id is text while the first one's is a number, and the service code
    // 0002 would lose its zeros if it were read as a number.
    return json(R"({
        "services":[{"service_code":"TW01","service_name":"Terapi Wicara","service_type":"Terapi Wicara",
                     "offering_type":"NON_PACKAGE","base_price":175000},
                    {"service_code":"0002","service_name":"Okupasi Terapi","service_type":"Okupasi Terapi",
                     "offering_type":"NON_PACKAGE","base_price":175000}],
        "providers":[{"id":1,"full_name":"Ayu Kartika, A.Md.TW","employee_no":"2618100015",
                      "profession":"Terapis Wicara","rm_staff_type":"TERAPIS","rm_staff_id":"TRP-001"},
                     {"id":"2","full_name":"Rizky Firmansyah","provider_display_name":"Rizky F., A.Md.OT",
                      "employee_no":"2618100031","profession":"Okupasi Terapis","rm_staff_type":"TERAPIS",
                      "rm_staff_id":"TRP-002"}]})");
}

} // namespace schedulesfixture
