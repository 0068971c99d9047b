/*
 * Tests the settings page on top of a real SessionController that talks to a portal scripted by
 * the test. Before each test the preferences are cleared and the portal and the secret store are
 * made anew; loggedIn() then writes a pairing, restores it and logs an employee in, so the page
 * opens on a live session. The tests read the page through widgets found by object name, and judge
 * a click by the requests the portal recorded and by what is left in the secret store. loggedIn()
 * empties the request record last, so the counts in the tests leave out its own traffic.
 */
#include "core/session/session_controller.h"
#include "pages/settings/settings_page.h"
#include "support/memory_secret_backend.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// loggedIn() puts the pairing token into the backend under this key. It has to be the key the
// pairing store reads, or restore() would find no token.
const QString tokenKey = u"nolvari.ms.pairing.token.v1"_s;
const QString loginPath = u"/api/v1/auth/employee-login.php"_s;
const QString employeeLogoutPath = u"/api/v1/auth/employee-logout.php"_s;
const QString clinicLogoutPath = u"/api/v1/auth/clinic-logout.php"_s;

// Opens a new QSettings on each call. QSettings::setPath() reaches only objects created after it,
// so no call may come before initTestCase() has pointed the path at the temporary folder.
// QSettings cannot be copied; returning it works because the object is built directly in the
// caller.
QSettings prefs()
{
    return QSettings(u"NOLVARI"_s, u"Zadeduduro System"_s);
}

// The stored pairing, the clinic-session answer and the login answer all take the clinic from
// here, so the three cannot disagree about its id, code or name.
QJsonObject clinicJson()
{
    return {{u"id"_s, 7},
            {u"clinic_code"_s, u"NVR0001"_s},
            {u"clinic_name"_s, u"Klinik Tumbuh Kembang Nolvari"_s}};
}

QJsonObject loginAnswer(const QString &unit, const QJsonArray &permissions)
{
    return {{u"ok"_s, true},
            {u"access_token"_s, u"employee-token"_s},
            {u"clinic"_s, clinicJson()},
            {u"employee"_s, QJsonObject{{u"employee_no"_s, u"2618100007"_s},
                                        {u"full_name"_s, u"Sari Wulandari"_s},
                                        {u"unit_name"_s, unit}}},
            {u"access"_s, QJsonObject{{u"role_label"_s, u"Kasir"_s}, {u"permissions"_s, permissions}}}};
}

