// Recurring plans against the demo portal, on a fixed day (Saturday 14 March 2026): from the
// schedules page, a twelve-session plan on Monday, Wednesday and Friday evenings from 30 March,
// whose Good Friday (3 April) the preview marks as moved a week; save it, read the twelve
// schedules back from the daily lists and the calendar counts; then continue the package through
// the entry point that the patient services page uses.
//
// With NOLVARI_SHOTS_DIR set, the screens along the way are saved there as PNG files.

#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/schedules/bulk_archive_dialog.h"
#include "pages/schedules/full_screen_calendar.h"
#include "pages/schedules/patient_picker.h"
#include "patients_endpoint.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/schedules_page.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;

namespace {

// The one "now" for both sides: the portal's clock and the pages get it alike, so they agree on
// today and on which month the calendar opens. It lives at namespace scope, which lets the clock
// lambdas return it without capturing anything.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(8, 30));

QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Polls for up to 10 seconds while the event loop runs and returns null on a timeout instead of
// failing, so each caller decides whether a missing window is an error. The result of qWaitFor()
// is dropped because the pointer says the same. Callers cast the widget to the class that belongs
// to the name, so name and class must match.
QWidget *waitForTopLevel(const QString &name)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visibleTopLevel(name)) != nullptr; }, 10000);
    return found;
}

