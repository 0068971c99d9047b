/*
 * Builds the JSON bodies for schedule requests, sends them through the API client as coroutines
 * and turns the answers into typed results. Answers pass through answerData, which unwraps the
 * "data" object, and lists then go through readRows; either one throws StateError when the shape
 * is wrong. The body builders do no validation, so directScheduleProblem is there to be asked
 * before sending. Archiving is the strictest path: archiveSchedule posts the deletion, checks the
 * answer, then asks the server for the archive status and checks that too before it returns.
 */
#include "pages/schedules/schedule_requests.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/json/api_values.h"
#include "core/state_error.h"
#include "pages/schedules/schedule_values.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

const QString unreadable = u"Data jadwal dari server tidak dapat dibaca."_s;

// The upper bound is below the largest 32-bit int, so the narrowing cast cannot overflow. 0, -3
// and 2,000,000,000 all become 1, while 25 stays 25.
int positiveOrOne(const QJsonValue &value)
{
    const qint64 number = intValue(value);
    return number > 0 && number <= 1'000'000'000 ? int(number) : 1;
}

} // namespace

// Tells absent from malformed: a missing or null "data" gives an empty object, while an array,
// string or number there throws. Callers that need a field must still check for it, as an empty
// object passes through.
QJsonObject answerData(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(u"data"_s);
    if (data.isUndefined() || data.isNull())
        return {};
    if (!data.isObject())
        throw StateError(unreadable);
    return data.toObject();
}

// All or nothing: one entry that is not an object throws and discards the records read so far, so
// a caller does not mistake a partial list for a complete one. Missing or null rows count as an
// empty list.
QList<QJsonObject> readRows(const QJsonValue &rows)
{
    QList<QJsonObject> records;
    if (rows.isUndefined() || rows.isNull())
        return records;
    if (!rows.isArray())
        throw StateError(unreadable);
    const QJsonArray list = rows.toArray();
    records.reserve(list.size());
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            throw StateError(unreadable);
        records.append(entry.toObject());
    }
    return records;
}

// Page and page count fall back to 1, so an empty result still reads as page 1 of 1. The total
// gets no such correction.
SchedulePage readSchedulePage(const QJsonObject &data)
{
    SchedulePage page;
    page.rows = readRows(data.value(u"rows"_s));
    page.total = intValue(data.value(u"total"_s));
    page.page = positiveOrOne(data.value(u"page"_s));
    page.pages = positiveOrOne(data.value(u"pages"_s));
    return page;
}

ScheduleOptions readScheduleOptions(const QJsonObject &data)
{
    // Both lists have the same type, so the compiler would not notice if they were swapped;
    // services must stay first.
    return {readRows(data.value(u"services"_s)), readRows(data.value(u"providers"_s))};
}

// The coroutines here take their parameters by value because they outlive the calling expression:
// a reference to a temporary could dangle after the first co_await.
QCoro::Task<ScheduleOptions> loadScheduleOptions(ApiClient api)
{
    const QJsonObject answer = co_await api.get(optionsPath);
    co_return readScheduleOptions(answerData(answer));
}

// Returns the unwrapped data, which is empty when the server sends none. The body is moved, so a
// caller that needs it again has to keep its own copy.
QCoro::Task<QJsonObject> postSchedule(ApiClient api, JsonBody body)
{
    const QJsonObject answer = co_await api.post(schedulesPath, std::move(body));
    co_return answerData(answer);
}

QCoro::Task<SchedulePage> loadPatientSchedules(ApiClient api, QString noRm, int page)
{
    const ApiQuery query{{u"mode"_s, u"patient_detail"_s},
                         {u"no_rm"_s, noRm},
                         {u"page"_s, QString::number(page)},
                         {u"limit"_s, u"10"_s}};
    const QJsonObject answer = co_await api.get(schedulesPath, query);
    co_return readSchedulePage(answerData(answer));
}

