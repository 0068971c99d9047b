// The schedules page offscreen, against a scripted portal: the state is drawn where the user
// reads it (row colours, status lines, the header's buttons per mode, the calendar, the error
// with its retry), and the row actions are reachable by button, right-click and keyboard.

#include "pages/schedules/calendar_month_view.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "pages/schedules/schedule_dialog.h"
#include "pages/schedules/schedule_dialog_parts.h"
#include "pages/schedules/schedule_table.h"
#include "pages/schedules/schedules_page.h"
#include "schedules_fixture.h"
#include "support/scripted_portal.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QJsonArray>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;
using namespace schedulesfixture;

namespace {

// Drives a real schedules page against an in-process portal with canned replies and a frozen
// clock, then reads what the widgets, the model and the recorded requests say. Before a test the
// portal and its table of replies are built anew, and the page is opened on top of them and waited
// for until its first load ends. Replies to schedule queries are looked up when a request arrives,
// so a test can swap one mid-run and the next load sees it. Menus, dialogs and notices appear
// asynchronously, so small helpers poll for them by type or object name. The fixed moment is a
// Saturday morning, later than the 08:00 slot that the freed-slot test archives.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(10, 30));

// Popup menus are windows of their own, so they are searched for among the top-level widgets, not
// under the page. A closed menu may still exist, hence the visibility check. Null means that none
// is on show.
QMenu *visibleMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// The wait's outcome is dropped because the second lookup already tells it: a timeout gives null,
// which callers must check. Any visible menu satisfies it, so the previous one has to be gone
// before the next is awaited.
QMenu *openMenu()
{
    (void)QTest::qWaitFor([] { return visibleMenu() != nullptr; }, 3000);
    return visibleMenu();
}

// Flattens a menu so that a single list comparison covers wording, order, grouping and locking. A
// separator becomes "|" and a disabled entry gains "(x)", so a locked "Hapus" reads "Hapus(x)".
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"|"_s
                                           : action->text() + (action->isEnabled() ? u""_s : u"(x)"_s));
    return texts;
}

// A dialog that was closed but not yet destroyed keeps its object name, so visibility decides.
// Callers that cast the result rely on the name alone to identify the type.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Searches from the window, so a notice is found even when it is not a descendant of the page
// itself. With several present, the last in child order is read; with none, the result is an empty
// string and a polling comparison simply keeps waiting.
QString noticeText(QWidget *page)
{
    const QList<QWidget *> notices = page->window()->findChildren<QWidget *>(u"notice"_s);
    return notices.isEmpty() ? QString() : notices.last()->accessibleName();
}

} // namespace

