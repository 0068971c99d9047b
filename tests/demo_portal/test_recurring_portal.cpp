// Recurring plans on the demo portal, on a fixed day (Saturday 14 March 2026, the week before
// Nyepi and Idul Fitri): the expansion compared with the program's preview for the same plans,
// the package and validation rows a plan opens, continuations, clashes, a repeated request, and
// the waitlist writes, the bulk archive and the Sunday setting.

#include "pages/schedules/recurring_plan.h"
#include "patients_endpoint.h"
#include "portal_caller.h"
#include "schedule_holidays.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A GET on this path reads a patient's continuation context for a service and a POST opens a plan.
// The other two paths also serve both methods: on schedules.php the action field of the body or
// the mode of the query picks the operation, and on the waitlist a POST with no action adds an
// entry.
const QString recurringPath = u"/api/v1/ms/schedule-recurring.php"_s;
const QString schedulesPath = u"/api/v1/ms/schedules.php"_s;
const QString waitlistPath = u"/api/v1/ms/schedule-waitlist.php"_s;
// Employee ids as the requests and the preview carry them. Meetings of one id at overlapping hours
// clash even between patients, so a test that needs two meetings free of each other has to change
// the id, the day or the hour.
constexpr qint64 ayu = 1;   // Terapis Wicara
constexpr qint64 rizky = 2; // Okupasi Terapis

// One weekly meeting, the common source for both sides of the comparison: slotsJson() turns it
// into the request's slots and drafts() into the preview's input, so the two are built from the
// same values.
struct Meeting
{
    // Counted as Qt does, 1 for Monday to 7 for Sunday.
    int weekday;
    // Kept as HH:mm text, which goes into the request unchanged and is parsed only for the
    // preview.
    QString start;
    QString end;
    // Last and with a default, so that a meeting can be written as {1, start, end} and only the
    // rows about a second provider name one.
    qint64 provider = ayu;
};

// Every meeting gets the same component, and the order of the list is kept. The component is
// separate from the plan's service, which lets a test send one that the service does not have, or
// a package code such as PKTW8 with TW01 meetings.
QJsonArray slotsJson(const QList<Meeting> &meetings, const QString &component)
{
    QJsonArray list;
    for (const Meeting &meeting : meetings)
        list.append(QJsonObject{{u"weekday"_s, meeting.weekday},
                                {u"component_service_code"_s, component},
                                {u"provider_employee_id"_s, meeting.provider},
                                {u"start_time"_s, meeting.start},
                                {u"end_time"_s, meeting.end}});
    return list;
}

// The preview's form of the same meetings. The component is fixed at TW01, so the result describes
// the posted plan only when that plan was also made with TW01, as theExpansionMatchesThePreview()
// does.
QList<schedules::RecurringSlotDraft> drafts(const QList<Meeting> &meetings)
{
    QList<schedules::RecurringSlotDraft> list;
    for (const Meeting &meeting : meetings) {
        schedules::RecurringSlotDraft draft;
        draft.weekday = meeting.weekday;
        draft.componentServiceCode = u"TW01"_s;
        draft.providerId = meeting.provider;
        // The format must match the text in Meeting: QTime::fromString() does not fail loudly but
        // returns an invalid time.
        draft.start = QTime::fromString(meeting.start, u"HH:mm"_s);
        draft.end = QTime::fromString(meeting.end, u"HH:mm"_s);
        list.append(draft);
    }
    return list;
}

} // namespace

// Each test, and each row of a data-driven test, runs between init() and cleanup() on its own
// portal, with a paired and logged-in caller. The usual course is planBody() for a valid request,
// an insert() or two for what the case is about, post(), then a check of the reply and of the
// database behind it. Refusals are also checked for leaving no rows behind, by a count or a
// snapshot taken just before the request.
class TestRecurringPortal : public QObject
{
    Q_OBJECT

    QDateTime m_now;
    // Declared before m_call, which is built on it: members are destroyed in reverse order, so the
    // caller goes first even when cleanup() has not run.
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;
    // Filled by the login in init() and sent with every request that post() and get() make.
    QString m_token;

    // Gives the medical record number the requests identify a patient by. The result of
    // patientAt() is dereferenced at once, so index has to name an existing patient.
    QString patientNo(int index) const
    {
        return PatientsEndpoint::patientAt(m_portal->database(), index)->value(u"no_rm"_s).toString();
    }

