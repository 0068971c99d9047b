/*
 * Drives the whole application window against a demo portal running in the same process, once to
 * check how its controls are named and once to make a sale with simulated keys. The first walk
 * clicks buttons and calls the page model directly, collecting naming faults in a shared list that
 * it reports at its end. The second sends keys to whatever has the focus and checks the focus, the
 * cart and the portal's database on the way. Both tests share one portal, but each builds its own
 * controller and window with an empty secret store, so each begins at pairing.
 */
#include "app/nolvari_zadeduduro_app.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/change_confirm_dialog.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "pages/cashier_shift/cashier_shift_page.h"
#include "screens/main_shell.h"
#include "support/accessibility_audit.h"
#include "support/keyboard.h"
#include "support/memory_secret_backend.h"
#include "support/recording_print_service.h"
#include "support/task_runner.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/theme.h"
#include "ui/wheel_guard.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Finds a dialog by object name among the application's top-level widgets. It returns null while
// the dialog is missing or hidden, so a QTRY check can call it again and again until the dialog
// appears or, negated, until it has gone.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The same search by type, for dialogs that have a class of their own. The cast also accepts
// subclasses of T, and the first visible match wins, so a walk that opens several dialogs of one
// type must wait for the old one to go before it looks for the next.
template<typename T> T *visibleWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

} // namespace

