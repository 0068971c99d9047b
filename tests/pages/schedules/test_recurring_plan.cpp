// The recurring plan's pure rules (the previous pattern, the weekday proposals, the checks in
// their order, the body, the report and the preview's marks) and the dialog offscreen against a
// scripted portal: what a continuation must prove before it is sent and after it is answered.

#include "pages/schedules/recurring_plan.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "pages/schedules/schedule_inputs.h"
#include "schedules_fixture.h"
#include "support/scripted_portal.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;
using namespace schedulesfixture;

namespace {

// One path for two things: a GET reads the scheduling context, a POST creates the plan.
const QString recurringEndpoint = u"/api/v1/ms/schedule-recurring.php"_s;

// A complete meeting unless told otherwise, so a test names only what matters to it. Weekdays run
// from 1 for Monday to 7 for Sunday, and an empty provider means that none has been chosen yet.
RecurringSlotDraft slot(int weekday, std::optional<qint64> provider = 1, QTime start = QTime(8, 0),
                        QTime end = QTime(9, 0), const QString &component = u"TW01"_s)
{
    RecurringSlotDraft draft;
    draft.weekday = weekday;
    draft.providerId = provider;
    draft.start = start;
    draft.end = end;
    draft.componentServiceCode = component;
    return draft;
}

// Passes each check as it stands, so that a test can break one thing and know the cause of the
// message. 16 March 2026 is a Monday and so fits the single Monday meeting.
RecurringPlanInput validInput()
{
    RecurringPlanInput input;
    input.hasPatient = true;
    input.serviceCode = u"TW01"_s;
    input.hasContext = true;
    input.completed = u"0"_s;
    input.target = u"8"_s;
    input.supportsContinuation = true;
    input.supportsValidationDrafts = true;
    input.hasPreviousPattern = true;
    input.startDate = QDate(2026, 3, 16);
    input.pattern = {slot(1)};
    return input;
}

// Gives empty text both when the label is missing and when it is hidden. A label counts as visible
// only inside a shown window, so the dialog must have been shown before this can report anything.
QString errorOf(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(u"dialogError"_s);
    return label && label->isVisible() ? label->text() : QString();
}

// A finished package, 8 of 8, with a Tuesday pattern to reuse. The start time 9:5 lacks its zeros
// on purpose, to be read as 09:05. Passing false gives a portal that supports continuations but
// not the validation drafts they need.
QJsonObject context(bool drafts = true)
{
    return {{u"components"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"TW01"_s},
                                                     {u"service_name"_s, u"Terapi Wicara"_s}}}},
            {u"sessions_completed"_s, 8},
            {u"sessions_target"_s, 8},
            {u"previous_pattern"_s,
             QJsonObject{{u"id"_s, 31},
                         {u"slots"_s, QJsonArray{QJsonObject{{u"weekday"_s, 2},
                                                             {u"component_service_code"_s, u"TW01"_s},
                                                             {u"provider_employee_id"_s, 1},
                                                             {u"start_time"_s, u"9:5"_s},
                                                             {u"end_time"_s, u"10:00"_s}}}}}},
            {u"supports_continuation"_s, true},
            {u"supports_validation_drafts"_s, drafts}};
}

} // namespace

// The first groups of tests call the rules directly and need no portal; the last group shows real
// dialogs whose client talks to the scripted one. The portal is made anew for each test either
// way.
class TestRecurringPlan : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // The three seconds also decide how long the test with an unanswered request takes, so the
    // waits in the tests have to be longer than that.
    ApiClient api() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"employee-token"_s, options);
    }

    // Leaves out the GET requests for the context, which go to the same path. The plans keep the
    // order in which the portal recorded them, and the tests compare keys by that position.
    QList<RecordedRequest> planPosts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(recurringEndpoint))
            if (request.method == "POST")
                found.append(request);
        return found;
    }

    static RecurringDialogInputs continuationInputs()
    {
        // The id 12 set below must turn up again in the body of the sent plan, next to the pattern
        // id 31 from the context.
        RecurringDialogInputs inputs;
        inputs.startDate = QDate(2026, 3, 13); // a Friday: the Tuesday pattern moves it on
        inputs.sundayEnabled = false;
        inputs.patient = QJsonObject{{u"no_rm"_s, u"240004"_s}, {u"nama_pasien"_s, u"Salsa Kusuma"_s}};
        inputs.serviceCode = u"TW01"_s;
        inputs.continuation = true;
        inputs.previousPatientServiceId = 12;
        return inputs;
    }

