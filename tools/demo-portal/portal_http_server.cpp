#include "portal_http_server.h"

#include "portal_http_head.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

// After a refusal the client may still be sending; reading on for a moment lets it see the answer
// instead of a reset connection.
constexpr int drainMs = 1000;
// QTcpSocket would otherwise pull a whole body from the system into memory, whatever its size.
constexpr qint64 socketBufferBytes = 64 * 1024;

} // namespace

// One client connection: reads requests one after another, answers each, and enforces the
// limits. Lives until its socket closes.
class PortalHttpConnection final : public QObject
{
public:
    PortalHttpConnection(PortalHttpServer *server, QTcpSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(socketBufferBytes);
        m_timer.setSingleShot(true);
        m_quiet.start();
        connect(&m_timer, &QTimer::timeout, this, &PortalHttpConnection::timedOut);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            m_quiet.start();
            readAvailable();
        });
        connect(m_socket, &QTcpSocket::bytesWritten, this, &PortalHttpConnection::answersTaken);
        connect(m_socket, &QTcpSocket::disconnected, this, &PortalHttpConnection::finish);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                m_socket->abort();
            finish();
        });
    }

    void begin()
    {
        // A new connection owes its first request's headers within the header time.
        m_phase = Phase::Headers;
        m_timer.start(limits().headerTimeoutMs);
        readAvailable();
    }

    // How long the client has neither sent anything nor taken any answer, in nanoseconds: two
    // clients served one after the other must not tie.
    qint64 quietNs() const { return m_quiet.nsecsElapsed(); }

    // Makes room for a new client. A connection between requests is closed politely, so that
    // its client knows to open another; one in the middle of anything is cut off.
    void evict()
    {
        if (m_phase == Phase::Idle && m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
        else
            m_socket->abort();
        finish();
    }

private:
    enum class Phase { Idle, Headers, Body, Draining, Closed };

    const PortalHttpLimits &limits() const { return m_server->m_limits; }

    // A client that sends request after request without reading the answers would otherwise make
    // the server hold every answer in memory. While its answers pile up, its next requests stay
    // unread in the system's buffers, which in turn holds the client back.
    bool backlogged() const { return m_socket->bytesToWrite() > limits().maxUnsentAnswerBytes; }

    void answersTaken()
    {
        m_quiet.start();
        if (m_phase != Phase::Idle || backlogged())
            return;
        m_timer.start(limits().idleTimeoutMs);
        if (process())
            readAvailable();
    }

    void readAvailable()
    {
        while (m_phase != Phase::Closed && m_socket->bytesAvailable() > 0) {
            if (m_phase == Phase::Draining) {
                m_socket->readAll();
                return;
            }
            if (m_phase == Phase::Idle && backlogged()) {
                Q_EMIT m_server->clientHeldBack();
                return;
            }
            qint64 room = 0;
            if (m_phase == Phase::Body)
                room = m_bodyRemaining - m_buffer.size();
            else
                room = limits().maxHeaderBytes + 4 - m_buffer.size();
            if (room <= 0)
                break;
            m_buffer += m_socket->read(room);
            if (!process())
                return;
        }
    }

    // Works through the buffer; false once the connection is being closed.
    bool process()
    {
        for (;;) {
            if (m_phase == Phase::Idle) {
                if (m_buffer.isEmpty())
                    return true;
                if (backlogged()) {
                    Q_EMIT m_server->clientHeldBack();
                    return true;
                }
                m_phase = Phase::Headers;
                m_timer.start(limits().headerTimeoutMs);
            }
            if (m_phase == Phase::Headers) {
                // Blank lines before a request line are tolerated (RFC 9112, 2.2): some clients
                // send one after a body.
                if (m_scanFrom == 0)
                    while (m_buffer.startsWith("\r\n"))
                        m_buffer.remove(0, 2);
                const PortalHttpHead::Boundary boundary = PortalHttpHead::findEnd(m_buffer, m_scanFrom);
                if (boundary.state == PortalHttpHead::Boundary::State::Malformed) {
                    refuse(400, u"bad_request"_s, u"Baris permintaan HTTP harus diakhiri CRLF."_s);
                    return false;
                }
                if (boundary.state == PortalHttpHead::Boundary::State::Incomplete) {
                    m_scanFrom = boundary.resumeAt;
                    if (m_buffer.size() > limits().maxHeaderBytes) {
                        refuse(431, u"request_headers_too_large"_s, u"Header permintaan terlalu besar."_s);
                        return false;
                    }
                    return true;
                }
                m_scanFrom = 0;
                const PortalHttpHead::Head head =
                    PortalHttpHead::parse(QByteArrayView(m_buffer).first(boundary.headBytes), limits().maxBodyBytes);
                m_buffer.remove(0, boundary.consumed);
                if (!head.isValid()) {
                    refuse(head.status, head.error, head.message);
                    return false;
                }
                m_request = head.request;
                m_keepAlive = head.keepAlive;
                m_bodyRemaining = head.contentLength;
                if (head.expectsContinue)
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_phase = Phase::Body;
                m_timer.start(limits().idleTimeoutMs);
            }
            if (m_phase == Phase::Body) {
                if (m_buffer.size() < m_bodyRemaining)
                    return true;
                m_request.body = m_buffer.left(m_bodyRemaining);
                m_buffer.remove(0, m_bodyRemaining);
                m_bodyRemaining = 0;
                m_timer.stop();
                if (!answer())
                    return false;
            }
            if (m_phase == Phase::Closed || m_phase == Phase::Draining)
                return false;
        }
    }

    bool answer()
    {
        const PortalReply reply = m_server->m_handler(m_request);
        if (m_phase == Phase::Closed)
            return false;
        write(reply, m_request.method == u"HEAD"_s);
        if (!m_keepAlive) {
            close();
            return false;
        }
        m_phase = Phase::Idle;
        m_timer.start(limits().idleTimeoutMs);
        return true;
    }

    void write(const PortalReply &reply, bool headOnly = false)
    {
        const QByteArray body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
                              "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
                              "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: " +
                              (m_keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
        if (!headOnly)
            response += body;
        m_socket->write(response);
        // Handed to the system at once: a client that has half-closed its side after the request
        // is seen as gone at the next read, and whatever the socket still holds then is lost.
        m_socket->flush();
    }

    // Answers a request that will not be served and closes the connection after a short drain.
    void refuse(int status, const QString &code, const QString &message)
    {
        m_keepAlive = false;
        write(PortalReply::failure(status, code, message));
        m_buffer.clear();
        m_phase = Phase::Draining;
        m_timer.start(drainMs);
        m_socket->readAll();
    }

    void close()
    {
        m_phase = Phase::Closed;
        m_socket->disconnectFromHost();
        // A polite close waits until the client has taken the last answer; one that never reads
        // it is cut off after the idle time.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_timer.start(limits().idleTimeoutMs);
        else
            m_timer.stop();
    }

    void timedOut()
    {
        switch (m_phase) {
        case Phase::Headers:
        case Phase::Body:
            m_keepAlive = false;
            write(PortalReply::failure(408, u"request_timeout"_s,
                                       u"Permintaan tidak selesai dikirim dalam batas waktu."_s));
            close();
            break;
        case Phase::Idle:
        case Phase::Draining:
            // Answers the client has not taken by now it is not going to take.
            if (m_socket->bytesToWrite() > 0) {
                m_socket->abort();
                finish();
                break;
            }
            close();
            break;
        case Phase::Closed:
            m_socket->abort();
            finish();
            break;
        }
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_phase = Phase::Closed;
        m_timer.stop();
        m_server->connectionClosed(this);
        deleteLater();
    }

    PortalHttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_timer;
    QElapsedTimer m_quiet; // since the client last sent a byte or took one
    Phase m_phase = Phase::Headers;
    QByteArray m_buffer;
    qsizetype m_scanFrom = 0; // how far the head in m_buffer was searched for its end
    PortalRequest m_request;
    qint64 m_bodyRemaining = 0;
    bool m_keepAlive = true;
    bool m_finished = false;
};

PortalHttpServer::PortalHttpServer(Handler handler, PortalHttpLimits limits, QObject *parent)
    : QTcpServer(parent)
    , m_handler(std::move(handler))
    , m_limits(limits)
{}

PortalHttpServer::~PortalHttpServer()
{
    close();
}

void PortalHttpServer::setTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

bool PortalHttpServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    setListenBacklogSize(m_limits.listenBacklog);
    if (!listen(address, port)) {
        if (error)
            *error = errorString();
        return false;
    }
    return true;
}

void PortalHttpServer::incomingConnection(qintptr descriptor)
{
    if (!m_connections.isEmpty() && m_connections.size() >= m_limits.maxConnections) {
        PortalHttpConnection *quietest = *std::max_element(
            m_connections.cbegin(), m_connections.cend(),
            [](const PortalHttpConnection *a, const PortalHttpConnection *b) { return a->quietNs() < b->quietNs(); });
        quietest->evict();
    }
    serve(descriptor);
}

void PortalHttpServer::serve(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_certificate && m_key) {
        auto *tls = new QSslSocket;
        if (!tls->setSocketDescriptor(descriptor)) {
            delete tls;
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(*m_certificate);
        configuration.setPrivateKey(*m_key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    auto *connection = new PortalHttpConnection(this, socket);
    m_connections.insert(connection);
    connection->begin();
}

void PortalHttpServer::connectionClosed(PortalHttpConnection *connection)
{
    m_connections.remove(connection);
}
