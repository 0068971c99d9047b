/*
 * Serves the therapy schedule path: a GET picks a reading by its mode and a POST picks a change by
 * its action, and both demand the schedules permission before anything else. A change runs in one
 * direction: read and check the input, place the meeting against the holiday, Sunday and provider
 * rules, write the row, number the sessions again, record the event and read the row back for the
 * reply. Refusals are thrown as PortalError, so a helper can end a request from any depth. Session
 * numbers and the links between a meeting and its replacement live in the database, so the order
 * of writes matters wherever two rows depend on each other.
 */
#include "schedules_endpoint.h"

#include "billing_records.h"
#include "patients_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"
#include "schedule_store.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString featureLabel = u"Penjadwalan Layanan"_s;
// Upper bound for the ids that requests name. It lies far below 2^53, so an accepted id is still
// exact where a JSON number is held as a double.
constexpr qint64 largestId = 1'000'000'000'000;
// How far back and ahead a schedule may be placed.
constexpr int daysBack = 730;
constexpr int daysAhead = 1095;

// The noreturn mark carries weight: getSchedules and postSchedules end in a refusal without a
// return value, and callers read an optional right after the check that refuses an empty one.
[[noreturn]] void refuse(int status, const QString &code, const QString &message)
{
    throw PortalError(status, code, message);
}

// Indexed by month minus one, so the order must stay January to December.
const char16_t *const shortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                       u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};
// Monday comes first because QDate::dayOfWeek() counts Monday as 1 and Sunday as 7; weekdayName()
// subtracts one to get the index.
const char16_t *const dayNames[] = {u"Senin", u"Selasa", u"Rabu", u"Kamis", u"Jumat", u"Sabtu", u"Minggu"};

// "19 Mar 2026", as the program writes dates.
QString shownDate(const QDate &date)
{
    // The day is padded to two digits, so 5 March 2026 reads "05 Mar 2026". The date must be
    // valid: an invalid QDate has month 0, which has no entry in the table.
    return u"%1 %2 %3"_s.arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(shortMonths[date.month() - 1]))
        .arg(date.year());
}

// Out-of-range numbers are pulled to the nearest weekday, so the 0 that an invalid QDate gives
// reads as "Senin" instead of indexing before the table.
QString weekdayName(int weekday)
{
    return QString::fromUtf16(dayNames[std::clamp(weekday, 1, 7) - 1]);
}

// Both route handlers call this before they look at the mode, the action or the body. The employee
// it returns supplies the number written to created_by and to the audit events.
SignedInEmployee requireScheduler(PortalContext &context, const PortalRequest &request)
{
    return PortalAuth::requirePermission(context, request, u"schedules"_s, featureLabel);
}

// Wraps the query value as JSON so that query parameters pass through the same checks and messages
// as fields of a request body.
QString queryText(const PortalRequest &request, const QString &key, const QString &label, int maxLength)
{
    return portalinput::text(QJsonValue(request.queryValue(key)), label, maxLength);
}

// The paging callers give a fallback for a parameter that may be left out; calendarMonth() passes
// none for year and month, which have no sensible default.
qint64 queryWhole(const PortalRequest &request, const QString &key, const QString &label, qint64 min, qint64 max,
                  std::optional<qint64> fallback)
{
    return portalinput::whole(QJsonValue(request.queryValue(key)), label, min, max, fallback);
}

// Validity covers the calendar as well as the format: "2026-02-30" is refused with 422 just like
// "30/02/2026".
QDate parseDate(const QString &text, const QString &label)
{
    const QDate date = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
    if (!date.isValid())
        refuse(422, u"invalid_date"_s, u"%1 harus berupa tanggal dengan format YYYY-MM-DD."_s.arg(label));
    return date;
}

// A date that a schedule may be placed on: within two years back and three years ahead.
QDate scheduleDate(const QJsonValue &value, const QString &label, const QDate &today)
{
    // Checked before parsing so that a missing date is reported as required and not as badly
    // formatted.
    if (portalinput::isBlank(value))
        refuse(422, u"invalid_date"_s, u"%1 wajib diisi."_s.arg(label));
    const QDate date = parseDate(portalinput::text(value, label, 10), label);
    // Both ends are allowed. With today at 2026-03-19 the range runs from 2024-03-19 to
    // 2029-03-18, one day short of three calendar years because 2028 is a leap year. It applies to
    // the date asked for, before any holiday shift.
    if (date < today.addDays(-daysBack) || date > today.addDays(daysAhead))
        refuse(422, u"date_out_of_range"_s,
               u"%1 harus antara %2 dan %3."_s.arg(label, portaljson::dateText(today.addDays(-daysBack)),
                                                    portaljson::dateText(today.addDays(daysAhead))));
    return date;
}

// "H:MM", "HH:MM" or "HH:MM:SS" as "HH:MM".
QString clockTime(const QJsonValue &value, const QString &label)
{
    // The result always has two-digit hours and no seconds: "9:05" and "09:05:30" both become
    // "09:05", while "24:00" is refused. Other code relies on this width, because times are
    // compared as text in readSlot() and in SQL, and text order equals clock order only with the
    // leading zero.
    const QString text = portalinput::text(value, label, 8).trimmed();
    QTime time = QTime::fromString(text, u"H:mm"_s);
    if (!time.isValid())
        time = QTime::fromString(text, u"H:mm:ss"_s);
    if (!time.isValid())
        refuse(422, u"invalid_time"_s, u"%1 harus berupa jam dengan format HH:MM."_s.arg(label));
    return time.toString(u"HH:mm"_s);
}

QString notesOf(const QJsonValue &value, const QString &label)
{
    return portalinput::text(value, label, portalinput::noteLength).trimmed();
}

// What a create, edit or reschedule names for the meeting itself.
struct Slot
{
    // The provider is the full option object from ScheduleStore, the hours are "HH:MM", and the
    // date is the one asked for, not yet shifted past holidays. setStatus() fills one with an
    // empty date, since replacementDate() works out the date itself.
    QJsonObject provider;
    QDate date;
    QString start;
    QString end;
};

// Turns the body of a create, edit or reschedule into a checked slot without writing anything. It
// only proves that the provider exists, the date is in range and the hours make sense; whether the
// slot is free is left to placeSlot(), because an edit may not need that question asked.
Slot readSlot(PortalDatabase &db, const QJsonObject &body, const QDate &today, const QString &dateLabel)
{
    Slot slot;
    const qint64 providerId =
        portalinput::whole(body.value(u"provider_employee_id"_s), u"Petugas"_s, 1, largestId, std::nullopt,
                           u"provider_not_found"_s);
    const std::optional<QJsonObject> provider = ScheduleStore::provider(db, providerId);
    if (!provider)
        refuse(422, u"provider_not_found"_s, u"Petugas tidak ditemukan atau belum terhubung ke Rekam Medis."_s);
    slot.provider = *provider;
    slot.date = scheduleDate(body.value(u"schedule_date"_s), dateLabel, today);
    slot.start = clockTime(body.value(u"start_time"_s), u"Jam mulai"_s);
    slot.end = clockTime(body.value(u"end_time"_s), u"Jam selesai"_s);
    // A text comparison is enough because clockTime() pads the hour. Equal times are refused, and
    // so is a meeting across midnight: "23:00" to "00:30" fails since "23:00" sorts later.
    if (slot.start >= slot.end)
        refuse(422, u"invalid_time_range"_s, u"Jam selesai harus setelah jam mulai."_s);
    return slot;
}

