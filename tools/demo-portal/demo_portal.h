#pragma once

#include "portal_context.h"
#include "portal_http.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QHttpServer;

struct DemoPortalOptions
{
    quint16 port = 8787; // 0 picks a free port
    QString statePath;   // empty: memory only
    QString tlsCertificatePath;
    QString tlsKeyPath;
    // Given passwords replace the stored ones; absent ones keep a loaded state's passwords and
    // seed a new state with the demo defaults.
    std::optional<QString> integrationPassword;
    std::optional<QString> employeePassword;
};

// The local clinic portal: the state, the routes of every endpoint family and the HTTP server
// on 127.0.0.1. Tests start it on port 0 in-process.
class DemoPortal final : public QObject
{
    Q_OBJECT

public:
    explicit DemoPortal(QObject *parent = nullptr);
    ~DemoPortal() override;

    // Loads or seeds the state and starts listening; false with a reason (Indonesian) otherwise.
    bool start(const DemoPortalOptions &options, QString *error = nullptr);

    quint16 port() const { return m_port; }
    bool isHttps() const { return m_https; }
    QUrl baseUrl() const;
    // Whether the state was read from the state file rather than seeded.
    bool loadedFromFile() const { return m_loadedFromFile; }

    PortalState &state() { return m_state; }
    PortalContext &context() { return m_context; }
    const PortalRouter &router() const { return m_router; }

    // Answers one request without HTTP.
    PortalReply handle(const PortalRequest &request) const { return m_router.dispatch(request); }

private:
    bool prepareState(const DemoPortalOptions &options, QString *error);
    bool listen(const DemoPortalOptions &options, QString *error);

    PortalState m_state;
    PortalContext m_context;
    PortalRouter m_router;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    bool m_https = false;
    bool m_loadedFromFile = false;
};
