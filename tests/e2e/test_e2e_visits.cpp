// The front desk's road against the demo portal, through the real screens: pair the computer, log
// in as the front desk, find a patient, open the full record and the patient card, save the card
// as a PNG and read its QR code back with zbarimg as a scanner would; then on "Data Kunjungan"
// type that payload into the scan field at scanner speed with Enter, confirm the check-in with the
// patient's reminders, and find the visit at the top of the list; then a manual check-in. The
// catalogue and the certificates are opened by the owner. With NOLVARI_SHOTS_DIR set, every step
// is also saved there as a picture of the window.

#include "app/nolvari_zadeduduro_app.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/patients/patient_detail_dialog.h"
#include "pages/patients/patients_page.h"
#include "pages/services/services_page.h"
#include "pages/sktm/sktm_page.h"
#include "pages/visits/manual_patient_picker_dialog.h"
#include "pages/visits/rm_visit_registration_dialog.h"
#include "pages/visits/visits_page.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/fitted_table_view.h"
#include "ui/patient_card_dialog.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Gives the first visible window of that object name as a T. Null means either that none is shown
// yet or that the match is of another class, so a wrong T shows up as a timeout in the polling
// caller. qobject_cast needs T to be a QObject class with its own Q_OBJECT.
template<typename T = QWidget> T *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<T *>(widget);
    }
    return nullptr;
}

// A picture of the widget for a look by eye, when a folder for them is given.
void shot(QWidget *widget, const QString &name)
{
    // Read on each call; with the variable unset or empty nothing is written, so an ordinary run
    // leaves no pictures.
    const QString folder = qEnvironmentVariable("NOLVARI_SHOTS_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    // Lets pending layout and paint events run first, so the picture shows the state that the step
    // just reached.
    QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

// Needs zbarimg on the search path and returns one entry for each code found in the picture. --raw
// drops the symbology name in front of the data, so an entry can be compared with a payload as it
// is. If the program cannot be started or takes over 30 seconds, the marker text comes back and
// the comparison fails with a readable reason.
QStringList zbar(const QString &imagePath)
{
    QProcess process;
    process.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, imagePath});
    if (!process.waitForFinished(30000))
        return {u"<zbarimg did not finish>"_s};
    // zbarimg ends its output with a newline; skipping empty parts turns "payload\n" into one
    // entry instead of two.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Reads the notice through its accessible name. Without a notice the result is an empty string, so
// a caller can poll for a prefix before the notice exists.
QString noticeOf(QWidget *window)
{
    const QWidget *notice = window->findChild<QWidget *>(u"notice"_s);
    return notice ? notice->accessibleName() : QString();
}

} // namespace