// The holiday shift, the Sunday rule and the provider's other schedules, in that order: the
// date that is checked is the one the schedule will have.
ScheduleStore::ShiftedDate placeSlot(PortalDatabase &db, const Slot &slot, qint64 exceptScheduleId)
{
    const ScheduleStore::ShiftedDate shifted = ScheduleStore::shiftPastHolidays(db, slot.date);
    ScheduleStore::checkSunday(db, shifted.date);
    // The excepted id keeps a stored meeting from colliding with itself: edit() and reschedule()
    // pass the row being changed, create() passes 0 because its row does not exist yet.
    ScheduleStore::checkProviderFree(db, slot.provider.value(u"id"_s).toInteger(), shifted.date, slot.start,
                                     slot.end, exceptScheduleId);
    return shifted;
}

// The names and the profession are stored in the schedule row beside the provider's id, so a write
// that changes the provider has to replace these four columns together.
QVariantMap providerColumns(const QJsonObject &provider)
{
    return {{u"therapist_id"_s, provider.value(u"id"_s).toInteger()},
            {u"therapist_name"_s, provider.value(u"full_name"_s).toString()},
            {u"provider_name"_s, provider.value(u"provider_display_name"_s).toString()},
            {u"provider_profession"_s, provider.value(u"profession"_s).toString()}};
}

// A key present in both maps takes the value from the second one, so whatever is merged last wins.
void merge(QVariantMap &columns, const QVariantMap &more)
{
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        columns.insert(it.key(), it.value());
}

// Reads the row back through the same query and conversion as the lists, so a reply after a change
// has the shape of a list entry. It does not filter on the archive flag, and an id without a row
// gives an empty object instead of a refusal.
QJsonObject scheduleJsonById(PortalContext &context, qint64 id)
{
    const std::optional<QJsonObject> row =
        context.db().row(ScheduleStore::rowSelect() + u"WHERE s.id = ?"_s, {id});
    return row ? ScheduleStore::scheduleJson(*row, context.today()) : QJsonObject();
}

// A schedule that a change may touch: present and not archived.
QJsonObject activeSchedule(PortalDatabase &db, const QJsonObject &body)
{
    // The result is the raw stored row, not the form that scheduleJson() gives. Callers therefore
    // see the stored status and hours with seconds, and must cut the hours to five characters
    // before comparing them with a Slot.
    const qint64 id = portalinput::whole(body.value(u"schedule_id"_s), u"Jadwal"_s, 1, largestId);
    const std::optional<QJsonObject> row = db.row(u"SELECT * FROM schedules WHERE id = ? AND is_archived = 0"_s, {id});
    if (!row)
        refuse(404, u"schedule_not_found"_s, u"Jadwal tidak ditemukan atau sudah diarsipkan."_s);
    return *row;
}

// A rescheduled meeting stays unarchived, so activeSchedule() lets it through and this check has
// to follow. A meeting whose absence got an automatic replacement has a link to it but not this
// flag, and so passes.
void refuseRescheduled(const QJsonObject &row)
{
    if (row.value(u"is_rescheduled"_s).toInteger() != 0)
        refuse(409, u"schedule_rescheduled"_s,
               u"Jadwal ini sudah di-reschedule dan tersimpan sebagai riwayat. Ubah jadwal penggantinya."_s);
}

void refuseHistory(PortalContext &context, const QJsonObject &row)
{
    const QString status = row.value(u"status"_s).toString();
    const QDate date = portaljson::dayOf(row.value(u"schedule_date"_s));
    // Either the stored flag or the date locks a row. A meeting attended today can still be edited
    // today and locks from tomorrow; one that is still "scheduled" on a past date is not locked by
    // its date. setStatus() leaves this check out, which is what makes the correction suggested in
    // the message possible.
    const bool locked = row.value(u"is_history_locked"_s).toInteger() != 0 ||
                        ((status == u"attended"_s || status == u"completed"_s) && date < context.today());
    if (locked)
        refuse(409, u"schedule_history_locked"_s,
               u"Jadwal yang sudah hadir/selesai pada tanggal lampau terkunci sebagai riwayat. Ubah statusnya bila perlu."_s);
}

// A package of 10 sessions gives 10. Any other offering gives 0, meaning no target, and so does a
// package without a session count.
qint64 sessionTargetOf(const QJsonObject &service)
{
    return service.value(u"offering_type"_s).toString() == u"PACKAGE"_s
               ? portaljson::integer(service.value(u"session_count"_s), 0)
               : 0;
}

// The shift is added even when the date did not move, so a client finds the key in the reply of
// every create, edit and reschedule. The object is taken by value, so the caller's copy is
// untouched.
QJsonObject withShift(QJsonObject data, const ScheduleStore::ShiftedDate &shifted)
{
    data.insert(u"holiday_shift"_s, shifted.toJson());
    return data;
}

// ---- reading ------------------------------------------------------------------------------------

PortalReply dailyList(PortalContext &context, const PortalRequest &request)
{
    PortalDatabase &db = context.db();
    const QString q = queryText(request, u"q"_s, u"Kata kunci"_s, portalinput::nameLength).simplified();
    const QString fromText = queryText(request, u"date_from"_s, u"Tanggal awal"_s, 10);
    // With neither date given the list covers today. A start alone means that single day, and an
    // end alone counts from today, so an end before today is then refused as a reversed range.
    const QDate from = fromText.isEmpty() ? context.today() : parseDate(fromText, u"Tanggal awal"_s);
    const QString toText = queryText(request, u"date_to"_s, u"Tanggal akhir"_s, 10);
    const QDate to = toText.isEmpty() ? from : parseDate(toText, u"Tanggal akhir"_s);
    // The limit of 366 days lets a range reach the same date of the next year even across a leap
    // day: 2028-01-01 to 2029-01-01 is exactly 366.
    if (to < from || from.daysTo(to) > 366)
        refuse(422, u"invalid_date_range"_s, u"Rentang tanggal harus dari tanggal awal sampai paling lama satu tahun."_s);

    // The condition serves both the count and the page query, which is why both must name the
    // table s. The dates are compared as text, which follows calendar order because they are
    // written year first.
    QString condition = u"s.is_archived = 0 AND s.schedule_date BETWEEN ? AND ?"_s;
    QVariantList bindings{portaljson::dateText(from), portaljson::dateText(to)};
    if (!q.isEmpty()) {
        // Five placeholders, matched by the five patterns bound in the loop below; a further
        // searched column needs both changed. The ESCAPE clause belongs to the pattern, so that a
        // typed % or _ can be searched for literally.
        condition += u" AND (s.patient_name_snapshot LIKE ? ESCAPE '\\' OR s.no_rm LIKE ? ESCAPE '\\' "
                     "OR s.service_name LIKE ? ESCAPE '\\' OR s.provider_name LIKE ? ESCAPE '\\' "
                     "OR s.service_code LIKE ? ESCAPE '\\')"_s;
        for (int i = 0; i < 5; ++i)
            bindings.append(PortalDatabase::containsPattern(q));
    }
    RecordPage page;
    page.limit = int(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, 500, 100));
    page.total = db.scalar(u"SELECT count(*) FROM schedules s WHERE "_s + condition, bindings).toInt();
    // Rounds up: 101 rows at 100 a page give (101 + 99) / 100 = 2 pages. An empty result still
    // counts as one page, which keeps the range for the clamp below valid.
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    // A page past the end gives the last page instead of an empty one, for instance when rows were
    // archived while a client was paging. With 2 pages, page 9 becomes page 2.
    page.page = int(std::clamp<qint64>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1), 1, page.pages));
    // The arg() calls apply only to the last literal, so the condition text is not scanned for
    // place markers. Cutting the start time to "HH:MM" sorts rows alike whether or not seconds are
    // stored, and the id settles ties so that a row does not jump between pages.
    const QList<QJsonObject> rows =
        db.rows(ScheduleStore::rowSelect() + u"WHERE "_s + condition +
                    u" ORDER BY s.schedule_date, substr(s.start_time, 1, 5), s.id LIMIT %1 OFFSET %2"_s.arg(page.limit).arg(
                        qint64(page.page - 1) * page.limit),
                bindings);
    // Read once so that all rows of a page are judged against the same day, even around midnight.
    const QDate today = context.today();
    for (const QJsonObject &row : rows)
        page.rows.append(ScheduleStore::scheduleJson(row, today));
    return PortalReply::data(page.toJson());
}

