/*
 * Drives the device pairing and the employee login against the portal and keeps both in step with
 * what is stored locally. Restoring loads the address and clinic from preferences and the token
 * from the protected store; a check then compares the clinic with the portal's answer. Pairing,
 * login, logout and reset raise m_generation first, so that this check can tell that its answer
 * has gone stale. m_api is rebuilt when the token in force changes, because a client is made for
 * one address and token. The controller may be destroyed during a co_await, so a QPointer is
 * tested before members are touched again.
 */
#include "core/session/session_controller.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/api/path_fallback.h"
#include "core/format/format.h"
#include "core/platform/host_info.h"
#include "core/state_error.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSettings>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString keyBaseUrl = u"ms_base_url"_s;
// Holds the clinic as compact JSON text. On its own it does not make the device paired; isPaired()
// also wants the token from the protected store.
const QString keyPairedClinic = u"ms_paired_clinic"_s;
// Older entries: only ever removed, so that no token stays in plain preferences.
const QString keyOldPairingToken = u"ms_pairing_token"_s;
const QString keyOldAccessToken = u"ms_access_token"_s;
const QString keyOldEmployeeToken = u"ms_employee_access_token"_s;

const QString clinicLoginPath = u"/api/v1/auth/clinic-login"_s;
const QString clinicSessionPath = u"/api/v1/auth/clinic-session"_s;
const QString employeeLoginPath = u"/api/v1/auth/employee-login"_s;
const QString employeeLogoutPath = u"/api/v1/auth/employee-logout"_s;
const QString clinicLogoutPath = u"/api/v1/auth/clinic-logout"_s;

// Returned by value although QSettings cannot be copied: the object is built directly in the
// caller. Instances with the same names share their data within the process, so a short-lived one
// sees what another has just set.
QSettings preferences()
{
    return QSettings(u"NOLVARI"_s, u"Zadeduduro System"_s);
}

// Reads clinic.id from an answer. An id that apiNumber() cannot read gives 0, which callers treat
// as no id, and a fraction is cut off, so 7.9 gives 7.
int clinicIdOf(const QJsonObject &response)
{
    const double id = apiNumber(response.value(u"clinic"_s).toObject().value(u"id"_s)).value_or(0.0);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. NaN fails the comparison too and ends as 0.
    return std::fabs(id) < 2147483647.0 ? static_cast<int>(id) : 0;
}

// These codes mean that the portal refuses the device itself. login() erases the local pairing on
// them while verifyPairing() just words its message differently, so a code added here also makes
// login() unpair the device.
bool rejectsPairing(const ApiException &error)
{
    const QString code = error.errorCode().value_or(QString());
    return code == u"invalid_pairing_token"_s || code == u"pairing_required"_s;
}

} // namespace

// The order of the members in the class matters here: m_serverUrl is taken from m_options, and
// client() reads both, so m_api has to be declared after them.
SessionController::SessionController(SecurePairingStore store, Options options, QObject *parent)
    : QObject(parent)
    , m_pairingStore(std::move(store))
    , m_options(std::move(options))
    , m_serverUrl(m_options.defaultServerUrl)
    , m_api(client({}))
{
}

SessionController::SessionController(SecurePairingStore store, QObject *parent)
    : SessionController(std::move(store), Options{}, parent)
{
}

// Both halves are needed because they are stored in different places, the token in the protected
// store and the clinic in preferences, and one can be there without the other.
bool SessionController::isPaired() const
{
    return !m_pairingToken.isEmpty() && m_clinic.has_value();
}

// Sent to the portal at pairing and at login. A computer called PC-1 gives "NOLVARI Zadeduduro
// System · PC-1"; a blank host name gives the Desktop form.
QString SessionController::deviceName() const
{
    const QString host = hostName().trimmed();
    if (host.isEmpty())
        return u"NOLVARI Zadeduduro System Desktop"_s;
    return u"NOLVARI Zadeduduro System \u00B7 "_s + host;
}

// Uses the m_serverUrl of this moment, so an address has to be assigned before the client for it
// is made, as restoreStored() and pairDevice() do.
ApiClient SessionController::client(const QString &token) const
{
    return ApiClient(m_serverUrl, token, m_options.apiOptions);
}

QCoro::Task<void> SessionController::restore()
{
    QPointer self(this);
    QCoro::Task<void> stored = restoreStored();
    co_await std::move(stored);
    if (!self)
        co_return;
    QCoro::Task<void> verifying = verifyPairing();
    co_await std::move(verifying);
}

