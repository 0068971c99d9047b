// The scheduling endpoints of the demo portal on a fixed day (Saturday 14 March 2026, the week
// before Nyepi and Idul Fitri): the seeded month, the calendar with its holidays and counts, the
// holiday shift, the Sunday rule, a provider booked twice, the changes of a schedule with their
// history, the verified archive, and the look-ups of the dialogs.

#include "patients_endpoint.h"
#include "portal_caller.h"
#include "schedule_store.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Default path for the get helper and fixed path for post. Tests of the look-ups and the waitlist
// pass their own path to get instead.
const QString schedulesPath = u"/api/v1/ms/schedules.php"_s;
// Employee ids as the requests send them in provider_employee_id and as the rows return them in
// therapist_employee_id. They have to match the ids the seed gives out; the look-up test checks
// that the first provider listed has this one.
constexpr qint64 ayu = 1;   // Terapis Wicara
constexpr qint64 rizky = 2; // Okupasi Terapis
constexpr qint64 melati = 3; // Fisioterapis

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so a test starts from
// a newly seeded portal and may change it freely. The tests talk to the portal as a client would,
// through get and post, and touch the database directly for what the replies don't show: row
// counts, snapshots, the event history and the Sunday setting. Expected dates are worked out from
// the fixed day and the seeded courses, so changing either moves many of the expected values.
class TestSchedulesPortal : public QObject
{
    Q_OBJECT

    QDateTime m_now;
    // Declared before the caller built on it, so that the reverse order of member destruction also
    // takes the caller down first.
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;
    // Login of the owner on the paired Front Desk device, set by init and sent by the get and post
    // helpers. Tests of other rights call m_call directly with another token or with none.
    QString m_token;

    // Turns a position in the seeded patient list into the record number the endpoints expect. The
    // result of the look-up is dereferenced without a check, so the index must name a seeded
    // patient.
    QString patientNo(int index) const
    {
        return PatientsEndpoint::patientAt(m_portal->database(), index)->value(u"no_rm"_s).toString();
    }

    PortalReply get(const QList<std::pair<QString, QString>> &query, const QString &path = schedulesPath) const
    {
        return m_call->get(path, query, m_token);
    }

    // The action key in the body picks the operation. A body without one creates a schedule, which
    // is why createBody sets none.
    PortalReply post(const QJsonObject &body) const { return m_call->post(schedulesPath, body, m_token); }

    // A body that is accepted as it stands on an ordinary working day with a free provider. The
    // spaces around the notes are deliberate: the holiday test expects them trimmed in the reply.
    // Patient 40 is the default; tests about session numbers pass another index so that their
    // numbering starts from nothing.
    QJsonObject createBody(qint64 provider, const QString &date, const QString &start, const QString &end,
                           const QString &service = u"TW01"_s, int patient = 40) const
    {
        return {{u"no_rm"_s, patientNo(patient)}, {u"service_code"_s, service},
                {u"provider_employee_id"_s, provider}, {u"schedule_date"_s, date},
                {u"start_time"_s, start}, {u"end_time"_s, end},
                {u"notes"_s, u"  dibuat dari tes  "_s}, {u"schedule_entry_mode"_s, u"DIRECT"_s}};
    }

    // Lists one day by using the same date for both ends of the range. The limit has to stay above
    // the number of meetings on a day, because callers treat the result as the complete day and
    // one compares its size with the calendar's count.
    QList<QJsonObject> day(const QString &date) const
    {
        QList<QJsonObject> rows;
        const QJsonArray list =
            dataOf(get({{u"date_from"_s, date}, {u"date_to"_s, date}, {u"limit"_s, u"100"_s}})).value(u"rows"_s).toArray();
        for (const QJsonValue &row : list)
            rows.append(row.toObject());
        return rows;
    }

    // Reads one day's number out of the month calendar: for 2026-03-19 it asks for year 2026,
    // month 3 and looks up the key 2026-03-19. A day without meetings may have no key at all, and
    // toInt then gives 0, so before and after values can be compared without a special case.
    int countOn(const QString &date) const
    {
        const QDate when = QDate::fromString(date, Qt::ISODate);
        return dataOf(get({{u"mode"_s, u"calendar"_s},
                           {u"year"_s, QString::number(when.year())},
                           {u"month"_s, QString::number(when.month())}}))
            .value(u"schedule_counts"_s)
            .toObject()
            .value(date)
            .toInt();
    }

private Q_SLOTS:
    void init()
    {
        // Must be set before the portal starts, since the clock passed below reads it. 08:30
        // leaves the day's later meetings still ahead.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(8, 30));
        // The lambda reads m_now at each call instead of keeping a copy, so the portal follows the
        // member if a test moves the time.
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
        // Pairing comes first: login needs the paired device as well as the employee number.
        m_token = m_call->login(m_call->pair(u"Front Desk"_s), DemoSeed::ownerNo);
        // A failed check in init makes Qt Test skip the test function, so a broken login shows up
        // here and not as a string of 401 replies.
        QVERIFY(!m_token.isEmpty());
    }

    void cleanup()
    {
        // The caller was built from the portal, so it goes first.
        m_call.reset();
        m_portal.reset();
    }

    // ---- the seed and the reading modes ---------------------------------------------------------

