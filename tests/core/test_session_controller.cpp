/*
 * Takes the session controller through restore, verification, pairing, login, logout and reset,
 * against a scripted HTTP portal and a secret store in memory. The pairing lies in two places:
 * address and clinic in QSettings, the token in the secret backend. Before each test, init clears
 * the settings and makes a new portal and backend. A test then scripts the portal's answers,
 * builds a controller, runs its coroutines through runTask and checks the controller, the recorded
 * requests and both stores.
 */
#include "core/session/session_controller.h"
#include "support/memory_secret_backend.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests put the token under this key and look for it there, so it has to equal the key the
// pairing store uses; otherwise a stored pairing would not be found.
const QString tokenKey = u"nolvari.ms.pairing.token.v1"_s;

// Each call opens a new QSettings object, but objects with the same names in one process see each
// other's changes at once. The names have to match those the controller opens. QSettings cannot be
// copied, so returning it works because the object is built directly in the caller.
QSettings prefs()
{
    return QSettings(u"NOLVARI"_s, u"Zadeduduro System"_s);
}

// The same object serves as the portal's answer and as the stored clinic. Id 7 is the paired
// clinic throughout; another id plays a foreign one.
QJsonObject clinicJson(int id = 7)
{
    return {{u"id"_s, id}, {u"clinic_code"_s, u"NVR0001"_s}, {u"clinic_name"_s, u"Klinik Uji"_s}};
}

// The id is a QJsonValue so that a test can send it as a number, as text or not at all: an
// undefined value takes the key out of the clinic.
QJsonObject loginAnswer(const QJsonValue &clinicId = 7)
{
    QJsonObject clinic = clinicJson();
    if (clinicId.isUndefined())
        clinic.remove(u"id"_s);
    else
        clinic.insert(u"id"_s, clinicId);
    return {{u"ok"_s, true},
            {u"access_token"_s, u"employee-token"_s},
            {u"clinic"_s, clinic},
            {u"employee"_s,
             QJsonObject{{u"employee_no"_s, u"2618100007"_s}, {u"full_name"_s, u"Sari Kasir"_s}, {u"unit_name"_s, u""_s}}},
            {u"access"_s,
             QJsonObject{{u"role_label"_s, u"Kasir"_s},
                         {u"permissions"_s, QJsonArray{u"dashboard"_s, u"transactions"_s}}}}};
}

// Only the body is made here. The HTTP status is given where the answer is scripted, so a test can
// combine the two freely.
QJsonObject apiError(const QString &code)
{
    return {{u"ok"_s, false}, {u"error"_s, code}};
}

} // namespace

