/*
 * Reads patient schedule rows, shapes them as JSON, checks whether a new time may be booked and
 * keeps session numbers in step. Rows fetched with rowSelect() are meant to go through
 * scheduleJson(), which derives states such as a missed or locked session that the table itself
 * does not hold. The checks report a refusal by throwing PortalError and otherwise return
 * silently, so they belong before a write. Session numbers are stored but derived from date,
 * status, archive and replacement flags, so renumberSessions() has to run after those change. All
 * state lives in the database; the functions share nothing else.
 */
#include "schedule_store.h"

#include "portal_database.h"
#include "portal_http.h"
#include "portal_json.h"

#include <QHash>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace ScheduleStore {

namespace {

// Indexed by month number minus one, so shownDate() must be given a valid date: an invalid QDate
// has month 0 and would read before the array.
const char16_t *const shortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                       u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};

// "19 Mar 2026", as the program writes dates.
QString shownDate(const QDate &date)
{
    return u"%1 %2 %3"_s.arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(shortMonths[date.month() - 1]))
        .arg(date.year());
}

// Stored times are "HH:MM" or "HH:MM:SS"; the program reads "HH:MM:SS" as a database would send it.
QJsonValue clock(const QJsonValue &stored)
{
    // A null or non-string value also becomes an empty text here and so leaves as JSON null.
    const QString text = stored.toString();
    if (text.isEmpty())
        return QJsonValue();
    // Five characters means the seconds are absent: "09:30" becomes "09:30:00", while "09:30:00"
    // passes through unchanged.
    return text.size() == 5 ? QJsonValue(text + u":00"_s) : QJsonValue(text);
}

bool flag(const QJsonValue &value)
{
    return portaljson::boolean(value);
}

// Rows that hold their provider's time: not archived, not replaced, not an absence.
const QString activeCondition =
    u"s.is_archived = 0 AND s.is_rescheduled = 0 AND s.status NOT IN ('cancelled', 'permit', 'sick', 'no_show')"_s;

} // namespace

// Takes the lower-case spelling only. The same three statuses are written out in activeCondition,
// so a new kind of absence has to be added in both places, or a provider's time and the session
// count will disagree.
bool isAbsence(const QString &status)
{
    return status == u"permit"_s || status == u"sick"_s || status == u"no_show"_s;
}

// "rescheduled" is not in the list because it is no stored status: scheduleJson() derives it from
// the is_rescheduled flag.
bool isKnownStatus(const QString &status)
{
    static const QStringList known = {u"scheduled"_s, u"attended"_s,  u"completed"_s, u"permit"_s,
                                      u"sick"_s,      u"no_show"_s,   u"cancelled"_s, u"replacement"_s};
    return known.contains(status);
}

// Ends after the joins with a trailing space, so a caller appends its own WHERE or ORDER BY, using
// the alias s for the schedule. The left joins keep rows that have no holiday or replacement, with
// nulls in those columns. Column names and aliases are the keys scheduleJson() looks up; renaming
// one here silently empties a field there.
QString rowSelect()
{
    return u"SELECT s.id, s.schedule_date, s.start_time, s.end_time, s.patient_id, s.no_rm, s.patient_name_snapshot, "
           "s.service_code, s.service_name, s.therapist_id, s.therapist_name, s.provider_name, s.provider_profession, "
           "s.session_no, s.session_target, s.status, s.status_note, s.notes, s.schedule_plan_id, s.is_rescheduled, "
           "s.is_history_locked, s.rescheduled_to_id, s.rescheduled_from_id, s.rescheduled_at, s.created_at, "
           "h.holiday_name AS holiday_name, h.holiday_type AS holiday_type, "
           "r.schedule_date AS replacement_date, r.start_time AS replacement_start "
           "FROM schedules s "
           "LEFT JOIN schedule_holidays h ON h.holiday_date = s.schedule_date "
           "LEFT JOIN schedules r ON r.id = s.rescheduled_to_id "_s;
}

