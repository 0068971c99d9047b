/*
 * Starts demo portals inside the test process, sends them real requests through ApiClient, and
 * judges the status, the portal's error code, the JSON fields and, in places, the database rows.
 * Qt Test calls init() before a test or data row, which starts a portal, and cleanup() afterwards.
 * Requests go through get() and post(), whose TaskResult is handed to EXPECT_OK or EXPECT_FAILURE.
 * Access is won in order: pair() yields a pairing token, login() trades it for an employee token,
 * and that token opens the dashboard. Portals made by startPortal() read the time from m_now, so
 * moving it forward passes a lock without waiting.
 */
#include "auth_endpoints.h"
#include "billing_records.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "patients_endpoint.h"
#include "portal_caller.h"
#include "portal_families.h"
#include "portal_json.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The password login() falls back on when a test gives none; tests that set another one at start
// have to pass it themselves.
const QString password = DemoSeed::defaultEmployeePassword;

const QStringList authEndpoints = {u"clinic-login"_s,   u"clinic-session"_s,   u"clinic-logout"_s,
                                   u"employee-login"_s, u"employee-session"_s, u"employee-logout"_s};

// The form is glued to the name as it stands: "clinic-login" with "/" gives
// /api/v1/auth/clinic-login/, and an empty form gives the bare path.
QString authPath(const QString &name, const QString &form = u".php"_s)
{
    return u"/api/v1/auth/"_s + name + form;
}

// Empty when the task failed with this status and portal code, else what happened instead.
QString failureMismatch(const TaskResult<QJsonObject> &result, int status, const QString &code)
{
    // Asked first, so that a request that hung is not reported as one the portal refused or
    // accepted.
    if (!result.finished)
        return u"request did not finish"_s;
    // An unexpected success prints the whole answer, which usually shows at once which check let
    // the request through.
    if (result.ok())
        return u"request succeeded: "_s +
               QString::fromUtf8(QJsonDocument(*result.value).toJson(QJsonDocument::Compact));
    // Empty when the task failed with some other exception type, which carries neither a status
    // nor a portal code to compare.
    const std::optional<ApiException> error = failureAs<ApiException>(result);
    if (!error)
        return u"failed without ApiException"_s;
    // A failure without an HTTP answer counts as status -1 and an absent code as an empty string,
    // so a dropped connection can never pass for an expected 401.
    if (error->statusCode().value_or(-1) != status || error->errorCode().value_or(QString()) != code)
        return u"got HTTP %1 code %2 (%3)"_s.arg(error->statusCode().value_or(-1))
            .arg(error->errorCode().value_or(u"-"_s), error->message());
    return {};
}

// The counterpart of failureMismatch: empty when the task succeeded, else a text for the test log.
QString okMismatch(const TaskResult<QJsonObject> &result)
{
    if (!result.finished)
        return u"request did not finish"_s;
    // Looked at before ok() because an ApiException can name the status and code; a failure of
    // another type falls through to the bare text at the end.
    if (const std::optional<ApiException> error = failureAs<ApiException>(result))
        return u"failed: HTTP %1 %2 %3"_s.arg(error->statusCode().value_or(-1))
            .arg(error->errorCode().value_or(u"-"_s), error->message());
    return result.ok() ? QString() : u"failed otherwise"_s;
}

// A macro and not a function, because QVERIFY2 has to leave the test function itself and report
// the line of the caller. For the same reason it fits only functions that return void. The
// do/while makes it one statement, so it can stand under a for without braces, and the result
// argument is evaluated once, so a request may be written directly inside it.
#define EXPECT_FAILURE(result, status, code)                                                                 \
    do {                                                                                                     \
        const QString mismatch_ = failureMismatch(result, status, code);                                     \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                                \
    } while (false)

// Bound to void functions like EXPECT_FAILURE, which is why the helpers that return a token signal
// failure with an empty string instead.
#define EXPECT_OK(result)                                                                                    \
    do {                                                                                                     \
        const QString mismatch_ = okMismatch(result);                                                        \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                                \
    } while (false)

} // namespace

// Private slots are the tests, and a slot named like a test plus "_data" supplies its rows. As
// init() runs again for each row, wrong passwords, locks and pairings of one row do not reach the
// next. Tests that need a file database or a certificate start further portals of their own beside
// m_portal.
class TestDemoPortal : public QObject
{
    Q_OBJECT

private:
    // The portal that the helpers address when no other is passed; it lives from init() to
    // cleanup().
    std::unique_ptr<DemoPortal> m_portal;
    // The time the portals see. Their clock reads this member at each call rather than a copy, so
    // a change takes effect on running portals at once, and on several of them together.
    QDateTime m_now;

    // Returns the portal even when the start failed, with the reason in the log only, so callers
    // check port() != 0. The options are taken by value: the port set here does not reach the
    // caller's own copy.
    std::unique_ptr<DemoPortal> startPortal(DemoPortalOptions options = {})
    {
        // Port 0 lets the system choose a free one, so several portals can run side by side;
        // baseUrl() then tells the real address.
        options.port = 0;
        auto portal = std::make_unique<DemoPortal>();
        // The demo is seeded around the portal's "today", so the clock is set before the start.
        portal->context().setClock([this] { return m_now; });
        // Kept out of the return value; tests that examine the error text construct a DemoPortal
        // directly.
        QString error;
        if (!portal->start(options, &error))
            qWarning() << "portal did not start:" << error;
        return portal;
    }

    // Makes a new client for each request, so no token carries over from an earlier one. A null
    // portal stands for m_portal, and an empty token is how the tests ask as a stranger.
    ApiClient client(const QString &token = {}, const DemoPortal *portal = nullptr) const
    {
        return ApiClient((portal ? portal : m_portal.get())->baseUrl().toString(), token);
    }

    // The temporary client lives until the full expression ends, that is until runTask has
    // returned, so it outlasts the request it started.
    TaskResult<QJsonObject> post(const QString &path, const QJsonObject &body, const QString &token = {},
                                 const DemoPortal *portal = nullptr)
    {
        return runTask(client(token, portal).post(path, body));
    }

    // Same lifetime and defaults as post(), without a body.
    TaskResult<QJsonObject> get(const QString &path, const QString &token = {},
                                const DemoPortal *portal = nullptr)
    {
        return runTask(client(token, portal).get(path));
    }

    // Pairs and returns the pairing token (empty after a failed check).
    QString pair(const DemoPortal *portal = nullptr)
    {
        // Sent without a token, since pairing is the first step and is proved by the clinic code
        // and integration password alone.
        const auto result = post(authPath(u"clinic-login"_s),
                                 {{u"clinic_code"_s, DemoSeed::clinicCode},
                                  {u"password"_s, DemoSeed::defaultIntegrationPassword},
                                  {u"device_name"_s, u"NOLVARI Zadeduduro System · tes"_s}},
                                 {}, portal);
        // If pairing failed, the empty token makes the following login fail with pairing_required,
        // so the fault still surfaces in tests that do not check the token.
        return result.ok() ? result.value->value(u"access_token"_s).toString() : QString();
    }