// Preferences are read before the first suspension, so the address and clinic are known while the
// token is still being fetched. m_restoring falls at the end whether the store answered or failed,
// otherwise the start screen would wait for good.
QCoro::Task<void> SessionController::restoreStored()
{
    QPointer self(this);
    {
        QSettings prefs = preferences();
        prefs.remove(keyOldAccessToken);
        prefs.remove(keyOldEmployeeToken);
        m_employeeToken.clear();
        m_session.reset();
        // Without a saved address m_serverUrl keeps its value, at first the default from the
        // options.
        if (prefs.contains(keyBaseUrl))
            m_serverUrl = prefs.value(keyBaseUrl).toString();
    }

    // Known before the protected store answers, so that the screen most likely needed next
    // can be built while it is being read.
    m_clinic.reset();
    const QString clinicText = preferences().value(keyPairedClinic).toString();
    if (!clinicText.isEmpty()) {
        // Text that does not parse yields a document that is not an object, so a damaged entry
        // leaves m_clinic empty and the device unpaired.
        const QJsonDocument doc = QJsonDocument::fromJson(clinicText.toUtf8());
        if (doc.isObject())
            m_clinic = PairedClinic::fromJson(doc.object());
    }

    // The token moves out of the older plain preference into the protected store, once.
    try {
        const std::optional<QString> stored = co_await m_pairingStore.read();
        if (!self)
            co_return;
        QString token = stored.value_or(QString());
        const QString older = preferences().value(keyOldPairingToken).toString();
        // A token already in the protected store wins; the older entry counts only when the store
        // holds nothing or just blanks. If the write throws, the handler below erases the older
        // entry as well and asks for a new pairing.
        if (token.trimmed().isEmpty() && !older.trimmed().isEmpty()) {
            token = older.trimmed();
            co_await m_pairingStore.write(token);
            if (!self)
                co_return;
        }
        preferences().remove(keyOldPairingToken);
        m_pairingToken = token;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_pairingToken.clear();
        preferences().remove(keyOldPairingToken);
        m_errorText = u"Penyimpanan aman Windows tidak dapat dibaca. Silakan pairing ulang perangkat."_s;
    }

    // Without a token the clinic is forgotten in memory, but its preference entry stays until a
    // new pairing replaces it or clearPairingLocal() removes it.
    if (!isPaired() && m_pairingToken.trimmed().isEmpty())
        m_clinic.reset();

    m_api = client(m_pairingToken);
    m_restoring = false;
    Q_EMIT changed();
}

// Both outcomes end in verdict and are published in one place, so a single test decides whether
// the answer is still wanted. An empty verdict means there is nothing to report, and then
// changed() is not emitted.
QCoro::Task<void> SessionController::verifyPairing()
{
    if (m_restoring || !isPaired())
        co_return;
    QPointer self(this);
    // The generation, token and clinic id are taken before the request, since a login or reset may
    // change the members while it is under way. The separate client also keeps the request
    // independent of m_api being replaced.
    const quint64 generation = m_generation;
    const ApiClient verifier = client(m_pairingToken);
    const qint64 clinicId = m_clinic->id;
    QString verdict;
    try {
        const QJsonObject response =
            co_await getWithFallback(verifier, pathForms(clinicSessionPath), {}, movesOnForRedirectOrNotFound);
        const int id = clinicIdOf(response);
        // An answer without a usable id reads as 0 and is not held against the pairing; a
        // different positive id is reported.
        if (id > 0 && id != clinicId)
            verdict = u"Identitas klinik server berbeda. Hubungi administrator untuk memeriksa pairing."_s;
    } catch (const ApiException &error) {
        verdict = rejectsPairing(error)
                      ? u"Token pairing ditolak server. Hubungi administrator atau lakukan pairing ulang melalui pengaturan."_s
                      : u"Verifikasi koneksi server belum berhasil. Pairing perangkat tetap tersimpan; periksa internet lalu login kembali."_s;
    } catch (const std::exception &) {
        verdict = u"Server belum dapat dijangkau. Pairing perangkat tetap tersimpan."_s;
    }
    // A login, pairing or reset started meanwhile owns the message line now.
    if (!self || generation != m_generation || verdict.isEmpty())
        co_return;
    m_errorText = verdict;
    Q_EMIT changed();
}