// Expects a row with the columns of rowSelect(). The caller passes today's date, which decides
// what counts as past; nothing derived here is written back.
QJsonObject scheduleJson(const QJsonObject &row, const QDate &today)
{
    const QString status = row.value(u"status"_s).toString().toLower();
    const QDate date = portaljson::dayOf(row.value(u"schedule_date"_s));
    const bool rescheduled = flag(row.value(u"is_rescheduled"_s));
    // The replacement flag wins over the stored status. Only days strictly before today count as
    // missed: with today 19 March, a "scheduled" row of 18 March shows "no_show", one of 19 March
    // stays "scheduled". The stored value still goes out under "status".
    QString effective = status;
    if (rescheduled)
        effective = u"rescheduled"_s;
    else if (status == u"scheduled"_s && date.isValid() && date < today)
        effective = u"no_show"_s; // the day has passed without an attendance
    const bool attended = status == u"attended"_s || status == u"completed"_s;
    // Locked either by the stored flag or because an attended or completed session lies before
    // today, so a session attended today stays open until the day is over.
    const bool historyLocked =
        flag(row.value(u"is_history_locked"_s)) || (attended && date.isValid() && date < today);
    const qint64 sessionTarget = portaljson::integer(row.value(u"session_target"_s), 0);
    const QJsonValue sessionNo = row.value(u"session_no"_s);
    // True once the session number exceeds the target: with a target of 10, session 10 gives false
    // and session 11 true. A target of 0 means none is set, and a row without a number never
    // qualifies.
    const bool followUp = sessionTarget > 0 && sessionNo.isDouble() && sessionNo.toInteger() > sessionTarget;

    QJsonObject json{
        {u"id"_s, row.value(u"id"_s)},
        {u"schedule_date"_s, row.value(u"schedule_date"_s)},
        {u"start_time"_s, clock(row.value(u"start_time"_s))},
        {u"end_time"_s, clock(row.value(u"end_time"_s))},
        {u"no_rm"_s, row.value(u"no_rm"_s)},
        {u"patient_name_snapshot"_s, row.value(u"patient_name_snapshot"_s)},
        {u"patient_external_id"_s, row.value(u"patient_id"_s)},
        {u"service_code"_s, row.value(u"service_code"_s)},
        {u"package_service_code"_s, row.value(u"service_code"_s)},
        {u"service_name"_s, row.value(u"service_name"_s)},
        {u"therapist_employee_id"_s, row.value(u"therapist_id"_s)},
        {u"provider_name"_s, row.value(u"provider_name"_s)},
        {u"therapist_name"_s, row.value(u"therapist_name"_s)},
        {u"provider_profession"_s, row.value(u"provider_profession"_s)},
        {u"session_no"_s, sessionNo.isDouble() ? sessionNo : QJsonValue()},
        {u"session_target"_s, sessionTarget},
        {u"status"_s, status},
        {u"effective_status"_s, effective},
        {u"status_note"_s, row.value(u"status_note"_s).isString() ? row.value(u"status_note"_s) : QJsonValue(u""_s)},
        {u"notes"_s, row.value(u"notes"_s).isString() ? row.value(u"notes"_s) : QJsonValue(u""_s)},
        {u"schedule_plan_id"_s, portaljson::integer(row.value(u"schedule_plan_id"_s), 0)},
        {u"is_rescheduled"_s, rescheduled},
        {u"is_history_locked"_s, historyLocked},
        {u"has_replacement"_s, rescheduled && row.value(u"rescheduled_to_id"_s).isDouble()},
        {u"rescheduled_at"_s, row.value(u"rescheduled_at"_s)},
        {u"package_needs_followup"_s, followUp},
        {u"created_at"_s, row.value(u"created_at"_s)},
    };
    // This key is present either way, null without a replacement, whereas "holiday" below is left
    // out entirely on ordinary days.
    if (row.value(u"replacement_date"_s).isString())
        json.insert(u"rescheduled_to"_s, QJsonObject{{u"schedule_date"_s, row.value(u"replacement_date"_s)},
                                                     {u"start_time"_s, clock(row.value(u"replacement_start"_s))}});
    else
        json.insert(u"rescheduled_to"_s, QJsonValue());
    if (row.value(u"holiday_name"_s).isString())
        json.insert(u"holiday"_s, QJsonObject{{u"holiday_date"_s, row.value(u"schedule_date"_s)},
                                              {u"holiday_name"_s, row.value(u"holiday_name"_s)},
                                              {u"holiday_type"_s, row.value(u"holiday_type"_s)}});
    return json;
}

std::optional<QJsonObject> holidayOn(PortalDatabase &db, const QDate &date)
{
    return db.row(u"SELECT holiday_date, holiday_name, holiday_type FROM schedule_holidays WHERE holiday_date = ?"_s,
                  {portaljson::dateText(date)});
}

// Only a stored 1 counts as official.
bool officialDataAvailable(PortalDatabase &db, int year)
{
    return db.scalar(u"SELECT official FROM schedule_holiday_years WHERE year = ?"_s, {year}).toInt() == 1;
}

// Sunday scheduling is on unless a real boolean false is stored; a missing setting or one of
// another type counts as on.
bool sundayEnabled(PortalDatabase &db)
{
    const QJsonValue setting = db.setting(u"schedules"_s).toObject().value(u"sunday_enabled"_s);
    return setting.isBool() ? setting.toBool() : true;
}