// One entry per medical record number, built by grouping schedules and not from the patient table,
// so a patient without an unarchived schedule does not appear. Patients with a coming meeting are
// listed first, soonest first; the others follow by name.
PortalReply scheduledPatients(PortalContext &context, const PortalRequest &request)
{
    PortalDatabase &db = context.db();
    const QString q = queryText(request, u"q"_s, u"Kata kunci"_s, portalinput::nameLength).simplified();
    const QString today = portaljson::dateText(context.today());
    QString condition = u"s.is_archived = 0"_s;
    QVariantList filter;
    if (!q.isEmpty()) {
        condition += u" AND (s.patient_name_snapshot LIKE ? ESCAPE '\\' OR s.no_rm LIKE ? ESCAPE '\\')"_s;
        filter = {PortalDatabase::containsPattern(q), PortalDatabase::containsPattern(q)};
    }
    RecordPage page;
    page.limit = int(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, 100, 10));
    page.total = db.scalar(u"SELECT count(DISTINCT s.no_rm) FROM schedules s WHERE "_s + condition, filter).toInt();
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    page.page = int(std::clamp<qint64>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1), 1, page.pages));

    // Today counts as upcoming. Cancelled meetings, absences and rescheduled rows do not, though
    // they still count in total_schedules: 8 rows of which 5 are past and 1 of the rest is
    // cancelled give an upcoming_count of 2.
    const QString upcoming =
        u"s.schedule_date >= ? AND s.is_rescheduled = 0 AND s.status NOT IN ('cancelled', 'permit', 'sick', 'no_show')"_s;
    // The expression above is inserted twice into the select list and brings one placeholder each
    // time. Those two stand before the WHERE clause in the text, so the two dates must be bound
    // before the search patterns.
    QVariantList bindings{today, today};
    bindings.append(filter);
    // The first arg() call fills %1 and %2 together, and the next two take the lowest markers
    // left, %3 and %4. The max() around the name and the patient id reduces rows that may carry
    // different snapshots to one value per group.
    const QList<QJsonObject> rows = db.rows(
        u"SELECT s.no_rm, max(s.patient_name_snapshot) AS patient_name_snapshot, max(s.patient_id) AS patient_external_id, "
        "count(*) AS total_schedules, sum(CASE WHEN %1 THEN 1 ELSE 0 END) AS upcoming_count, "
        "min(CASE WHEN %1 THEN s.schedule_date END) AS next_schedule_date, "
        "max(coalesce(s.schedule_plan_id, 0)) AS latest_schedule_plan_id "
        "FROM schedules s WHERE %2 GROUP BY s.no_rm "
        "ORDER BY next_schedule_date IS NULL, next_schedule_date, patient_name_snapshot LIMIT %3 OFFSET %4"_s
            .arg(upcoming, condition)
            .arg(page.limit)
            .arg(qint64(page.page - 1) * page.limit),
        bindings);
    for (QJsonObject row : rows) {
        // The service of the schedule with the latest date, with the higher id deciding between
        // two on one day. A future meeting therefore wins over a more recently entered one on an
        // earlier date. It costs one query per listed patient, at most 100 for a page.
        row.insert(u"service_code"_s,
                   db.scalar(u"SELECT service_code FROM schedules WHERE no_rm = ? AND is_archived = 0 "
                             "ORDER BY schedule_date DESC, id DESC LIMIT 1"_s,
                             {row.value(u"no_rm"_s).toString()})
                       .toString());
        // The minimum is null when a patient has nothing upcoming; the empty text keeps the field
        // a string for the client.
        if (!row.value(u"next_schedule_date"_s).isString())
            row.insert(u"next_schedule_date"_s, u""_s);
        page.rows.append(row);
    }
    return PortalReply::data(page.toJson());
}

PortalReply calendarMonth(PortalContext &context, const PortalRequest &request)
{
    PortalDatabase &db = context.db();
    // The bounds on year and month guarantee that the first of the month below is a valid date.
    const int year = int(queryWhole(request, u"year"_s, u"Tahun"_s, 2000, 2100, std::nullopt));
    const int month = int(queryWhole(request, u"month"_s, u"Bulan"_s, 1, 12, std::nullopt));
    const QDate first(year, month, 1);
    const QString from = portaljson::dateText(first);
    // The number of days minus one, since the first is already counted: for February 2028 that is
    // 28 days after the 1st, the 29th.
    const QString to = portaljson::dateText(first.addDays(first.daysInMonth() - 1));

    QJsonArray holidays;
    for (const QJsonObject &holiday :
         db.rows(u"SELECT holiday_date, holiday_name, holiday_type FROM schedule_holidays "
                 "WHERE holiday_date BETWEEN ? AND ? ORDER BY holiday_date"_s,
                 {from, to}))
        holidays.append(holiday);
    QJsonObject counts;
    // Counts the load of a day, so absences stay in while cancelled and rescheduled meetings drop
    // out. A day without a counted meeting has no row here and hence no key in the object; a
    // client has to read a missing key as zero.
    QSqlQuery perDay = db.exec(u"SELECT schedule_date, count(*) FROM schedules "
                               "WHERE schedule_date BETWEEN ? AND ? AND is_archived = 0 AND is_rescheduled = 0 "
                               "AND status <> 'cancelled' GROUP BY schedule_date"_s,
                               {from, to});
    while (perDay.next())
        counts.insert(perDay.value(0).toString(), perDay.value(1).toLongLong());
    return PortalReply::data(QJsonObject{{u"year"_s, year},
                                         {u"month"_s, month},
                                         {u"holidays"_s, holidays},
                                         {u"schedule_counts"_s, counts},
                                         {u"official_data_available"_s, ScheduleStore::officialDataAvailable(db, year)},
                                         {u"sunday_enabled"_s, ScheduleStore::sundayEnabled(db)}});
}