// The counter day as a screen-reader user and a keyboard user meet it, against the demo portal:
// every screen and dialog of the road names each of its controls, and a sale goes from the
// patient to the recorded checkout with keys alone, each key going where the focus is.
class TestEndToEndKeyboardSale : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Started once in initTestCase and used by both tests, so a test that counts records has to
    // compare with a count taken beforehand and not with a fixed number.
    DemoPortal m_portal;
    // Installed as the current print service before the first test and taken out after the last
    // one; this member keeps the object alive in between.
    std::shared_ptr<RecordingPrintService> m_printer = std::make_shared<RecordingPrintService>();

    // Filled by audit() and emptied in cleanup() after each test, so faults from one test can't
    // show up in another.
    QStringList m_faults;

    // Notes the faults of the window that is on screen now; the walk reports them all at its end.
    void audit(const QWidget *window, const char *where)
    {
        // A missing window becomes a fault of its own and does not end the test, so the screens
        // after it are still looked at.
        if (!window) {
            m_faults.append(QString::fromLatin1(where) + u": not on screen"_s);
            return;
        }
        // Each fault is prefixed with the place it was found: a fault "x" noted while auditing the
        // login screen is listed as "login: x".
        for (const QString &fault : accessibility::faults(*window))
            m_faults.append(QString::fromLatin1(where) + u": "_s + fault);
    }

    // Fills a field by its object name whether or not it has the focus, since the key events go
    // straight to that widget. Only the first walk may use it; the keyboard test has to go through
    // keyboard::type, which depends on the focus.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *input = root->findChild<QLineEdit *>(name);
        // On a missing field this marks the test as failed and returns from this helper only; the
        // calling test function runs on.
        QVERIFY2(input, qPrintable(name));
        // Emptied first, so that a value already in the field does not end up in front of the
        // typed text.
        input->clear();
        QTest::keyClicks(input, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // Test mode and the temporary settings directory are set before any window or controller
        // exists, because QSettings::setPath has no effect on QSettings objects created earlier.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // The theme and the wheel guard are applied to the application object, so they are in
        // place for the windows of both tests.
        Theme::applyAppTheme(*qApp);
        WheelGuard::install(*qApp);
        PrintService::setCurrent(m_printer);
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        // The tests ask the portal for its address through baseUrl() once it has started, so no
        // port is written into them. If the start fails, no test function runs.
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
    }

    void cleanupTestCase() { PrintService::setCurrent(nullptr); }

    void cleanup()
    {
        // A failed check leaves the walk before its closing report, which would lose the faults
        // collected up to that point; they are printed here instead. A test that passes prints
        // nothing.
        if (QTest::currentTestFailed() && !m_faults.isEmpty())
            qWarning("%s", qPrintable(u"Faults noted so far:\n"_s + m_faults.join(u"\n"_s)));
        m_faults.clear();
    }

    // Pairing, login, the shell with its menu, the shift page and its dialogs, the cashier page
    // with its pickers, settings, installment and confirmation dialogs, the success dialog, the
    // previews and the close report: no control a screen reader cannot name.
    void everyScreenOfTheCounterDayNamesItsControls()
    {
        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        // A fresh in-memory secret backend holds no pairing, which is why restore() has to end on
        // the pairing screen. The controller is declared before the window that points to it, so
        // it is destroyed after the window.
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), sessionOptions);
        NolvariZadeduduroApp root(&controller);
        root.resize(1366, 900);
        root.show();
        QVERIFY(runTask(controller.restore(), 10s).ok());
        QCOMPARE(root.currentScreen(), NolvariZadeduduroApp::Screen::Pairing);
        audit(&root, "pairing");
        type(&root, u"clinicCodeInput"_s, DemoSeed::clinicCode);
        type(&root, u"integrationPasswordInput"_s, DemoSeed::defaultIntegrationPassword);
        root.findChild<QPushButton *>(u"pairButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        audit(&root, "login");
        type(&root, u"employeeIdInput"_s, DemoSeed::ownerNo);
        type(&root, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        root.findChild<QPushButton *>(u"loginButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);
        audit(&root, "shell");

        // The shift page, locked, and its open dialog.
        shell->select(u"cashier-shift"_s);
        auto *shiftPage = qobject_cast<CashierShiftPage *>(shell->currentPage());
        QVERIFY(shiftPage);
        QTRY_VERIFY_WITH_TIMEOUT(!shiftPage->isLoading(), 10000);
        audit(&root, "shift page, locked");
        shiftPage->findChild<QPushButton *>(u"openShiftButton"_s)->click();
        QWidget *openDialog = nullptr;
        // The assignment sits inside the polled condition, so the pointer is refreshed at each
        // attempt and holds the visible dialog once the wait succeeds. The same pattern is used
        // for the other dialogs.
        QTRY_VERIFY_WITH_TIMEOUT((openDialog = visibleTopLevel(u"openShiftDialog"_s)), 10000);
        audit(openDialog, "open shift dialog");
        type(openDialog, u"employeeNoInput"_s, DemoSeed::ownerNo);
        type(openDialog, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        type(openDialog, u"openingCashInput"_s, u"300000"_s);
        openDialog->findChild<QPushButton *>(u"openShiftConfirmButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s) &&
                                     shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s)->isVisible(),
                                 10000);
        audit(&root, "shift page, open");

        // The cashier page with a patient, two services and two payment lines.
        shell->select(u"cashier"_s);
        auto *page = qobject_cast<CashierPage *>(shell->currentPage());
        QVERIFY(page);
        // The model's services are read by index further down, so the service list must have
        // finished loading before the walk goes on.
        QTRY_VERIFY_WITH_TIMEOUT(page->cashierCanTransact() && !page->isLoadingServices(), 10000);
        audit(&root, "cashier page, empty");
        page->findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY((services = visibleWindow<ServicePickerDialog>()) != nullptr);
        audit(services, "service picker");
        // Only the look of the picker matters here, so it is declined, and the wait after it makes
        // sure it has gone before the page is used again.
        services->reject();
        QTRY_VERIFY(!visibleWindow<ServicePickerDialog>());

        // The patient and the services go in through the model to reach a filled page quickly; the
        // keyboard test covers picking them by hand.
        page->model()->choosePatient(QJsonObject{{u"no_rm"_s, u"240004"_s}, {u"nama_pasien"_s, u"Salsa Kusuma"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoadingContext(), 10000);
        page->model()->addService(page->model()->services().at(0));
        page->model()->addService(page->model()->services().at(1));
        // Both conditions are needed: a quote may already be there from the first service while
        // the one that includes the second is still being calculated.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCalculating() && page->quote(), 10000);
        page->model()->addPayment();
        audit(&root, "cashier page, a sale with two payment lines");

        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        PatientPickerDialog *patients = nullptr;
        // Waits for rows as well as for the dialog, so that the audit covers the list entries and
        // not just an empty picker.
        QTRY_VERIFY_WITH_TIMEOUT((patients = visibleWindow<PatientPickerDialog>()) && !patients->isLoading() &&
                                     !patients->rows().isEmpty(),
                                 10000);
        audit(patients, "patient picker");
        patients->reject();
        QTRY_VERIFY(!visibleWindow<PatientPickerDialog>());

        page->findChild<QPushButton *>(u"cashierSettingsButton"_s)->click();
        PointSettingsDialog *settings = nullptr;
        QTRY_VERIFY((settings = visibleWindow<PointSettingsDialog>()) != nullptr);
        audit(settings, "cashier settings");
        settings->reject();
        QTRY_VERIFY(!visibleWindow<PointSettingsDialog>());

        page->model()->removePayment(1);
        page->findChild<QPushButton *>(u"installmentButton"_s)->click();
        audit(&root, "cashier page, installment");
        page->findChild<QPushButton *>(u"dueDateButton"_s)->click();
        DueDateDialog *due = nullptr;
        QTRY_VERIFY((due = visibleWindow<DueDateDialog>()) != nullptr);
        audit(due, "due date");
        due->reject();
        QTRY_VERIFY(!visibleWindow<DueDateDialog>());
        // Back to full payment, so that the checkouts below are not made as installments.
        page->findChild<QPushButton *>(u"fullPaymentButton"_s)->click();

        // A slip in the cash asks first; then the sale, its documents and the success dialog.
        page->model()->editPaymentAmount(0, u"900.000.000"_s);
        page->findChild<QPushButton *>(u"checkoutButton"_s)->click();
        ChangeConfirmDialog *change = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((change = visibleWindow<ChangeConfirmDialog>()) != nullptr, 10000);
        audit(change, "change confirmation");
        // Declining must leave the sale uncompleted, with the cart intact, because the same cart
        // is checked out again below.
        change->reject();
        QTRY_VERIFY(!visibleWindow<ChangeConfirmDialog>());
        QCoreApplication::processEvents(); // the declined checkout ends from the event loop
        // Pays exactly the displayed total, which leaves no change, so the checkout goes through
        // to the success dialog without asking again.
        page->model()->editPaymentAmount(0, Cashier::totalAsAmount(page->model()->displayedTotal()));
        page->findChild<QPushButton *>(u"checkoutButton"_s)->click();
        CheckoutSuccessDialog *success = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((success = visibleWindow<CheckoutSuccessDialog>()) != nullptr,
                                  qPrintable(page->pageMessage()), 10000);
        audit(success, "checkout success");
        success->findChild<QPushButton *>(u"printReceiptButton"_s)->click();
        PdfPreviewDialog *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleWindow<PdfPreviewDialog>()) && !preview->pdf().isEmpty(), 10000);
        audit(preview, "receipt preview");
        preview->reject();
        // The preview must be gone before the walk goes on, as the close report is later found by
        // the same dialog type and a leftover receipt would be taken for it.
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        success->findChild<QPushButton *>(u"doneButton"_s)->click();
        // The success dialog stays open behind the preview; finishing it is what empties the cart.
        QTRY_VERIFY(page->cart().isEmpty());

        // Closing the shift with a difference, and its report.
        shell->select(u"cashier-shift"_s);
        shiftPage = qobject_cast<CashierShiftPage *>(shell->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(!shiftPage->isLoading(), 10000);
        audit(&root, "shift page with history");
        shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s)->click();
        QWidget *closeDialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((closeDialog = visibleTopLevel(u"closeShiftDialog"_s)), 10000);
        // 250000 is less than the 300000 the shift was opened with, so the count can't match. The
        // amount is typed before the audit so that the dialog is checked in its filled state.
        type(closeDialog, u"closingCashInput"_s, u"250000"_s);
        audit(closeDialog, "close shift dialog");
        closeDialog->findChild<QPushButton *>(u"closeShiftConfirmButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleWindow<PdfPreviewDialog>()) && !preview->pdf().isEmpty(), 15000);
        audit(preview, "close report preview");
        preview->reject();
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        audit(&root, "shift page, closed");
        // The one place where collected faults fail the test, so a single run lists the faults of
        // all the audited screens together.
        QVERIFY2(m_faults.isEmpty(), qPrintable(u"\n"_s + m_faults.join(u"\n"_s)));
    }

    // A cashier who uses no mouse: pairs and logs in, moves through the menu with the arrow keys,
    // opens the shift with F9, and sells a service from the patient (F2) and the service (F3) to
    // the checkout (F9). Every key goes to the widget that has the focus.
    void aSaleFromPatientToCheckoutWithTheKeyboardAlone()
    {
        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), sessionOptions);
        NolvariZadeduduroApp root(&controller);
        root.resize(1366, 900);
        root.show();
        // Qt reports a focus widget only while one of its windows is active. The test therefore
        // activates each window it is about to type into, and the main window again after a dialog
        // closes.
        QVERIFY(keyboard::activate(&root));
        QVERIFY(runTask(controller.restore(), 10s).ok());
        QTRY_COMPARE(root.currentScreen(), NolvariZadeduduroApp::Screen::Pairing);

        // Pairing and login: the first field has the focus, Tab goes on, Enter sends.
        QTRY_VERIFY(root.findChild<QWidget *>(u"integrationPasswordInput"_s)->isVisible());
        // Polled because the focus arrives through the event loop after the screen is shown. After
        // a Tab press a plain comparison is enough, since the key is handled at once.
        QTRY_COMPARE(QApplication::focusWidget(), root.findChild<QWidget *>(u"clinicCodeInput"_s));
        keyboard::type(DemoSeed::clinicCode);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), root.findChild<QWidget *>(u"integrationPasswordInput"_s));
        keyboard::type(DemoSeed::defaultIntegrationPassword);
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        QTRY_VERIFY(root.findChild<QWidget *>(u"passwordInput"_s) &&
                    root.findChild<QWidget *>(u"passwordInput"_s)->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), root.findChild<QWidget *>(u"employeeIdInput"_s));
        keyboard::type(DemoSeed::cashierNo);
        keyboard::press(Qt::Key_Tab);
        keyboard::type(DemoSeed::defaultEmployeePassword);
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);

        // The menu: the chosen entry has the focus; Down twice and Enter open "Shift Kasir".
        QTRY_COMPARE(QApplication::focusWidget(), shell->findChild<QWidget *>(u"nav_dashboard"_s));
        keyboard::press(Qt::Key_Down);
        // The arrow key moves the focus between entries; the page is checked only after Return has
        // been pressed on the focused entry.
        QCOMPARE(QApplication::focusWidget(), shell->findChild<QWidget *>(u"nav_cashier-shift"_s));
        keyboard::press(Qt::Key_Return);
        QCOMPARE(shell->selectedKey(), u"cashier-shift"_s);
        auto *shiftPage = qobject_cast<CashierShiftPage *>(shell->currentPage());
        QVERIFY(shiftPage);
        QTRY_VERIFY_WITH_TIMEOUT(!shiftPage->isLoading() && shiftPage->findChild<QPushButton *>(u"openShiftButton"_s) &&
                                     shiftPage->findChild<QPushButton *>(u"openShiftButton"_s)->isVisible(),
                                 10000);
        // The shortcut has to be discoverable, so the button's tooltip must mention the key that
        // is pressed next.
        QVERIFY(shiftPage->findChild<QPushButton *>(u"openShiftButton"_s)->toolTip().contains(u"F9"_s));

        // F9 opens the shift's dialog; its fields are filled and sent with keys.
        keyboard::press(Qt::Key_F9);
        QWidget *openDialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((openDialog = visibleTopLevel(u"openShiftDialog"_s)), 10000);
        QVERIFY(keyboard::activate(openDialog));
        QCOMPARE(QApplication::focusWidget(), openDialog->findChild<QWidget *>(u"employeeNoInput"_s));
        keyboard::type(DemoSeed::cashierNo);
        keyboard::press(Qt::Key_Tab);
        keyboard::type(DemoSeed::defaultEmployeePassword);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), openDialog->findChild<QWidget *>(u"openingCashInput"_s));
        keyboard::type(u"400000"_s);
        keyboard::press(Qt::Key_Return);
        // Waits for the dialog to disappear before handing the focus back; a refused opening that
        // kept the dialog up would fail here.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"openShiftDialog"_s), 10000);
        // The window manager gives the main window back once the dialog is gone.
        QVERIFY(keyboard::activate(&root));
        QTRY_VERIFY_WITH_TIMEOUT(shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s) &&
                                     shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s)->isVisible(),
                                 10000);

        // Back in the menu (the focus came back to its entry): Down and Enter open the cashier.
        QTRY_COMPARE(QApplication::focusWidget(), shell->findChild<QWidget *>(u"nav_cashier-shift"_s));
        // This relies on the cashier entry coming right after the shift entry in the menu, so
        // reordering the menu breaks the test here.
        keyboard::press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shell->findChild<QWidget *>(u"nav_cashier"_s));
        keyboard::press(Qt::Key_Return);
        auto *page = qobject_cast<CashierPage *>(shell->currentPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->cashierCanTransact() && !page->isLoadingServices(), 10000);

        // F2: the patient picker; the search has the focus, Enter searches, Down and Enter pick.
        keyboard::press(Qt::Key_F2);
        PatientPickerDialog *patients = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((patients = visibleWindow<PatientPickerDialog>()) && !patients->isLoading(), 10000);
        QVERIFY(keyboard::activate(patients));
        QCOMPARE(QApplication::focusWidget(), patients->findChild<QWidget *>(u"searchInput"_s));
        keyboard::type(u"240015"_s);
        keyboard::press(Qt::Key_Return);
        // Requires exactly one row, so the Down and Enter that follow can only pick patient
        // 240015.
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && patients->rows().size() == 1, 10000);
        // The row is read with its record number.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(patients->findChild<PickerList *>());
        QVERIFY(list && list->childCount() > 0);
        QVERIFY2(list->child(0)->text(QAccessible::Name).contains(u"RM 240015"_s),
                 qPrintable(list->child(0)->text(QAccessible::Name)));
        keyboard::press(Qt::Key_Down);
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(page->patientNoRm(), u"240015"_s, 5000);
        QVERIFY(keyboard::activate(&root));

        // F3: the service picker; the code typed in full and Enter add it.
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoadingContext(), 10000);
        keyboard::press(Qt::Key_F3);
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((services = visibleWindow<ServicePickerDialog>()) != nullptr, 10000);
        QVERIFY(keyboard::activate(services));
        keyboard::type(u"FT01"_s);
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(page->cart().size(), 1, 5000);
        QVERIFY(keyboard::activate(&root));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCalculating() && page->quote(), 10000);
        // Read only after the calculation has settled, because the amount received and the
        // expected change are both worked out from this total.
        const double total = page->quote()->value(u"grand_total"_s).toDouble();
        QVERIFY(total > 0);

        // The money: Tab to the first amount and type what was received, with change.
        QLineEdit *amount = page->paymentPanel()->amountInput(0);
        QVERIFY(keyboard::tabTo(amount, 120));
        // Rounds up to the next multiple of 50000 strictly above the total, so there is always
        // some change and never more than 50000. A total of 120000 gives 120000 / 50000 = 2, then
        // 3 * 50000 = 150000; an exact 150000 gives 200000.
        const qint64 received = (qint64(total) / 50000 + 1) * 50000;
        keyboard::type(QString::number(received));
        // The line must hold exactly the typed digits, so an amount that was there before has to
        // be replaced and not added to.
        QCOMPARE(page->paymentLines().first().amount, QString::number(received));

        // F9: the checkout; the recorded sale is shown and Escape closes it.
        const qsizetype payments = m_portal.database().count(u"payments"_s);
        keyboard::press(Qt::Key_F9);
        CheckoutSuccessDialog *success = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((success = visibleWindow<CheckoutSuccessDialog>()) != nullptr,
                                  qPrintable(page->pageMessage()), 10000);
        // Looks in the portal's own database, so the test proves that one payment was recorded and
        // not merely that a dialog appeared.
        QCOMPARE(m_portal.database().count(u"payments"_s), payments + 1);
        QCOMPARE(success->data().value(u"no_rm"_s).toString(), u"240015"_s);
        // With a total of 120000 and 150000 received, the recorded change has to be 30000.
        QCOMPARE(success->data().value(u"change_amount"_s).toDouble(), double(received) - total);
        QVERIFY(keyboard::activate(success));
        keyboard::press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(page->cart().isEmpty(), 5000);
        // Closing the dialog empties the cart but keeps the patient chosen.
        QCOMPARE(page->patientNoRm(), u"240015"_s);
    }
};

// Supplies main() with the application object that initTestCase reaches through qApp. The include
// after it brings in the meta-object code, which a Q_OBJECT class defined in a source file needs.
QTEST_MAIN(TestEndToEndKeyboardSale)
#include "test_e2e_keyboard_sale.moc"
