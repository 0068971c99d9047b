#include "core/api/api_client.h"

#include "core/api/api_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int maxRedirects = 5;

const QString connectionMessage =
    u"Tidak dapat terhubung ke server. Periksa URL Zavize Diveve dan jaringan."_s;

// The staff read the first words; Qt's own text stays behind them for whoever supports the clinic.
QString transportFailureText(const QNetworkReply &reply)
{
    QString what;
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        what = u"Server menolak koneksi (layanan tidak berjalan di alamat ini)."_s;
        break;
    case QNetworkReply::RemoteHostClosedError:
        what = u"Server menutup koneksi sebelum menjawab."_s;
        break;
    case QNetworkReply::HostNotFoundError:
        what = u"Nama server tidak ditemukan. Periksa penulisan alamat dan DNS."_s;
        break;
    case QNetworkReply::TimeoutError:
        what = u"Waktu koneksi habis."_s;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        what = u"Koneksi aman (TLS) gagal: sertifikat server tidak dipercaya atau protokolnya tidak cocok."_s;
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        what = u"Jaringan komputer ini sedang terputus."_s;
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        what = u"Proxy jaringan tidak dapat dihubungi."_s;
        break;
    default:
        return reply.errorString();
    }
    return what + u" ("_s + reply.errorString() + u")"_s;
}

const QStringList suffixes = {
    u"/api/v1/auth/employee-login"_s, u"/api/v1/auth/employee-login.php"_s,
    u"/api/v1/auth/clinic-login"_s,   u"/api/v1/auth/clinic-login.php"_s,
    u"/api/v1/auth/clinic-session"_s, u"/api/v1/auth/clinic-session.php"_s,
    u"/api/v1"_s,
};

QString friendlyMessage(const QString &text)
{
    static const QHash<QString, QString> messages = {
        {u"invalid_clinic_credentials"_s, u"ID Klinik atau Password Integrasi tidak sesuai."_s},
        {u"clinic_code_and_password_required"_s, u"ID Klinik dan Password Integrasi wajib diisi."_s},
        {u"pairing_required"_s,
         u"Perangkat belum dipairing ke Zavize Diveve. Lakukan pairing klinik terlebih dahulu."_s},
        {u"invalid_pairing_token"_s, u"Pairing perangkat sudah tidak berlaku. Silakan pairing ulang."_s},
        {u"employee_not_in_paired_clinic"_s,
         u"ID Karyawan tidak terdaftar pada klinik yang sedang terhubung."_s},
        {u"invalid_employee_credentials"_s, u"ID Karyawan atau password tidak sesuai."_s},
        {u"employee_account_temporarily_locked"_s,
         u"Akun sementara dikunci karena terlalu banyak percobaan login. Coba kembali beberapa saat lagi."_s},
        {u"employee_account_inactive"_s, u"Akun karyawan belum aktif atau sudah dinonaktifkan."_s},
        {u"zadeduduro_access_not_enabled"_s,
         u"Akses Zadeduduro System untuk karyawan ini belum diaktifkan di Zavize Diveve."_s},
        {u"zadeduduro_role_invalid"_s, u"Role Zadeduduro System karyawan belum valid."_s},
        {u"clinic_inactive"_s, u"Klinik sedang tidak aktif."_s},
        {u"route_not_found"_s,
         u"Endpoint API Zavize Diveve tidak ditemukan. Pastikan source Zavize Diveve versi terbaru sudah terpasang."_s},
    };
    return messages.value(text, text);
}

QString stripTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Text of the "message"/"error" value as the portal sent it.
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        // Whole numbers as integers; the range check comes first because converting a double
        // beyond 64 bits to an integer is undefined.
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Strict UTF-8 (RFC 3629): no overlong forms, no encoded surrogates, nothing beyond U+10FFFF and
// no cut-off sequence. QStringDecoder cannot tell: its stateless mode reports no errors at all and
// its stateful mode keeps a cut-off tail pending instead of reporting it.
bool isStrictUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        qsizetype length = 0;
        unsigned char low = 0x80; // range of the first continuation byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}

