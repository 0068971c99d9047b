#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The small value functions that the whole scheduling family shares: how the portal's loosely
// typed schedule values read, how a schedule's status is labelled and coloured, which row actions
// a schedule offers, and the month grid of the calendar. All of them are pure and never fail on
// odd values.
namespace schedules {

// ---- values -------------------------------------------------------------------------------------

// A number is truncated; anything else is read from its text as a whole number; null, unparsable
// text ("3.5", "abc") and out-of-range numbers give 0.
qint64 intValue(const QJsonValue &value);

// The first record whose "id" (a number, truncated, or a text that trimmed reads as a number)
// equals the id; none when the id is none or nothing matches.
std::optional<QJsonObject> findByInt(const QList<QJsonObject> &records, std::optional<qint64> id);
// The first record whose "service_code", as text, equals the code exactly.
std::optional<QJsonObject> findByString(const QList<QJsonObject> &records, const std::optional<QString> &code);

// YYYY-MM-DD, zero-padded (the year to four digits).
QString dayText(const QDate &date);
// HH:MM, zero-padded.
QString timeText(const QTime &time);
// The Indonesian day name of a date text ("Senin" … "Minggu"), "-" when it is no date.
QString dayNameId(const QJsonValue &dateText);
// The date (and time) of a date or date-time text; now when the value is null or no date.
QDateTime scheduleDate(const QJsonValue &value, const QDateTime &now = QDateTime::currentDateTime());
// The time of "08:30" or "08:30:00" from the first two parts; the fallback when there are fewer
// than two parts or one is not a whole number.
QTime scheduleTime(const QJsonValue &value, const QTime &fallback = QTime(8, 0));
// The first five characters of a time text ("08:30:00" -> "08:30"); shorter texts as they are;
// "-" when empty or null.
QString shortClock(const QJsonValue &value);
// A date text as a date; invalid when it is none. Accepts a date-time text too.
QDate dateOf(const QJsonValue &value);
// "Maret 2026".
QString monthTitle(int year, int month);
QString monthName(int month);
// 1 (Monday) … 7 (Sunday) to "Senin" … "Minggu".
QString weekdayName(int weekday);

// ---- statuses -----------------------------------------------------------------------------------

enum class PillTone { Neutral, Positive, Warning };

struct StatusStyle
{
    QString label;
    // Invalid when the row stays transparent.
    QColor rowColor;
    PillTone tone = PillTone::Neutral;
};

// The status key of a row: "effective_status" lowercased unless absent, empty or "-", else
// "status" lowercased, "-" when that is empty too.
QString statusKey(const QJsonObject &row);
// The label, row colour and pill of a status key (already lowercased).
StatusStyle statusStyle(const QString &key);
// The label of a raw status value: lowercased for the look-up; unknown values in upper case;
// "-" for null.
QString scheduleStatusText(const QJsonValue &status);
// The lines under a row's status pill (original status of a rescheduled row, its replacement,
// an automatic replacement, "Belum ada status kehadiran").
QStringList statusBlockLines(const QJsonObject &row);

// The status choices of the status dialog, in their order: code and label.
struct StatusChoice
{
    QString code;
    QString label;
};
const QList<StatusChoice> &statusChoices();
// The dialog's first choice for a record: its status when it is one of the choices, else
// "scheduled".
QString initialStatusChoice(const QJsonObject &record);
// Statuses of absence, which leave the package's sessions untouched.
bool isAbsenceStatus(const QString &code);

// ---- providers and sessions ---------------------------------------------------------------------

// The first present value of provider_display_name, rm_staff_name, full_name through compactName.
QString providerName(const QJsonObject &provider);
// The same with provider_display_profession, rm_staff_profession, profession, position.
QString providerProfession(const QJsonObject &provider);
// "Name · profession" of an option, as the schedule dialogs show a chosen provider.
QString providerLabel(const QJsonObject &provider);

// The id of a provider option (apiNumber, truncated; 0 when absent or unreadable).
qint64 providerId(const QJsonObject &provider);

// ---- pickers ------------------------------------------------------------------------------------

// Whether an option's searchable texts (joined by spaces, lowercased) contain the query (trimmed
// and lowercased); an empty query matches every option.
bool providerMatches(const QJsonObject &provider, const QString &query);
bool serviceMatches(const QJsonObject &service, const QString &query);
// Which form a picker serves: the schedule dialogs, or the recurring plan, whose pickers show a
// little less (a plan is made from the package and its sessions, not the price or the phone).
enum class PickerFor
{
    ScheduleDialog,
    RecurringPlan,
};

// The second line of a provider in its picker: profession, employee ID, the medical-records link
// and, in the schedule dialogs, the full name when it differs from the shown name.
QString providerSubtitle(const QJsonObject &provider, PickerFor use = PickerFor::ScheduleDialog);
// "type · offering · price" of a service in its picker; "offering · target N sesi" for a plan.
QString serviceSubtitle(const QJsonObject &service, PickerFor use = PickerFor::ScheduleDialog);
// "RM … · Telp … · PJ …" of a patient in the schedule patient picker; "RM … · PJ …" for a plan.
QString patientSubtitle(const QJsonObject &patient, PickerFor use = PickerFor::ScheduleDialog);
// "code · name" of a chosen service.
QString serviceLabel(const QJsonObject &service);

// The daily list's "Progress Sesi": the shown text, what a screen reader says, and whether it is
// the red follow-up warning.
struct SessionProgress
{
    QString text;
    QString accessibleText;
    bool followUp = false;
};
SessionProgress sessionProgress(const QJsonObject &row);
// The detail dialog's "Sesi": "-" for no session, "n" without a target, else "n/t".
QString detailSessionText(const QJsonObject &row);

// The text with "-" when blank, for the texts the forms keep ("notes", "status_note").
QString formText(const QJsonValue &value);

// The values the edit and reschedule forms start with, from a schedule record.
struct ScheduleFormValues
{
    QString serviceCode; // empty when blank or "-"
    qint64 providerId = 0;
    QDate date;
    QTime start;
    QTime end;
    QString notes; // empty when blank or "-"
};
ScheduleFormValues formValuesFrom(const QJsonObject &record, const QDateTime &now = QDateTime::currentDateTime());

// ---- row actions --------------------------------------------------------------------------------

enum class ScheduleAction { Edit, Status, Reschedule, ContinuePackage, StageValidation, Delete, ManagePatientSchedules };
enum class WaitlistAction { Schedule, Edit, Delete };

struct ActionEntry
{
    ScheduleAction action;
    QString label;
    bool enabled = true;
    bool separatorBefore = false;
};
// The entries of a daily row's action button (forMenu false) or its context menu (true).
QList<ActionEntry> scheduleActionEntries(const QJsonObject &row, bool forMenu);

struct WaitlistActionEntry
{
    WaitlistAction action;
    QString label;
    bool separatorBefore = false;
};
QList<WaitlistActionEntry> waitlistActionEntries();

// ---- the month calendar -------------------------------------------------------------------------

// What the calendar request tells about a month.
struct CalendarData
{
    QHash<QString, QJsonObject> holidays;
    QHash<QString, int> counts;
    bool officialDataAvailable = true;
    bool sundayEnabled = true;
};
// Reads the calendar answer's data. Absent lists give empty maps and absent flags true; a
// "holidays" that is not a list, or a holiday that is not an object, is refused with a StateError.
CalendarData readCalendarData(const QJsonObject &data);
// A flag that is true unless it holds exactly false.
bool trueUnlessFalse(const QJsonValue &value);

struct CalendarCell
{
    int day = 0; // 0: a blank cell before the first or after the last day
    QDate date;
    QString key;
    bool holiday = false;
    QString holidayLabel; // "LIBUR NASIONAL" or "CUTI BERSAMA"
    QString holidayName;
    int count = 0;
    bool today = false;
    bool sunday = false;
};

struct CalendarGrid
{
    int year = 0;
    int month = 0;
    int offset = 0; // blank cells before day 1 (Monday = 0)
    int days = 0;
    QList<CalendarCell> cells; // a multiple of seven
};
CalendarGrid calendarGrid(int year, int month, const CalendarData &data, const QDate &today);
// The short day names of the header, Monday first.
const QStringList &calendarHeader();
// The label of a holiday record by its type.
QString holidayLabel(const QJsonObject &holiday);
// The cell text under the number, without the holiday: "3 jadwal".
QString countText(int count);

// ---- the holiday shift --------------------------------------------------------------------------

// The message of the "Jadwal otomatis digeser" notice for a save answer's data; none when the
// portal did not move the date.
std::optional<QString> holidayShiftMessage(const QJsonObject &data);

// ---- the replacement after an absence -----------------------------------------------------------

// What the status save of a meeting (the record as it was) tells when the absence it recorded got
// no automatic replacement: the portal's "replacement_note", or, for an absence from a recurring
// plan that had none and got none, that it must be made by hand. None when a replacement was
// made or none was due.
std::optional<QString> missingReplacementMessage(const QJsonObject &record, const QString &status,
                                                 const QJsonObject &data);

// ---- a freed slot -------------------------------------------------------------------------------

// The place a schedule held, as the waitlist's schedule dialog takes it over.
struct FreedSlot
{
    QDate date;
    QTime start;
    QTime end;
    std::optional<qint64> providerId; // none when the schedule names no provider
};
// The slot of a schedule that was archived or moved away, while it still lies ahead (it starts
// after now); none for a slot that has begun or passed, or whose date or hours cannot be read.
std::optional<FreedSlot> freedSlot(const QJsonObject &schedule, const QDateTime &now);
// The waiting entry that a freed slot of this service could take: the first one (oldest first)
// whose service code equals the schedule's; none when nobody waits for it.
std::optional<QJsonObject> waitingEntryFor(const QList<QJsonObject> &waitlist, const QJsonObject &schedule);

} // namespace schedules