    // A complete, valid first-package request: no continuation, no previous package and no request
    // key. Tests about those replace single fields afterwards. The plan numbers its sessions from
    // completed + 1 up to target, so 6 and 12 ask for sessions 7 to 12. The start is the earliest
    // day allowed, not necessarily the first session: Thursday meetings from Monday 11 May begin
    // on 21 May, as the 14th is skipped.
    QJsonObject planBody(int patient, const QString &service, const QString &start, int completed, int target,
                         const QList<Meeting> &meetings, const QString &component) const
    {
        return {{u"no_rm"_s, patientNo(patient)},
                {u"service_code"_s, service},
                {u"start_date"_s, start},
                {u"sessions_completed"_s, completed},
                {u"sessions_target"_s, target},
                {u"notes"_s, u"Jadwal tetap dari tes"_s},
                {u"continuation_mode"_s, u"current_package"_s},
                {u"start_new_package"_s, false},
                {u"link_existing_next_package"_s, false},
                {u"existing_patient_service_id"_s, QJsonValue()},
                {u"previous_patient_service_id"_s, QJsonValue()},
                {u"previous_pattern_id"_s, QJsonValue()},
                {u"request_key"_s, QString()},
                {u"slots"_s, slotsJson(meetings, component)}};
    }

    PortalReply post(const QString &path, const QJsonObject &body) const { return m_call->post(path, body, m_token); }
    PortalReply get(const QString &path, const QList<std::pair<QString, QString>> &query) const
    {
        return m_call->get(path, query, m_token);
    }

    // Stores the setting through the portal itself, as the recurring request has no field for it.
    // It must therefore be called before the plan is posted. A failed QCOMPARE here marks the test
    // as failed but returns from this helper only, and the calling test carries on.
    void setSunday(bool enabled) const
    {
        const PortalReply reply =
            post(schedulesPath, {{u"action"_s, u"save_settings"_s}, {u"sunday_enabled"_s, enabled}});
        QCOMPARE(reply.status, 200);
    }

    // The dates the preview must step over. It knows no holidays of its own and is handed them as
    // an argument; as a set, two holidays on one date count once.
    static QSet<QDate> holidays()
    {
        QSet<QDate> dates;
        for (const ScheduleHolidays::Holiday &holiday : ScheduleHolidays::known())
            dates.insert(holiday.date);
        return dates;
    }

private Q_SLOTS:
    // The order matters: the caller needs the running portal, and the login needs the result of
    // pairing. If the token is empty the test function is not run, so its failures cannot be
    // mistaken for faults in the plans.
    void init()
    {
        m_now = QDateTime(QDate(2026, 3, 14), QTime(8, 30));
        // The clock reads m_now at each call instead of copying it, so the portal stays on the
        // fixed day however long the test takes, and would follow if a test changed m_now.
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
        m_token = m_call->login(m_call->pair(u"Front Desk"_s), DemoSeed::ownerNo);
        QVERIFY(!m_token.isEmpty());
    }

    // The reverse of init(): the caller works on the portal and has to be gone before it.
    void cleanup()
    {
        m_call.reset();
        m_portal.reset();
    }

    // ---- the expansion: the portal and the program's preview give the same dates ---------------

    void theExpansionMatchesThePreview_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("sunday");
        QTest::addColumn<QList<Meeting>>("meetings");
        QTest::addColumn<QStringList>("expected");