// The whole unarchived history of one patient in date order, including cancelled and rescheduled
// meetings, so its total can be larger than the number of sessions used.
PortalReply patientDetail(PortalContext &context, const PortalRequest &request)
{
    PortalDatabase &db = context.db();
    const QString noRm = queryText(request, u"no_rm"_s, u"No. RM"_s, portalinput::codeLength).trimmed();
    if (noRm.isEmpty())
        refuse(422, u"missing_patient"_s, u"No. RM pasien wajib diisi."_s);
    RecordPage page;
    page.limit = int(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, 100, 10));
    page.total = db.scalar(u"SELECT count(*) FROM schedules WHERE no_rm = ? AND is_archived = 0"_s, {noRm}).toInt();
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    page.page = int(std::clamp<qint64>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1), 1, page.pages));
    const QList<QJsonObject> rows = db.rows(
        ScheduleStore::rowSelect() +
            u"WHERE s.no_rm = ? AND s.is_archived = 0 ORDER BY s.schedule_date, substr(s.start_time, 1, 5), s.id "
            "LIMIT %1 OFFSET %2"_s.arg(page.limit).arg(qint64(page.page - 1) * page.limit),
        {noRm});
    for (const QJsonObject &row : rows)
        page.rows.append(ScheduleStore::scheduleJson(row, context.today()));
    return PortalReply::data(page.toJson());
}

PortalReply archiveStatus(PortalContext &context, const PortalRequest &request)
{
    const QString text = queryText(request, u"ids"_s, u"Daftar jadwal"_s, 2000);
    QList<qint64> ids;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const qint64 id = portalinput::whole(QJsonValue(part.trimmed()), u"ID jadwal"_s, 1, largestId);
        // Duplicates have to go because the verification below compares the number of archived ids
        // with the number asked for: "5,5,8" is two ids, and without this step it could not match.
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty() || ids.size() > 100)
        refuse(422, u"invalid_ids"_s, u"Sebutkan 1 sampai 100 ID jadwal."_s);
    QJsonArray archived;
    for (const qint64 id : std::as_const(ids)) {
        if (context.db().scalar(u"SELECT is_archived FROM schedules WHERE id = ?"_s, {id}).toInt() == 1)
            archived.append(id);
    }
    return PortalReply::data(QJsonObject{
        {u"archive_api_version"_s, ScheduleStore::archiveApiVersion},
        {u"verification"_s, archived.size() == ids.size() ? u"not_in_active_schedule"_s : u"still_active"_s},
        {u"archived_ids"_s, archived}});
}

PortalReply getSchedules(PortalContext &context, const PortalRequest &request)
{
    requireScheduler(context, request);
    const QString mode = request.queryValue(u"mode"_s).trimmed().toLower();
    // A request without a mode gets the daily list, so the plain path works as a list too.
    if (mode.isEmpty() || mode == u"schedule"_s)
        return dailyList(context, request);
    if (mode == u"patients"_s)
        return scheduledPatients(context, request);
    if (mode == u"calendar"_s)
        return calendarMonth(context, request);
    if (mode == u"settings"_s)
        return PortalReply::data(QJsonObject{{u"sunday_enabled"_s, ScheduleStore::sundayEnabled(context.db())}});
    if (mode == u"patient_detail"_s)
        return patientDetail(context, request);
    if (mode == u"archive_status"_s)
        return archiveStatus(context, request);
    if (mode == u"archive_capabilities"_s)
        return PortalReply::data(QJsonObject{{u"archive_api_version"_s, ScheduleStore::archiveApiVersion},
                                             {u"migration_ready"_s, true},
                                             {u"can_archive_attended"_s, true}});
    // Only the first 40 characters are repeated, so an overlong mode does not fill the message.
    refuse(422, u"unknown_mode"_s, u"Mode penjadwalan tidak dikenal: %1."_s.arg(mode.left(40)));
}

// ---- writing ------------------------------------------------------------------------------------

