/*
 * Drives the real root widget and session controller against a scripted portal and an in-memory
 * secret store, from start-up through pairing and login to the shell and its menu. A test first
 * puts stored state and portal answers in place, then starts the program through one of the
 * helpers, and finally checks the current screen, child widgets found by object name and the
 * requests the portal recorded. Stored state has two halves, the clinic in QSettings and the token
 * in the secret backend, and which of them is present decides where start-up leads. Portal,
 * backend, controller and root are made anew for the tests, so nothing carries over between them.
 */
#include "app/nolvari_zadeduduro_app.h"
#include "app/startup_filter.h"
#include "core/session/session_controller.h"
#include "screens/auth_layout.h"
#include "screens/main_shell.h"
#include "screens/navigation.h"
#include "support/memory_secret_backend.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// QSettings cannot be copied; the returned temporary is built directly in the caller, and each
// call opens its own object on the same stored values.
QSettings prefs()
{
    return QSettings(u"NOLVARI"_s, u"Zadeduduro System"_s);
}

QJsonObject clinicJson()
{
    return {{u"id"_s, 7}, {u"clinic_code"_s, u"NVR0001"_s}, {u"clinic_name"_s, u"Klinik Uji"_s}};
}

// The full name starts with a small letter on purpose of the shell test, which expects the user's
// initial as a capital S.
QJsonObject loginAnswer(const QStringList &permissions)
{
    return {{u"access_token"_s, u"employee-token"_s},
            {u"clinic"_s, clinicJson()},
            {u"employee"_s, QJsonObject{{u"employee_no"_s, u"26181"_s}, {u"full_name"_s, u"sari Kasir"_s}}},
            {u"access"_s,
             QJsonObject{{u"role_label"_s, u"Kasir"_s}, {u"permissions"_s, QJsonArray::fromStringList(permissions)}}}};
}