void setSundayEnabled(PortalDatabase &db, bool enabled)
{
    // Reads the whole settings object first and changes one key, so that other keys under
    // "schedules" survive the write.
    QJsonObject settings = db.setting(u"schedules"_s).toObject();
    settings.insert(u"sunday_enabled"_s, enabled);
    db.setSetting(u"schedules"_s, settings);
}

QJsonObject ShiftedDate::toJson() const
{
    QJsonObject json{{u"shifted"_s, shifted()},
                     {u"shifted_from"_s, portaljson::dateText(requested)},
                     {u"date"_s, portaljson::dateText(date)}};
    // An explicit null tells the reader that no holiday was met.
    json.insert(u"holiday"_s, holiday ? QJsonValue(*holiday) : QJsonValue());
    return json;
}

// Moves a date on by whole weeks until it meets no holiday, at most eight times, which keeps the
// weekday. If Wednesday 25 March 2026 and 1 April are both holidays, the result is 8 April.
ShiftedDate shiftPastHolidays(PortalDatabase &db, const QDate &requested)
{
    ShiftedDate result{requested, requested, std::nullopt};
    // Holidays rarely stand a week apart; a few steps always reach a working day.
    for (int step = 0; step < 8; ++step) {
        const std::optional<QJsonObject> holiday = holidayOn(db, result.date);
        if (!holiday)
            break;
        // Keeps the first holiday met, the one on the requested date, even when later weeks are
        // holidays too.
        if (!result.holiday)
            result.holiday = holiday;
        result.date = result.date.addDays(7);
    }
    return result;
}

// Throws a 409 naming the earliest clashing schedule of the provider. start and end must be
// "HH:MM", since times are compared as text cut to five characters: an end of "10:00:00" would
// clash with a row starting at 10:00. exceptScheduleId leaves one row out, so that a schedule
// being changed does not clash with itself.
void checkProviderFree(PortalDatabase &db, qint64 providerId, const QDate &date, const QString &start,
                       const QString &end, qint64 exceptScheduleId)
{
    // Two spans overlap when each starts before the other ends, hence end is bound before start.
    // Against a stored 09:00-10:00, a request for 09:30-10:30 clashes, while 10:00-11:00 is free
    // because 10:00 is not later than 10:00.
    const std::optional<QJsonObject> clash = db.row(
        u"SELECT s.start_time, s.end_time, s.patient_name_snapshot, s.provider_name FROM schedules s "
        "WHERE s.therapist_id = ? AND s.schedule_date = ? AND s.id <> ? AND "_s +
            activeCondition +
            u" AND substr(s.start_time, 1, 5) < ? AND substr(s.end_time, 1, 5) > ? "
            "ORDER BY s.start_time LIMIT 1"_s,
        {providerId, portaljson::dateText(date), exceptScheduleId, end, start});
    if (!clash)
        return;
    // The single arg() call fills all places at once, so a percent sign and digit within a name is
    // not taken for a placeholder.
    throw PortalError(
        409, u"schedule_conflict"_s,
        u"Petugas %1 sudah terjadwal pada %2 pukul %3-%4 untuk pasien %5. Pilih jam atau petugas lain."_s.arg(
            clash->value(u"provider_name"_s).toString(), shownDate(date),
            clash->value(u"start_time"_s).toString().left(5), clash->value(u"end_time"_s).toString().left(5),
            clash->value(u"patient_name_snapshot"_s).toString()));
}

void checkSunday(PortalDatabase &db, const QDate &date)
{
    // Qt numbers Sunday as 7. The setting is read only when the date is a Sunday.
    if (date.dayOfWeek() != 7 || sundayEnabled(db))
        return;
    throw PortalError(422, u"sunday_disabled"_s,
                      u"%1 jatuh pada hari Minggu, sedangkan penjadwalan hari Minggu sedang NONAKTIF. Pilih hari Senin sampai Sabtu."_s
                          .arg(shownDate(date)));
}

