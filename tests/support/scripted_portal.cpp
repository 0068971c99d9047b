/*
 * Runs an HTTP or HTTPS server on the loopback address that records what a client sends and plays
 * back prepared answers. An accepted descriptor becomes a socket owned by a Connection, which cuts
 * requests out of the byte stream and asks the portal for an answer; the portal records the
 * request and picks a handler by method and path. The answer then passes its gate, its delay and
 * the writing, and the connection reports back to counters that the wait functions poll.
 * Everything runs on the event loop of one thread, so the wait functions must keep that loop
 * turning.
 */
#include "support/scripted_portal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Hands every accepted descriptor to the portal, which wraps it in a plain or TLS socket.
class Listener final : public QTcpServer
{
public:
    // Must be set before listen(): incomingConnection() calls it without a check, and an empty
    // std::function throws.
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

// The method is upper-cased so that a route scripted as "get" meets a request sent as "GET"; the
// path stays case-sensitive. For example, "get" and "/a" give "GET /a".
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Query components as a form-reading server (PHP) sees them: "+" is a space, %XX decoded.
QString decodeComponent(QByteArray part)
{
    // The plus signs must go before the percent decoding: "a+b%2Bc" becomes "a b+c", while the
    // other order would turn the encoded plus into a space too.
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// The certificates and the key are usable only while error is empty.
struct TlsMaterial
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey key;
    QString error;
};

// Blocks until openssl ends, for at most 30 seconds. A program that cannot start, a crash, a
// timeout and a non-zero exit code all give false. The error text is written only on failure, so a
// chain of successful calls leaves it empty.
bool runOpenssl(const QString &workDir, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    // Merging the channels puts what openssl writes to stderr into the error text as well.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = u"openssl "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(process.readAll()) +
                 process.errorString();
        return false;
    }
    return true;
}

