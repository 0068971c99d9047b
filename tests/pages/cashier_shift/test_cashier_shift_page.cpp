// The cashier shift page offscreen against a scripted portal: the not-ready card, the attendance
// and shift cards, the history table with its pager and reprint buttons, the error box, and
// opening and closing a shift through the two dialogs, with the close report's preview and the
// notices. The requests and flows themselves are tested on the model (test_cashier_shift_model).

#include "pages/cashier_shift/cashier_shift_page.h"
#include "pages/cashier_shift/close_cashier_shift_dialog.h"
#include "pages/cashier_shift/open_cashier_shift_dialog.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "shift_fixture.h"
#include "support/geometry_check.h"
#include "support/scripted_portal.h"
#include "ui/metric_card.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace shiftfixture;

namespace {

// Looks among the top-level windows because the preview is a window of its own, so a search below
// the page is not relied on. A dialog that is closed but not yet deleted still carries the object
// name, which is why visibility counts too. Returns null when no preview is showing, so it can be
// polled inside QTRY_VERIFY.
QWidget *visiblePreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"pdfPreviewDialog"_s && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// Each test builds its own page against m_portal, which init() replaces before every test row. The
// usual order is to script the portal's answer, open the page, wait for the load, and then compare
// widgets, model state and recorded requests. Pages are locals of the tests, so they are gone
// before the portal they talk to is replaced.
class TestCashierShiftPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // The answer to the first load has to be scripted before this is called. The page is shown
    // because several tests ask isVisible() or move the keyboard focus, and neither works on a
    // page that was never shown.
    std::unique_ptr<CashierShiftPage> openPage(QSize size = {1280, 900})
    {
        ApiClientOptions options;
        // Shorter than the 5000 ms that waitUntilLoaded() allows, so the client's own limit for an
        // answer to start comes before the test's.
        options.responseStartTimeout = 3s;
        auto page =
            std::make_unique<CashierShiftPage>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options));
        page->resize(size);
        page->show();
        return page;
    }

    // Scripts the GET answer first and opens the page second, then returns once loading has ended.
    // The script stays in place afterwards, so a test that needs a different answer for the next
    // GET must replace it.
    std::unique_ptr<CashierShiftPage> loadedPage(const QJsonObject &data, QSize size = {1280, 900})
    {
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(data)));
        auto page = openPage(size);
        waitUntilLoaded(*page);
        return page;
    }

    // Waits only for the loading flag to drop, so the load must already have begun when this is
    // called; otherwise it passes at once. On a timeout the macro records the failure and returns
    // from this helper, not from the test that called it.
    static void waitUntilLoaded(const CashierShiftPage &page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page.model()->isLoading(), 5000);
    }

    // Finds a child by type and name that is not hidden, either itself or through a parent below
    // the given widget. isVisibleTo() gives that answer even if the parent is not on screen. With
    // several matches the last one wins, and with none the result is null, which tests use to
    // prove that a card or button is not shown.
    template<typename T> static T *child(const QWidget &parent, const QString &name)
    {
        T *found = nullptr;
        for (T *candidate : parent.findChildren<T *>(name)) {
            if (candidate->isVisibleTo(&parent))
                found = candidate;
        }
        return found;
    }

    // A missing or hidden label gives "<missing>", so a comparison fails with a readable text
    // instead of following a null pointer.
    static QString text(const QWidget &parent, const QString &name)
    {
        const auto *label = child<QLabel>(parent, name);
        return label ? label->text() : u"<missing>"_s;
    }

    // Searches from the window and not from the page, so the notice is found wherever in the
    // window it is placed. Its text is read from the accessible name, which also checks what a
    // screen reader is told. Empty when there is no notice.
    static QString notice(const QWidget &page)
    {
        const auto *bar = page.window()->findChild<QWidget *>(u"notice"_s);
        return bar ? bar->accessibleName() : QString();
    }

    // Unlike child(), this does not filter by visibility. Tests use the position in the list as
    // the table row, so the buttons have to be created in row order.
    static QList<QPushButton *> reportButtons(const QWidget &page)
    {
        return page.findChildren<QPushButton *>(u"printReportButton"_s);
    }

    // Keeps only requests to the cashier shift endpoint, so other traffic to the portal cannot
    // upset the counts. The prefix test also lets phpPath through. Requests pile up from the first
    // load on, which is why tests call clearRequests() before the step they want to count.
    QList<RecordedRequest> shiftRequests() const
    {
        QList<RecordedRequest> requests;
        for (const RecordedRequest &request : m_portal->requests()) {
            if (request.path.startsWith(barePath))
                requests.append(request);
        }
        return requests;
    }