// Both slots use the same portal, but each builds its own controller, secret backend and window,
// and so pairs as a new computer. Visits saved by one slot stay in the portal for the next, so
// visit totals are compared with a count taken within the slot and not with a fixed number.
class TestEndToEndVisits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    DemoPortal m_portal;

    // Replaces the content of the named field with real key events; a missing field fails with its
    // name in the message.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *input = root->findChild<QLineEdit *>(name);
        QVERIFY2(input, qPrintable(name));
        input->clear();
        QTest::keyClicks(input, text);
    }

    // Pairs a new computer and logs the employee in; the shell.
    void logIn(NolvariZadeduduroApp &root, SessionController &controller, const QString &employeeNo)
    {
        root.resize(1440, 900);
        root.show();
        // Callers pass a controller with an empty backend, so restoring ends without a pairing and
        // the pairing fields typed into next are on screen.
        QVERIFY(runTask(controller.restore(), 10s).ok());
        type(&root, u"clinicCodeInput"_s, DemoSeed::clinicCode);
        type(&root, u"integrationPasswordInput"_s, DemoSeed::defaultIntegrationPassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"pairButton"_s), Qt::LeftButton);
        // Pairing is still running when the click returns, so the login fields are filled only
        // after the Login screen has come up.
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        type(&root, u"employeeIdInput"_s, employeeNo);
        type(&root, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"loginButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Test mode moves the standard settings, data and cache locations away from the user's
        // own, but not the downloads folder, which is why the profile variable is changed as well.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath(u"settings"_s));
        // The card's picture goes to the downloads of this profile.
        qputenv("USERPROFILE", m_home.path().toUtf8());
        Theme::applyAppTheme(*qApp);
        DemoPortalOptions options;
        // The system picks a free port, and each slot reads the resulting address from baseUrl().
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
    }

    // Runs as one chain in which later steps use earlier results: the row found by the search
    // supplies the name expected in the confirmation, the code read from the saved card is what
    // gets typed as a scan, and the visit count taken before the scan is the base for both
    // check-ins.
    void frontDeskRoad()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal.baseUrl().toString();
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), options);
        NolvariZadeduduroApp root(&controller);
        logIn(root, controller, DemoSeed::frontDeskNo);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);
        // The front desk lands on the patients page right after login, so the page is taken from
        // the shell without a click in the navigation.
        QCOMPARE(shell->selectedKey(), u"patients"_s);

        // ---- find the patient and open the record ----------------------------------------------
        auto *patients = qobject_cast<PatientsPage *>(shell->currentPage());
        QVERIFY(patients);
        QTRY_VERIFY_WITH_TIMEOUT(!patients->model()->isLoading(), 10000);
        // This is the number of seeded patients, so a change to the seed has to be followed here.
        QCOMPARE(patients->model()->list().total, 60);
        shot(&root, u"01-patients"_s);
        auto *search = patients->findChild<QLineEdit *>(u"searchInput"_s);
        QTest::keyClicks(search, u"240005"_s);
        // Waits for the row count and not just for loading to stop: right after typing, the old
        // list may still be shown with no request under way, and that would pass as finished.
        QTRY_COMPARE_WITH_TIMEOUT(patients->model()->list().rows.size(), 1, 5000);
        QTRY_VERIFY(!patients->model()->isLoading());
        // A copy, because the patient's name is compared with the check-in dialog much later, when
        // the model may hold other rows.
        const QJsonObject row = patients->model()->list().rows.first();
        QCOMPARE(row.value(u"no_rm"_s).toString(), u"240005"_s);

        // The point has to fall on the single row that the search left, below the table's header,
        // so a change to header or row heights can break this step.
        QVERIFY(patients->openQuickMenuAt(
            {patients->table()->frameWidth() + 30, patients->table()->frameWidth() + 80}));
        QTRY_VERIFY(patients->quickMenu() && patients->quickMenu()->isVisible());
        // The action is triggered directly, so the step does not depend on where the entry sits in
        // the menu.
        patients->quickMenu()->findChild<QAction *>(u"detailAction"_s)->trigger();
        PatientDetailDialog *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = visibleTopLevel<PatientDetailDialog>(u"patientDetailDialog"_s)),
                                 10000);
        QVERIFY(!detail->record().value(u"no_identitas"_s).toString().isEmpty());
        // Shown at its largest size, so the picture holds as much of the record as the dialog can
        // show.
        detail->resize(PatientDetailDialog::maxWidth, PatientDetailDialog::maxHeight);
        shot(detail, u"02-patient-detail"_s);
        detail->accept();
        // The page has to be done with the detail dialog before the card is asked for.
        QTRY_VERIFY(!patients->model()->isOpeningDetail());

        // ---- the card, saved as a picture and read back -----------------------------------------
        QTest::mouseClick(patients->findChild<QPushButton *>(u"kipButton"_s), Qt::LeftButton);
        PatientKipDialog *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleTopLevel<PatientKipDialog>(u"patientKipDialog"_s)), 10000);
        QCOMPARE(card->identity().clinicId(), DemoSeed::clinicCode);
        shot(card, u"03-card-dialog"_s);
        QTest::mouseClick(card->findChild<QPushButton *>(u"savePngButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(noticeOf(card).startsWith(u"KIP PNG berhasil disimpan: "_s), 15000);
        // Cuts the fixed text off the notice and keeps the path, so "KIP PNG berhasil disimpan:
        // /x/KIP-240005.png" gives "/x/KIP-240005.png". The prefix has to match the one waited for
        // just above.
        const QString pngPath = noticeOf(card).mid(QStringLiteral("KIP PNG berhasil disimpan: ").size());
        QCOMPARE(QFileInfo(pngPath).fileName(), u"KIP-240005.png"_s);
        // Shows that the changed profile took effect and that the picture did not go to the real
        // user's downloads.
        QVERIFY(pngPath.startsWith(m_home.path()));
        const QStringList decoded = zbar(pngPath);
        // Comparing whole lists demands exactly one code in the picture as well as the right
        // content.
        QCOMPARE(decoded, QStringList{card->identity().digitalPayload()});
        // The scan below types what was read from the picture, not what the dialog holds, so a
        // card that prints wrongly cannot pass.
        const QString payload = decoded.first();
        // The fields are separated by bars: a fixed mark, the clinic code, the record number, then
        // the patient's own identifier, of which only the start is checked.
        QVERIFY(payload.startsWith(u"NV-KIP|NVR0001|240005|NV-PAT-"_s));
        // The dialog may still be busy when the notice appears, so it is closed only after that
        // has ended.
        QTRY_VERIFY(!card->isBusy());
        card->reject();
        QTRY_VERIFY(!patients->model()->isOpeningCard());

        // ---- the scan on the visits page ---------------------------------------------------------
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_visits"_s), Qt::LeftButton);
        auto *visits = qobject_cast<VisitsPage *>(shell->currentPage());
        QVERIFY(visits);
        QTRY_VERIFY_WITH_TIMEOUT(!visits->model()->isLoading(), 10000);
        // Taken once the list has loaded; the scan must raise it by one and the manual check-in by
        // one more.
        const qint64 visitsBefore = visits->model()->list().total;
        QLineEdit *scan = visits->scanInput();
        // The offscreen platform has no window manager to give the window back its activation
        // after a dialog; a desktop does it by itself.
        QApplication::setActiveWindow(&root);
        // The page must put the focus into the scan field by itself. The keys below go to
        // whichever widget has the focus, as a scanner's would, so a page that forgets the focus
        // fails here.
        QTRY_COMPARE(QApplication::focusWidget(), scan);

        // How fast the field takes a scanner's keys is measured in bench_visits_scan.
        QTest::keyClicks(QApplication::focusWidget(), payload);
        // Enter closes the payload and starts the lookup; the confirmation dialog is the answer to
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        RmVisitRegistrationDialog *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (confirm = visibleTopLevel<RmVisitRegistrationDialog>(u"visitRegistrationDialog"_s)), 10000);
        QCOMPARE(confirm->windowTitle(), u"Pendaftaran Kunjungan dari KIP"_s);
        QCOMPARE(confirm->findChild<QLabel *>(u"patientRecordNumber"_s)->text(), u"240005"_s);
        QCOMPARE(confirm->findChild<QLabel *>(u"patientName"_s)->text(),
                 row.value(u"nama_pasien"_s).toString());
        // These three boxes depend on what the seed holds for patient 240005, so changing that
        // patient's services can make them disappear. The warning for foreign cards must be
        // absent, because the card carries this clinic's own code.
        QVERIFY(confirm->findChild<QWidget *>(u"servicesBox"_s));
        QVERIFY(confirm->findChild<QWidget *>(u"serviceCardAtLimit"_s));
        QVERIFY(confirm->findChild<QWidget *>(u"sessionLimitBox"_s));
        QVERIFY(!confirm->findChild<QWidget *>(u"foreignCardWarning"_s));
        shot(confirm, u"04-check-in-confirmation"_s);
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"saveVisitButton"_s), Qt::LeftButton);
        // The message, the total and the first row are read without further waiting, so all of
        // them must be in place by the time the model stops being busy.
        QTRY_VERIFY_WITH_TIMEOUT(!visits->model()->isBusy(), 10000);
        QCOMPARE(visits->model()->scanMessage(),
                 u"Kunjungan berhasil dicatat ke Rekam Medis dari scan KIP pasien."_s);
        QCOMPARE(visits->model()->list().total, visitsBefore + 1);
        // The new visit is expected at the top of the list, so the first row is the one just
        // saved.
        const QJsonObject scanned = visits->model()->list().rows.first();
        QCOMPARE(scanned.value(u"no_rm"_s).toString(), u"240005"_s);
        QCOMPARE(scanned.value(u"source_label"_s).toString(), u"Zadeduduro \u00B7 KIP"_s);
        // The field must be empty and focused again, so that the next card can be scanned without
        // touching the mouse. The window's own focusWidget() is asked because it answers even
        // while the window is not active.
        QCOMPARE(scan->text(), QString());
        QTRY_COMPARE(root.focusWidget(), scan);
        shot(&root, u"05-visits-after-scan"_s);

        // ---- a manual check-in -------------------------------------------------------------------
        QTest::mouseClick(visits->findChild<QPushButton *>(u"manualVisitButton"_s), Qt::LeftButton);
        ManualPatientPickerDialog *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (picker = visibleTopLevel<ManualPatientPickerDialog>(u"manualPatientPicker"_s)), 10000);
        // The picker loads a first list on its own, and the search is typed only after that has
        // arrived.
        QTRY_VERIFY(!picker->isLoading());
        auto *pickerInput = picker->findChild<QLineEdit *>(u"pickerSearchInput"_s);
        QTest::keyClicks(pickerInput, u"240008"_s);
        QTest::keyClick(pickerInput, Qt::Key_Return);
        QTRY_VERIFY(!picker->isLoading());
        QCOMPARE(picker->rows().size(), 1);
        shot(picker, u"06-manual-picker"_s);
        auto *list = picker->findChild<QListWidget *>(u"pickerList"_s);
        // List items are not widgets, so the click goes to the viewport at the middle of the
        // rectangle in which the first item is drawn.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // The earlier confirmation had the same object name but is hidden by now, so the lookup
        // passes over it; the window title checked next tells the manual form from the scanned
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(
            (confirm = visibleTopLevel<RmVisitRegistrationDialog>(u"visitRegistrationDialog"_s)), 10000);
        QCOMPARE(confirm->windowTitle(), u"Input Kunjungan Manual"_s);
        // This box comes from the seeded data of patient 240008, which is why that record number
        // is used for the manual check-in.
        QVERIFY(confirm->findChild<QWidget *>(u"overdueBox"_s));
        shot(confirm, u"07-manual-confirmation"_s);
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"saveVisitButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visits->model()->isBusy(), 10000);
        QCOMPARE(visits->model()->scanMessage(), u"Kunjungan pasien berhasil dicatat ke Rekam Medis."_s);
        QCOMPARE(visits->model()->list().rows.first().value(u"no_rm"_s).toString(), u"240008"_s);
        // One visit from the scan and one entered by hand: a count of 12 before would have to be
        // 14 now.
        QCOMPARE(visits->model()->list().total, visitsBefore + 2);

        // ---- the certificates, which the front desk may read ------------------------------------
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_sktm"_s), Qt::LeftButton);
        // The page is read right after the click, so the shell has to switch pages within the
        // click itself; if another page is current, the cast gives null.
        auto *sktm = qobject_cast<SktmPage *>(shell->currentPage());
        QVERIFY(sktm);
        QTRY_VERIFY_WITH_TIMEOUT(!sktm->model()->isLoading(), 10000);
        // The count follows the seeded certificates and has to change with them.
        QCOMPARE(sktm->model()->total(), 8);
        shot(&root, u"08-sktm"_s);
    }

    // Logs in as the owner, whose menu leads to the services page, and needs nothing that the
    // front desk slot left in the portal.
    void ownerReadsTheCatalogue()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal.baseUrl().toString();
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), options);
        NolvariZadeduduroApp root(&controller);
        logIn(root, controller, DemoSeed::ownerNo);
        auto *shell = root.findChild<MainShell *>();
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_services"_s), Qt::LeftButton);
        auto *services = qobject_cast<ServicesPage *>(shell->currentPage());
        QVERIFY(services);
        QTRY_VERIFY_WITH_TIMEOUT(!services->model()->isLoading(), 10000);
        // The size of the seeded catalogue, read only after loading has ended, since an unfinished
        // list would give a smaller number.
        QCOMPARE(services->model()->services().size(), 15);
        shot(&root, u"09-services"_s);
    }
};

// Creates the QApplication that the widgets need and runs initTestCase before the other slots, so
// the portal is up when they begin.
QTEST_MAIN(TestEndToEndVisits)
#include "test_e2e_visits.moc"
