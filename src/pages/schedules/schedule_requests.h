#pragma once

#include "core/api/api_client.h"
#include "core/api/json_body.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// The scheduling endpoints as the page and its dialogs call them, and the pure parts around them:
// the request bodies (in the order the portal documents them), the readers of the answers and
// the checks of a verified archive.
namespace schedules {

inline const QString schedulesPath = QStringLiteral("/api/v1/ms/schedules.php");
inline const QString optionsPath = QStringLiteral("/api/v1/ms/schedule-options.php");
inline const QString schedulePatientsPath = QStringLiteral("/api/v1/ms/schedule-patients.php");
inline const QString waitlistPath = QStringLiteral("/api/v1/ms/schedule-waitlist.php");
inline const QString validationsPath = QStringLiteral("/api/v1/ms/patient-service-validations.php");

// The archive interface this program verifies against.
inline const QString archiveApiVersion = QStringLiteral("1.0.11");

// ---- reading answers ----------------------------------------------------------------------------

// The answer's "data": absent or null is an empty object; anything else that is not an object is
// refused with a StateError.
QJsonObject answerData(const QJsonObject &answer);
// A list of records: absent or null is empty; a value that is not a list, or an entry that is not
// a record, is refused with a StateError. Every record is a copy of its own.
QList<QJsonObject> readRows(const QJsonValue &rows);

// One page of a paged schedule list, its numbers read with intValue; page and pages at least 1.
struct SchedulePage
{
    QList<QJsonObject> rows;
    qint64 total = 0;
    int page = 1;
    int pages = 1;
};
SchedulePage readSchedulePage(const QJsonObject &data);

struct ScheduleOptions
{
    QList<QJsonObject> services;
    QList<QJsonObject> providers;
};
ScheduleOptions readScheduleOptions(const QJsonObject &data);

// ---- requests -----------------------------------------------------------------------------------

// GET schedule-options: the services and the providers that schedules may name.
QCoro::Task<ScheduleOptions> loadScheduleOptions(ApiClient api);
// POST schedules.php; the answer's data (empty when absent).
QCoro::Task<QJsonObject> postSchedule(ApiClient api, JsonBody body);
// All schedules of a patient, a page of ten.
QCoro::Task<SchedulePage> loadPatientSchedules(ApiClient api, QString noRm, int page);
// The patient register as the schedule dialogs search it (page 1 only).
QCoro::Task<QList<QJsonObject>> searchSchedulePatients(ApiClient api, QString query, int limit);
// Hands a recurring plan to the patient-service validation queue.
QCoro::Task<void> stageExistingPlan(ApiClient api, qint64 planId);

// ---- request bodies -----------------------------------------------------------------------------

struct ScheduleSlot
{
    QDate date;
    QTime start;
    QTime end;
};

JsonBody directScheduleBody(const QJsonObject &patient, const QString &serviceCode, qint64 providerId,
                            const ScheduleSlot &slot, const QString &notes);
JsonBody waitlistScheduleBody(const QJsonObject &waitlist, qint64 providerId, const ScheduleSlot &slot,
                              const QString &notes);
JsonBody editScheduleBody(const QJsonObject &record, const QString &serviceCode, qint64 providerId,
                          const ScheduleSlot &slot, const QString &notes);
JsonBody rescheduleBody(const QJsonObject &record, qint64 providerId, const ScheduleSlot &slot,
                        const QString &reason);
JsonBody statusBody(const QJsonObject &record, const QString &status, const QString &note);
JsonBody deleteBody(const QJsonObject &record, const QString &reason);

// What stops the direct dialog from sending, or none.
std::optional<QString> directScheduleProblem(bool hasPatient, const QString &serviceCode,
                                             std::optional<qint64> providerId, const QTime &start,
                                             const QTime &end);

// ---- the verified archive -----------------------------------------------------------------------

// The delete answer's data says that exactly this one schedule was archived by interface 1.0.11.
bool archiveAnswerVerified(const QJsonObject &data);
// The archive status confirms that the schedule is no longer among the active ones.
bool archiveStatusVerified(const QJsonObject &data, qint64 scheduleId);
// A record's id as the archive check reads it (apiInt; 0 when absent or out of range).
qint64 archiveId(const QJsonValue &id);

// Archives one schedule with a reason and verifies twice that the portal did so; every failure,
// including an unverified answer, is an ApiException with the message to show.
// Gives the verified answer's data.
QCoro::Task<QJsonObject> archiveSchedule(ApiClient api, QJsonObject record, QString reason);

} // namespace schedules