private Q_SLOTS:
    // Runs once, before the first test. Test mode points the standard paths at separate test
    // folders, so a run does not touch the user's own settings and files. The theme is set on the
    // whole application and therefore has to come before any page is built.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance()));
    }

    // QtTest calls this before every test function and every data row, so scripted answers and
    // recorded requests never carry over from one row to the next.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // Also runs after a failed test, which may have left the preview open. Since the preview is a
    // top-level window found through the application, it would otherwise be taken for the next
    // test's own. Rejecting it may not take effect at once, hence the wait for isOpen() to turn
    // false.
    void cleanup()
    {
        if (QWidget *preview = visiblePreview())
            static_cast<QDialog *>(preview)->reject();
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
    }

    // Being ready has to be stated: a missing flag counts as not ready, just like false. The first
    // row also carries a current shift, to show that the flag outweighs data that could have been
    // displayed.
    void notReadyServerShowsOnlyTheNotReadyCard_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::newRow("ready false") << QJsonObject{{u"ready"_s, false}, {u"current"_s, currentShift()}};
        QTest::newRow("ready absent") << QJsonObject{{u"history"_s, history({})}};
        QTest::newRow("no data at all") << QJsonObject();
    }
    void notReadyServerShowsOnlyTheNotReadyCard()
    {
        QFETCH(QJsonObject, data);
        auto page = loadedPage(data);
        // Not being ready is a valid answer with a card of its own, so it must not show up as an
        // error as well.
        QVERIFY(page->model()->errorMessage().isEmpty());
        QVERIFY(page->findChild<QWidget *>(u"notReadyCard"_s)->isVisible());
        QCOMPARE(text(*page, u"notReadyTitle"_s), u"Modul Shift Kasir belum siap"_s);
        QCOMPARE(
            text(*page, u"notReadyMessage"_s),
            u"Import upgrade_finance_cashier_shift_attendance_v1_laragon.sql pada database orvanta_datacenter, lalu Refresh."_s);
        QVERIFY(!child<QWidget>(*page, u"shiftCard"_s));
        QVERIFY(!child<QWidget>(*page, u"historyCard"_s));
        // Refresh must stay usable here, because the message tells the user to press it after the
        // import.
        QVERIFY(page->findChild<QPushButton *>(u"refreshButton"_s)->isEnabled());
    }

    void loadsThePageDataOnOpening()
    {
        auto page = loadedPage(openData());

        // The shift card with a current shift.
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Pagi · SHF-20250314-PAGI-014"_s);
        QCOMPARE(text(*page, u"openedAtLabel"_s), u"Dibuka 14 Mar 2025, 07:45"_s);
        const auto *pill = child<StatusPill>(*page, u"shiftPill"_s);
        QCOMPARE(pill->label(), u"SHIFT AKTIF"_s);
        // The expected colour is asked of StatusPill itself, so a change of palette there does not
        // break this test; only the choice of flags is checked.
        QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(true, false));
        QCOMPARE(child<MetricCard>(*page, u"openingCashCard"_s)->value(), u"Rp 1.000.000"_s);
        QCOMPARE(child<MetricCard>(*page, u"transactionCountCard"_s)->value(), u"18"_s);
        QCOMPARE(child<MetricCard>(*page, u"cashSalesCard"_s)->value(), u"Rp 3.275.000"_s);
        // The figures agree with each other: opening cash of 1.000.000 plus cash sales of
        // 3.275.000 gives 4.275.000. The same amount is what the close dialog later expects in the
        // drawer.
        QCOMPARE(child<MetricCard>(*page, u"expectedCashCard"_s)->value(), u"Rp 4.275.000"_s);
        // Cash sales of 3.275.000 plus 4.150.000 non-cash make the 7.425.000 total; the opening
        // cash is not a payment and stays out of it.
        QCOMPARE(text(*page, u"shiftTotals"_s),
                 u"Non-tunai: Rp 4.150.000 · Total pembayaran: Rp 7.425.000"_s);
        QVERIFY(!child<QWidget>(*page, u"blockReason"_s));
        QVERIFY(child<QPushButton>(*page, u"closeShiftButton"_s)->isEnabled());
        // Opening and closing exclude each other: with a current shift only the close button is
        // offered.
        QVERIFY(!child<QPushButton>(*page, u"openShiftButton"_s));

        // The attendance card.
        QCOMPARE(child<StatusPill>(*page, u"attendancePill"_s)->label(), u"SUDAH ABSEN"_s);
        // The value labels share the name tileValue, so the tile has to be found first and the
        // label searched inside it. A search from the page would give the value of some other
        // tile.
        const auto tileValue = [&](const QString &name) {
            const QWidget *tile = child<QWidget>(*page, name);
            return tile ? tile->findChild<QLabel *>(u"tileValue"_s)->text() : u"<missing>"_s;
        };
        QCOMPARE(tileValue(u"statusTile"_s), u"Hadir"_s);
        QCOMPARE(tileValue(u"checkInTile"_s), u"14 Mar 2025, 07:41"_s);
        // No check-out has been recorded yet, and the tile shows a dash instead of staying blank.
        QCOMPARE(tileValue(u"checkOutTile"_s), u"-"_s);
        QCOMPARE(tileValue(u"attendanceShiftTile"_s), u"Shift Pagi · 07:30 - 14:30"_s);
        QCOMPARE(tileValue(u"workPlanTile"_s), u"Terjadwal"_s);
        QCOMPARE(text(*page, u"attendanceWarning"_s), u"Jadwal kerja besok belum disetujui supervisor."_s);
        QVERIFY(!child<QWidget>(*page, u"attendanceReason"_s));
    }

    // Starts from the open data and changes just the fields under test, so what differs from
    // loadsThePageDataOnOpening() comes from these changes. It covers a shift that is open but may
    // not transact, together with an employee who has not checked in.
    void blockedShiftAndMissingAttendance()
    {
        QJsonObject data = openData();
        data.insert(u"can_transact"_s, false);
        data.insert(u"block_reason"_s, u"Transaksi dikunci: rekonsiliasi kemarin belum selesai."_s);
        // Replaces the whole attendance object, so no check-in, status or schedule from the
        // fixture remains. The resolved shift has a code but neither a name nor hours.
        data.insert(u"attendance"_s,
                    QJsonObject{{u"eligible"_s, false},
                                {u"reason"_s, u"Belum ada absensi masuk hari ini."_s},
                                {u"resolved_shift"_s, QJsonObject{{u"shift_code"_s, u"SIANG"_s}}}});
        QJsonObject shift = currentShift();
        // Without a name the title falls back to the shift code, PAGI, and without a count the
        // card shows 0 instead of an empty value.
        shift.remove(u"shift_name"_s);
        shift.remove(u"transaction_count"_s);
        data.insert(u"current"_s, shift);
        auto page = loadedPage(data);

        QCOMPARE(text(*page, u"shiftTitle"_s), u"PAGI · SHF-20250314-PAGI-014"_s);
        QCOMPARE(child<StatusPill>(*page, u"shiftPill"_s)->label(), u"TRANSAKSI TERKUNCI"_s);
        QCOMPARE(child<MetricCard>(*page, u"transactionCountCard"_s)->value(), u"0"_s);
        QCOMPARE(text(*page, u"blockReason"_s), u"Transaksi dikunci: rekonsiliasi kemarin belum selesai."_s);
        QCOMPARE(child<StatusPill>(*page, u"attendancePill"_s)->label(), u"BELUM ABSEN"_s);
        // The page adds its own second sentence to the portal's reason, so the user does not take
        // missing attendance for something that prevents opening a shift.
        QCOMPARE(text(*page, u"attendanceReason"_s),
                 u"Belum ada absensi masuk hari ini. Absensi tidak menghalangi pembukaan Shift Kasir."_s);
        const QWidget *statusTile = child<QWidget>(*page, u"statusTile"_s);
        QCOMPARE(statusTile->findChild<QLabel *>(u"tileValue"_s)->text(), u"Belum ada absensi"_s);
        const QWidget *shiftTile = child<QWidget>(*page, u"attendanceShiftTile"_s);
        // With just a code to go on, the tile shows the code alone, with no separator and no empty
        // hours.
        QCOMPARE(shiftTile->findChild<QLabel *>(u"tileValue"_s)->text(), u"SIANG"_s);
    }

    // The rows sit on both sides of each limit: 900 is the first width with four columns, 899
    // drops to two, 560 still has two and 559 has one.
    void figuresWrapByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide") << 900 << 4;
        QTest::newRow("just below four") << 899 << 2;
        QTest::newRow("two") << 560 << 2;
        QTest::newRow("narrow") << 559 << 1;
    }
    void figuresWrapByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(CashierShiftPage::metricColumns(width), columns);
    }

    void figuresStandInRowsOfTheLayout()
    {
        // At a wide page the four cards share one line; at a narrow one they stand in one column.
        auto wide = loadedPage(openData(), {1400, 900});
        // Collects the distinct positions of the four cards: a single y means they share one row.
        // y() and x() are relative to the parent widget, so the comparison relies on the cards
        // having the same parent.
        QSet<int> tops;
        for (const QString &name :
             {u"openingCashCard"_s, u"transactionCountCard"_s, u"cashSalesCard"_s, u"expectedCashCard"_s})
            tops.insert(child<QWidget>(*wide, name)->y());
        QCOMPARE(tops.size(), 1);

        // metricColumns(560) would give two columns. One column is expected here because the area
        // left for the cards is narrower than the page itself.
        auto narrow = loadedPage(openData(), {560, 900});
        QSet<int> lefts;
        for (const QString &name :
             {u"openingCashCard"_s, u"transactionCountCard"_s, u"cashSalesCard"_s, u"expectedCashCard"_s})
            lefts.insert(child<QWidget>(*narrow, name)->x());
        QCOMPARE(lefts.size(), 1);
    }

    // The fixture's four rows each stand for a case: row 0 is still open, row 1 closed with cash
    // missing, row 2 closed with no difference, and row 3 has a difference that is not a number.
    void historyRowsAndTheirPrintButtons()
    {
        auto page = loadedPage(openData());
        const auto *table = child<QTableView>(*page, u"historyTable"_s);
        QVERIFY(table);
        const QAbstractItemModel *model = table->model();
        QCOMPARE(model->rowCount(), 4);
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList{u"Tanggal"_s, u"Shift"_s, u"Buka"_s, u"Tutup"_s, u"Transaksi"_s, u"Tunai"_s,
                              u"Non-tunai"_s, u"Selisih Kas"_s, u"Status"_s, u"Aksi"_s}));
        const auto cell = [&](int row, int column) {
            return model->index(row, column).data().toString();
        };
        QCOMPARE(cell(0, 0), u"14 Mar 2025"_s);
        // An open shift has neither a closing time nor a counted difference, so both cells show a
        // dash.
        QCOMPARE(cell(0, 3), u"-"_s);
        QCOMPARE(cell(0, 7), u"-"_s);
        QCOMPARE(cell(1, 2), u"13 Mar 2025, 07:45"_s);
        QCOMPARE(cell(1, 4), u"42"_s);
        QCOMPARE(cell(1, 5), u"Rp 6.120.000"_s);
        // The minus sign goes in front of the currency, not between it and the digits.
        QCOMPARE(cell(1, 7), u"-Rp 15.000"_s);
        // A difference of zero is a real result and is written as Rp 0; the dash is kept for a
        // difference that is not known. Mixing the two up would make an uncounted shift look
        // balanced.
        QCOMPARE(cell(2, 7), u"Rp 0"_s);
        QCOMPARE(cell(3, 7), u"-"_s); // not a number
        QCOMPARE(cell(3, 5), u"Rp 4.010.500"_s);
        // The total covers the whole history on the portal, not the four rows of the page shown.
        QCOMPARE(text(*page, u"historyTotal"_s), u"34 data"_s);

        // An open row cannot be reprinted; closed rows can.
        const QList<QPushButton *> buttons = reportButtons(*page);
        QCOMPARE(buttons.size(), 4);
        QList<bool> enabled;
        for (const QPushButton *button : buttons)
            enabled.append(button->isEnabled());
        QCOMPARE(enabled, (QList<bool>{false, true, true, true}));
        // The pill is a widget laid over the status cell, so it is reached through indexWidget()
        // and not through the model's data.
        const auto *openPill = qobject_cast<StatusPill *>(
            table->indexWidget(model->index(0, 8))->findChild<StatusPill *>(u"historyStatus"_s));
        QCOMPARE(openPill->label(), u"Aktif"_s);
        QCOMPARE(openPill->backgroundColor(), StatusPill::colorFor(false, true));
    }

    // The pills and the buttons are drawn over the table's cells: a screen reader that walks the
    // table reads the cells, so they say what is drawn there, and each button says which shift
    // it prints. The keyboard reaches the buttons with Tab.
    void historyStatusAndPrintButtonsAreReachable()
    {
        auto page = loadedPage(openData());
        auto *table = child<QTableView>(*page, u"historyTable"_s);
        QVERIFY(table);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(table);
        QVERIFY(accessible && accessible->tableInterface());
        QAccessibleTableInterface *cells = accessible->tableInterface();
        QCOMPARE(cells->cellAt(1, 8)->text(QAccessible::Name), u"Ditutup"_s);
        // The row is named by its shift followed by its date, taken from columns 1 and 0. It is
        // built from the cells themselves, so the test holds whatever the fixture's values are.
        const QString rowName = cells->cellAt(1, 1)->text(QAccessible::Name) + u" "_s +
                                cells->cellAt(1, 0)->text(QAccessible::Name);
        QCOMPARE(cells->cellAt(1, 9)->text(QAccessible::Name), u"Cetak Laporan "_s + rowName);

        const QList<QPushButton *> buttons = reportButtons(*page);
        QCOMPARE(buttons.at(1)->accessibleName(), u"Cetak Laporan "_s + rowName);
        // Two closed rows must not share a name, or a user who hears only the button could not
        // tell which report it prints.
        QVERIFY(buttons.at(1)->accessibleName() != buttons.at(2)->accessibleName());
        // Keyboard focus moves only within the active window, and activation arrives through the
        // event loop, so it has to be awaited before the first Tab.
        page->activateWindow();
        QTRY_VERIFY(page->isActiveWindow());
        page->findChild<QPushButton *>(u"closeShiftButton"_s)->setFocus();
        // Each Tab goes to whichever widget has the focus at that moment, as it would for a user.
        // The limit of 40 keeps a broken tab chain from looping forever; the comparison below then
        // reports where the focus ended up.
        for (int i = 0; i < 40 && QApplication::focusWidget() != buttons.at(1); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons.at(1));
    }

    void emptyHistoryShowsTheEmptyState()
    {
        QJsonObject data = lockedData();
        // Only the rows are given, without page numbers or a total. The page has to cope with
        // that: the total reads 0 and the pager label is hidden.
        data.insert(u"history"_s, QJsonObject{{u"rows"_s, QJsonArray()}});
        auto page = loadedPage(data);
        QVERIFY(!child<QTableView>(*page, u"historyTable"_s));
        QVERIFY(child<QWidget>(*page, u"historyEmpty"_s));
        QCOMPARE(text(*page, u"historyTotal"_s), u"0 data"_s);
        QVERIFY(!child<QWidget>(*page, u"pageLabel"_s));
    }

    void pagingAtTheLastPage()
    {
        QJsonObject last = openData();
        last.insert(u"history"_s,
                    history({historyRow(101, u"2025-01-04"_s, u"CLOSED"_s, 0, 3, 100000, 0)}, 3, 3, 21));
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(last)));
        auto page = openPage();
        waitUntilLoaded(*page);
        // Nothing in the test has turned a page yet, so the 3 comes from the portal's answer and
        // not from a counter kept by the page.
        QCOMPARE(page->model()->historyPage(), 3);
        QCOMPARE(text(*page, u"pageLabel"_s), u"Halaman 3 / 3 · 10 data/halaman"_s);
        QVERIFY(!child<QPushButton>(*page, u"nextPageButton"_s)->isEnabled());
        QPushButton *previous = child<QPushButton>(*page, u"previousPageButton"_s);
        QVERIFY(previous->isEnabled());

        QJsonObject second = openData();
        const QJsonArray secondRows = second.value(u"history"_s).toObject().value(u"rows"_s).toArray();
        second.insert(u"history"_s, history(secondRows, 2, 3, 21));
        // The delay keeps the request running long enough to observe the loading state. Without it
        // the checks right after the click would depend on timing.
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(second)).withDelay(200ms));
        m_portal->clearRequests();
        previous->click();
        // The flag has to be set by the click itself, not later from the event loop, because
        // waitUntilLoaded() would otherwise return before the load had begun.
        QVERIFY(page->model()->isLoading());
        QVERIFY(!page->findChild<QPushButton *>(u"refreshButton"_s)->isEnabled());
        waitUntilLoaded(*page);
        QCOMPARE(shiftRequests().size(), 1);
        // One step back from page 3 asks for page 2, and the page size is sent along, so the
        // portal need not assume one.
        QCOMPARE(shiftRequests().first().queryValue(u"page"_s), u"2"_s);
        QCOMPARE(shiftRequests().first().queryValue(u"limit"_s), u"10"_s);
        QCOMPARE(page->model()->historyPage(), 2);
        QCOMPARE(text(*page, u"pageLabel"_s), u"Halaman 2 / 3 · 10 data/halaman"_s);
        QVERIFY(child<QPushButton>(*page, u"nextPageButton"_s)->isEnabled());

        // Refresh stays on the page shown.
        m_portal->clearRequests();
        page->findChild<QPushButton *>(u"refreshButton"_s)->click();
        waitUntilLoaded(*page);
        QCOMPARE(shiftRequests().first().queryValue(u"page"_s), u"2"_s);
    }

    void failedReloadKeepsTheDataShown()
    {
        auto page = loadedPage(openData());
        // Replaces the good answer after the first load, so the reload fails while data is already
        // on the page. The portal's own message is expected in the error box, even though the
        // status is 500.
        m_portal->onGet(phpPath, ScriptedAnswer::json(failure(u"db_error"_s, u"Database sibuk."_s), 500));
        page->model()->reload();
        waitUntilLoaded(*page);
        QCOMPARE(page->model()->errorMessage(), u"Database sibuk."_s);
        QVERIFY(page->findChild<QLabel *>(u"pageError"_s)->isVisible());
        QCOMPARE(page->findChild<QLabel *>(u"pageError"_s)->text(), u"Database sibuk."_s);
        QCOMPARE(page->findChild<QLabel *>(u"pageError"_s)->property("tone").toString(), u"danger"_s);
        // A failed reload adds the error but does not clear the cards: the last good data is still
        // worth more than an empty page.
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Pagi · SHF-20250314-PAGI-014"_s);
    }

    void openingAShift()
    {
        auto page = loadedPage(lockedData());
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Kasir Belum Dibuka"_s);
        QCOMPARE(child<StatusPill>(*page, u"shiftPill"_s)->label(), u"TERKUNCI"_s);
        // This pointer serves both attempts below, so the test relies on the page keeping the same
        // button after a refused opening.
        QPushButton *open = child<QPushButton>(*page, u"openShiftButton"_s);
        QVERIFY(open && open->isEnabled());

        // The portal refuses the password first, then opens.
        m_portal->scriptSequence("POST", phpPath,
                                 {ScriptedAnswer::json(failure(u"invalid_employee_credentials"_s), 401),
                                  ScriptedAnswer::json(answer(openData())).withDelay(300ms)});

        // Goes through the whole dialog once, with the password as the one thing that differs. As
        // a lambda it can be left early by a failing macro without ending the test around it.
        const auto fillAndConfirm = [&](const QString &password) {
            open->click();
            OpenCashierShiftDialog *dialog = nullptr;
            // The dialog may appear only after the event loop has run, so the search is repeated
            // on every try and the pointer is assigned inside the condition.
            QTRY_VERIFY((dialog = page->findChild<OpenCashierShiftDialog *>(u"openShiftDialog"_s)) &&
                        dialog->isVisible());
            QCOMPARE(dialog->shiftCode(), u"PAGI"_s);
            auto *combo = dialog->findChild<QComboBox *>(u"shiftCombo"_s);
            QCOMPARE(combo->count(), 2);
            QCOMPARE(combo->itemText(1), u"Shift Siang · 13:00 - 20:00"_s);
            combo->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the test emits it by hand to act as a real selection.
            emit combo->activated(1);
            // Typed with blanks around it on purpose: the request must carry KSR-014 without them.
            // The note below is treated the same way.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(u"employeeNoInput"_s), u"  KSR-014 "_s);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(u"passwordInput"_s), password);
            auto *cash = dialog->findChild<QLineEdit *>(u"openingCashInput"_s);
            // The field starts out with a 0, which has to go before the amount is typed. "Rp
            // 250.000" is then read as the number 250000.
            cash->clear();
            QTest::keyClicks(cash, u"Rp 250.000"_s);
            QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"openingNoteInput"_s),
                             u" Kas dari brankas "_s);
            dialog->findChild<QPushButton *>(u"openShiftConfirmButton"_s)->click();
        };

        fillAndConfirm(u"salah"_s);
        // Waits for the error as well as for the end of the work. Not being busy is also true
        // before the request starts, so alone it could pass too early.
        QTRY_VERIFY(!page->model()->isBusy() && !page->model()->errorMessage().isEmpty());
        QCOMPARE(page->model()->errorMessage(), u"ID Karyawan atau password tidak sesuai."_s);
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Kasir Belum Dibuka"_s);

        // Drops the first load and the refused attempt, so that the count below covers the second
        // attempt alone.
        m_portal->clearRequests();
        fillAndConfirm(u"rahasia 1"_s);
        QTRY_VERIFY(page->model()->isBusy());
        QVERIFY(!page->findChild<QPushButton *>(u"refreshButton"_s)->isEnabled());
        QVERIFY(!child<QPushButton>(*page, u"openShiftButton"_s)->isEnabled());
        QTRY_VERIFY(!page->model()->isBusy());

        // One request is enough: the answer to the POST already carries the new page data, so no
        // separate reload follows.
        QCOMPARE(shiftRequests().size(), 1);
        const RecordedRequest request = shiftRequests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, phpPath);
        // The whole object is compared, so a missing or an extra field fails. The opening cash
        // must be a JSON number and not the text that was typed.
        QCOMPARE(*request.json, (QJsonObject{{u"action"_s, u"open"_s},
                                             {u"shift_code"_s, u"SIANG"_s},
                                             {u"employee_no"_s, u"KSR-014"_s},
                                             {u"password"_s, u"rahasia 1"_s},
                                             {u"opening_cash"_s, 250000},
                                             {u"opening_note"_s, u"Kas dari brankas"_s}}));
        // The refusal from the first attempt must not remain on the page once a later one
        // succeeds.
        QVERIFY(page->model()->errorMessage().isEmpty());
        QCOMPARE(notice(*page),
                 u"Shift Kasir berhasil dibuka. Kasir / Transaksi sekarang dapat digunakan."_s);
        QCOMPARE(page->model()->historyPage(), 1);
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Pagi · SHF-20250314-PAGI-014"_s);
    }

    void cancellingTheOpenDialogSendsNothing()
    {
        auto page = loadedPage(lockedData());
        // The first load has already been recorded, so without this the final check for no
        // requests could not hold.
        m_portal->clearRequests();
        child<QPushButton>(*page, u"openShiftButton"_s)->click();
        OpenCashierShiftDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<OpenCashierShiftDialog *>(u"openShiftDialog"_s)) &&
                    dialog->isVisible());
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
        // The dialog must be gone from the page and not merely hidden, so that cancelled attempts
        // do not pile up as children with the same name.
        QTRY_VERIFY(!page->findChild<OpenCashierShiftDialog *>(u"openShiftDialog"_s));
        // Nothing on its way either.
        QVERIFY(!page->model()->isBusy());
        QVERIFY(!page->model()->isLoading());
        QVERIFY(shiftRequests().isEmpty());
    }

    void closingWithoutAReportPrintsNothing()
    {
        auto page = loadedPage(openData());
        // The answer has no closed_shift_report. The shift still counts as closed and the notice
        // appears, but there is nothing to preview.
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(lockedData())));
        m_portal->clearRequests();
        child<QPushButton>(*page, u"closeShiftButton"_s)->click();
        CloseCashierShiftDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<CloseCashierShiftDialog *>(u"closeShiftDialog"_s)) &&
                    dialog->isVisible());
        QCOMPARE(dialog->expectedCash(), 4275000.0);
        // 4.260.000 against the expected 4.275.000 is 15.000 short. A shortage does not prevent
        // closing; the note explains it.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"closingCashInput"_s), u"4.260.000"_s);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"closingNoteInput"_s), u"Kurang 15 ribu "_s);
        dialog->findChild<QPushButton *>(u"closeShiftConfirmButton"_s)->click();
        // Asks for the recorded request first, because the model is also not busy before the
        // confirmation takes effect.
        QTRY_VERIFY(shiftRequests().size() == 1 && !page->model()->isBusy());

        // Only the counted cash and the trimmed note are sent. The expected amount and the
        // difference are not, so the portal does not receive them from the dialog.
        QCOMPARE(*shiftRequests().first().json, (QJsonObject{{u"action"_s, u"close"_s},
                                                             {u"closing_cash_actual"_s, 4260000},
                                                             {u"closing_note"_s, u"Kurang 15 ribu"_s}}));
        QCOMPARE(notice(*page), u"Shift Kasir berhasil ditutup. Laporan tutup shift siap dicetak."_s);
        QVERIFY(!AppPdfPreviewDialog::isOpen());
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Kasir Belum Dibuka"_s);
        QVERIFY(page->model()->errorMessage().isEmpty());
    }

    void closingWithAReportOpensItsPreview()
    {
        auto page = loadedPage(openData());
        QJsonObject closed = lockedData();
        // The report travels inside the same answer as the new page data, under its own key. The
        // model has to take it out, since pageData() must not contain it afterwards.
        closed.insert(u"closed_shift_report"_s, closedReport());
        m_portal->onPost(phpPath, ScriptedAnswer::json(answer(closed)));
        child<QPushButton>(*page, u"closeShiftButton"_s)->click();
        CloseCashierShiftDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<CloseCashierShiftDialog *>(u"closeShiftDialog"_s)) &&
                    dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"closingCashInput"_s), u"4260000"_s);
        dialog->findChild<QPushButton *>(u"closeShiftConfirmButton"_s)->click();

        QWidget *preview = nullptr;
        QTRY_VERIFY((preview = visiblePreview()));
        QCOMPARE(preview->windowTitle(), u"Preview Laporan Tutup Shift · SHF-20250314-PAGI-014"_s);
        // The page waits for the preview, already showing the closed state without the report.
        QVERIFY(page->model()->isBusy());
        QCOMPARE(text(*page, u"shiftTitle"_s), u"Shift Kasir Belum Dibuka"_s);
        QVERIFY(!page->model()->pageData().contains(u"closed_shift_report"_s));
        // The window can be visible before its document is ready, so the PDF is awaited instead of
        // being checked once.
        QTRY_VERIFY(!static_cast<PdfPreviewDialog *>(preview)->pdf().isEmpty());
        static_cast<QDialog *>(preview)->reject();
        // Closing the preview is what ends the flow. Until then the page stays busy, and rejecting
        // must leave no error behind.
        QTRY_VERIFY(!page->model()->isBusy());
        QVERIFY(page->model()->errorMessage().isEmpty());
    }

    // The id may arrive as text, as in row 1, or as a number, as in row 2, and both lead to the
    // same kind of request. In row 3 it is neither, and an empty expected id stands for no request
    // at all.
    void reprintingAReport_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id"); // empty: no request
        QTest::newRow("numeric text id") << 1 << u"418"_s;
        QTest::newRow("number id") << 2 << u"405"_s;
        QTest::newRow("id that is not a number") << 3 << QString();
    }
    void reprintingAReport()
    {
        QFETCH(int, row);
        QFETCH(QString, id);
        auto page = loadedPage(openData());
        // Set after the page has loaded, because the report is fetched from the same path as the
        // page data and this script replaces the earlier one.
        m_portal->onGet(phpPath, ScriptedAnswer::json(answer(closedReport())));
        m_portal->clearRequests();
        QPushButton *print = reportButtons(*page).at(row);
        // Holds for row 3 too: the button depends on the shift being closed, not on whether its id
        // can be used.
        QVERIFY(print->isEnabled());
        print->click();

        if (id.isEmpty()) {
            // Checked straight after the click, without running the event loop. The model's flags
            // would show work that had begun but had not yet reached the portal's list of
            // requests.
            QVERIFY(!page->model()->isBusy());
            QVERIFY(!page->model()->isLoading());
            QVERIFY(shiftRequests().isEmpty());
            QVERIFY(!AppPdfPreviewDialog::isOpen());
            return;
        }
        QWidget *preview = nullptr;
        QTRY_VERIFY((preview = visiblePreview()));
        QCOMPARE(shiftRequests().size(), 1);
        // The whole query is compared, so page and limit must not be sent along with a report
        // request.
        QCOMPARE(shiftRequests().first().query,
                 (QList<std::pair<QString, QString>>{{u"report_shift_id"_s, id}}));
        QCOMPARE(preview->windowTitle(), u"Preview Laporan Tutup Shift · SHF-20250314-PAGI-014"_s);
        QVERIFY(page->model()->isBusy());
        // While one report is open none of the others can be started, including those of other
        // rows.
        for (const QPushButton *button : reportButtons(*page))
            QVERIFY(!button->isEnabled());
        static_cast<QDialog *>(preview)->reject();
        QTRY_VERIFY(!page->model()->isBusy());
        // The button is looked up again instead of reusing the earlier pointer, so the test does
        // not depend on the row widgets surviving the preview.
        QVERIFY(reportButtons(*page).at(row)->isEnabled());
    }

    void failedReportRequestShowsTheError()
    {
        auto page = loadedPage(openData());
        m_portal->onGet(
            phpPath, ScriptedAnswer::json(failure(u"shift_not_found"_s, u"Shift tidak ditemukan."_s), 422));
        reportButtons(*page).at(1)->click();
        // Both conditions are needed: the model is idle before the request starts too, and only
        // the message proves that the answer has arrived.
        QTRY_VERIFY(!page->model()->isBusy() && !page->model()->errorMessage().isEmpty());
        QCOMPARE(page->model()->errorMessage(), u"Shift tidak ditemukan."_s);
        QVERIFY(!AppPdfPreviewDialog::isOpen());
        // The data shown before stays.
        QVERIFY(child<QTableView>(*page, u"historyTable"_s));
    }

    // --- The dialogs on their own -------------------------------------------------------------

    void openDialogPreselectsTheShift_data()
    {
        QTest::addColumn<QJsonObject>("resolved");
        QTest::addColumn<QJsonArray>("available");
        QTest::addColumn<QString>("code");
        QTest::newRow("resolved code")
            << QJsonObject{{u"shift_code"_s, u"SIANG"_s}} << availableShifts() << u"SIANG"_s;
        QTest::newRow("empty resolved code takes the first")
            << QJsonObject{{u"shift_code"_s, u""_s}} << availableShifts() << u"PAGI"_s;
        QTest::newRow("nothing to choose") << QJsonObject() << QJsonArray() << QString();
        QTest::newRow("resolved but not offered")
            << QJsonObject{{u"shift_code"_s, u"MALAM"_s}, {u"shift_name"_s, u"Shift Malam"_s}}
            << availableShifts() << u"MALAM"_s;
    }
    void openDialogPreselectsTheShift()
    {
        QFETCH(QJsonObject, resolved);
        QFETCH(QJsonArray, available);
        QFETCH(QString, code);
        QList<QJsonObject> shifts;
        for (const QJsonValue &shift : available)
            shifts.append(shift.toObject());
        OpenCashierShiftDialog dialog(resolved, shifts);
        QCOMPARE(dialog.shiftCode(), code);
        auto *combo = dialog.findChild<QComboBox *>(u"shiftCombo"_s);
        // The code is stored as the item's data and the item text is only for display. For MALAM
        // this also proves that the dialog added an entry of its own to the list.
        QCOMPARE(combo->currentData().toString(), code);

        auto *confirm = dialog.findChild<QPushButton *>(u"openShiftConfirmButton"_s);
        QVERIFY(!confirm->isEnabled());
        dialog.findChild<QLineEdit *>(u"employeeNoInput"_s)->setText(u"KSR-014"_s);
        QVERIFY(!confirm->isEnabled());
        // A password of a single blank counts as filled in, since blanks can be part of a
        // password. An employee number made only of blanks does not, as the last step shows.
        dialog.findChild<QLineEdit *>(u"passwordInput"_s)->setText(u" "_s);
        // Complete credentials are not enough: without a shift to open, the confirm button stays
        // disabled.
        QCOMPARE(confirm->isEnabled(), !code.isEmpty());
        dialog.findChild<QLineEdit *>(u"employeeNoInput"_s)->setText(u"   "_s);
        QVERIFY(!confirm->isEnabled());
        QCOMPARE(dialog.findChild<QLineEdit *>(u"passwordInput"_s)->echoMode(), QLineEdit::Password);
    }

    void openingCashLeftAtZeroSendsZero()
    {
        OpenCashierShiftDialog dialog({}, {availableShifts().first().toObject()});
        QCOMPARE(dialog.findChild<QLineEdit *>(u"openingCashInput"_s)->text(), u"0"_s);
        QCOMPARE(dialog.fields().value(u"opening_cash"_s).toDouble(), 0.0);
        // QJsonObject returns its keys in sorted order, so the expected list is alphabetical and
        // does not follow the order of the fields in the dialog.
        QCOMPARE(dialog.fields().keys(), (QStringList{u"employee_no"_s, u"opening_cash"_s, u"opening_note"_s,
                                                      u"password"_s, u"shift_code"_s}));
    }

    // Only the digits count, and everything else is dropped. "1.500,50" therefore becomes 150050
    // and not 1500.5: amounts are whole rupiah, and the comma is not read as a decimal sign. Text
    // without digits gives 0.
    void moneyReading_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        QTest::newRow("zero") << u"0"_s << 0.0;
        QTest::newRow("with prefix and dots") << u"Rp 1.500.000"_s << 1500000.0;
        QTest::newRow("decimal comma is not a separator") << u"1.500,50"_s << 150050.0;
        QTest::newRow("plain") << u"250000"_s << 250000.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("no digits") << u"Rp -"_s << 0.0;
    }
    void moneyReading()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        QCOMPARE(ShiftDialogParts::money(typed), amount);
    }

    // The difference is the counted cash minus the expected 1.000.000, so 999000 gives -1.000 and
    // 1.002.500 gives 2.500. A surplus is marked red just like a shortage; only a match is not.
    void closeDialogShowsTheRunningDifference_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line"); // empty: no line
        QTest::addColumn<bool>("red");
        QTest::newRow("equal") << u"1.000.000"_s << u"Selisih sementara: Rp 0"_s << false;
        QTest::newRow("a thousand short") << u"999000"_s << u"Selisih sementara: -Rp 1.000"_s << true;
        QTest::newRow("over") << u"Rp 1.002.500"_s << u"Selisih sementara: Rp 2.500"_s << true;
        QTest::newRow("empty") << u"  "_s << QString() << false;
    }
    void closeDialogShowsTheRunningDifference()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(bool, red);
        // The opening cash is a number while the other two amounts are text, because the dialog
        // has to accept both forms.
        CloseCashierShiftDialog dialog(QJsonObject{{u"opening_cash"_s, 500000},
                                                   {u"cash_sales_amount"_s, u"500000"_s},
                                                   {u"expected_cash"_s, u"1000000"_s}});
        // isVisible() is false for children of a window that is not shown, so the check on the
        // difference line depends on this.
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel *>(u"openingCashLine"_s)->text(), u"Kas awal: Rp 500.000"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"cashSalesLine"_s)->text(), u"Penjualan tunai: Rp 500.000"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"expectedCashLine"_s)->text(),
                 u"Kas seharusnya: Rp 1.000.000"_s);
        auto *confirm = dialog.findChild<QPushButton *>(u"closeShiftConfirmButton"_s);
        QVERIFY(!confirm->isEnabled());

        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"closingCashInput"_s), typed);
        auto *difference = dialog.findChild<QLabel *>(u"differenceLabel"_s);
        // Blanks are not an amount: the line stays hidden and the shift cannot be confirmed, so an
        // untouched field is never taken for a counted zero.
        QCOMPARE(difference->isVisible(), !line.isEmpty());
        QCOMPARE(confirm->isEnabled(), !line.isEmpty());
        if (line.isEmpty())
            return;
        QCOMPARE(difference->text(), line);
        QCOMPARE(difference->palette().color(QPalette::WindowText),
                 red ? QColor(0xB9, 0x1C, 0x1C) : QColor(0x16, 0x65, 0x34));
    }

    // The dialog fits its content in every state: the running difference that appears with the
    // first digit makes it taller instead of pushing the buttons over the note, and it gets
    // smaller again when the line goes.
    void closeDialogFitsEveryState()
    {
        CloseCashierShiftDialog dialog(QJsonObject{{u"opening_cash"_s, 500000}, {u"expected_cash"_s, 1000000}});
        dialog.show();
        // Sizes are settled only once the window is on screen, and the height taken below is the
        // reference for the rest of the test.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(layoutFaults(dialog), QStringList());
        const int empty = dialog.height();

        auto *cash = dialog.findChild<QLineEdit *>(u"closingCashInput"_s);
        QTest::keyClicks(cash, u"950.000"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"differenceLabel"_s)->isVisible());
        // The dialog is resized through the event loop after the line appears, so both the height
        // and the layout are polled.
        QTRY_VERIFY(dialog.height() > empty);
        QTRY_COMPARE(layoutFaults(dialog), QStringList());
        // The two rectangles are relative to their parents, so comparing them relies on the note
        // and the button sharing one. The button's top edge must lie below the note's bottom edge.
        const QRect note = dialog.findChild<QWidget *>(u"closingNoteInput"_s)->geometry();
        const QRect button = dialog.findChild<QWidget *>(u"closeShiftConfirmButton"_s)->geometry();
        QVERIFY2(button.top() > note.bottom(), qPrintable(u"%1 vs %2"_s.arg(button.top()).arg(note.bottom())));

        cash->clear();
        // Back to exactly the starting height, so repeated typing and clearing cannot make the
        // dialog grow step by step.
        QTRY_COMPARE(dialog.height(), empty);
        QTRY_COMPARE(layoutFaults(dialog), QStringList());
    }

    // The size of the difference decides and not its sign: 0.49 still counts as balanced, while
    // half a rupiah, here as -0.5, is already off.
    void differenceColourThreshold()
    {
        QVERIFY(!CloseCashierShiftDialog::differenceIsOff(0));
        QVERIFY(!CloseCashierShiftDialog::differenceIsOff(0.49));
        QVERIFY(CloseCashierShiftDialog::differenceIsOff(-0.5));
        QVERIFY(CloseCashierShiftDialog::differenceIsOff(1000));
    }

    // Not a check: draws the page for a look by eye when NOLVARI_SCREENSHOT_DIR is set.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QJsonObject full = openData();
        QJsonObject h = full.value(u"history"_s).toObject();
        QJsonArray rows = h.value(u"rows"_s).toArray();
        // Adds six closed rows, for 10 down to 5 March, so the table looks filled. Days divisible
        // by three get a shortage: the 9th has -2500 * 9 = -22500 and the 6th -15000, while the
        // others balance at 0. The counts and amounts vary with the day so that the rows differ.
        for (int day = 10; day >= 5; --day)
            rows.append(historyRow(390 + day, u"2025-03-%1"_s.arg(day, 2, 10, QLatin1Char('0')), u"CLOSED"_s,
                                   day % 3 ? QJsonValue(0) : QJsonValue(-2500 * day), 25 + day,
                                   3900000 + day * 70500, 6100000 + day * 12000));
        h.insert(u"rows"_s, rows);
        full.insert(u"history"_s, h);
        // Heights are chosen per picture and the second one is narrow, to show the wrapped layout.
        // The folder has to exist already, since saving an image does not create it.
        for (const auto &[name, data, size] :
             {std::tuple{u"cashier_shift_open"_s, full, QSize(1280, 1500)},
              std::tuple{u"cashier_shift_open_narrow"_s, full, QSize(720, 1900)},
              std::tuple{u"cashier_shift_locked"_s, lockedData(), QSize(1280, 1250)}}) {
            auto page = loadedPage(data, size);
            // Gives the event loop time to finish layout and painting before the page is grabbed.
            QTest::qWait(100);
            QVERIFY(page->grab().save(folder + u'/' + name + u".png"_s));
        }
        auto page = loadedPage(openData());
        child<QPushButton>(*page, u"closeShiftButton"_s)->click();
        CloseCashierShiftDialog *close = nullptr;
        QTRY_VERIFY((close = page->findChild<CloseCashierShiftDialog *>(u"closeShiftDialog"_s)) &&
                    close->isVisible());
        QTest::keyClicks(close->findChild<QLineEdit *>(u"closingCashInput"_s), u"4.260.000"_s);
        QTest::qWait(50);
        QVERIFY(close->grab().save(folder + u"/cashier_shift_close_dialog.png"_s));
        // Closes the dialog without confirming, so no shift is closed on the portal and the
        // picture is the only result.
        close->reject();

        auto locked = loadedPage(lockedData());
        child<QPushButton>(*locked, u"openShiftButton"_s)->click();
        OpenCashierShiftDialog *open = nullptr;
        QTRY_VERIFY((open = locked->findChild<OpenCashierShiftDialog *>(u"openShiftDialog"_s)) &&
                    open->isVisible());
        QTest::keyClicks(open->findChild<QLineEdit *>(u"employeeNoInput"_s), u"KSR-014"_s);
        QTest::keyClicks(open->findChild<QLineEdit *>(u"passwordInput"_s), u"rahasia"_s);
        QTest::qWait(50);
        QVERIFY(open->grab().save(folder + u"/cashier_shift_open_dialog.png"_s));
        open->reject();
    }
};

// Supplies main() with a QApplication, which the widgets and the cast in initTestCase() need. The
// moc file is included below because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestCashierShiftPage)
#include "test_cashier_shift_page.moc"
