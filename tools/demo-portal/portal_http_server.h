#pragma once

#include "portal_http.h"

#include <QHostAddress>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <functional>
#include <optional>

// What one client may ask of the server. The defaults are what the portal runs with; tests
// shorten the times.
struct PortalHttpLimits
{
    qint64 maxBodyBytes = 1024 * 1024; // a larger Content-Length is refused before the body is read
    qint64 maxHeaderBytes = 32 * 1024; // request line and headers together
    int headerTimeoutMs = 10'000;      // from the first byte of a request to the end of its headers
    // A kept-alive connection without a request, a stalled body, or answers left unread (also
    // the last one, after which the connection is being closed).
    int idleTimeoutMs = 60'000;
    // Answers written but not yet taken by the client: beyond this, its next requests wait until
    // it reads, and a client that stops reading for the idle time is dropped.
    qint64 maxUnsentAnswerBytes = 1024 * 1024;
    // Served at once. At the cap the connection that has been quiet longest is closed to admit a
    // new one, so that idle keep-alive connections never lock other clients out.
    int maxConnections = 256;
    int listenBacklog = 1024;          // enough for hundreds of clients connecting in one burst
};

class PortalHttpConnection;

// A small HTTP/1.1 server of the portal's own over QTcpServer. Qt's HTTP server reads a whole
// request body before any handler sees it and offers no time limits or connection cap, so a
// single client could exhaust the memory or the sockets of a demo machine. This one reads the
// headers, refuses what it will not serve (413, 411, 431, 408) before a body is read, keeps
// connections alive unless "Connection: close" is asked for, and hands each complete request to
// one handler on the thread of the event loop. Every deadline holds whatever is still buffered:
// a client that stops reading its answers is dropped after the idle time like one that sends
// nothing.
class PortalHttpServer final : public QTcpServer
{
    Q_OBJECT

public:
    using Handler = std::function<PortalReply(const PortalRequest &)>;

    explicit PortalHttpServer(Handler handler, PortalHttpLimits limits = {}, QObject *parent = nullptr);
    ~PortalHttpServer() override;

    // Serve HTTPS with this certificate and key.
    void setTls(const QSslCertificate &certificate, const QSslKey &key);

    bool start(const QHostAddress &address, quint16 port, QString *error = nullptr);
    // Connections being served now.
    int activeConnections() const { return static_cast<int>(m_connections.size()); }

Q_SIGNALS:
    // A client's next requests are left unread because it has not taken its earlier answers.
    void clientHeldBack();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class PortalHttpConnection;
    void serve(qintptr descriptor);
    void connectionClosed(PortalHttpConnection *connection);

    Handler m_handler;
    PortalHttpLimits m_limits;
    std::optional<QSslCertificate> m_certificate;
    std::optional<QSslKey> m_key;
    QSet<PortalHttpConnection *> m_connections;
};