    // Hands back the whole result rather than the token, because many callers want the refusal.
    // The pairing token travels as the request's token, while the employee's ID and password are
    // in the body.
    TaskResult<QJsonObject> login(const QString &pairingToken, const QString &employeeNo,
                                  const QString &employeePassword = password,
                                  const DemoPortal *portal = nullptr)
    {
        return post(
            authPath(u"employee-login"_s),
            {{u"employee_id"_s, employeeNo}, {u"password"_s, employeePassword}, {u"device_name"_s, u"tes"_s}},
            pairingToken, portal);
    }

    // Works on m_portal with the default password only; tests with their own portal call login()
    // and take the token out themselves.
    QString employeeToken(const QString &pairingToken, const QString &employeeNo)
    {
        const auto result = login(pairingToken, employeeNo);
        return result.ok() ? result.value->value(u"access_token"_s).toString() : QString();
    }

    // Unwraps "data" from the answer. A refused request gives an empty object, so a caller that
    // goes on to compare figures has to check for that first.
    QJsonObject dashboard(const QString &token)
    {
        const auto result = get(u"/api/v1/ms/dashboard.php"_s, token);
        return result.ok() ? result.value->value(u"data"_s).toObject() : QJsonObject();
    }

private Q_SLOTS:
    // The clock is set before the portal starts because the seed data is laid around it.
    void init()
    {
        // Other tests spell out values that follow from this moment: schedules on 2026-03-14, a
        // payment at 10:31:00, and the year 26 in transaction and invoice numbers. Moving it means
        // changing those too.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        m_portal = startPortal();
        // startPortal() does not stop a test by itself; a port still at 0 is the sign that nothing
        // is listening.
        QVERIFY(m_portal->port() != 0);
    }

    // Qt Test calls this after a failed test as well, so the portal does not linger into the next
    // one.
    void cleanup() { m_portal.reset(); }

    // The three rows with wrong credentials expect the same code and the same message, so the
    // answer must not tell whether the clinic code or the password was at fault.
    void pairingChecksCodeAndIntegrationPassword_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("integrationPassword");
        QTest::addColumn<int>("status"); // 0: paired
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");