// Makes a throw-away CA and a server certificate signed by it, valid for 127.0.0.1 and
// localhost. Elliptic-curve keys keep this fast; the result is reused for the whole test run.
TlsMaterial makeTlsMaterial()
{
    TlsMaterial material;
    // The folder and the keys in it are deleted when this function returns, so everything needed
    // later has to be read into memory first.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        material.error = u"no temporary folder"_s;
        return material;
    }
    const QString path = dir.path();
    {
        // The inner scope closes the file, which flushes it to disk before openssl reads it in the
        // third step.
        QFile ext(path + u"/server.ext"_s);
        if (!ext.open(QIODevice::WriteOnly)) {
            material.error = u"cannot write server.ext"_s;
            return material;
        }
        ext.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    }
    const QStringList ecKey = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                               u"-nodes"_s};
    // The order matters: the third command signs server.csr from the second with ca.crt and ca.key
    // from the first. The || chain stops at the first failure, so the error text belongs to the
    // step that failed.
    if (!runOpenssl(path,
                    QStringList{u"req"_s, u"-x509"_s} + ecKey +
                        QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.crt"_s, u"-days"_s, u"2"_s,
                                    u"-subj"_s, u"/CN=Nolvari Test CA"_s, u"-addext"_s,
                                    u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                    u"keyUsage=critical,keyCertSign,cRLSign"_s},
                    &material.error) ||
        !runOpenssl(path,
                    QStringList{u"req"_s} + ecKey +
                        QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s,
                                    u"/CN=127.0.0.1"_s},
                    &material.error) ||
        !runOpenssl(path,
                    {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.crt"_s, u"-CAkey"_s,
                     u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.crt"_s, u"-days"_s, u"2"_s,
                     u"-extfile"_s, u"server.ext"_s},
                    &material.error)) {
        return material;
    }

    // An unreadable file gives empty bytes, which become a null certificate or key and are caught
    // by the isNull() checks below.
    const auto readFile = [&](const QString &name) {
        QFile file(path + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    material.ca = QSslCertificate(readFile(u"ca.crt"_s), QSsl::Pem);
    material.server = QSslCertificate(readFile(u"server.crt"_s), QSsl::Pem);
    // The algorithm given here must match the key type in ecKey, otherwise the key is null.
    material.key = QSslKey(readFile(u"server.key"_s), QSsl::Ec, QSsl::Pem);
    if (material.ca.isNull() || material.server.isNull() || material.key.isNull())
        material.error = u"openssl output could not be read"_s;
    return material;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // With repeated headers the first one wins. A missing header and one with an empty value both
    // give empty bytes; hasHeader() tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Returns the first value when a key is repeated. A key that is present without "=" gives an empty
// string, while nullopt means that the key is absent.
std::optional<QString> RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

// Undefined covers both a body that is not a JSON object and an object without this key.
QJsonValue RecordedRequest::jsonValue(const QString &key) const
{
    return json ? json->value(key) : QJsonValue(QJsonValue::Undefined);
}

// ---------------------------------------------------------------------------------------------

ScriptedAnswer ScriptedAnswer::json(const QJsonObject &object, int status)
{
    // QJsonObject has already sorted the keys here; an answer that needs its own key order has to
    // use the overload that takes text.
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

ScriptedAnswer ScriptedAnswer::json(const QByteArray &jsonText, int status)
{
    ScriptedAnswer answer;
    answer.status = status;
    // The text is sent as given and never parsed, so it may also be malformed JSON.
    answer.body = jsonText;
    answer.headers.emplaceBack(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8"));
    return answer;
}

ScriptedAnswer ScriptedAnswer::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.headers.emplaceBack(QByteArray("Content-Type"), QByteArray(contentType));
    return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(int status, const QByteArray &location)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.headers.emplaceBack(QByteArray("Location"), QByteArray(location));
    return answer;
}

ScriptedAnswer ScriptedAnswer::neverRespond()
{
    ScriptedAnswer answer;
    answer.mode = Mode::NeverRespond;
    return answer;
}

ScriptedAnswer ScriptedAnswer::closeConnection()
{
    ScriptedAnswer answer;
    answer.mode = Mode::CloseConnection;
    return answer;
}

ScriptedAnswer &ScriptedAnswer::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Adds a header and replaces none: a second Content-Type on a json() answer is sent as a
    // second line. A Content-Length given here suppresses the computed one.
    headers.emplaceBack(name, value);
    return *this;
}

ScriptedAnswer &ScriptedAnswer::withDelay(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

ScriptedAnswer &ScriptedAnswer::trickled(qsizetype bytesPerChunk, std::chrono::milliseconds interval)
{
    // At least one byte per chunk, because a chunk of zero would never shorten the pending body
    // and its timer would never stop.
    chunkSize = qMax<qsizetype>(1, bytesPerChunk);
    chunkInterval = interval;
    return *this;
}

ScriptedAnswer &ScriptedAnswer::heldBy(std::shared_ptr<AnswerGate> answerGate)
{
    // Several answers may share one gate, and opening it once releases them all. A delay on the
    // same answer starts only after the opening.
    gate = std::move(answerGate);
    return *this;
}

// ---------------------------------------------------------------------------------------------

// One accepted connection: reads requests one after another (keep-alive), answers each as
// scripted and goes away when the peer closes.
class ScriptedPortal::Connection final : public QObject
{
public:
    Connection(ScriptedPortal *portal, QTcpSocket *socket)
        : QObject(portal)
        , m_portal(portal)
        , m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::end);
        // Covers a socket that is already unconnected when it reports its error. Errors on a
        // socket that is still connected do not end the connection.
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                end();
        });
    }

