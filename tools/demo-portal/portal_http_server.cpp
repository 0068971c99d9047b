#include "portal_http_server.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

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
        connect(&m_timer, &QTimer::timeout, this, &PortalHttpConnection::timedOut);
        connect(m_socket, &QTcpSocket::readyRead, this, &PortalHttpConnection::readAvailable);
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

private:
    enum class Phase { Idle, Headers, Body, Draining, Closed };

    const PortalHttpLimits &limits() const { return m_server->m_limits; }

    // A client that sends request after request without reading the answers would otherwise make
    // the server hold every answer in memory. While its answers pile up, its next requests stay
    // unread in the system's buffers, which in turn holds the client back.
    bool backlogged() const { return m_socket->bytesToWrite() > limits().maxUnsentAnswerBytes; }

    void answersTaken()
    {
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
            if (m_phase == Phase::Idle && backlogged())
                return;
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
                if (m_buffer.isEmpty() || backlogged())
                    return true;
                m_phase = Phase::Headers;
                m_timer.start(limits().headerTimeoutMs);
            }
            if (m_phase == Phase::Headers) {
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (m_buffer.size() > limits().maxHeaderBytes) {
                        refuse(431, u"request_headers_too_large"_s, u"Header permintaan terlalu besar."_s);
                        return false;
                    }
                    return true;
                }
                const QByteArray head = m_buffer.left(end);
                m_buffer.remove(0, end + 4);
                if (!readHead(head))
                    return false;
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

    bool readHead(const QByteArray &head)
    {
        m_request = PortalRequest();
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        static const QRegularExpression methodToken(u"^[A-Z]{1,16}$"_s);
        if (requestLine.size() != 3 || !methodToken.match(QString::fromLatin1(requestLine.at(0))).hasMatch() ||
            !requestLine.at(1).startsWith('/')) {
            refuse(400, u"bad_request"_s, u"Permintaan HTTP tidak valid."_s);
            return false;
        }
        const QByteArray version = requestLine.at(2);
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            refuse(505, u"http_version_not_supported"_s, u"Versi HTTP tidak didukung."_s);
            return false;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                refuse(400, u"bad_request"_s, u"Header permintaan tidak valid."_s);
                return false;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            const QByteArray earlier = m_request.headers.value(name);
            m_request.headers.insert(name, earlier.isEmpty() ? value : earlier + ", " + value);
        }

        const QUrl url = QUrl::fromEncoded(requestLine.at(1));
        m_request.method = QString::fromLatin1(requestLine.at(0));
        m_request.path = url.path();
        m_request.query = QUrlQuery(url);

        const QByteArray connection = m_request.header("connection").toLower();
        m_keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

        if (m_request.headers.contains("transfer-encoding")) {
            refuse(411, u"length_required"_s, u"Kirim isi permintaan dengan header Content-Length."_s);
            return false;
        }
        const QByteArray lengthText = m_request.header("content-length");
        static const QRegularExpression digits(u"^[0-9]{1,18}$"_s);
        if (!lengthText.isEmpty() && !digits.match(QString::fromLatin1(lengthText)).hasMatch()) {
            refuse(400, u"bad_request"_s, u"Content-Length tidak valid."_s);
            return false;
        }
        m_bodyRemaining = lengthText.isEmpty() ? 0 : lengthText.toLongLong();
        if (m_bodyRemaining > limits().maxBodyBytes) {
            refuse(413, u"payload_too_large"_s, u"Isi permintaan melebihi batas 1 MB."_s);
            return false;
        }
        if (m_bodyRemaining > 0 && m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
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
        m_timer.stop();
        m_socket->disconnectFromHost();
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
            // Answers the client never took would keep a polite close waiting forever.
            if (backlogged()) {
                m_socket->abort();
                finish();
                break;
            }
            close();
            break;
        case Phase::Closed:
            m_socket->abort();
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
    Phase m_phase = Phase::Headers;
    QByteArray m_buffer;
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
    for (const qintptr descriptor : std::as_const(m_waiting)) {
        QTcpSocket socket;
        socket.setSocketDescriptor(descriptor);
        socket.abort();
    }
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
    if (m_connections.size() >= m_limits.maxConnections) {
        // The system has accepted it already; it is served, in turn, when a place frees. Until
        // then no further connections are taken from the listen queue.
        m_waiting.append(descriptor);
        pauseAccepting();
        return;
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

void PortalHttpServer::connectionClosed(QObject *connection)
{
    m_connections.remove(connection);
    while (!m_waiting.isEmpty() && m_connections.size() < m_limits.maxConnections)
        serve(m_waiting.takeFirst());
    if (m_waiting.isEmpty() && m_connections.size() < m_limits.maxConnections && isListening())
        resumeAccepting();
}
