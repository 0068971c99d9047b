#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class PortalDatabase;

// The portal's rules for therapy schedules, shared by the endpoints and the seed: how a row reads
// for the program, the holiday shift, the Sunday rule, the check that a provider is not booked
// twice at once, and the session numbers of a patient's service.
namespace ScheduleStore {

// The archive interface that this portal speaks.
inline const QString archiveApiVersion = QStringLiteral("1.0.11");

// Statuses that do not use up a session of the package.
bool isAbsence(const QString &status);
bool isKnownStatus(const QString &status);

// The columns and joins of a schedule row as scheduleJson() reads it; append WHERE/ORDER.
QString rowSelect();
// A stored row (from rowSelect()) as the program reads it: effective status, locks, the holiday
// of its date, its replacement.
QJsonObject scheduleJson(const QJsonObject &row, const QDate &today);

// The holiday of a date, if it is one.
std::optional<QJsonObject> holidayOn(PortalDatabase &db, const QDate &date);
// Whether the year has the government's holiday list.
bool officialDataAvailable(PortalDatabase &db, int year);
bool sundayEnabled(PortalDatabase &db);
void setSundayEnabled(PortalDatabase &db, bool enabled);

struct ShiftedDate
{
    QDate date;
    QDate requested;
    std::optional<QJsonObject> holiday; // the holiday that moved the date
    bool shifted() const { return date != requested; }
    QJsonObject toJson() const;
};
// A date on a holiday moves to the same weekday of the following week, as often as needed.
ShiftedDate shiftPastHolidays(PortalDatabase &db, const QDate &requested);

// Refuses (PortalError 409) when the provider has another active schedule that overlaps the time
// on that date. Times are "HH:MM".
void checkProviderFree(PortalDatabase &db, qint64 providerId, const QDate &date, const QString &start,
                       const QString &end, qint64 exceptScheduleId = 0);
// Refuses (PortalError 422) a Sunday while Sunday scheduling is off.
void checkSunday(PortalDatabase &db, const QDate &date);

// Numbers the sessions of a patient's service again in date order; rows that do not use a
// session (absences, cancellations, rescheduled or archived rows) have none.
void renumberSessions(PortalDatabase &db, const QString &noRm, const QString &serviceCode);

// The provider options (therapists linked to the medical records) and one of them.
QList<QJsonObject> providers(PortalDatabase &db);
std::optional<QJsonObject> provider(PortalDatabase &db, qint64 id);

// Records a change of a schedule for the audit trail.
void recordEvent(PortalDatabase &db, qint64 scheduleId, const QString &action, const QString &employeeNo,
                 const QString &at, const QString &reason = {}, const QJsonObject &details = {});

// Archives a schedule with its reason and records it for the audit trail; session numbers are the
// caller's to renumber.
void archive(PortalDatabase &db, qint64 scheduleId, const QString &reason, const QString &employeeNo,
             const QString &at, const QJsonObject &details = {});

} // namespace ScheduleStore