private:
    void end()
    {
        // Both the disconnected and the error signal can lead here; without this guard the sent
        // answers could be counted twice.
        if (m_ended)
            return;
        m_ended = true;
        // An answer counts as finished only when the client closes the connection. With two
        // answers sent over keep-alive, the client's close adds two at once. If the portal closed
        // first, the close says nothing about the client, so they count as unfinishable instead.
        for (const RecordedRequest &request : std::as_const(m_sent)) {
            if (m_closedByUs)
                m_portal->noteAnswerUnfinishable();
            else
                m_portal->noteAnswerFinished(request);
        }
        m_sent.clear();
        // Deletion is deferred because this runs inside a signal of the socket, which is a child
        // of this object. It also drops any gate, delay or chunk timer still waiting with this
        // object as its context.
        deleteLater();
    }

    void readMore()
    {
        // Bytes that arrive during an answer are kept too; finishAnswer() takes them up once the
        // connection is free again.
        m_buffer += m_socket->readAll();
        processBuffer();
    }

    void processBuffer()
    {
        // One request at a time, so requests sent back to back are answered in their order. An
        // answer given without waiting calls processBuffer() again from finishAnswer(), so the
        // buffer may already be used up when the loop comes round.
        while (!m_busy) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            RecordedRequest request;
            // The body is measured by Content-Length alone; a request without that header is taken
            // to have no body.
            qsizetype contentLength = 0;
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.rawTarget = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.emplaceBack(name, value);
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    contentLength = value.toLongLong();
            }
            // With the blank line found at 50 the body starts at 54, so a length of 10 needs 64
            // buffered bytes. Until they are there nothing is recorded or removed, and the headers
            // are parsed afresh on the next read. Bytes after 64 belong to the next request.
            const qsizetype bodyStart = headerEnd + 4;
            if (m_buffer.size() - bodyStart < contentLength)
                return; // wait for the rest of the body
            request.body = m_buffer.mid(bodyStart, contentLength);
            m_buffer.remove(0, bodyStart + contentLength);

            const qsizetype question = request.rawTarget.indexOf('?');
            const QByteArray rawPath = question < 0 ? request.rawTarget : request.rawTarget.left(question);
            // Routes are matched on the decoded path without the query: "/a%20b?x=1" is scripted
            // as "/a b".
            request.path = QUrl::fromPercentEncoding(rawPath);
            if (question >= 0) {
                const QByteArray rawQuery = request.rawTarget.mid(question + 1);
                request.rawQuery = QString::fromLatin1(rawQuery);
                for (const QByteArray &pair : rawQuery.split('&')) {
                    if (pair.isEmpty())
                        continue;
                    // Only the first "=" separates, so "a=b=c" gives the key "a" and the value
                    // "b=c". Splitting comes before decoding, so an encoded "&" or "=" stays part
                    // of its component.
                    const qsizetype eq = pair.indexOf('=');
                    request.query.emplaceBack(decodeComponent(eq < 0 ? pair : pair.left(eq)),
                                          eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1)));
                }
            }
            QJsonParseError error{};
            // An empty body, an array or invalid JSON leaves json unset; the raw bytes remain in
            // body.
            const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
            if (error.error == QJsonParseError::NoError && doc.isObject())
                request.json = doc.object();

            m_closeAfterAnswer = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            const ScriptedAnswer answer = m_portal->answerFor(request);
            // The request is kept because the answer does not carry it and the later reports need
            // it. Both fields must be set before the answer is performed: an immediate answer
            // clears m_busy on its way, and setting it afterwards would block the connection.
            m_answering = request;
            m_busy = true;
            // An open gate does not emit again, so waiting on one would never end; hence the check
            // first. The lambda keeps its own copy of the answer, since the local one is gone by
            // the time the gate opens.
            if (answer.gate && !answer.gate->isOpen())
                connect(answer.gate.get(), &AnswerGate::opened, this, [this, answer] { performAfterDelay(answer); },
                        Qt::SingleShotConnection);
            else
                performAfterDelay(answer);
        }
    }

    void performAfterDelay(const ScriptedAnswer &answer)
    {
        // Without a delay the answer is performed within this call and not on a later turn of the
        // event loop.
        if (answer.delay.count() > 0)
            QTimer::singleShot(answer.delay, this, [this, answer] { perform(answer); });
        else
            perform(answer);
    }

    void perform(const ScriptedAnswer &answer)
    {
        switch (answer.mode) {
        case ScriptedAnswer::Mode::NeverRespond:
            return; // stays busy: later requests on this connection are never answered either
        case ScriptedAnswer::Mode::CloseConnection:
            // Set before disconnecting, because end() can run inside disconnectFromHost(). This
            // answer never enters m_sent, so it is counted here, and as unfinishable before sent,
            // so that waitForAnswersHandled() does not see a gap in between. m_busy stays true, so
            // no further request is answered.
            m_closedByUs = true;
            m_socket->disconnectFromHost();
            m_portal->noteAnswerUnfinishable();
            m_portal->noteAnswerSent(m_answering);
            return;
        case ScriptedAnswer::Mode::Respond:
            break;
        }

        // Raw bytes replace the status line, headers and body together, and are written in one
        // piece even if chunks were asked for.
        if (answer.raw) {
            m_socket->write(*answer.raw);
            finishAnswer();
            return;
        }

        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        // A scripted Content-Length wins over the real size, so an answer can announce a length
        // that differs from its body.
        bool hasLength = false;
        for (const auto &[name, value] : answer.headers) {
            head += name + ": " + value + "\r\n";
            hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (!hasLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        if (m_closeAfterAnswer)
            head += "Connection: close\r\n";
        head += "\r\n";

        if (answer.chunkInterval.count() <= 0) {
            m_socket->write(head + answer.body);
            finishAnswer();
            return;
        }
        // The head goes out at once and the first chunk one interval later. A body of 10 bytes
        // with chunks of 4 leaves as 4, 4 and 2, and the third tick finishes the answer. An empty
        // body still takes one tick.
        m_socket->write(head);
        m_socket->flush();
        m_pending = answer.body;
        m_chunkSize = answer.chunkSize;
        auto *timer = new QTimer(this);
        timer->setInterval(answer.chunkInterval);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            m_socket->write(m_pending.left(m_chunkSize));
            m_socket->flush();
            m_pending.remove(0, m_chunkSize);
            if (m_pending.isEmpty()) {
                timer->deleteLater();
                finishAnswer();
            }
        });
        timer->start();
    }

    void finishAnswer()
    {
        m_socket->flush();
        // Reporting comes before processBuffer(), which may overwrite m_answering with the next
        // request.
        reportWhenWritten(m_answering);
        m_busy = false;
        if (m_closeAfterAnswer) {
            // Set before disconnecting so that end() counts the answers of this connection as
            // unfinishable. disconnectFromHost() still writes out what is buffered before it
            // closes.
            m_closedByUs = true;
            m_socket->disconnectFromHost();
            return;
        }
        processBuffer();
    }

    // A large answer may still sit in the socket's buffer after flush(): it counts as sent only
    // once the socket has handed all of it to the system.
    void reportWhenWritten(const RecordedRequest &request)
    {
        if (unwrittenBytes() == 0) {
            noteSent(request);
            return;
        }
        // This object is the context of both connections below, so deleting it ends them together.
        auto *watch = new QObject(this);
        const auto check = [this, watch, request] {
            if (unwrittenBytes() > 0)
                return;
            watch->deleteLater();
            noteSent(request);
        };
        // On TLS, bytes leave the plain buffer when they are encrypted and then wait in a second
        // one, so both signals have to trigger the check.
        connect(m_socket, &QIODevice::bytesWritten, watch, check);
        if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
            connect(ssl, &QSslSocket::encryptedBytesWritten, watch, check);
    }

    void noteSent(const RecordedRequest &request)
    {
        // Listed before the portal is told, so that the answer is already known to end() when
        // slots of answerSent run.
        m_sent.append(request);
        m_portal->noteAnswerSent(request);
    }

    qint64 unwrittenBytes() const
    {
        // For TLS the sum covers both buffers; the plain count alone can be zero while encrypted
        // data still waits.
        qint64 bytes = m_socket->bytesToWrite();
        if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
            bytes += ssl->encryptedBytesToWrite();
        return bytes;
    }

    ScriptedPortal *m_portal;
    QTcpSocket *m_socket;
    RecordedRequest m_answering;
    QList<RecordedRequest> m_sent; // answered, the client not yet gone
    bool m_closedByUs = false;
    bool m_ended = false;
    QByteArray m_buffer;
    QByteArray m_pending;
    qsizetype m_chunkSize = 1;
    bool m_busy = false;
    bool m_closeAfterAnswer = false;
};