PortalReply create(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QDate today = context.today();
    const QString now = portaljson::dateTimeText(context.now());

    std::optional<QJsonObject> waitlist;
    QString noRm;
    QString serviceCode;
    // A booking from the waiting list takes patient and service from the stored entry and ignores
    // any no_rm or service_code in the body, so the meeting cannot differ from what was waited
    // for.
    if (!portalinput::isBlank(body.value(u"waitlist_id"_s))) {
        const qint64 waitlistId = portalinput::whole(body.value(u"waitlist_id"_s), u"Inden"_s, 1, largestId);
        waitlist = db.row(u"SELECT * FROM schedule_waitlist WHERE id = ?"_s, {waitlistId});
        if (!waitlist)
            refuse(404, u"waitlist_not_found"_s, u"Data inden tidak ditemukan."_s);
        // Only a waiting entry can be booked. The update after the insert sets it to "scheduled",
        // so a second request with the same entry is refused here and does not create a second
        // meeting.
        if (waitlist->value(u"status"_s).toString() != u"waiting"_s)
            refuse(409, u"waitlist_not_waiting"_s, u"Inden ini sudah dijadwalkan atau dihapus dari daftar aktif."_s);
        noRm = waitlist->value(u"no_rm"_s).toString();
        serviceCode = waitlist->value(u"service_code"_s).toString();
    } else {
        noRm = portalinput::text(body.value(u"no_rm"_s), u"No. RM"_s, portalinput::codeLength).trimmed();
        serviceCode = portalinput::text(body.value(u"service_code"_s), u"Kode layanan"_s, portalinput::codeLength).trimmed();
        if (noRm.isEmpty() || serviceCode.isEmpty())
            refuse(422, u"missing_fields"_s, u"Pilih pasien, layanan, dan petugas terlebih dahulu."_s);
    }
    const QString entryMode =
        portalinput::text(body.value(u"schedule_entry_mode"_s), u"Cara pembuatan jadwal"_s, 20).trimmed().toUpper();
    // The field is checked but not stored: the entry_mode of the row follows from whether a
    // waiting list entry was used. Blank and "DIRECT" are therefore equivalent.
    if (!entryMode.isEmpty() && entryMode != u"DIRECT"_s)
        refuse(422, u"invalid_entry_mode"_s, u"Cara pembuatan jadwal tidak dikenal."_s);

    const std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    if (!patient)
        refuse(422, u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan pada Data Pasien."_s.arg(noRm));
    // A new meeting needs an active service. edit() is less strict and accepts an inactive one as
    // long as the meeting already has it.
    const std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db, serviceCode);
    if (!service || !service->value(u"active"_s).toBool())
        refuse(422, u"service_not_found"_s, u"Layanan %1 tidak ditemukan atau tidak aktif."_s.arg(serviceCode));
    const Slot slot = readSlot(db, body, today, u"Tanggal jadwal"_s);
    const QString notes = notesOf(body.value(u"notes"_s), u"Catatan jadwal"_s);
    const ScheduleStore::ShiftedDate shifted = placeSlot(db, slot, 0);

    QVariantMap columns = providerColumns(slot.provider);
    // The shifted date is stored, not the one asked for. Patient name, service name and session
    // target are copied into the row as they are now, and the hours get ":00" to fill the stored
    // "HH:MM:SS" form. A schedule_plan_id of 0 marks a meeting outside any recurring plan, so
    // setStatus() will not create a replacement for it.
    merge(columns, {{u"schedule_date"_s, portaljson::dateText(shifted.date)},
                    {u"start_time"_s, QString(slot.start + u":00"_s)},
                    {u"end_time"_s, QString(slot.end + u":00"_s)},
                    {u"patient_id"_s, patient->value(u"id"_s).toInteger()},
                    {u"no_rm"_s, noRm},
                    {u"patient_name_snapshot"_s, patient->value(u"nama_pasien"_s).toString()},
                    {u"service_code"_s, service->value(u"service_code"_s).toString()},
                    {u"service_name"_s, service->value(u"service_name"_s).toString()},
                    {u"session_target"_s, sessionTargetOf(*service)},
                    {u"status"_s, u"scheduled"_s},
                    {u"notes"_s, notes},
                    {u"schedule_plan_id"_s, 0},
                    {u"entry_mode"_s, waitlist ? u"WAITLIST"_s : u"DIRECT"_s},
                    {u"waitlist_id"_s, waitlist ? waitlist->value(u"id"_s).toInteger() : QVariant()},
                    {u"created_at"_s, now},
                    {u"updated_at"_s, now},
                    {u"created_by"_s, signedIn.employee.employeeNo}});
    const qint64 id = db.insert(u"schedules"_s, columns);
    // Must follow the insert, since the new meeting takes part in the numbering, and precede the
    // final read so that the reply carries its number. A meeting placed before existing ones also
    // changes the numbers of those.
    ScheduleStore::renumberSessions(db, noRm, service->value(u"service_code"_s).toString());
    // Comes after the insert because the entry stores the id of the meeting it became.
    if (waitlist)
        db.exec(u"UPDATE schedule_waitlist SET status = 'scheduled', schedule_id = ?, updated_at = ? WHERE id = ?"_s,
                {id, now, waitlist->value(u"id"_s).toInteger()});
    ScheduleStore::recordEvent(db, id, u"create"_s, signedIn.employee.employeeNo, now, {},
                               shifted.shifted() ? shifted.toJson() : QJsonObject());
    return PortalReply::data(withShift(scheduleJsonById(context, id), shifted));
}

PortalReply edit(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject row = activeSchedule(db, body);
    refuseRescheduled(row);
    refuseHistory(context, row);
    const qint64 id = row.value(u"id"_s).toInteger();
    const QString oldCode = row.value(u"service_code"_s).toString();
    QString serviceCode =
        portalinput::text(body.value(u"service_code"_s), u"Kode layanan"_s, portalinput::codeLength).trimmed();
    if (serviceCode.isEmpty())
        serviceCode = oldCode;
    std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db, serviceCode);
    // An inactive service is refused only when the edit switches to it. A meeting whose service
    // was retired later can still get another time, provider or note.
    if (!service || (serviceCode != oldCode && !service->value(u"active"_s).toBool()))
        refuse(422, u"service_not_found"_s, u"Layanan %1 tidak ditemukan atau tidak aktif."_s.arg(serviceCode));
    serviceCode = service->value(u"service_code"_s).toString();
    // A plan id above 0 means the meeting belongs to a recurring plan; changing the service of one
    // meeting alone would make it differ from the rest of the plan.
    if (serviceCode != oldCode && portaljson::integer(row.value(u"schedule_plan_id"_s), 0) > 0)
        refuse(422, u"plan_service_locked"_s,
               u"Layanan pertemuan Jadwal Tetap tidak dapat diganti dari sini. Ubah melalui Jadwal Tetap."_s);
    const Slot slot = readSlot(db, body, context.today(), u"Tanggal jadwal"_s);
    const QString notes = notesOf(body.value(u"notes"_s), u"Catatan jadwal"_s);
    // The rules place a meeting on the date it asks for. A meeting that keeps its date is where it
    // was placed already (a holiday meeting planned before the list came out stays where it is);
    // one that also keeps its provider and hours keeps its place altogether.
    const bool sameDate = slot.date == portaljson::dayOf(row.value(u"schedule_date"_s));
    // The stored hours carry seconds, so "09:00:00" is cut to "09:00" before it is compared with
    // the slot.
    const bool samePlace = sameDate &&
                           slot.provider.value(u"id"_s).toInteger() == row.value(u"therapist_id"_s).toInteger() &&
                           slot.start == row.value(u"start_time"_s).toString().left(5) &&
                           slot.end == row.value(u"end_time"_s).toString().left(5);
    // Starts with both dates equal, so shifted() is false and the reply reports no move unless
    // placeSlot() runs.
    ScheduleStore::ShiftedDate shifted{slot.date, slot.date, std::nullopt};
    // Three cases. A new date passes all rules, including the holiday shift. The same date with
    // another provider or other hours is checked for Sunday and overlap but stays on its date. If
    // only notes or service change, nothing is checked, so a note can be corrected on a Sunday
    // meeting after Sunday scheduling was turned off.
    if (!sameDate) {
        shifted = placeSlot(db, slot, id);
    } else if (!samePlace) {
        ScheduleStore::checkSunday(db, slot.date);
        ScheduleStore::checkProviderFree(db, slot.provider.value(u"id"_s).toInteger(), slot.date, slot.start, slot.end,
                                         id);
    }
    const QString now = portaljson::dateTimeText(context.now());

    QVariantMap columns = providerColumns(slot.provider);
    // The session target is taken from the service only when the service changes; otherwise the
    // stored one is kept, so a package whose size was altered later does not alter meetings
    // already sold. The status is not among the columns: an edit leaves it as it is.
    merge(columns, {{u"schedule_date"_s, portaljson::dateText(shifted.date)},
                    {u"start_time"_s, QString(slot.start + u":00"_s)},
                    {u"end_time"_s, QString(slot.end + u":00"_s)},
                    {u"service_code"_s, serviceCode},
                    {u"service_name"_s, service->value(u"service_name"_s).toString()},
                    {u"session_target"_s, serviceCode == oldCode ? row.value(u"session_target"_s).toVariant()
                                                                 : QVariant(sessionTargetOf(*service))},
                    {u"notes"_s, notes},
                    {u"updated_at"_s, now}});
    db.update(u"schedules"_s, id, columns);
    const QString noRm = row.value(u"no_rm"_s).toString();
    ScheduleStore::renumberSessions(db, noRm, serviceCode);
    // Changing the service takes a session away from the old series as well as adding one to the
    // new, so both need numbering again.
    if (serviceCode != oldCode)
        ScheduleStore::renumberSessions(db, noRm, oldCode);
    // Keeps values from the row as it was read before the update; reading it again here would
    // record the new values as the old ones.
    ScheduleStore::recordEvent(db, id, u"edit"_s, signedIn.employee.employeeNo, now, {},
                               {{u"before"_s, QJsonObject{{u"schedule_date"_s, row.value(u"schedule_date"_s)},
                                                          {u"start_time"_s, row.value(u"start_time"_s)},
                                                          {u"therapist_id"_s, row.value(u"therapist_id"_s)},
                                                          {u"service_code"_s, oldCode}}}});
    return PortalReply::data(withShift(scheduleJsonById(context, id), shifted));
}