        // 25 Dec and 1 Jan are Thursdays: the Thursday meeting moves twice, across the year.
        QTest::newRow("holidays on consecutive weeks")
            << u"2025-12-15"_s << 0 << 6 << false
            << QList<Meeting>{{1, u"18:00"_s, u"19:00"_s}, {4, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2025-12-15"_s, u"2025-12-18"_s, u"2025-12-22"_s, u"2025-12-29"_s, u"2026-01-05"_s,
                           u"2026-01-08"_s};
        // Made on 18 December: Christmas and New Year's Day are Fridays, so the second meeting
        // moves twice, into the next year's list.
        QTest::newRow("a Friday plan into the next year")
            << u"2026-12-18"_s << 0 << 4 << false << QList<Meeting>{{5, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2026-12-18"_s, u"2027-01-08"_s, u"2027-01-15"_s, u"2027-01-22"_s};
        // No date moves here. Tuesday, Thursday and Friday give three sessions a week from Tuesday
        // 1 December, so sessions 1 to 6 fill two weeks and 7 and 8 fall on the 15th and 17th.
        QTest::newRow("a plan crossing a year")
            << u"2026-12-01"_s << 0 << 8 << false
            << QList<Meeting>{{2, u"18:00"_s, u"19:00"_s}, {4, u"18:00"_s, u"19:00"_s}, {5, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2026-12-01"_s, u"2026-12-03"_s, u"2026-12-04"_s, u"2026-12-08"_s, u"2026-12-10"_s,
                           u"2026-12-11"_s, u"2026-12-15"_s, u"2026-12-17"_s};
        // Sunday 22 March is Idul Fitri and 5 April Easter: both Sundays move a week.
        QTest::newRow("Sunday on")
            << u"2026-03-15"_s << 0 << 5 << true
            << QList<Meeting>{{7, u"18:00"_s, u"19:00"_s}, {3, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2026-03-15"_s, u"2026-03-25"_s, u"2026-03-29"_s, u"2026-04-01"_s, u"2026-04-08"_s};
        // Opening on a Sunday while Sundays are off; 18 and 23 March are collective leave.
        QTest::newRow("Sunday off")
            << u"2026-03-15"_s << 0 << 5 << false
            << QList<Meeting>{{1, u"18:00"_s, u"19:00"_s}, {3, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2026-03-16"_s, u"2026-03-25"_s, u"2026-03-30"_s, u"2026-04-01"_s, u"2026-04-06"_s};
        // Good Friday, 3 April, pushes the Friday meeting a week.
        QTest::newRow("continuation from session 6 of 12")
            << u"2026-03-30"_s << 6 << 12 << false
            << QList<Meeting>{{5, u"18:00"_s, u"19:00"_s}, {1, u"18:00"_s, u"19:00"_s}}
            << QStringList{u"2026-03-30"_s, u"2026-04-06"_s, u"2026-04-10"_s, u"2026-04-13"_s, u"2026-04-17"_s,
                           u"2026-04-20"_s};
        // Two meetings the same day: the earlier one first, whatever the pattern's order.
        QTest::newRow("two meetings on one day")
            << u"2026-05-11"_s << 0 << 6 << false
            << QList<Meeting>{{4, u"18:00"_s, u"19:00"_s}, {4, u"16:00"_s, u"17:00"_s, rizky}}
            << QStringList{u"2026-05-21"_s, u"2026-05-21"_s, u"2026-06-04"_s, u"2026-06-04"_s, u"2026-06-11"_s,
                           u"2026-06-11"_s};
    }

    // Compares three lists: the dates written out by hand, the program's preview and the portal's
    // reply. The hand-written dates are what keeps the test honest, for the preview and the portal
    // could agree on the same wrong day.
    void theExpansionMatchesThePreview()
    {
        QFETCH(QString, start);
        QFETCH(int, completed);
        QFETCH(int, target);
        QFETCH(bool, sunday);
        QFETCH(QList<Meeting>, meetings);
        QFETCH(QStringList, expected);
        // Only the portal reads this setting. The preview takes no Sunday flag and expands
        // whatever weekdays it is given.
        setSunday(sunday);

        const QList<schedules::PlannedSession> preview = schedules::expandRecurringPlan(
            QDate::fromString(start, Qt::ISODate), drafts(meetings), completed, target, holidays());
        // The same start, counts and meetings as the preview above, with TW01 as the component
        // because drafts() uses it.
        const PortalReply reply =
            post(recurringPath, planBody(41, u"TW01"_s, start, completed, target, meetings, u"TW01"_s));
        QCOMPARE(reply.status, 200);
        const QJsonObject data = reply.body.value(u"data"_s).toObject();

        // Dates and numbers are collected in the order of the reply and compared as lists, so a
        // right set of sessions in the wrong order fails too. With two meetings on 21 May, the
        // dates alone could not tell sessions 1 and 2 apart.
        QStringList portalDates;
        QList<int> portalNumbers;
        for (const QJsonValue &entry : data.value(u"schedules"_s).toArray()) {
            portalDates.append(entry.toObject().value(u"schedule_date"_s).toString());
            portalNumbers.append(entry.toObject().value(u"session_no"_s).toInt());
        }
        QStringList previewDates;
        QList<int> previewNumbers;
        // Counts the sessions that a holiday moved, to be held against the portal's own
        // holiday_shift_count.
        int previewShifted = 0;
        for (const schedules::PlannedSession &session : preview) {
            previewDates.append(session.date.toString(Qt::ISODate));
            previewNumbers.append(session.sessionNo);
            previewShifted += session.shifted() ? 1 : 0;
        }
        // The preview is checked first, so a failure here points at the program's expansion and
        // one on the next line at the portal's. It also ensures that the lists are not empty
        // before first() is called on them below.
        QCOMPARE(previewDates, expected);
        QCOMPARE(portalDates, previewDates);
        QCOMPARE(portalNumbers, previewNumbers);
        QCOMPARE(previewNumbers.first(), completed + 1);
        QCOMPARE(data.value(u"holiday_shift_count"_s).toInt(), previewShifted);
        // The program's own comparison of a preview with a reply has to find nothing either, as
        // everything it could report was just shown to be equal or must be.
        QVERIFY(schedules::previewDifferences(preview, data).isEmpty());

        // The stored rows carry the same session numbers.
        const QJsonObject first = get(schedulesPath, {{u"date_from"_s, expected.first()},
                                                      {u"date_to"_s, expected.first()},
                                                      {u"q"_s, patientNo(41)}})
                                      .body.value(u"data"_s)
                                      .toObject();
        // The search is narrowed to the first planned day and this patient, so the first row is
        // the plan's first session: number 1 for a new plan, 7 for the one continued from session
        // 6.
        QCOMPARE(first.value(u"rows"_s).toArray().first().toObject().value(u"session_no"_s).toInt(), completed + 1);
    }

    // ---- the package and its validation ---------------------------------------------------------

    void aPlanOpensAPackageWaitingForValidationAndAContinuationLinksTheNext()
    {
        // The parts build on each other: the first plan opens package 1, the context read
        // afterwards describes it, and the second plan names it as its predecessor. Package ids
        // are taken from the replies, never assumed.
        PortalDatabase &db = m_portal->database();
        const QList<Meeting> weekly{{2, u"18:00"_s, u"19:00"_s}};
        const PortalReply first =
            post(recurringPath, planBody(42, u"PKTW8"_s, u"2026-04-01"_s, 0, 8, weekly, u"TW01"_s));
        QCOMPARE(first.status, 200);
        const QJsonObject plan = first.body.value(u"data"_s).toObject();
        QCOMPARE(plan.value(u"generated_sessions"_s).toInt(), 8);
        QCOMPARE(plan.value(u"continuation_applied"_s).toBool(), false);
        const qint64 packageId = plan.value(u"patient_service_id"_s).toInteger();
        // The row is dereferenced without a check, so a reply with an id that was not stored stops
        // the test here.
        const QJsonObject package = *db.row(u"SELECT * FROM patient_services WHERE id = ?"_s, {packageId});
        QCOMPARE(package.value(u"status"_s).toString(), u"validation"_s);
        QCOMPARE(package.value(u"package_no"_s).toInt(), 1);
        QCOMPARE(package.value(u"sessions_target"_s).toInt(), 8);
        // The date of the first session, not the requested start: 1 April is a Wednesday, and the
        // first Tuesday after it is the 7th.
        QCOMPARE(package.value(u"started_at"_s).toString(), u"2026-04-07"_s);
        QVERIFY(package.value(u"service_price_snapshot"_s).toDouble() > 0);
        const QJsonObject validation =
            *db.row(u"SELECT * FROM patient_service_validations WHERE patient_service_id = ?"_s, {packageId});
        QCOMPARE(validation.value(u"status"_s).toString(), u"pending"_s);
        // The validation proposes the price that was frozen on the package, so the two must be the
        // same figure.
        QCOMPARE(validation.value(u"suggested_price"_s).toDouble(), package.value(u"service_price_snapshot"_s).toDouble());

        // The context now offers the pattern and counts the package as scheduled through.
        QJsonObject context = get(recurringPath, {{u"no_rm"_s, patientNo(42)}, {u"service_code"_s, u"PKTW8"_s}})
                                  .body.value(u"data"_s)
                                  .toObject();
        // Eight, although the clock still stands at 14 March, before the first session: what
        // counts here is what has been scheduled, not what has taken place.
        QCOMPARE(context.value(u"sessions_completed"_s).toInt(), 8);
        QCOMPARE(context.value(u"sessions_target"_s).toInt(), 8);
        QCOMPARE(context.value(u"supports_continuation"_s).toBool(), true);
        const QJsonArray pattern = context.value(u"previous_pattern"_s).toObject().value(u"slots"_s).toArray();
        QCOMPARE(pattern.size(), 1);
        QCOMPARE(pattern.first().toObject().value(u"weekday"_s).toInt(), 2);
        QCOMPARE(pattern.first().toObject().value(u"provider_employee_id"_s).toInt(), int(ayu));

        // The slots are sent again even though the mode is reuse_previous. The link to the old
        // package comes from previous_patient_service_id, and start_new_package is what makes this
        // package 2.
        QJsonObject next = planBody(42, u"PKTW8"_s, u"2026-06-02"_s, 0, 8, weekly, u"TW01"_s);
        next.insert(u"continuation_mode"_s, u"reuse_previous"_s);
        next.insert(u"start_new_package"_s, true);
        next.insert(u"previous_patient_service_id"_s, packageId);
        const PortalReply continued = post(recurringPath, next);
        QCOMPARE(continued.status, 200);
        const QJsonObject answer = continued.body.value(u"data"_s).toObject();
        QCOMPARE(answer.value(u"continuation_applied"_s).toBool(), true);
        QCOMPARE(answer.value(u"package_no"_s).toInt(), 2);
        const QJsonObject second =
            *db.row(u"SELECT * FROM patient_services WHERE id = ?"_s, {answer.value(u"patient_service_id"_s).toInteger()});
        QCOMPARE(second.value(u"previous_patient_service_id"_s).toInteger(), packageId);
        // The new package numbers from 1 again, the old one keeps its numbers.
        QCOMPARE(answer.value(u"schedules"_s).toArray().first().toObject().value(u"session_no"_s).toInt(), 1);
        // Asked per plan: had the new package gone on from the old one, its highest number would
        // be 16. The query after this one shows that the first plan was not renumbered.
        QCOMPARE(db.scalar(u"SELECT max(session_no) FROM schedules WHERE schedule_plan_id = ?"_s,
                           {answer.value(u"schedule_plan_id"_s).toInteger()})
                     .toInt(),
                 8);
        QCOMPARE(db.scalar(u"SELECT max(session_no) FROM schedules WHERE schedule_plan_id = ?"_s,
                           {plan.value(u"schedule_plan_id"_s).toInteger()})
                     .toInt(),
                 8);

        // A continuation of a patient with no package is refused, and nothing is written.
        QJsonObject orphan = planBody(43, u"PKTW8"_s, u"2026-06-02"_s, 0, 8, {{3, u"18:00"_s, u"19:00"_s}}, u"TW01"_s);
        // Patient 43 has no plan in this test, and the request leaves previous_patient_service_id
        // null, so there is nothing to continue from.
        orphan.insert(u"continuation_mode"_s, u"new_pattern"_s);
        orphan.insert(u"start_new_package"_s, true);
        const qint64 before = db.count(u"schedules"_s);
        const PortalReply refused = post(recurringPath, orphan);
        QCOMPARE(refused.status, 422);
        QCOMPARE(db.count(u"schedules"_s), before);
    }

    // The steps share the first plan: Mondays 6, 13, 20 and 27 April, 18:00 to 19:00, stored under
    // a request key. The repeat, the clash and the reused key are all measured against it and the
    // row count taken after it.
    void clashesAreRefusedWithTheirDatesAndARepeatedRequestIsAnsweredOnce()
    {
        PortalDatabase &db = m_portal->database();
        QJsonObject body = planBody(44, u"TW01"_s, u"2026-04-06"_s, 0, 4, {{1, u"18:00"_s, u"19:00"_s}}, u"TW01"_s);
        body.insert(u"request_key"_s, u"5f0c7b9e-3d1a-4c8e-9b61-2a7d4e0f8c13"_s);
        const PortalReply first = post(recurringPath, body);
        QCOMPARE(first.status, 200);
        const qint64 count = db.count(u"schedules"_s);
        // The identical body with the same key is answered with success and the first plan's id.
        // Without the key it would run into its own sessions as a clash.
        const PortalReply again = post(recurringPath, body);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body.value(u"data"_s).toObject().value(u"replayed"_s).toBool(), true);
        QCOMPARE(again.body.value(u"data"_s).toObject().value(u"schedule_plan_id"_s),
                 first.body.value(u"data"_s).toObject().value(u"schedule_plan_id"_s));
        QCOMPARE(db.count(u"schedules"_s), count);

        // Another patient with the same provider and hour on Mondays meets the plan's dates.
        const PortalReply clash =
            post(recurringPath, planBody(45, u"TW01"_s, u"2026-04-13"_s, 0, 3, {{1, u"18:30"_s, u"19:30"_s}}, u"TW01"_s));
        QCOMPARE(clash.status, 409);
        const QString message = clash.body.value(u"message"_s).toString();
        // The second plan asks for 13, 20 and 27 April from 18:30, half an hour into the first
        // plan's meetings. All three dates must be named, not just the first one found.
        QVERIFY2(message.contains(u"13 Apr 2026"_s) && message.contains(u"20 Apr 2026"_s) &&
                     message.contains(u"27 Apr 2026"_s),
                 qPrintable(message));
        QCOMPARE(db.count(u"schedules"_s), count);

        // The key belongs to that plan: another plan under it is refused and nothing is made,
        // for an answer with the first plan would report one that does not exist.
        QJsonObject other = planBody(46, u"TW01"_s, u"2026-04-07"_s, 0, 4, {{2, u"18:00"_s, u"19:00"_s}}, u"TW01"_s);
        other.insert(u"request_key"_s, body.value(u"request_key"_s));
        // A snapshot rather than a count, so a change to an existing row or to another table would
        // show as well.
        const QJsonObject before = databaseSnapshot(db);
        const PortalReply reused = post(recurringPath, other);
        QCOMPARE(reused.status, 422);
        QCOMPARE(reused.body.value(u"error"_s).toString(), u"idempotency_key_reused"_s);
        QVERIFY(!reused.body.value(u"message"_s).toString().isEmpty());
        QCOMPARE(databaseSnapshot(db), before);
        other.insert(u"request_key"_s, u"0b6a2f44-8c1e-4a57-a3d9-6e5f1c2b7a90"_s);
        // The same plan under a key of its own goes through, which proves that the key was the
        // reason for the refusal and not the patient, the day or the hour.
        QCOMPARE(post(recurringPath, other).status, 200);
    }

    // Each row gives the fields to replace in an otherwise valid plan and the error code expected
    // for them, so one rule is broken at a time.
    void badPlansAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("change");
        QTest::addColumn<QString>("code");
        QTest::newRow("no meetings") << QJsonObject{{u"slots"_s, QJsonArray()}} << u"slots_required"_s;
        QTest::newRow("target under completed") << QJsonObject{{u"sessions_completed"_s, 9}, {u"sessions_target"_s, 8}}
                                                << u"sessions_invalid"_s;
        QTest::newRow("a component of another service")
            << QJsonObject{{u"slots"_s, slotsJson({{1, u"18:00"_s, u"19:00"_s}}, u"OT01"_s)}} << u"invalid_component"_s;
        // Sundays are not switched off here or in the test: the row relies on a newly started
        // portal having them off.
        QTest::newRow("a Sunday while Sundays are off")
            << QJsonObject{{u"slots"_s, slotsJson({{7, u"18:00"_s, u"19:00"_s}}, u"TW01"_s)}} << u"sunday_disabled"_s;
        // The second meeting has another provider, so no provider is booked twice. What overlaps,
        // from 18:30 to 19:00, is the patient's own time.
        QTest::newRow("meetings overlapping each other")
            << QJsonObject{{u"slots"_s, slotsJson({{1, u"18:00"_s, u"19:00"_s}, {1, u"18:30"_s, u"19:30"_s, rizky}},
                                                  u"TW01"_s)}}
            << u"slots_overlap"_s;
        QTest::newRow("end before start")
            << QJsonObject{{u"slots"_s, slotsJson({{1, u"19:00"_s, u"18:00"_s}}, u"TW01"_s)}} << u"invalid_time_range"_s;
    }

    void badPlansAreRefused()
    {
        QFETCH(QJsonObject, change);
        QFETCH(QString, code);
        QJsonObject body = planBody(46, u"TW01"_s, u"2026-04-06"_s, 0, 8, {{1, u"18:00"_s, u"19:00"_s}}, u"TW01"_s);
        // insert() replaces the value of a key that is already there, so the fields that the row
        // does not name keep their valid values.
        for (auto it = change.constBegin(); it != change.constEnd(); ++it)
            body.insert(it.key(), it.value());
        const qint64 before = m_portal->database().count(u"patient_services"_s);
        const PortalReply reply = post(recurringPath, body);
        // Any error status will do here, since the code compared next is what tells the refusals
        // apart.
        QVERIFY2(reply.status >= 400, qPrintable(reply.body.value(u"message"_s).toString()));
        QCOMPARE(reply.body.value(u"error"_s).toString(),
                 code);
        // A refused plan must not leave a package behind without its sessions.
        QCOMPARE(m_portal->database().count(u"patient_services"_s), before);
    }

    // Its time is measured in bench/bench_recurring.cpp.
    void aFortyEightSessionPlanIsStoredWhole()
    {
        // Six meetings a week, for eight weeks, with the holidays of May.
        QList<Meeting> week;
        // Monday to Saturday. Adding 7 would have the plan refused, as Sundays are off at the
        // start.
        for (int weekday = 1; weekday <= 6; ++weekday)
            week.append({weekday, u"18:00"_s, u"19:00"_s});
        const QJsonObject body = planBody(47, u"TW01"_s, u"2026-05-04"_s, 0, 48, week, u"TW01"_s);
        const PortalReply reply = post(recurringPath, body);
        QCOMPARE(reply.status, 200);
        const QJsonObject data = reply.body.value(u"data"_s).toObject();
        QCOMPARE(data.value(u"generated_sessions"_s).toInt(), 48);
        // Counts the stored rows as well, since generated_sessions is only what the reply claims.
        QCOMPARE(m_portal->database()
                     .scalar(u"SELECT count(*) FROM schedules WHERE schedule_plan_id = ?"_s,
                             {data.value(u"schedule_plan_id"_s).toInteger()})
                     .toInt(),
                 48);
    }

    // ---- the waitlist, the bulk archive, the Sunday setting -------------------------------------

    void theWaitlistIsAddedEditedAndDeletedWithAReason()
    {
        // No action field, so this adds an entry. The blanks around the note are there to show
        // that it is stored trimmed.
        const PortalReply added = post(waitlistPath, {{u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"TW01"_s},
                                                      {u"notes"_s, u"  Bisa Selasa pagi "_s}});
        QCOMPARE(added.status, 200);
        const QJsonObject entry = added.body.value(u"data"_s).toObject();
        QVERIFY(entry.value(u"waitlist_code"_s).toString().startsWith(u"IND-2603-"_s));
        QCOMPARE(entry.value(u"notes"_s).toString(), u"Bisa Selasa pagi"_s);
        // One patient may wait only once for a service, so the same pair again is a conflict.
        QCOMPARE(post(waitlistPath, {{u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"TW01"_s}}).status, 409);
        // Nor may another entry be changed into the same patient and service.
        const QJsonObject second = post(waitlistPath, {{u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"FT01"_s}})
                                       .body.value(u"data"_s)
                                       .toObject();
        QVERIFY(second.value(u"id"_s).toInteger() > 0);
        const QJsonObject before = databaseSnapshot(m_portal->database());
        const PortalReply duplicate =
            post(waitlistPath, {{u"action"_s, u"update"_s}, {u"waitlist_id"_s, second.value(u"id"_s)},
                                {u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"TW01"_s}});
        QCOMPARE(duplicate.status, 409);
        QCOMPARE(duplicate.body.value(u"error"_s).toString(), u"waitlist_duplicate"_s);
        QCOMPARE(databaseSnapshot(m_portal->database()), before);
        // An entry saved onto itself is no duplicate.
        QCOMPARE(post(waitlistPath, {{u"action"_s, u"update"_s}, {u"waitlist_id"_s, second.value(u"id"_s)},
                                     {u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"FT01"_s},
                                     {u"notes"_s, u"Sore"_s}})
                     .status,
                 200);

        // Moves the first entry to OT01, which this patient is not yet waiting for; FT01 would
        // collide with the second entry. The code given when it was added has to survive the
        // change of service.
        const PortalReply edited = post(waitlistPath, {{u"action"_s, u"update"_s}, {u"waitlist_id"_s, entry.value(u"id"_s)},
                                                       {u"no_rm"_s, patientNo(48)}, {u"service_code"_s, u"OT01"_s},
                                                       {u"notes"_s, u""_s}});
        QCOMPARE(edited.status, 200);
        QCOMPARE(edited.body.value(u"data"_s).toObject().value(u"service_code"_s).toString(), u"OT01"_s);
        QCOMPARE(edited.body.value(u"data"_s).toObject().value(u"waitlist_code"_s), entry.value(u"waitlist_code"_s));

        // A reason made only of blanks counts as none, and the entry stays, so the delete that
        // follows can still succeed.
        QCOMPARE(post(waitlistPath, {{u"action"_s, u"delete"_s}, {u"waitlist_id"_s, entry.value(u"id"_s)},
                                     {u"reason"_s, u"   "_s}})
                     .status,
                 422);
        QCOMPARE(post(waitlistPath, {{u"action"_s, u"delete"_s}, {u"waitlist_id"_s, entry.value(u"id"_s)},
                                     {u"reason"_s, u"Sudah dapat jadwal di klinik lain"_s}})
                     .status,
                 200);
        // The deleted entry has to be missing from the list while its row remains in the table:
        // deleting hides an entry and records the reason.
        const QJsonArray waiting = get(waitlistPath, {}).body.value(u"data"_s).toObject().value(u"rows"_s).toArray();
        for (const QJsonValue &row : waiting)
            QVERIFY(row.toObject().value(u"id"_s) != entry.value(u"id"_s));
        // Kept for the audit trail.
        QCOMPARE(m_portal->database()
                     .scalar(u"SELECT delete_reason FROM schedule_waitlist WHERE id = ?"_s, {entry.value(u"id"_s).toInteger()})
                     .toString(),
                 u"Sudah dapat jadwal di klinik lain"_s);
    }

    // One row that may not be archived has to stop the whole request. The six sessions of a new
    // plan are sent first together with such a row, then with too brief a reason, and last on
    // their own.
    void theBulkArchiveIsAllOrNothing()
    {
        PortalDatabase &db = m_portal->database();
        const QJsonObject plan =
            post(recurringPath, planBody(49, u"TW01"_s, u"2026-04-06"_s, 0, 6, {{1, u"18:00"_s, u"19:00"_s}}, u"TW01"_s))
                .body.value(u"data"_s)
                .toObject();
        QJsonArray ids;
        for (const QJsonValue &entry : plan.value(u"schedules"_s).toArray())
            ids.append(entry.toObject().value(u"schedule_id"_s));
        QCOMPARE(ids.size(), 6);

        // A session that was rescheduled and is still active, taken from the data the portal
        // starts with. If there were none, toLongLong() would give 0 and the refusal below would
        // prove nothing, hence the check that follows.
        const qint64 protectedId =
            db.scalar(u"SELECT id FROM schedules WHERE is_rescheduled = 1 AND is_archived = 0 LIMIT 1"_s).toLongLong();
        QVERIFY(protectedId > 0);
        QJsonArray withProtected = ids;
        withProtected.append(protectedId);
        const PortalReply refused = post(schedulesPath, {{u"action"_s, u"bulk_archive"_s},
                                                         {u"schedule_ids"_s, withProtected},
                                                         {u"reason"_s, u"Sisa paket lama"_s}});
        QCOMPARE(refused.status, 409);
        // Counts over the whole table, so it also relies on the portal starting without archived
        // sessions. A partial run would leave up to six here.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM schedules WHERE is_archived = 1"_s).toInt(), 0);
        // The ids are all acceptable this time and only the reason differs from the request that
        // succeeds below, so the 422 is about its wording.
        QCOMPARE(post(schedulesPath, {{u"action"_s, u"bulk_archive"_s}, {u"schedule_ids"_s, ids}, {u"reason"_s, u"lama"_s}})
                     .status,
                 422);

        const PortalReply archived = post(schedulesPath, {{u"action"_s, u"bulk_archive"_s},
                                                          {u"schedule_ids"_s, ids},
                                                          {u"reason"_s, u"Sisa paket lama setelah sesi 2"_s}});
        QCOMPARE(archived.status, 200);
        const QJsonObject data = archived.body.value(u"data"_s).toObject();
        // All six are still there to archive, which confirms again that neither refusal had
        // touched any of them.
        QCOMPARE(data.value(u"deleted_count"_s).toInt(), 6);
        QCOMPARE(data.value(u"verification"_s).toString(), u"not_in_active_schedule"_s);
        // The query takes the ids as one comma-separated text, so the JSON numbers are converted
        // first.
        QStringList texts;
        for (const QJsonValue &id : ids)
            texts.append(QString::number(id.toInteger()));
        const QJsonObject status =
            get(schedulesPath, {{u"mode"_s, u"archive_status"_s}, {u"ids"_s, texts.join(u',')}})
                .body.value(u"data"_s)
                .toObject();
        QCOMPARE(status.value(u"archived_ids"_s).toArray().size(), 6);
        QCOMPARE(status.value(u"verification"_s).toString(), u"not_in_active_schedule"_s);
    }

    // A save that does not say whether Sundays are on changes nothing, whichever way it stood.
    void aSettingsSaveWithoutTheSundayIsRefused_data()
    {
        // Both states are needed: with Sundays already off, a save that took a missing value for
        // false would leave the setting looking untouched.
        QTest::addColumn<bool>("sunday");
        QTest::newRow("Sundays off") << false;
        QTest::newRow("Sundays on") << true;
    }
    void aSettingsSaveWithoutTheSundayIsRefused()
    {
        QFETCH(bool, sunday);
        setSunday(sunday);
        // The field left out and the field sent as null, which a lenient reader could both turn
        // into false.
        for (const QJsonObject &body : {QJsonObject{{u"action"_s, u"save_settings"_s}},
                                        QJsonObject{{u"action"_s, u"save_settings"_s}, {u"sunday_enabled"_s, QJsonValue()}}}) {
            const PortalReply refused = post(schedulesPath, body);
            QCOMPARE(refused.status, 422);
            QVERIFY(!refused.body.value(u"message"_s).toString().isEmpty());
            // Compared as JSON values, so the setting must come back as a real boolean; a missing
            // field or a number would not equal it. It is read after each refusal, not once at the
            // end.
            QCOMPARE(get(schedulesPath, {{u"mode"_s, u"settings"_s}}).body.value(u"data"_s).toObject().value(u"sunday_enabled"_s),
                     QJsonValue(sunday));
        }
    }

    // Switches on before off, so that each save changes the value. The two reads take different
    // ways, the settings and the March calendar, and both must report what was stored last.
    void theSundaySettingIsSavedAndRead()
    {
        setSunday(true);
        QCOMPARE(get(schedulesPath, {{u"mode"_s, u"settings"_s}}).body.value(u"data"_s).toObject().value(u"sunday_enabled"_s),
                 QJsonValue(true));
        setSunday(false);
        QCOMPARE(get(schedulesPath, {{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2026"_s}, {u"month"_s, u"3"_s}})
                     .body.value(u"data"_s)
                     .toObject()
                     .value(u"sunday_enabled"_s),
                 QJsonValue(false));
    }
};

// Runs with a core application only, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecurringPortal)
#include "test_recurring_portal.moc"