// ---------------------------------------------------------------------------------------------

ScriptedPortal::ScriptedPortal(Transport transport, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
{
    // A failed set-up does not throw: the portal then has no listener, isListening() is false and
    // the reason is in m_error.
    if (transport == Transport::Https && !setUpTls())
        return;
    auto *listener = new Listener;
    listener->setParent(this);
    listener->onIncoming = [this](qintptr descriptor) { accept(descriptor); };
    m_server = listener;
    // Port 0 lets the system pick a free port, so portals can run side by side; port() tells which
    // one it became.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        m_error = m_server->errorString();
}

ScriptedPortal::~ScriptedPortal()
{
    if (m_server)
        m_server->close();
}

bool ScriptedPortal::setUpTls()
{
    if (!QSslSocket::supportsSsl()) {
        m_error = u"TLS is not available in this Qt build"_s;
        return false;
    }
    // Created on the first HTTPS portal and kept for the process, so openssl runs once. A failure
    // is kept as well and reported to each later HTTPS portal.
    static const TlsMaterial material = makeTlsMaterial();
    if (!material.error.isEmpty()) {
        m_error = material.error;
        return false;
    }
    m_caCertificates = {material.ca};
    m_serverCertificate = material.server;
    m_serverKey = material.key;
    return true;
}

bool ScriptedPortal::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 ScriptedPortal::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString ScriptedPortal::baseUrl() const
{
    return (m_transport == Transport::Https ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) +
           QString::number(port());
}

QList<QSslCertificate> ScriptedPortal::caCertificates() const
{
    return m_caCertificates;
}

void ScriptedPortal::accept(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_transport == Transport::Https) {
        auto *ssl = new QSslSocket;
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        // The certificate and key must be in place before the handshake starts. Afterwards the
        // socket delivers decrypted bytes, so Connection reads it like a plain one.
        ssl->setLocalCertificate(m_serverCertificate);
        ssl->setPrivateKey(m_serverKey);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    // Counted before any TLS handshake has completed, so a client that rejects the certificate is
    // counted too.
    ++m_connectionCount;
    // Not leaked: the portal is its parent, and the connection deletes itself when its socket
    // ends.
    new Connection(this, socket);
}

void ScriptedPortal::script(const QByteArray &method, const QString &path, ScriptedAnswer answer)
{
    scriptSequence(method, path, {std::move(answer)});
}

void ScriptedPortal::scriptSequence(const QByteArray &method, const QString &path, QList<ScriptedAnswer> answers)
{
    // Replaces what was scripted for the route. Each request uses up one answer, but the last one
    // stays: A, B is served as A, B, B and so on. An empty list leaves the route answering 404.
    QList<Handler> &queue = m_routes[routeKey(method, path)];
    queue.clear();
    for (ScriptedAnswer &answer : answers)
        queue.append([answer = std::move(answer)](const RecordedRequest &) { return answer; });
}

void ScriptedPortal::enqueue(const QByteArray &method, const QString &path, ScriptedAnswer answer)
{
    // Adds behind what is queued. If A is the only answer and has already been served, it is still
    // in the queue, so after enqueuing B the next request gets A once more and only then B.
    m_routes[routeKey(method, path)].append(
        [answer = std::move(answer)](const RecordedRequest &) { return answer; });
}

void ScriptedPortal::scriptHandler(const QByteArray &method, const QString &path, Handler handler)
{
    // As the only entry, the handler stays and is called for each request until the route is
    // scripted again.
    m_routes[routeKey(method, path)] = {std::move(handler)};
}

void ScriptedPortal::clearRoutes()
{
    // Recorded requests and counters are kept, and answers already handed to a connection still go
    // out.
    m_routes.clear();
}

QList<RecordedRequest> ScriptedPortal::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    // Compares the decoded path without the query and ignores the method.
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

bool ScriptedPortal::waitForRequests(qsizetype n, std::chrono::milliseconds timeout)
{
    // n is the total recorded so far, not the number of new requests. Events are processed while
    // waiting because the portal works on this same thread; a blocking wait would stop it from
    // receiving anything.
    QDeadlineTimer deadline(timeout);
    while (m_requests.size() < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return m_requests.size() >= n;
}

bool ScriptedPortal::waitForAnswers(qsizetype n, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // Answers still held by a gate or a delay are not counted yet, nor are those that never
    // respond.
    while (m_answersSent < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return m_answersSent >= n;
}

bool ScriptedPortal::waitForAnswersFinished(qsizetype n, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // Needs clients that close their connections: an answer on an open keep-alive connection does
    // not count as finished.
    while (m_answersFinished < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return m_answersFinished >= n;
}

bool ScriptedPortal::waitForAnswersHandled(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // With three answers sent, two finished and one cut off by the portal, 2 + 1 >= 3 holds.
    // Requests still without an answer do not matter, so this is true at once when nothing was
    // sent.
    const auto handled = [this] { return m_answersFinished + m_answersUnfinishable >= m_answersSent; };
    while (!handled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return handled();
}

void ScriptedPortal::noteAnswerFinished(const RecordedRequest &request)
{
    // The counter goes up before the signal, so a directly connected slot already sees the new
    // total.
    ++m_answersFinished;
    Q_EMIT answerFinished(request);
}

void ScriptedPortal::noteAnswerSent(const RecordedRequest &request)
{
    ++m_answersSent;
    Q_EMIT answerSent(request);
}

ScriptedAnswer ScriptedPortal::answerFor(const RecordedRequest &request)
{
    // Recorded before the route is looked up, so requests without a route are visible to tests
    // too. The signal also comes first, which lets a directly connected slot script the route for
    // this very request.
    m_requests.append(request);
    Q_EMIT requestReceived(request);

    const auto route = m_routes.find(routeKey(request.method, request.path));
    if (route == m_routes.end() || route->isEmpty())
        return ScriptedAnswer::json(QByteArrayLiteral(R"({"ok":false,"error":"route_not_found"})"), 404);
    // Take the handler before calling it: a handler may re-script its own route.
    const Handler handler = route->size() > 1 ? route->takeFirst() : route->constFirst();
    return handler(request);
}
