/*
 * Turns the weekly pattern of a recurring plan into checked input, a request body and dated
 * sessions, without widgets or network calls. Slots are read from an earlier pattern or proposed
 * one by one, checked by recurringPlanProblem() and written by recurringBody(). For the preview,
 * expandRecurringPlan() produces the sessions, and buildRecurringPreview() refers back to the
 * pattern through each session's slot index, so both need the same pattern in the same order.
 * After saving, the portal's answer is put into words and compared with the preview by date.
 */
#include "pages/schedules/recurring_plan.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/schedules/schedule_values.h"

#include <QJsonArray>
#include <QMap>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// Bounds the expansion when the target cannot be reached, for instance when no slot has a valid
// weekday. The loop includes both ends, so 1096 dates are tried.
constexpr int horizonDays = 1095;

// Unreadable text counts as 0, so the summary can always be worded; recurringPlanProblem() uses
// strictInt() and refuses such text.
int lenientInt(const QString &text)
{
    return strictInt(text).value_or(0);
}

// A whole number from a number or a numeric text (its integer part, checked by apiInt), else
// none.
std::optional<qint64> wholeOf(const QJsonValue &value)
{
    // The smallest qint64 marks "no number", so that a real 0 or -1 is still told apart from a
    // missing value.
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 number = apiInt(value, none);
    return number == none ? std::nullopt : std::optional(number);
}

// Minutes since midnight, seconds dropped: 08:30 gives 510.
int minutes(const QTime &time)
{
    return time.hour() * 60 + time.minute();
}

} // namespace