// The order counts: showsPairingAndUser() expects the pills in exactly this sequence.
const QJsonArray cashierPermissions{u"dashboard"_s, u"transactions"_s, u"invoices"_s, u"payments"_s,
                                    u"patients"_s,  u"schedules"_s,    u"visits"_s,   u"reports"_s};

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<ScriptedPortal> m_portal;
    // Shared, because the controller's pairing store works on the same backend while the tests
    // look into its entries to see whether the token is still there.
    std::shared_ptr<MemorySecretBackend> m_backend;

    // A device paired with the scripted portal and an employee logged in with the given answer.
    std::unique_ptr<SessionController> loggedIn(const QJsonObject &login)
    {
        // The pairing has two halves, the address and clinic in the preferences and the token in
        // the secret backend. Both must be in place before restore() runs, and sync() writes the
        // first half out before the controller is built.
        QSettings p = prefs();
        p.setValue(u"ms_base_url"_s, m_portal->baseUrl());
        p.setValue(u"ms_paired_clinic"_s, QString::fromUtf8(QJsonDocument(clinicJson()).toJson()));
        p.sync();
        m_backend->entries.insert(tokenKey, u"pairing-token"_s);
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"clinic"_s, clinicJson()}}));
        m_portal->onPost(loginPath, ScriptedAnswer::json(login));

        SessionController::Options options;
        options.defaultServerUrl = m_portal->baseUrl();
        options.apiOptions.responseStartTimeout = 3s;
        auto controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
        // QVERIFY returns without a value when it fails, so it cannot stand in a function that
        // returns a pointer. qFatal() ends the whole test program instead.
        if (!runTask(controller->restore(), 10s).ok())
            qFatal("restore did not finish");
        const auto result = runTask(controller->login(u"2618100007"_s, u"rahasia"_s), 10s);
        // The value is read only once ok() holds. A login that ran to its end can still have been
        // refused, which is what the second half catches.
        if (!result.ok() || !*result.value)
            qFatal("login failed: %s", qPrintable(controller->errorText()));
        // Drops what restore() and login() sent. The tests that expect no request, one or two rely
        // on this.
        m_portal->clearRequests();
        return controller;
    }

    // The page gets a plain pointer and does not own the controller. The tests declare the
    // controller before the page, so the page is destroyed first.
    static std::unique_ptr<SettingsPage> openPage(SessionController *controller)
    {
        auto page = std::make_unique<SettingsPage>(controller);
        page->resize(1280, 800);
        page->show();
        return page;
    }

    // A label that is not found gives "<missing>", so the comparison fails with a readable text
    // instead of a crash on a null pointer.
    static QString value(const SettingsPage &page, const QString &name)
    {
        const auto *label = page.findChild<QLabel *>(name);
        return label ? label->text() : u"<missing>"_s;
    }

    static QStringList pillLabels(const SettingsPage &page)
    {
        QStringList labels;
        const auto *area = page.findChild<QWidget *>(u"permissionPills"_s);
        // Children in creation order, which is the order of the session's keys.
        for (const QObject *child : area->children()) {
            if (const auto *pill = qobject_cast<const StatusPill *>(child))
                labels << pill->label();
        }
        return labels;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance()));
    }

    void init()
    {
        // The preferences outlive a test in the temporary folder, unlike the portal and the
        // backend, which are replaced as objects. Without this a pairing from the test before
        // would still be there.
        prefs().clear();
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_backend = std::make_shared<MemorySecretBackend>();
    }

    void showsPairingAndUser()
    {
        auto controller = loggedIn(loginAnswer(u"Front Office"_s, cashierPermissions));
        auto page = openPage(controller.get());

        QCOMPARE(value(*page, u"serverValue"_s), m_portal->baseUrl());
        QCOMPARE(value(*page, u"deviceStatusValue"_s), u"TERHUBUNG"_s);
        QCOMPARE(value(*page, u"clinicValue"_s), u"Klinik Tumbuh Kembang Nolvari \u00B7 NVR0001"_s);
        QCOMPARE(value(*page, u"userValue"_s), u"Sari Wulandari \u00B7 2618100007"_s);
        QCOMPARE(value(*page, u"roleValue"_s), u"Kasir"_s);
        QCOMPARE(value(*page, u"unitValue"_s), u"Front Office"_s);
        QCOMPARE(value(*page, u"versionValue"_s), QStringLiteral(NOLVARI_VERSION));

        QStringList expected;
        for (const QJsonValue &key : cashierPermissions)
            expected << key.toString();
        QCOMPARE(pillLabels(*page), expected);
        // This goes through the pills of the whole page, while pillLabels() looks only at the
        // direct children of the permission area.
        for (const StatusPill *pill : page->findChildren<StatusPill *>())
            QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(false, false));
        // Reading the page asks the portal nothing: a request of the test's own, sent now, is
        // the first the portal sees.
        QVERIFY(m_portal->requests().isEmpty());
        // Only finished is checked and not ok(), since no answer is scripted for this path and it
        // is enough that the request reached the portal.
        QVERIFY(runTask(ApiClient(m_portal->baseUrl(), {}).get(u"/probe"_s), 10s).finished);
        QCOMPARE(m_portal->requests().size(), 1);
        QCOMPARE(m_portal->requests().first().path, u"/probe"_s);
    }

    void emptyUnitAndNoPermissions_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("blank") << u"   "_s;
    }
    void emptyUnitAndNoPermissions()
    {
        QFETCH(QString, unit);
        auto controller = loggedIn(loginAnswer(unit, QJsonArray()));
        auto page = openPage(controller.get());
        QCOMPARE(value(*page, u"unitValue"_s), u"-"_s);
        QVERIFY(pillLabels(*page).isEmpty());
        // isVisible() is true only when the parents are shown too, which openPage() has seen to.
        // The card has to stay even with nothing to list.
        QVERIFY(page->findChild<QWidget *>(u"permissionsCard"_s)->isVisible());
    }

    void logoutEndsOnlyTheEmployeeSession()
    {
        auto controller = loggedIn(loginAnswer(u"Front Office"_s, cashierPermissions));
        m_portal->onPost(employeeLogoutPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        auto page = openPage(controller.get());

        auto *logout = page->findChild<QPushButton *>(u"logoutButton"_s);
        QCOMPARE(logout->text(), u"Keluar"_s);
        QTest::mouseClick(logout, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->session(), 5000);
        QVERIFY(controller->isPaired());
        // One request, sent with the employee's token: the clinic logout is not called, and the
        // pairing token stays in the backend, so the device remains paired.
        QCOMPARE(m_portal->requests().size(), 1);
        QCOMPARE(m_portal->requests().at(0).path, employeeLogoutPath);
        QCOMPARE(m_portal->requests().at(0).header("Authorization"), QByteArray("Bearer employee-token"));
        QVERIFY(!m_backend->entries.isEmpty());
    }

    void resetWhileLoggedInLogsOutFirstThenUnpairs()
    {
        auto controller = loggedIn(loginAnswer(u""_s, cashierPermissions));
        m_portal->onPost(employeeLogoutPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        m_portal->onPost(clinicLogoutPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        auto page = openPage(controller.get());

        auto *reset = page->findChild<QPushButton *>(u"resetPairingButton"_s);
        QCOMPARE(reset->text(), u"Reset Pairing"_s);
        QTest::mouseClick(reset, Qt::LeftButton);
        // No confirmation: the reset is under way at once, and the buttons wait for it.
        QVERIFY(controller->busy());
        QVERIFY(!reset->isEnabled());
        QVERIFY(!page->findChild<QPushButton *>(u"logoutButton"_s)->isEnabled());

        // Waits for both conditions, so that the checks below do not run while the controller is
        // still at work after dropping the pairing.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isPaired() && !controller->busy(), 5000);
        QVERIFY(!controller->session());
        QCOMPARE(m_portal->requests().size(), 2);
        QCOMPARE(m_portal->requests().at(0).path, employeeLogoutPath);
        QCOMPARE(m_portal->requests().at(0).header("Authorization"), QByteArray("Bearer employee-token"));
        QCOMPARE(m_portal->requests().at(1).path, clinicLogoutPath);
        // Each logout carries the token of what it ends: the employee's first, then the pairing's.
        // The backend is empty only after both.
        QCOMPARE(m_portal->requests().at(1).header("Authorization"), QByteArray("Bearer pairing-token"));
        QVERIFY(m_backend->entries.isEmpty());
        // The pairing screen offers the address that was used.
        QCOMPARE(controller->serverUrl(), m_portal->baseUrl());
        // The page, if it is still shown, no longer names the clinic or the employee.
        QCOMPARE(value(*page, u"clinicValue"_s), u"-"_s);
        QCOMPARE(value(*page, u"userValue"_s), u"-"_s);
        QVERIFY(pillLabels(*page).isEmpty());
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));
        QJsonArray all = cashierPermissions;
        // Adds three keys to a copy of the cashier's list, so the picture shows 11 pills; the
        // constant itself stays as the other tests expect it.
        for (const QString &key : {u"services"_s, u"patient_services"_s, u"settings"_s})
            all.append(key);
        auto controller = loggedIn(loginAnswer(u"Front Office"_s, all));
        auto page = openPage(controller.get());
        // Lets the event loop run for a moment, so that pending layout and painting can happen
        // before the page is grabbed.
        QTest::qWait(50);
        QVERIFY(page->grab().save(folder + u"/settings_page.png"_s));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