    void theSeededMonthHasEveryStatus()
    {
        // Collected over the whole window and checked afterwards, because no single day has to
        // hold all of the cases.
        QSet<QString> statuses;
        bool rescheduled = false;
        bool automaticReplacement = false;
        bool unrecorded = false;
        // Three weeks on either side of the fixed day: 21 February to 4 April 2026, 43 days, read
        // one at a time through the list mode.
        for (int offset = -21; offset <= 21; ++offset) {
            for (const QJsonObject &row : day(m_now.date().addDays(offset).toString(Qt::ISODate))) {
                statuses.insert(row.value(u"effective_status"_s).toString());
                // The flag alone is not enough: the row must also carry the object that describes
                // where the meeting went.
                rescheduled |= row.value(u"is_rescheduled"_s).toBool() && row.value(u"rescheduled_to"_s).isObject();
                // A sick meeting that points to another one is an absence that got a replacement,
                // a different route to rescheduled_to than a reschedule by hand.
                automaticReplacement |= row.value(u"status"_s).toString() == u"sick"_s &&
                                        row.value(u"rescheduled_to"_s).isObject();
                // The stored status is still scheduled while the effective one reads no_show: a
                // meeting for which nothing was recorded. The two fields must therefore be kept
                // apart by anyone reading the rows.
                unrecorded |= row.value(u"status"_s).toString() == u"scheduled"_s &&
                              row.value(u"effective_status"_s).toString() == u"no_show"_s;
            }
        }
        // Checked one by one so that a failure prints the name of the status the seed lacks.
        for (const QString &status : {u"scheduled"_s, u"attended"_s, u"completed"_s, u"permit"_s, u"sick"_s,
                                      u"no_show"_s, u"cancelled"_s, u"replacement"_s, u"rescheduled"_s})
            QVERIFY2(statuses.contains(status), qPrintable(status));
        QVERIFY(rescheduled);
        QVERIFY(automaticReplacement);
        QVERIFY(unrecorded);
        // The Sunday tests rely on this starting value.
        QCOMPARE(dataOf(get({{u"mode"_s, u"settings"_s}})).value(u"sunday_enabled"_s), QJsonValue(false));
    }

