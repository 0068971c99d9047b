// The schedules page's model without a widget, against a scripted portal: the request of each
// mode, the odd answers it meets (missing or mistyped data, counts as text, another page than the
// one asked for), the selection of scheduled patients across pages, month and day navigation, and
// that only the latest answer is shown when the user moves on before a slow answer arrives.

#include "pages/schedules/schedules_model.h"
#include "schedules_fixture.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedulesfixture;

namespace {

using Query = QList<std::pair<QString, QString>>;
// The clock the tests give their models unless they choose another. Dates and hours are checked
// against it: the first daily request asks for 2026-03-14, the calendar opens on month 3, and a
// slot at 08:00 has begun while one at 13:00 lies ahead.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(10, 30));

} // namespace

// Each test drives a real model over HTTP against a local portal, then checks both sides: the
// requests the portal recorded and the state the model shows. A test changes an answer through
// answerMode() and triggers another load. Models are locals of their test, so they are gone before
// init() replaces the portal for the next one.
class TestSchedulesModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // What the schedules endpoint answers per mode ("" for the daily list).
    QHash<QString, ScriptedAnswer> m_answers;

    // Builds a model the caller owns, pointed at the current portal, so init() must have run. The
    // clock is a function returning a copy of now, which keeps "today" the same for the whole
    // test.
    std::unique_ptr<SchedulesModel> makeModel(QDateTime now = fixedNow)
    {
        ApiClientOptions options;
        // The longest delay scripted in these tests is 400 ms, well inside this limit, so a slow
        // answer arrives as an answer and not as a timeout.
        options.responseStartTimeout = 3s;
        return std::make_unique<SchedulesModel>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options),
                                                [now] { return now; });
    }

    // Replaces the answer of one mode. The portal's handler looks the answer up when a request
    // comes in, so the change applies to the next request without scripting the endpoint again.
    void answerMode(const QString &mode, ScriptedAnswer answer) { m_answers.insert(mode, std::move(answer)); }

    // Picks the recorded requests of one mode, oldest first. A request without a mode parameter
    // counts as the empty string, so requestsOfMode(QString()) gives those of the daily list.
    QList<RecordedRequest> requestsOfMode(const QString &mode) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(schedulesEndpoint)) {
            if (request.queryValue(u"mode"_s).value_or(QString()) == mode)
                found.append(request);
        }
        return found;
    }

    // Runs the event loop until the model stops loading and returns false after 5 seconds. It
    // returns true at once when nothing is loading, so the tests count on isLoading() being true
    // as soon as a call such as setMode() returns.
    static bool waitLoaded(const SchedulesModel &model)
    {
        return QTest::qWaitFor([&] { return !model.isLoading(); }, 5000);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so each starts with an
    // empty request log and the default answers.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_answers.clear();
        answerMode(QString(), ScriptedAnswer::json(answer(dailyData())));
        // False differs from the value the model has before any settings arrive, which is true. A
        // test that sees false therefore knows the answer was read.
        answerMode(u"settings"_s, ScriptedAnswer::json(answer(json(R"({"sunday_enabled":false})"))));
        // The arguments are the page, the number of pages, the first patient number, the rows on
        // this page and the total: 10 of 14 patients, starting at 240001.
        answerMode(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(1, 2, 240001, 10, 14))));
        answerMode(u"calendar"_s, ScriptedAnswer::json(answer(calendarData())));
        // One endpoint serves several modes, so the handler chooses by the mode parameter. A mode
        // with no entry in m_answers gets a 404 failure instead of an empty success, so a mistyped
        // mode shows up as an error.
        m_portal->scriptHandler("GET", schedulesEndpoint, [this](const RecordedRequest &request) {
            return m_answers.value(
                request.queryValue(u"mode"_s).value_or(QString()),
                ScriptedAnswer::json(failure(u"route_not_found"_s, u"Mode tidak dikenal."_s), 404));
        });
        // The waitlist has an endpoint of its own, so its answer is set here and not through
        // m_answers.
        m_portal->onGet(waitlistEndpoint, ScriptedAnswer::json(answer(waitlistData())));
    }

    // ---- the requests of the modes --------------------------------------------------------------

    void startLoadsSettingsAndTodaysList()
    {
        auto model = makeModel();
        // A new model reports loading even before start(), so waitLoaded() cannot succeed before
        // the first list has arrived.
        QVERIFY(model->isLoading());
        model->start();
        QVERIFY(waitLoaded(*model));
        // The settings travel in a request of their own and may land after the list, so this polls
        // instead of checking once.
        QTRY_VERIFY(!model->sundayEnabled());
        QCOMPARE(model->errorMessage(), QString());
        QCOMPARE(model->dailyRows().size(), 3);
        QCOMPARE(model->day(), u"2026-03-14"_s);
        const QList<RecordedRequest> daily = requestsOfMode(QString());
        QCOMPARE(daily.size(), 1);
        // The query is compared as an ordered list, so a missing, extra or reordered parameter
        // fails. The daily list sends no mode, sends q even when it is empty, and uses the same
        // day for both ends of the range.
        QCOMPARE(daily.first().query, (Query{{u"q"_s, u""_s},
                                             {u"date_from"_s, u"2026-03-14"_s},
                                             {u"date_to"_s, u"2026-03-14"_s},
                                             {u"limit"_s, u"100"_s}}));
        QCOMPARE(requestsOfMode(u"settings"_s).first().query, (Query{{u"mode"_s, u"settings"_s}}));
    }

    void eachModeSendsItsOwnRequest()
    {
        auto model = makeModel();
        model->setSearch(u"  salsa  "_s);
        model->setMode(SchedulesModel::Mode::Patients); // a segment clears the search
        QVERIFY(waitLoaded(*model));
        QCOMPARE(model->search(), QString());
        QCOMPARE(
            requestsOfMode(u"patients"_s).last().query,
            (Query{{u"mode"_s, u"patients"_s}, {u"q"_s, u""_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}}));

        // Setting the text and running the search are separate steps. The spaces stay out of the
        // request: "  salsa  " is sent as "salsa".
        model->setSearch(u"  salsa  "_s);
        model->runSearch();
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(u"patients"_s).last().queryValue(u"q"_s), u"salsa"_s);

        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        // The calendar sends neither q nor paging, and the month goes out without a leading zero.
        QCOMPARE(requestsOfMode(u"calendar"_s).last().query,
                 (Query{{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2026"_s}, {u"month"_s, u"3"_s}}));

        model->setMode(SchedulesModel::Mode::Waitlist);
        QVERIFY(waitLoaded(*model));
        QCOMPARE(m_portal->requestsTo(waitlistEndpoint).last().query,
                 (Query{{u"q"_s, u""_s}, {u"status"_s, u"waiting"_s}}));
        QCOMPARE(model->waitlistRows().first().value(u"waitlist_code"_s).toString(), u"IND-2603-0005"_s);
        // Each mode keeps its own rows.
        QCOMPARE(model->patientRows().size(), 10);
        QCOMPARE(model->holidays().size(), 2);
    }

    // ---- odd answers ----------------------------------------------------------------------------

    void oddAnswersOfTheDailyList_data()
    {
        // The rows fall into two groups. Missing or null data counts as an empty list, while a
        // value of the wrong type fails the load. One bad row is enough: with {"id":1} followed by
        // 7, the good row is not shown either.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows"); // -1: the load fails and the earlier rows stay
        QTest::newRow("no data") << QByteArray(R"({"ok":true})") << 0;
        QTest::newRow("data without rows") << QByteArray(R"({"ok":true,"data":{}})") << 0;
        QTest::newRow("rows null") << QByteArray(R"({"ok":true,"data":{"rows":null}})") << 0;
        QTest::newRow("data is a list") << QByteArray(R"({"ok":true,"data":[]})") << -1;
        QTest::newRow("rows is an object") << QByteArray(R"({"ok":true,"data":{"rows":{"a":1}}})") << -1;
        QTest::newRow("a row is a number") << QByteArray(R"({"ok":true,"data":{"rows":[{"id":1},7]}})") << -1;
    }
    void oddAnswersOfTheDailyList()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        auto model = makeModel();
        // A first good load puts three rows in place, so that rows kept after a failure can be
        // told from rows replaced by an empty list.
        QVERIFY(runTask(model->load(), 10s).ok());
        QCOMPARE(model->dailyRows().size(), 3);
        answerMode(QString(), ScriptedAnswer::json(body));
        // The task of load() ends ok even when the answer cannot be read. The failure is reported
        // through errorMessage(), which is why that is checked below and not the task.
        QVERIFY(runTask(model->load(), 10s).ok());
        QVERIFY(!model->isLoading());
        if (rows < 0) {
            QCOMPARE(model->errorMessage(), u"Data jadwal dari server tidak dapat dibaca."_s);
            QCOMPARE(model->dailyRows().size(), 3);
        } else {
            QCOMPARE(model->errorMessage(), QString());
            QCOMPARE(model->dailyRows().size(), rows);
        }
    }

    void aFailedLoadKeepsTheRowsAndShowsThePortalsMessage()
    {
        auto model = makeModel();
        QVERIFY(runTask(model->load(), 10s).ok());
        answerMode(QString(),
                   ScriptedAnswer::json(failure(u"forbidden"_s, u"Akses ditolak untuk Penjadwalan."_s), 403));
        QVERIFY(runTask(model->load(), 10s).ok());
        QCOMPARE(model->errorMessage(), u"Akses ditolak untuk Penjadwalan."_s);
        QCOMPARE(model->dailyRows().size(), 3);
        // The next good answer must clear the message as well as replace the rows, here three by
        // one.
        answerMode(QString(), ScriptedAnswer::json(answer(json(R"({"rows":[{"id":9}]})"))));
        QVERIFY(runTask(model->load(), 10s).ok());
        QCOMPARE(model->errorMessage(), QString());
        QCOMPARE(model->dailyRows().size(), 1);
    }

    void aFailedSettingsLoadIsSilent()
    {
        answerMode(u"settings"_s, ScriptedAnswer::json(failure(u"server_error"_s, u"Gagal."_s), 500));
        auto model = makeModel();
        model->start();
        QVERIFY(waitLoaded(*model));
        QTRY_COMPARE(requestsOfMode(u"settings"_s).size(), 1);
        // Asked again and awaited: by its end the first failure has been read as well.
        QVERIFY(runTask(model->loadScheduleSettings(), 10s).ok());
        QCOMPARE(requestsOfMode(u"settings"_s).size(), 2);
        // The flag keeps its initial true after both failures, and neither puts a message on the
        // page.
        QVERIFY(model->sundayEnabled());
        QCOMPARE(model->errorMessage(), QString());
    }

    void calendarCountsHolidaysAndFlags()
    {
        auto model = makeModel();
        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        QVERIFY(!model->sundayEnabled()); // the calendar refreshes the Sunday flag too
        QVERIFY(model->officialDataAvailable());
        const schedules::CalendarGrid grid = model->calendarGrid();
        // The grid starts with offset cells that come before day 1, so day 1 sits at index offset
        // and day 19 at offset + 18.
        const auto cell = [&grid](int day) {
            return grid.cells.at(grid.offset + day - 1);
        };
        // Six weeks of seven days.
        QCOMPARE(grid.cells.size(), 42);
        QCOMPARE(cell(19).count, 2);
        QVERIFY(cell(19).holiday);
        QCOMPARE(cell(16).count, 5);
        // A day the portal gives no count for shows 0.
        QCOMPARE(cell(17).count, 0);
        QVERIFY(cell(14).today);

        // A month of another year without official data; all four items are replaced together.
        answerMode(u"calendar"_s, ScriptedAnswer::json(answer(json(R"({"official_data_available":false})"))));
        // Ten months after March 2026 would be month 13, so the year has to carry over: January
        // 2027.
        model->changeCalendarMonth(+10);
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(u"calendar"_s).last().query,
                 (Query{{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2027"_s}, {u"month"_s, u"1"_s}}));
        QVERIFY(!model->officialDataAvailable());
        QVERIFY(model->holidays().isEmpty());
        QVERIFY(model->scheduleCounts().isEmpty());
        // The answer has no Sunday flag, so the model goes back to true although the previous
        // month had set it to false. Values of the old month must not linger when a field is
        // missing.
        QVERIFY(model->sundayEnabled());
    }

    void aHolidayListOfTheWrongShapeFailsTheCalendar()
    {
        auto model = makeModel();
        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        answerMode(u"calendar"_s,
                   ScriptedAnswer::json(QByteArray(R"({"ok":true,"data":{"holidays":{"x":1}}})")));
        QVERIFY(runTask(model->load(), 10s).ok());
        QVERIFY(!model->errorMessage().isEmpty());
        // The two holidays of the first load are still there: a calendar that cannot be read
        // replaces nothing.
        QCOMPARE(model->holidays().size(), 2);
    }

    // ---- scheduled patients ---------------------------------------------------------------------

    void thePageShownIsTheOneThePortalAnswers()
    {
        // The portal answers with page 2 although the model asks for page 1, as the request check
        // below confirms.
        answerMode(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(2, 2, 240011, 4, 14))));
        auto model = makeModel();
        model->setMode(SchedulesModel::Mode::Patients);
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(u"patients"_s).last().queryValue(u"page"_s), u"1"_s);
        QCOMPARE(model->patientPage(), 2);
        QCOMPARE(model->patientPages(), 2);
        QCOMPARE(model->patientTotal(), 14);
        // QJsonValue::toString() returns an empty string for a number, so this passes only if the
        // row holds the count as text.
        QCOMPARE(model->patientRows().first().value(u"total_schedules"_s).toString(), u"6"_s);

        // Unusable numbers fall back instead of failing the load: page "x" becomes 1, pages -3
        // becomes 1, and the missing total becomes 0.
        answerMode(u"patients"_s, ScriptedAnswer::json(answer(json(R"({"rows":[],"page":"x","pages":-3})"))));
        model->showPatientPage(5);
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(u"patients"_s).last().queryValue(u"page"_s), u"5"_s);
        QCOMPARE(model->patientPage(), 1);
        QCOMPARE(model->patientPages(), 1);
        QCOMPARE(model->patientTotal(), 0);
    }

    void theSelectionSurvivesPagingAndSearching()
    {
        auto model = makeModel();
        answerMode(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(1, 2, 240001, 3, 5))));
        model->setMode(SchedulesModel::Mode::Patients);
        QVERIFY(waitLoaded(*model));
        // The third row is ticked before the first on purpose, because the order of ticking is
        // checked further down.
        model->setPatientSelected(model->patientRows().at(2), true);
        model->setPatientSelected(model->patientRows().at(0), true);
        QVERIFY(!model->isPageSelected());
        // Only 240002 is still unticked, so selecting the page adds that one. The two already
        // chosen are neither doubled nor moved.
        model->setPageSelected(true);
        QVERIFY(model->isPageSelected());
        QCOMPARE(model->selectedCount(), 3);

        answerMode(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(2, 2, 240004, 2, 5))));
        model->showPatientPage(2);
        QVERIFY(waitLoaded(*model));
        // Three patients are selected, but none of them is on page 2, so the page does not count
        // as selected.
        QVERIFY(!model->isPageSelected());
        model->setPageSelected(true);
        QCOMPARE(model->selectedCount(), 5);
        QStringList order;
        for (const QJsonObject &patient : model->selectedPatients())
            order.append(patient.value(u"no_rm"_s).toString());
        // Patients come in the order they were ticked, not sorted by number: 240003 and 240001 by
        // hand, 240002 with the first page, then both of the second page.
        QCOMPARE(order, (QStringList{u"240003"_s, u"240001"_s, u"240002"_s, u"240004"_s, u"240005"_s}));

        // The scripted answer is unchanged, so the search shows 240004 and 240005 again. Unticking
        // this page therefore takes the count from 5 to 3.
        model->setSearch(u"240004"_s);
        model->runSearch();
        QVERIFY(waitLoaded(*model));
        QCOMPARE(model->selectedCount(), 5);
        model->setPageSelected(false); // unticks the rows of this page only
        QCOMPARE(model->selectedCount(), 3);
        // An object holding nothing but no_rm is enough to untick a patient who is not on the
        // current page, so the selection goes by that number and not by the whole row.
        model->setPatientSelected(QJsonObject{{u"no_rm"_s, u"240001"_s}}, false);
        QCOMPARE(model->selectedCount(), 2);
        model->clearSelection();
        QCOMPARE(model->selectedCount(), 0);
    }

    // ---- navigation -----------------------------------------------------------------------------

    void monthAndDateNavigation()
    {
        // The 31st is chosen because February has no such day. Changing the month lands on its
        // first day, so one step forward gives 1 February.
        auto model = makeModel(QDateTime(QDate(2026, 1, 31), QTime(9, 0)));
        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        model->changeCalendarMonth(+1);
        QCOMPARE(model->day(), u"2026-02-01"_s);
        // Two steps back without waiting, so requests overlap and the year is crossed: February,
        // January, then December 2025.
        model->changeCalendarMonth(-1);
        model->changeCalendarMonth(-1);
        QCOMPARE(model->day(), u"2025-12-01"_s);
        QVERIFY(waitLoaded(*model));
        // The three requests travel on connections of their own; December's is among them.
        bool december = false;
        for (const RecordedRequest &request : requestsOfMode(u"calendar"_s))
            december |= request.query ==
                        Query{{u"mode"_s, u"calendar"_s}, {u"year"_s, u"2025"_s}, {u"month"_s, u"12"_s}};
        QVERIFY(december);

        model->setSearch(u"ayu"_s);
        // Opening a date from the calendar switches to the daily list of that day and clears the
        // search typed before.
        model->openCalendarDate(QDate(2025, 12, 24));
        QCOMPARE(model->mode(), SchedulesModel::Mode::Schedule);
        QCOMPARE(model->search(), QString());
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(QString()).last().queryValue(u"date_from"_s), u"2025-12-24"_s);

        model->pickDate(QDate(2026, 2, 3));
        QVERIFY(waitLoaded(*model));
        QCOMPARE(requestsOfMode(QString()).last().queryValue(u"date_to"_s), u"2026-02-03"_s);
    }

    void aSlowAnswerOfThePreviousMonthIsDropped()
    {
        auto model = makeModel();
        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        // February answers late with its own counts; April answers at once.
        m_portal->scriptHandler("GET", schedulesEndpoint, [](const RecordedRequest &request) {
            // This handler now serves the whole endpoint, so the settings request made later,
            // which has no month, gets the undelayed answer.
            if (request.queryValue(u"month"_s) == u"2"_s)
                return ScriptedAnswer::json(answer(json(R"({"schedule_counts":{"2026-02-02":9}})")))
                    .withDelay(400ms);
            return ScriptedAnswer::json(answer(json(R"({"schedule_counts":{"2026-04-01":3}})")));
        });
        model->changeCalendarMonth(-1);
        // February's request has to reach the portal before the model moves on, otherwise there
        // might be no late answer to drop.
        QVERIFY(m_portal->waitForRequests(m_portal->requests().size() + 1));
        // Counted from February, which is already the model's month although its answer is still
        // pending: two months on is April.
        model->changeCalendarMonth(+2);
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(model->scheduleCounts(), (QHash<QString, int>{{u"2026-04-01"_s, 3}}));
        // February's answer goes out; one more round trip, and it has been read and dropped.
        QVERIFY(m_portal->waitForAnswers(m_portal->answersSent() + 1));
        // The settings request leaves the counts alone, so it can be used to let the event loop
        // run until the late answer has been handled. Without it the next check could pass too
        // early.
        QVERIFY(runTask(model->loadScheduleSettings(), 10s).ok());
        QCOMPARE(model->scheduleCounts(), (QHash<QString, int>{{u"2026-04-01"_s, 3}}));
        QVERIFY(!model->isLoading());
        QCOMPARE(model->day(), u"2026-04-01"_s);
    }

    void switchingModesDropsTheAnswerOfTheOldMode()
    {
        answerMode(QString(), ScriptedAnswer::json(answer(dailyData())).withDelay(300ms));
        auto model = makeModel();
        model->reload();
        // Taken before either load has been answered, so sent + 2 below covers both the calendar's
        // answer and the delayed daily list.
        const qsizetype sent = m_portal->answersSent();
        model->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(waitLoaded(*model));
        // The daily list's late answer goes out after the calendar's; one more round trip, and it
        // has been read and dropped.
        QVERIFY(m_portal->waitForAnswers(sent + 2));
        QVERIFY(runTask(model->loadScheduleSettings(), 10s).ok());
        // No daily answer was ever accepted by this model, so a single row here would mean the
        // late one got through.
        QVERIFY(model->dailyRows().isEmpty());
        QVERIFY(!model->isLoading());
        QCOMPARE(model->mode(), SchedulesModel::Mode::Calendar);
    }

    void aModelClosedWhileLoadingIsLeftAlone()
    {
        answerMode(QString(), ScriptedAnswer::json(answer(dailyData())).withDelay(200ms));
        auto model = makeModel();
        model->start();
        // start() sends two requests, the settings and the daily list. Both must be under way
        // before the model is destroyed.
        QVERIFY(m_portal->waitForRequests(2));
        model.reset();
        // The answers go out to a model that is gone; another model's round trip, and they have
        // been read.
        QVERIFY(m_portal->waitForAnswers(2));
        auto other = makeModel();
        // Nothing can be compared on a model that is gone. The test passes when the event loop
        // gets through the late answers without a crash and a new model still works.
        QVERIFY(runTask(other->loadScheduleSettings(), 10s).ok());
    }

    // A freed slot is offered while it lies ahead, to the patient first in line for its service,
    // with its date, hours and provider; a slot that has begun is not even looked up.
    void aFreedSlotIsOfferedOnlyAhead_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("offered");
        // Both start times are judged against the fixed 10:30.
        QTest::newRow("later today") << u"13:00:00"_s << true;
        QTest::newRow("earlier today") << u"08:00:00"_s << false;
    }
    void aFreedSlotIsOfferedOnlyAhead()
    {
        QFETCH(QString, start);
        QFETCH(bool, offered);
        auto model = makeModel();
        QJsonObject freed = dailyData().value(u"rows"_s)[0].toObject();
        freed.insert(u"start_time"_s, start);
        // The end is 14:00 in both cases. The slot that starts at 08:00 is thus still running at
        // 10:30 and is not offered, which shows that the start decides and not the end.
        freed.insert(u"end_time"_s, u"14:00:00"_s);
        const auto asked = runTask(model->freedSlotOffer(freed), 10s);
        QVERIFY(asked.ok());
        // There are two levels here: the task's value is present because it succeeded, and the
        // optional inside it tells whether there is anything to offer. The reference points into
        // asked, which lives to the end of the test.
        const std::optional<SchedulesModel::FreedSlotOffer> &offer = *asked.value;
        QCOMPARE(offer.has_value(), offered);
        // For a slot that has begun, the waitlist must not be asked at all, so the number of
        // requests is checked and not only the empty result.
        QCOMPARE(m_portal->requestsTo(waitlistEndpoint).size(), offered ? 1 : 0);
        if (!offered)
            return;
        QCOMPARE(offer->entry.value(u"waitlist_code"_s).toString(), u"IND-2603-0005"_s);
        QCOMPARE(offer->slot.date, QDate(2026, 3, 14));
        QCOMPARE(offer->slot.start, QTime(13, 0));
        QCOMPARE(offer->slot.end, QTime(14, 0));
        // A missing provider would give 0 and fail against the expected 1.
        QCOMPARE(offer->slot.providerId.value_or(0), qint64(1));
    }

    void stagingSendsThePlan()
    {
        m_portal->onPost(validationsEndpoint, ScriptedAnswer::json(answer({})));
        auto model = makeModel();
        QVERIFY(runTask(model->stageValidation(7), 10s).ok());
        // The body is compared byte for byte, so the plan must go out as a number, in compact JSON
        // and with the keys in this order.
        QCOMPARE(m_portal->lastRequest().body,
                 QByteArray(R"({"action":"stage_existing","schedule_plan_id":7})"));
        m_portal->onPost(
            validationsEndpoint,
            ScriptedAnswer::json(failure(u"already_linked"_s, u"Pola sudah terkait data aktif."_s), 422));
        const auto refused = runTask(model->stageValidation(7), 10s);
        // Unlike load(), which keeps its failure in errorMessage(), staging hands the refusal back
        // to the caller in the task's result.
        QVERIFY(refused.error);
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestSchedulesModel)
#include "test_schedules_model.moc"
