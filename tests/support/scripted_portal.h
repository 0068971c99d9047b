#pragma once

#include "support/answer_gate.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// One request as the portal received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;     // percent-decoded, without the query
    QByteArray rawTarget; // the request target exactly as sent ("/a/b.php?x=1")
    QString rawQuery; // the query text as sent, still encoded; empty when there is none
    QList<std::pair<QString, QString>> query; // decoded pairs in the order sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<QJsonObject> json; // the body, when it is a JSON object

    // Header lookup without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // First value of a query key, or nullopt when the key is absent.
    std::optional<QString> queryValue(const QString &key) const;
    // The JSON body's value (undefined when there is no JSON body).
    QJsonValue jsonValue(const QString &key) const;
};

// What the portal does with one request.
struct ScriptedAnswer
{
    enum class Mode {
        Respond,         // send status, headers and body
        NeverRespond,    // keep the connection open and say nothing
        CloseConnection, // close the connection without any answer
    };

    Mode mode = Mode::Respond;
    int status = 200;
    // Extra headers; Content-Length is added unless given here.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, these bytes are written verbatim instead of status, headers and body.
    std::optional<QByteArray> raw;
    // Wait before anything of the answer is written (also before closing).
    std::chrono::milliseconds delay{0};
    // When chunkInterval > 0 the body is written in pieces of chunkSize bytes, one per interval,
    // right after the headers: an answer that starts at once and trickles.
    std::chrono::milliseconds chunkInterval{0};
    qsizetype chunkSize = 1;
    // When set, nothing of the answer is written before the gate is open (then the delay runs).
    std::shared_ptr<AnswerGate> gate;

    static ScriptedAnswer json(const QJsonObject &object, int status = 200);
    static ScriptedAnswer json(const QByteArray &jsonText, int status = 200);
    static ScriptedAnswer text(int status, const QByteArray &body,
                               const QByteArray &contentType = QByteArrayLiteral("text/html; charset=utf-8"));
    static ScriptedAnswer redirect(int status, const QByteArray &location);
    static ScriptedAnswer neverRespond();
    static ScriptedAnswer closeConnection();

    ScriptedAnswer &withHeader(const QByteArray &name, const QByteArray &value);
    ScriptedAnswer &withDelay(std::chrono::milliseconds wait);
    ScriptedAnswer &trickled(qsizetype bytesPerChunk, std::chrono::milliseconds interval);
    ScriptedAnswer &heldBy(std::shared_ptr<AnswerGate> answerGate);
};

// A local HTTP/1.1 portal on 127.0.0.1 whose answers a test scripts byte for byte and which
// records every request. Routes are method + exact path; each route holds a queue of answers
// that is consumed in order, the last one repeating. Unscripted routes answer 404 with
// {"ok":false,"error":"route_not_found"}, as the real portal does.
class ScriptedPortal : public QObject
{
    Q_OBJECT

public:
    enum class Transport { Http, Https };
    using Handler = std::function<ScriptedAnswer(const RecordedRequest &)>;

    // Starts listening at once on a free port. With Https, a CA and a server certificate for
    // 127.0.0.1/localhost are made with the openssl tool; isListening() tells whether it worked.
    explicit ScriptedPortal(Transport transport = Transport::Http, QObject *parent = nullptr);
    ~ScriptedPortal() override;

    bool isListening() const;
    QString errorString() const { return m_error; }
    quint16 port() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    QString baseUrl() const;
    // The CA that signed the server certificate (empty for Http).
    QList<QSslCertificate> caCertificates() const;

    // Replaces the route's queue with this one answer.
    void script(const QByteArray &method, const QString &path, ScriptedAnswer answer);
    // Replaces the route's queue with these answers, consumed in order; the last repeats.
    void scriptSequence(const QByteArray &method, const QString &path, QList<ScriptedAnswer> answers);
    // Appends to the route's queue.
    void enqueue(const QByteArray &method, const QString &path, ScriptedAnswer answer);
    // Replaces the route's queue with a handler that decides each answer from the request.
    void scriptHandler(const QByteArray &method, const QString &path, Handler handler);
    void onGet(const QString &path, ScriptedAnswer answer) { script("GET", path, std::move(answer)); }
    void onPost(const QString &path, ScriptedAnswer answer) { script("POST", path, std::move(answer)); }
    void clearRoutes();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    const RecordedRequest &lastRequest() const { return m_requests.constLast(); }
    // Forgets the requests; answersSent() keeps counting from where it was.
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until at least n requests arrived in total; false on time-out.
    bool waitForRequests(qsizetype n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Answers sent so far: written in full and flushed to the socket, or, for CloseConnection,
    // the connection closed. NeverRespond answers are never counted. The client still has to
    // read what was sent: a test that checks what the client made of it waits for that too.
    qsizetype answersSent() const { return m_answersSent; }
    // Runs the event loop until at least n answers were sent in total; false on time-out.
    bool waitForAnswers(qsizetype n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Answers after which the client closed their connection. The program's client opens a
    // connection per request and lets it go only after its caller has been handed the answer
    // (and has run up to its next wait), so this tells when the program has dealt with an answer
    // that changes nothing it shows. Answers on a connection the portal closed itself (CloseConnection,
    // "Connection: close") are not counted.
    qsizetype answersFinished() const { return m_answersFinished; }
    // Runs the event loop until at least n answers were finished in total; false on time-out.
    bool waitForAnswersFinished(qsizetype n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Runs the event loop until every answer sent so far has been finished by the client (those
    // that cannot be, because the portal closed the connection, aside); false on time-out. Where
    // a late answer must change nothing, this is the moment to check that it did not.
    bool waitForAnswersHandled(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Connections accepted so far (each may carry several requests).
    int connectionCount() const { return m_connectionCount; }

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);
    // The answer to this request has been sent (see answersSent()).
    void answerSent(const RecordedRequest &request);
    // The client closed the connection after this answer (see answersFinished()).
    void answerFinished(const RecordedRequest &request);

private:
    class Connection;
    friend class Connection;

    void accept(qintptr descriptor);
    ScriptedAnswer answerFor(const RecordedRequest &request);
    void noteAnswerSent(const RecordedRequest &request);
    void noteAnswerFinished(const RecordedRequest &request);
    void noteAnswerUnfinishable() { ++m_answersUnfinishable; }
    bool setUpTls();

    Transport m_transport;
    QTcpServer *m_server = nullptr;
    QString m_error;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
    QList<QSslCertificate> m_caCertificates;
    QHash<QString, QList<Handler>> m_routes;
    QList<RecordedRequest> m_requests;
    int m_connectionCount = 0;
    qsizetype m_answersSent = 0;
    qsizetype m_answersFinished = 0;
    qsizetype m_answersUnfinishable = 0;
};
