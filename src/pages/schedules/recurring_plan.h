#pragma once

#include "core/api/json_body.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// The pure rules of a recurring plan ("Jadwal Tetap"): the weekly pattern as the dialog keeps it,
// the checks before it is sent, the request body, the report of the portal's answer, and the
// expansion of the pattern into dated sessions that the preview shows before saving.
namespace schedules {

inline const QString reusePrevious = QStringLiteral("reuse_previous");
inline const QString newPattern = QStringLiteral("new_pattern");
inline const QString currentPackage = QStringLiteral("current_package");
inline constexpr int maxRecurringSlots = 6;

// One weekly meeting of the pattern.
struct RecurringSlotDraft
{
    int weekday = 1; // 1 Monday … 7 Sunday
    QString componentServiceCode;
    std::optional<qint64> providerId;
    QTime start{8, 0};
    QTime end{9, 0};

    bool operator==(const RecurringSlotDraft &) const = default;
};

// "8:5" reads as 08:05; fewer than two parts, a part that is no whole number, or an hour or
// minute out of range gives the fallback.
QTime readRecurringTime(const QJsonValue &value, const QTime &fallback);
// The date itself, or the first of the six following days whose weekday one of the slots has.
QDate nextMatchingStart(const QDate &date, const QList<RecurringSlotDraft> &pattern);
// The weekday of the date, Monday instead of a Sunday while Sunday is off.
int defaultWeekday(const QDate &date, bool sundayEnabled);
// The weekday a new meeting proposes: the day after the last slot's (Sunday wraps to Monday),
// or the start date's; Monday instead of Sunday while Sunday is off.
int nextSlotWeekday(const QList<RecurringSlotDraft> &pattern, const QDate &startDate, bool sundayEnabled);
// The previous pattern's usable entries as slots, at most six: entries with a weekday outside 1
// to 7, a Sunday while Sunday is off, or an empty component are left out.
QList<RecurringSlotDraft> slotsFromPattern(const QJsonObject &pattern, bool sundayEnabled);

// A whole number typed into a field (blanks around it allowed), else none.
std::optional<int> strictInt(const QString &text);

// "Akan dibuat 5 sesi berikutnya, mulai dari sesi 4 sampai sesi 8."
QString recurringSummary(const QString &completed, const QString &target);

// What the dialog knows when it checks a plan before sending it.
struct RecurringPlanInput
{
    bool hasPatient = false;
    QString serviceCode;
    bool hasContext = false;
    QString completed;
    QString target;
    bool continuation = false;
    bool supportsContinuation = false;
    bool supportsValidationDrafts = false;
    bool reuseLocked = false;
    bool hasPreviousPattern = false;
    QDate startDate;
    QList<RecurringSlotDraft> pattern;
};
// The first problem in the order the dialog checks them, or none.
std::optional<QString> recurringPlanProblem(const RecurringPlanInput &input);

struct RecurringRequest
{
    QString noRm; // the patient's no_rm as it came
    QJsonValue noRmValue;
    QString serviceCode;
    QDate startDate;
    int completed = 0;
    int target = 1;
    QString notes;
    bool continuation = false;
    QString continuationMode;
    bool linkExisting = false;
    QJsonValue existingPatientServiceId;
    QJsonValue previousPatientServiceId;
    QJsonValue previousPatternId;
    QString requestKey;
    QList<RecurringSlotDraft> pattern;
};
JsonBody recurringBody(const RecurringRequest &request);

// The request key of one recurring dialog, which the portal keeps like an Idempotency-Key: a
// random UUID, sent again with a repeated attempt of the same plan (its answer may have been lost
// after the plan was made), and replaced when the plan changes after the portal refused the last
// attempt, since the portal refuses one key with another plan.
class RecurringRequestKey
{
public:
    RecurringRequestKey();
    const QString &current() const { return m_key; }
    // The key for an attempt with this content (the request body without its key).
    QString keyFor(const QByteArray &content);
    // The portal refused the last attempt: nothing was made under its key.
    void refused() { m_refused = true; }

private:
    QString m_key;
    QByteArray m_content;
    bool m_refused = false;
};

// Whether the answer's data confirms that a continuation was applied.
bool continuationConfirmed(const QJsonObject &data);
// The text of "Jadwal berhasil dibuat".
QString recurringResultText(const QJsonObject &data, int completed, int target);

// ---- the expansion and its preview --------------------------------------------------------------

struct PlannedSession
{
    QDate date;
    QDate plannedDate; // the holiday it moved from, else the date itself
    int slotIndex = 0;
    int sessionNo = 0;
    bool shifted() const { return date != plannedDate; }
};

// Day by day from the start date, every meeting of the pattern on that weekday (earlier start
// first, then pattern order) takes the next session number until the target. A meeting on a
// holiday is held on the same weekday of the next week, in place of that week's meeting, so the
// plan runs a week longer; a second holiday pushes it again. The portal expands the same way.
// Searches at most 1095 days from the start.
QList<PlannedSession> expandRecurringPlan(const QDate &start, const QList<RecurringSlotDraft> &pattern, int completed,
                                          int target, const QSet<QDate> &holidays);

// A clash of a planned session with a schedule the provider already has.
struct PreviewClash
{
    QString time;    // "09:00-10:00"
    QString patient; // patient_name_snapshot
};

struct PreviewRow
{
    PlannedSession session;
    QString holidayName; // of the holiday it moved from
    bool sundayOff = false;
    QList<PreviewClash> clashes;
};

struct RecurringPreview
{
    QList<PreviewRow> rows;
    int shifted = 0;
    int sundays = 0;
    int clashes = 0;
    bool complete = true; // the plan fits in the search horizon
    QList<int> unlistedYears; // years of the plan without an official holiday list
};

// The preview of the sessions: holidays (date text → name) from the portal's calendar, the
// provider's active schedules of those dates (daily list rows) and the Sunday setting.
RecurringPreview buildRecurringPreview(const QList<PlannedSession> &sessions, const QList<RecurringSlotDraft> &pattern,
                                       const QHash<QString, QString> &holidayNames, bool sundayEnabled,
                                       const QList<QJsonObject> &booked);
// The months (year * 12 + month - 1) that the sessions and their moved-from dates touch.
QList<int> previewMonths(const QDate &start, const QList<PlannedSession> &sessions);
// The years that the sessions (or the dates they moved from) fall in and that have no official
// holiday list, in order: their holidays are unknown, so neither the preview nor the portal moves
// a meeting off them.
QList<int> yearsWithoutHolidayList(const QList<PlannedSession> &sessions, const QSet<int> &unlisted);
// "Tahun 2028 belum memiliki daftar libur resmi …" for those years; empty when there are none.
QString unlistedYearsText(const QList<int> &years);
// Whether a daily-list row holds its provider's time (not archived away, not replaced, not an
// absence or cancellation).
bool holdsProviderTime(const QJsonObject &row);

// Where the portal's answer ("schedules" of the save answer) differs from the preview, in
// Indonesian lines; empty when both agree.
QStringList previewDifferences(const QList<PlannedSession> &preview, const QJsonObject &answer);

} // namespace schedules
