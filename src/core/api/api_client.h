#pragma once

#include "core/api/json_body.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <utility>

// Query of a GET request, in the order in which the keys are sent.
using ApiQuery = QList<std::pair<QString, QString>>;
// Headers that one request sends besides the client's own ("Idempotency-Key"). The client's
// own headers (content type, accept, the token) cannot be replaced through them.
using ApiHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct ApiClientOptions
{
    // How long the portal may take to start its answer.
    std::chrono::milliseconds responseStartTimeout{20000};
    // Once the answer has started, how long its body may bring no new bytes. A large body may
    // take as long as it needs while it keeps coming; a server that stops sending (a TLS peer
    // that sent its close notice but keeps the connection open) must not keep a page busy.
    std::chrono::milliseconds bodyIdleTimeout{60000};
    // Certificate authorities trusted in addition to the system's (tests only).
    QList<QSslCertificate> extraCaCertificates;
};

// The one way to the portal's JSON API. A client is an immutable value: it is copied into every
// request, so a page may drop its client while a request of it is still running.
class ApiClient
{
public:
    using Options = ApiClientOptions;

    ApiClient() = default;
    ApiClient(const QString &baseUrl, const QString &accessToken, Options options = {});

    static QString normalizeBaseUrl(const QString &text);

    const QString &baseUrl() const { return m_baseUrl; }
    const QString &accessToken() const { return m_accessToken; }
    const Options &options() const { return m_options; }

    QCoro::Task<QJsonObject> get(QString path, ApiQuery query = {}) const;
    QCoro::Task<QJsonObject> post(QString path, JsonBody body, ApiHeaders headers = {}) const;

    // Decodes a finished answer: the success object or an ApiException. Public for the fuzzer
    // and the benchmarks, which feed it raw bytes.
    static QJsonObject decode(int status, const QByteArray &body);

    // The address of a request; exposed for tests.
    QUrl uri(const QString &path, const ApiQuery &query = {}) const;

private:
    QString m_baseUrl;
    QString m_accessToken;
    Options m_options;
};
