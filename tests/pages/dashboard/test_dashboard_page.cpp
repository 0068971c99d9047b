/*
 * Runs the dashboard page against a scripted HTTP portal and checks what a user would see for
 * full, empty, failed, slow and late answers. Each test scripts the portal first, then opens the
 * page, because the page asks for its data without further prompting once it is opened. The tests
 * then wait for the load to end and read the widgets through their object names, so those names
 * are part of the contract between page and tests. The portal is the state the tests share, and it
 * is replaced before each of them.
 */
#include "pages/dashboard/dashboard_page.h"
#include "support/scripted_portal.h"
#include "ui/error_state.h"
#include "ui/metric_card.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Used both to script answers and to check the path of the recorded request, so the two can't
// drift apart.
const QString dashboardPath = u"/api/v1/ms/dashboard.php"_s;

// Wraps a payload in the envelope of a successful answer. Tests for failures or for an answer
// without data build the envelope by hand instead.
QJsonObject answer(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

// The reference answer most tests load. Their expected texts are written out from these values, so
// a change here needs matching changes in the assertions on cards, table and connection panel.
QJsonObject fullData()
{
    // Numbers come partly as JSON numbers and partly as text ("6", "3250000.00", "1250000"), and
    // one timestamp has a T instead of a space. The page has to show both forms alike, so keep the
    // mixture when editing.
    return {
        {u"metrics"_s, QJsonObject{{u"today_revenue"_s, 4875000},
                                   {u"today_transactions"_s, 14},
                                   {u"open_invoices"_s, u"6"_s},
                                   {u"outstanding_amount"_s, u"3250000.00"_s},
                                   {u"today_schedules"_s, 38},
                                   {u"today_visits"_s, 27},
                                   {u"patient_total"_s, 1284}}},
        {u"rm_connection"_s,
         QJsonObject{
             {u"ok"_s, true},
             {u"message"_s, u"Sinkron dengan server Rekam Medis pusat, data terakhir 2 menit lalu."_s},
             {u"latency_ms"_s, 84}}},
        {u"recent_transactions"_s,
         QJsonArray{QJsonObject{{u"paid_at"_s, u"2024-08-05 14:03:59"_s},
                                {u"transaction_no"_s, u"TRX-20240805-0014"_s},
                                {u"patient_name"_s, u"Alya Putri Ramadhani"_s},
                                {u"no_rm"_s, u"000812"_s},
                                {u"methods"_s, u"CASH"_s},
                                {u"amount"_s, 350000}},
                    QJsonObject{{u"paid_at"_s, u"2024-08-05T11:20:00"_s},
                                {u"transaction_no"_s, u"TRX-20240805-0013"_s},
                                {u"patient_name"_s, u"Muhammad Rafa Aditya"_s},
                                {u"no_rm"_s, u"000655"_s},
                                {u"methods"_s, u"QRIS, CASH"_s},
                                {u"amount"_s, u"1250000"_s}},
                    QJsonObject{{u"paid_at"_s, u"2024-08-05 09:41:12"_s},
                                {u"transaction_no"_s, u"TRX-20240805-0012"_s},
                                {u"patient_name"_s, u"Kenzo Hartanto"_s},
                                {u"no_rm"_s, u"001207"_s},
                                {u"methods"_s, u"TRANSFER"_s},
                                {u"amount"_s, 725000}},
                    QJsonObject{{u"paid_at"_s, u"2024-08-05 08:15:00"_s},
                                {u"transaction_no"_s, u"TRX-20240805-0011"_s},
                                {u"patient_name"_s, u"Nadia Salsabila"_s},
                                {u"no_rm"_s, u"000431"_s},
                                {u"methods"_s, u"DEBIT"_s},
                                {u"amount"_s, 480000}},
                    // What a portal may leave out: the number, the record number and the method.
                    QJsonObject{{u"paid_at"_s, u"2024-08-04 16:52:30"_s},
                                {u"patient_name"_s, u"Bima Saputra"_s},
                                {u"amount"_s, 2070000.4}}}},
    };
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. The helpers above that
// section are ordinary members, so they aren't picked up as tests. A slot ending in _data supplies
// the rows for the slot of the same name.
class TestDashboardPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Needs the portal from init(), whose address it hands to the client. The size is set before
    // show(), so the first layout already uses it. The caller owns the page, which is closed when
    // the pointer goes out of scope or is reset.
    std::unique_ptr<DashboardPage> openPage(QSize size = {1280, 800})
    {
        ApiClientOptions options;
        // Lies above the longest scripted delay (2 s, in screenshots) and below the 5 s limit of
        // waitUntilLoaded().
        options.responseStartTimeout = 3s;
        auto page =
            std::make_unique<DashboardPage>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options));
        page->resize(size);
        page->show();
        return page;
    }

    // Keeps the event loop running until the page stops loading. This ends for failed loads as
    // well as good ones, so tests that care check errorMessage() too. The macro returns only from
    // this helper: after a timeout the failure is recorded, but the calling test goes on.
    static void waitUntilLoaded(const DashboardPage &page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 5000);
    }

    // A card that can't be found yields a marker text, so the comparison fails with a readable
    // message instead of reading through a null pointer.
    static QString metricValue(const DashboardPage &page, const QString &name)
    {
        const auto *card = page.findChild<MetricCard *>(name);
        return card ? card->value() : u"<missing>"_s;
    }

    // Same fallback as metricValue(), for plain labels.
    static QString labelText(const DashboardPage &page, const QString &name)
    {
        const auto *label = page.findChild<QLabel *>(name);
        return label ? label->text() : u"<missing>"_s;
    }

    // Reads from the model rather than from painted cells. The role matters for the patient
    // column, which keeps the record number under Qt::UserRole + 1 beside the display text.
    static QString cell(const QTableView *table, int row, int column, int role = Qt::DisplayRole)
    {
        return table->model()->index(row, column).data(role).toString();
    }