class TestSessionController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<ScriptedPortal> m_portal;
    // Shared with the store inside each controller. A second controller built in the same test
    // finds what the first one wrote, which is how a restart is played through, and the test can
    // look into the entries directly.
    std::shared_ptr<MemorySecretBackend> m_backend;

    std::unique_ptr<SessionController> makeController()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal->baseUrl();
        // Shorter than the 10 seconds restoredController waits, so a portal that stays silent
        // shows up as a failed request and not as a restore that never finished.
        options.apiOptions.responseStartTimeout = 3s;
        return std::make_unique<SessionController>(SecurePairingStore(m_backend), options);
    }

    // A device that was paired earlier with this portal.
    void storePairing(const QString &token = u"pairing-token"_s, int clinicId = 7)
    {
        QSettings p = prefs();
        p.setValue(u"ms_base_url"_s, m_portal->baseUrl());
        // The clinic is stored as JSON text, which lets a test put any other text in its place.
        p.setValue(u"ms_paired_clinic"_s, QString::fromUtf8(QJsonDocument(clinicJson(clinicId)).toJson()));
        m_backend->entries.insert(tokenKey, token);
    }

    // Runs the whole restore, including the portal's check when a pairing is stored. Tests that
    // script nothing for that check still get a paired controller, because its outcome does not
    // touch the pairing.
    std::unique_ptr<SessionController> restoredController()
    {
        auto controller = makeController();
        const auto result = runTask(controller->restore(), 10s);
        if (!result.ok())
            qFatal("restore did not finish");
        return controller;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // The path applies only to QSettings objects made afterwards, so it is set before the
        // first call of prefs().
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void init()
    {
        // The settings directory lasts for the whole run, so without this a pairing from one test
        // would turn up in the next.
        prefs().clear();
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_backend = std::make_shared<MemorySecretBackend>();
    }

    // A token found in the plain settings is trimmed and moved to the secret backend, and its old
    // key is removed. Two other token keys are removed as well, without their values being carried
    // over.
    void restoreMovesOlderTokenIntoProtectedStore()
    {
        QSettings p = prefs();
        p.setValue(u"ms_base_url"_s, m_portal->baseUrl());
        p.setValue(u"ms_paired_clinic"_s, QString::fromUtf8(QJsonDocument(clinicJson()).toJson()));
        p.setValue(u"ms_pairing_token"_s, u"  old-token  "_s);
        p.setValue(u"ms_access_token"_s, u"x"_s);
        p.setValue(u"ms_employee_access_token"_s, u"y"_s);
        // Writes the values out before the controller opens its own view of the settings.
        p.sync();
        // The restore goes on to verify the pairing, so the portal has to confirm the same clinic
        // for the error text to stay empty.
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s, ScriptedAnswer::json(QJsonObject{{u"clinic"_s, clinicJson()}}));

        auto controller = restoredController();

        QVERIFY(controller->isPaired());
        QVERIFY(!controller->restoring());
        QCOMPARE(controller->errorText(), QString());
        QCOMPARE(m_backend->entries.value(tokenKey), u"old-token"_s);
        QSettings after = prefs();
        QVERIFY(!after.contains(u"ms_pairing_token"_s));
        QVERIFY(!after.contains(u"ms_access_token"_s));
        QVERIFY(!after.contains(u"ms_employee_access_token"_s));
        // The request carries the trimmed token, so the move was finished before the portal was
        // asked.
        QCOMPARE(m_portal->lastRequest().header("Authorization"), QByteArray("Bearer old-token"));
        QCOMPARE(controller->api().accessToken(), u"old-token"_s);
    }

    void restoreWithClinicThatIsNoObjectStaysUnpaired()
    {
        storePairing();
        // This is valid JSON but an array, so a check for parse errors alone would let it pass.
        // The token is still in the backend; without a usable clinic it does not make the device
        // paired, and nothing is sent.
        prefs().setValue(u"ms_paired_clinic"_s, u"[1,2]"_s);
        auto controller = restoredController();
        QVERIFY(!controller->isPaired());
        QCOMPARE(controller->errorText(), QString());
        QVERIFY(m_portal->requests().isEmpty());
    }

    void restoreWithUnreadableStoreStartsUnpaired()
    {
        storePairing();
        // The entry is there and only reading it fails, so the device starts unpaired because of
        // the failure and the user is told why.
        m_backend->failRead = true;
        auto controller = restoredController();
        QVERIFY(!controller->isPaired());
        QCOMPARE(controller->errorText(),
                 u"Penyimpanan aman Windows tidak dapat dibaca. Silakan pairing ulang perangkat."_s);
    }

    // Each row is one outcome of the check at start-up. The outcome chooses the message, and an
    // empty message stands for a pairing accepted without complaint; in no row does it change the
    // pairing.
    void verificationNeverUnpairs_data()
    {
        QTest::addColumn<QList<ScriptedAnswer>>("answers");
        QTest::addColumn<QString>("message");
        const auto ok = [](const QJsonObject &clinic) {
            return ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"clinic"_s, clinic}});
        };
        QTest::newRow("same clinic") << QList{ok(clinicJson())} << QString();
        // An answer without an id leaves nothing to compare and is accepted. A login answer
        // without one is refused, see loginForAnotherClinicFails.
        QTest::newRow("no clinic id accepted") << QList{ok(QJsonObject{})} << QString();
        QTest::newRow("other clinic") << QList{ok(clinicJson(99))}
                                      << u"Identitas klinik server berbeda. Hubungi administrator untuk memeriksa pairing."_s;
        QTest::newRow("token rejected")
            << QList{ScriptedAnswer::json(apiError(u"invalid_pairing_token"_s), 401)}
            << u"Token pairing ditolak server. Hubungi administrator atau lakukan pairing ulang melalui pengaturan."_s;
        QTest::newRow("pairing required")
            << QList{ScriptedAnswer::json(apiError(u"pairing_required"_s), 401)}
            << u"Token pairing ditolak server. Hubungi administrator atau lakukan pairing ulang melalui pengaturan."_s;
        // A server error and a dropped connection say nothing about the token, so both give the
        // message that the pairing is kept and can be checked again later.
        QTest::newRow("server error")
            << QList{ScriptedAnswer::json(apiError(u"boom"_s), 500)}
            << u"Verifikasi koneksi server belum berhasil. Pairing perangkat tetap tersimpan; periksa internet lalu login kembali."_s;
        QTest::newRow("connection dropped")
            << QList{ScriptedAnswer::closeConnection()}
            << u"Verifikasi koneksi server belum berhasil. Pairing perangkat tetap tersimpan; periksa internet lalu login kembali."_s;
    }
    void verificationNeverUnpairs()
    {
        QFETCH(QList<ScriptedAnswer>, answers);
        QFETCH(QString, message);
        storePairing();
        m_portal->scriptSequence("GET", u"/api/v1/auth/clinic-session.php"_s, answers);
        auto controller = restoredController();
        QVERIFY(controller->isPaired());
        QCOMPARE(controller->errorText(), message);
        // A confirmed pairing identifies the device, not a person: nobody is logged in until login
        // succeeds.
        QVERIFY(!controller->session());
    }

    // The endpoint is known under three spellings: with .php, with a trailing slash and bare. Only
    // the bare one gives a usable answer here, so the empty error text shows that a failure of the
    // other two does not end the check.
    void verificationFallsBackOverThePathForms()
    {
        storePairing();
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s, ScriptedAnswer::json(apiError(u"x"_s), 404));
        // The redirect ends at /elsewhere, which answers 308 once more with an empty body, so this
        // spelling yields nothing to read.
        m_portal->onGet(u"/api/v1/auth/clinic-session/"_s, ScriptedAnswer::redirect(308, "/elsewhere"));
        m_portal->onGet(u"/elsewhere"_s, ScriptedAnswer::text(308, ""));
        m_portal->onGet(u"/api/v1/auth/clinic-session"_s, ScriptedAnswer::json(QJsonObject{{u"clinic"_s, clinicJson()}}));
        auto controller = restoredController();
        QCOMPARE(controller->errorText(), QString());
        QCOMPARE(m_portal->requestsTo(u"/api/v1/auth/clinic-session"_s).size(), 1);
    }

    // Start-up reads what is stored first and asks the portal only when told: the clinic is
    // known while the protected store is still being read (the likely next screen is built
    // meanwhile), and nothing reaches the portal before the verification is started.
    void storedPairingIsReadBeforeThePortalIsAsked()
    {
        storePairing();
        // The delay keeps the token read open long enough to look at the state in between: the
        // clinic is known, the token is not.
        m_backend->readDelay = 100ms;
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s,
                        ScriptedAnswer::json(apiError(u"invalid_pairing_token"_s), 401));
        auto controller = makeController();
        // A QCoro task starts running when it is called and returns at its first wait. By the next
        // line the clinic has been read and the secret store is still busy.
        QCoro::Task<void> reading = controller->restoreStored();
        QVERIFY(controller->restoring());
        QVERIFY(controller->clinic().has_value());
        QVERIFY(!controller->isPaired());
        // The task is moved because it cannot be copied, and runTask has to own it until it ends.
        QVERIFY(runTask(std::move(reading), 5s).ok());
        QVERIFY(controller->isPaired());
        QVERIFY(m_portal->requests().isEmpty());

        // A request the reading started by itself would have left before the verification's
        // and been recorded by the time the verification's answer is in.
        QVERIFY(runTask(controller->verifyPairing(), 10s).ok());
        // Exactly one request in total, so the reading sent none of its own.
        QCOMPARE(m_portal->requests().size(), 1);
        QCOMPARE(m_portal->requestsTo(u"/api/v1/auth/clinic-session.php"_s).size(), 1);
        QCOMPARE(controller->errorText(),
                 u"Token pairing ditolak server. Hubungi administrator atau lakukan pairing ulang melalui pengaturan."_s);
        // The rejected token changes the message only, also when verification is started
        // separately from the restore.
        QVERIFY(controller->isPaired());
    }

    // The login screen takes input as soon as the stored pairing is read; the portal's verdict
    // on the pairing arrives later and only informs.
    void loginScreenDoesNotWaitForVerification()
    {
        storePairing();
        // The verdict is held back until the screen is usable: a restore that waited for it
        // would never end.
        auto verdict = std::make_shared<AnswerGate>();
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s,
                        ScriptedAnswer::json(apiError(u"invalid_pairing_token"_s), 401).heldBy(verdict));
        auto controller = makeController();
        QCoro::Task<void> restoring = controller->restore();
        // Runs the event loop until the flag drops or the time is up. The restore task is still
        // unfinished at this point, as the portal's answer is held back.
        QTRY_VERIFY2(!controller->restoring(), "the screen waited for the portal's verdict");
        QVERIFY(controller->isPaired());
        QCOMPARE(controller->errorText(), QString());
        // Waiting for the request first gives the next line its meaning: the portal has been asked
        // and has not answered, yet the device is already paired and shows no error.
        QVERIFY(m_portal->waitForRequests(1));
        QCOMPARE(m_portal->answersSent(), 0);

        // The gate has to open before the task is awaited; the other way round the wait could only
        // end by timing out.
        verdict->open();
        QVERIFY(runTask(std::move(restoring), 10s).ok());
        QCOMPARE(controller->errorText(),
                 u"Token pairing ditolak server. Hubungi administrator atau lakukan pairing ulang melalui pengaturan."_s);
        QVERIFY(controller->isPaired());
    }

    // A login sent before the verdict arrives keeps its own message.
    void lateVerificationNeverOverwritesALogin()
    {
        storePairing();
        auto verdict = std::make_shared<AnswerGate>();
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s,
                        ScriptedAnswer::json(apiError(u"boom"_s), 500).heldBy(verdict));
        // The login answer is not held back, so it overtakes the verification sent before it.
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s,
                         ScriptedAnswer::json(apiError(u"employee_account_temporarily_locked"_s), 423));
        auto controller = makeController();
        QCoro::Task<void> restoring = controller->restore();
        QTRY_VERIFY(!controller->restoring());

        const auto login = runTask(controller->login(u"2618100007"_s, u"pw"_s));
        QVERIFY(login.ok());
        // There are two results: ok() says that the coroutine finished, the value inside says
        // whether the login was accepted.
        QVERIFY(!*login.value);
        // Only now does the 500 answer come in. Taken at face value it would replace the text with
        // the message about an unverified connection.
        verdict->open();
        QVERIFY(runTask(std::move(restoring), 10s).ok());
        // Shows that the verification really was sent, so there was a late verdict that could have
        // overwritten the login's message.
        QCOMPARE(m_portal->requestsTo(u"/api/v1/auth/clinic-session.php"_s).size(), 1);
        QCOMPARE(controller->errorText(),
                 u"Akun sementara dikunci karena terlalu banyak percobaan login. Coba kembali beberapa saat lagi."_s);
    }

    void pairingSendsCleanedInputAndStoresThePairing()
    {
        auto controller = restoredController();
        // A 404 means that this spelling of the path does not exist, so pairing goes on to the
        // next one.
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s, ScriptedAnswer::json(apiError(u"x"_s), 404));
        m_portal->onPost(u"/api/v1/auth/clinic-login/"_s,
                         ScriptedAnswer::json(QJsonObject{{u"access_token"_s, u"pair-1"_s}, {u"clinic"_s, clinicJson()}}));
        QSignalSpy changed(controller.get(), &SessionController::changed);

        // The address carries the endpoint path and a trailing slash, as if copied from a browser,
        // and has to be cut back to the portal's base. Left as it is, the endpoint path would be
        // appended to itself.
        const auto result = runTask(
            controller->pairDevice(u"  nvr0001 "_s, u" rahasia "_s, m_portal->baseUrl() + u"/api/v1/auth/clinic-login.php/"_s));

        QVERIFY(result.ok());
        QVERIFY(*result.value);
        QVERIFY(controller->isPaired());
        QVERIFY(!controller->busy());
        QVERIFY(changed.size() >= 2);
        const RecordedRequest &request = m_portal->lastRequest();
        QCOMPARE(request.path, u"/api/v1/auth/clinic-login/"_s);
        // The code is trimmed and put in capitals, while the password goes out exactly as typed,
        // since spaces may belong to it.
        QCOMPARE(request.jsonValue(u"clinic_code"_s).toString(), u"NVR0001"_s);
        QCOMPARE(request.jsonValue(u"password"_s).toString(), u" rahasia "_s);
        QVERIFY(request.jsonValue(u"device_name"_s).toString().startsWith(u"NOLVARI Zadeduduro System"_s));
        // There is no token before the first pairing, so the request must not carry a header for
        // one.
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(m_backend->entries.value(tokenKey), u"pair-1"_s);
        QSettings p = prefs();
        QCOMPARE(p.value(u"ms_base_url"_s).toString(), m_portal->baseUrl());
        // Parsed objects are compared, not texts, so spacing and key order in the stored JSON do
        // not matter.
        QCOMPARE(QJsonDocument::fromJson(p.value(u"ms_paired_clinic"_s).toString().toUtf8()).object(), clinicJson());
        QCOMPARE(controller->api().accessToken(), u"pair-1"_s);

        // A new start over the same stores lands on the login screen: paired, nobody logged in.
        m_portal->onGet(u"/api/v1/auth/clinic-session.php"_s, ScriptedAnswer::json(QJsonObject{{u"clinic"_s, clinicJson()}}));
        auto next = restoredController();
        QVERIFY(next->isPaired());
        QVERIFY(!next->session());
    }

    void pairingServerErrorStopsAtFirstPath()
    {
        auto controller = restoredController();
        // The portal did answer, with an error code in the body, so no other spelling is tried,
        // unlike after a 404. The message follows from the code and not from the status 500.
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s,
                         ScriptedAnswer::json(apiError(u"invalid_clinic_credentials"_s), 500));
        const auto result = runTask(controller->pairDevice(u"NVR0001"_s, u"x"_s, m_portal->baseUrl()));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QCOMPARE(controller->errorText(), u"ID Klinik atau Password Integrasi tidak sesuai."_s);
        QCOMPARE(m_portal->requests().size(), 1);
        QVERIFY(!controller->isPaired());
        // A refused pairing leaves no token behind.
        QVERIFY(m_backend->entries.isEmpty());
    }

    // An empty address stands for the scripted portal, whose port is not known when the table is
    // built. The first three rows are about the address, so their answer stays empty; the last two
    // reach the portal and fail on what it returns.
    void pairingRefusals_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain http elsewhere")
            << u"http://portal.example.com"_s << QJsonObject()
            << u"Koneksi pairing wajib menggunakan HTTPS. HTTP hanya diizinkan untuk localhost saat development."_s;
        // A scheme alone gives no host to connect to. The text in the next row has no scheme at
        // all, and both get the same message.
        QTest::newRow("no host") << u"https://"_s << QJsonObject() << u"URL Vevozivi Reruvo tidak valid."_s;
        QTest::newRow("not an address") << u"portal klinik"_s << QJsonObject() << u"URL Vevozivi Reruvo tidak valid."_s;
        QTest::newRow("answer without token")
            << QString() << QJsonObject{{u"clinic"_s, clinicJson()}}
            << u"Server tidak mengembalikan data pairing perangkat yang lengkap."_s;
        // An empty clinic object counts as a missing clinic, even though the key and the token are
        // there.
        QTest::newRow("answer without clinic")
            << QString() << QJsonObject{{u"access_token"_s, u"t"_s}, {u"clinic"_s, QJsonObject()}}
            << u"Server tidak mengembalikan data pairing perangkat yang lengkap."_s;
    }
    void pairingRefusals()
    {
        QFETCH(QString, address);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, message);
        auto controller = restoredController();
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s, ScriptedAnswer::json(answer));
        const auto result =
            runTask(controller->pairDevice(u"NVR0001"_s, u"x"_s, address.isEmpty() ? m_portal->baseUrl() : address));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QCOMPARE(controller->errorText(), message);
        QVERIFY(!controller->isPaired());
        // A refusal has to end the busy state as well, or the form would stay locked.
        QVERIFY(!controller->busy());
    }

    // Plain HTTP is allowed for this computer, both by number and by name. The row "plain http
    // elsewhere" in pairingRefusals is the counterpart.
    void localPlainHttpIsAccepted_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("ipv4 loopback") << u"127.0.0.1"_s;
        QTest::newRow("localhost") << u"localhost"_s;
    }
    void localPlainHttpIsAccepted()
    {
        QFETCH(QString, host);
        auto controller = restoredController();
        m_portal->onPost(u"/api/v1/auth/clinic-login.php"_s,
                         ScriptedAnswer::json(QJsonObject{{u"access_token"_s, u"t"_s}, {u"clinic"_s, clinicJson()}}));
        const auto result = runTask(controller->pairDevice(
            u"NVR0001"_s, u"x"_s, u"http://%1:%2"_s.arg(host).arg(m_portal->port())));
        QVERIFY(result.ok());
        // Prints the controller's own error text on failure, which tells a refused address from a
        // failed request.
        QVERIFY2(*result.value, qPrintable(controller->errorText()));
    }

    void loginLogoutRoundTrip()
    {
        storePairing();
        auto controller = restoredController();
        // The id comes as the text "7" while the stored clinic has the number 7. Both must count
        // as the same clinic.
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s, ScriptedAnswer::json(loginAnswer(u"7"_s)));
        m_portal->onPost(u"/api/v1/auth/employee-logout.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));

        const auto login = runTask(controller->login(u" 2618100007 "_s, u"pw"_s));
        QVERIFY(login.ok());
        QVERIFY2(*login.value, qPrintable(controller->errorText()));
        const RecordedRequest &request = m_portal->lastRequest();
        // The login is sent for the device, so it carries the pairing token, here in a header of
        // its own.
        QCOMPARE(request.header("X-Nolvari-Access-Token"), QByteArray("pairing-token"));
        QCOMPARE(request.jsonValue(u"employee_id"_s).toString(), u"2618100007"_s);
        QVERIFY(controller->session());
        QCOMPARE(controller->session()->fullName, u"Sari Kasir"_s);
        QVERIFY(controller->session()->can(u"transactions"_s));
        // Permissions are compared with their case: the answer grants "transactions", so
        // "Transactions" is not granted.
        QVERIFY(!controller->session()->can(u"Transactions"_s));
        // From here on requests use the employee's token. After the logout below, the pairing
        // token takes its place again.
        QCOMPARE(controller->api().accessToken(), u"employee-token"_s);

        runTask(controller->logout());
        QCOMPARE(m_portal->lastRequest().path, u"/api/v1/auth/employee-logout.php"_s);
        // The logout request needs the employee token, so it has to go out before the token is
        // dropped.
        QCOMPARE(m_portal->lastRequest().header("Authorization"), QByteArray("Bearer employee-token"));
        QVERIFY(!controller->session());
        QVERIFY(controller->isPaired());
        QCOMPARE(controller->api().accessToken(), u"pairing-token"_s);
        // The employee token never reaches any store.
        QSettings p = prefs();
        // Goes through the stored values and not through known keys, so the token would be found
        // under a new key too.
        for (const QString &key : p.allKeys())
            QVERIFY(!p.value(key).toString().contains(u"employee-token"_s));
        QVERIFY(!m_backend->entries.values().contains(u"employee-token"_s));
    }

    // The paired clinic is 7. An answer for clinic 8 is refused, and so is one without an id: a
    // login needs proof of the clinic, where the check at start-up lets a missing id pass.
    void loginForAnotherClinicFails_data()
    {
        QTest::addColumn<QJsonValue>("clinicId");
        QTest::newRow("other id") << QJsonValue(8);
        QTest::newRow("missing id") << QJsonValue(QJsonValue::Undefined);
    }
    void loginForAnotherClinicFails()
    {
        QFETCH(QJsonValue, clinicId);
        storePairing();
        auto controller = restoredController();
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s, ScriptedAnswer::json(loginAnswer(clinicId)));
        const auto result = runTask(controller->login(u"2618100007"_s, u"pw"_s));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QCOMPARE(controller->errorText(), u"Karyawan tidak berasal dari klinik yang sedang terhubung."_s);
        // The failure concerns the employee, so the device stays paired and someone else can log
        // in.
        QVERIFY(controller->isPaired());
        QVERIFY(!controller->session());
    }

    // The same code that only gives a message during verification ends the pairing when it answers
    // a login: the token leaves the secret store and the clinic leaves the settings.
    void loginWithInvalidPairingUnpairs()
    {
        storePairing();
        auto controller = restoredController();
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s,
                         ScriptedAnswer::json(apiError(u"invalid_pairing_token"_s), 401));
        const auto result = runTask(controller->login(u"2618100007"_s, u"pw"_s));
        QVERIFY(result.ok());
        QVERIFY(!*result.value);
        QVERIFY(!controller->isPaired());
        QCOMPARE(controller->errorText(),
                 u"Pairing perangkat sudah tidak valid. Hubungkan ulang perangkat ke Vevozivi Reruvo."_s);
        QVERIFY(m_backend->entries.isEmpty());
        QSettings p = prefs();
        QVERIFY(!p.contains(u"ms_paired_clinic"_s));
        // The address stays, so pairing again does not need it typed once more.
        QCOMPARE(p.value(u"ms_base_url"_s).toString(), m_portal->baseUrl());
    }

    void loginRejectedCredentialsKeepsPairing()
    {
        storePairing();
        auto controller = restoredController();
        // This code is about the employee's account and not about the device, so the pairing is
        // kept, unlike after invalid_pairing_token.
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s,
                         ScriptedAnswer::json(apiError(u"employee_account_temporarily_locked"_s), 423));
        const auto result = runTask(controller->login(u"2618100007"_s, u"pw"_s));
        QVERIFY(!*result.value);
        QCOMPARE(controller->errorText(),
                 u"Akun sementara dikunci karena terlalu banyak percobaan login. Coba kembali beberapa saat lagi."_s);
        QVERIFY(controller->isPaired());
    }

    void loginOnUnpairedDeviceSendsNothing()
    {
        auto controller = restoredController();
        const auto result = runTask(controller->login(u"1"_s, u"pw"_s));
        QVERIFY(!*result.value);
        QCOMPARE(controller->errorText(), u"Perangkat belum dipairing ke Vevozivi Reruvo."_s);
        // With no pairing token to send, the login is refused before anything reaches the portal.
        QVERIFY(m_portal->requests().isEmpty());
    }

    void resetWhileLoggedInLogsOutThenUnpairs()
    {
        storePairing();
        auto controller = restoredController();
        m_portal->onPost(u"/api/v1/auth/employee-login.php"_s, ScriptedAnswer::json(loginAnswer()));
        runTask(controller->login(u"2618100007"_s, u"pw"_s));
        // The result of the login was not looked at, so this makes sure there is a session to end;
        // without one the reset would have no employee to log out.
        QVERIFY(controller->session());
        // Drops the requests of the restore and the login, so that index 0 below is the first one
        // the reset sends.
        m_portal->clearRequests();
        // The portal is unreachable for the logouts: the reset goes on locally all the same.
        m_portal->onPost(u"/api/v1/auth/employee-logout.php"_s, ScriptedAnswer::json(apiError(u"x"_s), 500));
        m_portal->onPost(u"/api/v1/auth/clinic-logout.php"_s, ScriptedAnswer::closeConnection());

        const auto result = runTask(controller->resetPairing());
        QVERIFY(result.ok());
        // Qt sends a request once more when a fresh connection closes without answer, so the
        // clinic logout may arrive twice; what matters is the order and the token.
        QVERIFY(m_portal->requests().size() >= 2);
        // The employee is logged out first, while the session still exists. The clinic logout
        // follows with the pairing token, which therefore must not be deleted before it is sent.
        QCOMPARE(m_portal->requests().at(0).path, u"/api/v1/auth/employee-logout.php"_s);
        for (qsizetype i = 1; i < m_portal->requests().size(); ++i) {
            QCOMPARE(m_portal->requests().at(i).path, u"/api/v1/auth/clinic-logout.php"_s);
            QCOMPARE(m_portal->requests().at(i).header("Authorization"), QByteArray("Bearer pairing-token"));
        }
        QVERIFY(!controller->isPaired());
        QVERIFY(!controller->session());
        QVERIFY(!controller->busy());
        // Both logouts failed at the portal, yet the user sees no error, because the device has
        // been unpaired locally.
        QCOMPARE(controller->errorText(), QString());
        QVERIFY(m_backend->entries.isEmpty());
        QCOMPARE(controller->serverUrl(), m_portal->baseUrl());
    }

    void startupFailureLeavesUnpairedWithMessage()
    {
        auto controller = makeController();
        // No restore has run here: this call alone has to bring the controller to a usable state.
        // Restoring must be off afterwards, as the screen takes input only then, and the given
        // cause is appended to a fixed opening text.
        controller->recoverFromStartupFailure(u"disk rusak"_s);
        QVERIFY(!controller->restoring());
        QVERIFY(!controller->isPaired());
        QCOMPARE(controller->errorText(), u"Inisialisasi penyimpanan gagal: disk rusak"_s);
    }
};

QTEST_GUILESS_MAIN(TestSessionController)
#include "test_session_controller.moc"
