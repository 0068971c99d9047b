#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

// HTTP spoken by hand, so that tests can send what a well-behaved client never would (a huge
// Content-Length without a body, half a header, many connections at once) and see exactly what
// comes back. Every wait runs the event loop, so a portal in the same process keeps serving.

inline QByteArray httpRequest(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                              const QList<QByteArray> &headers = {})
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &header : headers)
        request += header + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

inline QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct RawResponse
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closedByServer = false;
    bool complete = false;
    qint64 elapsedMs = 0;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// One client connection that sends bytes and reads one answer after another.
class RawConnection
{
public:
    explicit RawConnection(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this] {
            m_received += m_socket.readAll();
            m_closed = true;
        });
        m_timer.start();
    }

    void send(const QByteArray &bytes)
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.write(bytes);
        else
            QObject::connect(&m_socket, &QTcpSocket::connected, [this, bytes] { m_socket.write(bytes); });
    }

    // The next complete answer, or what arrived until the time ran out.
    RawResponse next(int timeoutMs = 10000)
    {
        RawResponse response;
        waitUntil([&] { return parse(response) || m_closed; }, timeoutMs);
        parse(response);
        response.closedByServer = m_closed;
        response.elapsedMs = m_timer.elapsed();
        return response;
    }

    // The head of the next answer alone, for a HEAD request whose answer names a length but
    // carries no body: whatever follows the head belongs to the next answer.
    RawResponse nextHead(int timeoutMs = 10000)
    {
        RawResponse response;
        waitUntil([&] { return m_received.contains("\r\n\r\n") || m_closed; }, timeoutMs);
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end >= 0) {
            response.head = m_received.left(end);
            response.status = response.head.mid(9, 3).toInt();
            response.complete = true;
            m_received.remove(0, end + 4);
        }
        response.closedByServer = m_closed;
        response.elapsedMs = m_timer.elapsed();
        return response;
    }

    // Sends the bytes and ends the sending side at once (shutdown(SHUT_WR)), past the socket's
    // buffer, so that the server finds the request and the end of the stream together while the
    // client still reads.
    bool sendAndShutdownWrite(const QByteArray &bytes, int timeoutMs = 10000)
    {
        waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
#ifdef Q_OS_WIN
        const auto descriptor = static_cast<SOCKET>(m_socket.socketDescriptor());
        const int how = SD_SEND;
#else
        const auto descriptor = static_cast<int>(m_socket.socketDescriptor());
        const int how = SHUT_WR;
#endif
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const auto written = ::send(descriptor, bytes.constData() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (written <= 0)
                return false;
            sent += written;
        }
        return ::shutdown(descriptor, how) == 0;
    }

    // Whether the server closes the connection within the time.
    bool waitForClose(int timeoutMs)
    {
        waitUntil([this] { return m_closed; }, timeoutMs);
        return m_closed;
    }

    bool isClosed() const { return m_closed; }
    qint64 elapsedMs() const { return m_timer.elapsed(); }
    QTcpSocket &socket() { return m_socket; }

    template<typename Done> static void waitUntil(Done done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

private:
    // Takes one complete answer off the front of what was received.
    bool parse(RawResponse &response)
    {
        if (response.complete)
            return true;
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        response.head = m_received.left(end);
        response.status = response.head.mid(9, 3).toInt();
        const qint64 length = response.header("content-length").toLongLong();
        if (m_received.size() < end + 4 + length)
            return false;
        response.body = m_received.mid(end + 4, length);
        m_received.remove(0, end + 4 + length);
        response.complete = true;
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
    QElapsedTimer m_timer;
};

// Sends each request on a connection of its own, all at once, and collects every answer.
inline QList<RawResponse> exchangeAll(quint16 port, const QList<QByteArray> &requests, int timeoutMs = 60000)
{
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (const QByteArray &request : requests) {
        connections.push_back(std::make_unique<RawConnection>(port));
        connections.back()->send(request);
    }
    QList<RawResponse> responses;
    QElapsedTimer timer;
    timer.start();
    for (const auto &connection : connections)
        responses.append(connection->next(static_cast<int>(std::max<qint64>(1, timeoutMs - timer.elapsed()))));
    return responses;
}