// Asks for page 1 alone and drops the paging fields, so the limit caps how many patients can be
// found; a narrower query is the way to reach others.
QCoro::Task<QList<QJsonObject>> searchSchedulePatients(ApiClient api, QString query, int limit)
{
    const ApiQuery parameters{
        {u"q"_s, query.trimmed()}, {u"page"_s, u"1"_s}, {u"limit"_s, QString::number(limit)}};
    const QJsonObject answer = co_await api.get(schedulePatientsPath, parameters);
    co_return readRows(answerData(answer).value(u"rows"_s));
}

QCoro::Task<void> stageExistingPlan(ApiClient api, qint64 planId)
{
    const JsonBody body{{u"action"_s, u"stage_existing"_s}, {u"schedule_plan_id"_s, planId}};
    // The answer is discarded, so the caller learns of a failure through an exception from the
    // awaited call and not from a result.
    co_await api.post(validationsPath, body);
}

// ---- request bodies -----------------------------------------------------------------------------

JsonBody directScheduleBody(const QJsonObject &patient, const QString &serviceCode, qint64 providerId,
                            const ScheduleSlot &slot, const QString &notes)
{
    // The patient number is copied as the JSON value it has in the record, so a string with
    // leading zeros stays intact. Notes are trimmed, and notes made of spaces are sent as an empty
    // string.
    return {{u"no_rm"_s, patient.value(u"no_rm"_s)}, {u"service_code"_s, serviceCode},
            {u"provider_employee_id"_s, providerId}, {u"schedule_date"_s, dayText(slot.date)},
            {u"start_time"_s, timeText(slot.start)}, {u"end_time"_s, timeText(slot.end)},
            {u"notes"_s, notes.trimmed()},           {u"schedule_entry_mode"_s, u"DIRECT"_s}};
}

JsonBody waitlistScheduleBody(const QJsonObject &waitlist, qint64 providerId, const ScheduleSlot &slot,
                              const QString &notes)
{
    // The waitlist id stands in for the patient and the service, which are not sent here.
    return {{u"waitlist_id"_s, waitlist.value(u"id"_s)}, {u"provider_employee_id"_s, providerId},
            {u"schedule_date"_s, dayText(slot.date)},    {u"start_time"_s, timeText(slot.start)},
            {u"end_time"_s, timeText(slot.end)},         {u"notes"_s, notes.trimmed()}};
}

JsonBody editScheduleBody(const QJsonObject &record, const QString &serviceCode, qint64 providerId,
                          const ScheduleSlot &slot, const QString &notes)
{
    // Can change the service as well as provider, date, time and notes, whereas rescheduleBody
    // leaves the service out and carries a reason in place of notes.
    return {{u"action"_s, u"edit"_s},
            {u"schedule_id"_s, record.value(u"id"_s)},
            {u"service_code"_s, serviceCode},
            {u"provider_employee_id"_s, providerId},
            {u"schedule_date"_s, dayText(slot.date)},
            {u"start_time"_s, timeText(slot.start)},
            {u"end_time"_s, timeText(slot.end)},
            {u"notes"_s, notes.trimmed()}};
}

JsonBody rescheduleBody(const QJsonObject &record, qint64 providerId, const ScheduleSlot &slot,
                        const QString &reason)
{
    return {{u"action"_s, u"reschedule"_s},          {u"schedule_id"_s, record.value(u"id"_s)},
            {u"provider_employee_id"_s, providerId}, {u"schedule_date"_s, dayText(slot.date)},
            {u"start_time"_s, timeText(slot.start)}, {u"end_time"_s, timeText(slot.end)},
            {u"reason"_s, reason.trimmed()}};
}

JsonBody statusBody(const QJsonObject &record, const QString &status, const QString &note)
{
    return {{u"action"_s, u"status"_s},
            {u"schedule_id"_s, record.value(u"id"_s)},
            {u"status"_s, status},
            {u"status_note"_s, note.trimmed()}};
}

