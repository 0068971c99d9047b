// The schedules page against the demo portal, on a fixed day (Saturday 14 March 2026, the week
// before Nyepi and Idul Fitri): move through the months and see the holidays and counts; create
// a schedule on a holiday and see the portal's shifted date; try one that clashes and read the
// portal's message in the dialog; reschedule, set the attendance and archive; the daily list and
// the calendar's counts follow every change. The page is also opened through the shell.
//
// With NOLVARI_SHOTS_DIR set, the screens along the way are saved there as PNG files.

#include "app/nolvari_zadeduduro_app.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "patients_endpoint.h"
#include "pages/schedules/calendar_month_view.h"
#include "pages/schedules/direct_schedule_dialog.h"
#include "pages/schedules/patient_picker.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/schedule_table.h"
#include "pages/schedules/schedules_page.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;

namespace {

// Both the portal's clock and the pages built directly in the tests read this moment, so the two
// sides agree on what today is. Move one without the other and the daily list, the counts and the
// calendar's today mark drift apart. The shell test passes no clock and therefore checks no dates.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(8, 30));

// Finds an open window by object name, or returns null. Hidden windows are skipped because a
// dialog that has closed can linger until it is deleted, and a later one may carry the same name.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Runs the event loop until the window shows, for at most ten seconds. The wait's own result is
// dropped because a null return already tells of the timeout; callers check it before using the
// pointer.
QWidget *waitForTopLevel(const QString &name)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visibleTopLevel(name)) != nullptr; }, 10000);
    return found;
}

// Does nothing when the variable is unset or the widget is null, so the calls can stay in the
// tests on ordinary runs.
void shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("NOLVARI_SHOTS_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    QTest::qWait(150); // let busy indicators and deferred layouts settle
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

// Triggers the entry of the menu that is open now.
bool chooseInMenu(const QString &text)
{
    // The entry is looked up from outside the menu, so the click that opened it has to return
    // while the menu is still open. A menu run in its own blocking loop would never let the test
    // get here.
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *candidate = qobject_cast<QMenu *>(widget); candidate && candidate->isVisible())
                    menu = candidate;
            return menu != nullptr;
        },
        5000);
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        // The text must match the whole entry, and a disabled entry counts as missing, so a true
        // result also means that the action was available.
        if (action->text() == text && action->isEnabled()) {
            action->trigger();
            // Triggering an action from code does not close its menu. Left open, it could be taken
            // for the next menu that a test waits for.
            menu->close();
            return true;
        }
    }
    menu->close();
    return false;
}

// Clicks an entry once the list has laid it out (a picker that has just opened has not yet).
void clickEntry(OptionList *list, int row)
{
    // The entry's centre must lie inside the viewport, or the click would miss it. Nothing is
    // scrolled here, so an entry below the visible part times out; callers narrow the list by a
    // search first. A failed check leaves only this helper, with the test already marked as
    // failed.
    QVERIFY(QTest::qWaitFor(
        [&] { return list->isVisible() && list->viewport()->rect().contains(list->entryRect(row).center()); }, 5000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(row).center());
}

} // namespace

