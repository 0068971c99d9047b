// The cashier shift page's model without a widget, against a scripted portal: the page data and
// its three path forms, the history pages and a superseded load, opening and closing a shift with
// what the dialogs collected, and the close report handed to the printer, also when it cannot be
// shown. The page's own tests prove that its cards and dialogs reach these.

#include "core/state_error.h"
#include "pages/cashier_shift/cashier_shift_model.h"
#include "shift_fixture.h"
#include "support/json_key_order.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace shiftfixture;

namespace {

// Stands in for the report preview: records each report and stays "open" until the test closes
// it (or at once when told so), or fails the way a missing font does.
class Preview final : public QObject
{
    Q_OBJECT

public:
    // A report is recorded before a failure is raised, so this holds those that could not be shown
    // as well.
    QList<QJsonObject> reports;
    bool closeAtOnce = true;
    bool failing = false;
    // Set when showReport() begins to wait. Tests wait for it to know that the model has reached
    // the preview.
    bool open = false;

    void close()
    {
        // Cleared before the signal, as the waiting coroutine may resume during the emit and
        // should find the preview closed.
        open = false;
        Q_EMIT closed();
    }

Q_SIGNALS:
    void closed();
};

// Both parameters are taken by value because they live in the coroutine's frame while it is
// suspended. A reference could outlast what it refers to.
QCoro::Task<void> showReport(QPointer<Preview> preview, QJsonObject report)
{
    preview->reports.append(report);
    // The exception is kept in the task and comes out where the model awaits it, as with a real
    // preview that fails to open.
    if (preview->failing)
        throw StateError(u"Font laporan tidak ditemukan."_s);
    if (preview->closeAtOnce)
        co_return;
    preview->open = true;
    // Suspends until close() emits the signal, so the model's own task stays unfinished for as
    // long as the preview is "open".
    co_await qCoro(preview.data(), &Preview::closed);
}

// What the dialog collects, without the "action" that the model adds. QJsonObject does not keep
// the order written here, so tests of the key order read the raw request body.
const QJsonObject openFields{{u"shift_code"_s, u"SIANG"_s},
                             {u"employee_no"_s, u"KSR-014"_s},
                             {u"password"_s, u"rahasia 1"_s},
                             {u"opening_cash"_s, 250000},
                             {u"opening_note"_s, u"Kas dari brankas"_s}};
// Goes with the fixture's 4275000 expected cash: 4260000 counted is the 15000 short that the note
// mentions.
const QJsonObject closeFields{{u"closing_cash_actual"_s, 4260000}, {u"closing_note"_s, u"Kurang 15 ribu"_s}};

} // namespace