JsonBody deleteBody(const QJsonObject &record, const QString &reason)
{
    return {{u"action"_s, u"delete"_s},
            {u"schedule_id"_s, record.value(u"id"_s)},
            {u"reason"_s, reason.trimmed()}};
}

// Returns the message to show, or nullopt when the input may be sent. Missing choices are reported
// before the times are compared, so the user sees one problem at a time.
std::optional<QString> directScheduleProblem(bool hasPatient, const QString &serviceCode,
                                             std::optional<qint64> providerId, const QTime &start,
                                             const QTime &end)
{
    if (!hasPatient || serviceCode.isEmpty() || !providerId)
        return u"Pilih pasien, layanan, dan petugas terlebih dahulu."_s;
    // Compares minutes since midnight and ignores seconds. 08:30 to 09:00 is 510 against 540 and
    // passes; 09:00 to 09:00 is refused, and so is 23:00 to 01:00 (1380 against 60), so a slot
    // cannot cross midnight.
    if (start.hour() * 60 + start.minute() >= end.hour() * 60 + end.minute())
        return u"Jam selesai harus setelah jam mulai."_s;
    return std::nullopt;
}

// ---- the verified archive -----------------------------------------------------------------------

qint64 archiveId(const QJsonValue &id)
{
    // The record's id, the archived ids and the deleted count are all read through here, so they
    // are compared as the same integer type.
    return apiInt(id, 0);
}

// All four conditions must hold. QJsonValue equality includes the type, so the text "true" or the
// number 1 does not count as true, and a missing field fails. The count must be exactly 1: 0 means
// nothing was archived, and 2 means more than the requested schedule was.
bool archiveAnswerVerified(const QJsonObject &data)
{
    return data.value(u"deleted"_s) == QJsonValue(true) && data.value(u"archived"_s) == QJsonValue(true) &&
           data.value(u"archive_api_version"_s) == QJsonValue(archiveApiVersion) &&
           archiveId(data.value(u"deleted_count"_s)) == 1;
}

bool archiveStatusVerified(const QJsonObject &data, qint64 scheduleId)
{
    if (data.value(u"archive_api_version"_s) != QJsonValue(archiveApiVersion) ||
        data.value(u"verification"_s) != QJsonValue(u"not_in_active_schedule"_s))
        return false;
    // toArray gives an empty array when the field is missing or of another type, so such an answer
    // ends as unverified and does not throw here.
    const QJsonArray ids = data.value(u"archived_ids"_s).toArray();
    for (const QJsonValue &id : ids) {
        if (archiveId(id) == scheduleId)
            return true;
    }
    return false;
}

// Returns normally only after both checks have passed, so a caller should take the schedule off
// its list after that and not before.
QCoro::Task<QJsonObject> archiveSchedule(ApiClient api, QJsonObject record, QString reason)
{
    JsonBody body = deleteBody(record, reason);
    // The client is passed as a copy because it is needed again for the status query.
    const QJsonObject answer = co_await postSchedule(api, std::move(body));
    if (!archiveAnswerVerified(answer))
        throw ApiException(u"Server belum memverifikasi pengarsipan jadwal. Daftar tidak diubah."_s);

    // The record is read again after the first co_await, which is another reason it is held by
    // value in the coroutine.
    const qint64 id = archiveId(record.value(u"id"_s));
    const ApiQuery query{{u"mode"_s, u"archive_status"_s}, {u"ids"_s, QString::number(id)}};
    const QJsonObject status = co_await api.get(schedulesPath, query);
    // By now the server has already reported the deletion as done. An exception from this point
    // therefore does not mean the schedule is unchanged, and the request should not simply be
    // repeated.
    if (!archiveStatusVerified(answerData(status), id))
        throw ApiException(
            u"Jadwal belum terverifikasi hilang dari daftar aktif. Periksa database atau backend sebelum mengulangi arsip."_s);
    // Hands back the data of the deletion; the status answer serves just for the check.
    co_return answer;
}

} // namespace schedules