// All tests share one portal and one logged-in session, set up in initTestCase. Qt Test runs the
// slots in the order they are declared, and what one test saves is still in the portal for the
// next, so the test that only reads the seeded data comes before the one that changes it. Each
// test builds its own page or window.
class TestEndToEndSchedules : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    DemoPortal m_portal;
    // Declared after the portal, so it is destroyed first and the session never outlives the
    // server it talks to.
    std::unique_ptr<SessionController> m_controller;

    // Returns at once when nothing is loading. It therefore suits only actions that have already
    // started their loading when they return; where a dialog or picker must close first, the tests
    // wait for that before calling this.
    static bool loaded(SchedulesPage &page)
    {
        return QTest::qWaitFor([&] { return !page.model()->isLoading(); }, 15000);
    }

    // Returns the index of the first match in the model's daily rows, or -1. The start is compared
    // as a prefix, so "09:00" also matches "09:00:00". Callers use the index as the table's row
    // too, so the table must keep the model's order.
    static int rowOf(SchedulesPage &page, const QString &patient, const QString &start)
    {
        const QList<QJsonObject> &rows = page.model()->dailyRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).value(u"patient_name_snapshot"_s).toString() == patient &&
                rows.at(i).value(u"start_time"_s).toString().startsWith(start))
                return i;
        return -1;
    }

    // Goes through the date picker as a user would. The wait for the model's day comes before the
    // wait for loading, since until the day has changed an idle model would still hold the old
    // day's rows.
    static void showDay(SchedulesPage &page, const QDate &date)
    {
        QTest::mouseClick(page.findChild<QPushButton *>(u"dateButton"_s), Qt::LeftButton);
        // The cast rests on the object name alone. A null pointer stays null through it, so the
        // check below still catches a picker that did not open.
        auto *picker = static_cast<DatePickerDialog *>(waitForTopLevel(u"datePickerDialog"_s));
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(date);
        QTest::mouseClick(picker->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.model()->day(), date.toString(Qt::ISODate), 5000);
        QVERIFY(loaded(page));
    }

    // Returns the model's count for an ISO day: 0 when the day has no entry, -1 when loading times
    // out. It leaves the page in calendar mode, so callers must switch back to the schedule mode
    // before they touch the daily list.
    static int countOn(SchedulesPage &page, const QString &day)
    {
        page.model()->setMode(SchedulesModel::Mode::Calendar);
        if (!loaded(page))
            return -1;
        return page.model()->scheduleCounts().value(day, 0);
    }

    // Opens the action menu of a daily row by its button and chooses an entry.
    static void rowAction(SchedulesPage &page, int row, const QString &entry)
    {
        auto *table = page.findChild<ScheduleTableView *>(u"dailyTable"_s);
        QVERIFY(table && table->isVisible());
        // The action button sits in the last column. Scrolling comes first because the button's
        // rectangle is then taken in viewport coordinates, and a click outside the viewport would
        // not reach it.
        table->scrollTo(table->model()->index(row, table->model()->columnCount() - 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(row).center());
        QVERIFY2(chooseInMenu(entry), qPrintable(entry));
    }

    // Fills the direct schedule dialog: the patient found by the search, a service, a provider,
    // the date and the hours.
    static void fillDirect(QWidget *dialog, const QString &patientSearch, const QString &serviceCode,
                           const QString &providerSearch, const QDate &date, const QTime &start, const QTime &end)
    {
        // The button is not necessarily visible as soon as the dialog is, so its appearance is
        // awaited before the click.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QPushButton *>(u"pickPatientButton"_s)->isVisible(), 10000);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickPatientButton"_s), Qt::LeftButton);
        auto *patients = static_cast<PatientPicker *>(waitForTopLevel(u"schedulePatientPicker"_s));
        QVERIFY(patients);
        // The picker's first load has to end before typing, so that its answer cannot be mistaken
        // for that of the search.
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading(), 10000);
        QTest::keyClicks(patients->findChild<QLineEdit *>(u"searchInput"_s), patientSearch);
        QTest::keyClick(patients->findChild<QLineEdit *>(u"searchInput"_s), Qt::Key_Return);
        // Not loading is not enough, because the full list may still be there just after Return.
        // Asking for exactly one row waits for the search's own answer, and obliges callers to
        // pass a search that fits a single patient.
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && patients->rows().size() == 1, 10000);
        clickEntry(patients->list(), 0);
        // The dialog takes the choice once the picker has finished, on its next turn of the loop.
        QTRY_VERIFY(dialog->findChild<QWidget *>(u"patientPanel"_s)->isVisible());

        QTest::mouseClick(dialog->findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QWidget *services = waitForTopLevel(u"servicePickerDialog"_s);
        QVERIFY(services);
        QTest::keyClicks(services->findChild<QLineEdit *>(u"searchInput"_s), serviceCode);
        auto *serviceList = services->findChild<OptionList *>(u"serviceList"_s);
        // The search may leave several services whose text contains the code, so the row is chosen
        // by an exact match. The list is read straight after typing, which relies on the filter
        // working at once, without a request.
        int serviceRow = -1;
        for (int i = 0; i < serviceList->count(); ++i)
            if (serviceList->recordAt(i).value(u"service_code"_s).toString() == serviceCode)
                serviceRow = i;
        QVERIFY(serviceRow >= 0);
        clickEntry(serviceList, serviceRow);
        // A filled field shows that the picker has handed over its choice; only then is the next
        // picker opened.
        QTRY_VERIFY(!dialog->findChild<TapField *>(u"serviceField"_s)->value().isEmpty());

        QTest::mouseClick(dialog->findChild<QWidget *>(u"providerField"_s), Qt::LeftButton);
        QWidget *providers = waitForTopLevel(u"providerPickerDialog"_s);
        QVERIFY(providers);
        QTest::keyClicks(providers->findChild<QLineEdit *>(u"searchInput"_s), providerSearch);
        auto *providerList = providers->findChild<OptionList *>(u"providerList"_s);
        // No exact match is looked for here: the search text itself must leave a single provider,
        // or the click on entry 0 could choose the wrong one.
        QCOMPARE(providerList->count(), 1);
        clickEntry(providerList, 0);
        QTRY_VERIFY(!dialog->findChild<TapField *>(u"providerField"_s)->value().isEmpty());

        QTest::mouseClick(dialog->findChild<QWidget *>(u"dateInput"_s), Qt::LeftButton);
        auto *datePicker = static_cast<DatePickerDialog *>(waitForTopLevel(u"datePickerDialog"_s));
        QVERIFY(datePicker);
        // The picker counts its range from the computer's today; the road's day is fixed.
        datePicker->calendar()->setDateRange(date.addYears(-1), date.addYears(1));
        // Selected after the range is set, because the calendar keeps its selection within the
        // range and would move a date outside it to the nearest end.
        datePicker->calendar()->setSelectedDate(date);
        QTest::mouseClick(datePicker->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
        // Both fields open a picker with the same object name, so they are filled strictly one
        // after the other.
        for (const auto &[name, time] : {std::pair{u"startInput"_s, start}, std::pair{u"endInput"_s, end}}) {
            QTest::mouseClick(dialog->findChild<QWidget *>(name), Qt::LeftButton);
            auto *timePicker = static_cast<TimePickerDialog *>(waitForTopLevel(u"timePickerDialog"_s));
            QVERIFY(timePicker);
            timePicker->editor()->setTime(time);
            QTest::mouseClick(timePicker->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
            // Without this wait, the search for the end picker could find the start picker still
            // open and put the end time into it.
            QTRY_VERIFY(!visibleTopLevel(u"timePickerDialog"_s));
        }
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots and skips them all if it fails, so they can
    // count on a running portal and a logged-in session.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // Set before the session is built, since a new path does not affect QSettings objects that
        // already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        // The clock is in place before the portal starts, so no request is answered with the
        // computer's own date.
        m_portal.context().setClock([] { return fixedNow; });
        DemoPortalOptions options;
        // Port 0 lets the system pick a free port, so runs do not collide. The address is
        // therefore known only after the start, which is why baseUrl() is read below that.
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));

        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        m_controller = std::make_unique<SessionController>(
            SecurePairingStore(std::make_shared<MemorySecretBackend>()), sessionOptions);
        // Restore, pairing and login run in this order, and each must finish before the next
        // begins. runTask waits for each one with its own time limit.
        QVERIFY(runTask(m_controller->restore(), 10s).ok());
        const auto paired = runTask(m_controller->pairDevice(DemoSeed::clinicCode, DemoSeed::defaultIntegrationPassword,
                                                             m_portal.baseUrl().toString()),
                                    20s);
        // The value is read only after ok() has passed, and it must be true as well: a call that
        // completes with false also fails the setup.
        QVERIFY(paired.ok() && *paired.value);
        const auto login = runTask(m_controller->login(DemoSeed::ownerNo, DemoSeed::defaultEmployeePassword), 20s);
        QVERIFY(login.ok() && *login.value);
    }

    // Reads the seeded data and saves nothing, so the exact numbers below hold as long as no test
    // that writes is placed before it.
    void monthsHolidaysAndCounts()
    {
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        QCOMPARE(page.model()->errorMessage(), QString());
        // A lower bound, so that adding schedules to the seed for this day does not break the
        // test.
        QVERIFY(page.model()->dailyRows().size() >= 2);
        QVERIFY(page.findChild<ScheduleTableView *>(u"dailyTable"_s)->isVisible());
        QCOMPARE(page.findChild<QPushButton *>(u"sundaySettingButton"_s)->text(), u"Minggu: Nonaktif"_s);
        shot(&page, u"01-jadwal-harian"_s);

        QTest::mouseClick(page.findChild<QPushButton *>(u"modeCalendar"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        auto *calendar = page.findChild<CalendarMonthView *>();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(page.findChild<QLabel *>(u"monthTitle"_s)->text(), u"Maret 2026"_s);
        // The grid starts with cells before the first of the month, and offset is their number.
        // With an offset of 6, day 19 is at index 6 + 19 - 1 = 24. The grid is fetched anew on
        // each call, so the same lambda serves every month shown later.
        const auto cell = [calendar](int day) { return calendar->grid().cells.at(calendar->grid().offset + day - 1); };
        // The 19th and the 20th carry different labels, so this pair shows that a national holiday
        // and a collective leave day are told apart.
        QCOMPARE(cell(19).holidayLabel, u"LIBUR NASIONAL"_s);
        QCOMPARE(cell(20).holidayLabel, u"CUTI BERSAMA"_s);
        QVERIFY(cell(14).today);
        // Compares the number drawn in the cell with the model's own, and the bound below rules
        // out that both are merely zero.
        QCOMPARE(cell(14).count, int(page.model()->scheduleCounts().value(u"2026-03-14"_s)));
        QVERIFY(cell(14).count >= 2);
        QVERIFY(!page.findChild<QLabel *>(u"officialDataNotice"_s)->isVisible());
        shot(&page, u"03-kalender-maret-2026"_s);

        QTest::mouseClick(page.findChild<QPushButton *>(u"nextMonthButton"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        QCOMPARE(page.findChild<QLabel *>(u"monthTitle"_s)->text(), u"April 2026"_s);
        // Good Friday and Easter Sunday of 2026. Having them here shows that the holidays changed
        // with the month and not only the title.
        QVERIFY(cell(3).holiday && cell(5).holiday);
        QTest::mouseClick(page.findChild<QPushButton *>(u"previousMonthButton"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        QCOMPARE(page.findChild<QLabel *>(u"monthTitle"_s)->text(), u"Maret 2026"_s);
        QVERIFY(cell(19).holiday);

        // Ten months on, quickly: only January 2027's answer is drawn; next year's list is there.
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(page.findChild<QPushButton *>(u"nextMonthButton"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        QCOMPARE(page.findChild<QLabel *>(u"monthTitle"_s)->text(), u"Januari 2027"_s);
        QVERIFY(!page.findChild<QLabel *>(u"officialDataNotice"_s)->isVisible());
        QVERIFY(cell(1).holiday);
        // The title could be right while the grid still holds a late answer for a month passed on
        // the way, so the grid's own month is checked too.
        QCOMPARE(calendar->grid().month, 1);
        shot(&page, u"04-kalender-januari-2027"_s);
        // A year on, the list has not come out yet: the notice says so.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(page.findChild<QPushButton *>(u"nextMonthButton"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        // Twelve steps from January 2027 lead to January 2028, which lies beyond the years that
        // have a holiday list.
        QCOMPARE(page.findChild<QLabel *>(u"monthTitle"_s)->text(), u"Januari 2028"_s);
        QVERIFY(page.findChild<QLabel *>(u"officialDataNotice"_s)->isVisible());
        QVERIFY(page.findChild<QLabel *>(u"officialDataNotice"_s)->text().contains(u"untuk 2028 belum tersedia"_s));

        // A day of the calendar opens its daily list.
        page.model()->openCalendarDate(QDate(2026, 3, 16));
        QVERIFY(loaded(page));
        // Opening a day also leaves the calendar mode, so the daily rows checked next belong to 16
        // March.
        QCOMPARE(page.model()->mode(), SchedulesModel::Mode::Schedule);
        QVERIFY(page.model()->dailyRows().size() >= 3);

        QTest::mouseClick(page.findChild<QPushButton *>(u"modePatients"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        QCOMPARE(page.model()->patientRows().size(), 10);
        shot(&page, u"02-pasien-terjadwal"_s);
        // Several buttons share this name, and the first found will do, since the checks that
        // follow do not depend on which patient it is.
        QTest::mouseClick(page.findChildren<QPushButton *>(u"viewSchedulesButton"_s).first(), Qt::LeftButton);
        QWidget *detail = waitForTopLevel(u"scheduledPatientDetailDialog"_s);
        QVERIFY(detail);
        // The dialog opens before its data has arrived; the summary appears once there is
        // something to sum up.
        QTRY_VERIFY_WITH_TIMEOUT(detail->findChild<QLabel *>(u"detailSummary"_s)->isVisible(), 10000);
        QVERIFY(detail->findChild<QLabel *>(u"detailSummary"_s)->text().contains(u"jadwal ditemukan"_s));
        shot(detail, u"08-detail-pasien-terjadwal"_s);
        QTest::mouseClick(detail->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleTopLevel(u"scheduledPatientDetailDialog"_s));
        QVERIFY(loaded(page));

        QTest::mouseClick(page.findChild<QPushButton *>(u"modeWaitlist"_s), Qt::LeftButton);
        QVERIFY(loaded(page));
        QCOMPARE(page.model()->waitlistRows().size(), 4);
        shot(&page, u"05-inden-pasien-baru"_s);
    }

    // Follows one schedule through its whole life: created for the 19th, moved to the 26th,
    // rescheduled to the 27th, attended and archived. Each section builds on the rows left by the
    // one before, so they cannot be reordered.
    void createRescheduleAttendAndArchive()
    {
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        // Counts are taken before the change and compared as differences later, so the test does
        // not depend on how many schedules the seed puts on these days.
        const int holidayCount = countOn(page, u"2026-03-19"_s);
        const int weekLaterCount = countOn(page, u"2026-03-26"_s);
        // countOn left the page in calendar mode; the daily list has to be back before going on.
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        QVERIFY(loaded(page));

        // ---- a schedule on Nyepi lands a week later ---------------------------------------------
        QTest::mouseClick(page.findChild<QPushButton *>(u"directScheduleButton"_s), Qt::LeftButton);
        QWidget *dialog = waitForTopLevel(u"directScheduleDialog"_s);
        QVERIFY(dialog);
        // A patient of the register without schedules yet, found by the record number.
        const QJsonObject chosen = *PatientsEndpoint::patientAt(m_portal.database(), 40);
        const QString patient = chosen.value(u"nama_pasien"_s).toString();
        const QString noRm = chosen.value(u"no_rm"_s).toString();
        // The record number belongs to one patient, which meets the single-row search that
        // fillDirect needs.
        fillDirect(dialog, noRm, u"TW01"_s, u"Ayu"_s, QDate(2026, 3, 19), QTime(9, 0), QTime(10, 0));
        QTRY_VERIFY(dialog->findChild<QWidget *>(u"patientPanel"_s)->isVisible());
        shot(dialog, u"06-buat-jadwal-harian"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        QWidget *notice = waitForTopLevel(u"holidayShiftNotice"_s);

        QVERIFY(notice);
        const QString shifted = notice->findChild<QLabel *>(u"holidayShiftMessage"_s)->text();
        // 19 March plus seven days gives the 26th. Only the start and the end of the message are
        // compared, leaving the rest of the holiday's name and the wording between them free.
        QVERIFY2(shifted.startsWith(u"19 Mar 2026 merupakan tanggal merah pemerintah (Hari Suci Nyepi"_s) &&
                     shifted.endsWith(u"minggu berikutnya: 26 Mar 2026."_s),
                 qPrintable(shifted));
        QVERIFY(dialog->isVisible()); // the dialog waits for "OK"
        shot(notice, u"07-jadwal-otomatis-digeser"_s);
        QTest::mouseClick(notice->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"directScheduleDialog"_s), 5000);
        QVERIFY(loaded(page));
        // The holiday's count is unchanged and the later day's has grown by one, so the schedule
        // was saved once, on the shifted day only.
        QCOMPARE(countOn(page, u"2026-03-19"_s), holidayCount);
        QCOMPARE(countOn(page, u"2026-03-26"_s), weekLaterCount + 1);

        // ---- a clash: the portal's message stays in the dialog with what was chosen -------------
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        QVERIFY(loaded(page));
        QTest::mouseClick(page.findChild<QPushButton *>(u"directScheduleButton"_s), Qt::LeftButton);
        dialog = waitForTopLevel(u"directScheduleDialog"_s);
        QVERIFY(dialog);
        // 08:30 to 09:30 overlaps an existing 08:00 to 09:00 by half an hour, so neither the start
        // nor the end is equal and the portal has to compare the ranges.
        fillDirect(dialog, noRm, u"TW01"_s, u"Ayu"_s, QDate(2026, 3, 16), QTime(8, 30), QTime(9, 30));
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        auto *error = dialog->findChild<QLabel *>(u"dialogError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
        QVERIFY2(error->text().contains(u"sudah terjadwal pada 16 Mar 2026 pukul 08:00-09:00"_s), qPrintable(error->text()));
        QVERIFY(dialog->isVisible());
        // The chosen patient is still there and saving is possible again, so a user could correct
        // the hours and retry without starting over.
        QVERIFY(dialog->findChild<QWidget *>(u"patientPanel"_s)->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(u"saveButton"_s)->isEnabled());
        shot(dialog, u"09-jadwal-bentrok"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleTopLevel(u"directScheduleDialog"_s));

        // ---- reschedule the new one to the next day -------------------------------------------
        showDay(page, QDate(2026, 3, 26));
        int row = rowOf(page, patient, u"09:00"_s);
        QVERIFY(row >= 0);
        rowAction(page, row, u"Reschedule"_s);
        dialog = waitForTopLevel(u"rescheduleScheduleDialog"_s);
        QVERIFY(dialog);
        // Only the reason is typed. The date and hours stay as the dialog proposes them, which the
        // status cell below shows to be 27 March at 09:00.
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"reasonInput"_s), u"Orang tua minta hari Jumat"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"rescheduleScheduleDialog"_s), 10000);
        QVERIFY(loaded(page));
        // Rescheduling keeps the original row on the 26th and marks it, so the row is still found
        // here under its old start time.
        row = rowOf(page, patient, u"09:00"_s);
        QCOMPARE(page.model()->dailyRows().at(row).value(u"effective_status"_s).toString(), u"rescheduled"_s);
        // Column 5 holds the status on its first line and the new date and time on the second. The
        // prefix check allows more text after them.
        const QString statusCell =
            page.findChild<ScheduleTableView *>(u"dailyTable"_s)->model()->index(row, 5).data().toString();
        QVERIFY2(statusCell.startsWith(u"RESCHEDULE\n\u2192 27 Mar 2026 09:00"_s), qPrintable(statusCell));

        // ---- attendance on the replacement -----------------------------------------------------
        showDay(page, QDate(2026, 3, 27));
        row = rowOf(page, patient, u"09:00"_s);
        QVERIFY(row >= 0);
        rowAction(page, row, u"Ubah Status"_s);
        dialog = waitForTopLevel(u"statusScheduleDialog"_s);
        QVERIFY(dialog);
        auto *combo = dialog->findChild<QComboBox *>(u"statusCombo"_s);
        // Chosen by the stored value, not by the visible text, so a change of wording does not
        // matter. An unknown value would give -1 and clear the box.
        combo->setCurrentIndex(combo->findData(u"attended"_s));
        QVERIFY(dialog->findChild<QLabel *>(u"attendanceNote"_s)->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"statusScheduleDialog"_s), 10000);
        QVERIFY(loaded(page));
        row = rowOf(page, patient, u"09:00"_s);
        QCOMPARE(page.model()->dailyRows().at(row).value(u"status"_s).toString(), u"attended"_s);
        // Taken after the attendance is saved, so the drop by one at the end can only come from
        // archiving.
        const int attendedCount = countOn(page, u"2026-03-27"_s);

        // ---- archive it by the right-click menu ------------------------------------------------
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        QVERIFY(loaded(page));
        row = rowOf(page, patient, u"09:00"_s);
        auto *table = page.findChild<ScheduleTableView *>(u"dailyTable"_s);
        // Column 1 is well away from the action button in the last column, so this tests the menu
        // of the row itself.
        const QPoint inRow = table->visualRect(table->model()->index(row, 1)).center();
        // The event is built by hand and sent straight to the viewport, so the test does not rely
        // on a simulated right click producing one. It needs the local point to find the row and
        // the global one to place the menu.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inRow, table->viewport()->mapToGlobal(inRow));
        QApplication::sendEvent(table->viewport(), &rightClick);
        QVERIFY(chooseInMenu(u"Hapus Jadwal"_s));
        dialog = waitForTopLevel(u"deleteScheduleDialog"_s);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"reasonInput"_s), u"Salah"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        // Five characters pass the dialog; the portal's eight-character rule answers.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QLabel *>(u"dialogError"_s)->text(),
                                  u"Alasan arsip minimal 8 karakter."_s, 10000);
        // Adds to the text left by the refused attempt: "Salah" plus these 13 characters makes 18,
        // above the minimum of 8. This works only because the dialog stays open and keeps what was
        // typed.
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"reasonInput"_s), u" input pasien"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"deleteScheduleDialog"_s), 10000);
        QVERIFY(loaded(page));
        // Checked before countOn, which would switch the page away from the daily list.
        QCOMPARE(rowOf(page, patient, u"09:00"_s), -1);
        QCOMPARE(countOn(page, u"2026-03-27"_s), attendedCount - 1);
    }

    void theShellOpensThePage()
    {
        // The window borrows the controller that the fixture owns and goes straight to the shell,
        // because initTestCase has already logged in.
        NolvariZadeduduroApp root(m_controller.get());
        root.resize(1440, 900);
        root.show();
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_schedules"_s), Qt::LeftButton);
        // The page is read right after the click, so the shell must switch at once. The cast gives
        // null if another page is shown.
        auto *page = qobject_cast<SchedulesPage *>(shell->currentPage());
        QVERIFY(page);
        QVERIFY(loaded(*page));
        QCOMPARE(page->model()->errorMessage(), QString());
        shot(&root, u"00-shell-penjadwalan"_s);
        page->model()->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(loaded(*page));
        shot(&root, u"00-shell-kalender"_s);
    }
};

// Creates the QApplication and runs the slots. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestEndToEndSchedules)
#include "test_e2e_schedules.moc"
