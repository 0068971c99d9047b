#pragma once

#include "demo_seed.h"
#include "portal_context.h"
#include "portal_database.h"
#include "portal_http.h"
#include "portal_http_server.h"
#include "portal_router.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

struct DemoPortalOptions
{
    quint16 port = 8787;  // 0 picks a free port
    QString databasePath; // empty: a private in-memory database (tests)
    // What a fresh database is filled with; an existing database is never seeded again.
    DemoSeed::Scale seed = DemoSeed::Scale::Clinic;
    QString tlsCertificatePath;
    QString tlsKeyPath;
    // Given passwords replace the stored ones; absent ones keep a database's passwords and seed a
    // new one with the demo defaults.
    std::optional<QString> integrationPassword;
    std::optional<QString> employeePassword;
    PortalHttpLimits limits;
};

// The local clinic portal: the database, the routes of every endpoint family and the HTTP server
// on 127.0.0.1. Tests start it on port 0 in-process.
class DemoPortal final : public QObject
{
    Q_OBJECT

public:
    explicit DemoPortal(QObject *parent = nullptr);
    ~DemoPortal() override;

    // Opens, migrates and (when fresh) seeds the database, then listens; false with a reason
    // (Indonesian) otherwise.
    bool start(const DemoPortalOptions &options, QString *error = nullptr);
    // The database part of start() alone, for tools that answer requests without HTTP.
    bool prepare(const DemoPortalOptions &options, QString *error = nullptr);

    quint16 port() const { return m_port; }
    bool isHttps() const { return m_https; }
    QUrl baseUrl() const;
    // Whether the database held a clinic already rather than being seeded by this start.
    bool loadedFromFile() const { return m_loaded; }
    // How long seeding took (0 when nothing was seeded).
    qint64 seedMilliseconds() const { return m_seedMs; }
    // The file that an old JSON state was moved to after it was imported; empty otherwise.
    const QString &importedStatePath() const { return m_importedStatePath; }

    PortalDatabase &database() { return m_database; }
    PortalContext &context() { return m_context; }
    IdentityStore &identity() { return m_context.identity(); }
    const PortalRouter &router() const { return m_router; }
    int activeConnections() const { return m_server ? m_server->activeConnections() : 0; }

    // Answers one request without HTTP, in its own transaction.
    PortalReply handle(const PortalRequest &request) const { return m_router.dispatch(request); }

private:
    bool openDatabase(const DemoPortalOptions &options, QString *error);
    bool importLegacyState(const QString &path, QString *error);
    bool listen(const DemoPortalOptions &options, QString *error);

    PortalDatabase m_database;
    PortalContext m_context;
    PortalRouter m_router;
    std::unique_ptr<PortalHttpServer> m_server;
    quint16 m_port = 0;
    bool m_https = false;
    bool m_loaded = false;
    qint64 m_seedMs = 0;
    QString m_importedStatePath;
};