private Q_SLOTS:
    // Runs once, before the first test, so all pages are built with the theme in place. The cast
    // holds because QTEST_MAIN creates a QApplication for widget tests.
    void initTestCase() { Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance())); }

    // Runs before each test and before each data row. A new portal starts without recorded
    // requests, which the exact request counts of 1 and 2 rely on. The new portal is constructed
    // before the assignment destroys the old one, so both exist for a moment.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void showsOnlyTheProgressIndicatorWhileLoading()
    {
        // The delay leaves the page in its loading state while the checks below run.
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())).withDelay(600ms));
        auto page = openPage();
        // Nothing waits between opening the page and this check, so loading must already have
        // begun when openPage() returns.
        QVERIFY(page->isLoading());
        // isVisible() is true only if the parents are shown too, which is why openPage() calls
        // show().
        QVERIFY(page->findChild<QWidget *>(u"loadingIndicator"_s)->isVisible());
        QVERIFY(!page->findChild<QWidget *>(u"dashboardScroll"_s)->isVisible());
        QVERIFY(!page->findChild<QWidget *>(u"errorState"_s)->isVisible());
        waitUntilLoaded(*page);
        QVERIFY(!page->findChild<QWidget *>(u"loadingIndicator"_s)->isVisible());
        QVERIFY(page->findChild<QWidget *>(u"dashboardScroll"_s)->isVisible());
    }

    // Checks the request first, then each figure derived from the answer.
    void showsTheFiguresOfTheAnswer()
    {
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())));
        auto page = openPage();
        waitUntilLoaded(*page);

        // Opening the page must cost exactly one request, not one for construction and another for
        // showing it.
        QCOMPARE(m_portal->requests().size(), 1);
        const RecordedRequest &request = m_portal->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, dashboardPath);
        QVERIFY(request.query.isEmpty());
        // The token is the one openPage() gives to the client.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer employee-token"));

        // Amounts are grouped with dots and have no decimals: 4875000 becomes "Rp 4.875.000".
        QCOMPARE(metricValue(*page, u"revenueCard"_s), u"Rp 4.875.000"_s);
        QCOMPARE(page->findChild<MetricCard *>(u"revenueCard"_s)->note(), u"Pembayaran berstatus posted"_s);
        QCOMPARE(metricValue(*page, u"transactionsCard"_s), u"14"_s);
        QCOMPARE(metricValue(*page, u"openInvoicesCard"_s), u"6"_s);
        // This card combines two fields: the count is its value and the outstanding amount its
        // note. The text "3250000.00" must lose its decimals rather than be read as a larger
        // number.
        QCOMPARE(page->findChild<MetricCard *>(u"openInvoicesCard"_s)->note(), u"Rp 3.250.000"_s);
        QCOMPARE(metricValue(*page, u"schedulesCard"_s), u"38"_s);
        QCOMPARE(metricValue(*page, u"visitsCard"_s), u"27"_s);
        // Counts, unlike amounts, aren't grouped: 1284 stays "1284", not "1.284".
        QCOMPARE(metricValue(*page, u"patientsCard"_s), u"1284"_s);

        QCOMPARE(labelText(*page, u"connectionTitle"_s), u"Koneksi Rekam Medis Aktif"_s);
        const auto *pill = page->findChild<StatusPill *>(u"latencyPill"_s);
        QVERIFY(pill->isVisible());
        QCOMPARE(pill->label(), u"84 ms"_s);
        // The expected colour comes from StatusPill itself, so a change of palette needs no change
        // here.
        QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(true, false));
    }

    void recentTableShowsFormattedRows()
    {
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())));
        auto page = openPage();
        waitUntilLoaded(*page);

        // Table and empty notice exclude each other; answerWithoutFiguresShowsZeros() checks the
        // opposite case.
        const auto *table = page->findChild<QTableView *>(u"recentTable"_s);
        QVERIFY(table);
        QVERIFY(table->isVisible());
        QVERIFY(!page->findChild<QWidget *>(u"recentEmpty"_s)->isVisible());
        const QAbstractItemModel *model = table->model();
        QCOMPARE(model->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList{u"Tanggal"_s, u"Transaksi"_s, u"Pasien"_s, u"Metode"_s, u"Nominal"_s}));
        QCOMPARE(model->rowCount(), 5);

        // Seconds are dropped and the month is abbreviated in Indonesian. Row 1 has the T form of
        // the timestamp and must come out in the same format.
        QCOMPARE(cell(table, 0, 0), u"05 Agu 2024, 14:03"_s);
        QCOMPARE(cell(table, 0, 1), u"TRX-20240805-0014"_s);
        QCOMPARE(cell(table, 0, 2), u"Alya Putri Ramadhani"_s);
        QCOMPARE(cell(table, 0, 2, Qt::UserRole + 1), u"RM 000812"_s);
        QCOMPARE(cell(table, 0, 3), u"CASH"_s);
        QCOMPARE(cell(table, 0, 4), u"Rp 350.000"_s);
        QCOMPARE(cell(table, 1, 0), u"05 Agu 2024, 11:20"_s);
        // This amount arrives as text, the one in row 0 as a number.
        QCOMPARE(cell(table, 1, 4), u"Rp 1.250.000"_s);

        // Left-out keys show a dash, never an empty cell.
        QCOMPARE(cell(table, 4, 1), u"-"_s);
        // The prefix stays when the record number is absent; only the number itself turns into a
        // dash.
        QCOMPARE(cell(table, 4, 2, Qt::UserRole + 1), u"RM -"_s);
        QCOMPARE(cell(table, 4, 3), u"-"_s);
        // The source value is 2070000.4, so the fraction must not reach the cell.
        QCOMPARE(cell(table, 4, 4), u"Rp 2.070.000"_s);

        // The page scrolls, not the table: every row is on it.
        const int rowsHeight = table->rowHeight(0) * model->rowCount();
        // The height of row 0 times five equals the full height only as long as all rows are
        // equally high.
        QVERIFY2(table->viewport()->height() >= rowsHeight,
                 qPrintable(u"viewport %1 < rows %2"_s.arg(table->viewport()->height()).arg(rowsHeight)));
    }

    void answerWithoutFiguresShowsZeros()
    {
        // The envelope has no data key at all, which must still count as a successful load.
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        auto page = openPage();
        waitUntilLoaded(*page);
        // The end of loading alone doesn't tell success from failure, hence this check before the
        // zeros.
        QVERIFY(page->errorMessage().isEmpty());

        QCOMPARE(metricValue(*page, u"revenueCard"_s), u"Rp 0"_s);
        QCOMPARE(page->findChild<MetricCard *>(u"openInvoicesCard"_s)->note(), u"Rp 0"_s);
        for (const QString &name : {u"transactionsCard"_s, u"openInvoicesCard"_s, u"schedulesCard"_s,
                                    u"visitsCard"_s, u"patientsCard"_s})
            QCOMPARE(metricValue(*page, name), u"0"_s);

        QVERIFY(!page->findChild<QWidget *>(u"recentTable"_s)->isVisible());
        QVERIFY(page->findChild<QWidget *>(u"recentEmpty"_s)->isVisible());
        QCOMPARE(labelText(*page, u"emptyStateTitle"_s), u"Belum ada transaksi"_s);
    }

    // Each row is one form of the rm_connection object with the texts expected for it. A missing
    // message shows as "-", while a missing latency hides the pill.
    void connectionCard_data()
    {
        QTest::addColumn<QJsonValue>("connection");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("latency"); // empty: no latency label
        QTest::addColumn<bool>("positive");

        const QString active = u"Koneksi Rekam Medis Aktif"_s;
        const QString check = u"Koneksi Rekam Medis Perlu Diperiksa"_s;
        QTest::newRow("down, no latency")
            << QJsonValue(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Server RM tidak menjawab"_s}})
            << check << u"Server RM tidak menjawab"_s << QString() << false;
        // Being down doesn't suppress the latency: 2300 is still shown, in the colour for a bad
        // state.
        QTest::newRow("down, slow") << QJsonValue(QJsonObject{{u"ok"_s, false}, {u"latency_ms"_s, 2300}})
                                    << check << u"-"_s << u"2300 ms"_s << false;
        QTest::newRow("up, latency as text")
            << QJsonValue(QJsonObject{{u"ok"_s, true}, {u"message"_s, u"OK"_s}, {u"latency_ms"_s, u"41"_s}})
            << active << u"OK"_s << u"41 ms"_s << true;
        // A numeric 1 must count as true, and a null latency must act like an absent one.
        QTest::newRow("up as number")
            << QJsonValue(QJsonObject{{u"ok"_s, 1}, {u"latency_ms"_s, QJsonValue()}}) << active << u"-"_s
            << QString() << true;
        // Undefined is the marker for leaving the key out; the page then has to assume that the
        // connection needs checking.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << check << u"-"_s << QString() << false;
    }
    void connectionCard()
    {
        QFETCH(QJsonValue, connection);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, latency);
        QFETCH(bool, positive);

        QJsonObject data;
        // For the "absent" row the portal sends an empty data object, without the key.
        if (!connection.isUndefined())
            data.insert(u"rm_connection"_s, connection);
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(data)));
        auto page = openPage();
        waitUntilLoaded(*page);

        QCOMPARE(labelText(*page, u"connectionTitle"_s), title);
        QCOMPARE(labelText(*page, u"connectionMessage"_s), message);
        const auto *pill = page->findChild<StatusPill *>(u"latencyPill"_s);
        // The pill is expected to exist in all rows and only to be hidden when there is no
        // latency, so it can be read without a null check.
        QCOMPARE(pill->isVisible(), !latency.isEmpty());
        if (!latency.isEmpty()) {
            QCOMPARE(pill->label(), latency);
            QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(positive, false));
        }
    }

    void failureShowsErrorPanelAndRetryReloads()
    {
        // The first request gets the 500 answer, the second, caused by the retry button, gets the
        // full data. The error text shown must be the message from the body of the failed answer.
        m_portal->scriptSequence(
            "GET", dashboardPath,
            {ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Database sedang sibuk"_s}},
                                  500),
             ScriptedAnswer::json(answer(fullData()))});
        auto page = openPage();
        waitUntilLoaded(*page);

        QCOMPARE(page->errorMessage(), u"Database sedang sibuk"_s);
        auto *error = page->findChild<ErrorState *>(u"errorState"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->message(), u"Database sedang sibuk"_s);
        // The error panel replaces the whole page.
        QVERIFY(!page->findChild<QWidget *>(u"dashboardScroll"_s)->isVisible());
        QVERIFY(!page->findChild<QWidget *>(u"loadingIndicator"_s)->isVisible());

        auto *retry = error->findChild<QPushButton *>(u"retryButton"_s);
        QCOMPARE(retry->text(), u"Coba Lagi"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Waiting for the second request first keeps the next wait from being satisfied by the
        // first load, which has already ended.
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->requests().size(), 2, 5000);
        waitUntilLoaded(*page);
        QVERIFY(page->errorMessage().isEmpty());
        // The pointer was taken before the retry, so the page must hide and reuse its error panel,
        // not delete it.
        QVERIFY(!error->isVisible());
        QVERIFY(page->findChild<QWidget *>(u"dashboardScroll"_s)->isVisible());
        QCOMPARE(metricValue(*page, u"revenueCard"_s), u"Rp 4.875.000"_s);
    }

    void refreshLoadsAgain()
    {
        QJsonObject later = fullData();
        // insert() replaces the whole metrics object, so the second answer has only two figures.
        // The schedules card must therefore fall from 38 to 0 instead of keeping its old value.
        later.insert(u"metrics"_s, QJsonObject{{u"today_revenue"_s, 5225000}, {u"today_transactions"_s, 15}});
        later.insert(u"recent_transactions"_s, QJsonArray());
        m_portal->scriptSequence(
            "GET", dashboardPath,
            {ScriptedAnswer::json(answer(fullData())), ScriptedAnswer::json(answer(later))});
        auto page = openPage();
        waitUntilLoaded(*page);
        // Confirms that rows were there, so that the count of 0 later shows they were removed.
        QCOMPARE(page->findChild<QTableView *>(u"recentTable"_s)->model()->rowCount(), 5);

        auto *refresh = page->findChild<QPushButton *>(u"refreshButton"_s);
        QCOMPARE(refresh->text(), u"Perbarui"_s);
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The click is delivered synchronously, so loading must have started by now. Without that,
        // waitUntilLoaded() would return at once on the state of the first load.
        QVERIFY(page->isLoading());
        waitUntilLoaded(*page);
        QCOMPARE(m_portal->requests().size(), 2);
        QCOMPARE(metricValue(*page, u"revenueCard"_s), u"Rp 5.225.000"_s);
        QCOMPARE(metricValue(*page, u"schedulesCard"_s), u"0"_s);
        QCOMPARE(page->findChild<QTableView *>(u"recentTable"_s)->model()->rowCount(), 0);
        QVERIFY(page->findChild<QWidget *>(u"recentEmpty"_s)->isVisible());
    }

    void closingWhileLoadingIsSafe()
    {
        // The gate holds the answer back until open(), so the order of closing and answering
        // doesn't depend on timing.
        auto late = std::make_shared<AnswerGate>();
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())).heldBy(late));
        auto page = openPage();
        // Makes sure the request has reached the portal; otherwise the page could be gone before
        // it asked for anything.
        QVERIFY(m_portal->waitForRequests(1));
        // Destroys the page here, with its request still pending, rather than at the end of the
        // test.
        page.reset();
        // The answer arrives after the page is gone; nothing may touch it.
        late->open();
        // Keeps the test alive until the portal has dealt with the late answer, so a crash would
        // show up here and not in a later test.
        QVERIFY(m_portal->waitForAnswersHandled());
    }

    // The rows 1351 and 1350 pin the exact switch from four columns to three. The switch from
    // three to two is only known to lie between 900 and 850. The ratio is card width divided by
    // height, and only the four-column layout uses the flatter 2.5.
    void metricGridFollowsThePageWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("1400") << 1400 << 4 << 2.5;
        QTest::newRow("1351") << 1351 << 4 << 2.5;
        QTest::newRow("1350") << 1350 << 3 << 2.1;
        QTest::newRow("900") << 900 << 3 << 2.1;
        QTest::newRow("850") << 850 << 2 << 2.1;
        QTest::newRow("600") << 600 << 2 << 2.1;
    }
    void metricGridFollowsThePageWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())));
        // Opened at another width first: the grid must follow a resize, not only the first show.
        auto page = openPage({width > 1000 ? 700 : 1500, 800});
        waitUntilLoaded(*page);
        // Row 1400 grows from 700 and row 900 shrinks from 1500, so the grid is tested in both
        // directions.
        page->resize(width, 800);

        const QList<MetricCard *> cards = page->findChildren<MetricCard *>();
        QCOMPARE(cards.size(), 6);
        // Counts columns as the number of different left edges. Six cards in four columns fill one
        // row and put two below, which reuse the first two edges, so the result is 4. This works
        // because x() is relative to the parent the cards share.
        const auto distinctLefts = [&cards] {
            QSet<int> lefts;
            for (const MetricCard *card : cards)
                lefts.insert(card->x());
            return int(lefts.size());
        };
        // Retries, since the new layout may need some turns of the event loop after the resize.
        QTRY_COMPARE(distinctLefts(), columns);
        for (const MetricCard *card : cards) {
            QVERIFY(card->isVisible());
            // The tolerance absorbs the rounding of card sizes to whole pixels.
            QVERIFY2(qAbs(double(card->width()) / card->height() - ratio) < 0.05,
                     qPrintable(u"%1x%2"_s.arg(card->width()).arg(card->height())));
        }
        // The cards fill the width between the page margins.
        int right = 0;
        // Maps each right edge into page coordinates, because x() alone would be relative to the
        // card's parent.
        for (const MetricCard *card : cards)
            right = qMax(right, card->mapTo(page.get(), QPoint(card->width(), 0)).x());
        // At width 1400 the rightmost edge has to lie beyond 1352.
        QVERIFY(right > width - 24 - 24);
    }

    // Writes the pages as the design review sees them when NOLVARI_SCREENSHOT_DIR is set.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        // Without the variable the test ends here as skipped, so normal runs write no files.
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())));
        auto page = openPage({1280, 800});
        waitUntilLoaded(*page);
        // Gives pending layout and paint events time to finish before the picture is taken; the
        // same pause follows later changes.
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/dashboard_page.png"_s));
        // Grabs the content widget itself, so the picture includes what lies outside the visible
        // scroll area.
        QVERIFY(page->findChild<QWidget *>(u"dashboardContent"_s)
                    ->grab()
                    .save(folder + u"/dashboard_page_full.png"_s));

        QJsonObject empty = fullData();
        empty.insert(
            u"rm_connection"_s,
            QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Server Rekam Medis tidak dapat dihubungi."_s}});
        empty.insert(u"recent_transactions"_s, QJsonArray());
        // Each new state is scripted before the reload() that fetches it; the same page is used
        // throughout.
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(empty)));
        page->reload();
        waitUntilLoaded(*page);
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/dashboard_page_empty.png"_s));

        m_portal->onGet(dashboardPath,
                        ScriptedAnswer::json(
                            QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Database sedang sibuk"_s}}, 500));
        page->reload();
        waitUntilLoaded(*page);
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/dashboard_page_error.png"_s));

        // With an answer after 2 s, the picture taken at 200 ms falls within the loading state.
        m_portal->onGet(dashboardPath, ScriptedAnswer::json(answer(fullData())).withDelay(2s));
        page->reload();
        QTest::qWait(200);
        QVERIFY(page->grab().save(folder + u"/dashboard_page_loading.png"_s));
        // The resized pictures below need the loaded page, so the slow answer has to be in first.
        waitUntilLoaded(*page);

        page->resize(900, 800);
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/dashboard_page_900.png"_s));
        page->resize(640, 800);
        QTest::qWait(50);
        QVERIFY(page->findChild<QWidget *>(u"dashboardContent"_s)
                    ->grab()
                    .save(folder + u"/dashboard_page_640_full.png"_s));
        page->resize(1440, 900);
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/dashboard_page_1440.png"_s));
    }
};

// Supplies main(), which creates the application and runs the slots. The moc file is included
// after it because a class with Q_OBJECT declared in a .cpp needs its generated code in the same
// translation unit.
QTEST_MAIN(TestDashboardPage)
#include "test_dashboard_page.moc"
