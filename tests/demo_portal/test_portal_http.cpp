#include "demo_portal.h"
#include "demo_seed.h"
#include "portal_http_server.h"
#include "raw_http.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray clinicLogin = "/api/v1/auth/clinic-login.php";

QByteArray pairingBody()
{
    return jsonBody({{u"clinic_code"_s, DemoSeed::clinicCode},
                     {u"password"_s, DemoSeed::defaultIntegrationPassword},
                     {u"device_name"_s, u"uji http"_s}});
}

} // namespace

// The portal's HTTP side under load and abuse: what it refuses before reading a body, how long it
// waits, how many clients it serves, and that it keeps or closes connections as asked.
class TestPortalHttp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DemoPortal> start(PortalHttpLimits limits = {})
    {
        auto portal = std::make_unique<DemoPortal>();
        DemoPortalOptions options;
        options.port = 0;
        options.limits = limits;
        QString error;
        if (!portal->start(options, &error))
            qWarning() << "portal did not start:" << error;
        return portal;
    }

    QString pair(quint16 port)
    {
        RawConnection connection(port);
        connection.send(httpRequest("POST", clinicLogin, pairingBody()));
        return connection.next().json().value(u"access_token"_s).toString();
    }

private Q_SLOTS:
    // A huge Content-Length is answered at once, before any byte of the body was sent, and the
    // connection is closed; the portal keeps serving others.
    void oversizedBodyIsRefusedBeforeItIsRead()
    {
        auto portal = start();
        RawConnection connection(portal->port());
        connection.send("POST /api/v1/auth/clinic-login.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/json\r\nContent-Length: 600000000\r\n\r\n");
        const RawResponse response = connection.next(5000);
        QCOMPARE(response.status, 413);
        QCOMPARE(response.json().value(u"error"_s).toString(), u"payload_too_large"_s);
        QVERIFY(!response.json().value(u"message"_s).toString().isEmpty());
        QCOMPARE(response.header("connection"), QByteArray("close"));
        QVERIFY(connection.waitForClose(5000));

        // Exactly the limit is still read and answered.
        QByteArray padded = pairingBody();
        padded.insert(padded.size() - 1, ",\"pad\":\"" + QByteArray(1024 * 1024 - padded.size() - 9, 'x') + '"');
        QCOMPARE(padded.size(), 1024 * 1024);
        RawConnection atLimit(portal->port());
        atLimit.send(httpRequest("POST", clinicLogin, padded));
        QCOMPARE(atLimit.next().status, 200);
        RawConnection overLimit(portal->port());
        overLimit.send(httpRequest("POST", clinicLogin, padded + ' '));
        QCOMPARE(overLimit.next().status, 413);
    }

    void malformedRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("chunked body") << QByteArray("POST /api/v1/auth/clinic-login.php HTTP/1.1\r\n"
                                                    "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                      << 411;
        QTest::newRow("length not a number")
            << QByteArray("POST /api/v1/auth/clinic-login.php HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
        QTest::newRow("no request line") << QByteArray("hello\r\n\r\n") << 400;
        QTest::newRow("HTTP/2 text") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("header too large")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(40 * 1024, 'a') + "\r\n\r\n") << 431;
    }

    void malformedRequestsAreRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        auto portal = start();
        RawConnection connection(portal->port());
        connection.send(request);
        const RawResponse response = connection.next(5000);
        QCOMPARE(response.status, status);
        QVERIFY(!response.json().value(u"message"_s).toString().isEmpty());
        QVERIFY(connection.waitForClose(5000));
    }

    // A client that sends request after request and never reads its answers: the server stops
    // taking its requests once the unread answers pass the limit, instead of holding them all in
    // memory; once the client reads, every request is answered.
    void answersNotTakenHoldTheNextRequestsBack()
    {
        int handled = 0;
        const QString large(64 * 1024, u'x');
        PortalHttpLimits limits;
        limits.maxUnsentAnswerBytes = 256 * 1024;
        PortalHttpServer server(
            [&handled, &large](const PortalRequest &) {
                ++handled;
                return PortalReply::data(large);
            },
            limits);
        QVERIFY(server.start(QHostAddress::LocalHost, 0));

        constexpr int requests = 512; // 32 MB of answers, far beyond what the system buffers hold
        QTcpSocket client;
        client.setReadBufferSize(4096); // the client reads nothing beyond this until told
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(3000));
        QByteArray pipelined;
        for (int i = 0; i < requests; ++i)
            pipelined += "GET /besar HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        client.write(pipelined);
        QTest::qWait(1500);
        QVERIFY2(handled < requests / 2, qPrintable(QString::number(handled)));

        client.setReadBufferSize(0);
        int answers = 0;
        QByteArray tail;
        QVERIFY(QTest::qWaitFor([&] {
            tail += client.readAll();
            qsizetype at = 0;
            // An answer is complete once the next one has begun.
            while ((at = tail.indexOf("HTTP/1.1 200", 1)) > 0) {
                tail.remove(0, at);
                ++answers;
            }
            return handled == requests && answers == requests - 1;
        }, 20000));
        QCOMPARE(handled, requests);
    }

    // HTTP/1.1 keeps the connection for the next request; "Connection: close" ends it after the
    // answer, and so does an HTTP/1.0 request that does not ask to keep it.
    void connectionsAreKeptOrClosedAsAsked()
    {
        auto portal = start();
        RawConnection kept(portal->port());
        kept.send(httpRequest("GET", "/api/v1/ms/nothing.php") + httpRequest("GET", "/api/v1/auth/clinic-session"));
        const RawResponse first = kept.next();
        const RawResponse second = kept.next();
        QCOMPARE(first.status, 404);
        QCOMPARE(second.status, 401);
        QCOMPARE(second.header("connection"), QByteArray("keep-alive"));
        QVERIFY(!kept.waitForClose(300));

        RawConnection closing(portal->port());
        closing.send(httpRequest("POST", clinicLogin, pairingBody(), {"Connection: close"}));
        const RawResponse answered = closing.next();
        QCOMPARE(answered.status, 200);
        QCOMPARE(answered.header("connection"), QByteArray("close"));
        QVERIFY(closing.waitForClose(3000));

        RawConnection old(portal->port());
        old.send("GET /api/v1/ms/nothing.php HTTP/1.0\r\n\r\n");
        QCOMPARE(old.next().status, 404);
        QVERIFY(old.waitForClose(3000));
    }

    // A header that does not arrive in time is answered 408 and closed; an idle kept-alive
    // connection is closed quietly. The limits are shortened here; the portal runs with 10 s and 60 s.
    void slowAndIdleClientsAreClosed()
    {
        PortalHttpLimits limits;
        limits.headerTimeoutMs = 300;
        limits.idleTimeoutMs = 500;
        auto portal = start(limits);

        RawConnection slow(portal->port());
        slow.send("GET /api/v1/auth/clinic-session HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        const RawResponse timedOut = slow.next(5000);
        QCOMPARE(timedOut.status, 408);
        QVERIFY(slow.waitForClose(3000));
        QVERIFY2(timedOut.elapsedMs >= 250, qPrintable(QString::number(timedOut.elapsedMs)));

        RawConnection silent(portal->port());
        QVERIFY(silent.waitForClose(5000));

        RawConnection idle(portal->port());
        idle.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        QCOMPARE(idle.next().status, 404);
        const qint64 answeredAt = idle.elapsedMs();
        QVERIFY(idle.waitForClose(5000));
        QVERIFY2(idle.elapsedMs() - answeredAt >= 400, qPrintable(QString::number(idle.elapsedMs() - answeredAt)));
    }

    // Beyond the cap a client waits in the listen queue and is served as soon as a place frees.
    void connectionsBeyondTheCapWaitTheirTurn()
    {
        PortalHttpLimits limits;
        limits.maxConnections = 2;
        auto portal = start(limits);
        RawConnection first(portal->port());
        RawConnection second(portal->port());
        first.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        second.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        QCOMPARE(first.next().status, 404);
        QCOMPARE(second.next().status, 404);

        RawConnection third(portal->port());
        third.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        const RawResponse waiting = third.next(500);
        QVERIFY(!waiting.complete);
        QCOMPARE(portal->activeConnections(), 2);

        first.socket().disconnectFromHost();
        const RawResponse served = third.next(5000);
        QCOMPARE(served.status, 404);
        QCOMPARE(portal->activeConnections(), 2);
    }

    // Two hundred devices logging in at the same moment all get an answer.
    void twoHundredSimultaneousLoginsAreAllAnswered()
    {
        auto portal = start();
        const QString pairing = pair(portal->port());
        QVERIFY(!pairing.isEmpty());
        const QByteArray login =
            httpRequest("POST", "/api/v1/auth/employee-login.php",
                        jsonBody({{u"employee_id"_s, DemoSeed::cashierNo},
                                  {u"password"_s, DemoSeed::defaultEmployeePassword}}),
                        {"Authorization: Bearer " + pairing.toLatin1()});
        const QList<RawResponse> responses = exchangeAll(portal->port(), QList<QByteArray>(200, login), 240000);
        QSet<QString> tokens;
        for (const RawResponse &response : responses) {
            QVERIFY2(response.status == 200, response.head.constData());
            tokens.insert(response.json().value(u"access_token"_s).toString());
        }
        QCOMPARE(tokens.size(), 200);
        QCOMPARE(portal->database().count(u"employee_sessions"_s), 200);
    }
};

QTEST_GUILESS_MAIN(TestPortalHttp)
#include "test_portal_http.moc"