// Parses any JSON text, also a bare value at the top level, which QJsonDocument alone refuses.
std::optional<QJsonValue> parseJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QString nonJsonMessage(int status, const QByteArray &body)
{
    const QString collapsed = QString::fromUtf8(body).simplified();
    const QString excerpt = collapsed.isEmpty() ? QString() : u" "_s + collapsed.left(140);
    const QString hint =
        (status >= 300 && status <= 399)
            ? u" Server melakukan redirect. Gunakan endpoint .php/direct gateway atau periksa konfigurasi HTTP/HTTPS."_s
            : QString();
    return u"Server mengembalikan respons yang bukan JSON (HTTP "_s + QString::number(status) + u")."_s + hint +
           excerpt;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return url.port(scheme == u"https"_s ? 443 : (scheme == u"http"_s ? 80 : -1));
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

// A request body that can be read once and never rewound. When a connection closes after a
// request went out and before any answer, Qt's HTTP layer rewinds the body and sends the request
// again by itself, also a POST. The portal may already have recorded the first copy, and a portal
// that ignores the Idempotency-Key would then record a payment twice without the program ever
// knowing. A body that refuses to rewind turns that silent resend into ContentReSendError: the
// write has left once, its answer is lost, and any second send is the program's own decision,
// with the same key, after looking the write up.
class SendOnceBody final : public QIODevice
{
public:
    SendOnceBody(QByteArray bytes, QObject *parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        QIODevice::open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_offset);
        if (count <= 0)
            return m_offset >= m_bytes.size() ? -1 : 0;
        std::copy_n(m_bytes.constData() + m_offset, count, data);
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// Said first and alone: "cannot connect" would read as if nothing had been sent.
const QString lostAnswerMessage =
    u"Jawaban server hilang: koneksi terputus setelah permintaan terkirim, sehingga permintaan ini "
    u"mungkin sudah tercatat di server."_s;

struct RawResponse
{
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// Releases the per-call manager (and with it the reply) once control is back in the event loop;
// deleting it while a signal of its reply is being delivered would pull the rug from under Qt.
struct ManagerRelease
{
    QNetworkAccessManager *manager;
    ~ManagerRelease() { manager->deleteLater(); }
};

// One exchange without redirect handling. Transport failures become the connection message.
QCoro::Task<RawResponse> exchange(QByteArray method, QUrl url, QByteArray body, bool hasBody, QString token,
                                  ApiHeaders headers, ApiClient::Options options)
{
    auto *manager = new QNetworkAccessManager;
    ManagerRelease release{manager};

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // First, so that the client's own headers below win over a header of the same name.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("X-Nolvari-Access-Token", token.toUtf8());
    }
    if (!options.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(options.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }

    QNetworkReply *reply = nullptr;
    if (hasBody) {
        // The length must be known up front: without it Qt would buffer the body into a copy it
        // can rewind, and the resend would be back.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *upload = new SendOnceBody(body, manager);
        reply = manager->sendCustomRequest(request, method, upload);
    } else {
        reply = manager->sendCustomRequest(request, method);
    }

    // One time limit for the start of the answer; after that, a limit on each pause of the body,
    // so that a large body may take as long as it keeps coming.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto *idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(options.bodyIdleTimeout);
    bool timedOut = false;
    bool stalled = false;
    QObject::connect(timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(idle, &QTimer::timeout, reply, [reply, &stalled] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, [timer, idle] {
        timer->stop();
        idle->start();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, idle, [idle] { idle->start(); });
    timer->start(options.responseStartTimeout);

    co_await reply;
    timer->stop();
    idle->stop();

    if (timedOut) {
        throw ApiException(connectionMessage + u"\nServer tidak merespons dalam "_s +
                           QString::number(options.responseStartTimeout.count() / 1000.0) + u" detik."_s);
    }
    if (stalled) {
        throw ApiException(connectionMessage + u"\nServer berhenti mengirim jawaban selama "_s +
                           QString::number(options.bodyIdleTimeout.count() / 1000.0) + u" detik."_s);
    }

    // An answer that carries an HTTP status is the portal's answer, whatever Qt makes of the
    // status (a 407 is reported as a proxy error): it is decoded like any other. Only a failure
    // of the connection itself, with or without a status, is no answer.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // Without a status, the request went out and its connection closed before any answer. With
    // one, it is a 307/308 whose body Qt would have had to rewind to follow it: the redirect is
    // answered here like any other, as a new request.
    if (error == QNetworkReply::ContentReSendError && !statusAttribute.isValid())
        throw ApiException(lostAnswerMessage);
    const bool transportFailure =
        error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    if (!statusAttribute.isValid() || transportFailure)
        throw ApiException(connectionMessage + u"\n"_s + transportFailureText(*reply));

    RawResponse response;
    response.status = statusAttribute.toInt();
    response.body = reply->readAll();
    response.location = reply->rawHeader("Location").trimmed();
    co_return response;
}

QCoro::Task<QJsonObject> send(QByteArray method, QUrl url, QByteArray body, bool hasBody, QString token,
                              ApiHeaders headers, ApiClient::Options options)
{
    try {
        int redirects = 0;
        for (;;) {
            if (!url.isValid() || url.host().isEmpty())
                throw ApiException(connectionMessage + u"\nAlamat tidak valid: "_s + url.toString());

            const RawResponse response = co_await exchange(method, url, body, hasBody, token, headers, options);
            const bool isRedirect = response.status == 301 || response.status == 302 || response.status == 303 ||
                                    response.status == 307 || response.status == 308;
            if (!isRedirect || response.location.isEmpty() || redirects >= maxRedirects)
                co_return ApiClient::decode(response.status, response.body);

            const QUrl next = url.resolved(QUrl::fromEncoded(response.location));
            if (!sameOrigin(url, next))
                throw ApiException(
                    u"Redirect API ke origin lain ditolak. Gunakan URL HTTPS tujuan secara langsung."_s);
            ++redirects;
            url = next;
        }
    } catch (const ApiException &) {
        throw;
    } catch (const std::exception &error) {
        throw ApiException(connectionMessage + u"\n"_s + QString::fromUtf8(error.what()));
    }
}

} // namespace

ApiClient::ApiClient(const QString &baseUrl, const QString &accessToken, Options options)
    : m_baseUrl(normalizeBaseUrl(baseUrl))
    , m_accessToken(accessToken)
    , m_options(std::move(options))
{
}

QString ApiClient::normalizeBaseUrl(const QString &text)
{
    QString result = stripTrailingSlashes(text.trimmed());
    bool cut = true;
    while (cut) {
        cut = false;
        const QString lower = result.toLower();
        for (const QString &suffix : suffixes) {
            if (lower.endsWith(suffix)) {
                result = stripTrailingSlashes(result.left(result.size() - suffix.size()));
                cut = true;
                break;
            }
        }
    }
    return result;
}

QUrl ApiClient::uri(const QString &path, const ApiQuery &query) const
{
    const QString fullPath = path.startsWith(u'/') ? path : u"/"_s + path;
    QUrl url(m_baseUrl + fullPath);
    if (!query.isEmpty()) {
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QCoro::Task<QJsonObject> ApiClient::get(QString path, ApiQuery query) const
{
    return send("GET", uri(path, query), {}, false, m_accessToken, {}, m_options);
}

QCoro::Task<QJsonObject> ApiClient::post(QString path, JsonBody body, ApiHeaders headers) const
{
    return send("POST", uri(path), body.toJson(), true, m_accessToken,
                std::move(headers), m_options);
}

QJsonObject ApiClient::decode(int status, const QByteArray &body)
{
    if ((status == 204 || status == 205) && body.isEmpty())
        return QJsonObject{{u"ok"_s, true}};

    std::optional<QJsonValue> parsed;
    if (isStrictUtf8(body))
        parsed = parseJson(body);
    if (!parsed)
        throw ApiException(nonJsonMessage(status, body), status);

    const QJsonObject object = parsed->isObject() ? parsed->toObject() : QJsonObject{{u"data"_s, *parsed}};
    const QJsonValue ok = object.value(u"ok"_s);
    const bool refused = ok.isBool() && !ok.toBool();
    if (status >= 200 && status <= 299 && !refused)
        return object;

    const QJsonValue message = object.value(u"message"_s);
    const QJsonValue error = object.value(u"error"_s);
    // A blank reason counts as none: a failure must never show an empty message, which a
    // person could take for no failure at all.
    QString text = u"Permintaan gagal"_s;
    for (const QJsonValue &reason : {message, error}) {
        const QString candidate = jsonText(reason);
        if (!candidate.trimmed().isEmpty()) {
            text = candidate;
            break;
        }
    }
    std::optional<QString> errorCode;
    if (!error.isUndefined() && !error.isNull())
        errorCode = jsonText(error);
    throw ApiException(friendlyMessage(text), status, errorCode);
}
