#include "core/api/api_client.h"
#include "core/api/api_exception.h"

#include "../demo_portal/portal_caller.h"
#include "../support/task_runner.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A TCP proxy in front of the portal that passes every request on and then loses the answer:
// as soon as the portal starts answering (it answers only after its commit, so the write is
// recorded), the proxy closes the connection to the program without passing anything back.
// That is the network failure after which Qt's HTTP layer would send the request once more.
class AnswerLosingProxy final : public QObject
{
public:
    explicit AnswerLosingProxy(quint16 portalPort)
        : m_portalPort(portalPort)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &AnswerLosingProxy::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    QString baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    // Request lines of writes that reached the portal through the proxy.
    int postsForwarded() const { return int(m_forwarded.count("POST /")); }
    int connections() const { return m_connections; }
    // The status line of each answer that the portal gave and the proxy held back.
    const QList<QByteArray> &statusLines() const { return m_statusLines; }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            ++m_connections;
            client->setParent(this);
            auto *portal = new QTcpSocket(client);
            portal->connectToHost(QHostAddress::LocalHost, m_portalPort);
            auto pending = std::make_shared<QByteArray>();
            connect(client, &QTcpSocket::readyRead, portal, [this, client, portal, pending] {
                const QByteArray bytes = client->readAll();
                m_forwarded += bytes;
                if (portal->state() == QAbstractSocket::ConnectedState)
                    portal->write(bytes);
                else
                    *pending += bytes;
            });
            connect(portal, &QTcpSocket::connected, portal, [portal, pending] {
                portal->write(*pending);
                pending->clear();
            });
            connect(portal, &QTcpSocket::readyRead, client, [this, client, portal] {
                const QByteArray answer = portal->readAll();
                m_statusLines.append(answer.left(answer.indexOf('\r')));
                client->disconnectFromHost();
            });
        }
    }

    quint16 m_portalPort;
    QTcpServer m_server;
    QByteArray m_forwarded;
    QList<QByteArray> m_statusLines;
    int m_connections = 0;
};

} // namespace

// A write leaves at most once per user action, whatever the network does. These run the
// program's client against the real demo portal through the proxy above and count what
// arrives on the wire and what the portal recorded.
class TestWriteOnce : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;

    PortalDatabase &db() { return m_portal->database(); }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<DemoPortal>();
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        QVERIFY2(m_portal->start(options, &error), qPrintable(error));
        m_call = std::make_unique<PortalCaller>(*m_portal);
    }

    void cleanup()
    {
        m_call.reset();
        m_portal.reset();
    }

    void aWriteWhoseAnswerIsLostLeavesOnce_data()
    {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("withKey");

        QTest::newRow("expense") << DemoSeed::ownerNo << u"expenses"_s << u"/api/v1/ms/expenses.php"_s
                                 << QJsonObject{{u"action"_s, u"create"_s},
                                                {u"request_id"_s, u"EXP_1_0b6f1f7e2a634d7c9c393f0d"_s},
                                                {u"expense_date"_s, u"2026-03-10"_s},
                                                {u"category"_s, u"SUPPLIES"_s},
                                                {u"amount"_s, u"150000"_s},
                                                {u"description"_s, u"Tinta printer"_s},
                                                {u"payment_method"_s, u"CASH"_s}}
                                 << false;
        // A checkout with a key: even when the portal would honour the key, the second copy
        // must not leave on its own.
        QTest::newRow("checkout") << DemoSeed::cashierNo << u"payments"_s << u"/api/v1/ms/cashier.php"_s
                                  << QJsonObject{} << true;
    }

    void aWriteWhoseAnswerIsLostLeavesOnce()
    {
        QFETCH(QString, employee);
        QFETCH(QString, table);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(bool, withKey);

        const QString token = m_call->login(m_call->pair(u"Kasir Depan"_s), employee);
        QVERIFY(!token.isEmpty());
        if (body.isEmpty()) {
            // The counter's sale: one service paid in cash, in an open shift.
            EXPECT_REPLY_OK(m_call->openMorningShift(token, employee));
            const QString noRm = db().scalar(u"SELECT no_rm FROM patients ORDER BY id LIMIT 1"_s).toString();
            const QVariant serviceId = db().scalar(u"SELECT id FROM services WHERE active = 1 ORDER BY id LIMIT 1"_s);
            QVERIFY(!noRm.isEmpty() && serviceId.isValid());
            body = QJsonObject{{u"action"_s, u"checkout"_s},
                               {u"no_rm"_s, noRm},
                               {u"patient_name"_s, u"Uji Kasir"_s},
                               {u"items"_s, QJsonArray{QJsonObject{{u"service_catalog_id"_s, serviceId.toLongLong()},
                                                                  {u"quantity"_s, 1}}}},
                               {u"transaction_type"_s, u"LUNAS"_s},
                               {u"shift_code"_s, u"PAGI"_s},
                               {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s},
                                                                      {u"amount"_s, 10'000'000}}}}};
        }

        AnswerLosingProxy proxy(m_portal->port());
        QVERIFY(proxy.isListening());
        const qint64 before = db().count(table);

        ApiHeaders headers;
        if (withKey)
            headers.append({"Idempotency-Key", QUuid::createUuid().toByteArray(QUuid::WithoutBraces)});
        const ApiClient client(proxy.baseUrl(), token);
        const auto result = runTask(client.post(path, JsonBody(body), headers));

        QVERIFY2(!result.ok(), "the answer was lost; the write cannot have succeeded");
        QCOMPARE(proxy.postsForwarded(), 1);
        QCOMPARE(proxy.connections(), 1);
        const auto failure = failureAs<ApiException>(result);
        QVERIFY(failure);
        QVERIFY2(!failure->statusCode(), "no status: the program must treat it as a lost answer");
        QVERIFY2(failure->message().contains(u"mungkin sudah tercatat"_s), qPrintable(failure->message()));

        QCOMPARE(proxy.statusLines(), QList<QByteArray>{"HTTP/1.1 200 OK"});
        QCOMPARE(db().count(table), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestWriteOnce)
#include "test_write_once.moc"
