/*
 * Turns the portal's loosely typed JSON for schedules, services, patients and providers into
 * dates, times, labels, colours, action lists and a month grid. Raw fields first pass through
 * small readers such as intValue, dateOf, scheduleTime and statusKey, and the later functions
 * build rows, messages and form values from those results. An unreadable value usually becomes a
 * default ("-", 0, an invalid date or a passed fallback); readCalendarData is the exception and
 * throws on a malformed holiday list. No state is kept between calls apart from a few constant
 * lists built on first use, and functions that depend on the current time or date take it as an
 * argument.
 */
#include "pages/schedules/schedule_values.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "core/state_error.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// A whole number the portal sent (checked by apiInt), or none when it sent none, or one beyond
// the range of a whole number.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // The lowest qint64 serves as the fallback handed to apiInt, so "nothing readable" can be told
    // apart from a real 0. A sent value equal to that lowest number would also read as none.
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 number = apiInt(value, none);
    return number == none ? std::nullopt : std::optional(number);
}

// The portal sends its flags as booleans, numbers or words.
bool readFlag(const QJsonValue &value)
{
    return apiBool(value);
}

// Indexed by QDate::dayOfWeek() minus one, so Monday has to stay first.
const char16_t *const dayNames[] = {u"Senin", u"Selasa", u"Rabu", u"Kamis", u"Jumat", u"Sabtu", u"Minggu"};
const char16_t *const monthNames[] = {u"Januari", u"Februari", u"Maret",     u"April",   u"Mei",      u"Juni",
                                      u"Juli",    u"Agustus",  u"September", u"Oktober", u"November", u"Desember"};

// Shared by both arrow lines of statusBlockLines, so a manual and an automatic replacement show
// date and start time in the same form.
QString replacementText(const QJsonObject &target)
{
    return fmtDate(target.value(u"schedule_date"_s)) + u' ' + shortClock(target.value(u"start_time"_s));
}

} // namespace

// Because 0 stands for absent as well as unreadable, callers treat values below 1 as "no id" or
// "no session". Where a real 0 must differ from nothing, wholeNumber is used instead.
qint64 intValue(const QJsonValue &value)
{
    if (value.isDouble())
        return apiInt(value, 0); // checked: a number beyond a whole number's range gives 0
    if (value.isNull() || value.isUndefined())
        return 0;
    // Text is parsed as a whole: "12" gives 12, while "3.5" fails and gives 0 rather than 3. A
    // JSON number 3.5 has already left through the branch above.
    bool ok = false;
    const qint64 number = plainText(value).toLongLong(&ok);
    return ok ? number : 0;
}

std::optional<QJsonObject> findByInt(const QList<QJsonObject> &records, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const QJsonObject &record : records) {
        // Reading through wholeNumber rather than intValue keeps a record without a readable id
        // from matching a search for id 0.
        const std::optional<qint64> recordId = wholeNumber(record.value(u"id"_s));
        if (recordId && *recordId == *id)
            return record;
    }
    return std::nullopt;
}

// The comparison neither trims nor folds case, so "A1" does not find "a1". With duplicate codes
// the first record in list order wins.
std::optional<QJsonObject> findByString(const QList<QJsonObject> &records, const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    for (const QJsonObject &record : records) {
        if (valueText(record.value(u"service_code"_s)) == *code)
            return record;
    }
    return std::nullopt;
}