// Does nothing without NOLVARI_SHOTS_DIR or without a widget. The short wait lets the event loop
// run for a while before the grab, so that late layout and painting are in the picture; it costs
// time only when pictures are wanted.
void shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("NOLVARI_SHOTS_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    QTest::qWait(150);
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

// Waits until the list is visible and the centre of the row lies inside its viewport, since a
// click outside it would miss the entry. The row is an index into the list as it is filtered now,
// so it must be found after the search text has been typed.
void clickEntry(OptionList *list, int row)
{
    QVERIFY(QTest::qWaitFor(
        [&] { return list->isVisible() && list->viewport()->rect().contains(list->entryRect(row).center()); }, 5000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(row).center());
}

// Finds an entry without clicking it and returns its index for clickEntry(), or -1. The field is
// compared as text, so a number in the record can be matched by its digits too.
int pickOption(QWidget *picker, const QString &listName, const QString &key, const QString &value)
{
    auto *list = picker->findChild<OptionList *>(listName);
    for (int i = 0; i < list->count(); ++i)
        if (list->recordAt(i).value(key).toVariant().toString() == value)
            return i;
    return -1;
}

} // namespace

// The tests share one portal and one logged-in controller, and they run in the order in which they
// are declared. That order matters: the first test picks the patient and saves the plan whose
// package id the next two check for, and the last takes the patient from it as well. What a test
// saves in the portal is there for those after it.
class TestEndToEndRecurring : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Declared before the controller, so it is destroyed after it and the controller never
    // outlives the portal it talks to.
    DemoPortal m_portal;
    std::unique_ptr<SessionController> m_controller;
    QString m_patientName;
    QString m_patientNo;
    qint64 m_packageId = 0;

    // Runs the event loop until the page's model is idle, and returns false after 15 seconds
    // instead of failing the test itself.
    static bool loaded(SchedulesPage &page)
    {
        return QTest::qWaitFor([&] { return !page.model()->isLoading(); }, 15000);
    }

    // The patient's evening schedules (the plan's) in the daily list of a date.
    int patientRowsOn(SchedulesPage &page, const QDate &date)
    {
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        page.model()->pickDate(date);
        // -1 cannot be taken for a count, so a list that did not load fails the comparison instead
        // of passing as an empty day.
        if (!loaded(page))
            return -1;
        int count = 0;
        for (const QJsonObject &row : page.model()->dailyRows())
            count += row.value(u"no_rm"_s).toString() == m_patientNo &&
                             row.value(u"start_time"_s).toString().startsWith(u"18:00"_s)
                         ? 1
                         : 0;
        return count;
    }

    // Returns the number of schedules per day of a month, keyed by dates such as "2026-04-10". The
    // model moves by single months, so the distance from the fixed month is worked out first: for
    // April 2026 it is (2026 * 12 + 4) - (2026 * 12 + 3) = 1 step forward. A negative distance
    // steps back.
    QHash<QString, int> countsOf(SchedulesPage &page, int year, int month)
    {
        page.model()->setMode(SchedulesModel::Mode::Calendar);
        (void)loaded(page);
        const int step = (year * 12 + month) - (fixedNow.date().year() * 12 + fixedNow.date().month());
        // Going to the fixed day first gives the steps a known start, wherever an earlier call
        // left the calendar. Opening a date can lead to that day's list, so the calendar mode is
        // set again before stepping.
        page.model()->openCalendarDate(fixedNow.date());
        page.model()->setMode(SchedulesModel::Mode::Calendar);
        (void)loaded(page);
        for (int i = 0; i < std::abs(step); ++i) {
            // Each step is loaded before the next, so the counts returned at the end belong to the
            // month asked for.
            page.model()->changeCalendarMonth(step > 0 ? 1 : -1);
            (void)loaded(page);
        }
        return page.model()->scheduleCounts();
    }

private Q_SLOTS:
    // The order counts here: the settings folder is moved before anything reads settings, the
    // portal gets its clock before it starts, and the controller gets the address that start()
    // settled on. Pairing comes before login because the portal must know the computer first.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        m_portal.context().setClock([] { return fixedNow; });
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        m_controller = std::make_unique<SessionController>(
            SecurePairingStore(std::make_shared<MemorySecretBackend>()), sessionOptions);
        QVERIFY(runTask(m_controller->restore(), 10s).ok());
        const auto paired = runTask(m_controller->pairDevice(DemoSeed::clinicCode, DemoSeed::defaultIntegrationPassword,
                                                             m_portal.baseUrl().toString()),
                                    20s);
        // ok() tells that the task ended without an error, the value whether the answer was yes;
        // both are needed, here and for the login.
        QVERIFY(paired.ok() && *paired.value);
        const auto login = runTask(m_controller->login(DemoSeed::ownerNo, DemoSeed::defaultEmployeePassword), 20s);
        QVERIFY(login.ok() && *login.value);
    }

    // Goes through the dialog as a user would, then checks the saved plan three times over: in the
    // report, in the daily lists and in the calendar's counts. It leaves the patient's name and
    // number and the package's id in the members for the tests that follow.
    void aTwelveSessionPlanWithAHoliday()
    {
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        // The portal's seed may have April schedules of its own, so the counts are taken before
        // the plan and only the difference is checked afterwards.
        const QHash<QString, int> aprilBefore = countsOf(page, 2026, 4);
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        QVERIFY(loaded(page));

        QTest::mouseClick(page.findChild<QPushButton *>(u"recurringScheduleButton"_s), Qt::LeftButton);
        auto *dialog = static_cast<RecurringScheduleDialog *>(waitForTopLevel(u"recurringScheduleDialog"_s));
        QVERIFY(dialog);
        dialog->resize(1280, 860);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 10000);

        // The patient from the register, the service from the options.
        QTest::mouseClick(dialog->findChild<QWidget *>(u"patientField"_s), Qt::LeftButton);
        auto *patients = static_cast<PatientPicker *>(waitForTopLevel(u"schedulePatientPicker"_s));
        QVERIFY(patients);
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && !patients->rows().isEmpty(), 10000);
        m_patientName = patients->rows().first().value(u"nama_pasien"_s).toString();
        m_patientNo = patients->rows().first().value(u"no_rm"_s).toString();
        clickEntry(patients->list(), 0);
        QTRY_VERIFY(!dialog->findChild<TapField *>(u"patientField"_s)->value().isEmpty());

        QTest::mouseClick(dialog->findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QWidget *services = waitForTopLevel(u"servicePickerDialog"_s);
        QVERIFY(services);
        QTest::keyClicks(services->findChild<QLineEdit *>(u"searchInput"_s), u"PKKOMBO12"_s);
        // Looked up after the search text is typed, because filtering changes the indexes.
        const int serviceRow = pickOption(services, u"serviceList"_s, u"service_code"_s, u"PKKOMBO12"_s);
        QVERIFY(serviceRow >= 0);
        clickEntry(services->findChild<OptionList *>(u"serviceList"_s), serviceRow);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasContext() && !dialog->isContextLoading(), 10000);
        // The dialog starts with one slot, so the two addSlot() calls below make three, with
        // indexes 0 to 2. Weekdays are numbered as in QDate, 1 for Monday and 5 for Friday.
        QCOMPARE(dialog->pattern().size(), 1);
        QVERIFY(dialog->components().size() >= 2);

        // Monday, Wednesday and Friday at 18:00 with the speech therapist, from 30 March.
        dialog->setStartDate(QDate(2026, 3, 30));
        dialog->addSlot();
        dialog->addSlot();
        dialog->setSlotWeekday(0, 1);
        dialog->setSlotWeekday(1, 3);
        dialog->setSlotWeekday(2, 5);
        for (int i = 0; i < 3; ++i) {
            dialog->setSlotProvider(i, 1);
            dialog->setSlotTimes(i, QTime(18, 0), QTime(19, 0));
        }
        dialog->setSessions(u"0"_s, u"12"_s);
        QCOMPARE(dialog->summaryText(), u"Akan dibuat 12 sesi berikutnya, mulai dari sesi 1 sampai sesi 12."_s);
        // Each setter can start a new preview, so an idle dialog is not enough: the wait also asks
        // for 12 rows, which only the final settings give.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isPreviewLoading() && dialog->preview().rows.size() == 12, 15000);
        QCOMPARE(dialog->preview().shifted, 1);
        QCOMPARE(dialog->preview().clashes, 0);
        // The rows stand in order of their final dates: 30 March, then 1, 6, 8 and 10 April, which
        // puts the moved meeting at index 4. It takes the Friday that follows, so the plan needs
        // one evening more at its end and closes on 27 April, where without the holiday the
        // twelfth meeting would fall on 24 April.
        const PreviewRow moved = dialog->preview().rows.at(4);
        QCOMPARE(moved.session.date, QDate(2026, 4, 10));
        QCOMPARE(moved.session.plannedDate, QDate(2026, 4, 3));
        QCOMPARE(moved.holidayName, u"Wafat Yesus Kristus"_s);
        qInfo("preview of 12 sessions drawn in %lld ms after the portal's answers", dialog->lastPreviewMilliseconds());
        auto *table = dialog->findChild<QTableWidget *>(u"previewTable"_s);
        QCOMPARE(table->rowCount(), 12);
        QVERIFY(table->item(4, 3)->text().contains(u"Digeser dari 03 Apr 2026"_s));
        shot(dialog, u"recurring-01-preview"_s);

        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QWidget *report = waitForTopLevel(u"recurringResultDialog"_s);
        QVERIFY(report);
        const QString text = report->findChild<QLabel *>(u"resultMessage"_s)->text();
        QVERIFY2(text.startsWith(u"12 jadwal dibuat. Sesi 0 dilanjutkan sampai sesi 12."_s), qPrintable(text));
        QVERIFY2(text.contains(u"Periode: 30 Mar 2026 - 27 Apr 2026"_s), qPrintable(text));
        QVERIFY2(text.contains(u"1 jadwal yang jatuh pada tanggal merah"_s), qPrintable(text));
        // This sentence would mean that the saved dates differ from the ones previewed, so its
        // absence shows that the dialog and the portal reckon the holiday alike.
        QVERIFY2(!text.contains(u"Berbeda dari pratinjau"_s), qPrintable(text));
        // The later tests continue and archive this very package, so its id is kept as soon as the
        // plan is saved.
        m_packageId = dialog->savedData().value(u"patient_service_id"_s).toInteger();
        QVERIFY(m_packageId > 0);
        shot(report, u"recurring-02-report"_s);
        QTest::mouseClick(report->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"recurringScheduleDialog"_s), 10000);
        QVERIFY(loaded(page));

        // The twelve schedules in the daily lists, none on Good Friday.
        const QList<QDate> dates{{2026, 3, 30}, {2026, 4, 1},  {2026, 4, 6},  {2026, 4, 8},
                                 {2026, 4, 10}, {2026, 4, 13}, {2026, 4, 15}, {2026, 4, 17},
                                 {2026, 4, 20}, {2026, 4, 22}, {2026, 4, 24}, {2026, 4, 27}};
        // Each date must add exactly one evening of this patient. Adding up to 12 would not show a
        // date that lacks its meeting while another has two, but the two single days compared in
        // the calendar below narrow that down.
        int found = 0;
        for (const QDate &date : dates)
            found += patientRowsOn(page, date);
        QCOMPARE(found, 12);
        QCOMPARE(patientRowsOn(page, QDate(2026, 4, 3)), 0);
        const QHash<QString, int> april = countsOf(page, 2026, 4);
        // The holiday's count is unchanged, the Friday that took its meeting has one more, and so
        // has the last day, which is there only because of the move.
        QCOMPARE(april.value(u"2026-04-03"_s), aprilBefore.value(u"2026-04-03"_s));
        QCOMPARE(april.value(u"2026-04-10"_s), aprilBefore.value(u"2026-04-10"_s) + 1);
        QCOMPARE(april.value(u"2026-04-27"_s), aprilBefore.value(u"2026-04-27"_s) + 1);
        shot(&page, u"recurring-03-calendar-april"_s);
    }

    // Calls the entry point directly with a record built by hand, in place of the patient services
    // page. The record marks package 1 as completed, and its id leads the dialog to the pattern
    // saved by the test before. At the end the next package must exist in the database and wait
    // for validation.
    void continueThePackage()
    {
        QVERIFY(m_packageId > 0);
        QWidget host;
        host.resize(1300, 900);
        host.show();
        const QJsonObject record{{u"id"_s, m_packageId},
                                 {u"no_rm"_s, m_patientNo},
                                 {u"patient_name_snapshot"_s, m_patientName},
                                 {u"service_code"_s, u"PKKOMBO12"_s},
                                 {u"service_name"_s, u"Paket Kombinasi"_s},
                                 {u"package_no"_s, 1},
                                 {u"sessions_target"_s, 12},
                                 {u"status"_s, u"completed"_s}};
        // Empty while the dialog is open. This keeps "not finished yet" apart from a result of
        // false, which is what the wait near the end relies on.
        std::optional<bool> saved;
        // The entry point returns a task that ends when the dialog is done, so the test cannot
        // wait for it here: it has to work the dialog in the meantime. The callback is tied to
        // host and fills in the result once the task ends.
        QCoro::connect(openRecurringContinuation(&host, m_controller->api(), record), &host,
                       [&saved](bool result) { saved = result; });
        auto *dialog = static_cast<RecurringScheduleDialog *>(waitForTopLevel(u"recurringScheduleDialog"_s));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading() && dialog->hasContext(), 10000);
        QVERIFY(dialog->continuation());
        // The previous package has a plan, so its pattern is taken over and the slots need no
        // filling in, unlike in the first test.
        QVERIFY(dialog->reuseLocked());
        QCOMPARE(dialog->windowTitle(), u"Penjadwalan Paket Lanjutan"_s);
        // The previous pattern: three evenings with the same provider.
        QCOMPARE(dialog->pattern().size(), 3);
        QCOMPARE(dialog->pattern().at(2).weekday, 5);
        QCOMPARE(dialog->pattern().at(0).providerId, std::optional<qint64>(1));
        QCOMPARE(dialog->pattern().at(0).start, QTime(18, 0));
        // The date that the dialog proposes must be one of the pattern's own weekdays. It is then
        // replaced by Monday 4 May, a week after the last old evening on 27 April, so that the two
        // packages do not overlap.
        QVERIFY(QList<int>({1, 3, 5}).contains(dialog->startDate().dayOfWeek()));
        // The new package starts after the old one.
        dialog->setStartDate(QDate(2026, 5, 4));
        dialog->setSessions(u"0"_s, u"12"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isPreviewLoading() && dialog->preview().rows.size() == 12, 15000);
        shot(dialog, u"recurring-04-continuation"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QWidget *report = waitForTopLevel(u"recurringResultDialog"_s);
        QVERIFY2(report, qPrintable(dialog->errorMessage()));
        QCOMPARE(dialog->savedData().value(u"continuation_applied"_s).toBool(), true);
        QCOMPARE(dialog->savedData().value(u"package_no"_s).toInt(), 2);
        QTest::mouseClick(report->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 10000);
        QCOMPARE(*saved, true);
        const std::optional<QJsonObject> next = m_portal.database().row(
            u"SELECT * FROM patient_services WHERE previous_patient_service_id = ?"_s, {m_packageId});
        QVERIFY(next.has_value());
        // Continuing opens the next package but does not make it active; it still has to be
        // validated like a new one.
        QCOMPARE(next->value(u"status"_s).toString(), u"validation"_s);
    }

    // Archives the part of the first package that lies on or after 13 April and compares the April
    // counts before and after. The days before that date must keep their meetings, and so must the
    // new package in May.
    void archiveTheRestOfTheOldPackage()
    {
        QVERIFY(m_packageId > 0);
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        const QHash<QString, int> before = countsOf(page, 2026, 4);
        page.model()->setMode(SchedulesModel::Mode::Schedule);
        QVERIFY(loaded(page));

        BulkArchiveDialog dialog(m_controller->api(),
                                 {QJsonObject{{u"no_rm"_s, m_patientNo}, {u"patient_name_snapshot"_s, m_patientName}}},
                                 &page);
        // The dialog would otherwise reckon from the computer's date and not from the day the
        // portal is on. It is set before the dialog is shown.
        dialog.model()->setToday(fixedNow.date());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.model()->isLoading(), 10000);
        QCOMPARE(dialog.model()->errorMessage(), QString());
        QVERIFY(dialog.model()->serverVerified());
        // The old package from 13 April: the seven evenings left of it, to 27 April.
        dialog.model()->setSince(QDate(2026, 4, 13));
        int ticked = 0;
        for (int i = 0; i < dialog.list()->count(); ++i) {
            QListWidgetItem *item = dialog.list()->item(i);
            // Picks the plan's evenings by their text. The time alone would not do, because the
            // continued package also starts at 18:00; the month leaves its May meetings out.
            // Entries without a check box are passed over.
            if (item->text().contains(u"18:00"_s) && item->text().contains(u"Apr 2026"_s) &&
                (item->flags() & Qt::ItemIsUserCheckable)) {
                item->setCheckState(Qt::Checked);
                ++ticked;
            }
        }
        // The evenings are 13, 15, 17, 20, 22, 24 and 27 April. The model's selection is compared
        // as well, since that is what must follow the ticks for the archive to take them.
        QCOMPARE(ticked, 7);
        QCOMPARE(dialog.model()->selection().size(), 7);
        QTest::keyClicks(dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s), u"Sisa paket 1 setelah sesi 6, orang tua pindah jadwal"_s);
        shot(&dialog, u"recurring-05-bulk-archive"_s);
        QTest::mouseClick(dialog.archiveButton(), Qt::LeftButton);
        QWidget *question = waitForTopLevel(u"confirmDialog"_s);
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
        // The dialog is a local object and still exists after closing, so its result can be read:
        // Accepted tells a finished archive from one that was cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const QHash<QString, int> after = countsOf(page, 2026, 4);
        for (const QString &day : {u"2026-04-13"_s, u"2026-04-15"_s, u"2026-04-17"_s, u"2026-04-20"_s,
                                   u"2026-04-22"_s, u"2026-04-24"_s, u"2026-04-27"_s})
            QCOMPARE(after.value(day), before.value(day) - 1);
        QCOMPARE(patientRowsOn(page, QDate(2026, 4, 13)), 0);
        // 10 April lies before the chosen date, so the meeting moved there from Good Friday stays.
        QCOMPARE(patientRowsOn(page, QDate(2026, 4, 10)), 1);
    }

    // Takes two waiting-list entries through their two ways out: the first becomes a schedule, the
    // second is deleted with a reason. In both cases the entry must be gone from the list that the
    // page loads afterwards.
    void addScheduleAndDeleteWaitlistEntries()
    {
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        // Adds an entry through the dialogs: choose the patient, then the service, type a note and
        // save. It returns only after the dialog has closed and the page has loaded, so the new
        // entry can be looked up at once. The lambda returns nothing because QVERIFY leaves a
        // function with a plain return.
        const auto addEntry = [&](const QString &search, const QString &service, bool screenshot) {
            QTest::mouseClick(page.findChild<QPushButton *>(u"addWaitlistButton"_s), Qt::LeftButton);
            QWidget *dialog = waitForTopLevel(u"waitlistDialog"_s);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QPushButton *>(u"pickPatientButton"_s)->isVisible(), 10000);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickPatientButton"_s), Qt::LeftButton);
            auto *patients = static_cast<PatientPicker *>(waitForTopLevel(u"schedulePatientPicker"_s));
            QVERIFY(patients);
            QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading(), 10000);
            QTest::keyClicks(patients->findChild<QLineEdit *>(u"searchInput"_s), search);
            QTest::keyClick(patients->findChild<QLineEdit *>(u"searchInput"_s), Qt::Key_Return);
            // The search starts with the Return key. A patient number must leave exactly one row,
            // which makes row 0 the right patient to click.
            QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && patients->rows().size() == 1, 10000);
            clickEntry(patients->list(), 0);
            QTRY_VERIFY(dialog->findChild<QWidget *>(u"patientPanel"_s)->isVisible());
            QTest::mouseClick(dialog->findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
            QWidget *services = waitForTopLevel(u"servicePickerDialog"_s);
            QVERIFY(services);
            QTest::keyClicks(services->findChild<QLineEdit *>(u"searchInput"_s), service);
            const int row = pickOption(services, u"serviceList"_s, u"service_code"_s, service);
            QVERIFY(row >= 0);
            clickEntry(services->findChild<OptionList *>(u"serviceList"_s), row);
            QTRY_VERIFY(!dialog->findChild<TapField *>(u"serviceField"_s)->value().isEmpty());
            QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Bisa sore hari"_s);
            if (screenshot)
                shot(dialog, u"recurring-06-waitlist-dialog"_s);
            QTest::mouseClick(static_cast<ScheduleFormDialog *>(dialog)->saveButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"waitlistDialog"_s), 10000);
            QVERIFY(loaded(page));
        };
        // Searches the rows shown now by the patient's name and returns a copy, which stays usable
        // after the page loads again. Empty means that the patient has no entry there.
        const auto entryOf = [&](const QString &name) -> std::optional<QJsonObject> {
            for (const QJsonObject &row : page.model()->waitlistRows())
                if (row.value(u"patient_name_snapshot"_s).toString() == name)
                    return row;
            return std::nullopt;
        };

        // The register's patients 57 and 58 wait for nothing yet.
        const QString first = PatientsEndpoint::patientAt(m_portal.database(), 57)->value(u"nama_pasien"_s).toString();
        const QString second = PatientsEndpoint::patientAt(m_portal.database(), 58)->value(u"nama_pasien"_s).toString();
        // The numbers are used to search for the patients, the names to find their entries in the
        // waiting list.
        const QString firstNo = PatientsEndpoint::patientAt(m_portal.database(), 57)->value(u"no_rm"_s).toString();
        const QString secondNo = PatientsEndpoint::patientAt(m_portal.database(), 58)->value(u"no_rm"_s).toString();
        addEntry(firstNo, u"OT01"_s, true);
        // The page must show the waiting list after saving without being switched here, since
        // entryOf() reads its rows.
        QCOMPARE(page.model()->mode(), SchedulesModel::Mode::Waitlist);
        const std::optional<QJsonObject> waiting = entryOf(first);
        QVERIFY(waiting.has_value());
        QCOMPARE(waiting->value(u"notes"_s).toString(), u"Bisa sore hari"_s);
        shot(&page, u"recurring-07-waitlist"_s);

        // Scheduling it through the creation dialog takes it off the waiting list.
        page.runWaitlistAction(WaitlistAction::Schedule, *waiting);
        auto *schedule = static_cast<ScheduleFormDialog *>(waitForTopLevel(u"waitlistScheduleDialog"_s));
        QVERIFY(schedule);
        QTRY_VERIFY_WITH_TIMEOUT(!schedule->isLoading(), 10000);
        QTest::mouseClick(schedule->findChild<QWidget *>(u"providerField"_s), Qt::LeftButton);
        QWidget *providers = waitForTopLevel(u"providerPickerDialog"_s);
        QVERIFY(providers);
        QTest::keyClicks(providers->findChild<QLineEdit *>(u"searchInput"_s), u"Rizky"_s);
        clickEntry(providers->findChild<OptionList *>(u"providerList"_s), 0);
        QTRY_VERIFY(!schedule->findChild<TapField *>(u"providerField"_s)->value().isEmpty());
        // Both fields open the same kind of picker under the same name. Waiting for it to close
        // makes sure that the second round finds its own picker and not the one from the first.
        for (const auto &[name, time] : {std::pair{u"startInput"_s, QTime(18, 0)}, std::pair{u"endInput"_s, QTime(19, 0)}}) {
            QTest::mouseClick(schedule->findChild<QWidget *>(name), Qt::LeftButton);
            auto *timePicker = static_cast<TimePickerDialog *>(waitForTopLevel(u"timePickerDialog"_s));
            QVERIFY(timePicker);
            timePicker->editor()->setTime(time);
            QTest::mouseClick(timePicker->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
            QTRY_VERIFY(!visibleTopLevel(u"timePickerDialog"_s));
        }
        QTest::mouseClick(schedule->saveButton(), Qt::LeftButton);
        // The notice appears only when the chosen day is moved because of a holiday, so here null
        // is a normal answer, though it takes the full 10 seconds of waiting. The schedule dialog
        // is looked at only when a notice was found.
        if (QWidget *shift = waitForTopLevel(u"holidayShiftNotice"_s); shift && schedule->isVisible())
            QTest::mouseClick(shift->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"waitlistScheduleDialog"_s), 10000);
        QVERIFY(loaded(page));
        // Saving a schedule can leave the page in another mode, so the waiting list is asked for
        // again before looking for the entry.
        page.model()->setMode(SchedulesModel::Mode::Waitlist);
        QVERIFY(loaded(page));
        QVERIFY(!entryOf(first).has_value());

        // A second entry is deleted with a reason.
        addEntry(secondNo, u"TW01"_s, false);
        const std::optional<QJsonObject> other = entryOf(second);
        QVERIFY(other.has_value());
        page.runWaitlistAction(WaitlistAction::Delete, *other);
        auto *remove = static_cast<ScheduleFormDialog *>(waitForTopLevel(u"deleteWaitlistDialog"_s));
        QVERIFY(remove);
        // The first click is made without a reason on purpose. The refusal is compared at once,
        // without waiting, and the dialog stays open for the reason to be typed.
        QTest::mouseClick(remove->saveButton(), Qt::LeftButton);
        QCOMPARE(remove->errorMessage(), u"Alasan hapus inden wajib diisi."_s);
        QTest::keyClicks(remove->findChild<QPlainTextEdit *>(u"reasonInput"_s), u"Orang tua membatalkan"_s);
        shot(remove, u"recurring-08-waitlist-delete"_s);
        QTest::mouseClick(remove->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"deleteWaitlistDialog"_s), 10000);
        QVERIFY(loaded(page));
        QVERIFY(!entryOf(second).has_value());
    }

    // The Sunday setting is kept by the portal that the tests share, so it is switched on here,
    // seen in the full-screen calendar and switched off again at the end, leaving the next test
    // the state it found.
    void theFullScreenCalendarAndTheSundaySetting()
    {
        SchedulesPage page(m_controller->api(), [] { return fixedNow; });
        page.resize(1440, 900);
        page.show();
        QVERIFY(loaded(page));
        QCOMPARE(page.findChild<QPushButton *>(u"sundaySettingButton"_s)->text(), u"Minggu: Nonaktif"_s);

        // Sundays on, then the full-screen calendar says so.
        QTest::mouseClick(page.findChild<QPushButton *>(u"sundaySettingButton"_s), Qt::LeftButton);
        auto *settings = static_cast<ScheduleSettingsDialog *>(waitForTopLevel(u"scheduleSettingsDialog"_s));
        QVERIFY(settings);
        settings->findChild<QCheckBox *>(u"sundaySwitch"_s)->click();
        QVERIFY(settings->sundayEnabled());
        shot(settings, u"recurring-09-settings"_s);
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"scheduleSettingsDialog"_s), 10000);
        // The button changes only after the saved setting has come back to the page, which can be
        // later than the closing of the dialog, hence the second wait.
        QTRY_COMPARE_WITH_TIMEOUT(page.findChild<QPushButton *>(u"sundaySettingButton"_s)->text(), u"Minggu: Aktif"_s, 10000);

        page.model()->setMode(SchedulesModel::Mode::Calendar);
        QVERIFY(loaded(page));
        QTest::mouseClick(page.findChild<QPushButton *>(u"fullScreenButton"_s), Qt::LeftButton);
        auto *screen = static_cast<FullScreenScheduleCalendar *>(waitForTopLevel(u"fullScreenCalendar"_s));
        QVERIFY(screen);
        screen->resize(1440, 900);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        // A shown month is given by its first day, so March is 1 March even though today is the
        // 14th.
        QCOMPARE(screen->shownMonth(), QDate(2026, 3, 1));
        QVERIFY(screen->sundayEnabled());
        QCOMPARE(screen->findChild<QLabel *>(u"sundayBadge"_s)->text().trimmed(), u"Minggu Aktif"_s);
        QTest::mouseClick(screen->findChild<QPushButton *>(u"nextMonthButton"_s), Qt::LeftButton);
        // Both conditions are needed: the month may change before its data arrives, and the
        // calendar may still be idle just after the click.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->shownMonth() == QDate(2026, 4, 1), 10000);
        FullScreenGrid *grid = screen->grid();
        // The cells stretch with the window, but their proportions have to stay within these
        // limits.
        QVERIFY(grid->cellRatio() >= 0.72 && grid->cellRatio() <= 2.4);
        // Every cell inside the grid: nothing scrolls.
        QVERIFY(grid->rect().contains(grid->cellRect(int(grid->grid().cells.size()) - 1)));
        shot(screen, u"recurring-10-full-screen"_s);
        // A click on 10 April opens that day's list.
        int tenth = -1;
        for (int i = 0; i < grid->grid().cells.size(); ++i)
            if (grid->grid().cells.at(i).day == 10)
                tenth = i;
        QVERIFY(tenth >= 0);
        // The event goes to the grid itself, at the centre of the cell's rectangle. The click must
        // close the calendar, hand the date to the page behind it and switch that page from the
        // calendar to the day's list.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(tenth).center());
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"fullScreenCalendar"_s), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page.model()->day(), u"2026-04-10"_s, 10000);
        QCOMPARE(page.model()->mode(), SchedulesModel::Mode::Schedule);

        // Off again, as the clinic keeps it.
        QTest::mouseClick(page.findChild<QPushButton *>(u"sundaySettingButton"_s), Qt::LeftButton);
        settings = static_cast<ScheduleSettingsDialog *>(waitForTopLevel(u"scheduleSettingsDialog"_s));
        QVERIFY(settings);
        settings->setSundayEnabled(false);
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.findChild<QPushButton *>(u"sundaySettingButton"_s)->text(), u"Minggu: Nonaktif"_s, 10000);
    }

    // Its time is measured in bench/bench_recurring.cpp.
    void aFortyEightSessionPreviewIsWhole()
    {
        // Builds the dialog directly with the patient, service and start date filled in, so no
        // picker has to be opened. The patient comes from the first test.
        RecurringDialogInputs inputs;
        inputs.startDate = QDate(2026, 5, 4);
        inputs.sundayEnabled = false;
        inputs.patient = QJsonObject{{u"no_rm"_s, m_patientNo}, {u"nama_pasien"_s, m_patientName}};
        inputs.serviceCode = u"TW01"_s;
        RecurringScheduleDialog dialog(m_controller->api(), inputs);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading() && dialog.hasContext(), 10000);
        // One slot is there from the start, so counting from 1 adds five and makes six. They get
        // weekdays 1 to 6, Monday to Saturday; Sunday is left out because the inputs have it
        // switched off. At six meetings a week, 48 sessions take eight weeks before any holiday
        // moves.
        for (int i = 1; i < 6; ++i)
            dialog.addSlot();
        for (int i = 0; i < 6; ++i) {
            dialog.setSlotWeekday(i, i + 1);
            dialog.setSlotProvider(i, 2);
        }
        dialog.setSessions(u"0"_s, u"48"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPreviewLoading() && dialog.preview().rows.size() == 48, 15000);
        qInfo("preview of 48 sessions drawn in %lld ms after the portal's answers", dialog.lastPreviewMilliseconds());
        // The numbering must run from 1 to 48 over the whole preview, and the table must show as
        // many rows as the preview holds.
        QCOMPARE(dialog.preview().rows.first().session.sessionNo, 1);
        QCOMPARE(dialog.preview().rows.last().session.sessionNo, 48);
        QVERIFY(dialog.findChild<QTableWidget *>(u"previewTable"_s)->rowCount() == 48);
    }
};

QTEST_MAIN(TestEndToEndRecurring)
#include "test_e2e_recurring.moc"
