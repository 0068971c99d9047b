/*
 * Walks the application's own window through pairing, login, logout and pairing reset against a
 * portal that the test object owns. initTestCase has to start that portal first, because
 * newController reads its address for each controller it builds. Those controllers share one
 * in-memory secret backend, so a later one finds what an earlier one stored, just as the next
 * start of the program would. Requests finish some time after the click that began them, so the
 * steps poll with the QTRY macros before they touch the next screen.
 */
#include "app/nolvari_zadeduduro_app.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/metric_card.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The road of a working day's start: pair the computer, log in, log out, log in again, and reset
// the pairing, all by driving the real screens against the demo portal.
class TestEndToEndSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    DemoPortal m_portal;
    // Outlives the controllers, which are locals of the test slot, and its entries are read
    // directly at the end to prove that the reset removed them.
    std::shared_ptr<MemorySecretBackend> m_backend = std::make_shared<MemorySecretBackend>();

    // Returns a controller that has read nothing yet: the caller runs restore() before relying on
    // isPaired(), session() or the screen. The address comes from the running portal because no
    // fixed port is configured.
    std::unique_ptr<SessionController> newController()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal.baseUrl().toString();
        return std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
    }

    // Enters the text as key events, so the field reacts as it would to a user. The clear()
    // matters for the integration password, which is filled twice: without it the right password
    // would be appended to "salah". A failed QVERIFY2 returns from this helper only, not from the
    // test slot that called it.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *input = root->findChild<QLineEdit *>(name);
        QVERIFY2(input, qPrintable(name));
        input->clear();
        QTest::keyClicks(input, text);
    }

    // Waits for the Login screen first, since the pairing or logout before it may still be under
    // way when this is called, and returns after the Shell screen has appeared or a wait has
    // failed.
    static void logIn(NolvariZadeduduroApp &root, const QString &employeeNo)
    {
        QTRY_COMPARE(root.currentScreen(), NolvariZadeduduroApp::Screen::Login);
        type(&root, u"employeeIdInput"_s, employeeNo);
        type(&root, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"loginButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // setPath does not affect QSettings objects that already exist, so it runs before any
        // controller or window is built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        DemoPortalOptions options;
        // Port 0 lets the system choose a free port, so a port already in use cannot stop the
        // test; baseUrl() gives the address afterwards.
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
    }

    void pairLogInLogOutAndReset()
    {
        auto controller = newController();
        NolvariZadeduduroApp root(controller.get());
        root.resize(1280, 800);
        root.show();
        // An empty backend is not an error: restore() succeeds and the lack of a pairing shows
        // only as the Pairing screen.
        QVERIFY(runTask(controller->restore(), 10s).ok());
        QCOMPARE(root.currentScreen(), NolvariZadeduduroApp::Screen::Pairing);

        // A wrong integration password is refused with the portal's message.
        type(&root, u"clinicCodeInput"_s, u"nvr0001"_s);
        type(&root, u"integrationPasswordInput"_s, u"salah"_s);
        // Enter in the password field must submit the form too; the successful attempt below uses
        // the button, so both ways are covered.
        QTest::keyClick(root.findChild<QLineEdit *>(u"integrationPasswordInput"_s), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(root.findChild<QLabel *>(u"errorBox"_s)->text(),
                                  u"ID Klinik atau Password Integrasi tidak sesuai."_s, 10000);

        // Only the password is typed again, so the clinic code has to survive the refusal in its
        // field.
        type(&root, u"integrationPasswordInput"_s, DemoSeed::defaultIntegrationPassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"pairButton"_s), Qt::LeftButton);
        logIn(root, DemoSeed::cashierNo);

        auto *shell = root.findChild<MainShell *>();
        QStringList labels;
        for (const NavItem &item : shell->visibleItems())
            labels.append(item.label);
        // The whole list is compared in order, so adding, renaming or moving an item that a
        // cashier sees fails here.
        QCOMPARE(labels, (QStringList{u"Dashboard"_s, u"Shift Kasir"_s, u"Kasir / Transaksi"_s, u"Tagihan"_s,
                                      u"Riwayat Transaksi"_s, u"Data Pasien"_s, u"Data SKTM"_s,
                                      u"Informasi Aplikasi"_s}));
        // The code was typed as "nvr0001", so the capitals here also show that its case does not
        // matter when pairing.
        QCOMPARE(root.findChild<QLabel *>(u"clinicChipText"_s)->text().endsWith(u"NVR0001"_s), true);
        // The dashboard shows the portal's own figures: the seeded patients are counted.
        QTRY_VERIFY_WITH_TIMEOUT(root.findChild<MetricCard *>(u"patientsCard"_s), 10000);
        // The card must exist before value() is called on it, and its figure may arrive later
        // still, hence two waits. The expected count is read from the portal's database, so it
        // follows the seed.
        QTRY_COMPARE_WITH_TIMEOUT(root.findChild<MetricCard *>(u"patientsCard"_s)->value(),
                                  QString::number(m_portal.database().count(u"patients"_s)), 10000);

        QTest::mouseClick(root.findChild<QToolButton *>(u"logoutButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        QVERIFY(!controller->session());
        logIn(root, DemoSeed::cashierNo);

        // The next start of the program finds the pairing and asks for a login.
        {
            // The first controller is still logged in while this one starts on the same backend.
            // It must find the pairing but no session, and with no error text the answer is a
            // plain Login screen.
            auto restarted = newController();
            QVERIFY(runTask(restarted->restore(), 10s).ok());
            QVERIFY(restarted->isPaired());
            QVERIFY(!restarted->session());
            QCOMPARE(restarted->errorText(), QString());
            QCOMPARE(NolvariZadeduduroApp::screenFor(*restarted), NolvariZadeduduroApp::Screen::Login);
        }

        QTest::mouseClick(root.findChild<QToolButton *>(u"logoutButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        QTest::mouseClick(root.findChild<QPushButton *>(u"resetPairingButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Pairing, 10000);
        QCOMPARE(root.findChild<QLineEdit *>(u"serverInput"_s)->text(), m_portal.baseUrl().toString());
        // The reset has to delete the stored secrets as well as change the screen; a leftover
        // entry would fail here.
        QVERIFY(m_backend->entries.isEmpty());

        auto afterReset = newController();
        QVERIFY(runTask(afterReset->restore(), 10s).ok());
        QCOMPARE(NolvariZadeduduroApp::screenFor(*afterReset), NolvariZadeduduroApp::Screen::Pairing);
    }
};

// The generated .moc is included below because the Q_OBJECT class is defined in this .cpp and not
// in a header.
QTEST_MAIN(TestEndToEndSession)
#include "test_e2e_session.moc"