// calendarGrid uses this text as the look-up key for holidays and counts, so changing the format
// would leave every calendar day without its holiday and count.
QString dayText(const QDate &date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString timeText(const QTime &time)
{
    return u"%1:%2"_s.arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Ten characters are the minimum for a date, and an eleventh must be a space or "T", so
// "2026-03-14x" is refused instead of being cut to a valid date. Impossible days such as
// "2026-02-30" also come back invalid, because QDate checks the calendar.
QDate dateOf(const QJsonValue &value)
{
    const QString text = valueText(value).trimmed();
    if (text.size() < 10)
        return {};
    // A date-time text ("2026-03-14 08:00:00" or with a "T") is read for its date part.
    if (text.size() > 10 && text.at(10) != u' ' && text.at(10) != u'T')
        return {};
    return QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
}

QString dayNameId(const QJsonValue &value)
{
    const QDate date = dateOf(value);
    return date.isValid() ? weekdayName(date.dayOfWeek()) : u"-"_s;
}

QString weekdayName(int weekday)
{
    return weekday >= 1 && weekday <= 7 ? QString::fromUtf16(dayNames[weekday - 1]) : u"-"_s;
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(monthNames[month - 1]) : QString();
}

QString monthTitle(int year, int month)
{
    return monthName(month) + u' ' + QString::number(year);
}

// Builds on dateOf for the day and then looks for a clock part separately, so a good date with a
// bad time still keeps its date.
QDateTime scheduleDate(const QJsonValue &value, const QDateTime &now)
{
    const QDate date = dateOf(value);
    if (!date.isValid())
        return now;
    const QString text = valueText(value).trimmed();
    // Index 10 is the separator, so the clock starts at 11 and takes eight characters:
    // "2026-03-14T08:30:00" yields "08:30:00". Seconds are required; "2026-03-14 08:30" fails the
    // format and falls through to midnight. Text after the seconds is ignored.
    if (text.size() > 11) {
        const QTime time = QTime::fromString(text.mid(11, 8), u"HH:mm:ss"_s);
        if (time.isValid())
            return QDateTime(date, time);
    }
    return QDateTime(date, QTime(0, 0));
}

// Passing an invalid QTime() as the fallback lets a caller detect an unreadable time, which
// freedSlot relies on; the forms pass a real hour instead.
QTime scheduleTime(const QJsonValue &value, const QTime &fallback)
{
    // Empty text splits into one empty part, so a blank value takes the fallback through the size
    // check. Parts after the second are not looked at: "08:30:xx" still gives 08:30.
    const QStringList parts = valueText(value).split(u':');
    if (parts.size() < 2)
        return fallback;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).trimmed().toInt(&hourOk);
    const int minute = parts.at(1).trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return fallback;
    const QTime time(hour, minute);
    // Whole numbers that are no time of day ("25:00") are as unreadable as words.
    return time.isValid() ? time : fallback;
}

// Cuts by position and does not parse, so words or malformed times pass through shortened. Use
// scheduleTime where a valid time is needed.
QString shortClock(const QJsonValue &value)
{
    const QString text = valueText(value);
    if (text.isEmpty())
        return u"-"_s;
    return text.size() >= 5 ? text.left(5) : text;
}

// ---- statuses -----------------------------------------------------------------------------------

QString statusKey(const QJsonObject &row)
{
    // The effective status takes precedence over the stored one, so a row stored as "scheduled"
    // can be shown as "no_show" or "rescheduled". statusBlockLines explains that difference to the
    // user.
    const QString effective = valueText(row.value(u"effective_status"_s)).trimmed();
    if (!effective.isEmpty() && effective != u"-"_s)
        return effective.toLower();
    const QString stored = valueText(row.value(u"status"_s)).trimmed();
    return stored.isEmpty() ? u"-"_s : stored.toLower();
}

// Matching is exact, so callers must lowercase the key first, as statusKey and scheduleStatusText
// do. An unknown key is still shown, in upper case and without a row colour, so a new portal
// status remains visible.
StatusStyle statusStyle(const QString &key)
{
    // The alpha makes the row colour translucent, so whatever is painted beneath it still shows
    // through; the cancelled colour below is opaque.
    const auto tinted = [](QRgb rgb, qreal opacity) {
        QColor color = QColor::fromRgb(rgb);
        color.setAlphaF(float(opacity));
        return color;
    };
    if (key == u"scheduled"_s)
        return {u"TERJADWAL"_s, QColor(), PillTone::Warning};
    if (key == u"attended"_s)
        return {u"HADIR"_s, tinted(0xB9E3C6, 0.52), PillTone::Positive};
    if (key == u"completed"_s)
        return {u"SELESAI"_s, tinted(0xB9E3C6, 0.52), PillTone::Positive};
    if (key == u"permit"_s)
        return {u"IZIN"_s, tinted(0xF7D2AA, 0.56), PillTone::Warning};
    if (key == u"sick"_s)
        return {u"SAKIT"_s, tinted(0xF3ACD1, 0.48), PillTone::Neutral};
    if (key == u"no_show"_s)
        return {u"TANPA KETERANGAN"_s, tinted(0xFFD8D3, 0.88), PillTone::Neutral};
    if (key == u"cancelled"_s)
        return {u"DIBATALKAN"_s, QColor(0xE7, 0xE3, 0xDB), PillTone::Neutral};
    if (key == u"replacement"_s)
        return {u"JADWAL PENGGANTI"_s, tinted(0x62BCE8, 0.33), PillTone::Neutral};
    if (key == u"rescheduled"_s)
        return {u"RESCHEDULE"_s, tinted(0xF7C843, 0.58), PillTone::Warning};
    return {key.toUpper(), QColor(), PillTone::Neutral};
}

QString scheduleStatusText(const QJsonValue &status)
{
    if (status.isNull() || status.isUndefined())
        return u"-"_s;
    return statusStyle(valueText(status).toLower()).label;
}

// Lines are appended in display order. The two replacement lines cannot both appear, since the key
// is either "rescheduled" or an absence. For example, an effective "rescheduled" with a stored
// "attended" gives "Status asal: HADIR", followed by the arrow line when the target is an object.
QStringList statusBlockLines(const QJsonObject &row)
{
    QStringList lines;
    const QString key = statusKey(row);
    const QJsonValue target = row.value(u"rescheduled_to"_s);
    if (key == u"rescheduled"_s) {
        const QString stored = compactName(row.value(u"status"_s)).toLower();
        // "scheduled" is the ordinary state before a move, so it is left out and only a different
        // stored status is mentioned.
        if (stored != u"scheduled"_s)
            lines.append(u"Status asal: "_s + scheduleStatusText(QJsonValue(stored)));
        if (target.isObject())
            lines.append(u"\u2192 "_s + replacementText(target.toObject()));
    }
    if (target.isObject() && isAbsenceStatus(key))
        lines.append(u"Pengganti otomatis \u2192 "_s + replacementText(target.toObject()));
    // Here the effective status says no-show while the stored one is still "scheduled", meaning
    // attendance was not recorded. A stored "no_show" gets no such line.
    if (key == u"no_show"_s && row.value(u"status"_s).toString() == u"scheduled"_s)
        lines.append(u"Belum ada status kehadiran"_s);
    return lines;
}

// Built once and returned by reference, so callers may hold the reference for the life of the
// program. "rescheduled" is absent here although statusStyle knows it.
const QList<StatusChoice> &statusChoices()
{
    static const QList<StatusChoice> choices = {
        {u"scheduled"_s, u"Terjadwal"_s}, {u"attended"_s, u"Hadir"_s},
        {u"completed"_s, u"Selesai"_s},   {u"permit"_s, u"Izin"_s},
        {u"sick"_s, u"Sakit"_s},          {u"no_show"_s, u"Tanpa Keterangan"_s},
        {u"cancelled"_s, u"Dibatalkan"_s}, {u"replacement"_s, u"Jadwal Pengganti"_s},
    };
    return choices;
}

// A record stored as "rescheduled" matches no choice and therefore starts at "scheduled".
QString initialStatusChoice(const QJsonObject &record)
{
    const QString status = valueText(record.value(u"status"_s)).toLower();
    for (const StatusChoice &choice : statusChoices()) {
        if (choice.code == status)
            return status;
    }
    return u"scheduled"_s;
}

// Expects the lowercased code. The same test decides which rows show an automatic replacement and
// which saves may be missing one, so adding a code here changes both.
bool isAbsenceStatus(const QString &code)
{
    return code == u"permit"_s || code == u"sick"_s || code == u"no_show"_s;
}

// ---- providers and sessions ---------------------------------------------------------------------

QString providerName(const QJsonObject &provider)
{
    return compactName(firstPresent(provider, {u"provider_display_name"_s, u"rm_staff_name"_s, u"full_name"_s}));
}

QString providerProfession(const QJsonObject &provider)
{
    return compactName(firstPresent(
        provider, {u"provider_display_profession"_s, u"rm_staff_profession"_s, u"profession"_s, u"position"_s}));
}

QString providerLabel(const QJsonObject &provider)
{
    return providerName(provider) + u" \u00B7 "_s + providerProfession(provider);
}

qint64 providerId(const QJsonObject &provider)
{
    return apiInt(provider.value(u"id"_s), 0);
}

// ---- pickers ------------------------------------------------------------------------------------

namespace {

// The fields are joined with spaces in key order before the search, so a query can run across
// neighbouring fields. With code "SI-01" and name "Terapi", "si-01 terapi" matches. Reordering the
// keys changes which such queries succeed.
bool matches(const QJsonObject &record, std::initializer_list<QString> keys, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    QStringList texts;
    for (const QString &key : keys)
        texts.append(valueText(record.value(key)));
    return texts.join(u' ').toLower().contains(needle);
}

} // namespace

bool providerMatches(const QJsonObject &provider, const QString &query)
{
    return matches(provider,
                   {u"full_name"_s, u"employee_no"_s, u"provider_display_name"_s, u"rm_staff_name"_s, u"profession"_s,
                    u"position"_s, u"provider_display_profession"_s, u"rm_staff_profession"_s, u"rm_staff_type"_s,
                    u"rm_staff_id"_s, u"unit_name"_s},
                   query);
}

bool serviceMatches(const QJsonObject &service, const QString &query)
{
    return matches(service, {u"service_code"_s, u"service_name"_s, u"service_type"_s, u"offering_type"_s}, query);
}

QString providerSubtitle(const QJsonObject &provider, PickerFor use)
{
    QString text = providerProfession(provider) + u" \u00B7 ID "_s + compactName(provider.value(u"employee_no"_s)) +
                   u" \u00B7 RME "_s + compactName(provider.value(u"rm_staff_type"_s)) + u' ' +
                   compactName(provider.value(u"rm_staff_id"_s));
    if (use == PickerFor::RecurringPlan)
        return text;
    // The full name is added only when it tells something new. The blank test is needed as well,
    // since an empty full name also differs from the shown name.
    const QString fullName = valueText(provider.value(u"full_name"_s));
    if (!fullName.trimmed().isEmpty() && fullName != providerName(provider))
        text += u" \u00B7 "_s + compactName(provider.value(u"full_name"_s));
    return text;
}

QString serviceSubtitle(const QJsonObject &service, PickerFor use)
{
    if (use == PickerFor::RecurringPlan)
        return compactName(service.value(u"offering_type"_s)) + u" \u00B7 target "_s +
               compactName(service.value(u"session_count"_s)) + u" sesi"_s;
    return compactName(service.value(u"service_type"_s)) + u" \u00B7 "_s +
           compactName(service.value(u"offering_type"_s)) + u" \u00B7 "_s + idr(service.value(u"base_price"_s));
}

QString patientSubtitle(const QJsonObject &patient, PickerFor use)
{
    if (use == PickerFor::RecurringPlan)
        return u"RM "_s + compactName(patient.value(u"no_rm"_s)) + u" \u00B7 PJ "_s +
               compactName(patient.value(u"display_guardian"_s));
    return u"RM "_s + compactName(patient.value(u"no_rm"_s)) + u" \u00B7 Telp "_s +
           compactName(patient.value(u"no_telp"_s)) + u" \u00B7 PJ "_s +
           compactName(patient.value(u"display_guardian"_s));
}

QString serviceLabel(const QJsonObject &service)
{
    return compactName(service.value(u"service_code"_s)) + u" \u00B7 "_s +
           compactName(service.value(u"service_name"_s));
}

// The follow-up flag is tested first and hides the session numbers entirely. Otherwise session 3
// with target 12 gives "Sesi 3/12" on screen and "Sesi 3 dari 12" for the screen reader.
SessionProgress sessionProgress(const QJsonObject &row)
{
    if (readFlag(row.value(u"package_needs_followup"_s)))
        return {u"PAKET HABIS \u00B7 TINDAK LANJUT"_s, u"Paket habis, perlu tindak lanjut"_s, true};
    // Only a missing or unreadable number gives "-"; a sent 0 is shown as "Sesi 0", whereas
    // detailSessionText shows "-" for it.
    const std::optional<qint64> number = wholeNumber(row.value(u"session_no"_s));
    if (!number)
        return {u"-"_s, u"Belum ada nomor sesi"_s, false};
    const QString n = QString::number(*number);
    const std::optional<qint64> target = wholeNumber(row.value(u"session_target"_s));
    // A target below 1 counts as no target, which avoids texts such as "Sesi 3/0".
    if (target && *target >= 1) {
        const QString t = QString::number(*target);
        return {u"Sesi "_s + n + u'/' + t, u"Sesi "_s + n + u" dari "_s + t, false};
    }
    return {u"Sesi "_s + n, u"Sesi "_s + n, false};
}

QString detailSessionText(const QJsonObject &row)
{
    const qint64 n = intValue(row.value(u"session_no"_s));
    const qint64 t = intValue(row.value(u"session_target"_s));
    if (n <= 0)
        return u"-"_s;
    if (t < 1)
        return QString::number(n);
    return QString::number(n) + u'/' + QString::number(t);
}

// Blank text and a lone "-" both become an empty string, so a display placeholder does not end up
// as form content. Other text is returned untrimmed, which keeps the spacing of notes.
QString formText(const QJsonValue &value)
{
    const QString text = valueText(value);
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == u"-"_s ? QString() : text;
}

// Without readable times the form opens on 08:00 to 09:00: the start uses scheduleTime's default
// and the end its own fallback. The code is trimmed in addition to formText because it is an
// identifier, unlike the notes.
ScheduleFormValues formValuesFrom(const QJsonObject &record, const QDateTime &now)
{
    ScheduleFormValues values;
    values.serviceCode = formText(record.value(u"service_code"_s)).trimmed();
    values.providerId = intValue(record.value(u"therapist_employee_id"_s));
    values.date = scheduleDate(record.value(u"schedule_date"_s), now).date();
    values.start = scheduleTime(record.value(u"start_time"_s));
    values.end = scheduleTime(record.value(u"end_time"_s), QTime(9, 0));
    values.notes = formText(record.value(u"notes"_s));
    return values;
}

// ---- row actions --------------------------------------------------------------------------------

QList<ActionEntry> scheduleActionEntries(const QJsonObject &row, bool forMenu)
{
    // A rescheduled row is locked in both places. For a row with only the history lock, the button
    // disables Edit, Status, Reschedule and Delete, while the menu leaves all four enabled.
    const bool rescheduled = readFlag(row.value(u"is_rescheduled"_s));
    // The button also honours the history lock; the menu leaves that to the portal.
    const bool locked = rescheduled || (!forMenu && readFlag(row.value(u"is_history_locked"_s)));
    const bool hasPlan = intValue(row.value(u"schedule_plan_id"_s)) >= 1;
    QList<ActionEntry> entries;
    entries.append({ScheduleAction::Edit, forMenu ? u"Edit Jadwal"_s : u"Edit"_s, !locked});
    // In the menu this entry stays enabled even for a rescheduled row, the one difference from the
    // other locked actions.
    entries.append({ScheduleAction::Status, u"Ubah Status"_s, forMenu || !locked});
    entries.append({ScheduleAction::Reschedule, u"Reschedule"_s, !locked});
    entries.append({ScheduleAction::ContinuePackage, forMenu ? u"Lanjut Paket / Pola Baru"_s : u"Lanjut Paket"_s,
                    true, true});
    // Depends only on the row belonging to a plan, not on the lock. A missing plan id reads as 0
    // and disables it.
    entries.append({ScheduleAction::StageValidation, u"Kirim ke Validasi"_s, hasPlan});
    if (forMenu)
        entries.append({ScheduleAction::ManagePatientSchedules, u"Pilih & arsipkan beberapa jadwal"_s, true});
    entries.append({ScheduleAction::Delete, forMenu ? u"Hapus Jadwal"_s : u"Hapus"_s, !locked});
    return entries;
}

QList<WaitlistActionEntry> waitlistActionEntries()
{
    return {{WaitlistAction::Schedule, u"Jadwalkan"_s},
            {WaitlistAction::Edit, u"Edit Inden"_s},
            {WaitlistAction::Delete, u"Hapus Inden"_s, true}};
}

// ---- the month calendar -------------------------------------------------------------------------

bool trueUnlessFalse(const QJsonValue &value)
{
    return !(value.isBool() && !value.toBool());
}

// The two lists are treated differently: a malformed holiday list stops the whole read, while a
// "schedule_counts" that is not an object is passed over and each day then counts 0.
CalendarData readCalendarData(const QJsonObject &data)
{
    CalendarData calendar;
    const QJsonValue holidays = data.value(u"holidays"_s);
    if (!holidays.isUndefined() && !holidays.isNull()) {
        if (!holidays.isArray())
            throw StateError(u"Data kalender dari server tidak dapat dibaca: daftar libur tidak sesuai."_s);
        const QJsonArray list = holidays.toArray();
        for (const QJsonValue &entry : list) {
            if (!entry.isObject())
                throw StateError(u"Data kalender dari server tidak dapat dibaca: data libur tidak sesuai."_s);
            const QJsonObject holiday = entry.toObject();
            // The trimmed text becomes the key without being parsed, so it meets a calendar cell
            // only when written as YYYY-MM-DD. An entry without a date is skipped, and of two
            // holidays on one date the later replaces the earlier.
            const QString date = valueText(holiday.value(u"holiday_date"_s)).trimmed();
            if (!date.isEmpty())
                calendar.holidays.insert(date, holiday);
        }
    }
    const QJsonValue counts = data.value(u"schedule_counts"_s);
    if (counts.isObject()) {
        const QJsonObject perDay = counts.toObject();
        calendar.counts.reserve(perDay.size());
        for (auto it = perDay.constBegin(); it != perDay.constEnd(); ++it) {
            const qint64 count = intValue(it.value());
            // Clamping happens in 64 bits before the narrowing cast, so 3000000000 becomes
            // 2147483647 instead of wrapping, and a negative count becomes 0.
            calendar.counts.insert(it.key(), int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
        }
    }
    calendar.officialDataAvailable = trueUnlessFalse(data.value(u"official_data_available"_s));
    calendar.sundayEnabled = trueUnlessFalse(data.value(u"sunday_enabled"_s));
    return calendar;
}

// Anything other than the exact "COLLECTIVE_LEAVE", including a missing type, is labelled as a
// national holiday.
QString holidayLabel(const QJsonObject &holiday)
{
    return holiday.value(u"holiday_type"_s).toString() == u"COLLECTIVE_LEAVE"_s ? u"CUTI BERSAMA"_s
                                                                                 : u"LIBUR NASIONAL"_s;
}

QString countText(int count)
{
    return QString::number(count) + u" jadwal"_s;
}

// Monday first, matching the offset computed in calendarGrid; the two must change together or the
// days stand under the wrong names.
const QStringList &calendarHeader()
{
    static const QStringList header = {u"Sen"_s, u"Sel"_s, u"Rab"_s, u"Kam"_s, u"Jum"_s, u"Sab"_s, u"Min"_s};
    return header;
}

CalendarGrid calendarGrid(int year, int month, const CalendarData &data, const QDate &today)
{
    CalendarGrid grid;
    grid.year = year;
    grid.month = month;
    const QDate first(year, month, 1);
    // A month such as 13 returns a grid with no cells, so a caller must not assume that at least
    // one week exists.
    if (!first.isValid())
        return grid;
    grid.offset = first.dayOfWeek() - 1;
    grid.days = first.daysInMonth();
    // Adding 6 before the whole-number division rounds up to full weeks. August 2026 starts on a
    // Saturday: offset 5 plus 31 days is 36, which becomes 42 cells. February 2027 starts on a
    // Monday and needs exactly 28.
    const int cellCount = (grid.offset + grid.days + 6) / 7 * 7;
    grid.cells.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        CalendarCell cell;
        // Converts the cell index to a day number. With offset 5, index 5 is day 1 and index 35 is
        // day 31; indexes 0 to 4 and 36 to 41 fall outside the month and keep the blank defaults.
        const int n = i + 1 - grid.offset;
        if (n >= 1 && n <= grid.days) {
            cell.day = n;
            cell.date = QDate(year, month, n);
            cell.key = dayText(cell.date);
            const auto holiday = data.holidays.constFind(cell.key);
            if (holiday != data.holidays.constEnd()) {
                cell.holiday = true;
                cell.holidayLabel = holidayLabel(*holiday);
                cell.holidayName = valueText(holiday->value(u"holiday_name"_s));
            }
            cell.count = data.counts.value(cell.key, 0);
            cell.today = cell.date == today;
            cell.sunday = cell.date.dayOfWeek() == 7;
        }
        grid.cells.append(std::move(cell));
    }
    return grid;
}

// ---- the holiday shift --------------------------------------------------------------------------

std::optional<QString> holidayShiftMessage(const QJsonObject &data)
{
    const QJsonValue shiftValue = data.value(u"holiday_shift"_s);
    if (!shiftValue.isObject())
        return std::nullopt;
    const QJsonObject shift = shiftValue.toObject();
    if (!readFlag(shift.value(u"shifted"_s)))
        return std::nullopt;
    QString text = fmtDate(shift.value(u"shifted_from"_s)) + u" merupakan tanggal merah pemerintah"_s;
    const QJsonValue holiday = shift.value(u"holiday"_s);
    if (holiday.isObject() && !holiday.toObject().isEmpty())
        text += u" ("_s + compactName(holiday.toObject().value(u"holiday_name"_s)) + u')';
    text += u". Jadwal dipindahkan ke hari yang sama pada minggu berikutnya: "_s + fmtDate(shift.value(u"date"_s)) +
            u'.';
    return text;
}

// ---- the replacement after an absence -----------------------------------------------------------

std::optional<QString> missingReplacementMessage(const QJsonObject &record, const QString &status,
                                                 const QJsonObject &data)
{
    // The portal's own note wins over every other condition, even when the status is no absence.
    const QString note = valueText(data.value(u"replacement_note"_s)).trimmed();
    if (!note.isEmpty() && note != u"-"_s)
        return note;
    // A replacement is due only for an absence within a plan that had no target before the save.
    // Status "sick" with plan 12, no "rescheduled_to" and no "replacement" in the answer gives the
    // manual-work message; with plan 0 it gives none.
    const bool due = isAbsenceStatus(status) && intValue(record.value(u"schedule_plan_id"_s)) > 0 &&
                     !record.value(u"rescheduled_to"_s).isObject();
    if (!due || data.value(u"replacement"_s).isObject())
        return std::nullopt;
    return u"Jadwal pengganti otomatis belum dibuat oleh server. Buat jadwal pengganti secara manual bila pasien tetap mengikuti paket."_s;
}

// ---- a freed slot -------------------------------------------------------------------------------

std::optional<FreedSlot> freedSlot(const QJsonObject &schedule, const QDateTime &now)
{
    FreedSlot slot;
    slot.date = dateOf(schedule.value(u"schedule_date"_s));
    // The invalid fallback is essential: the default 08:00 would offer an invented slot for a
    // schedule whose time cannot be read.
    slot.start = scheduleTime(schedule.value(u"start_time"_s), QTime());
    slot.end = scheduleTime(schedule.value(u"end_time"_s), QTime());
    // Validity is checked before the comparison with now, which needs a real date and start. An
    // end equal to or before the start is rejected, so a slot cannot run past midnight.
    if (!slot.date.isValid() || !slot.start.isValid() || !slot.end.isValid() || slot.end <= slot.start)
        return std::nullopt;
    // A slot that has begun can no longer be given to anyone.
    if (QDateTime(slot.date, slot.start) <= now)
        return std::nullopt;
    const qint64 provider = intValue(schedule.value(u"therapist_employee_id"_s));
    // 0 means no readable provider, so the optional stays empty rather than carrying an id that
    // belongs to nobody.
    if (provider > 0)
        slot.providerId = provider;
    return slot;
}

// Does no sorting: the oldest entry comes first only if the caller passes the list in that order.
std::optional<QJsonObject> waitingEntryFor(const QList<QJsonObject> &waitlist, const QJsonObject &schedule)
{
    const QString code = valueText(schedule.value(u"service_code"_s));
    // Without this exit, a schedule lacking a service code would match a waiting entry that lacks
    // one too.
    if (code.isEmpty())
        return std::nullopt;
    for (const QJsonObject &entry : waitlist) {
        const QString status = valueText(entry.value(u"status"_s));
        // An entry without a status counts as waiting; any other status than exactly "waiting"
        // excludes it.
        if ((status.isEmpty() || status == u"waiting"_s) && valueText(entry.value(u"service_code"_s)) == code)
            return entry;
    }
    return std::nullopt;
}

} // namespace schedules