        const QString wrong = u"ID Klinik atau Password Integrasi tidak sesuai."_s;
        QTest::newRow("right") << DemoSeed::clinicCode << DemoSeed::defaultIntegrationPassword << 0
                               << QString() << QString();
        // Spaces around the code are dropped and its case is ignored, so this pairs like the exact
        // code.
        QTest::newRow("code in lower case with spaces")
            << u"  nvr0001 "_s << DemoSeed::defaultIntegrationPassword << 0 << QString() << QString();
        QTest::newRow("wrong password") << DemoSeed::clinicCode << u"demo-integrasi2"_s << 401
                                        << u"invalid_clinic_credentials"_s << wrong;
        // Unlike the code, the password is compared as sent: a leading space makes it a different
        // password.
        QTest::newRow("password is not trimmed") << DemoSeed::clinicCode << u" demo-integrasi"_s << 401
                                                 << u"invalid_clinic_credentials"_s << wrong;
        QTest::newRow("unknown clinic") << u"NVR0099"_s << DemoSeed::defaultIntegrationPassword << 401
                                        << u"invalid_clinic_credentials"_s << wrong;
        QTest::newRow("no password") << DemoSeed::clinicCode << QString() << 400
                                     << u"clinic_code_and_password_required"_s
                                     << u"ID Klinik dan Password Integrasi wajib diisi."_s;
        // A code of spaces alone is empty once trimmed, so it counts as missing (400) and not as
        // an unknown clinic (401).
        QTest::newRow("no code") << u"  "_s << DemoSeed::defaultIntegrationPassword << 400
                                 << u"clinic_code_and_password_required"_s
                                 << u"ID Klinik dan Password Integrasi wajib diisi."_s;
    }

    void pairingChecksCodeAndIntegrationPassword()
    {
        QFETCH(QString, code);
        QFETCH(QString, integrationPassword);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, message);

        const auto result = post(
            authPath(u"clinic-login"_s),
            {{u"clinic_code"_s, code}, {u"password"_s, integrationPassword}, {u"device_name"_s, u"tes"_s}});
        // Status 0 marks the rows that must pair; the others end inside this branch.
        if (status != 0) {
            EXPECT_FAILURE(result, status, error);
            QCOMPARE(failureAs<ApiException>(result)->message(), message);
            // A refusal must not leave a pairing behind. The count can be exactly 0 because init()
            // gave this row its own portal.
            QCOMPARE(m_portal->database().count(u"device_pairings"_s), 0);
            return;
        }
        EXPECT_OK(result);
        const QString token = result.value->value(u"access_token"_s).toString();
        // 64 hex digits stand for 32 bytes.
        QCOMPARE(token.size(), 64);
        // fromHex() skips characters that are not hex digits and toHex() writes lower case, so the
        // round trip gives the same text only for a token made purely of lower-case hex digits.
        QVERIFY(QByteArray::fromHex(token.toLatin1()).toHex() == token.toLatin1());
        const QJsonObject clinic = result.value->value(u"clinic"_s).toObject();
        QCOMPARE(clinic.value(u"id"_s).toInt(), 1);
        QCOMPARE(clinic.value(u"clinic_code"_s).toString(), DemoSeed::clinicCode);
        QCOMPARE(clinic.value(u"clinic_name"_s).toString(), DemoSeed::clinicName);

        // Reads the clinic back with the new token, which shows that the pairing was stored and
        // not merely answered.
        const auto session = get(authPath(u"clinic-session"_s), token);
        EXPECT_OK(session);
        QCOMPARE(session.value->value(u"clinic"_s).toObject().value(u"id"_s).toInt(), 1);
    }

    // Every endpoint of the road (pair, verify, log in, read, log out, unpair) under each path form,
    // and JSON 404s for paths that are none of them.
    void everyEndpointAnswersUnderThreePathForms_data()
    {
        // The form is whatever follows the endpoint's name, as authPath() appends it.
        QTest::addColumn<QString>("form");
        QTest::newRow(".php") << u".php"_s;
        QTest::newRow("trailing slash") << u"/"_s;
        QTest::newRow("bare") << QString();
    }

    // The steps depend on each other, and the employee logs out before the clinic does: unpairing
    // also ends the employee sessions, so in the other order the employee logout would have
    // nothing left to end.
    void everyEndpointAnswersUnderThreePathForms()
    {
        QFETCH(QString, form);
        const auto paired =
            post(authPath(u"clinic-login"_s, form), {{u"clinic_code"_s, DemoSeed::clinicCode},
                                                     {u"password"_s, DemoSeed::defaultIntegrationPassword},
                                                     {u"device_name"_s, u"tes"_s}});
        EXPECT_OK(paired);
        const QString pairing = paired.value->value(u"access_token"_s).toString();
        EXPECT_OK(get(authPath(u"clinic-session"_s, form), pairing));
        // No device_name is sent here, so the login has to work without one.
        const auto loggedIn =
            post(authPath(u"employee-login"_s, form),
                 {{u"employee_id"_s, DemoSeed::ownerNo}, {u"password"_s, password}}, pairing);
        EXPECT_OK(loggedIn);
        const QString employee = loggedIn.value->value(u"access_token"_s).toString();
        EXPECT_OK(get(authPath(u"employee-session"_s, form), employee));
        // The dashboard lies outside /auth/, so the form is appended by hand instead of through
        // authPath().
        EXPECT_OK(get(u"/api/v1/ms/dashboard"_s + form, employee));
        EXPECT_OK(post(authPath(u"employee-logout"_s, form), {}, employee));
        // The same token worked just before the logout, so this refusal can come only from the
        // session having ended.
        EXPECT_FAILURE(get(authPath(u"employee-session"_s, form), employee), 401,
                       u"invalid_employee_token"_s);
        EXPECT_OK(post(authPath(u"clinic-logout"_s, form), {}, pairing));
        EXPECT_FAILURE(get(authPath(u"clinic-session"_s, form), pairing), 401, u"invalid_pairing_token"_s);
    }

    void unknownPathsAndMethodsAreRefused()
    {
        // Near misses of real paths: one letter too many, an unknown name, two endings at once, an
        // upper-case ending, and the root. The endings are thus matched exactly and do not
        // combine.
        for (const QString &path :
             {u"/api/v1/auth/clinic-logins.php"_s, u"/api/v1/ms/nothing.php"_s,
              u"/api/v1/auth/clinic-login.php/"_s, u"/api/v1/auth/clinic-login.PHP"_s, u"/"_s}) {
            const auto result = get(path);
            EXPECT_FAILURE(result, 404, u"route_not_found"_s);
            QVERIFY(failureAs<ApiException>(result)->message().startsWith(u"Endpoint API Zavize Diveve"_s));
        }
        // A known path asked with the wrong method answers 405, which keeps it apart from the 404
        // of an unknown path.
        EXPECT_FAILURE(get(authPath(u"clinic-login"_s)), 405, u"method_not_allowed"_s);
        // Sent without a token, yet the answer is 405 and not 401: the method is judged before the
        // login.
        EXPECT_FAILURE(post(u"/api/v1/ms/dashboard.php"_s, {}), 405, u"method_not_allowed"_s);
    }

    void employeeLoginNeedsAValidPairingToken()
    {
        const QString pairing = pair();
        QVERIFY(!pairing.isEmpty());
        // Taken while the pairing is still good, because it is needed twice below: once in the
        // place of a pairing token, and once after the unpairing that must end it.
        const QString employee = employeeToken(pairing, DemoSeed::cashierNo);
        QVERIFY(!employee.isEmpty());

        // Having no token at all has its own code, pairing_required, while a token the portal does
        // not accept as a pairing gives invalid_pairing_token.
        EXPECT_FAILURE(login({}, DemoSeed::cashierNo), 401, u"pairing_required"_s);
        EXPECT_FAILURE(login(u"0"_s.repeated(64), DemoSeed::cashierNo), 401, u"invalid_pairing_token"_s);
        // An employee token is not a pairing token.
        EXPECT_FAILURE(login(employee, DemoSeed::cashierNo), 401, u"invalid_pairing_token"_s);
        EXPECT_FAILURE(get(authPath(u"clinic-session"_s)), 401, u"pairing_required"_s);

        // Unpairing ends the pairing and every employee session opened through it.
        EXPECT_OK(post(authPath(u"clinic-logout"_s), {}, pairing));
        // The token is the one that logged the cashier in above, so only the unpairing can have
        // made it invalid.
        EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo), 401, u"invalid_pairing_token"_s);
        EXPECT_FAILURE(get(authPath(u"employee-session"_s), employee), 401, u"invalid_employee_token"_s);
    }

    // The permissions are compared as lists, so their order in a row has to match the order in the
    // portal's answer.
    void employeeLoginAnswersTheRoleAndItsPermissions_data()
    {
        QTest::addColumn<QString>("employeeNo");
        QTest::addColumn<QString>("roleLabel");
        QTest::addColumn<QStringList>("permissions");

        QTest::newRow("owner") << DemoSeed::ownerNo << u"Pemilik Klinik"_s << DemoSeed::allPermissions();
        QTest::newRow("cashier") << DemoSeed::cashierNo << u"Kasir"_s
                                 << QStringList{u"dashboard"_s, u"transactions"_s, u"invoices"_s,
                                                u"payments"_s, u"patients"_s};
        QTest::newRow("front desk") << DemoSeed::frontDeskNo << u"Front Desk"_s
                                    << QStringList{u"patients"_s, u"visits"_s};
        // An account without permissions may still log in; it is turned away later, when it asks
        // for something like the dashboard.
        QTest::newRow("no permission") << DemoSeed::therapistNo << u"Terapis"_s << QStringList{};
    }

    void employeeLoginAnswersTheRoleAndItsPermissions()
    {
        QFETCH(QString, employeeNo);
        QFETCH(QString, roleLabel);
        QFETCH(QStringList, permissions);

        const QString pairing = pair();
        // Spaces around the ID are dropped before the lookup. The answer further down must show
        // the bare number, not the text as typed.
        const auto result = login(pairing, u"  "_s + employeeNo + u" "_s);
        EXPECT_OK(result);
        const QString token = result.value->value(u"access_token"_s).toString();
        QCOMPARE(token.size(), 64);
        // The employee token is a new one and not the pairing token handed back.
        QVERIFY(token != pairing);

        // employee-session tells the same as the login, without a new token.
        const auto session = get(authPath(u"employee-session"_s), token);
        EXPECT_OK(session);
        QVERIFY(!session.value->contains(u"access_token"_s));
        // Both answers pass the same checks, so a field that one endpoint fills and the other
        // forgets is caught.
        for (const QJsonObject &answer : {*result.value, *session.value}) {
            QCOMPARE(answer.value(u"clinic"_s).toObject().value(u"id"_s).toInt(), 1);
            QCOMPARE(answer.value(u"clinic"_s).toObject().value(u"clinic_code"_s).toString(),
                     DemoSeed::clinicCode);
            QCOMPARE(answer.value(u"employee"_s).toObject().value(u"employee_no"_s).toString(), employeeNo);
            QVERIFY(!answer.value(u"employee"_s).toObject().value(u"full_name"_s).toString().isEmpty());
            QVERIFY(!answer.value(u"employee"_s).toObject().value(u"unit_name"_s).toString().isEmpty());
            const QJsonObject access = answer.value(u"access"_s).toObject();
            QCOMPARE(access.value(u"role_label"_s).toString(), roleLabel);
            // Turned into a QStringList so that a mismatch is printed in a readable form.
            QStringList got;
            for (const QJsonValue &permission : access.value(u"permissions"_s).toArray())
                got.append(permission.toString());
            QCOMPARE(got, permissions);
        }
    }

    // The rows separate what is told before the password is proved from what is told after: 401
    // hides the state of the account, and the 403 codes appear only with the right password.
    void employeeLoginRefusals_data()
    {
        QTest::addColumn<QString>("employeeNo");
        QTest::addColumn<QString>("employeePassword");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        QTest::newRow("wrong password")
            << DemoSeed::cashierNo << u"demo12345"_s << 401 << u"invalid_employee_credentials"_s;
        // Same status and code as a wrong password, so the answer does not reveal which IDs exist.
        QTest::newRow("unknown ID") << u"2618199999"_s << password << 401
                                    << u"invalid_employee_credentials"_s;
        // With the right password the account's real state is told, hence 403 with a code of its
        // own.
        QTest::newRow("inactive") << DemoSeed::inactiveNo << password << 403
                                  << u"employee_account_inactive"_s;
        // A wrong password does not tell that the account is inactive.
        QTest::newRow("inactive, wrong password")
            << DemoSeed::inactiveNo << u"x"_s << 401 << u"invalid_employee_credentials"_s;
        QTest::newRow("no Zadeduduro access")
            << DemoSeed::noAccessNo << password << 403 << u"zadeduduro_access_not_enabled"_s;
        // An empty password counts as a missing field and gets 400, not the 401 of a wrong one.
        QTest::newRow("missing password")
            << DemoSeed::cashierNo << QString() << 400 << u"employee_id_and_password_required"_s;
    }

    void employeeLoginRefusals()
    {
        QFETCH(QString, employeeNo);
        QFETCH(QString, employeePassword);
        QFETCH(int, status);
        QFETCH(QString, error);
        EXPECT_FAILURE(login(pair(), employeeNo, employeePassword), status, error);
        // No refusal may leave a session, not even those where the password itself was right.
        QCOMPARE(m_portal->database().count(u"employee_sessions"_s), 0);
    }

    // Records do not belong to a clinic, so the portal holds exactly one: the database refuses a
    // second, and a file that holds two anyway (changed by hand) is not served at all.
    void aSecondClinicNeverComesIntoBeing()
    {
        // A file is needed because the second half of the test starts another portal on what the
        // first one left behind.
        QTemporaryDir dir;
        DemoPortalOptions options;
        options.databasePath = dir.filePath(u"portal.db"_s);
        PortalClinic other;
        other.code = u"NVR0002"_s;
        other.name = u"Cabang Lain"_s;
        other.integrationPassword = PasswordHash::make(u"lain"_s);
        {
            // The block ends this portal, so its connection to the file is closed before the next
            // start opens it.
            auto portal = startPortal(options);
            QVERIFY(portal->port() != 0);
            // The portal reports a refused write as a DatabaseError, and the count that follows
            // shows the row did not get in.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, portal->identity().addClinic(other));
            QCOMPARE(portal->database().count(u"clinics"_s), 1);
            // Without the trigger the insert goes through, which yields the file with two clinics
            // that the next start has to turn down.
            portal->database().exec(u"DROP TRIGGER clinics_only_one"_s);
            portal->identity().addClinic(other);
        }
        // Built directly and not through startPortal(), which would only log the error text that
        // is examined here.
        DemoPortal again;
        QString error;
        QVERIFY(!again.start(options, &error));
        QVERIFY2(error.contains(u"2 klinik"_s) && error.contains(u"hanya melayani satu klinik"_s), qPrintable(error));
        // The refusal must come without listening, so there is no port.
        QCOMPARE(again.port(), quint16(0));
    }

    // Guessing the integration password is held back like guessing an employee's: five wrong in a
    // row lock pairing for five minutes, even with the right password, and a success clears the
    // count.
    void fiveWrongIntegrationPasswordsInARowLockPairing()
    {
        // Returns the result for the caller to judge, as EXPECT_FAILURE could not leave the test
        // from inside a lambda that returns a value.
        const auto pairWith = [this](const QString &integrationPassword) {
            return post(authPath(u"clinic-login"_s), {{u"clinic_code"_s, DemoSeed::clinicCode},
                                                      {u"password"_s, integrationPassword},
                                                      {u"device_name"_s, u"tes"_s}});
        };
        // Four wrong, one right, four wrong make eight wrong in all but never five in a row, so
        // pairing stays open up to here.
        for (int i = 0; i < 4; ++i)
            EXPECT_FAILURE(pairWith(u"salah"_s), 401, u"invalid_clinic_credentials"_s);
        EXPECT_OK(pairWith(DemoSeed::defaultIntegrationPassword));
        for (int i = 0; i < 4; ++i)
            EXPECT_FAILURE(pairWith(u"salah"_s), 401, u"invalid_clinic_credentials"_s);
        // The successful attempt above has stored a pairing, so later counts are compared with
        // this number and not with 0.
        const qint64 pairings = m_portal->database().count(u"device_pairings"_s);

        // The fifth wrong attempt is itself answered with 423; the lock does not wait for a sixth.
        const auto fifth = pairWith(u"salah"_s);
        EXPECT_FAILURE(fifth, 423, u"clinic_login_temporarily_locked"_s);
        QCOMPARE(failureAs<ApiException>(fifth)->message(),
                 u"Pairing klinik sementara dikunci karena terlalu banyak percobaan Password Integrasi yang salah. "
                 "Coba kembali beberapa saat lagi."_s);
        // The right password does not open a locked pairing, and the unchanged count below shows
        // that no token was made for it in silence.
        EXPECT_FAILURE(pairWith(DemoSeed::defaultIntegrationPassword), 423, u"clinic_login_temporarily_locked"_s);
        QCOMPARE(m_portal->database().count(u"device_pairings"_s), pairings);

        // With a lock of five minutes this is 299 seconds after the fifth attempt, still inside
        // it. The next step of 2 seconds lands on 301, just past it.
        m_now = m_now.addSecs(AuthEndpoints::lockMinutes * 60 - 1);
        EXPECT_FAILURE(pairWith(DemoSeed::defaultIntegrationPassword), 423, u"clinic_login_temporarily_locked"_s);
        m_now = m_now.addSecs(2);
        // The attempt made one second before the end was refused, yet pairing opens on time:
        // trying during the lock did not prolong it.
        EXPECT_OK(pairWith(DemoSeed::defaultIntegrationPassword));
        // One wrong password after the lock is an ordinary 401; had the old count of five
        // survived, it would lock again at once.
        EXPECT_FAILURE(pairWith(u"salah"_s), 401, u"invalid_clinic_credentials"_s);
    }

    void fiveWrongPasswordsInARowLockTheAccount()
    {
        // One pairing serves the whole test, since the count kept here belongs to the employee's
        // account and not to the device.
        const QString pairing = pair();
        // A success clears the count: four wrong, one right, four wrong again stays unlocked.
        for (int i = 0; i < 4; ++i)
            EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo, u"salah"_s), 401,
                           u"invalid_employee_credentials"_s);
        EXPECT_OK(login(pairing, DemoSeed::cashierNo));
        for (int i = 0; i < 4; ++i)
            EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo, u"salah"_s), 401,
                           u"invalid_employee_credentials"_s);

        // The fifth in a row locks; while locked even the right password is refused.
        const auto fifth = login(pairing, DemoSeed::cashierNo, u"salah"_s);
        // Wrong as it is, the fifth attempt gets the lock's code and not
        // invalid_employee_credentials.
        EXPECT_FAILURE(fifth, 423, u"employee_account_temporarily_locked"_s);
        QCOMPARE(
            failureAs<ApiException>(fifth)->message(),
            u"Akun sementara dikunci karena terlalu banyak percobaan login. Coba kembali beberapa saat lagi."_s);
        EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo), 423, u"employee_account_temporarily_locked"_s);
        // Other accounts are not affected.
        EXPECT_OK(login(pairing, DemoSeed::ownerNo));

        // The same two edges as for the clinic's lock: 299 seconds is still locked, 301 is open,
        // and the refused try in between does not extend it.
        m_now = m_now.addSecs(AuthEndpoints::lockMinutes * 60 - 1);
        EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo), 423, u"employee_account_temporarily_locked"_s);
        m_now = m_now.addSecs(2);
        EXPECT_OK(login(pairing, DemoSeed::cashierNo));
        // After the lock the count starts afresh: one wrong password is an ordinary refusal.
        EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo, u"salah"_s), 401,
                       u"invalid_employee_credentials"_s);
    }

    // Goes through the gates in order: no token, a token of the wrong kind, an employee without
    // the permission, one who has it, and one whose account is switched off while logged in.
    void dashboardNeedsAnEmployeeTokenWithThePermission()
    {
        const QString pairing = pair();
        const QString path = u"/api/v1/ms/dashboard.php"_s;
        EXPECT_FAILURE(get(path), 401, u"employee_login_required"_s);
        // The pairing token is valid, but it stands for the device and not for a person, so it
        // opens no employee endpoint.
        EXPECT_FAILURE(get(path, pairing), 401, u"invalid_employee_token"_s);

        // One account with other permissions and one with none; both are known to the portal,
        // hence 403 and not 401.
        for (const QString &employeeNo : {DemoSeed::frontDeskNo, DemoSeed::therapistNo}) {
            const auto refused = get(path, employeeToken(pairing, employeeNo));
            EXPECT_FAILURE(refused, 403, u"forbidden"_s);
            QVERIFY2(failureAs<ApiException>(refused)->message().contains(u"Dashboard"_s),
                     qPrintable(failureAs<ApiException>(refused)->message()));
        }

        const QString cashier = employeeToken(pairing, DemoSeed::cashierNo);
        const auto answer = get(path, cashier);
        EXPECT_OK(answer);
        const QJsonObject data = answer.value->value(u"data"_s).toObject();
        const QJsonObject metrics = data.value(u"metrics"_s).toObject();
        // isDouble() is true for whole JSON numbers too, and false for a missing key or a number
        // sent as text.
        for (const QString &key :
             {u"today_revenue"_s, u"today_transactions"_s, u"open_invoices"_s, u"outstanding_amount"_s,
              u"today_schedules"_s, u"today_visits"_s, u"patient_total"_s})
            QVERIFY2(metrics.value(key).isDouble(), qPrintable(key));
        // A fresh demo has a lively today.
        QCOMPARE(metrics.value(u"patient_total"_s).toInt(), 60);
        // The seed is laid around the portal's clock, so these hold for the day in m_now whatever
        // day the test really runs.
        QVERIFY(metrics.value(u"today_revenue"_s).toDouble() > 0);
        QVERIFY(metrics.value(u"today_schedules"_s).toInt() > 0);
        QVERIFY(metrics.value(u"today_visits"_s).toInt() > 0);
        QVERIFY(metrics.value(u"open_invoices"_s).toInt() > 0);
        const QJsonObject rm = data.value(u"rm_connection"_s).toObject();
        QCOMPARE(rm.value(u"ok"_s).toBool(), true);
        QVERIFY(!rm.value(u"message"_s).toString().isEmpty());
        QVERIFY(rm.value(u"latency_ms"_s).isDouble());
        // Checked for being empty before first() is called on it further down, because first()
        // needs at least one element.
        const QJsonArray recent = data.value(u"recent_transactions"_s).toArray();
        QVERIFY(!recent.isEmpty());
        for (const QString &key :
             {u"paid_at"_s, u"transaction_no"_s, u"patient_name"_s, u"no_rm"_s, u"methods"_s, u"amount"_s})
            QVERIFY2(recent.first().toObject().contains(key), qPrintable(key));

        // A login of an account switched off afterwards stops working at once.
        m_portal->database().exec(u"UPDATE employees SET active = 0 WHERE employee_no = ?"_s, {DemoSeed::cashierNo});
        // The token is unchanged and its session was not ended, so the portal must look at the
        // account on each request and not just at login.
        EXPECT_FAILURE(get(path, cashier), 403, u"employee_account_inactive"_s);
    }

    // The figures are computed from the records: a payment today, one yesterday, a new open
    // installment, a patient and a schedule move exactly the figures they belong to.
    void dashboardFiguresFollowTheRecords()
    {
        // The owner has the permissions of the whole list, the dashboard's among them.
        const QString token = employeeToken(pair(), DemoSeed::ownerNo);
        // The seed already brings revenue, invoices and patients, so the test compares differences
        // and not absolute figures.
        const QJsonObject before = dashboard(token).value(u"metrics"_s).toObject();
        // Stops here if the dashboard was refused; otherwise missing figures would read as 0 and
        // the differences would be meaningless.
        QVERIFY(!before.isEmpty());

        PortalDatabase &db = m_portal->database();
        const QJsonObject patient = *PatientsEndpoint::patientAt(db, 0);
        const PortalEmployee cashier = *m_portal->identity().employeeByNo(DemoSeed::cashierNo);
        // 2 × 100000.25 = 200000.5. The fraction reveals any rounding to whole amounts, and
        // quarters and halves are exact in a double.
        const QJsonArray items{QJsonObject{{u"service_code"_s, u"TW01"_s},
                                           {u"service_name"_s, u"Terapi Wicara"_s},
                                           {u"qty"_s, 2},
                                           {u"unit_price"_s, 100000.25}}};
        // Paid in full today, so it has no due date and raises today's revenue without staying
        // open.
        const qint64 paidToday = BillingRecords::createInvoice(db, patient, items, u"LUNAS"_s, m_now, {});
        // Two parts of one payment: 150000 in cash, out of 200000 handed over with 50000 change,
        // plus 50000.5 by QRIS, make the 200000.5 due. Revenue must count the amount, not the cash
        // handed over.
        BillingRecords::postPayment(db, paidToday,
                                    {{u"CASH"_s, 150000, 200000, 50000}, {u"QRIS"_s, 50000.5, 50000.5, 0}},
                                    m_now.addSecs(60), cashier);
        // Issued and settled yesterday, so it must move neither today's figures nor the open
        // invoices.
        const qint64 paidYesterday = BillingRecords::createInvoice(db, patient, items, u"LUNAS"_s, m_now.addDays(-1), {});
        BillingRecords::postPayment(db, paidYesterday, {{u"CASH"_s, 200000.5, 200000.5, 0}}, m_now.addDays(-1),
                                    cashier);
        // Issued two days ago and due in five; it stays open because only part of it is paid.
        const qint64 installment = BillingRecords::createInvoice(db, patient, items, u"CICILAN"_s,
                                                                 m_now.addDays(-2), m_now.date().addDays(5));
        // Leaves 200000.5 − 50000 = 150000.5 outstanding. Its date keeps the 50000 out of today's
        // revenue.
        BillingRecords::postPayment(db, installment, {{u"TRANSFER"_s, 50000, 50000, 0}}, m_now.addDays(-2), cashier);
        db.insert(u"patients"_s, {{u"no_rm"_s, u"999999"_s}, {u"nama_pasien"_s, u"Pasien Baru"_s}});
        // Two schedules today, one of them cancelled: the figure must rise by 1, not by 2. The
        // dates are written out and have to equal the day of m_now.
        db.insert(u"schedules"_s, {{u"schedule_date"_s, u"2026-03-14"_s}, {u"status"_s, u"scheduled"_s}});
        db.insert(u"schedules"_s, {{u"schedule_date"_s, u"2026-03-14"_s}, {u"status"_s, u"cancelled"_s}});

        const QJsonObject data = dashboard(token);
        const QJsonObject after = data.value(u"metrics"_s).toObject();
        // Reads both figures as doubles, so the expected counts are written as 1.0 and 0.0 to give
        // QCOMPARE two values of the same type.
        auto delta = [&](const QString &key) {
            return after.value(key).toDouble() - before.value(key).toDouble();
        };
        // Just the payment of today: neither yesterday's 200000.5 nor the earlier 50000 may show
        // up here.
        QCOMPARE(delta(u"today_revenue"_s), 200000.5);
        // The payment in two parts counts as one transaction.
        QCOMPARE(delta(u"today_transactions"_s), 1.0);
        QCOMPARE(delta(u"open_invoices"_s), 1.0);
        QCOMPARE(delta(u"outstanding_amount"_s), 150000.5);
        QCOMPARE(delta(u"patient_total"_s), 1.0);
        QCOMPARE(delta(u"today_schedules"_s), 1.0);
        // A schedule is not a visit, so the two new schedules leave this figure alone.
        QCOMPARE(delta(u"today_visits"_s), 0.0);

        // The list runs newest first, and the payment dated a minute after m_now has to lead it.
        const QJsonObject newest = data.value(u"recent_transactions"_s).toArray().first().toObject();
        QCOMPARE(newest.value(u"amount"_s).toDouble(), 200000.5);
        // The parts' methods are joined in the order in which they were posted.
        QCOMPARE(newest.value(u"methods"_s).toString(), u"CASH + QRIS"_s);
        QCOMPARE(newest.value(u"no_rm"_s).toString(), patient.value(u"no_rm"_s).toString());
        QCOMPARE(newest.value(u"paid_at"_s).toString(), u"2026-03-14 10:31:00"_s);
        // The settings' prefix, the two-digit year and the yearly sequence in four digits.
        QVERIFY(QRegularExpression(u"^TRX-NVR-26\\d{4}$"_s)
                    .match(newest.value(u"transaction_no"_s).toString())
                    .hasMatch());
    }

    // Everything, tokens and lock counts included, survives a restart over the database file; the
    // file is its owner's alone and holds neither a token nor a password in clear.
    void databaseSurvivesARestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DemoPortalOptions options;
        options.databasePath = dir.filePath(u"portal.db"_s);

        // Declared outside the block because the tokens and the snapshot have to outlive the first
        // portal and be tried on the second.
        QString pairing;
        QString employee;
        QJsonObject before;
        {
            auto portal = startPortal(options);
            QVERIFY(portal->port() != 0);
            // A portal that has just created its file must not claim to have loaded it; after the
            // restart the same call must say the opposite.
            QVERIFY(!portal->loadedFromFile());
            pairing = pair(portal.get());
            QVERIFY(!pairing.isEmpty());
            const auto loggedIn = login(pairing, DemoSeed::cashierNo, password, portal.get());
            EXPECT_OK(loggedIn);
            employee = loggedIn.value->value(u"access_token"_s).toString();
            // Three wrong passwords for the owner, two short of the lock. The count has to be read
            // back from the file later on.
            for (int i = 0; i < 3; ++i)
                EXPECT_FAILURE(login(pairing, DemoSeed::ownerNo, u"salah"_s, portal.get()), 401,
                               u"invalid_employee_credentials"_s);
            // Taken after the last write of this portal, so a difference after the restart can
            // come only from the restart itself.
            before = databaseSnapshot(portal->database());
            // Checked while the portal is running, because SQLite normally removes the -wal file
            // when the last connection closes. Qt reports both the Owner and the User flags when
            // the file belongs to the user who asks.
            for (const QString &suffix : {QString(), u"-wal"_s})
                QCOMPARE(QFile::permissions(options.databasePath + suffix),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser);
        }

        // Read after the portal is gone: on closing, SQLite moves the write-ahead log into the
        // main file, so the search below covers what was written last as well.
        QFile file(options.databasePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Makes sure that a real database is searched; an empty file would hold no secrets either.
        QVERIFY(saved.startsWith("SQLite format 3"));
        // On failure the message shows only the first eight characters of the secret.
        for (const QString &secret : {pairing, employee, password, DemoSeed::defaultIntegrationPassword})
            QVERIFY2(!saved.contains(secret.toUtf8()), qPrintable(u"database holds "_s + secret.left(8)));

        auto restarted = startPortal(options);
        QVERIFY(restarted->loadedFromFile());
        // Starting on an existing file must neither seed again nor change stored rows.
        QCOMPARE(databaseSnapshot(restarted->database()), before);
        EXPECT_OK(get(authPath(u"clinic-session"_s), pairing, restarted.get()));
        EXPECT_OK(get(authPath(u"employee-session"_s), employee, restarted.get()));
        // Three wrong passwords were counted before the restart: two more lock the account.
        EXPECT_FAILURE(login(pairing, DemoSeed::ownerNo, u"salah"_s, restarted.get()), 401,
                       u"invalid_employee_credentials"_s);
        // 3 before the restart + 1 + this one = 5, so the lock falls here, on the second attempt
        // of the new portal.
        EXPECT_FAILURE(login(pairing, DemoSeed::ownerNo, u"salah"_s, restarted.get()), 423,
                       u"employee_account_temporarily_locked"_s);
        // Ends this portal before another one opens the same file.
        restarted.reset();

        // A password given at start replaces the stored one; the stored pairing stays.
        options.employeePassword = u"baru-5678"_s;
        auto withNewPassword = startPortal(options);
        // Uses the cashier, as the owner's account was locked just above.
        EXPECT_FAILURE(login(pairing, DemoSeed::cashierNo, password, withNewPassword.get()), 401,
                       u"invalid_employee_credentials"_s);
        // The pairing token dates from the very first portal, so its being accepted here shows
        // that new passwords leave pairings alone.
        EXPECT_OK(login(pairing, DemoSeed::cashierNo, u"baru-5678"_s, withNewPassword.get()));
    }

    void servesHttpsWithTheGivenCertificate()
    {
        if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
            QSKIP("the openssl tool is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess openssl;
        // The key and certificate are given as bare file names, so they land in this directory and
        // vanish with it.
        openssl.setWorkingDirectory(dir.path());
        // openssl writes its complaints to standard error; merging the channels puts them into the
        // message of the check below.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // Makes a self-signed certificate with an EC key. -nodes leaves the key without a
        // passphrase, as nobody is there to type one, and the subjectAltName is what a TLS client
        // compares with the address it connects to.
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                     u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s,
                                     u"key.pem"_s, u"-out"_s, u"cert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                                     u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
        // False also when the tool could not be started, so the exit code is looked at only after
        // a run that really ended.
        QVERIFY(openssl.waitForFinished(30000));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAll().constData());

        DemoPortalOptions options;
        options.tlsCertificatePath = dir.filePath(u"cert.pem"_s);
        options.tlsKeyPath = dir.filePath(u"key.pem"_s);
        auto portal = startPortal(options);
        QVERIFY(portal->port() != 0);
        QCOMPARE(portal->baseUrl().scheme(), u"https"_s);

        ApiClient::Options trusting;
        // A self-signed certificate is its own issuer, so adding it as a CA is enough for this
        // client to accept the portal.
        trusting.extraCaCertificates = QSslCertificate::fromPath(options.tlsCertificatePath);
        // The client is built here because client() has no way to pass these options.
        const auto result = runTask(
            ApiClient(portal->baseUrl().toString(), {}, trusting)
                .post(authPath(u"clinic-login"_s), {{u"clinic_code"_s, DemoSeed::clinicCode},
                                                    {u"password"_s, DemoSeed::defaultIntegrationPassword}}));
        EXPECT_OK(result);
        QCOMPARE(result.value->value(u"access_token"_s).toString().size(), 64);

        // Without trusting the certificate the connection is refused.
        const auto untrusted =
            runTask(ApiClient(portal->baseUrl().toString(), {}).get(authPath(u"clinic-session"_s)));
        // The request has to end with a failure; one that merely hangs does not count as refused.
        QVERIFY(untrusted.finished && !untrusted.ok());
        // No status means that no HTTP answer came at all: the connection broke off in the TLS
        // handshake, before the portal could reply.
        QVERIFY(!failureAs<ApiException>(untrusted)->statusCode());
    }

    // Each family's steps run once, in order, each whole or not at all; a file database runs in
    // WAL mode with every family's steps recorded.
    void migrationsRunOnceAndWhole()
    {
        QTemporaryDir dir;
        // Declared after dir and therefore destroyed first, so the database is closed before its
        // directory is deleted.
        PortalDatabase db;
        QVERIFY(db.open(dir.filePath(u"uji.db"_s)));
        QCOMPARE(db.scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        // A step has a number, a name and its SQL statements; the number is what
        // appliedMigrations() lists afterwards.
        QList<PortalMigration> steps = {{1, u"tabel a"_s, {u"CREATE TABLE a (x)"_s}}};
        QVERIFY(db.migrate(u"uji"_s, steps));
        QVERIFY(db.migrate(u"uji"_s, steps)); // would fail if step 1 ran again
        // The list still contains step 1, so migrate() has to pick out the new step on its own.
        steps.append({2, u"kolom y"_s, {u"ALTER TABLE a ADD COLUMN y"_s}});
        QVERIFY(db.migrate(u"uji"_s, steps));
        QCOMPARE(db.appliedMigrations(u"uji"_s), (QList<int>{1, 2}));

        // The first statement is good SQL and the second is not, so the step breaks halfway, after
        // table c has been created.
        steps.append({3, u"rusak"_s, {u"CREATE TABLE c (x)"_s, u"INI BUKAN SQL"_s}});
        QString error;
        QVERIFY(!db.migrate(u"uji"_s, steps, &error));
        QVERIFY2(error.contains(u"uji"_s), qPrintable(error));
        // The broken step is not recorded, so it would be tried again on the next run.
        QCOMPARE(db.appliedMigrations(u"uji"_s), (QList<int>{1, 2}));
        // SQLite can roll back a CREATE TABLE, and no table c means that the first half of the
        // step was undone with the rest.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE name = 'c'"_s).toInt(), 0);

        DemoPortalOptions options;
        options.databasePath = dir.filePath(u"portal.db"_s);
        auto portal = startPortal(options);
        // Compares counts, so a family that is registered but whose steps were not run on start is
        // noticed.
        for (const PortalFamily &family : portalFamilies())
            QCOMPARE(portal->database().appliedMigrations(family.name).size(), family.migrations.size());
    }

    // A state file of the JSON era is imported once: its pairings and sessions still open the
    // portal, a resent checkout still gets its first answer, numbering goes on, and the old file is
    // kept beside the new database.
    void oldJsonStateIsImportedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"portal-state.json"_s);
        // Fixed tokens, because the state holds only their digests while the requests below must
        // send them in clear.
        const QString pairingToken = u"a"_s.repeated(64);
        const QString sessionToken = u"b"_s.repeated(64);
        const QJsonObject answer{{u"ok"_s, true},
                                 {u"data"_s, QJsonObject{{u"transaction_no"_s, u"TRX-NVR-260001"_s}}}};
        // The records hang together by id: session 4 belongs to employee 7 and pairing 3, payment
        // 5 to invoice 9, and that invoice to patient 1. The session's times are in UTC while
        // m_now is local: at UTC+7, 10:30 is 03:30Z, before the expiry at 13:00Z.
        const QJsonObject state{
            {u"format"_s, 1},
            {u"roles"_s, QJsonArray{QJsonObject{{u"code"_s, u"cashier"_s},
                                                {u"label"_s, u"Kasir"_s},
                                                {u"permissions"_s, QJsonArray{u"transactions"_s}}}}},
            {u"clinics"_s, QJsonArray{QJsonObject{{u"id"_s, 1},
                                                  {u"clinic_code"_s, u"NVR0001"_s},
                                                  {u"clinic_name"_s, u"Klinik Lama"_s},
                                                  {u"active"_s, true},
                                                  {u"integration_password"_s, PasswordHash::make(u"lama"_s).toJson()}}}},
            {u"employees"_s, QJsonArray{QJsonObject{{u"id"_s, 7},
                                                    {u"clinic_id"_s, 1},
                                                    {u"employee_no"_s, u"2618100007"_s},
                                                    {u"full_name"_s, u"Sari Lestari"_s},
                                                    {u"unit_name"_s, u"Keuangan"_s},
                                                    {u"role"_s, u"cashier"_s},
                                                    {u"active"_s, true},
                                                    {u"zadeduduro_access"_s, true},
                                                    {u"password"_s, PasswordHash::make(u"lama1234"_s).toJson()},
                                                    {u"failed_logins"_s, 2},
                                                    {u"locked_until"_s, QString()}}}},
            {u"pairings"_s, QJsonArray{QJsonObject{{u"id"_s, 3},
                                                   {u"clinic_id"_s, 1},
                                                   {u"token_sha256"_s, portaltoken::digest(pairingToken)},
                                                   {u"device_name"_s, u"Kasir Depan"_s},
                                                   {u"paired_at"_s, u"2026-03-10T01:00:00.000Z"_s}}}},
            {u"sessions"_s, QJsonArray{QJsonObject{{u"id"_s, 4},
                                                   {u"employee_id"_s, 7},
                                                   {u"pairing_id"_s, 3},
                                                   {u"token_sha256"_s, portaltoken::digest(sessionToken)},
                                                   {u"device_name"_s, u"Kasir Depan"_s},
                                                   {u"created_at"_s, u"2026-03-14T01:00:00.000Z"_s},
                                                   {u"expires_at"_s, u"2026-03-14T13:00:00.000Z"_s}}}},
            {u"tables"_s,
             QJsonObject{
                 {u"patients"_s, QJsonArray{QJsonObject{{u"id"_s, 1},
                                                        {u"no_rm"_s, u"240001"_s},
                                                        {u"nama_pasien"_s, u"Arka Pratama"_s},
                                                        {u"display_guardian"_s, u"Dewi"_s},
                                                        {u"points_balance"_s, 15}}}},
                 {u"invoices"_s,
                  QJsonArray{QJsonObject{{u"id"_s, 9},
                                         {u"invoice_no"_s, u"INV-NVR/26/00001"_s},
                                         {u"patient_id"_s, 1},
                                         {u"transaction_type"_s, u"LUNAS"_s},
                                         {u"issued_at"_s, u"2026-03-14 09:00:00"_s},
                                         {u"gross_amount"_s, 175000},
                                         {u"total_amount"_s, 175000},
                                         {u"paid_amount"_s, 175000},
                                         {u"outstanding_amount"_s, 0},
                                         {u"status"_s, u"PAID"_s},
                                         {u"receipt_available"_s, true},
                                         {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"TW01"_s},
                                                                             {u"qty"_s, 1},
                                                                             {u"unit_price"_s, 175000},
                                                                             {u"subtotal"_s, 175000}}}}}}},
                 {u"payments"_s,
                  QJsonArray{QJsonObject{{u"id"_s, 5},
                                         {u"transaction_no"_s, u"TRX-NVR-260001"_s},
                                         {u"invoice_id"_s, 9},
                                         {u"paid_at"_s, u"2026-03-14 09:00:00"_s},
                                         {u"amount"_s, 175000},
                                         {u"amount_received"_s, 200000},
                                         {u"change_amount"_s, 25000},
                                         {u"status"_s, u"posted"_s},
                                         {u"parts"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s},
                                                                             {u"amount"_s, 175000},
                                                                             {u"amount_received"_s, 200000},
                                                                             {u"change_amount"_s, 25000}}}}}}},
                 {u"checkout_requests"_s, QJsonArray{QJsonObject{{u"id"_s, 1},
                                                                 {u"key"_s, u"kunci-lama"_s},
                                                                 {u"employee_id"_s, 7},
                                                                 {u"fingerprint"_s, u"f"_s},
                                                                 {u"created_at"_s, u"2026-03-14 09:00:00"_s},
                                                                 {u"answer"_s, answer}}}},
             }},
            {u"sequences"_s, QJsonObject{{u"invoice_no/26"_s, 1}, {u"transaction_no/26"_s, 1}, {u"patients"_s, 1}}},
            {u"settings"_s, QJsonObject{{u"cashier"_s, QJsonObject{{u"invoice_prefix"_s, u"INV-NVR"_s},
                                                                    {u"transaction_prefix"_s, u"TRX-NVR"_s}}}}},
        };
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson());
        // Closing writes out what is still buffered, so the portal finds the complete file.
        file.close();

        DemoPortalOptions options;
        // The database path names the JSON file itself. The import sets that file aside and puts
        // the database in its place, so the same options serve the second start.
        options.databasePath = path;
        {
            auto portal = startPortal(options);
            QVERIFY(portal->port() != 0);
            QVERIFY(portal->loadedFromFile());
            // The suffix is added to the full name, so portal-state.json is kept as
            // portal-state.json.json-lama.
            QCOMPARE(portal->importedStatePath(), path + u".json-lama"_s);
            QVERIFY(QFile::exists(path + u".json-lama"_s));
            PortalDatabase &db = portal->database();
            // The items nested in an invoice, like the parts nested in a payment, become rows of
            // tables of their own.
            QCOMPARE(db.count(u"invoice_items"_s), 1);
            QCOMPARE(db.count(u"payment_parts"_s), 1);
            // The old record's "Dewi" in this field is not carried over; the imported patient
            // reads as having none.
            QCOMPARE(PatientsEndpoint::patientAt(db, 0)->value(u"display_guardian"_s).toString(), QString());
            // Counted wrong passwords survive the import, so three more would complete the five.
            QCOMPARE(portal->identity().employeeByNo(u"2618100007"_s)->failedLogins, 2);

            EXPECT_OK(get(authPath(u"clinic-session"_s), pairingToken, portal.get()));
            EXPECT_OK(get(authPath(u"employee-session"_s), sessionToken, portal.get()));
            // Used because this request needs an Idempotency-Key header, which the post() helper
            // cannot send.
            PortalCaller caller(*portal);
            const PortalReply resent = caller.post(u"/api/v1/ms/cashier.php"_s, {{u"action"_s, u"checkout"_s}},
                                                   sessionToken, {{"Idempotency-Key", "kunci-lama"}});
            // The stored sale is found by its key: another body is refused rather than sold twice.
            QCOMPARE(resent.body.value(u"error"_s).toString(), u"idempotency_key_reused"_s);
            // Taking a number moves the sequence on, so it is done inside a write transaction.
            // Declared after the portal, the transaction also ends before the database it works
            // on.
            PortalTransaction transaction(db, PortalDatabase::Mode::Write);
            // The old sequence for year 26 stood at 1, so the next invoice gets 00002 and does not
            // collide with the imported one.
            QCOMPARE(BillingRecords::nextInvoiceNo(db, QDate(2026, 3, 14)), u"INV-NVR/26/00002"_s);
        }
        // The next start opens the database; the JSON is not read again.
        auto again = startPortal(options);
        QVERIFY(again->loadedFromFile());
        // Empty because nothing was imported this time, while loadedFromFile() is still true.
        QVERIFY(again->importedStatePath().isEmpty());
        EXPECT_OK(get(authPath(u"clinic-session"_s), pairingToken, again.get()));
    }

    // A file that is neither a database nor an old state is refused and left untouched.
    void startRefusesAFileItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Breaks off in the middle of a value, as after an interrupted write.
        QTest::newRow("torn JSON state") << QByteArray("{\"format\": 1, \"clinics\": ")
                                         << u"tidak dapat diimpor"_s;
        // Sound JSON, but its format number is not the 1 that the importable state above carries.
        QTest::newRow("JSON of another kind") << QByteArray("{\"format\": 7}") << u"format tidak dikenal"_s;
        // The format is right and the content is not: the rule of one clinic holds for an import
        // just as for a database.
        QTest::newRow("state of two clinics")
            << QByteArray("{\"format\": 1, \"clinics\": [{\"id\": 1, \"clinic_code\": \"NVR0001\"}, "
                          "{\"id\": 2, \"clinic_code\": \"NVR0002\"}]}")
            << u"hanya melayani satu klinik"_s;
        // Neither JSON nor a file with SQLite's header, so it is reported as a database that
        // cannot be opened.
        QTest::newRow("no database") << QByteArray(4096, 'x') << u"tidak dapat dibuka"_s;
    }

    void startRefusesAFileItCannotRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        DemoPortalOptions options;
        // Set by hand, since startPortal() is not used: it would log the error instead of handing
        // it over.
        options.port = 0;
        options.databasePath = dir.filePath(u"broken.db"_s);
        QFile file(options.databasePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        DemoPortal portal;
        QString error;
        QVERIFY(!portal.start(options, &error));
        // The message has to name the file as well as the reason.
        QVERIFY2(error.contains(u"broken.db"_s) && error.contains(expected), qPrintable(error));
        // Read back byte for byte, since a refused file might still be wanted by its owner and
        // must not be renamed, emptied or replaced.
        QFile kept(options.databasePath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header, and its
// generated code must come after the class.
QTEST_GUILESS_MAIN(TestDemoPortal)
#include "test_demo_portal.moc"