// Keeps the old meeting as history and inserts a second row for the new time, unlike edit(), which
// overwrites the row. The two rows point at each other, and the reply holds both, the old one
// under "previous".
PortalReply reschedule(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject row = activeSchedule(db, body);
    refuseRescheduled(row);
    refuseHistory(context, row);
    const QString reason = notesOf(body.value(u"reason"_s), u"Alasan reschedule"_s);
    if (reason.isEmpty())
        refuse(422, u"reason_required"_s, u"Alasan reschedule wajib diisi agar riwayat jelas."_s);
    const qint64 oldId = row.value(u"id"_s).toInteger();
    const Slot slot = readSlot(db, body, context.today(), u"Tanggal baru"_s);
    // The old meeting is excepted because it is not yet marked as rescheduled at this point.
    // Without that, moving 09:00-10:00 to 09:30-10:30 on the same day would collide with the
    // meeting being moved.
    const ScheduleStore::ShiftedDate shifted = placeSlot(db, slot, oldId);
    const QString now = portaljson::dateTimeText(context.now());

    QVariantMap columns = providerColumns(slot.provider);
    // Taken from the stored row and not looked up again, so the replacement keeps the patient
    // name, session target and plan under which the meeting was booked.
    for (const QString &copied : {u"patient_id"_s, u"no_rm"_s, u"patient_name_snapshot"_s, u"service_code"_s,
                                  u"service_name"_s, u"session_target"_s, u"schedule_plan_id"_s, u"notes"_s})
        columns.insert(copied, row.value(copied).toVariant());
    merge(columns, {{u"schedule_date"_s, portaljson::dateText(shifted.date)},
                    {u"start_time"_s, QString(slot.start + u":00"_s)},
                    {u"end_time"_s, QString(slot.end + u":00"_s)},
                    {u"status"_s, u"scheduled"_s},
                    {u"rescheduled_from_id"_s, oldId},
                    {u"entry_mode"_s, u"RESCHEDULE"_s},
                    {u"created_at"_s, now},
                    {u"updated_at"_s, now},
                    {u"created_by"_s, signedIn.employee.employeeNo}});
    // The new row goes in first because the old one needs its id for the link.
    const qint64 newId = db.insert(u"schedules"_s, columns);
    db.update(u"schedules"_s, oldId,
              {{u"is_rescheduled"_s, 1},
               {u"rescheduled_to_id"_s, newId},
               {u"rescheduled_at"_s, now},
               {u"reschedule_reason"_s, reason},
               {u"updated_at"_s, now}});
    // Runs after both writes: before the old row is marked as rescheduled, the old and the new
    // meeting would both take a session number.
    ScheduleStore::renumberSessions(db, row.value(u"no_rm"_s).toString(), row.value(u"service_code"_s).toString());
    ScheduleStore::recordEvent(db, oldId, u"reschedule"_s, signedIn.employee.employeeNo, now, reason,
                               {{u"replacement_id"_s, newId}});
    QJsonObject data = withShift(scheduleJsonById(context, newId), shifted);
    data.insert(u"previous"_s, scheduleJsonById(context, oldId));
    return PortalReply::data(data);
}

// The first week from the week after the absence on which the same weekday and hours are free for
// the provider and for the patient; none beyond the week after the plan's last meeting, so the
// replacement stays within the package. Throws the reason when no week fits.
QDate replacementDate(PortalDatabase &db, const QJsonObject &absent, const Slot &slot)
{
    const QDate absentOn = portaljson::dayOf(absent.value(u"schedule_date"_s));
    // setStatus() has already stored the absence when this runs, so the absent meeting is not part
    // of this maximum. It may also find nothing, when no other meeting of the plan is left.
    const QDate planEnd = portaljson::dayOf(QJsonValue::fromVariant(db.scalar(
        u"SELECT max(schedule_date) FROM schedules WHERE schedule_plan_id = ? AND is_archived = 0 "
        "AND is_rescheduled = 0 AND status NOT IN ('cancelled', 'permit', 'sick', 'no_show')"_s,
        {absent.value(u"schedule_plan_id"_s).toInteger()})));
    // Example: absent on Wednesday 4 March 2026 with the plan's last meeting on 25 March gives 1
    // April as the limit, so 11, 18 and 25 March and 1 April are tried. If the absent meeting was
    // itself the last, its own date counts and only the week after it is tried.
    const QDate last = std::max(absentOn, planEnd.isValid() ? planEnd : absentOn).addDays(7);
    const qint64 absentId = absent.value(u"id"_s).toInteger();
    const qint64 providerId = slot.provider.value(u"id"_s).toInteger();
    std::optional<PortalError> firstRefusal;
    for (QDate date = absentOn.addDays(7); date <= last; date = date.addDays(7)) {
        // A holiday is skipped and not shifted: the shift would land on the same weekday a week
        // later, which the loop tries next anyway.
        if (ScheduleStore::holidayOn(db, date))
            continue;
        ScheduleStore::checkSunday(db, date); // the same weekday every week: no later week helps
        try {
            ScheduleStore::checkProviderFree(db, providerId, date, slot.start, slot.end, absentId);
        } catch (const PortalError &busy) {
            // Only the first clash is kept to explain the failure; a busy week is no reason to
            // stop, so the refusal is held back until all weeks have been tried.
            if (!firstRefusal)
                firstRefusal = busy;
            continue;
        }
        // Looks at the patient's meetings for any service and with any provider. The comparison is
        // open at both ends, so 09:00-10:00 and 10:00-11:00 do not clash, while 09:30-10:30
        // clashes with both. The plan's own weekly meetings count too, which often pushes the
        // replacement to the week after the last one.
        const bool patientBusy =
            db.scalar(u"SELECT count(*) FROM schedules s WHERE s.no_rm = ? AND s.schedule_date = ? AND s.id <> ? AND "
                      "s.is_archived = 0 AND s.is_rescheduled = 0 AND s.status NOT IN ('cancelled', 'permit', 'sick', "
                      "'no_show') AND substr(s.start_time, 1, 5) < ? AND substr(s.end_time, 1, 5) > ?"_s,
                      {absent.value(u"no_rm"_s).toString(), portaljson::dateText(date), absentId, slot.end, slot.start})
                .toInt() > 0;
        if (!patientBusy)
            return date;
    }
    // The message starts in lower case because setStatus() places it after an introduction in the
    // replacement note.
    throw PortalError(
        409, u"replacement_unavailable"_s,
        u"tidak ada slot %1 pukul %2-%3 yang kosong untuk petugas dan pasien sampai %4, seminggu setelah pertemuan terakhir paket. Buat jadwal pengganti secara manual."_s
            .arg(weekdayName(absentOn.dayOfWeek()), slot.start, slot.end, shownDate(last)) +
            (firstRefusal ? u" ("_s + firstRefusal->message() + u")"_s : QString()));
}

