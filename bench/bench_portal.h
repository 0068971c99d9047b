// The demo portal at clinic scale (--seed large) for the benchmarks that measure against it.
// The database is made once in a temporary folder; NOLVARI_BENCH_PORTAL_DB names a file to keep
// and reuse between runs instead, since seeding takes minutes.
#pragma once

#include "demo_portal.h"
#include "demo_seed.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <utility>

namespace bench {

using Query = QList<std::pair<QString, QString>>;

class LargePortal
{
public:
    // Whether the portal also serves HTTP on 127.0.0.1 (on a free port), for benchmarks that
    // drive the program's pages through the real client; otherwise it only answers in-process.
    enum class Serve
    {
        InProcess,
        Http
    };

    // Opens the database, seeding it when it is new; false, with the reason on stderr, when the
    // portal cannot start.
    bool open(Serve serve = Serve::InProcess)
    {
        m_path = qEnvironmentVariable("NOLVARI_BENCH_PORTAL_DB");
        if (m_path.isEmpty()) {
            m_dir = std::make_unique<QTemporaryDir>();
            m_path = m_dir->filePath(QStringLiteral("portal-large.db"));
        }
        DemoPortalOptions options;
        options.databasePath = m_path;
        options.seed = DemoSeed::Scale::Large;
        options.port = 0;
        QString error;
        const bool opened =
            serve == Serve::Http ? m_portal.start(options, &error) : m_portal.prepare(options, &error);
        if (!opened)
            std::fprintf(stderr, "portal: %s\n", qPrintable(error));
        return opened;
    }

    // Pairs this computer and logs the employee in, as the program does at its start; the
    // requests that follow carry the employee's token. False when the portal refused either.
    bool logIn(const QString &employeeNo)
    {
        m_token.clear();
        m_token = post(QStringLiteral("/api/v1/auth/clinic-login.php"),
                       {{QStringLiteral("clinic_code"), DemoSeed::clinicCode},
                        {QStringLiteral("password"), DemoSeed::defaultIntegrationPassword},
                        {QStringLiteral("device_name"), QStringLiteral("Bench")}})
                      .body.value(QStringLiteral("access_token"))
                      .toString();
        if (m_token.isEmpty())
            return false;
        m_token = post(QStringLiteral("/api/v1/auth/employee-login.php"),
                       {{QStringLiteral("employee_id"), employeeNo},
                        {QStringLiteral("password"), DemoSeed::defaultEmployeePassword}})
                      .body.value(QStringLiteral("access_token"))
                      .toString();
        return !m_token.isEmpty();
    }

    DemoPortal &portal() { return m_portal; }
    PortalDatabase &database() { return m_portal.database(); }
    const QString &path() const { return m_path; }
    const QString &token() const { return m_token; }
    QString baseUrl() const { return m_portal.baseUrl().toString(); }
    qint64 seedMilliseconds() const { return m_portal.seedMilliseconds(); }

    // A request as the program sends it, with the logged-in token.
    PortalRequest request(const QString &method, const QString &path, const Query &query = {}) const
    {
        PortalRequest r;
        r.method = method;
        r.path = path;
        for (const auto &[key, value] : query)
            r.query.addQueryItem(key, value);
        if (!m_token.isEmpty())
            r.headers.insert("authorization", "Bearer " + m_token.toLatin1());
        return r;
    }

    PortalReply handle(const PortalRequest &request) const { return m_portal.handle(request); }

    PortalReply get(const QString &path, const Query &query = {}) const
    {
        return handle(request(QStringLiteral("GET"), path, query));
    }

    PortalReply post(const QString &path, const QJsonObject &body,
                     const QByteArray &idempotencyKey = {}) const
    {
        PortalRequest r = request(QStringLiteral("POST"), path);
        r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        if (!idempotencyKey.isEmpty())
            r.headers.insert("idempotency-key", idempotencyKey);
        return handle(r);
    }

private:
    // Declared first so that the portal closes its database before the folder is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    DemoPortal m_portal;
    QString m_path;
    QString m_token;
};

} // namespace bench