    void theCalendarHasHolidaysCountsAndOfficialData()
    {
        const QJsonObject march =
            dataOf(get({{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2026"_s}, {u"month"_s, u"3"_s}}));
        // Keyed by date so the checks don't depend on the order of the list. A missing date reads
        // as an empty string and fails the comparison.
        QMap<QString, QString> types;
        for (const QJsonValue &holiday : march.value(u"holidays"_s).toArray())
            types.insert(holiday[u"holiday_date"_s].toString(), holiday[u"holiday_type"_s].toString());
        QCOMPARE(types.value(u"2026-03-19"_s), u"NATIONAL_HOLIDAY"_s);
        QCOMPARE(types.value(u"2026-03-20"_s), u"COLLECTIVE_LEAVE"_s);
        QVERIFY(march.value(u"official_data_available"_s).toBool());
        QVERIFY(!march.value(u"sunday_enabled"_s).toBool());
        const QJsonObject counts = march.value(u"schedule_counts"_s).toObject();
        // Two modes answer the same question here: the calendar's count for a day must equal the
        // number of rows the list mode gives for it.
        QCOMPARE(counts.value(u"2026-03-14"_s).toInt(), int(day(u"2026-03-14"_s).size()));
        // Tests for the absence of the key, which is stricter than a count of 0.
        QVERIFY(!counts.contains(u"2026-03-15"_s)); // a Sunday: the clinic is closed

        // This year and the next have their lists, so a plan made in December sees New Year's
        // Day; the year after has none yet.
        const QJsonObject nextYear =
            dataOf(get({{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2027"_s}, {u"month"_s, u"1"_s}}));
        QCOMPARE(nextYear.value(u"official_data_available"_s), QJsonValue(true));
        // Relies on the holidays coming in date order, with New Year's Day first.
        QCOMPARE(nextYear.value(u"holidays"_s)[0][u"holiday_date"_s].toString(), u"2027-01-01"_s);
        const QJsonObject unlisted =
            dataOf(get({{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2028"_s}, {u"month"_s, u"1"_s}}));
        QCOMPARE(unlisted.value(u"official_data_available"_s), QJsonValue(false));
        // A year without a list still gets a normal calendar reply with an empty array;
        // official_data_available is what tells it apart from a month that has no holidays.
        QVERIFY(unlisted.value(u"holidays"_s).toArray().isEmpty());
        EXPECT_REFUSED(get({{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2026"_s}, {u"month"_s, u"13"_s}}), 422,
                       u"invalid_number"_s);
    }

    // A demo database made before a year's list was typed in gets it when the portal starts.
    void anOlderDatabaseGetsTheNextYearsHolidays()
    {
        // The database has to be a file here, because two portals open it one after the other. The
        // folder and the file go away when the test ends.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        DemoPortalOptions options;
        options.databasePath = folder.filePath(u"portal.db"_s);
        QString error;
        {
            // Lives in its own block so that it is destroyed, and its database closed, before the
            // second portal opens the same file.
            DemoPortal older;
            QVERIFY2(older.prepare(options, &error), qPrintable(error));
            // As it was before: the migration that brought 2027 never ran.
            PortalDatabase &db = older.database();
            // The three deletions belong together. The holidays and the year's entry are the data
            // of the migration; the row in schema_migrations is the record that it ran. If that
            // record stayed, the next start would have no reason to run it again.
            db.exec(u"DELETE FROM schedule_holidays WHERE holiday_date LIKE '2027-%'"_s);
            db.exec(u"DELETE FROM schedule_holiday_years WHERE year = 2027"_s);
            db.exec(u"DELETE FROM schema_migrations WHERE family = 'schedules' AND version = 4"_s);
            // Proves that the data is really gone, so the check after the upgrade can't pass on
            // leftovers.
            QVERIFY(!ScheduleStore::officialDataAvailable(db, 2027));
        }
        DemoPortal upgraded;
        // The same options and therefore the same file: prepare finds version 4 of the schedules
        // family unrecorded and applies it.
        QVERIFY2(upgraded.prepare(options, &error), qPrintable(error));
        QVERIFY(ScheduleStore::officialDataAvailable(upgraded.database(), 2027));
        QCOMPARE(ScheduleStore::holidayOn(upgraded.database(), QDate(2027, 1, 1))->value(u"holiday_name"_s).toString(),
                 u"Tahun Baru 2027 Masehi"_s);
    }

    void scheduledPatientsAndTheirSchedules()
    {
        const QJsonObject first = dataOf(get({{u"mode"_s, u"patients"_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}}));
        QCOMPARE(first.value(u"rows"_s).toArray().size(), 10);
        // With ten rows to a page this needs more than ten patients with schedules in the seed.
        QVERIFY(first.value(u"pages"_s).toInt() >= 2);
        const QJsonObject patient = first.value(u"rows"_s).toArray().first().toObject();
        // The total includes the upcoming meetings as well as the past ones, so it can't be the
        // smaller number.
        QVERIFY(patient.value(u"total_schedules"_s).toInt() >= patient.value(u"upcoming_count"_s).toInt());
        QVERIFY(!patient.value(u"next_schedule_date"_s).toString().isEmpty());
        QVERIFY(!patient.value(u"service_code"_s).toString().isEmpty());

        const QString noRm = patient.value(u"no_rm"_s).toString();
        const QJsonObject detail =
            dataOf(get({{u"mode"_s, u"patient_detail"_s}, {u"no_rm"_s, noRm}, {u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}}));
        // The list of patients and the detail of one patient must count the same meetings.
        QCOMPARE(detail.value(u"total"_s).toInt(), patient.value(u"total_schedules"_s).toInt());
        QString previous;
        for (const QJsonValue &row : detail.value(u"rows"_s).toArray()) {
            QCOMPARE(row[u"no_rm"_s].toString(), noRm);
            // ISO dates sort as text in calendar order, so a string comparison is enough. The
            // first row is compared with an empty string and passes; two meetings on one day are
            // allowed.
            QVERIFY(row[u"schedule_date"_s].toString() >= previous);
            previous = row[u"schedule_date"_s].toString();
        }
        const QJsonObject found = dataOf(get({{u"mode"_s, u"patients"_s}, {u"q"_s, noRm}}));
        // A full record number used as the search text must find its owner and nobody else.
        QCOMPARE(found.value(u"total"_s).toInt(), 1);
    }

    // ---- creating -------------------------------------------------------------------------------

    void aScheduleOnAHolidayMovesToTheNextWeek()
    {
        // The seed may already have meetings on both Thursdays, so the test compares with the
        // counts from before instead of fixed numbers.
        const int holidayBefore = countOn(u"2026-03-19"_s);
        const int weekLaterBefore = countOn(u"2026-03-26"_s);
        const PortalReply reply = post(createBody(ayu, u"2026-03-19"_s, u"09:00"_s, u"10:00"_s));
        EXPECT_REPLY_OK(reply);
        const QJsonObject data = dataOf(reply);
        // Moved by exactly seven days, from Thursday the 19th to Thursday the 26th, so the weekday
        // and the hour stay as asked.
        QCOMPARE(data.value(u"schedule_date"_s).toString(), u"2026-03-26"_s);
        // Times go in as hours and minutes and come back with seconds.
        QCOMPARE(data.value(u"start_time"_s).toString(), u"09:00:00"_s);
        QCOMPARE(data.value(u"notes"_s).toString(), u"dibuat dari tes"_s);
        const QJsonObject shift = data.value(u"holiday_shift"_s).toObject();
        // The reply tells the client both dates and the holiday that caused the move, so the user
        // can be told why the date differs from the one entered.
        QCOMPARE(shift.value(u"shifted"_s), QJsonValue(true));
        QCOMPARE(shift.value(u"shifted_from"_s).toString(), u"2026-03-19"_s);
        QCOMPARE(shift.value(u"date"_s).toString(), u"2026-03-26"_s);
        QCOMPARE(shift.value(u"holiday"_s)[u"holiday_name"_s].toString(), u"Hari Suci Nyepi Tahun Baru Saka 1948"_s);

        // The control case: a Tuesday that is no holiday. The reply still carries holiday_shift,
        // with shifted set to false.
        const PortalReply plain = post(createBody(ayu, u"2026-03-17"_s, u"09:00"_s, u"10:00"_s));
        EXPECT_REPLY_OK(plain);
        QCOMPARE(dataOf(plain).value(u"holiday_shift"_s)[u"shifted"_s], QJsonValue(false));
        // The meeting counts on the day it was moved to and leaves no trace on the holiday. The
        // plain one sits on the 17th and touches neither number.
        QCOMPARE(countOn(u"2026-03-19"_s), holidayBefore);
        QCOMPARE(countOn(u"2026-03-26"_s), weekLaterBefore + 1);
    }

    void aSundayIsRefusedWhileSundaysAreOff()
    {
        const int before = int(m_portal->database().count(u"schedules"_s));
        const PortalReply refused = post(createBody(ayu, u"2026-03-15"_s, u"09:00"_s, u"10:00"_s));
        EXPECT_REFUSED(refused, 422, u"sunday_disabled"_s);
        QVERIFY(refused.body.value(u"message"_s).toString().contains(u"hari Minggu"_s));
        // Refused before anything is written, so the number of rows stays the same.
        QCOMPARE(m_portal->database().count(u"schedules"_s), before);

        // Switched on in the store and followed by the same request, which shows that the setting
        // alone caused the refusal.
        ScheduleStore::setSundayEnabled(m_portal->database(), true);
        EXPECT_REPLY_OK(post(createBody(ayu, u"2026-03-15"_s, u"09:00"_s, u"10:00"_s)));
    }

    void aProviderIsNotBookedTwice()
    {
        // Ayu's Monday course runs 08:00-09:00.
        const PortalReply clash = post(createBody(ayu, u"2026-03-16"_s, u"08:30"_s, u"09:30"_s));
        // 08:30-09:30 overlaps the course by half an hour. The message has to name the provider
        // and the hours already taken, so the user can pick others.
        EXPECT_REFUSED(clash, 409, u"schedule_conflict"_s);
        const QString message = clash.body.value(u"message"_s).toString();
        QVERIFY2(message.contains(u"Ayu Kartika"_s) && message.contains(u"08:00-09:00"_s), qPrintable(message));
        // Touching hours and another provider at the same hour are fine.
        EXPECT_REPLY_OK(post(createBody(ayu, u"2026-03-16"_s, u"09:00"_s, u"10:00"_s)));
        // The same half hour that was refused for Ayu. The check is per provider, and the end of a
        // meeting is not part of it: 09:00 may start where 09:00 ended.
        EXPECT_REPLY_OK(post(createBody(melati, u"2026-03-16"_s, u"08:30"_s, u"09:30"_s, u"FT01"_s)));
    }

    // Each row changes one field of a body that would be accepted, so the expected code can have
    // no other cause. For example, an end of 08:00 against the unchanged start of 09:00 gives
    // invalid_time_range.
    void badInputIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("end before start") << u"end_time"_s << QJsonValue(u"08:00"_s) << 422 << u"invalid_time_range"_s;
        QTest::newRow("no time") << u"start_time"_s << QJsonValue(u"pagi"_s) << 422 << u"invalid_time"_s;
        QTest::newRow("no date") << u"schedule_date"_s << QJsonValue(u"17/03/2026"_s) << 422 << u"invalid_date"_s;
        QTest::newRow("years ahead") << u"schedule_date"_s << QJsonValue(u"2031-03-17"_s) << 422
                                     << u"date_out_of_range"_s;
        QTest::newRow("unknown provider") << u"provider_employee_id"_s << QJsonValue(99) << 422
                                          << u"provider_not_found"_s;
        QTest::newRow("unknown patient") << u"no_rm"_s << QJsonValue(u"999999"_s) << 422 << u"patient_not_found"_s;
        QTest::newRow("unknown service") << u"service_code"_s << QJsonValue(u"ZZ99"_s) << 422
                                         << u"service_not_found"_s;
        // The valid body has no action key, so this row adds one instead of replacing a value.
        QTest::newRow("unknown action") << u"action"_s << QJsonValue(u"move"_s) << 422 << u"unknown_action"_s;
    }
    void badInputIsRefusedWithAMessage()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        QFETCH(QString, code);
        QJsonObject body = createBody(ayu, u"2026-03-17"_s, u"09:00"_s, u"10:00"_s);
        // Replaces the value if the key is there and adds the key if it isn't; the action row
        // needs the second.
        body.insert(key, value);
        // Taken right before the request and compared after it: a refusal must leave the whole
        // database as it was, which a count of the schedules alone would not prove.
        const QJsonObject before = databaseSnapshot(m_portal->database());
        const PortalReply reply = post(body);
        EXPECT_REFUSED(reply, status, code);
        QVERIFY(!reply.body.value(u"message"_s).toString().isEmpty());
        QCOMPARE(databaseSnapshot(m_portal->database()), before);
    }

    void onlyTheSchedulingPermissionOpensTheEndpoint()
    {
        // The cashier logs in properly on a paired device, so the refusals below are about the
        // permission and not about the login.
        const QString cashier = m_call->login(m_call->pair(u"Kasir"_s), DemoSeed::cashierNo);
        // Goes through m_call because the get helper would send the owner's token.
        EXPECT_REFUSED(m_call->get(schedulesPath, {}, cashier), 403, u"forbidden"_s);
        EXPECT_REFUSED(m_call->post(schedulesPath, createBody(ayu, u"2026-03-17"_s, u"09:00"_s, u"10:00"_s), cashier),
                       403, u"forbidden"_s);
        // No token at all is a different answer from a token without the right: 401 against 403.
        EXPECT_REFUSED(m_call->get(schedulesPath, {}), 401, u"employee_login_required"_s);
    }

    // Session numbers come from the order of the dates, not from the order in which the meetings
    // were entered. The third meeting made here is the earliest and gets number 1. The patient
    // must have no other meetings in this package, or the numbers would start higher.
    void theSessionsFollowTheDates()
    {
        // A new package patient: the later meetings are made first, then an earlier one.
        EXPECT_REPLY_OK(post(createBody(ayu, u"2026-03-31"_s, u"11:00"_s, u"12:00"_s, u"PKTW8"_s, 55)));
        // 24 March is collective leave: this one lands on the 31st too, an hour later.
        const QJsonObject shifted = dataOf(post(createBody(ayu, u"2026-03-24"_s, u"12:00"_s, u"13:00"_s, u"PKTW8"_s, 55)));
        // Seven days on from the 24th. It starts at 12:00, where the first meeting ends, so the
        // two don't clash.
        QCOMPARE(shifted.value(u"schedule_date"_s).toString(), u"2026-03-31"_s);
        // The shifted date is the one checked against the provider's other meetings.
        EXPECT_REFUSED(post(createBody(ayu, u"2026-03-24"_s, u"11:00"_s, u"12:00"_s, u"PKTW8"_s, 55)), 409,
                       u"schedule_conflict"_s);
        const QJsonObject tuesday = dataOf(post(createBody(ayu, u"2026-03-17"_s, u"11:00"_s, u"12:00"_s, u"PKTW8"_s, 55)));
        QCOMPARE(tuesday.value(u"session_no"_s).toInt(), 1);
        // The package's number of meetings, given next to the session number so that a client can
        // show "1 of 8".
        QCOMPARE(tuesday.value(u"session_target"_s).toInt(), 8);
        QList<int> numbers;
        for (const QJsonValue &row : dataOf(get({{u"mode"_s, u"patient_detail"_s}, {u"no_rm"_s, patientNo(55)}}))
                                         .value(u"rows"_s)
                                         .toArray())
            numbers.append(row[u"session_no"_s].toInt());
        // The 17th is 1, the 31st at 11:00 is 2 and the 31st at 12:00 is 3: on the same day the
        // hour decides. The refused request has taken no number.
        QCOMPARE(numbers, (QList<int>{1, 2, 3}));
    }

    // ---- changing -------------------------------------------------------------------------------

    void rescheduleKeepsTheOldOneAsHistory()
    {
        const QJsonObject created = dataOf(post(createBody(ayu, u"2026-03-17"_s, u"10:00"_s, u"11:00"_s)));
        const qint64 id = created.value(u"id"_s).toInteger();
        // A missing id would read as 0, and the requests below would then fail for the wrong
        // reason.
        QVERIFY(id > 0);
        // A reason made of spaces counts as none. The refusal must leave the meeting as it is,
        // since the same one is rescheduled next.
        EXPECT_REFUSED(post({{u"action"_s, u"reschedule"_s}, {u"schedule_id"_s, id}, {u"provider_employee_id"_s, ayu},
                             {u"schedule_date"_s, u"2026-03-18"_s}, {u"start_time"_s, u"13:00"_s},
                             {u"end_time"_s, u"14:00"_s}, {u"reason"_s, u"   "_s}}),
                       422, u"reason_required"_s);
        // The 18th is collective leave: the replacement moves on a week.
        const PortalReply moved = post({{u"action"_s, u"reschedule"_s}, {u"schedule_id"_s, QString::number(id)},
                                        {u"provider_employee_id"_s, ayu}, {u"schedule_date"_s, u"2026-03-18"_s},
                                        {u"start_time"_s, u"13:00"_s}, {u"end_time"_s, u"14:00"_s},
                                        {u"reason"_s, u"Pasien izin"_s}});
        // The id was sent as text this time and as a number before; the endpoint takes both.
        EXPECT_REPLY_OK(moved);
        QCOMPARE(dataOf(moved).value(u"schedule_date"_s).toString(), u"2026-03-25"_s);
        QCOMPARE(dataOf(moved).value(u"holiday_shift"_s)[u"shifted"_s], QJsonValue(true));

        // Stays empty if the old meeting has left its day, and the comparisons below then fail.
        // History is meant to stay visible in the list.
        QJsonObject old;
        for (const QJsonObject &row : day(u"2026-03-17"_s))
            if (row.value(u"id"_s).toInteger() == id)
                old = row;
        QCOMPARE(old.value(u"effective_status"_s).toString(), u"rescheduled"_s);
        // The stored status isn't rewritten by a reschedule; the effective one is what shows the
        // change.
        QCOMPARE(old.value(u"status"_s).toString(), u"scheduled"_s);
        QCOMPARE(old.value(u"rescheduled_to"_s)[u"schedule_date"_s].toString(), u"2026-03-25"_s);
        QVERIFY(old.value(u"is_rescheduled"_s).toBool());
        // The replacement carries the session on, so the old meeting gives up its number and isn't
        // counted twice.
        QVERIFY(old.value(u"session_no"_s).isNull());

        // A meeting that has become history can't be edited, given a status or archived. The
        // requests are otherwise complete, down to a reason long enough for the archive, so the
        // refusal comes from the history. Archiving has its own code; the other two share one.
        for (const QJsonObject &change :
             {QJsonObject{{u"action"_s, u"edit"_s}, {u"schedule_id"_s, id}, {u"provider_employee_id"_s, ayu},
                          {u"schedule_date"_s, u"2026-03-17"_s}, {u"start_time"_s, u"15:00"_s}, {u"end_time"_s, u"16:00"_s}},
              QJsonObject{{u"action"_s, u"status"_s}, {u"schedule_id"_s, id}, {u"status"_s, u"attended"_s}},
              QJsonObject{{u"action"_s, u"delete"_s}, {u"schedule_id"_s, id}, {u"reason"_s, u"jadwal dobel salah input"_s}}})
            EXPECT_REFUSED(post(change), 409, change.value(u"action"_s) == QJsonValue(u"delete"_s)
                                                  ? u"reschedule_history_protected"_s
                                                  : u"schedule_rescheduled"_s);
    }

    void editMovesTheMeetingAndChecksTheProvider()
    {
        // An hour on Tuesday that is free for Rizky; the edits below try to move it.
        const qint64 id = dataOf(post(createBody(rizky, u"2026-03-17"_s, u"12:00"_s, u"13:00"_s, u"OT01"_s)))
                              .value(u"id"_s)
                              .toInteger();
        QVERIFY(id > 0);
        // Rizky's Monday course runs 09:00-10:00.
        EXPECT_REFUSED(post({{u"action"_s, u"edit"_s}, {u"schedule_id"_s, id}, {u"service_code"_s, u"OT01"_s},
                             {u"provider_employee_id"_s, rizky}, {u"schedule_date"_s, u"2026-03-16"_s},
                             {u"start_time"_s, u"09:30"_s}, {u"end_time"_s, u"10:30"_s}, {u"notes"_s, u""_s}}),
                       409, u"schedule_conflict"_s);
        // Moving within its own hour does not clash with itself.
        const PortalReply edited = post({{u"action"_s, u"edit"_s}, {u"schedule_id"_s, id}, {u"service_code"_s, u"SI01"_s},
                                         {u"provider_employee_id"_s, rizky}, {u"schedule_date"_s, u"2026-03-17"_s},
                                         {u"start_time"_s, u"12:30"_s}, {u"end_time"_s, u"13:30"_s},
                                         {u"notes"_s, u"pindah setengah jam"_s}});
        // 12:30-13:30 overlaps the meeting's own stored 12:00-13:00, so the conflict check has to
        // leave out the meeting being edited. Without that, small moves would be refused.
        EXPECT_REPLY_OK(edited);
        // The service was changed in the same edit, and the reply shows the name that goes with
        // the new code.
        QCOMPARE(dataOf(edited).value(u"service_name"_s).toString(), u"Terapi Sensori Integrasi"_s);
        QCOMPARE(dataOf(edited).value(u"start_time"_s).toString(), u"12:30:00"_s);
        // One event for the creation and one for the edit. The refused edit in between must not
        // have written any.
        QCOMPARE(m_portal->database().scalar(u"SELECT count(*) FROM schedule_events WHERE schedule_id = ?"_s, {id}).toInt(), 2);
    }

    // Notes, or the hours on the same day, of a meeting that sits on a holiday (it was planned
    // before the list came out): the meeting stays on its day; only a new date is moved.
    void anEditThatKeepsTheDateKeepsIt_data()
    {
        // An empty start or end means that the test sends back the meeting's present hours; the
        // notes are sent as they are, even when empty.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("notes");
        QTest::newRow("only the notes") << QString() << QString() << u"Orang tua minta laporan"_s;
        QTest::newRow("the hours on the same day") << u"18:00"_s << u"19:00"_s << QString();
    }
    void anEditThatKeepsTheDateKeepsIt()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, notes);
        // 19 March is Nyepi; the seeded Thursday courses were booked on it.
        const QList<QJsonObject> onHoliday = day(u"2026-03-19"_s);
        // Without a seeded meeting on the holiday there would be nothing to test, and first() on
        // an empty list is not allowed.
        QVERIFY(!onHoliday.isEmpty());
        const QJsonObject meeting = onHoliday.first();
        // The row itself says that it sits on a holiday, which is the condition this test needs.
        QVERIFY(meeting.value(u"holiday"_s).isObject());
        // Cuts "09:00:00" down to "09:00", the form the requests use.
        const QString keptStart = meeting.value(u"start_time"_s).toString().left(5);
        const QString keptEnd = meeting.value(u"end_time"_s).toString().left(5);
        const PortalReply edited =
            post({{u"action"_s, u"edit"_s}, {u"schedule_id"_s, meeting.value(u"id"_s)},
                  {u"service_code"_s, meeting.value(u"service_code"_s)},
                  {u"provider_employee_id"_s, meeting.value(u"therapist_employee_id"_s)},
                  {u"schedule_date"_s, u"2026-03-19"_s}, {u"start_time"_s, start.isEmpty() ? keptStart : start},
                  {u"end_time"_s, end.isEmpty() ? keptEnd : end}, {u"notes"_s, notes}});
        EXPECT_REPLY_OK(edited);
        const QJsonObject data = dataOf(edited);
        QCOMPARE(data.value(u"schedule_date"_s).toString(), u"2026-03-19"_s);
        // The date is a holiday but unchanged, so the shift isn't applied. The same date in a new
        // schedule would move to the 26th.
        QCOMPARE(data.value(u"holiday_shift"_s)[u"shifted"_s], QJsonValue(false));
        QCOMPARE(data.value(u"start_time"_s).toString().left(5), start.isEmpty() ? keptStart : start);
        // Notes are replaced and not merged: the second data row sends an empty text and must get
        // an empty one back.
        QCOMPARE(data.value(u"notes"_s).toString(), notes);
        // A new date is still placed by the rules: the 26th is an ordinary Thursday.
        EXPECT_REPLY_OK(post({{u"action"_s, u"edit"_s}, {u"schedule_id"_s, meeting.value(u"id"_s)},
                              {u"provider_employee_id"_s, meeting.value(u"therapist_employee_id"_s)},
                              {u"schedule_date"_s, u"2026-03-26"_s}, {u"start_time"_s, u"19:00"_s},
                              {u"end_time"_s, u"20:00"_s}}));
    }

    // Every Monday of the package is taken up to the week after its last meeting: no replacement,
    // and the answer says why.
    void anAbsenceWithNoFreeWeekSaysWhy()
    {
        // Takes the first meeting of the day that belongs to a plan, is Ayu's and is still open;
        // the isEmpty test keeps later matches from replacing it. The plan matters because this is
        // about the automatic replacement of planned meetings.
        QJsonObject planned;
        for (const QJsonObject &row : day(u"2026-03-16"_s))
            if (row.value(u"schedule_plan_id"_s).toInt() > 0 && row.value(u"therapist_employee_id"_s).toInt() == ayu &&
                row.value(u"status"_s).toString() == u"scheduled"_s && planned.isEmpty())
                planned = row;
        QVERIFY(!planned.isEmpty());
        // Closes the last way out. From 16 March the search goes week by week: the 23rd is
        // collective leave, the 30th holds the patient's own next meeting, and this booking takes
        // 6 April at the same hours.
        EXPECT_REPLY_OK(post(createBody(ayu, u"2026-04-06"_s, planned.value(u"start_time"_s).toString().left(5),
                                        planned.value(u"end_time"_s).toString().left(5))));
        const PortalReply sick = post({{u"action"_s, u"status"_s}, {u"schedule_id"_s, planned.value(u"id"_s)},
                                       {u"status"_s, u"sick"_s}});
        // The absence is recorded even though no replacement could be made; that is a note in the
        // reply, not an error.
        EXPECT_REPLY_OK(sick);
        // isNull is true for a null that is present and false for a missing key, so both keys must
        // be in the reply.
        QVERIFY(dataOf(sick).value(u"replacement"_s).isNull());
        QVERIFY(dataOf(sick).value(u"rescheduled_to"_s).isNull());
        const QString note = dataOf(sick).value(u"replacement_note"_s).toString();
        // The note has to name the last date tried, so that the user can see how far the search
        // went.
        QVERIFY2(note.startsWith(u"Jadwal pengganti otomatis belum dibuat: "_s) && note.contains(u"06 Apr 2026"_s),
                 qPrintable(note));
    }

    // Recorded absent by mistake: the correction takes the replacement away with it, so the
    // session is not counted twice; a replacement already attended stops the correction.
    void correctingAnAbsenceTakesItsReplacementAway()
    {
        // The same choice as in the test above: the first open meeting of Ayu's that belongs to a
        // plan.
        QJsonObject planned;
        for (const QJsonObject &row : day(u"2026-03-16"_s))
            if (row.value(u"schedule_plan_id"_s).toInt() > 0 && row.value(u"therapist_employee_id"_s).toInt() == ayu &&
                row.value(u"status"_s).toString() == u"scheduled"_s && planned.isEmpty())
                planned = row;
        QVERIFY(!planned.isEmpty());
        // Takes the id as a JSON value so that it can be handed over straight from a row or a
        // reply.
        const auto setStatus = [this](const QJsonValue &id, const QString &status) {
            return post({{u"action"_s, u"status"_s}, {u"schedule_id"_s, id}, {u"status"_s, status}});
        };
        // Counts the patient's own replacements on a day; each match adds 1. Other patients may
        // have replacements there too, hence the comparison of the record number.
        const auto replacementsOn = [this, &planned](const QString &date) {
            int count = 0;
            for (const QJsonObject &row : day(date))
                count += row.value(u"status"_s).toString() == u"replacement"_s &&
                         row.value(u"no_rm"_s) == planned.value(u"no_rm"_s);
            return count;
        };
        const QJsonObject replacement = dataOf(setStatus(planned.value(u"id"_s), u"permit"_s)).value(u"replacement"_s).toObject();
        QVERIFY(!replacement.isEmpty());
        // Kept for the later checks: the second absence has to land on the same day again.
        const QString replacedOn = replacement.value(u"schedule_date"_s).toString();
        QCOMPARE(replacementsOn(replacedOn), 1);

        const PortalReply corrected = setStatus(planned.value(u"id"_s), u"attended"_s);
        EXPECT_REPLY_OK(corrected);
        QVERIFY(dataOf(corrected).value(u"rescheduled_to"_s).isNull());
        // A number instead of null: the corrected meeting counts as a session again, which is why
        // its replacement must not stay.
        QCOMPARE(dataOf(corrected).value(u"session_no"_s).isDouble(), true);
        QCOMPARE(replacementsOn(replacedOn), 0);
        // Asks about the replacement by its id, since its absence from the day's list alone
        // wouldn't show that it has left the active schedules.
        QCOMPARE(dataOf(get({{u"mode"_s, u"archive_status"_s}, {u"ids"_s, QString::number(replacement.value(u"id"_s).toInteger())}}))
                     .value(u"verification"_s)
                     .toString(),
                 u"not_in_active_schedule"_s);

        // Absent again: one new replacement; once that one is attended, the absence stays.
        const QJsonObject again = dataOf(setStatus(planned.value(u"id"_s), u"sick"_s)).value(u"replacement"_s).toObject();
        // The removed replacement must have freed its hour; otherwise the search would find the
        // day taken and go elsewhere or give up.
        QCOMPARE(again.value(u"schedule_date"_s).toString(), replacedOn);
        QCOMPARE(replacementsOn(replacedOn), 1);
        // From here the session has been held on the later day, so changing the first meeting to
        // attended would count it twice.
        EXPECT_REPLY_OK(setStatus(again.value(u"id"_s), u"attended"_s));
        const QJsonObject before = databaseSnapshot(m_portal->database());
        EXPECT_REFUSED(setStatus(planned.value(u"id"_s), u"attended"_s), 409, u"replacement_attended"_s);
        // The refusal must come before the replacement is removed or any status is written.
        QCOMPARE(databaseSnapshot(m_portal->database()), before);
    }

    void anAbsenceInAPlanGetsAReplacement()
    {
        // A planned meeting ahead: Ayu's Monday package course.
        QJsonObject planned;
        // First open meeting of Ayu's in a plan, as in the tests above. It has to be open so that
        // the absence is a real change of status.
        for (const QJsonObject &row : day(u"2026-03-16"_s))
            if (row.value(u"schedule_plan_id"_s).toInt() > 0 && row.value(u"therapist_employee_id"_s).toInt() == ayu &&
                row.value(u"status"_s).toString() == u"scheduled"_s && planned.isEmpty())
                planned = row;
        QVERIFY(!planned.isEmpty());
        // An unknown status is refused and leaves the meeting as it was; the next request uses the
        // same one.
        EXPECT_REFUSED(post({{u"action"_s, u"status"_s}, {u"schedule_id"_s, planned.value(u"id"_s)},
                             {u"status"_s, u"hilang"_s}}),
                       422, u"invalid_status"_s);
        const PortalReply sick = post({{u"action"_s, u"status"_s}, {u"schedule_id"_s, planned.value(u"id"_s)},
                                       {u"status"_s, u"sick"_s}, {u"status_note"_s, u" demam "_s}});
        EXPECT_REPLY_OK(sick);
        const QJsonObject data = dataOf(sick);
        QCOMPARE(data.value(u"status"_s).toString(), u"sick"_s);
        QCOMPARE(data.value(u"status_note"_s).toString(), u"demam"_s);
        // An absence uses up no session; the number goes to a meeting that is held.
        QVERIFY(data.value(u"session_no"_s).isNull());
        // A week later is collective leave (23 March) and the week after holds the patient's own
        // next meeting of the plan: the replacement takes the Monday after the plan's last one.
        bool ownMeeting = false;
        for (const QJsonObject &row : day(u"2026-03-30"_s))
            ownMeeting |= row.value(u"no_rm"_s) == planned.value(u"no_rm"_s) &&
                          row.value(u"start_time"_s) == planned.value(u"start_time"_s);
        // Confirms the obstacle on the 30th. If the seed no longer had this meeting, the
        // replacement would belong on that day and the expected date below would be wrong.
        QVERIFY(ownMeeting);
        // 16 March plus 7 days is the 23rd, plus 14 the 30th, plus 21 is 6 April, the first Monday
        // that is free.
        QCOMPARE(data.value(u"rescheduled_to"_s)[u"schedule_date"_s].toString(), u"2026-04-06"_s);
        QCOMPARE(data.value(u"replacement"_s)[u"start_time"_s], planned.value(u"start_time"_s));
        // The note is there only when no replacement could be made; here the key itself must be
        // missing.
        QVERIFY(!data.contains(u"replacement_note"_s));
        QCOMPARE(data.value(u"replacement"_s)[u"status"_s].toString(), u"replacement"_s);
        // A second absence status makes no second replacement.
        EXPECT_REPLY_OK(post({{u"action"_s, u"status"_s}, {u"schedule_id"_s, planned.value(u"id"_s)},
                              {u"status"_s, u"permit"_s}}));
        int replacements = 0;
        for (const QJsonObject &row : day(u"2026-04-06"_s))
            replacements += row.value(u"status"_s).toString() == u"replacement"_s &&
                            row.value(u"no_rm"_s) == planned.value(u"no_rm"_s);
        // The change from sick to permit keeps the replacement that already exists. A second one
        // would give the patient an extra meeting.
        QCOMPARE(replacements, 1);
    }

    void archiveIsVerifiedAndLeavesTheLists()
    {
        const QJsonObject created = dataOf(post(createBody(ayu, u"2026-03-17"_s, u"07:00"_s, u"08:00"_s)));
        const qint64 id = created.value(u"id"_s).toInteger();
        QVERIFY(id > 0);
        // Counted after the creation, so that archiving must bring it down by exactly one.
        const int before = countOn(u"2026-03-17"_s);
        // What counts is the length after trimming: " salah " leaves five letters, which is too
        // few.
        EXPECT_REFUSED(post({{u"action"_s, u"delete"_s}, {u"schedule_id"_s, id}, {u"reason"_s, u" salah "_s}}), 422,
                       u"archive_reason_too_short"_s);
        const QJsonObject status = dataOf(get({{u"mode"_s, u"archive_status"_s}, {u"ids"_s, QString::number(id)}}));
        // The refused attempt has left the meeting active, and archive_status can say so for any
        // id a client is unsure about.
        QCOMPARE(status.value(u"verification"_s).toString(), u"still_active"_s);

        const PortalReply archived =
            post({{u"action"_s, u"delete"_s}, {u"schedule_id"_s, id}, {u"reason"_s, u"Salah input pasien"_s}});
        EXPECT_REPLY_OK(archived);
        // Compares the whole object, so an added or missing key fails as well as a wrong value.
        QCOMPARE(dataOf(archived),
                 (QJsonObject{{u"deleted"_s, true}, {u"archived"_s, true}, {u"archive_api_version"_s, u"1.0.11"_s},
                              {u"deleted_count"_s, 1}, {u"verification"_s, u"not_in_active_schedule"_s},
                              {u"schedule_id"_s, id}}));
        const QJsonObject confirmed = dataOf(get({{u"mode"_s, u"archive_status"_s}, {u"ids"_s, QString::number(id)}}));
        // Asked again in a separate request, because the reply to the archiving alone doesn't show
        // what a later reader sees.
        QCOMPARE(confirmed.value(u"verification"_s).toString(), u"not_in_active_schedule"_s);
        QCOMPARE(confirmed.value(u"archived_ids"_s).toArray(), QJsonArray{id});
        QCOMPARE(countOn(u"2026-03-17"_s), before - 1);
        for (const QJsonObject &row : day(u"2026-03-17"_s))
            QVERIFY(row.value(u"id"_s).toInteger() != id);
        // An archived meeting is no longer found by the actions, so repeating the request gives
        // 404 and archives nothing twice.
        EXPECT_REFUSED(post({{u"action"_s, u"delete"_s}, {u"schedule_id"_s, id}, {u"reason"_s, u"Salah input pasien"_s}}),
                       404, u"schedule_not_found"_s);
    }

    // ---- look-ups and the waitlist --------------------------------------------------------------

    void theLookUpsUnderEveryPathForm()
    {
        // The same look-up has to answer with the .php ending, with a closing slash and with the
        // bare name.
        for (const QString &path : {u"/api/v1/ms/schedule-options.php"_s, u"/api/v1/ms/schedule-options/"_s,
                                    u"/api/v1/ms/schedule-options"_s}) {
            const QJsonObject options = dataOf(m_call->get(path, {}, m_token));
            // Exact numbers for providers and rooms, a lower limit for services: the seed may gain
            // services without breaking this test, but not a provider or a room.
            QCOMPARE(options.value(u"providers"_s).toArray().size(), 6);
            QVERIFY(options.value(u"services"_s).toArray().size() >= 15);
            QCOMPARE(options.value(u"rooms"_s).toArray().size(), 4);
        }
        const QJsonObject provider =
            dataOf(get({}, u"/api/v1/ms/schedule-options.php"_s)).value(u"providers"_s).toArray().first().toObject();
        QCOMPARE(provider.value(u"id"_s).toInteger(), ayu);
        QCOMPARE(provider.value(u"rm_staff_type"_s).toString(), u"TERAPIS"_s);
        QVERIFY(!provider.value(u"employee_no"_s).toString().isEmpty());
        QVERIFY(!provider.value(u"rm_staff_id"_s).toString().isEmpty());

        const QJsonObject patients = dataOf(
            get({{u"q"_s, patientNo(3)}, {u"page"_s, u"1"_s}, {u"limit"_s, u"30"_s}}, u"/api/v1/ms/schedule-patients"_s));
        // A full record number leaves one patient even though up to 30 were asked for.
        QCOMPARE(patients.value(u"rows"_s).toArray().size(), 1);
        QVERIFY(patients.value(u"rows"_s)[0].toObject().contains(u"display_guardian"_s));
        EXPECT_REPLY_OK(get({{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2026"_s}, {u"month"_s, u"3"_s}},
                            u"/api/v1/ms/schedules/"_s));
    }

    void aWaitlistEntryIsScheduledOnce()
    {
        const QJsonArray waiting =
            dataOf(get({{u"q"_s, u""_s}, {u"status"_s, u"waiting"_s}}, u"/api/v1/ms/schedule-waitlist.php"_s))
                .value(u"rows"_s)
                .toArray();
        // The number of waiting entries in the seed; the check near the end expects one fewer.
        QCOMPARE(waiting.size(), 4);
        const QJsonObject entry = waiting.first().toObject();
        // Has no patient and no service: with a waitlist_id, both come from the entry, as the
        // comparisons below show.
        const QJsonObject body{{u"waitlist_id"_s, entry.value(u"id"_s)}, {u"provider_employee_id"_s, ayu},
                               {u"schedule_date"_s, u"2026-03-17"_s}, {u"start_time"_s, u"16:00"_s},
                               {u"end_time"_s, u"17:00"_s}, {u"notes"_s, u""_s}};
        const PortalReply scheduled = post(body);
        EXPECT_REPLY_OK(scheduled);
        QCOMPARE(dataOf(scheduled).value(u"no_rm"_s), entry.value(u"no_rm"_s));
        QCOMPARE(dataOf(scheduled).value(u"service_code"_s), entry.value(u"service_code"_s));
        // The scheduled entry has left the waiting list in the same step.
        QCOMPARE(dataOf(get({{u"status"_s, u"waiting"_s}}, u"/api/v1/ms/schedule-waitlist.php"_s))
                     .value(u"rows"_s)
                     .toArray()
                     .size(),
                 3);
        // The very same body again. Its hour is now taken by the first meeting, yet the answer is
        // about the waitlist, so the entry's state is checked before the provider's hours.
        EXPECT_REFUSED(post(body), 409, u"waitlist_not_waiting"_s);
    }
};

// Runs the tests with a core application and no window system, so they also work on a machine
// without a display. The moc file is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSchedulesPortal)
#include "test_schedules_portal.moc"