// Stores a status and keeps the automatic replacement in step with it: a correction to a held
// meeting removes the replacement, a new absence in a recurring plan creates one. Throughout, row
// is the meeting as read at the start, so its status and links are the old ones even after the
// updates.
PortalReply setStatus(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject row = activeSchedule(db, body);
    refuseRescheduled(row);
    const QString status = portalinput::text(body.value(u"status"_s), u"Status"_s, 20).trimmed().toLower();
    if (!ScheduleStore::isKnownStatus(status))
        refuse(422, u"invalid_status"_s, u"Status jadwal tidak dikenal."_s);
    const QString note = notesOf(body.value(u"status_note"_s), u"Keterangan status"_s);
    const qint64 id = row.value(u"id"_s).toInteger();
    const QString now = portaljson::dateTimeText(context.now());

    // A meeting that is held after all no longer needs the replacement its absence got: it goes,
    // or the session would count twice. One that was attended already is history the correction
    // must not undo.
    const bool held = !ScheduleStore::isAbsence(status) && status != u"cancelled"_s;
    if (held && row.value(u"rescheduled_to_id"_s).isDouble()) {
        const qint64 replacementId = row.value(u"rescheduled_to_id"_s).toInteger();
        const std::optional<QJsonObject> replacement =
            db.row(u"SELECT status, is_archived FROM schedules WHERE id = ?"_s, {replacementId});
        // A replacement that was archived earlier needs no second archiving; only the link to it
        // is cleared below.
        if (replacement && replacement->value(u"is_archived"_s).toInteger() == 0) {
            const QString replacementStatus = replacement->value(u"status"_s).toString();
            // Refused before this method has written anything, so the absence keeps its status and
            // its link.
            if (replacementStatus == u"attended"_s || replacementStatus == u"completed"_s)
                refuse(409, u"replacement_attended"_s,
                       u"Jadwal pengganti pertemuan ini sudah tercatat hadir. Ubah dulu status jadwal penggantinya."_s);
            const QString reason = u"Ketidakhadiran dikoreksi menjadi %1"_s.arg(status);
            ScheduleStore::archive(db, replacementId, reason, signedIn.employee.employeeNo, now,
                                   {{u"corrected_schedule_id"_s, id}});
        }
        // Clearing the link matters for later: if the meeting is set to absent again, the null
        // link is what permits a new replacement.
        db.update(u"schedules"_s, id, {{u"rescheduled_to_id"_s, QVariant()}});
    }
    db.update(u"schedules"_s, id, {{u"status"_s, status}, {u"status_note"_s, note}, {u"updated_at"_s, now}});

    // An absence from a recurring plan gets a replacement on the same weekday and hours, in the
    // first later week of the package where provider and patient are free, once; where none fits
    // (Sunday off, every week taken) replacement_note says why.
    QJsonValue replacement;
    QString replacementNote;
    const bool planned = portaljson::integer(row.value(u"schedule_plan_id"_s), 0) > 0;
    // The null link makes the replacement a one-time matter: changing "sick" to "permit" keeps the
    // replacement made for the first absence.
    if (ScheduleStore::isAbsence(status) && planned && row.value(u"rescheduled_to_id"_s).isNull()) {
        // The absence has to be recorded even when no replacement can be made, so a refusal in
        // here becomes a note in the reply and does not fail the request.
        try {
            // value() throws std::bad_optional_access when the provider is no longer among the
            // options, and the second handler below turns that into its own note. The date stays
            // empty because replacementDate() starts from the absent meeting.
            const Slot slot{ScheduleStore::provider(db, row.value(u"therapist_id"_s).toInteger()).value(), QDate(),
                            row.value(u"start_time"_s).toString().left(5), row.value(u"end_time"_s).toString().left(5)};
            const QDate date = replacementDate(db, row, slot);
            QVariantMap columns = providerColumns(slot.provider);
            // The notes are not copied, unlike in reschedule(); the new row gets a fixed note that
            // marks it as made automatically.
            for (const QString &copied : {u"patient_id"_s, u"no_rm"_s, u"patient_name_snapshot"_s, u"service_code"_s,
                                          u"service_name"_s, u"session_target"_s, u"schedule_plan_id"_s})
                columns.insert(copied, row.value(copied).toVariant());
            merge(columns, {{u"schedule_date"_s, portaljson::dateText(date)},
                            {u"start_time"_s, QString(slot.start + u":00"_s)},
                            {u"end_time"_s, QString(slot.end + u":00"_s)},
                            {u"status"_s, u"replacement"_s},
                            {u"notes"_s, u"Pengganti otomatis"_s},
                            {u"rescheduled_from_id"_s, id},
                            {u"entry_mode"_s, u"AUTO_REPLACEMENT"_s},
                            {u"created_at"_s, now},
                            {u"updated_at"_s, now},
                            {u"created_by"_s, signedIn.employee.employeeNo}});
            const qint64 replacementId = db.insert(u"schedules"_s, columns);
            // Only the link is set, not is_rescheduled: the absence has to remain open to a later
            // status correction, which refuseRescheduled() would otherwise block.
            db.update(u"schedules"_s, id, {{u"rescheduled_to_id"_s, replacementId}});
            replacement = scheduleJsonById(context, replacementId);
        } catch (const PortalError &refusal) {
            replacementNote = refusal.message();
        } catch (const std::bad_optional_access &) {
            replacementNote = u"Petugas jadwal ini tidak lagi aktif."_s;
        }
    }
    // Needed on every status change, since moving between held and absent changes whether the
    // meeting uses a session, and a replacement may have been added or archived above.
    ScheduleStore::renumberSessions(db, row.value(u"no_rm"_s).toString(), row.value(u"service_code"_s).toString());
    ScheduleStore::recordEvent(db, id, u"status"_s, signedIn.employee.employeeNo, now, note,
                               {{u"from"_s, row.value(u"status"_s)}, {u"to"_s, status}});
    QJsonObject data = scheduleJsonById(context, id);
    // The key is always in the reply and is null when no replacement was created by this request,
    // including when an earlier one still stands.
    data.insert(u"replacement"_s, replacement);
    if (!replacementNote.isEmpty())
        data.insert(u"replacement_note"_s, QString(u"Jadwal pengganti otomatis belum dibuat: "_s + replacementNote));
    return PortalReply::data(data);
}