private Q_SLOTS:
    // Runs once, before the first dialog is built, so the dialogs of all tests get the same look.
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        // A portal that could not open its port is reported here, not later as a puzzling timeout
        // in a dialog.
        QVERIFY(m_portal->isListening());
        // The answers a dialog needs besides its context. The context itself is registered by each
        // dialog test, because it differs between them.
        m_portal->onGet(optionsEndpoint, ScriptedAnswer::json(answer(optionsData())));
        m_portal->onGet(schedulesEndpoint, ScriptedAnswer::json(answer(calendarData())));
    }

    void cleanup()
    {
        // A test that stops at a failed check can leave a dialog open, which would then be found
        // by name in the next test.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        // deleteLater() only takes effect when its event is delivered. Delivering it here removes
        // the dialogs while the portal they talk to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_portal.reset();
    }

    // ---- the pattern --------------------------------------------------------------------------

    void thePreviousPatternKeepsWhatIsUsable()
    {
        // Entries in the order 1, 0, 2, 8, 3, 7, 4, 5, 6, each with a flaw to skip or to repair:
        // weekday 4 is text, weekday 3 has no component, Monday starts at 25:00, and no end time
        // can be read.
        QJsonArray entries;
        for (int weekday : {1, 0, 2, 8, 3, 7, 4, 5, 6})
            entries.append(QJsonObject{{u"weekday"_s, weekday == 4 ? QJsonValue(u"4"_s) : QJsonValue(weekday)},
                                       {u"component_service_code"_s, weekday == 3 ? u""_s : u"TW01"_s},
                                       {u"provider_employee_id"_s, u"2"_s},
                                       {u"start_time"_s, weekday == 1 ? u"25:00"_s : u"8:5"_s},
                                       {u"end_time"_s, u"x"_s}});
        // A second Monday at the end, without provider or times. It fits among the six only when
        // the Sunday is left out.
        entries.append(QJsonObject{{u"weekday"_s, 1}, {u"component_service_code"_s, u"TW01"_s}});
        // A weekday beyond the range of an int is no Monday.
        entries.insert(1, QJsonObject{{u"weekday"_s, 4294967297.0}, {u"component_service_code"_s, u"TW01"_s}});
        // Without Sundays the entries that remain are 1, 2, 4, 5, 6 and the last Monday: exactly
        // six, so nothing is cut off here. The same weekday may occur twice. The value 2^32 + 1
        // would turn into 1 if it were cut to 32 bits.
        const QList<RecurringSlotDraft> off = slotsFromPattern({{u"slots"_s, entries}}, false);
        QList<int> days;
        for (const RecurringSlotDraft &made : off)
            days.append(made.weekday);
        // Weekdays 0, 8 and 2^32 + 1, the empty component and the Sunday are left out; six at most.
        QCOMPARE(days, (QList<int>{1, 2, 4, 5, 6, 1}));
        QCOMPARE(off.first().start, QTime(8, 0)); // 25:00 falls back
        QCOMPARE(off.at(1).start, QTime(8, 5));   // 8:5 reads as 08:05
        // The end time x cannot be read and falls back to nine o'clock.
        QCOMPARE(off.at(1).end, QTime(9, 0));
        QCOMPARE(off.at(1).providerId, std::optional<qint64>(2));
        // With Sundays allowed, weekday 7 takes the third place and the list is full after 6, so
        // the last Monday is dropped.
        const QList<RecurringSlotDraft> on = slotsFromPattern({{u"slots"_s, entries}}, true);
        QCOMPARE(on.size(), 6);
        QCOMPARE(on.at(2).weekday, 7);
    }

    void weekdaysProposedForNewMeetings()
    {
        const QDate sunday(2026, 3, 15);
        // The date's own weekday is proposed, except for a Sunday while Sundays are off, which
        // moves on to Monday.
        QCOMPARE(defaultWeekday(sunday, false), 1);
        QCOMPARE(defaultWeekday(sunday, true), 7);
        // The proposal is the day after the last meeting. After a Saturday that is Sunday, or
        // Monday when Sundays are off.
        QCOMPARE(nextSlotWeekday({slot(6)}, sunday, false), 1);
        QCOMPARE(nextSlotWeekday({slot(6)}, sunday, true), 7);
        // After weekday 7 the count wraps to 1, even with Sundays allowed.
        QCOMPARE(nextSlotWeekday({slot(7)}, sunday, true), 1);
        // Without any meeting yet the start date decides, here a Wednesday.
        QCOMPARE(nextSlotWeekday({}, QDate(2026, 3, 18), false), 3);
        // Tuesday and Thursday from a Friday: the next Tuesday.
        QCOMPARE(nextMatchingStart(QDate(2026, 3, 13), {slot(2), slot(4)}), QDate(2026, 3, 17));
        // An empty pattern has no day to look for, so the date stays as it is.
        QCOMPARE(nextMatchingStart(QDate(2026, 3, 13), {}), QDate(2026, 3, 13));
    }

    void theSummaryFollowsTheNumbers_data()
    {
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("summary");
        QTest::newRow("3 of 8") << u"3"_s << u"8"_s
                                << u"Akan dibuat 5 sesi berikutnya, mulai dari sesi 4 sampai sesi 8."_s;
        // 3 - 8 would be negative, so the number of sessions stops at 0, while the first session
        // is still completed + 1 = 9 and the target is shown as typed.
        QTest::newRow("past the target") << u"8"_s << u"3"_s
                                         << u"Akan dibuat 0 sesi berikutnya, mulai dari sesi 9 sampai sesi 3."_s;
        // A target that is no number counts as no sessions and drops the final part of the
        // sentence.
        QTest::newRow("no target") << u"2"_s << u"x"_s << u"Akan dibuat 0 sesi berikutnya, mulai dari sesi 3."_s;
    }

    void theSummaryFollowsTheNumbers()
    {
        QFETCH(QString, completed);
        QFETCH(QString, target);
        QFETCH(QString, summary);
        // Both numbers go in as the text of their fields, so the function has to cope with
        // half-typed input.
        QCOMPARE(recurringSummary(completed, target), summary);
    }

    // ---- the checks, in their order ---------------------------------------------------------------

    void theChecksStopAtTheFirstProblem_data()
    {
        // The number selects a case of the switch in the test below, so the two lists have to be
        // changed together.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no patient") << 0 << u"Pilih pasien dan layanan terlebih dahulu."_s;
        QTest::newRow("no context") << 1 << u"Konteks penjadwalan belum berhasil dibaca."_s;
        QTest::newRow("target not a number") << 2 << u"Jumlah sesi berjalan dan target sesi tidak valid."_s;
        QTest::newRow("completed over target") << 3 << u"Sesi berjalan tidak boleh melebihi target."_s;
        QTest::newRow("no validation drafts")
            << 4
            << u"Backend belum mendukung perpanjangan + draf validasi secara aman. Perbarui Core API sesuai docs/ALUR_BARU_DAN_KONTRAK_API.md terlebih dahulu; permintaan tidak dikirim."_s;
        QTest::newRow("reuse without a pattern")
            << 5 << u"Pola jadwal lama belum tersedia dari server. Pilih \"Buat jadwal baru\" atau aktifkan dukungan API."_s;
        QTest::newRow("start off the old days") << 6 << u"Tanggal pertama harus jatuh pada hari terapi dari jadwal lama."_s;
        QTest::newRow("no meetings") << 7 << u"Tambahkan minimal satu pola pertemuan mingguan."_s;
        QTest::newRow("second meeting without provider") << 8 << u"Lengkapi layanan dan Petugas pada pola ke-2."_s;
        QTest::newRow("end not after start") << 9 << u"Jam selesai pola ke-2 harus setelah jam mulai."_s;
    }

    // Several cases break more than one rule. The message then shows which check runs first, which
    // is what the order of the checks is about.
    void theChecksStopAtTheFirstProblem()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        RecurringPlanInput input = validInput();
        // Without this, a baseline that was itself refused would make the cases below meaningless.
        QCOMPARE(recurringPlanProblem(input), std::nullopt);
        switch (change) {
        case 0:
            input.hasPatient = false;
            input.hasContext = false; // the first check wins
            break;
        // The target is broken as well, and still the missing context is reported.
        case 1:
            input.hasContext = false;
            input.target = u"x"_s;
            break;
        // A number followed by a letter is refused as a whole and not read as 8.
        case 2:
            input.target = u"8a"_s;
            break;
        case 3:
            input.completed = u"8"_s;
            input.target = u"3"_s;
            break;
        // The pattern is empty too, but the missing support for drafts has to be reported before
        // it.
        case 4:
            input.continuation = true;
            input.supportsValidationDrafts = false;
            input.pattern.clear();
            break;
        // The pattern on the form is still filled in here; what is missing is the portal's old
        // one, and reuse depends on that.
        case 5:
            input.continuation = true;
            input.reuseLocked = true;
            input.hasPreviousPattern = false;
            break;
        // The start date is a Monday while the only meeting is on Tuesday. This is refused because
        // the old pattern is reused.
        case 6:
            input.continuation = true;
            input.reuseLocked = true;
            input.pattern = {slot(2)};
            break;
        case 7:
            input.pattern.clear();
            break;
        // The second meeting has no provider and also ends before it starts; the missing provider
        // comes first. The number in the message counts from 1.
        case 8:
            input.pattern = {slot(1), slot(3, std::nullopt, QTime(9, 0), QTime(8, 0))};
            break;
        // Equal times are refused too: the end has to be later than the start.
        case 9:
            input.pattern = {slot(1), slot(3, 1, QTime(9, 0), QTime(9, 0))};
            break;
        }
        QCOMPARE(recurringPlanProblem(input), std::optional(message));
    }

    // ---- the body and the report ------------------------------------------------------------------

    void theBodyKeepsItsOrder()
    {
        RecurringRequest request;
        request.noRmValue = u"240004"_s;
        request.serviceCode = u"TW01"_s;
        request.startDate = QDate(2026, 3, 17);
        request.completed = 0;
        request.target = 8;
        request.notes = u"  sore  "_s;
        request.continuation = true;
        request.continuationMode = reusePrevious;
        request.previousPatientServiceId = 12;
        request.previousPatternId = 31;
        request.requestKey = u"1773476400000000"_s;
        // The start time 9:05 checks the padding: it must be sent as 09:05.
        request.pattern = {slot(2, 1, QTime(9, 5), QTime(10, 0))};
        const JsonBody body = recurringBody(request);
        // The order is compared as a list, because a QJsonObject sorts its keys and would hide any
        // change of order.
        QCOMPARE(body.keys(), (QStringList{u"no_rm"_s, u"service_code"_s, u"start_date"_s, u"sessions_completed"_s,
                                           u"sessions_target"_s, u"notes"_s, u"continuation_mode"_s,
                                           u"start_new_package"_s, u"link_existing_next_package"_s,
                                           u"existing_patient_service_id"_s, u"previous_patient_service_id"_s,
                                           u"previous_pattern_id"_s, u"request_key"_s, u"slots"_s}));
        // Checked on the bytes for the same reason: inside a slot the order of the keys counts as
        // well, and it is not alphabetical.
        const QByteArray text = body.toJson();
        QVERIFY2(text.contains(R"("slots":[{"weekday":2,"component_service_code":"TW01","provider_employee_id":1,)"
                               R"("start_time":"09:05","end_time":"10:00"}])"),
                 text.constData());
        const QJsonObject object = body.toObject();
        QCOMPARE(object.value(u"notes"_s).toString(), u"sore"_s);
        QCOMPARE(object.value(u"start_new_package"_s).toBool(), true);
        // A default QJsonValue is null, while a missing key would give undefined. The key
        // therefore has to be sent, with null as its value.
        QCOMPARE(object.value(u"existing_patient_service_id"_s), QJsonValue());
        // The request still holds the mode for reusing the old pattern. Once continuation is off,
        // that mode must be ignored in favour of the current package.
        request.continuation = false;
        QCOMPARE(recurringBody(request).toObject().value(u"continuation_mode"_s).toString(), currentPackage);
        QCOMPARE(recurringBody(request).toObject().value(u"start_new_package"_s).toBool(), false);
    }

    void theReportSaysWhatThePortalDid()
    {
        // The completed sessions come as text here and must still be read as a number.
        const QJsonObject data{{u"generated_sessions"_s, 5},         {u"sessions_completed_before"_s, u"3"_s},
                               {u"first_session_date"_s, u"2026-03-16"_s}, {u"last_session_date"_s, u"2026-04-13"_s},
                               {u"holiday_shift_count"_s, 2}};
        QCOMPARE(recurringResultText(data, 3, 8),
                 u"5 jadwal dibuat. Sesi 3 dilanjutkan sampai sesi 8.\n\nPeriode: 16 Mar 2026 - 13 Apr 2026\n\n"
                 "2 jadwal yang jatuh pada tanggal merah otomatis digeser ke hari yang sama pada minggu berikutnya."_s);
        // Without a count of shifted sessions the sentence about holidays is left out altogether.
        QVERIFY(!recurringResultText({}, 0, 1).contains(u"tanggal merah"_s));
        QVERIFY(continuationConfirmed({{u"continuation_applied"_s, true}}));
        // Only a real boolean true confirms. The number 1 does not, so a loosely typed answer is
        // never taken as proof.
        QVERIFY(!continuationConfirmed({{u"continuation_applied"_s, 1}}));
        QVERIFY(!continuationConfirmed({}));
    }

    void theReportNamesWhereThePortalDiffers()
    {
        // Three Mondays from 16 March with the 23rd as a holiday: the second session moves a week
        // on, to the 30th.
        const QList<PlannedSession> preview =
            expandRecurringPlan(QDate(2026, 3, 16), {slot(1)}, 0, 3, {QDate(2026, 3, 23)});
        QCOMPARE(preview.size(), 3);
        QCOMPARE(preview.at(1).date, QDate(2026, 3, 30));
        QJsonArray same;
        for (const PlannedSession &session : preview)
            same.append(QJsonObject{{u"schedule_date"_s, dayText(session.date)}});
        // An answer with the same dates gives no lines at all, so an empty list means that portal
        // and preview agree.
        QVERIFY(previewDifferences(preview, {{u"schedules"_s, same}}).isEmpty());
        QJsonArray other = same;
        // The portal is made to ignore the holiday for the second session only. The first and
        // third still match, so exactly one line is expected.
        other.replace(1, QJsonObject{{u"schedule_date"_s, u"2026-03-23"_s}});
        const QStringList lines = previewDifferences(preview, {{u"schedules"_s, other}});
        QCOMPARE(lines, QStringList{u"Sesi 2: pratinjau 30 Mar 2026, server 23 Mar 2026."_s});
    }

    void thePreviewMarksClashesAndSundays()
    {
        // A Sunday meeting with provider 1 and a Monday meeting with provider 2. Starting on
        // Sunday 15 March, two sessions give one of each.
        const QList<RecurringSlotDraft> pattern{slot(7, 1, QTime(9, 0), QTime(10, 0)),
                                                slot(1, 2, QTime(13, 0), QTime(14, 0))};
        const QList<PlannedSession> sessions = expandRecurringPlan(QDate(2026, 3, 15), pattern, 0, 2, {});
        // Three bookings for the provider of the Monday meeting, 13:00 to 14:00. The first
        // overlaps from 13:30 and has its provider id as text. The second covers the same hour but
        // has the status permit. The third starts at 14:00, just when the meeting ends.
        const QList<QJsonObject> booked{
            json(R"({"schedule_date":"2026-03-16","start_time":"13:30:00","end_time":"14:30:00",
                     "therapist_employee_id":"2","patient_name_snapshot":"Arka","status":"scheduled"})"),
            json(R"({"schedule_date":"2026-03-16","start_time":"13:00:00","end_time":"14:00:00",
                     "therapist_employee_id":2,"patient_name_snapshot":"Bima","status":"permit"})"),
            json(R"({"schedule_date":"2026-03-16","start_time":"14:00:00","end_time":"15:00:00",
                     "therapist_employee_id":2,"patient_name_snapshot":"Citra","status":"scheduled"})")};
        const RecurringPreview preview = buildRecurringPreview(sessions, pattern, {}, false, booked);
        QCOMPARE(preview.rows.size(), 2);
        // Sundays are switched off in the call above, so the session on the 15th is marked. It
        // stays in the list and is not moved.
        QVERIFY(preview.rows.at(0).sundayOff);
        // Only the overlapping schedule that holds its provider's time clashes.
        QCOMPARE(preview.rows.at(1).clashes.size(), 1);
        QCOMPARE(preview.rows.at(1).clashes.first().patient, u"Arka"_s);
        // The totals count sessions of the whole preview, one on a Sunday and one with a clash.
        QCOMPARE(preview.sundays, 1);
        QCOMPARE(preview.clashes, 1);
    }

    // A plan reaching a year without the official list: the holidays of that year are unknown.
    void yearsWithoutAHolidayListAreNamed()
    {
        // The holiday on 27 December pushes the second session to 3 January, and the later ones
        // follow from there: 20 December, then 3, 10 and 17 January.
        const QList<PlannedSession> sessions =
            expandRecurringPlan(QDate(2027, 12, 20), {slot(1)}, 0, 4, {QDate(2027, 12, 27)});
        QCOMPARE(sessions.last().date, QDate(2028, 1, 17));
        // 2029 has no list either but no session falls in it, so it is not named.
        QCOMPARE(yearsWithoutHolidayList(sessions, {2028, 2029}), QList<int>{2028});
        QVERIFY(yearsWithoutHolidayList(sessions, {2026}).isEmpty());
        QVERIFY(unlistedYearsText({}).isEmpty());
        QVERIFY(unlistedYearsText({2028}).startsWith(u"Tahun 2028 belum memiliki daftar libur resmi"_s));
        // The years are joined with commas, with dan before the last one.
        QVERIFY(unlistedYearsText({2028, 2029, 2030}).startsWith(u"Tahun 2028, 2029 dan 2030 belum"_s));
    }

    // The request key is a random UUID; it stays for a repeated attempt, and is new only when the
    // plan changed after the portal refused the last one.
    void theRequestKeyFollowsThePortalsAnswers()
    {
        RecurringRequestKey key;
        const QString first = key.current();
        QVERIFY(!QUuid::fromString(first).isNull());
        // Two new keys differ, so two dialogs cannot share one by accident.
        QVERIFY(first != RecurringRequestKey().current());
        // The first use ties the key to this plan without changing it.
        QCOMPARE(key.keyFor("plan A"), first);
        // No answer: the plan may have been made, so even a changed plan keeps the key (the
        // portal then refuses the other plan instead of making it twice).
        QCOMPARE(key.keyFor("plan B"), first);
        // A refusal means that nothing was made, so a new key becomes possible. It is given only
        // once a different plan asks for it.
        key.refused();
        QCOMPARE(key.keyFor("plan B"), first); // the same plan again after a refusal
        key.refused();
        // Plan C differs from plan B, the last one asked for, and a refusal came in between. Both
        // conditions are needed for a new key.
        const QString second = key.keyFor("plan C");
        QVERIFY(second != first);
        QVERIFY(!QUuid::fromString(second).isNull());
        QCOMPARE(key.current(), second);
    }

    // ---- the dialog against the portal ----------------------------------------------------------

    void thePreviewSaysWhenAYearHasNoHolidayList_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<bool>("told");
        // With one meeting each Monday and no holidays in the answers, the third of the four
        // sessions falls on 3 January 2028.
        QTest::newRow("into a year without a list") << QDate(2027, 12, 20) << true;
        // Four Mondays from 1 November end on the 22nd, well inside 2027.
        QTest::newRow("within listed years") << QDate(2027, 11, 1) << false;
    }
    void thePreviewSaysWhenAYearHasNoHolidayList()
    {
        QFETCH(QDate, start);
        QFETCH(bool, told);
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context())));
        // Replaces the answer from init(), because calendar and schedule list share this path and
        // have to be told apart by mode. Schedules are answered with no rows, so no clash gets in
        // the way.
        m_portal->scriptHandler("GET", schedulesEndpoint, [](const RecordedRequest &request) {
            if (request.queryValue(u"mode"_s).value_or(QString()) != u"calendar"_s)
                return ScriptedAnswer::json(answer(json(R"({"rows":[],"total":0,"page":1,"pages":1})")));
            QJsonObject data{{u"holidays"_s, QJsonArray()}, {u"sunday_enabled"_s, false}};
            // Only 2028 is reported as lacking the official list. Its holidays are empty just like
            // those of the other years, so the dialog can tell the difference by this flag alone.
            data.insert(u"official_data_available"_s, request.queryValue(u"year"_s).value_or(QString()) != u"2028"_s);
            return ScriptedAnswer::json(answer(data));
        });
        RecurringDialogInputs inputs;
        inputs.startDate = start;
        inputs.sundayEnabled = false;
        inputs.patient = QJsonObject{{u"no_rm"_s, u"240004"_s}, {u"nama_pasien"_s, u"Salsa Kusuma"_s}};
        inputs.serviceCode = u"TW01"_s;
        RecurringScheduleDialog dialog(api(), inputs);
        dialog.show();
        // The dialog loads its data after it is shown. Numbers entered before the context has
        // arrived could be overwritten by it.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        // The context says 8 of 8, which would leave no sessions to preview.
        dialog.setSessions(u"0"_s, u"4"_s);
        dialog.refreshPreviewNow();
        // Waits for the rows as well as for the end of loading, since an earlier preview may have
        // finished with other numbers.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPreviewLoading() && dialog.preview().rows.size() == 4, 5000);
        auto *notice = dialog.findChild<QLabel *>(u"previewHolidayNotice"_s);
        QVERIFY(notice);
        QCOMPARE(notice->isVisible(), told);
        // The visible notice and the data behind it are checked separately, so that a hidden label
        // cannot pass for an empty list.
        QCOMPARE(dialog.preview().unlistedYears, told ? QList<int>{2028} : QList<int>());
        if (told)
            QVERIFY2(notice->text().startsWith(u"Tahun 2028 belum memiliki daftar libur resmi"_s), qPrintable(notice->text()));
    }

    // The dialog sends a new key for a changed plan after a refusal, and keeps it after an attempt
    // whose answer never came.
    void theDialogsKeyChangesWithThePlanAfterARefusal()
    {
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context())));
        // The answers are used up in this order: a refusal, a request left open until the client
        // gives up, and a second refusal with another date, so that the test can tell the last
        // message from the first.
        m_portal->scriptSequence(
            "POST", recurringEndpoint,
            {ScriptedAnswer::json(failure(u"schedule_conflict"_s, u"Jadwal Tetap bentrok pada 17 Mar 2026."_s), 409),
             ScriptedAnswer::neverRespond(),
             ScriptedAnswer::json(failure(u"schedule_conflict"_s, u"Jadwal Tetap bentrok pada 24 Mar 2026."_s), 409)});
        RecurringDialogInputs inputs;
        inputs.startDate = QDate(2026, 3, 16);
        inputs.sundayEnabled = false;
        inputs.patient = QJsonObject{{u"no_rm"_s, u"240004"_s}, {u"nama_pasien"_s, u"Salsa Kusuma"_s}};
        inputs.serviceCode = u"TW01"_s;
        RecurringScheduleDialog dialog(api(), inputs);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        dialog.setSessions(u"0"_s, u"4"_s);
        // Without a provider the plan would fail the dialog's own checks and never be sent.
        dialog.setSlotProvider(0, 1);
        // The click counts only on an enabled button, hence the wait before it. The limit of ten
        // seconds leaves room for the three that the unanswered request takes.
        const auto save = [&dialog] {
            QTRY_VERIFY(dialog.saveButton()->isEnabled());
            QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSaving(), 10000);
        };
        save(); // refused
        // The target changes from 4 to 5 after a refusal, so the next attempt must carry a new
        // key.
        dialog.setSessions(u"0"_s, u"5"_s);
        save(); // no answer
        QVERIFY(!errorOf(&dialog).isEmpty());
        // The plan changes again, but this time after an attempt without an answer. The portal may
        // have made that plan, so the key has to stay.
        dialog.setSessions(u"0"_s, u"6"_s);
        save(); // refused
        QCOMPARE(errorOf(&dialog), u"Jadwal Tetap bentrok pada 24 Mar 2026."_s);
        const QList<RecordedRequest> sent = planPosts();
        QCOMPARE(sent.size(), 3);
        const QString first = sent.at(0).jsonValue(u"request_key"_s).toString();
        QVERIFY(!QUuid::fromString(first).isNull());
        QVERIFY(sent.at(1).jsonValue(u"request_key"_s).toString() != first);
        // The second and third attempts share their key although their plans differ.
        QCOMPARE(sent.at(2).jsonValue(u"request_key"_s), sent.at(1).jsonValue(u"request_key"_s));
        // The key is kept but the body is not: the last attempt carries the new target of 6.
        QCOMPARE(sent.at(2).jsonValue(u"sessions_target"_s).toInt(), 6);
    }

    void aContinuationReusesThePreviousPattern()
    {
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context())));
        RecurringScheduleDialog dialog(api(), continuationInputs());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        // A continuation starts out reusing the old pattern, without the user choosing it.
        QVERIFY(dialog.reuseLocked());
        QCOMPARE(dialog.pattern().size(), 1);
        QCOMPARE(dialog.pattern().first().start, QTime(9, 5));
        // The inputs ask for Friday 13 March; the next Tuesday, the only day in the pattern, is
        // the 17th.
        QCOMPARE(dialog.startDate(), QDate(2026, 3, 17));
        QCOMPARE(dialog.windowTitle(), u"Penjadwalan Paket Lanjutan"_s);
        // The context's 8 of 8 is the old package; the new one starts at 0.
        QCOMPARE(dialog.summaryText(), u"Akan dibuat 8 sesi berikutnya, mulai dari sesi 1 sampai sesi 8."_s);
        // While the old pattern is reused its meetings cannot be added to.
        QVERIFY(!dialog.findChild<QPushButton *>(u"addSlotButton"_s)->isEnabled());
        // Only Tuesdays may start the reused pattern.
        auto *start = dialog.findChild<DateInput *>(u"startDateInput"_s);
        // Pinned so that the dates picked below are not judged by the real clock.
        start->setToday(QDate(2026, 3, 14));
        start->openPicker();
        QVERIFY(QTest::qWaitFor([] { return visibleTopLevel(u"datePickerDialog"_s) != nullptr; }, 3000));
        // Found by its object name, so the type is known from the name and no further check is
        // made.
        auto *picker = static_cast<DatePickerDialog *>(visibleTopLevel(u"datePickerDialog"_s));
        auto *pick = picker->findChild<QPushButton *>(u"pickButton"_s);
        // 18 March is a Wednesday, so the picker must not accept it; the 24th, further down, is a
        // Tuesday again.
        picker->calendar()->setSelectedDate(QDate(2026, 3, 18));
        QVERIFY(!pick->isEnabled());
        picker->calendar()->setSelectedDate(QDate(2026, 3, 24));
        QVERIFY(pick->isEnabled());
        QTest::mouseClick(pick, Qt::LeftButton);
        QTRY_COMPARE(dialog.startDate(), QDate(2026, 3, 24));
        const RecordedRequest &asked = m_portal->requestsTo(recurringEndpoint).first();
        QCOMPARE(asked.queryValue(u"no_rm"_s), std::optional(u"240004"_s));

        // Choosing a new pattern drops the reused meeting and starts over with a single one
        // without a provider, so the old provider is not carried along unnoticed.
        dialog.setContinuationMode(newPattern);
        QVERIFY(!dialog.reuseLocked());
        QCOMPARE(dialog.pattern().size(), 1);
        QCOMPARE(dialog.pattern().first().providerId, std::nullopt);
        // Tuesday again, but now taken from 24 March, the date picked above.
        QCOMPARE(dialog.pattern().first().weekday, 2); // the start date's weekday
    }

    void anUnsupportedContinuationIsNotSent()
    {
        // The context loads normally and only the support for validation drafts is missing, so the
        // refusal has to come from the dialog's own check.
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context(false))));
        RecurringScheduleDialog dialog(api(), continuationInputs());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        QTRY_VERIFY(dialog.saveButton()->isEnabled());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Read right after the click, without waiting, because the check runs before any request.
        QVERIFY(errorOf(&dialog).startsWith(u"Backend belum mendukung perpanjangan + draf validasi"_s));
        // Refused before sending: the dialog is not waiting for any answer.
        QVERIFY(!dialog.isSaving());
        // The decisive proof: no plan reached the portal, whatever the dialog shows.
        QVERIFY(planPosts().isEmpty());
    }

    // The save button names what the plan will do, also after a save came back refused.
    void theSaveButtonFollowsTheContinuationSwitch()
    {
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context())));
        RecurringScheduleDialog dialog(api(), continuationInputs());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        // The doubled ampersand is how Qt shows a single one on a button; one alone would mark a
        // shortcut key.
        QCOMPARE(dialog.saveButton()->text(), u"Lanjutkan Paket && Jadwalkan"_s);
        dialog.findChild<QCheckBox *>(u"continuationSwitch"_s)->setChecked(false);
        QCOMPARE(dialog.saveButton()->text(), u"Buat Jadwal Otomatis"_s);
        // What a save does to the button, busy and back.
        dialog.saveButton()->setBusy(true);
        dialog.saveButton()->setBusy(false);
        QCOMPARE(dialog.saveButton()->text(), u"Buat Jadwal Otomatis"_s);
    }

    void anUnconfirmedContinuationIsAFailureAndTheRetryKeepsItsKey()
    {
        m_portal->onGet(recurringEndpoint, ScriptedAnswer::json(answer(context())));
        // The first answer says ok and reports eight sessions but lacks continuation_applied, so
        // it must not pass as success. The second is a refusal sent without an error status, which
        // the dialog has to recognise from the body.
        m_portal->scriptSequence("POST", recurringEndpoint,
                                 {ScriptedAnswer::json(answer({{u"generated_sessions"_s, 8}})),
                                  ScriptedAnswer::json(failure(u"schedule_conflict"_s,
                                                               u"Jadwal Tetap bentrok pada 17 Mar 2026."_s))});
        RecurringScheduleDialog dialog(api(), continuationInputs());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasContext() && !dialog.isLoading(), 5000);
        QTRY_VERIFY(dialog.saveButton()->isEnabled());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(errorOf(&dialog),
                                  u"Server belum mengonfirmasi perpanjangan paket otomatis. Tidak menandai proses sebagai berhasil."_s,
                                  5000);
        // The dialog stays open with its input, and no result is shown, so the user is not told
        // that the plan was made.
        QVERIFY(dialog.isVisible());
        QVERIFY(!visibleTopLevel(u"recurringResultDialog"_s));
        QTRY_VERIFY(dialog.saveButton()->isEnabled());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(errorOf(&dialog), u"Jadwal Tetap bentrok pada 17 Mar 2026."_s, 5000);
        const QList<RecordedRequest> sent = planPosts();
        QCOMPARE(sent.size(), 2);
        // The first attempt may have made the plan without confirming it. With the same key the
        // portal can recognise the retry as the same request.
        QCOMPARE(sent.at(0).jsonValue(u"request_key"_s), sent.at(1).jsonValue(u"request_key"_s));
        QCOMPARE(sent.at(0).jsonValue(u"continuation_mode"_s).toString(), reusePrevious);
        QCOMPARE(sent.at(0).jsonValue(u"previous_patient_service_id"_s).toInt(), 12);
        // This id comes from the previous pattern in the context, while the 12 above comes from
        // the inputs.
        QCOMPARE(sent.at(0).jsonValue(u"previous_pattern_id"_s).toInt(), 31);
    }

private:
    // Hidden windows are top-level widgets too, so the name alone is not enough. Null means that
    // no such window is open, which one test checks for directly. It is static so that the waiting
    // lambda can call it without capturing anything.
    static QWidget *visibleTopLevel(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        return nullptr;
    }
};

// The dialogs are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(TestRecurringPlan)
#include "test_recurring_plan.moc"