// Each test scripts the portal, lets a model load from it, and then checks both the model's state
// and the requests the portal recorded. The model reaches the preview through the printer function
// set in openModel(). Portal and preview are made anew for each run, so neither requests nor
// reports carry over.
class TestCashierShiftModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Preview> m_preview;

    // Returns while the first load is still running, so the portal has to be scripted before the
    // call and the caller has to wait for isLoading() to end.
    std::unique_ptr<CashierShiftModel> openModel()
    {
        ApiClientOptions options;
        // Shorter than the 5 seconds the tests wait for a load, so a request without an answer
        // ends as a model error before the wait itself runs out.
        options.responseStartTimeout = 3s;
        auto model =
            std::make_unique<CashierShiftModel>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options));
        // The printer holds a guarded pointer instead of the test object, so the function kept by
        // the model does not own the preview.
        QPointer<Preview> preview = m_preview.get();
        model->setReportPrinter(
            [preview](QJsonObject report) { return showReport(preview, std::move(report)); });
        // Comes after the printer is set, so the model is complete before its first request goes
        // out.
        model->reload();
        return model;
    }

    // Returns null when the load does not end in time, so callers check the pointer before using
    // it. A model that is returned has finished loading, which does not mean the load succeeded.
    // The scripted GET answer also serves later loads, until a test replaces it.
    std::unique_ptr<CashierShiftModel> loadedModel(const QJsonObject &data)
    {
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(data)));
        auto model = openModel();
        if (!QTest::qWaitFor([&] { return !model->isLoading(); }, 5000))
            return nullptr;
        return model;
    }

    QList<RecordedRequest> shiftRequests() const
    {
        QList<RecordedRequest> requests;
        for (const RecordedRequest &request : m_portal->requests()) {
            // barePath begins all three path forms, so requests to any of them are collected, in
            // the order they arrived.
            if (request.path.startsWith(barePath))
                requests.append(request);
        }
        return requests;
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_preview = std::make_unique<Preview>();
    }

    // ---- the page data -------------------------------------------------------------------------

    void loadsThePageData()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        const QList<RecordedRequest> requests = shiftRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().path, phpPath);
        // The first load asks for page 1 with 10 entries, and the order of the two parameters is
        // fixed by this comparison.
        QCOMPARE(requests.first().query,
                 (QList<std::pair<QString, QString>>{{u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}}));
        QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer employee-token"));

        QVERIFY(model->errorMessage().isEmpty());
        QVERIFY(model->ready());
        QVERIFY(model->canTransact());
        QVERIFY(model->isAttendanceEligible());
        QCOMPARE(model->current().value(u"session_code"_s).toString(), u"SHF-20250314-PAGI-014"_s);
        QCOMPARE(model->availableShifts().size(), 2);
        const PagedList history = model->history();
        QCOMPARE(history.rows.size(), 4);
        QCOMPARE(history.page, 1);
        QCOMPARE(history.pages, 4);
        // The total comes from the answer's 34 and is not the number of rows received, which is 4.
        QCOMPARE(history.total, 34);
        QCOMPARE(model->historyPage(), 1);
        QVERIFY(model->canClose());
    }

    void flagsComeAsBooleansNumbersOrWords_data()
    {
        // The rows feed one value to both flags. " Yes " shows that blanks and case do not matter,
        // and Undefined stands for a key that is absent from the answer.
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("set");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("text 1") << QJsonValue(u"1"_s) << true;
        QTest::newRow("yes") << QJsonValue(u" Yes "_s) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("text no") << QJsonValue(u"no"_s) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void flagsComeAsBooleansNumbersOrWords()
    {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, set);
        QJsonObject data = openData();
        // openData() has both flags set to true, so they are taken out first. Otherwise the
        // "absent" row would test the fixture's values.
        data.remove(u"ready"_s);
        data.remove(u"can_transact"_s);
        if (!flag.isUndefined()) {
            data.insert(u"ready"_s, flag);
            data.insert(u"can_transact"_s, flag);
        }
        auto model = loadedModel(data);
        QVERIFY(model);
        QCOMPARE(model->ready(), set);
        QCOMPARE(model->canTransact(), set);
    }

    void pathForms_data()
    {
        QTest::addColumn<QList<ScriptedAnswer>>("php");
        QTest::addColumn<QList<ScriptedAnswer>>("slash");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("error"); // empty: loaded

        const ScriptedAnswer ok = ScriptedAnswer::json(answer(openData()));
        const ScriptedAnswer notFound = ScriptedAnswer::text(404, "<html>Not Found</html>");
        // Sent with status 400 on purpose: the error code makes the model try the next path, even
        // without a 404.
        const ScriptedAnswer unknownRoute = ScriptedAnswer::json(failure(u"route_not_found"_s), 400);
        const ScriptedAnswer serverError =
            ScriptedAnswer::json(failure(u"db_error"_s, u"Database sibuk."_s), 500);
        // The first two forms answer 404, so the third is reached, and the load counts as a
        // success with no error left from the earlier tries.
        QTest::newRow("404 then 404 then bare")
            << QList{notFound} << QList{notFound} << QStringList{phpPath, slashPath, barePath} << QString();
        QTest::newRow("route_not_found moves on")
            << QList{unknownRoute} << QList{ok} << QStringList{phpPath, slashPath} << QString();
        // The second form would answer well here. The list of tried paths shows that a real server
        // error ends the search instead of being hidden by another form.
        QTest::newRow("another failure stops")
            << QList{serverError} << QList{ok} << QStringList{phpPath} << u"Database sibuk."_s;
    }
    void pathForms()
    {
        QFETCH(QList<ScriptedAnswer>, php);
        QFETCH(QList<ScriptedAnswer>, slash);
        QFETCH(QStringList, tried);
        QFETCH(QString, error);
        m_portal->scriptSequence("GET", phpPath, php);
        m_portal->scriptSequence("GET", slashPath, slash);
        m_portal->onGet(barePath, ScriptedAnswer::json(answer(openData())));
        auto model = openModel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);

        QStringList paths;
        for (const RecordedRequest &request : shiftRequests())
            paths.append(request.path);
        QCOMPARE(paths, tried);
        QCOMPARE(model->errorMessage(), error);
        // On a failed first load there is no page data, so ready() has to be false.
        QCOMPARE(model->ready(), error.isEmpty());
    }

    void allFormsMissingRaisesTheLastFailure()
    {
        m_portal->onGet(phpPath, ScriptedAnswer::text(404, "nope"));
        m_portal->onGet(slashPath, ScriptedAnswer::text(404, "nope"));
        m_portal->onGet(barePath, ScriptedAnswer::json(failure(u"route_not_found"_s), 404));
        auto model = openModel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        // Each form is tried once and the search then ends. The message is compared by its
        // beginning alone, which leaves the rest of its wording open.
        QCOMPARE(shiftRequests().size(), 3);
        QVERIFY(model->errorMessage().startsWith(u"Endpoint API Zavize Diveve tidak ditemukan."_s));
    }

    void failedReloadKeepsTheData()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        // Compared again after the failed reload: the revision may not move when the data stays
        // the same.
        const int revision = model->dataRevision();
        m_portal->onGet(phpPath, ScriptedAnswer::json(failure(u"db_error"_s, u"Database sibuk."_s), 500));
        model->reload();
        // reload() sets the loading state before it returns, so this can be checked without
        // waiting for the event loop.
        QVERIFY(model->isLoading());
        QVERIFY(model->errorMessage().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        QCOMPARE(model->errorMessage(), u"Database sibuk."_s);
        QCOMPARE(model->pageData(), openData());
        QCOMPARE(model->dataRevision(), revision);
    }

    void aSupersededLoadIsDropped()
    {
        // The marker makes the first answer recognisable, and the second has no open shift, so the
        // two cannot be mistaken for each other.
        QJsonObject first = openData();
        first.insert(u"block_reason"_s, u"first"_s);
        QJsonObject second = lockedData();
        auto slower = std::make_shared<AnswerGate>();
        m_portal->scriptSequence(
            "GET", phpPath,
            {ScriptedAnswer::json(answer(first)).heldBy(slower), ScriptedAnswer::json(answer(second))});
        auto model = openModel();
        // The first request has to reach the portal before the second is sent. Otherwise the
        // second could take the held answer from the sequence, and the load expected to finish
        // would hang.
        QTRY_COMPARE_WITH_TIMEOUT(shiftRequests().size(), 1, 5000);
        model->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        QCOMPARE(model->pageData(), second);
        // The slower first answer arrives now and changes nothing.
        slower->open();
        // Waits until the late answer has been dealt with. Without it the checks below could pass
        // simply because nothing had arrived yet.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->pageData(), second);
        QVERIFY(!model->isLoading());
    }

    void historyPages()
    {
        QJsonObject last = openData();
        last.insert(u"history"_s,
                    history({historyRow(101, u"2025-01-04"_s, u"CLOSED"_s, 0, 3, 100000, 0)}, 3, 3, 21));
        auto model = loadedModel(last);
        QVERIFY(model);
        // The load asked for page 1, but the answer names page 3, and the model follows the
        // answer. As page 3 of 3 it has a previous page and no next one.
        QCOMPARE(model->historyPage(), 3);
        QVERIFY(!model->history().hasNext());
        QVERIFY(model->history().hasPrevious());

        QJsonObject second = openData();
        second.insert(u"history"_s, history(openData()[u"history"_s][u"rows"_s].toArray(), 2, 3, 21));
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(second)).withDelay(200ms));
        // Forgets the first load, so first() below is the request for page 2. The same is done
        // before the reload, to read that request alone.
        m_portal->clearRequests();
        model->showHistoryPage(2);
        QVERIFY(model->isLoading());
        QVERIFY(!model->canOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        QCOMPARE(shiftRequests().size(), 1);
        QCOMPARE(shiftRequests().first().queryValue(u"page"_s), u"2"_s);
        QCOMPARE(shiftRequests().first().queryValue(u"limit"_s), u"10"_s);
        QCOMPARE(model->historyPage(), 2);

        // A reload stays on the page shown.
        m_portal->clearRequests();
        model->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        QCOMPARE(shiftRequests().first().queryValue(u"page"_s), u"2"_s);

        // An answer that names no page keeps the page asked for.
        QJsonObject unnamed = openData();
        // Neither a page nor a total is given. The parsed history falls back to page 1 and total
        // 0, while historyPage() keeps the 4 that was asked for, so a reload would not jump back.
        unnamed.insert(u"history"_s, QJsonObject{{u"rows"_s, QJsonArray()}, {u"pages"_s, 5}});
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(unnamed)));
        model->showHistoryPage(4);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
        QCOMPARE(model->historyPage(), 4);
        QCOMPARE(model->history().page, 1);
        QCOMPARE(model->history().total, 0);
    }

    void shiftIds_data()
    {
        // A result of 0 means "no usable id". A number loses its fraction, 418.9 becoming 418, but
        // the text "418.5" is refused, as is a boolean true, which does not turn into 1.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("id");
        QTest::newRow("number") << QJsonValue(418) << qint64(418);
        QTest::newRow("fraction") << QJsonValue(418.9) << qint64(418);
        QTest::newRow("text") << QJsonValue(u" 418 "_s) << qint64(418);
        QTest::newRow("text fraction") << QJsonValue(u"418.5"_s) << qint64(0);
        QTest::newRow("word") << QJsonValue(u"abc"_s) << qint64(0);
        QTest::newRow("null") << QJsonValue() << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
    }
    void shiftIds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, id);
        QCOMPARE(CashierShiftModel::shiftId(value), id);
    }

    // ---- opening and closing -------------------------------------------------------------------

    void openingAShift()
    {
        auto model = loadedModel(lockedData());
        QVERIFY(model);
        QVERIFY(model->canOpen());
        QVERIFY(!model->canClose());
        QSignalSpy notices(model.get(), &CashierShiftModel::noticePosted);

        // The portal refuses the password first, then opens.
        m_portal->scriptSequence("POST", phpPath,
                                 {ScriptedAnswer::json(failure(u"invalid_employee_credentials"_s), 401),
                                  ScriptedAnswer::json(answer(openData())).withDelay(300ms)});
        // The task ends without an exception although the portal refused: the refusal is reported
        // through errorMessage(). The answer carried no message, so the text comes from the error
        // code.
        QVERIFY(runTask(model->openShift(openFields), 5s).ok());
        QCOMPARE(model->errorMessage(), u"ID Karyawan atau password tidak sesuai."_s);
        QVERIFY(!model->isBusy());
        QVERIFY(model->current().isEmpty());
        QCOMPARE(notices.size(), 0);

        m_portal->clearRequests();
        // A QCoro task starts running when it is called, so the model is already busy on the next
        // line and has cleared the earlier error. The portal's 300 ms delay keeps it so for the
        // second call.
        QCoro::Task<void> opening = model->openShift(openFields);
        QVERIFY(model->isBusy());
        QVERIFY(model->errorMessage().isEmpty());
        QVERIFY(!model->canOpen());
        // Nothing else starts while it runs.
        QVERIFY(runTask(model->openShift(openFields), 1s).ok());
        QVERIFY(runTask(std::move(opening), 5s).ok());
        QVERIFY(!model->isBusy());

        // One request covers two things: the call made while busy sent nothing, and the page data
        // came from the answer to the POST without another GET.
        QCOMPARE(shiftRequests().size(), 1);
        const RecordedRequest request = shiftRequests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, phpPath);
        QJsonObject expected = openFields;
        expected.insert(u"action"_s, u"open"_s);
        QCOMPARE(*request.json, expected);
        // In the order the portal documents, not sorted by key.
        QCOMPARE(keyOrder(request.body), (QStringList{u"action"_s, u"shift_code"_s, u"employee_no"_s, u"password"_s,
                                                      u"opening_cash"_s, u"opening_note"_s}));
        QVERIFY(model->errorMessage().isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(),
                 u"Shift Kasir berhasil dibuka. Kasir / Transaksi sekarang dapat digunakan."_s);
        QCOMPARE(model->historyPage(), 1);
        QCOMPARE(model->pageData(), openData());
    }

    void theAnswerReturnsTheHistoryToItsFirstPage()
    {
        QJsonObject third = lockedData();
        // Starts the model on page 3, so that the return to page 1 is visible. The answer to
        // opening the shift brings its own history, with page 1.
        third.insert(u"history"_s, history({}, 3, 3, 21));
        auto model = loadedModel(third);
        QVERIFY(model);
        QCOMPARE(model->historyPage(), 3);
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(openData())));
        QVERIFY(runTask(model->openShift(openFields), 5s).ok());
        QCOMPARE(model->historyPage(), 1);
    }

    void closingWithoutAReportPrintsNothing()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        QSignalSpy notices(model.get(), &CashierShiftModel::noticePosted);
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(lockedData())));
        m_portal->clearRequests();
        QVERIFY(runTask(model->closeShift(closeFields), 5s).ok());

        // The closed state comes out of the answer itself; no reload follows. The same count at
        // the end of the test shows that a second close, with no shift open, ends quietly without
        // a request.
        QCOMPARE(shiftRequests().size(), 1);
        QJsonObject expected = closeFields;
        expected.insert(u"action"_s, u"close"_s);
        QCOMPARE(*shiftRequests().first().json, expected);
        QCOMPARE(keyOrder(shiftRequests().first().body),
                 (QStringList{u"action"_s, u"closing_cash_actual"_s, u"closing_note"_s}));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(),
                 u"Shift Kasir berhasil ditutup. Laporan tutup shift siap dicetak."_s);
        QVERIFY(m_preview->reports.isEmpty());
        QVERIFY(model->current().isEmpty());
        QVERIFY(model->errorMessage().isEmpty());
        QVERIFY(!model->isBusy());
        // Nothing is open to close any more.
        QVERIFY(!model->canClose());
        QVERIFY(runTask(model->closeShift(closeFields), 5s).ok());
        QCOMPARE(shiftRequests().size(), 1);
    }

    // A history page asked for while the close is on its way answers with the shift still open;
    // the close's answer is newer, so the page it brought stays.
    void aPageAskedDuringTheCloseDoesNotReopenTheShift()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        auto page = std::make_shared<AnswerGate>();
        auto close = std::make_shared<AnswerGate>();
        // Replaces the answer that loadedModel() left in place, so the page asked for below is
        // held back until its gate opens.
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(openData())).heldBy(page));
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(lockedData())).heldBy(close));
        // The load already made a request, so the count is taken now and two more are expected:
        // the close and the page.
        const qsizetype asked = shiftRequests().size();
        auto closing = model->closeShift(closeFields);
        QTRY_VERIFY_WITH_TIMEOUT(model->isBusy(), 2000);
        model->showHistoryPage(2);
        // Both requests must be at the portal before a gate opens. That fixes the order under
        // test: asked during the close, answered after it.
        QTRY_COMPARE(shiftRequests().size(), asked + 2);
        close->open();
        QVERIFY(runTask(std::move(closing), 5s).ok());
        QCOMPARE(model->pageData(), lockedData());
        // Loading has ended although the page's answer is still held, because the close's answer
        // made that request obsolete.
        QVERIFY(!model->isLoading());
        page->open();
        // The held answer, in which the shift is still open, has now been handled. The checks
        // after this would mean little before that point.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->pageData(), lockedData());
        QVERIFY(!model->canClose());
        QVERIFY(!model->isLoading());
    }

    void closingWithAReportPrintsIt()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        QJsonObject closed = lockedData();
        closed.insert(u"closed_shift_report"_s, closedReport());
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(closed)));
        // Keeps the preview open, so the state between the close and the end of the report can be
        // examined.
        m_preview->closeAtOnce = false;

        QCoro::Task<void> closing = model->closeShift(closeFields);
        QTRY_VERIFY_WITH_TIMEOUT(m_preview->open, 5000);
        QCOMPARE(m_preview->reports, QList<QJsonObject>{closedReport()});
        // The model waits for the preview, already holding the closed state without the report.
        QVERIFY(model->isBusy());
        QVERIFY(model->current().isEmpty());
        // The report is taken out of the answer before the rest becomes page data, so it is handed
        // to the printer and not kept with the page.
        QVERIFY(!model->pageData().contains(u"closed_shift_report"_s));
        m_preview->close();
        QVERIFY(runTask(std::move(closing), 5s).ok());
        QVERIFY(!model->isBusy());
        QVERIFY(model->errorMessage().isEmpty());
    }

    void aReportThatCannotBeShownIsOnlyANotice()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        QJsonObject closed = lockedData();
        closed.insert(u"closed_shift_report"_s, closedReport());
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(closed)));
        m_preview->failing = true;
        QSignalSpy notices(model.get(), &CashierShiftModel::noticePosted);

        QVERIFY(runTask(model->closeShift(closeFields), 5s).ok());
        // The shift is closed whatever happened to its report.
        QVERIFY(model->errorMessage().isEmpty());
        QVERIFY(model->current().isEmpty());
        QVERIFY(!model->isBusy());
        // The first notice reports the closed shift and the second the report that failed. The
        // failure does not go into errorMessage(), which would make the close look refused.
        QCOMPARE(notices.size(), 2);
        QCOMPARE(
            notices.last().first().toString(),
            u"Shift sudah berhasil ditutup, tetapi laporan belum dapat dibuka: Font laporan tidak ditemukan."_s);
    }

    void aRefusedCloseKeepsTheShift()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        m_portal->onPost(phpPath,
                         ScriptedAnswer::json(failure(u"shift_not_open"_s, u"Shift sudah ditutup."_s), 409));
        QVERIFY(runTask(model->closeShift(closeFields), 5s).ok());
        QCOMPARE(model->errorMessage(), u"Shift sudah ditutup."_s);
        // A refusal leaves the page data as it was, with the shift still open on the page,
        // whatever the portal's message says.
        QCOMPARE(model->pageData(), openData());
        QVERIFY(m_preview->reports.isEmpty());
        QVERIFY(!model->isBusy());
    }

    // ---- reprints ------------------------------------------------------------------------------

    void reprintingAReport_data()
    {
        // The ids are as a history row may hold them. "abc" and 0 both come out as 0 from
        // shiftId(), and no request may follow for them.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("sent"); // empty: no request
        QTest::newRow("numeric text id") << QJsonValue(u"418"_s) << u"418"_s;
        QTest::newRow("number id") << QJsonValue(405) << u"405"_s;
        QTest::newRow("id that is not a number") << QJsonValue(u"abc"_s) << QString();
        QTest::newRow("zero") << QJsonValue(0) << QString();
    }
    void reprintingAReport()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, sent);
        auto model = loadedModel(openData());
        QVERIFY(model);
        // Replaces the page's answer under the same path: a report is asked for with a GET to the
        // page's endpoint and differs by its query.
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(closedReport())));
        m_portal->clearRequests();
        m_preview->closeAtOnce = false;

        QCoro::Task<void> printing = model->printShiftReport(id);
        if (sent.isEmpty()) {
            // Without a usable id the task ends on its own; no preview has to be closed for it.
            QVERIFY(runTask(std::move(printing), 1s).ok());
            QVERIFY(shiftRequests().isEmpty());
            QVERIFY(!model->isBusy());
            QVERIFY(m_preview->reports.isEmpty());
            return;
        }
        QVERIFY(model->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(m_preview->open, 5000);
        QCOMPARE(shiftRequests().size(), 1);
        // The query holds the id alone, without page or limit. The number 405 and the text "418"
        // are both sent as plain digits.
        QCOMPARE(shiftRequests().first().query,
                 (QList<std::pair<QString, QString>>{{u"report_shift_id"_s, sent}}));
        QCOMPARE(m_preview->reports, QList<QJsonObject>{closedReport()});
        // One report at a time.
        QVERIFY(runTask(model->printShiftReport(id), 1s).ok());
        QCOMPARE(shiftRequests().size(), 1);
        QVERIFY(model->isBusy());
        m_preview->close();
        QVERIFY(runTask(std::move(printing), 5s).ok());
        QVERIFY(!model->isBusy());
    }

    void failedReportRequestIsTheError()
    {
        auto model = loadedModel(openData());
        QVERIFY(model);
        m_portal->onGet(
            phpPath, ScriptedAnswer::json(failure(u"shift_not_found"_s, u"Shift tidak ditemukan."_s), 422));
        QVERIFY(runTask(model->printShiftReport(QJsonValue(418)), 5s).ok());
        // Here the request itself failed, so the portal's message becomes the model's error. A
        // report that arrives but cannot be shown after a close is a notice instead.
        QCOMPARE(model->errorMessage(), u"Shift tidak ditemukan."_s);
        QVERIFY(m_preview->reports.isEmpty());
        QVERIFY(!model->isBusy());
        // The data shown before stays.
        QCOMPARE(model->pageData(), openData());
    }
};

// Needs an event loop for the network and the coroutines but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestCashierShiftModel)
#include "test_cashier_shift_model.moc"