// Recounts all sessions of one patient and service in order of date, start time and id. archive()
// does not call this, so an archived row keeps its number until the next recount.
void renumberSessions(PortalDatabase &db, const QString &noRm, const QString &serviceCode)
{
    // A recurring plan that opened or extends a package numbers within that package, from the
    // sessions the package had run before the plan; everything else counts the patient's service
    // as one line.
    const QList<QJsonObject> rows = db.rows(
        u"SELECT s.id, s.status, s.is_rescheduled, s.is_archived, s.session_no, "
        "coalesce(p.patient_service_id, 0) AS package_id, coalesce(p.sessions_completed_before, 0) AS base "
        "FROM schedules s LEFT JOIN schedule_plans p ON p.id = s.schedule_plan_id AND p.patient_service_id IS NOT NULL "
        "WHERE s.no_rm = ? AND s.service_code = ? "
        "ORDER BY s.schedule_date, substr(s.start_time, 1, 5), s.id"_s,
        {noRm, serviceCode});
    // Last number given out per package; key 0 holds the rows that belong to no package.
    QHash<qint64, qint64> numbers;
    for (const QJsonObject &row : rows) {
        const QString status = row.value(u"status"_s).toString();
        // The same test as activeCondition: a row that does not hold its provider's time does not
        // use up a session number either.
        const bool counts = row.value(u"is_archived"_s).toInteger() == 0 &&
                            row.value(u"is_rescheduled"_s).toInteger() == 0 && !isAbsence(status) &&
                            status != u"cancelled"_s;
        const QJsonValue current = row.value(u"session_no"_s);
        if (counts) {
            const qint64 package = row.value(u"package_id"_s).toInteger();
            auto it = numbers.find(package);
            // A package starts from its base on its first counted row: with a base of 4 its rows
            // get 5, 6, 7, while rows under key 0 start at 1. Later rows ignore their base.
            if (it == numbers.end())
                it = numbers.insert(package, package ? row.value(u"base"_s).toInteger() : 0);
            const qint64 number = ++it.value();
            // Rows whose number is already right are not written, so a repeated run changes
            // nothing.
            if (!current.isDouble() || current.toInteger() != number)
                db.exec(u"UPDATE schedules SET session_no = ? WHERE id = ?"_s, {number, row.value(u"id"_s).toInteger()});
        } else if (!current.isNull()) {
            db.exec(u"UPDATE schedules SET session_no = NULL WHERE id = ?"_s, {row.value(u"id"_s).toInteger()});
        }
    }
}

// Lists those active in both tables; a therapist without a schedule_providers row is left out. The
// id is the therapist's, the one checkProviderFree() compares with therapist_id. Name and
// profession are repeated under several keys.
QList<QJsonObject> providers(PortalDatabase &db)
{
    const QList<QJsonObject> rows = db.rows(
        u"SELECT t.id, t.therapist_name, t.profession, p.employee_no, p.rm_staff_type, p.rm_staff_id, p.position, "
        "p.unit_name FROM therapists t JOIN schedule_providers p ON p.therapist_id = t.id "
        "WHERE t.active = 1 AND p.active = 1 ORDER BY t.id"_s);
    QList<QJsonObject> options;
    options.reserve(rows.size());
    for (const QJsonObject &row : rows) {
        const QJsonValue name = row.value(u"therapist_name"_s);
        const QJsonValue profession = row.value(u"profession"_s);
        options.append({{u"id"_s, row.value(u"id"_s)},
                        {u"full_name"_s, name},
                        {u"employee_no"_s, row.value(u"employee_no"_s)},
                        {u"provider_display_name"_s, name},
                        {u"rm_staff_name"_s, name},
                        {u"profession"_s, profession},
                        {u"position"_s, row.value(u"position"_s)},
                        {u"provider_display_profession"_s, profession},
                        {u"rm_staff_profession"_s, profession},
                        {u"rm_staff_type"_s, row.value(u"rm_staff_type"_s)},
                        {u"rm_staff_id"_s, row.value(u"rm_staff_id"_s)},
                        {u"unit_name"_s, row.value(u"unit_name"_s)}});
    }
    return options;
}

// Searches the list of providers(), so an inactive provider gives nullopt just as an unknown id
// does.
std::optional<QJsonObject> provider(PortalDatabase &db, qint64 id)
{
    for (const QJsonObject &option : providers(db)) {
        if (option.value(u"id"_s).toInteger() == id)
            return option;
    }
    return std::nullopt;
}

// Appends one entry to the schedule's history; the details are stored as compact JSON text in a
// single column.
void recordEvent(PortalDatabase &db, qint64 scheduleId, const QString &action, const QString &employeeNo,
                 const QString &at, const QString &reason, const QJsonObject &details)
{
    db.insert(u"schedule_events"_s,
              {{u"schedule_id"_s, scheduleId},
               {u"action"_s, action},
               {u"employee_no"_s, employeeNo},
               {u"at"_s, at},
               {u"reason"_s, reason},
               {u"details"_s, QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))}});
}

// Marks the row instead of deleting it, so its history remains; with is_archived set, it no longer
// blocks the provider in checkProviderFree(). The event carries the same time and reason as the
// row.
void archive(PortalDatabase &db, qint64 scheduleId, const QString &reason, const QString &employeeNo,
             const QString &at, const QJsonObject &details)
{
    db.update(u"schedules"_s, scheduleId,
              {{u"is_archived"_s, 1},
               {u"archived_at"_s, at},
               {u"archive_reason"_s, reason},
               {u"archived_by"_s, employeeNo},
               {u"updated_at"_s, at}});
    recordEvent(db, scheduleId, u"archive"_s, employeeNo, at, reason, details);
}

} // namespace ScheduleStore