std::optional<int> strictInt(const QString &text)
{
    // toInt() clears the flag for empty text, for "3.5" and for numbers beyond the range of int,
    // so these all give none.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QTime readRecurringTime(const QJsonValue &value, const QTime &fallback)
{
    // A value that is no string becomes empty text, which splits into a single part and so gives
    // the fallback. Parts after the second are ignored: "08:30:45" reads as 08:30.
    const QStringList parts = (value.isString() ? value.toString() : QString()).split(u':');
    if (parts.size() < 2)
        return fallback;
    const std::optional<int> hour = strictInt(parts.at(0));
    const std::optional<int> minute = strictInt(parts.at(1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return fallback;
    return QTime(*hour, *minute);
}

QDate nextMatchingStart(const QDate &date, const QList<RecurringSlotDraft> &pattern)
{
    if (pattern.isEmpty())
        return date;
    // Step 0 is the date itself. From a Wednesday with slots on Monday and Friday, steps 0 and 1
    // match nothing and step 2 returns the Friday.
    for (int step = 0; step < 7; ++step) {
        const QDate day = date.addDays(step);
        for (const RecurringSlotDraft &slot : pattern)
            if (slot.weekday == day.dayOfWeek())
                return day;
    }
    // Seven steps cover every weekday, so a valid date gets here only if no slot has a weekday
    // from 1 to 7.
    return date;
}

int defaultWeekday(const QDate &date, bool sundayEnabled)
{
    const int weekday = date.dayOfWeek();
    return weekday == 7 && !sundayEnabled ? 1 : weekday;
}

int nextSlotWeekday(const QList<RecurringSlotDraft> &pattern, const QDate &startDate, bool sundayEnabled)
{
    // Goes by the slot last in the list, not by the latest weekday. The remainder wraps the week:
    // 6 gives 7, and 7 gives 0 + 1 = 1. After a Saturday with Sunday off, the 7 then becomes 1.
    int weekday = pattern.isEmpty() ? startDate.dayOfWeek() : pattern.last().weekday % 7 + 1;
    if (weekday == 7 && !sundayEnabled)
        weekday = 1;
    return weekday;
}

QList<RecurringSlotDraft> slotsFromPattern(const QJsonObject &previous, bool sundayEnabled)
{
    QList<RecurringSlotDraft> made;
    for (const QJsonValue &entry : previous.value(u"slots"_s).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject slot = entry.toObject();
        // A missing or unreadable weekday becomes 0, which the range check below leaves out.
        const qint64 weekday = wholeOf(slot.value(u"weekday"_s)).value_or(0);
        // The code may be a text or a number, 12 being kept as "12". Other types give empty text,
        // and the entry is skipped.
        const QJsonValue code = slot.value(u"component_service_code"_s);
        const QString component = code.isString() ? code.toString()
                                  : code.isDouble() ? QString::number(code.toDouble())
                                                    : QString();
        if (weekday < 1 || weekday > 7 || (weekday == 7 && !sundayEnabled) || component.isEmpty())
            continue;
        RecurringSlotDraft draft;
        draft.weekday = int(weekday);
        draft.componentServiceCode = component;
        // A missing provider does not drop the entry; the slot is kept without one, and
        // recurringPlanProblem() refuses the plan until it is filled in.
        draft.providerId = wholeOf(slot.value(u"provider_employee_id"_s));
        // Each time falls back on its own, so a start of 10:00 with an unreadable end gives 10:00
        // to 09:00. recurringPlanProblem() catches that order.
        draft.start = readRecurringTime(slot.value(u"start_time"_s), QTime(8, 0));
        draft.end = readRecurringTime(slot.value(u"end_time"_s), QTime(9, 0));
        made.append(draft);
        // Counts accepted slots, so skipped entries do not use up places.
        if (made.size() == maxRecurringSlots)
            break;
    }
    return made;
}

QString recurringSummary(const QString &completed, const QString &target)
{
    const int c = lenientInt(completed);
    const int t = lenientInt(target);
    // The count is held at 0 when more sessions are completed than targeted: 9 of 8 gives 0, not
    // -1.
    QString text = u"Akan dibuat %1 sesi berikutnya, mulai dari sesi %2"_s.arg(c < t ? t - c : 0).arg(c + 1);
    if (t >= 1)
        text += u" sampai sesi %1"_s.arg(t);
    return text + u'.';
}

std::optional<QString> recurringPlanProblem(const RecurringPlanInput &input)
{
    if (!input.hasPatient || input.serviceCode.isEmpty())
        return u"Pilih pasien dan layanan terlebih dahulu."_s;
    if (!input.hasContext)
        return u"Konteks penjadwalan belum berhasil dibaca."_s;
    const std::optional<int> c = strictInt(input.completed);
    const std::optional<int> t = strictInt(input.target);
    // Both numbers must be present before they are dereferenced, here and in the comparison below.
    if (!c || !t || *c < 0 || *t < 1)
        return u"Jumlah sesi berjalan dan target sesi tidak valid."_s;
    if (*t < *c)
        return u"Sesi berjalan tidak boleh melebihi target."_s;
    if (input.continuation && (!input.supportsContinuation || !input.supportsValidationDrafts))
        return u"Backend belum mendukung perpanjangan + draf validasi secara aman. Perbarui Core API sesuai docs/ALUR_BARU_DAN_KONTRAK_API.md terlebih dahulu; permintaan tidak dikirim."_s;
    if (input.reuseLocked && !input.hasPreviousPattern)
        return u"Pola jadwal lama belum tersedia dari server. Pilih \"Buat jadwal baru\" atau aktifkan dukungan API."_s;
    // none_of is true for an empty pattern, so a locked reuse without slots gets this message
    // rather than the one about adding a meeting.
    if (input.reuseLocked &&
        std::none_of(input.pattern.cbegin(), input.pattern.cend(), [&input](const RecurringSlotDraft &slot) {
            return slot.weekday == input.startDate.dayOfWeek();
        }))
        return u"Tanggal pertama harus jatuh pada hari terapi dari jadwal lama."_s;
    if (input.pattern.isEmpty())
        return u"Tambahkan minimal satu pola pertemuan mingguan."_s;
    // Stops at the first faulty slot; the messages count from 1, so index 0 is reported as pattern
    // 1.
    for (int i = 0; i < input.pattern.size(); ++i) {
        const RecurringSlotDraft &slot = input.pattern.at(i);
        if (!slot.providerId || slot.componentServiceCode.isEmpty())
            return u"Lengkapi layanan dan Petugas pada pola ke-%1."_s.arg(i + 1);
        // Equal times are refused too: 09:00 to 09:00 has no length.
        if (minutes(slot.start) >= minutes(slot.end))
            return u"Jam selesai pola ke-%1 harus setelah jam mulai."_s.arg(i + 1);
    }
    return std::nullopt;
}

JsonBody recurringBody(const RecurringRequest &request)
{
    // The slot objects are written key by key so that they keep the documented order.
    QByteArray slotsJson = "[";
    for (int i = 0; i < request.pattern.size(); ++i) {
        const RecurringSlotDraft &slot = request.pattern.at(i);
        // A slot without a provider is written with a null, so the key itself is still there.
        JsonBody entry{{u"weekday"_s, slot.weekday},
                       {u"component_service_code"_s, slot.componentServiceCode},
                       {u"provider_employee_id"_s, slot.providerId ? QJsonValue(*slot.providerId) : QJsonValue()},
                       {u"start_time"_s, timeText(slot.start)},
                       {u"end_time"_s, timeText(slot.end)}};
        slotsJson += (i ? "," : "") + entry.toJson();
    }
    slotsJson += "]";
    // Outside a continuation the mode is current_package and both package flags are false. Within
    // one, linkExisting makes exactly one of the flags true. Undefined ids are replaced by null.
    JsonBody body{{u"no_rm"_s, request.noRmValue},
                  {u"service_code"_s, request.serviceCode},
                  {u"start_date"_s, dayText(request.startDate)},
                  {u"sessions_completed"_s, request.completed},
                  {u"sessions_target"_s, request.target},
                  {u"notes"_s, request.notes.trimmed()},
                  {u"continuation_mode"_s, request.continuation ? request.continuationMode : currentPackage},
                  {u"start_new_package"_s, request.continuation && !request.linkExisting},
                  {u"link_existing_next_package"_s, request.continuation && request.linkExisting},
                  {u"existing_patient_service_id"_s, request.existingPatientServiceId.isUndefined()
                                                         ? QJsonValue() : request.existingPatientServiceId},
                  {u"previous_patient_service_id"_s, request.previousPatientServiceId.isUndefined()
                                                         ? QJsonValue() : request.previousPatientServiceId},
                  {u"previous_pattern_id"_s,
                   request.previousPatternId.isUndefined() ? QJsonValue() : request.previousPatternId},
                  {u"request_key"_s, request.requestKey}};
    // Goes in as finished JSON text, because a QJsonObject sorts its keys and would lose the order
    // built above.
    body.insertJson(u"slots"_s, slotsJson);
    return body;
}

RecurringRequestKey::RecurringRequestKey()
    : m_key(QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

QString RecurringRequestKey::keyFor(const QByteArray &content)
{
    // Both conditions are needed. After a refusal, changed content gets a new key, while the same
    // content keeps the old one. Without a reported refusal the key stays even if the content
    // changed, since the earlier attempt may have succeeded.
    if (m_refused && content != m_content)
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_content = content;
    // The flag covers one attempt, so refused() has to be called again after each refusal.
    m_refused = false;
    return m_key;
}

bool continuationConfirmed(const QJsonObject &data)
{
    // Only a JSON true confirms; a missing key, the number 1 or the text "true" does not.
    return data.value(u"continuation_applied"_s) == QJsonValue(true);
}

QString recurringResultText(const QJsonObject &data, int completed, int target)
{
    const qint64 generated = wholeOf(data.value(u"generated_sessions"_s)).value_or(0);
    // The portal's numbers take precedence; the caller's completed and target fill in only where
    // the answer has no readable number.
    const qint64 before = wholeOf(data.value(u"sessions_completed_before"_s)).value_or(completed);
    const qint64 until = wholeOf(data.value(u"sessions_target"_s)).value_or(target);
    QString text = u"%1 jadwal dibuat. Sesi %2 dilanjutkan sampai sesi %3."_s.arg(generated).arg(before).arg(until);
    text += u"\n\nPeriode: "_s + fmtDate(data.value(u"first_session_date"_s)) + u" - "_s +
            fmtDate(data.value(u"last_session_date"_s));
    const qint64 shifted = wholeOf(data.value(u"holiday_shift_count"_s)).value_or(0);
    if (shifted >= 1)
        text += u"\n\n%1 jadwal yang jatuh pada tanggal merah otomatis digeser ke hari yang sama pada minggu berikutnya."_s
                    .arg(shifted);
    return text;
}

// ---- the expansion and its preview --------------------------------------------------------------

QList<PlannedSession> expandRecurringPlan(const QDate &start, const QList<RecurringSlotDraft> &pattern, int completed,
                                          int target, const QSet<QDate> &holidays)
{
    QList<PlannedSession> sessions;
    // Sessions still to be placed: 3 completed of 8 leaves 5. Zero or less gives an empty plan.
    const int wanted = target - completed;
    if (wanted <= 0 || pattern.isEmpty() || !start.isValid())
        return sessions;
    // Per weekday, the slot indexes in the order they are held that day.
    QList<int> byDay[8];
    // QDate counts weekdays from 1 to 7, so list 0 stays empty. Slots with another weekday are
    // never held.
    for (int i = 0; i < pattern.size(); ++i)
        if (pattern.at(i).weekday >= 1 && pattern.at(i).weekday <= 7)
            byDay[pattern.at(i).weekday].append(i);
    // Sorts indexes rather than slots, because slotIndex must keep pointing into the caller's
    // pattern. The stable sort leaves slots with equal starts in pattern order.
    for (QList<int> &day : byDay)
        std::stable_sort(day.begin(), day.end(),
                         [&pattern](int a, int b) { return pattern.at(a).start < pattern.at(b).start; });
    // For each slot that is waiting after a holiday, the first date it missed.
    QMap<int, QDate> pushedFrom;
    for (int offset = 0; offset <= horizonDays; ++offset) {
        const QDate day = start.addDays(offset);
        const bool holiday = holidays.contains(day);
        for (const int index : std::as_const(byDay[day.dayOfWeek()])) {
            if (holiday) {
                // Only the first missed date is kept. If a Monday slot meets holidays on the 5th
                // and the 12th, it is held on the 19th with the 5th as its planned date. No
                // session number is used up on a holiday.
                if (!pushedFrom.contains(index))
                    pushedFrom.insert(index, day);
                continue;
            }
            PlannedSession session;
            session.date = day;
            // Must be read before the entry is removed below, otherwise a moved session would look
            // unmoved.
            session.plannedDate = pushedFrom.value(index, day);
            pushedFrom.remove(index);
            session.slotIndex = index;
            // Taken before the append, so the size is the number of sessions already placed: with
            // 3 completed, the first gets 3 + 0 + 1 = 4.
            session.sessionNo = completed + int(sessions.size()) + 1;
            sessions.append(session);
            if (sessions.size() == wanted)
                return sessions;
        }
    }
    // Reached when the horizon ends before the target, so the list can be shorter than wanted,
    // even empty; a caller can tell by comparing its size with target - completed.
    return sessions;
}

bool holdsProviderTime(const QJsonObject &row)
{
    static const QStringList free = {u"cancelled"_s, u"permit"_s, u"sick"_s, u"no_show"_s, u"rescheduled"_s};
    // The flag outweighs the status: a rescheduled row frees its provider even if the status says
    // otherwise.
    if (apiBool(row.value(u"is_rescheduled"_s)))
        return false;
    // The stored status decides: a past meeting shown as "no_show" without attendance still held
    // its provider, and the portal counts it so.
    const QString status = row.value(u"status"_s).toString().toLower();
    // A missing or unknown status counts as holding the time, so it can still produce a clash.
    return !free.contains(status);
}

RecurringPreview buildRecurringPreview(const QList<PlannedSession> &sessions, const QList<RecurringSlotDraft> &pattern,
                                       const QHash<QString, QString> &holidayNames, bool sundayEnabled,
                                       const QList<QJsonObject> &booked)
{
    // Groups the rows by provider id and date, so each session looks only at its own provider's
    // day. The pointers refer into booked, which must stay unchanged while the map is in use.
    QHash<QString, QList<const QJsonObject *>> byProviderDay;
    for (const QJsonObject &row : booked) {
        if (!holdsProviderTime(row))
            continue;
        byProviderDay[QString::number(intValue(row.value(u"therapist_employee_id"_s))) + u'|' +
                      row.value(u"schedule_date"_s).toString()]
            .append(&row);
    }
    // The fields complete and unlistedYears keep their defaults here, as neither the target nor
    // the holiday lists are passed in.
    RecurringPreview preview;
    for (const PlannedSession &session : sessions) {
        PreviewRow row;
        row.session = session;
        // The sessions must come from this same pattern, since at() requires a valid index.
        const RecurringSlotDraft &slot = pattern.at(session.slotIndex);
        if (session.shifted()) {
            row.holidayName = holidayNames.value(dayText(session.plannedDate));
            ++preview.shifted;
        }
        // A session on a closed Sunday is marked and counted but stays in the preview.
        row.sundayOff = session.date.dayOfWeek() == 7 && !sundayEnabled;
        preview.sundays += row.sundayOff ? 1 : 0;
        // A slot without a provider has nobody to clash with, so its row stays free of clashes.
        if (slot.providerId) {
            const QString start = timeText(slot.start);
            const QString end = timeText(slot.end);
            for (const QJsonObject *other :
                 byProviderDay.value(QString::number(*slot.providerId) + u'|' + dayText(session.date))) {
                const QString otherStart = shortClock(other->value(u"start_time"_s));
                const QString otherEnd = shortClock(other->value(u"end_time"_s));
                // Compares clock texts, which matches time order as long as both sides are
                // zero-padded in the same form. Touching times do not clash: 09:00-10:00 and
                // 10:00-11:00 fail the first test, while 09:30-10:30 and 10:00-11:00 pass both.
                if (otherStart < end && start < otherEnd)
                    row.clashes.append({otherStart + u'-' + otherEnd,
                                        other->value(u"patient_name_snapshot"_s).toString()});
            }
        }
        // Counts sessions with a clash, not clashes: a row with two of them adds 1.
        preview.clashes += row.clashes.isEmpty() ? 0 : 1;
        preview.rows.append(row);
    }
    return preview;
}

QList<int> previewMonths(const QDate &start, const QList<PlannedSession> &sessions)
{
    QList<int> months;
    const auto add = [&months](const QDate &date) {
        // One sortable number per month: March 2030 is 2030 * 12 + 2 = 24362.
        const int key = date.year() * 12 + date.month() - 1;
        if (!months.contains(key))
            months.append(key);
    };
    if (start.isValid())
        add(start);
    // Sessions come in date order, so the last one ends the range. Moved-from dates lie between
    // the start and that session, so they need no pass of their own.
    const QDate last = sessions.isEmpty() ? start : sessions.last().date;
    // Steps from the first of each month. From 20 January, steps of a month would reach 20 March
    // and miss a last session on 3 March.
    for (QDate month(start.year(), start.month(), 1); month.isValid() && month <= last; month = month.addMonths(1))
        add(month);
    std::sort(months.begin(), months.end());
    return months;
}

QList<int> yearsWithoutHolidayList(const QList<PlannedSession> &sessions, const QSet<int> &unlisted)
{
    QList<int> years;
    for (const PlannedSession &session : sessions)
        for (const QDate &date : {session.plannedDate, session.date})
            if (date.isValid() && unlisted.contains(date.year()) && !years.contains(date.year()))
                years.append(date.year());
    std::sort(years.begin(), years.end());
    return years;
}

QString unlistedYearsText(const QList<int> &years)
{
    if (years.isEmpty())
        return {};
    QStringList names;
    for (const int year : years)
        names.append(QString::number(year));
    // Three years read as "2028, 2029 dan 2030"; a single one stands alone, without "dan".
    const QString joined = names.size() == 1 ? names.first()
                                             : names.mid(0, names.size() - 1).join(u", "_s) + u" dan "_s + names.last();
    return u"Tahun %1 belum memiliki daftar libur resmi di server: tanggal merah pada tahun itu belum diketahui, sehingga jadwal yang jatuh pada hari libur tidak digeser. Periksa kembali setelah daftar libur terbit."_s
        .arg(joined);
}

QStringList previewDifferences(const QList<PlannedSession> &preview, const QJsonObject &answer)
{
    QStringList lines;
    const QJsonValue list = answer.value(u"schedules"_s);
    // Without a list there is nothing to compare, and the result is empty just as when both agree.
    if (!list.isArray())
        return lines;
    QStringList portalDates;
    for (const QJsonValue &entry : list.toArray())
        portalDates.append(entry.toObject().value(u"schedule_date"_s).toString());
    QStringList previewDates;
    for (const PlannedSession &session : preview)
        previewDates.append(dayText(session.date));
    // Compares texts position by position, so both sides need the same date format and the same
    // session order.
    if (portalDates == previewDates)
        return lines;
    if (portalDates.size() != previewDates.size())
        lines.append(u"Pratinjau menghitung %1 jadwal, server membuat %2."_s.arg(previewDates.size())
                         .arg(portalDates.size()));
    const int common = int(std::min(portalDates.size(), previewDates.size()));
    int shown = 0;
    // At most five differing dates are listed, besides the line about the counts. Sessions beyond
    // the shorter list appear only in that count line.
    for (int i = 0; i < common && shown < 5; ++i) {
        if (portalDates.at(i) == previewDates.at(i))
            continue;
        // Uses the session's own number, not the position: after 3 completed sessions, index 0 is
        // reported as session 4.
        lines.append(u"Sesi %1: pratinjau %2, server %3."_s.arg(preview.at(i).sessionNo)
                         .arg(fmtDate(previewDates.at(i)), fmtDate(portalDates.at(i))));
        ++shown;
    }
    return lines;
}

} // namespace schedules