PortalReply archive(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonObject row = activeSchedule(db, body);
    // Tested here and not through refuseRescheduled() because archiving has its own code and
    // message. The lock on past attended meetings is not tested, in line with can_archive_attended
    // in the capabilities reply.
    if (row.value(u"is_rescheduled"_s).toInteger() != 0)
        refuse(409, u"reschedule_history_protected"_s,
               u"Riwayat reschedule dilindungi dan tidak dapat diarsipkan."_s);
    const QString reason = notesOf(body.value(u"reason"_s), u"Alasan arsip"_s);
    // Counted after trimming, so spaces at either end do not help a short reason over the limit.
    if (reason.size() < 8)
        refuse(422, u"archive_reason_too_short"_s, u"Alasan arsip minimal 8 karakter."_s);
    const qint64 id = row.value(u"id"_s).toInteger();
    const QString now = portaljson::dateTimeText(context.now());
    ScheduleStore::archive(db, id, reason, signedIn.employee.employeeNo, now);
    // Archiving the 3rd of 10 sessions makes the former 4th the 3rd, so the remaining meetings of
    // the same patient and service are numbered again.
    ScheduleStore::renumberSessions(db, row.value(u"no_rm"_s).toString(), row.value(u"service_code"_s).toString());
    return PortalReply::data(QJsonObject{{u"deleted"_s, true},
                                         {u"archived"_s, true},
                                         {u"archive_api_version"_s, ScheduleStore::archiveApiVersion},
                                         {u"deleted_count"_s, 1},
                                         {u"verification"_s, u"not_in_active_schedule"_s},
                                         {u"schedule_id"_s, id}});
}

// Many schedules with one reason, all or none: one schedule that may not be archived refuses the
// whole request, so the clinic never ends up with half a package archived.
PortalReply bulkArchive(PortalContext &context, const SignedInEmployee &signedIn, const QJsonObject &body)
{
    PortalDatabase &db = context.db();
    const QJsonArray list = portalinput::list(body.value(u"schedule_ids"_s), u"Daftar jadwal"_s);
    QList<qint64> ids;
    for (const QJsonValue &value : list) {
        // Duplicates are dropped so that a schedule named twice is archived and recorded once, and
        // so that deleted_count below is the number of different schedules.
        const qint64 id = portalinput::whole(value, u"ID jadwal"_s, 1, largestId);
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        refuse(422, u"invalid_ids"_s, u"Pilih minimal satu jadwal."_s);
    if (ids.size() > 100)
        refuse(422, u"too_many_ids"_s, u"Maksimal 100 jadwal per proses."_s);
    const QString reason = notesOf(body.value(u"reason"_s), u"Alasan arsip"_s);
    if (reason.size() < 8)
        refuse(422, u"archive_reason_too_short"_s, u"Isi alasan yang jelas (minimal 8 karakter)."_s);
    QList<QJsonObject> rows;
    // A first pass only reads and refuses; archiving starts after each id has passed. That order
    // is what makes the promise in the messages, that no schedule was changed, hold.
    for (const qint64 id : std::as_const(ids)) {
        const std::optional<QJsonObject> row =
            db.row(u"SELECT * FROM schedules WHERE id = ? AND is_archived = 0"_s, {id});
        if (!row)
            refuse(404, u"schedule_not_found"_s,
                   u"Jadwal %1 tidak ditemukan atau sudah diarsipkan. Tidak ada jadwal yang diubah."_s.arg(id));
        if (row->value(u"is_rescheduled"_s).toInteger() != 0 || !row->value(u"rescheduled_at"_s).toString().isEmpty())
            refuse(409, u"reschedule_history_protected"_s,
                   u"Jadwal %1 adalah riwayat reschedule yang dilindungi. Tidak ada jadwal yang diubah."_s.arg(id));
        rows.append(*row);
    }
    const QString now = portaljson::dateTimeText(context.now());
    // Collects each combination of patient and service once, so ten meetings of one package lead
    // to a single renumbering after the last of them is archived, not ten on half-finished data.
    QSet<QString> pairs;
    for (const QJsonObject &row : std::as_const(rows)) {
        const qint64 id = row.value(u"id"_s).toInteger();
        ScheduleStore::archive(db, id, reason, signedIn.employee.employeeNo, now, {{u"bulk"_s, true}});
        pairs.insert(row.value(u"no_rm"_s).toString() + u'|' + row.value(u"service_code"_s).toString());
    }
    // Splits at the first bar: the part before it is the record number, and everything after it is
    // the service code, even if that contains a bar itself.
    for (const QString &pair : std::as_const(pairs))
        ScheduleStore::renumberSessions(db, pair.section(u'|', 0, 0), pair.section(u'|', 1));
    QJsonArray archivedIds;
    for (const qint64 id : std::as_const(ids))
        archivedIds.append(id);
    return PortalReply::data(QJsonObject{{u"archived"_s, true},
                                         {u"archive_api_version"_s, ScheduleStore::archiveApiVersion},
                                         {u"deleted_count"_s, int(ids.size())},
                                         {u"verification"_s, u"not_in_active_schedule"_s},
                                         {u"archived_ids"_s, archivedIds}});
}

// The permission is checked before the body is parsed, so a caller without it learns nothing about
// the validity of the request.
PortalReply postSchedules(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = requireScheduler(context, request);
    const QJsonObject body = request.jsonBody();
    const QString action = portalinput::text(body.value(u"action"_s), u"Aksi"_s, 40).trimmed().toLower();
    // A missing action means create, so a plain POST books a meeting.
    if (action.isEmpty() || action == u"create"_s)
        return create(context, signedIn, body);
    if (action == u"edit"_s)
        return edit(context, signedIn, body);
    if (action == u"reschedule"_s)
        return reschedule(context, signedIn, body);
    if (action == u"status"_s)
        return setStatus(context, signedIn, body);
    if (action == u"delete"_s)
        return archive(context, signedIn, body);
    if (action == u"bulk_archive"_s)
        return bulkArchive(context, signedIn, body);
    if (action == u"save_settings"_s) {
        // The only setting: a save that does not name it changes nothing.
        if (portalinput::isBlank(body.value(u"sunday_enabled"_s)))
            refuse(422, u"missing_fields"_s, u"Pilih aktif atau nonaktif untuk penjadwalan hari Minggu."_s);
        ScheduleStore::setSundayEnabled(
            context.db(), portalinput::flag(body.value(u"sunday_enabled"_s), u"Jadwal hari Minggu"_s, false));
        // Reads the setting back from the database, so the reply shows what is stored and not what
        // was sent.
        return PortalReply::data(QJsonObject{{u"sunday_enabled"_s, ScheduleStore::sundayEnabled(context.db())}});
    }
    refuse(422, u"unknown_action"_s, u"Aksi penjadwalan tidak dikenal: %1."_s.arg(action));
}

} // namespace

namespace SchedulesEndpoint {

// Reading and writing share one path and differ by method. The lookup and recurring plan routes
// are added from here as well, so a single call registers everything about schedules.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/schedules"_s, context, getSchedules);
    router.add(u"POST"_s, u"/api/v1/ms/schedules"_s, context, postSchedules);
    registerLookupRoutes(router, context);
    registerRecurringRoutes(router, context);
}

} // namespace SchedulesEndpoint