// Leaves a usable, unpaired controller after a failed start. Memory alone is cleared: preferences
// and the protected store keep their content, so a later restoreStored() can still find the
// pairing.
void SessionController::recoverFromStartupFailure(const QString &errorText)
{
    ++m_generation;
    m_employeeToken.clear();
    m_session.reset();
    m_pairingToken.clear();
    m_clinic.reset();
    m_api = client({});
    m_restoring = false;
    m_errorText = u"Inisialisasi penyimpanan gagal: "_s + errorText;
    Q_EMIT changed();
}

// Throws an ApiException unless the address uses https, or http on this same computer. Passwords
// and tokens travel to this address, so plain http to another machine on the network is refused.
void SessionController::validateServerUrl(const QString &address) const
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().trimmed().isEmpty())
        throw ApiException(u"URL Vevozivi Reruvo tidak valid."_s);
    const QString host = url.host().toLower();
    // QUrl::host() returns an IPv6 address without its square brackets, so the comparison is with
    // the bare form.
    const bool local = host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s || (local && scheme == u"http"_s))
        return;
    throw ApiException(
        u"Koneksi pairing wajib menggunakan HTTPS. HTTP hanya diizinkan untuk localhost saat development."_s);
}

// Takes over the answer only once it is complete, so a refusal up to that point leaves an earlier
// pairing as it was. Returns false with the reason in errorText().
QCoro::Task<bool> SessionController::pairDevice(QString clinicCode, QString password, QString serverAddress)
{
    ++m_generation;
    QPointer self(this);
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();

    try {
        const QString normalized = ApiClient::normalizeBaseUrl(serverAddress);
        validateServerUrl(normalized);
        // client() would still use the previous server, because m_serverUrl changes only after the
        // new one has accepted the device.
        const ApiClient anonymous(normalized, {}, m_options.apiOptions);
        const QJsonObject body{{u"clinic_code"_s, clinicCode.trimmed().toUpper()},
                               {u"password"_s, password},
                               {u"device_name"_s, deviceName()}};
        const QJsonObject response =
            co_await postWithFallback(anonymous, pathForms(clinicLoginPath), body, movesOnForRedirectOrNotFound);
        if (!self)
            co_return false;

        const QString token = valueText(response.value(u"access_token"_s));
        const QJsonObject clinic = response.value(u"clinic"_s).toObject();
        if (token.isEmpty() || clinic.isEmpty())
            throw StateError(u"Server tidak mengembalikan data pairing perangkat yang lengkap."_s);

        // The address is set before client() builds m_api from it. An employee session from the
        // earlier pairing ends here too.
        m_serverUrl = normalized;
        m_pairingToken = token;
        m_clinic = PairedClinic::fromJson(clinic);
        m_employeeToken.clear();
        m_session.reset();
        m_api = client(m_pairingToken);

        preferences().setValue(keyBaseUrl, m_serverUrl);
        // The clinic entry follows the token: if the store refuses the token, the handler runs and
        // preferences do not name the new clinic.
        co_await m_pairingStore.write(token);
        if (!self)
            co_return false;
        {
            QSettings prefs = preferences();
            prefs.remove(keyOldPairingToken);
            prefs.setValue(keyPairedClinic,
                           QString::fromUtf8(QJsonDocument(m_clinic->toJson()).toJson(QJsonDocument::Compact)));
            prefs.remove(keyOldEmployeeToken);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        fail(error);
        co_return false;
    }

    m_busy = false;
    Q_EMIT changed();
    co_return true;
}

void SessionController::fail(const std::exception &error)
{
    // The leading :: picks the free function; the member errorText() would otherwise hide it.
    m_errorText = ::errorText(error);
    m_busy = false;
    Q_EMIT changed();
}

// Returns true with a session in place, or false with errorText() set. If the portal refuses the
// device itself, the pairing is dropped as well; other errors leave it alone.
QCoro::Task<bool> SessionController::login(QString employeeId, QString password)
{
    ++m_generation;
    if (!isPaired()) {
        m_errorText = u"Perangkat belum dipairing ke Vevozivi Reruvo."_s;
        Q_EMIT changed();
        co_return false;
    }

    QPointer self(this);
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();

    // co_await is not allowed inside a catch handler, so the flag carries the decision out to the
    // code after the try block, where clearPairingLocal() can be awaited.
    bool pairingRejected = false;
    try {
        const QJsonObject body{
            {u"employee_id"_s, employeeId.trimmed()}, {u"password"_s, password}, {u"device_name"_s, deviceName()}};
        const QJsonObject response = co_await postWithFallback(client(m_pairingToken), pathForms(employeeLoginPath),
                                                               body, movesOnForRedirectOrNotFound);
        if (!self)
            co_return false;

        if (clinicIdOf(response) != m_clinic->id)
            throw StateError(u"Karyawan tidak berasal dari klinik yang sedang terhubung."_s);
        const QString token = valueText(response.value(u"access_token"_s));
        if (token.isEmpty())
            throw StateError(u"Server tidak mengembalikan access token pengguna."_s);
        // Parsed into a local first: fromJson() throws on malformed parts, and then neither the
        // token nor m_session has changed.
        ZadeduduroSession session = ZadeduduroSession::fromJson(response);

        m_employeeToken = token;
        m_session = std::move(session);
        m_api = client(m_employeeToken);
        preferences().remove(keyOldEmployeeToken);
        m_busy = false;
        Q_EMIT changed();
        co_return true;
    } catch (const ApiException &error) {
        if (!self)
            co_return false;
        pairingRejected = rejectsPairing(error);
        if (!pairingRejected) {
            fail(error);
            co_return false;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        fail(error);
        co_return false;
    }

    // The portal no longer knows this device: drop the pairing so that the pairing screen shows.
    co_await clearPairingLocal();
    if (!self)
        co_return false;
    m_errorText = u"Pairing perangkat sudah tidak valid. Hubungkan ulang perangkat ke Vevozivi Reruvo."_s;
    m_busy = false;
    Q_EMIT changed();
    co_return false;
}

// Ends the employee session but keeps the device paired, so m_api goes back to the pairing token.
QCoro::Task<void> SessionController::logout()
{
    ++m_generation;
    QPointer self(this);
    if (!m_employeeToken.isEmpty()) {
        try {
            co_await postWithFallback(client(m_employeeToken), pathForms(employeeLogoutPath), QJsonObject(),
                                      movesOnForRedirectOrNotFound);
        } catch (const std::exception &) {
            // The session ends locally whatever the portal answers.
        }
        if (!self)
            co_return;
    }
    clearEmployeeSession();
    m_api = client(m_pairingToken);
    m_errorText.clear();
    Q_EMIT changed();
}

// The employee is logged out first, then the clinic, each request with its own token, and the
// local copies go last. Clearing them earlier would leave nothing to sign the requests with.
QCoro::Task<void> SessionController::resetPairing()
{
    ++m_generation;
    QPointer self(this);
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();

    if (!m_employeeToken.isEmpty()) {
        // logout() emits changed() itself while m_busy is still true, so screens go on seeing a
        // busy controller until the unpairing ends.
        co_await logout();
        if (!self)
            co_return;
    }
    if (!m_pairingToken.isEmpty()) {
        try {
            co_await postWithFallback(client(m_pairingToken), pathForms(clinicLogoutPath), QJsonObject(),
                                      movesOnForRedirectOrNotFound);
        } catch (const std::exception &) {
            // Unpairing goes on locally even when the portal cannot be told.
        }
        if (!self)
            co_return;
    }
    co_await clearPairingLocal();
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

// Leaves m_api alone; the caller has to rebuild it, or requests would still carry the employee
// token.
void SessionController::clearEmployeeSession()
{
    m_employeeToken.clear();
    m_session.reset();
    preferences().remove(keyOldEmployeeToken);
}

// Memory and preferences are cleared before the suspension, so isPaired() is already false while
// the store is working. The server address stays for the next pairing. Emits nothing; the callers
// do that once they have set their message.
QCoro::Task<void> SessionController::clearPairingLocal()
{
    QPointer self(this);
    m_pairingToken.clear();
    m_clinic.reset();
    m_employeeToken.clear();
    m_session.reset();
    m_api = client({});
    {
        QSettings prefs = preferences();
        prefs.remove(keyOldPairingToken);
        prefs.remove(keyPairedClinic);
        prefs.remove(keyOldEmployeeToken);
    }
    try {
        co_await m_pairingStore.remove();
    } catch (const std::exception &) {
        // A token left in the store without its clinic is dropped at the next start.
    }
    Q_UNUSED(self);
}