// Qt Test runs the private slots as tests and wraps init and cleanup around them. The page is a
// local in the tests, so it is destroyed before cleanup drops the portal it talks to.
class TestSchedulesPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Replies of the schedules endpoint by the request's "mode" value. The null key answers
    // requests that carry no mode, which is how the daily list is fetched.
    QHash<QString, ScriptedAnswer> m_answers;
    // Copied into the page's clock by openPage, so a test that wants another time must set it
    // before opening the page.
    QDateTime m_now = fixedNow;

    // Returns null when the first load has not ended within five seconds, so tests verify the
    // pointer before using it. A load that ended in an error still counts as ended and yields a
    // page.
    std::unique_ptr<SchedulesPage> openPage()
    {
        ApiClientOptions options;
        // Kept below the five-second wait further down, so that a request without an answer can
        // time out as an error before the wait itself gives up.
        options.responseStartTimeout = 3s;
        auto page = std::make_unique<SchedulesPage>(ApiClient(m_portal->baseUrl(), u"token"_s, options),
                                                    [now = m_now] { return now; });
        page->resize(1440, 900);
        page->show();
        if (!QTest::qWaitFor([&] { return !page->model()->isLoading(); }, 5000))
            return nullptr;
        return page;
    }

    // The lookup also finds a hidden table, so a test that cares whether the list is on show has
    // to check visibility as well.
    static ScheduleTableView *daily(SchedulesPage &page)
    {
        return page.findChild<ScheduleTableView *>(u"dailyTable"_s);
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    // Rebuilds everything a test may have altered, so replies swapped in one test do not leak into
    // the next. A failed check in here makes Qt Test skip the test function.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_answers.clear();
        m_now = fixedNow;
        m_answers.insert(QString(), ScriptedAnswer::json(answer(dailyData())));
        m_answers.insert(u"settings"_s, ScriptedAnswer::json(answer(json(R"({"sunday_enabled":false})"))));
        m_answers.insert(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(1, 2, 240001, 10, 14))));
        m_answers.insert(u"calendar"_s, ScriptedAnswer::json(answer(calendarData())));
        // The table is consulted on every request instead of binding one reply now; this is what
        // lets tests change an answer after the page is open. A mode missing from the table gets a
        // default-constructed answer.
        m_portal->scriptHandler("GET", schedulesEndpoint, [this](const RecordedRequest &request) {
            return m_answers.value(request.queryValue(u"mode"_s).value_or(QString()));
        });
        m_portal->onGet(waitlistEndpoint, ScriptedAnswer::json(answer(waitlistData())));
    }

    // A failed check returns from a test at once and can leave a menu or dialog open. Closing them
    // here keeps the next test's searches among top-level widgets from picking up a leftover.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(widget) || qobject_cast<QDialog *>(widget))
                widget->close();
        m_portal.reset();
    }

    void theDailyListShowsStatusesAndColours()
    {
        auto page = openPage();
        QVERIFY(page);
        ScheduleTableView *table = daily(*page);
        QVERIFY(table->isVisible());
        QAbstractItemModel *rows = table->model();
        QCOMPARE(rows->rowCount(), 3);
        // The cell shows the short form, while the accessible text of the same index spells the
        // session count out for screen readers.
        QCOMPARE(rows->index(0, 3).data().toString(), u"Sesi 3/8"_s);
        QCOMPARE(rows->index(0, 3).data(Qt::AccessibleTextRole).toString(), u"Sesi 3 dari 8"_s);
        QCOMPARE(rows->index(2, 0).data().toString(), u"10:00 - 11:00\nTANGGAL MERAH"_s);
        QCOMPARE(rows->index(2, 4).data().toString(), u"Melati Anggraini\nFisioterapis"_s);
        QCOMPARE(rows->index(2, 5).data().toString(),
                 u"RESCHEDULE\nStatus asal: IZIN\n\u2192 21 Mar 2026 10:00"_s);
        // A default-constructed colour stands for a row without a tint of its own.
        QCOMPARE(table->linesModel()->rowAt(0).background, QColor());
        // HexArgb writes the opacity first: 85 hex is 133 of 255, so this tint is about 52 percent
        // opaque, and the 94 of the next row is 148 of 255, about 58 percent.
        QCOMPARE(table->linesModel()->rowAt(1).background.name(QColor::HexArgb), u"#85b9e3c6"_s);
        QCOMPARE(table->linesModel()->rowAt(2).background.name(QColor::HexArgb), u"#94f7c843"_s);
        // The header of this mode, and Sundays off from the settings.
        QTRY_COMPARE(page->findChild<QPushButton *>(u"sundaySettingButton"_s)->text(), u"Minggu: Nonaktif"_s);
        QVERIFY(page->findChild<QPushButton *>(u"directScheduleButton"_s)->isVisible());
        // Hidden here but shown in the calendar, which theCalendarOpensADay checks from the other
        // side.
        QVERIFY(!page->findChild<QPushButton *>(u"fullScreenButton"_s)->isVisible());
        QVERIFY(page->findChild<QWidget *>(u"statusLegend"_s)->isVisible());
        QCOMPARE(page->findChild<QPushButton *>(u"dateButton"_s)->text(), u"14 Mar 2026"_s);
    }

    // Opens the menus of a row in three ways and compares what they offer, since the button's menu
    // and the context menu lock entries by different rules.
    void rowActionsByButtonRightClickAndKeyboard()
    {
        auto page = openPage();
        QVERIFY(page);
        ScheduleTableView *table = daily(*page);
        // Brings the last column into the viewport first; the click below is aimed at real
        // coordinates and would miss a button that is scrolled out of sight.
        table->scrollTo(table->model()->index(1, 7));
        // The attended row is locked in its button, not in its context menu.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(1).center());
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(entries(menu), (QStringList{u"Edit(x)"_s, u"Ubah Status(x)"_s, u"Reschedule(x)"_s, u"|"_s,
                                             u"Lanjut Paket"_s, u"Kirim ke Validasi"_s, u"Hapus(x)"_s}));
        menu->close();
        // Without this wait the next openMenu could return the menu that is just closing, and the
        // checks would run against the wrong entries.
        QTRY_VERIFY(!visibleMenu());

        // visualRect is in viewport coordinates, so the event goes to the viewport, with the same
        // point mapped to the screen as its global position.
        const QPoint inRow = table->visualRect(table->model()->index(1, 2)).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inRow, table->viewport()->mapToGlobal(inRow));
        QApplication::sendEvent(table->viewport(), &rightClick);
        menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(entries(menu).first(), u"Edit Jadwal"_s);
        QVERIFY(entries(menu).contains(u"Pilih & arsipkan beberapa jadwal"_s));
        menu->close();
        QTRY_VERIFY(!visibleMenu());

        // The keyboard: the menu key on the current row, Enter for its actions.
        table->setFocus();
        table->setCurrentIndex(table->model()->index(2, 0));
        // Sent to the table itself with empty positions: a keyboard request has no pointer to go
        // by, so the row has to come from the current index set just above.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(table, &menuKey);
        menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(entries(menu).first(), u"Edit Jadwal(x)"_s); // rescheduled: locked in both
        menu->close();
        QTRY_VERIFY(!visibleMenu());
        QTest::keyClick(table, Qt::Key_Return);
        menu = openMenu();
        QVERIFY(menu);
        // The object name proves that Enter opens the action menu of the row.
        QCOMPARE(menu->objectName(), u"scheduleActionMenu"_s);
        menu->close();
    }

    void theHeaderAndRowActionsOpenTheirDialogs()
    {
        auto page = openPage();
        QVERIFY(page);
        // Waits for the named dialog, closes it and reports whether it came up. Closing matters
        // because the recurring dialog is expected twice, and the first one left open would
        // satisfy the second check. After close the pointer is compared with null and not
        // dereferenced, as the dialog may be gone.
        const auto opens = [](const QString &name) {
            QWidget *dialog = nullptr;
            (void)QTest::qWaitFor([&] { return (dialog = visibleTopLevel(name)) != nullptr; }, 3000);
            if (dialog)
                dialog->close();
            return dialog != nullptr;
        };
        QTest::mouseClick(page->findChild<QPushButton *>(u"recurringScheduleButton"_s), Qt::LeftButton);
        QVERIFY(opens(u"recurringScheduleDialog"_s));
        // Calls the action directly on a row of the model, which tests the dialog without
        // depending on menu geometry.
        page->runScheduleAction(ScheduleAction::ManagePatientSchedules, page->model()->dailyRows().first());
        QVERIFY(opens(u"bulkArchiveDialog"_s));
        page->runScheduleAction(ScheduleAction::ContinuePackage, page->model()->dailyRows().at(1));
        QVERIFY(opens(u"recurringScheduleDialog"_s));
        QTest::mouseClick(page->findChild<QPushButton *>(u"addWaitlistButton"_s), Qt::LeftButton);
        QVERIFY(opens(u"waitlistDialog"_s));
        QTest::mouseClick(page->findChild<QPushButton *>(u"sundaySettingButton"_s), Qt::LeftButton);
        QVERIFY(opens(u"scheduleSettingsDialog"_s));
        page->runWaitlistAction(WaitlistAction::Delete, waitlistData().value(u"rows"_s)[0].toObject());
        QVERIFY(opens(u"deleteWaitlistDialog"_s));
    }

    // The archived 08:00 meeting's slot is offered to the patient waiting for its service while it
    // lies ahead, and the waitlist's form starts on its date, hours and provider; once it has
    // passed, nobody is offered it.
    void aFreedSlotIsOfferedToAWaitingPatient_data()
    {
        // The rows place the clock on either side of the 08:00 to 09:00 slot: at 07:15 it is still
        // ahead, at 10:30 it is over.
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("offered");
        QTest::newRow("before the slot") << QTime(7, 15) << true;
        QTest::newRow("after the slot") << QTime(10, 30) << false;
    }
    // Archives the first row through its dialog, then follows one of two paths: a past slot ends
    // with the notice and the reload, a future one goes on through the offer to the prefilled
    // form.
    void aFreedSlotIsOfferedToAWaitingPatient()
    {
        QFETCH(QTime, now);
        QFETCH(bool, offered);
        // Has to come before openPage, which copies the time into the page's clock.
        m_now = QDateTime(fixedNow.date(), now);
        m_portal->onPost(schedulesEndpoint,
                         ScriptedAnswer::json(answer({{u"deleted"_s, true}, {u"archived"_s, true},
                                                      {u"archive_api_version"_s, u"1.0.11"_s}, {u"deleted_count"_s, 1},
                                                      {u"verification"_s, u"not_in_active_schedule"_s}})));
        // Goes into the reply table and not onto the portal directly, because it is served from
        // the schedules endpoint, picked by mode=archive_status.
        m_answers.insert(u"archive_status"_s,
                         ScriptedAnswer::json(answer({{u"archive_api_version"_s, u"1.0.11"_s},
                                                      {u"verification"_s, u"not_in_active_schedule"_s},
                                                      {u"archived_ids"_s, QJsonArray{41}}})));
        m_portal->onGet(optionsEndpoint, ScriptedAnswer::json(answer(optionsData())));
        auto page = openPage();
        QVERIFY(page);
        // The Terapi Wicara meeting of 08:00 with Ayu goes; Naura waits for Terapi Wicara.
        page->runScheduleAction(ScheduleAction::Delete, page->model()->dailyRows().first());
        QWidget *dialog = nullptr;
        // The predicate stores the dialog as it finds it, so the pointer is set once the wait
        // succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = visibleTopLevel(u"deleteScheduleDialog"_s)) != nullptr; }, 3000));
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(), u"Salah input jadwal"_s);
        // The cast is unchecked and rests on the object name found above; a plain QWidget has no
        // access to the save button.
        QTest::mouseClick(static_cast<ScheduleFormDialog *>(dialog)->saveButton(), Qt::LeftButton);
        if (!offered) {
            // Told of the archive and reloaded: the offer was decided then, without asking anyone.
            QTRY_COMPARE(noticeText(page.get()), u"Jadwal salah berhasil diarsipkan; histori klinis tetap tersimpan."_s);
            QTRY_VERIFY(!page->model()->isLoading());
            // No request to the waitlist means that the clock alone settled the matter, before
            // looking for a candidate. The wait for the reload comes first, otherwise the check
            // could pass merely by being early.
            QVERIFY(m_portal->requestsTo(waitlistEndpoint).isEmpty());
            QVERIFY(!visibleTopLevel(u"confirmDialog"_s));
            return;
        }
        QWidget *offer = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (offer = visibleTopLevel(u"confirmDialog"_s)) != nullptr; }, 5000));
        const QString text = static_cast<QMessageBox *>(offer)->informativeText();
        // The offer must name both the freed slot and the waiting patient; on failure the full
        // text is printed.
        QVERIFY2(text.contains(u"14 Mar 2026 pukul 08:00-09:00"_s) && text.contains(u"Naura Putri (IND-2603-0005)"_s),
                 qPrintable(text));
        QTest::mouseClick(offer->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
        ScheduleDialog *schedule = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (schedule = static_cast<ScheduleDialog *>(visibleTopLevel(u"waitlistScheduleDialog"_s))) != nullptr; },
            3000));
        // The form fetches its data after it appears, so its fields are compared once loading is
        // over.
        QTRY_VERIFY(!schedule->isLoading());
        QCOMPARE(schedule->day(), u"2026-03-14"_s);
        QCOMPARE(schedule->start(), QTime(8, 0));
        QCOMPARE(schedule->end(), QTime(9, 0));
        // An unset provider becomes 0 and fails the comparison instead of being dereferenced.
        QCOMPARE(schedule->providerId().value_or(0), qint64(1));
        schedule->close();
    }

    // Covers three outcomes of staging: a row without a plan stops at a notice, an accepted one is
    // sent and reloads the page, a refused one shows the portal's reason.
    void stagingAsksSendsAndTells()
    {
        m_portal->onPost(validationsEndpoint, ScriptedAnswer::json(answer({})));
        auto page = openPage();
        QVERIFY(page);
        // Baseline for the reload checks, taken after the first load so that later counts are
        // relative to it.
        const int loads = int(m_portal->requestsTo(schedulesEndpoint).size());
        // A one-off schedule has no plan: told, nothing asked.
        page->runScheduleAction(ScheduleAction::StageValidation, page->model()->dailyRows().at(0));
        QCOMPARE(
            noticeText(page.get()),
            u"Jadwal harian ini belum terkait pola/paket. Gunakan Jadwal Tetap untuk membuat draf validasi."_s);
        page->runScheduleAction(ScheduleAction::StageValidation, page->model()->dailyRows().at(1));
        QMessageBox *box = nullptr;
        // The lookup sits inside the polled expression, so it is repeated until the box exists and
        // is visible.
        QTRY_VERIFY((box = page->findChild<QMessageBox *>(u"confirmDialog"_s)) && box->isVisible());
        QCOMPARE(box->windowTitle(), u"Masukkan pola jadwal ke Validasi Layanan?"_s);
        QTest::mouseClick(box->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
        QTRY_COMPARE(noticeText(page.get()), u"Pola jadwal terdaftar untuk Validasi Layanan."_s);
        // Compared byte for byte, so the action, the plan id of the second row and the compact
        // JSON form are all pinned.
        QCOMPARE(m_portal->requestsTo(validationsEndpoint).last().body,
                 QByteArray(R"({"action":"stage_existing","schedule_plan_id":7})"));
        QTRY_COMPARE(int(m_portal->requestsTo(schedulesEndpoint).size()), loads + 1); // reloaded

        // Replaces the earlier success, so the same row and the same confirmation now meet a 409.
        m_portal->onPost(
            validationsEndpoint,
            ScriptedAnswer::json(failure(u"already_linked"_s, u"Pola sudah terkait data aktif."_s), 409));
        QTRY_VERIFY(!page->model()->isLoading());
        page->runScheduleAction(ScheduleAction::StageValidation, page->model()->dailyRows().at(1));
        QTRY_VERIFY((box = page->findChild<QMessageBox *>(u"confirmDialog"_s)) && box->isVisible());
        QTest::mouseClick(box->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
        QTRY_COMPARE(noticeText(page.get()),
                     u"Tidak dapat memasukkan ke validasi: Pola sudah terkait data aktif."_s);
        // No reload after a refusal: it would have begun with the notice.
        QVERIFY(!page->model()->isLoading());
        // The count still includes just the one reload from the accepted attempt.
        QCOMPARE(int(m_portal->requestsTo(schedulesEndpoint).size()), loads + 1);
    }

    // Opens a day from the month view twice, first by mouse and then by keyboard, and checks that
    // both lead back to the daily list on the chosen date.
    void theCalendarOpensADay()
    {
        // Takes the standard month and turns off one flag, so that the notice about missing
        // official holidays appears.
        m_answers.insert(u"calendar"_s, ScriptedAnswer::json(answer([] {
                             QJsonObject data = calendarData();
                             data.insert(u"official_data_available"_s, false);
                             return data;
                         }())));
        auto page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton *>(u"modeCalendar"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        auto *calendar = page->findChild<CalendarMonthView *>();
        QVERIFY(calendar->isVisible());
        QVERIFY(!page->findChild<QWidget *>(u"searchRow"_s)->isVisible());
        QVERIFY(page->findChild<QPushButton *>(u"fullScreenButton"_s)->isVisible());
        QVERIFY(page->findChild<QLabel *>(u"sundayNotice"_s)
                    ->text()
                    .endsWith(u"NONAKTIF dan jadwal baru hari Minggu akan ditolak."_s));
        QCOMPARE(
            page->findChild<QLabel *>(u"officialDataNotice"_s)->text(),
            u"Master tanggal merah pemerintah untuk 2026 belum tersedia. Kalender tetap dapat dipakai, tetapi auto-geser hanya berlaku pada tanggal merah yang sudah tersimpan di server."_s);
        QVERIFY(page->findChild<QLabel *>(u"officialDataNotice"_s)->isVisible());
        // The cells before the first of the month are counted by offset, so day d sits at offset +
        // d - 1; adding 18 gives the 19th.
        QCOMPARE(CalendarMonthView::describeCell(calendar->grid().cells.at(calendar->grid().offset + 18)),
                 u"Kamis, 19 Maret 2026, LIBUR NASIONAL Hari Suci Nyepi, 2 jadwal"_s);

        const int index = calendar->grid().offset + 15; // 16 March
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->cellRect(index).center());
        // Compared without polling: the mode changes as part of the click, while the day's data
        // arrives later.
        QCOMPARE(page->model()->mode(), SchedulesModel::Mode::Schedule);
        QTRY_VERIFY(!page->model()->isLoading());
        // The request that reached the portal shows that the clicked date was really asked for,
        // not merely displayed.
        QCOMPARE(m_portal->requestsTo(schedulesEndpoint).last().queryValue(u"date_from"_s), u"2026-03-16"_s);

        // The keyboard: Page Down to the next month, arrows and Enter to a day.
        QTest::mouseClick(page->findChild<QPushButton *>(u"modeCalendar"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        calendar->setFocus();
        QTest::keyClick(calendar, Qt::Key_PageDown);
        // Paging from 16 March lands on the first of April rather than on the same day number.
        QCOMPARE(page->model()->day(), u"2026-04-01"_s);
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(calendar->currentDay(), 1);
        // Down moves a week and Right a day: 1 + 7 + 1 gives 9 April, which Enter then opens.
        QTest::keyClick(calendar, Qt::Key_Down);
        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Return);
        QCOMPARE(page->model()->day(), u"2026-04-09"_s);
        QCOMPARE(page->model()->mode(), SchedulesModel::Mode::Schedule);
    }

    // The failing reply is put in place before the page opens, so the very first load meets it;
    // openPage still returns, since it waits for the end of loading and not for success.
    void aFailedLoadShowsTheErrorAndRetries()
    {
        m_answers.insert(QString(),
                         ScriptedAnswer::json(failure(u"server_error"_s, u"Portal sedang sibuk."_s), 500));
        auto page = openPage();
        QVERIFY(page);
        auto *error = page->findChild<QWidget *>(u"errorView"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->findChild<QLabel *>(u"errorMessage"_s)->text(), u"Portal sedang sibuk."_s);
        // The rest of the page stays usable.
        QVERIFY(page->findChild<QPushButton *>(u"modePatients"_s)->isEnabled());
        // Must be swapped before the click, because the retry sends a new request that is answered
        // from the table as it stands then.
        m_answers.insert(QString(), ScriptedAnswer::json(answer(dailyData())));
        QTest::mouseClick(error->findChild<QPushButton *>(u"retryButton"_s), Qt::LeftButton);
        QTRY_VERIFY(daily(*page)->isVisible());
    }

    // Follows the selection across two pages of a 14-patient list and checks that ticks from the
    // first page survive the move to the second.
    void scheduledPatientsAreTickedAcrossPages()
    {
        auto page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton *>(u"modePatients"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(page->findChild<QLabel *>(u"patientTotal"_s)->text(), u"14 pasien terjadwal"_s);
        QCOMPARE(page->findChild<QLabel *>(u"patientPageLabel"_s)->text(),
                 u"Halaman 1 / 2 \u00B7 10 data/halaman"_s);
        auto *manage = page->findChild<QPushButton *>(u"manageSelectedButton"_s);
        QVERIFY(!manage->isVisible());
        const QList<QCheckBox *> ticks = page->findChildren<QCheckBox *>(u"patientTick"_s);
        QCOMPARE(ticks.size(), 10);
        // One tick gives a count of 1, and ticking all then gives 10 and not 11: a patient already
        // selected is not counted twice.
        QTest::mouseClick(ticks.at(3), Qt::LeftButton);
        QVERIFY(manage->isVisible());
        QCOMPARE(manage->text(), u"Kelola 1 pasien dipilih"_s);
        QTest::mouseClick(page->findChild<QCheckBox *>(u"selectAllPatients"_s), Qt::LeftButton);
        QCOMPARE(manage->text(), u"Kelola 10 pasien dipilih"_s);
        QVERIFY(page->findChild<QCheckBox *>(u"selectAllPatients"_s)->isChecked());
        // The patients without a plan cannot be staged.
        const QList<QPushButton *> stage = page->findChildren<QPushButton *>(u"stagePatientButton"_s);
        QVERIFY(!stage.at(0)->isEnabled() && stage.at(1)->isEnabled());

        // The reply table looks at the mode and not at the page number, so the second page has to
        // be put in place before Next is clicked. It holds the remaining 4 of 14 patients.
        m_answers.insert(u"patients"_s, ScriptedAnswer::json(answer(patientsPage(2, 2, 240011, 4, 14))));
        QTest::mouseClick(page->findChild<QPushButton *>(u"nextPageButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        // findChildren counts hidden widgets too, so a result of 4 also shows that the ten rows of
        // the first page have left the page.
        QCOMPARE(page->findChildren<QCheckBox *>(u"patientTick"_s).size(), 4);
        // The box speaks for the rows on show: it is clear here although ten patients remain
        // selected.
        QVERIFY(!page->findChild<QCheckBox *>(u"selectAllPatients"_s)->isChecked());
        QTest::mouseClick(page->findChild<QCheckBox *>(u"selectAllPatients"_s), Qt::LeftButton);
        // 10 kept from the first page plus 4 from this one.
        QCOMPARE(manage->text(), u"Kelola 14 pasien dipilih"_s);
    }

    // A package continued from a day's schedule starts on the page's day; one continued from the
    // scheduled patients starts today, whatever day the page shows.
    void continuationsStartOnTheirOwnDays()
    {
        auto page = openPage();
        QVERIFY(page);
        // Moves the page off today so that the two start dates differ. The portal returns the same
        // rows for any date, so the second row is still there to continue.
        page->model()->pickDate(QDate(2026, 2, 2));
        QTRY_VERIFY(!page->model()->isLoading());
        // Reads the start date before closing, since the dialog may not outlive the close. If none
        // appears, the invalid date returned fails the comparison.
        const auto startOfOpenedPlan = [] {
            RecurringScheduleDialog *dialog = nullptr;
            (void)QTest::qWaitFor([&] {
                return (dialog = qobject_cast<RecurringScheduleDialog *>(visibleTopLevel(u"recurringScheduleDialog"_s)));
            }, 3000);
            if (!dialog)
                return QDate();
            const QDate start = dialog->startDate();
            dialog->close();
            return start;
        };
        page->runScheduleAction(ScheduleAction::ContinuePackage, page->model()->dailyRows().at(1));
        QCOMPARE(startOfOpenedPlan(), QDate(2026, 2, 2));

        QTest::mouseClick(page->findChild<QPushButton *>(u"modePatients"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        // Triggers the button directly, which works even if its row lies outside the visible area.
        page->findChildren<QPushButton *>(u"continuePatientButton"_s).first()->click();
        QCOMPARE(startOfOpenedPlan(), fixedNow.date());
    }

    // Choosing the segment on show again starts it afresh: its search is emptied, in the field too.
    void theSearchFieldShowsTheSearchInForce()
    {
        auto page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton *>(u"modePatients"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        auto *search = page->findChild<QLineEdit *>(u"searchInput"_s);
        QTest::keyClicks(search, u"budi"_s);
        // Typing alone does not search; Enter hands the text to the model.
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(page->model()->search(), u"budi"_s);
        QTest::mouseClick(page->findChild<QPushButton *>(u"modePatients"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(page->model()->search(), QString());
        QCOMPARE(search->text(), QString());
        // Typed but not searched yet, the text stays through a reload.
        QTest::keyClicks(search, u"sal"_s);
        page->model()->reload();
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(search->text(), u"sal"_s);
    }
};

// Supplies the main function with a QApplication. The include after it is needed because a class
// with Q_OBJECT is defined in this source file, so its generated meta-object code must be compiled
// here.
QTEST_MAIN(TestSchedulesPage)
#include "test_schedules_page.moc"