QStringList labelsOf(const QList<NavItem> &items)
{
    QStringList labels;
    for (const NavItem &item : items)
        labels.append(item.label);
    return labels;
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // root goes before the controller it points to. The backend is shared because the pairing
    // store is handed it too, while the tests go on changing its entries and delays.
    std::unique_ptr<ScriptedPortal> m_portal;
    std::shared_ptr<MemorySecretBackend> m_backend;
    std::unique_ptr<SessionController> m_controller;
    std::unique_ptr<NolvariZadeduduroApp> m_root;

    // Writes only the half of a pairing that lives in the settings. Without storeToken() beside
    // it, the program finds a clinic whose token is missing.
    void storeClinic()
    {
        QSettings p = prefs();
        p.setValue(u"ms_base_url"_s, m_portal->baseUrl());
        p.setValue(u"ms_paired_clinic"_s, QString::fromUtf8(QJsonDocument(clinicJson()).toJson()));
    }

    void storeToken() { m_backend->entries.insert(u"nolvari.ms.pairing.token.v1"_s, u"pairing-token"_s); }

    // Start-up as the program does it: the root is made while the protected store, which
    // answers after `readDelay`, is being read; the returned task ends with the reading.
    QCoro::Task<void> startWhileTheStoreReads(std::chrono::milliseconds readDelay)
    {
        m_backend->readDelay = readDelay;
        SessionController::Options options;
        options.defaultServerUrl = m_portal->baseUrl();
        m_controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
        // A QCoro task starts running when it is called, so the read is already under way when the
        // root is made on the next line. The delay or gate must therefore be set on the backend
        // before this point.
        QCoro::Task<void> restoring = m_controller->restoreStored();
        m_root = std::make_unique<NolvariZadeduduroApp>(m_controller.get());
        return restoring;
    }

    // Unlike startWhileTheStoreReads(), this shows the window at once and runs the whole restore
    // to its end, so the caller continues on a settled screen: pairing or login.
    void startApp(bool paired)
    {
        if (paired) {
            storeClinic();
            storeToken();
            m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s,
                            ScriptedAnswer::json(QJsonObject{{u"clinic"_s, clinicJson()}}));
        }
        SessionController::Options options;
        options.defaultServerUrl = m_portal->baseUrl();
        // Kept well below the 10 s given to the restore, so that a portal that stays silent is
        // reported by the controller before the test's own wait runs out.
        options.apiOptions.responseStartTimeout = 3s;
        m_controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
        m_root = std::make_unique<NolvariZadeduduroApp>(m_controller.get());
        m_root->resize(1280, 800);
        m_root->show();
        QVERIFY(runTask(m_controller->restore(), 10s).ok());
    }

    // Searches the whole tree below the root and gives null when no widget has both the name and
    // the type. Screens come and go, so look a widget up again after a change of screen instead of
    // keeping the pointer.
    template<typename T>
    T *child(const QString &name) const
    {
        return m_root->findChild<T *>(name);
    }

    // Calls the controller directly rather than filling in the login form, because the tests that
    // use it are about the shell. The permissions end up in the scripted answer and so decide the
    // menu.
    void logIn(const QStringList &permissions)
    {
        startApp(true);
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s, ScriptedAnswer::json(loginAnswer(permissions)));
        QVERIFY(runTask(m_controller->login(u"26181"_s, u"pw"_s)).ok());
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Shell);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // Has to come before the first QSettings object is made, since a changed path does not
        // affect objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
    }

    // The settings outlive a single test, so they are cleared here; the new portal has no recorded
    // requests and the new backend no entries.
    void init()
    {
        prefs().clear();
        m_portal = std::make_unique<ScriptedPortal>();
        m_backend = std::make_shared<MemorySecretBackend>();
    }

    void cleanup()
    {
        // The root holds a plain pointer to the controller and must be gone before it.
        m_root.reset();
        m_controller.reset();
    }

    void knownKeyboardErrorIsFiltered_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dropped");
        const QString sentence = u"Attempted to send a key down event when no keys are in keysPressed"_s;
        // The sentence is wrapped in a prefix and a full stop here, so the filter has to find it
        // inside a longer text. The other rows each break one condition, the library or the
        // sentence, and must be let through.
        QTest::newRow("known") << u"services library"_s << u"Assertion: "_s + sentence + u"."_s << true;
        QTest::newRow("other library") << u"widgets library"_s << sentence << false;
        QTest::newRow("other text") << u"services library"_s << u"Something else"_s << false;
        QTest::newRow("no library") << QString() << sentence << false;
    }
    void knownKeyboardErrorIsFiltered()
    {
        QFETCH(QString, library);
        QFETCH(QString, text);
        QFETCH(bool, dropped);
        QCOMPARE(isKnownWindowsKeyboardDesync(library, text), dropped);
    }

    // No restore is run, so the root has no reason to leave the splash until the controller is
    // told of a failure. The reason passed in then appears behind the fixed Indonesian
    // introduction.
    void rootFollowsTheControllerOnly()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal->baseUrl();
        m_controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
        m_root = std::make_unique<NolvariZadeduduroApp>(m_controller.get());
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Splash);
        // The splash is made only when the window shows before the store has answered.
        QVERIFY(!child<QWidget>(u"splash"_s));
        m_root->show();
        QVERIFY(child<QWidget>(u"splash"_s));
        QVERIFY(child<QWidget>(u"splash"_s)->isVisible());
        // A restore that throws still ends on the pairing screen with the message.
        m_controller->recoverFromStartupFailure(u"berkas rusak"_s);
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Pairing);
        QTRY_COMPARE(child<QLabel>(u"errorBox"_s)->text(), u"Inisialisasi penyimpanan gagal: berkas rusak"_s);
    }

    // While the store is read, the screen it will most likely lead to is built, and the window
    // first shows with it: that screen is what the person sees first, and it is ready for input.
    void startUpShowsThePreparedScreenOnce_data()
    {
        QTest::addColumn<bool>("clinicStored");
        QTest::addColumn<bool>("tokenStored");
        QTest::addColumn<NolvariZadeduduroApp::Screen>("screen");
        QTest::addColumn<bool>("guessedRight");
        QTest::newRow("paired") << true << true << NolvariZadeduduroApp::Screen::Login << true;
        QTest::newRow("never paired") << false << false << NolvariZadeduduroApp::Screen::Pairing << true;
        // The stored clinic makes the root prepare the login screen, but the store then turns out
        // to have no token, so pairing is shown instead and the prepared widget is not the current
        // one.
        QTest::newRow("token lost") << true << false << NolvariZadeduduroApp::Screen::Pairing << false;
    }
    void startUpShowsThePreparedScreenOnce()
    {
        QFETCH(bool, clinicStored);
        QFETCH(bool, tokenStored);
        QFETCH(NolvariZadeduduroApp::Screen, screen);
        QFETCH(bool, guessedRight);
        if (clinicStored)
            storeClinic();
        if (tokenStored)
            storeToken();
        // The 150 ms keep the store unanswered while the checks below look at a window that is
        // built but still hidden.
        QCoro::Task<void> restoring = startWhileTheStoreReads(150ms);
        // The spy is attached before the window is told to show, so that an early signal is
        // counted as well.
        QSignalSpy ready(m_root.get(), &NolvariZadeduduroApp::readyForInput);
        m_root->showWhenRestored();
        // The guess can rest on the clinic alone, because the settings are readable at once while
        // the token is still being fetched.
        QWidget *prepared = child<QWidget>(clinicStored ? u"loginScreen"_s : u"pairingScreen"_s);
        QVERIFY(prepared);
        QVERIFY(!m_root->isVisible());

        QVERIFY(runTask(std::move(restoring), 5s).ok());
        QCOMPARE(m_root->currentScreen(), screen);
        QVERIFY(m_root->isVisible());
        // Comparing the pointers proves that the prepared widget itself is shown, not a second one
        // of the same kind built afterwards.
        QCOMPARE(m_root->currentWidget() == prepared, guessedRight);
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!child<QWidget>(u"splash"_s));
        // Start-up asks nothing of the portal before the screen takes input.
        QVERIFY(m_portal->requests().isEmpty());
    }

    // A store that takes long (a keyring asking for its password) gets the window with the
    // splash, which gives way to the prepared screen once the store has answered.
    void slowStoreShowsTheSplashMeanwhile()
    {
        storeClinic();
        storeToken();
        // The store answers only when the test lets it.
        auto keyring = std::make_shared<AnswerGate>();
        // The gate must be in place before the start, since the read begins inside
        // startWhileTheStoreReads().
        m_backend->readGate = keyring;
        QCoro::Task<void> restoring = startWhileTheStoreReads(0ms);
        QSignalSpy ready(m_root.get(), &NolvariZadeduduroApp::readyForInput);
        m_root->showWhenRestored();
        // Nothing has opened the gate yet, so the window can only have appeared because the root
        // stopped waiting for the store.
        QTRY_VERIFY(m_root->isVisible());
        QVERIFY(child<QWidget>(u"splash"_s));
        QVERIFY(child<QWidget>(u"splash"_s)->isVisible());
        // The login screen is already built at this point but stays behind the splash, and
        // readiness is not announced for it yet.
        QVERIFY(!child<QWidget>(u"loginScreen"_s)->isVisible());
        QCOMPARE(ready.count(), 0);

        keyring->open();
        QVERIFY(runTask(std::move(restoring), 5s).ok());
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Login);
        QVERIFY(child<QWidget>(u"loginScreen"_s)->isVisible());
        QTRY_COMPARE(ready.count(), 1);
        // Waits instead of checking at once, as the splash may outlive the change of screen by a
        // few turns of the event loop.
        QTRY_VERIFY(!child<QWidget>(u"splash"_s));
    }

    // Only the password is filled in; the clinic code stays empty. Return must then neither start
    // a pairing nor show an error.
    void pairingIgnoresIncompleteInput()
    {
        startApp(false);
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Pairing);
        auto *password = child<QLineEdit>(u"integrationPasswordInput"_s);
        QCOMPARE(child<QLineEdit>(u"serverInput"_s)->text(), m_portal->baseUrl());
        password->setText(u"rahasia"_s);
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(!m_controller->busy()); // no pairing on its way
        QVERIFY(m_portal->requests().isEmpty());
        QVERIFY(child<QLabel>(u"errorBox"_s)->isHidden());
    }

    // The answer is held back for 400 ms so that the busy state lasts long enough to be seen
    // before the login screen replaces the form.
    void pairingShowsBusyThenLogin()
    {
        startApp(false);
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s,
                         ScriptedAnswer::json(QJsonObject{{u"access_token"_s, u"t"_s}, {u"clinic"_s, clinicJson()}})
                             .withDelay(400ms));
        auto *code = child<QLineEdit>(u"clinicCodeInput"_s);
        // Typed key by key, as a person would, to show that small letters become capitals in the
        // field.
        QTest::keyClicks(code, u"nvr0001"_s);
        QCOMPARE(code->text(), u"NVR0001"_s);
        child<QLineEdit>(u"integrationPasswordInput"_s)->setText(u"pw"_s);
        auto *button = child<BusyButton>(u"pairButton"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(m_controller->busy());
        QCOMPARE(button->text(), u"Menghubungkan..."_s);
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Login);
        // A single request shows that the one click paired once and that reaching the login screen
        // asked nothing more of the portal.
        QCOMPARE(m_portal->requests().size(), 1);
        QCOMPARE(child<QLabel>(u"pairedClinicName"_s)->text(), u"KLINIK UJI"_s);
    }

    // The error code in the 401 answer must come out as a readable sentence, and the button must
    // return to its idle text and be enabled so that the person can try again.
    void pairingErrorShowsInTheBox()
    {
        startApp(false);
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s,
                         ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"invalid_clinic_credentials"_s}}, 401));
        child<QLineEdit>(u"clinicCodeInput"_s)->setText(u"NVR0001"_s);
        child<QLineEdit>(u"integrationPasswordInput"_s)->setText(u"salah"_s);
        QTest::keyClick(child<QLineEdit>(u"integrationPasswordInput"_s), Qt::Key_Return);
        QTRY_VERIFY(!child<QLabel>(u"errorBox"_s)->isHidden());
        QCOMPARE(child<QLabel>(u"errorBox"_s)->text(), u"ID Klinik atau Password Integrasi tidak sesuai."_s);
        QCOMPARE(child<BusyButton>(u"pairButton"_s)->text(), u"Hubungkan Perangkat"_s);
        QVERIFY(child<BusyButton>(u"pairButton"_s)->isEnabled());
    }

    // At 800 pixels wide the brand side gives way, at 1280 it returns. The typed code must survive
    // both changes, which it would not if the form were built anew for each layout.
    void narrowWindowKeepsTypedInput()
    {
        startApp(false);
        auto *layout = m_root->findChild<AuthLayout *>();
        QTRY_VERIFY(layout->showsBrand());
        child<QLineEdit>(u"clinicCodeInput"_s)->setText(u"NVR0042"_s);
        m_root->resize(800, 700);
        QTRY_VERIFY(!layout->showsBrand());
        m_root->resize(1280, 800);
        QTRY_VERIFY(layout->showsBrand());
        QCOMPARE(child<QLineEdit>(u"clinicCodeInput"_s)->text(), u"NVR0042"_s);
    }

    void passwordVisibilityToggles()
    {
        startApp(false);
        auto *password = child<QLineEdit>(u"integrationPasswordInput"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The toggle is an action belonging to the line edit, so it is searched for below the
        // field and triggered without a mouse click.
        auto *toggle = password->findChild<QAction *>(u"passwordVisibilityToggle"_s);
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    // A refused pairing token is no ordinary login error: the employee cannot mend it by typing
    // again, so the program leaves the login screen and explains itself on the pairing screen.
    void loginWithInvalidPairingReturnsToPairing()
    {
        startApp(true);
        QCOMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Login);
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s,
                         ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"invalid_pairing_token"_s}}, 401));
        child<QLineEdit>(u"employeeIdInput"_s)->setText(u"26181"_s);
        auto *password = child<QLineEdit>(u"passwordInput"_s);
        QTest::keyClick(password, Qt::Key_Return); // empty password: nothing happens
        QVERIFY(!m_controller->busy()); // no login on its way
        QVERIFY(m_portal->requestsTo(u"/api/v1/auth/employee-login.php"_s).isEmpty());
        password->setText(u"pw"_s);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Pairing);
        QTRY_COMPARE(child<QLabel>(u"errorBox"_s)->text(),
                     u"Pairing perangkat sudah tidak valid. Hubungkan ulang perangkat ke Vevozivi Reruvo."_s);
        // The address field keeps the stored server address.
        QCOMPARE(child<QLineEdit>(u"serverInput"_s)->text(), m_portal->baseUrl());
    }

    void menuFollowsPermissions_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("labels");
        // Labels are compared in order. The front desk row shows that the order is the menu's own:
        // visits is granted last, yet its entry stands between the two that patients brings.
        QTest::newRow("transactions without reports")
            << QStringList{u"dashboard"_s, u"transactions"_s, u"payments"_s}
            << QStringList{u"Dashboard"_s, u"Shift Kasir"_s, u"Kasir / Transaksi"_s, u"Riwayat Transaksi"_s,
                           u"Informasi Aplikasi"_s};
        QTest::newRow("transactions with reports")
            << QStringList{u"transactions"_s, u"reports"_s, u"payments"_s}
            << QStringList{u"Shift Kasir"_s, u"Kasir / Transaksi"_s, u"Riwayat Transaksi"_s, u"Pengeluaran Klinik"_s};
        QTest::newRow("patients only") << QStringList{u"patients"_s} << QStringList{u"Data Pasien"_s, u"Data SKTM"_s};
        QTest::newRow("front desk") << QStringList{u"patients"_s, u"visits"_s}
                                    << QStringList{u"Data Pasien"_s, u"Data Kunjungan"_s, u"Data SKTM"_s};
        QTest::newRow("hyphen is not underscore")
            << QStringList{u"patient-services"_s} << QStringList{};
        QTest::newRow("case sensitive") << QStringList{u"Dashboard"_s} << QStringList{};
    }
    void menuFollowsPermissions()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, labels);
        // Only the permissions are filled in, because the menu is worked out from the session
        // alone, without a window or a portal.
        ZadeduduroSession session;
        session.permissions = permissions;
        QCOMPARE(labelsOf(visibleNavItems(session)), labels);
    }

    void shellOpensOnFirstPermittedEntryUnderOneHeading()
    {
        logIn({u"patients"_s});
        auto *shell = m_root->findChild<MainShell *>();
        QCOMPARE(shell->selectedKey(), u"patients"_s);
        QCOMPARE(child<QLabel>(u"topBarTitle"_s)->text(), u"Data Pasien"_s);
        const auto headings = m_root->findChildren<QLabel *>(u"navGroup"_s);
        // The patients permission brings two entries, Data Pasien and Data SKTM, and both share
        // this one heading.
        QCOMPARE(headings.size(), 1);
        QCOMPARE(headings.first()->text(), u"DATA MASTER"_s);
        QCOMPARE(child<QLabel>(u"clinicChipText"_s)->text(), u"Klinik Uji \u00B7 NVR0001"_s);
        QCOMPARE(child<QLabel>(u"userInitial"_s)->text(), u"S"_s);
    }

    void switchingEntriesBuildsPagesAfresh()
    {
        logIn({u"dashboard"_s, u"transactions"_s, u"invoices"_s});
        auto *shell = m_root->findChild<MainShell *>();
        shell->select(u"cashier"_s);
        // A QPointer turns null once its widget is deleted, which lets the test tell a kept page
        // from a replaced one.
        QPointer<QWidget> firstCashier = shell->currentPage();
        // The entry on show chosen again keeps its page (and a sale half rung up on it).
        shell->select(u"cashier"_s);
        // Without this, a page released through deleteLater() would still exist here and the next
        // check would pass wrongly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // a page let go is gone now
        QVERIFY(!firstCashier.isNull());
        QCOMPARE(shell->currentPage(), firstCashier.data());
        shell->select(u"invoices"_s);
        QCOMPARE(child<QLabel>(u"topBarTitle"_s)->text(), u"Tagihan"_s);
        shell->select(u"cashier"_s);
        // The old page's deletion is checked rather than its address, since a new page might be
        // allocated in the same place.
        QTRY_VERIFY(firstCashier.isNull());
        QVERIFY(shell->currentPage() != nullptr);
        QCOMPARE(shell->selectedKey(), u"cashier"_s);
        // Controller notifications do not disturb the chosen entry.
        Q_EMIT m_controller->changed();
        // The same pointer means the shell was left standing; one built anew would have opened on
        // its first entry and lost the choice.
        QCOMPARE(m_root->findChild<MainShell *>(), shell);
        QCOMPARE(shell->selectedKey(), u"cashier"_s);
    }

    // An employee without permissions still gets a shell, with a note in place of a menu, so that
    // the way out remains reachable.
    void noPermissionStillOffersLogout()
    {
        logIn({});
        auto *shell = m_root->findChild<MainShell *>();
        QVERIFY(shell->visibleItems().isEmpty());
        QVERIFY(child<QLabel>(u"noMenuNote"_s));
        QVERIFY(shell->currentPage());
        m_portal->onPost(u"/api/v1/auth/employee-logout.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        QTest::mouseClick(child<QToolButton>(u"logoutButton"_s), Qt::LeftButton);
        // Logging out ends the employee's session but not the device's pairing, hence the login
        // screen and not the pairing one.
        QTRY_COMPARE(m_root->currentScreen(), NolvariZadeduduroApp::Screen::Login);
        QVERIFY(!m_controller->session());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestScreens)
#include "test_screens.moc"
