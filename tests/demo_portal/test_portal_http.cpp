#include "demo_portal.h"
#include "demo_seed.h"
#include "portal_http_server.h"
#include "raw_http.h"

#include <QJsonArray>
#include <QSignalSpy>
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
        const RawResponse response = connection.next(30000);
        QCOMPARE(response.status, 413);
        QCOMPARE(response.json().value(u"error"_s).toString(), u"payload_too_large"_s);
        QVERIFY(!response.json().value(u"message"_s).toString().isEmpty());
        QCOMPARE(response.header("connection"), QByteArray("close"));
        QVERIFY(connection.waitForClose(30000));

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

    // How the head of a request is framed: what RFC 9112 lets a server refuse is refused with an
    // answer and a closed connection, so that no proxy in front reads the message otherwise;
    // what it must take is taken.
    void requestFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path"); // what the handler sees when served
        QTest::addColumn<QString>("q");

        const QString none;
        QTest::newRow("chunked body") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                    "5\r\nhello\r\n0\r\n\r\n")
                                      << 411 << none << none;
        QTest::newRow("length not a number") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400
                                             << none << none;
        QTest::newRow("empty length") << QByteArray("POST /a HTTP/1.1\r\nContent-Length:\r\n\r\n") << 400 << none
                                      << none;
        QTest::newRow("blank before the colon")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length : 5\r\n\r\nhello") << 400 << none << none;
        QTest::newRow("folded header line")
            << QByteArray("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Catatan: satu\r\n X-Lain: dua\r\n\r\n") << 400 << none
            << none;
        QTest::newRow("bare LF line ends") << QByteArray("GET /a HTTP/1.1\nHost: 127.0.0.1\n\n") << 400 << none
                                           << none;
        QTest::newRow("one bare LF") << QByteArray("GET /a HTTP/1.1\r\nHost: 127.0.0.1\n\r\n") << 400 << none
                                     << none;
        QTest::newRow("bare CR") << QByteArray("GET /a HTTP/1.1\rHost: 127.0.0.1\r\n\r\n") << 400 << none << none;
        QTest::newRow("control character in a value")
            << QByteArray("GET /a HTTP/1.1\r\nX-Nama: a\x01" "b\r\n\r\n") << 400 << none << none;
        QTest::newRow("absolute-form target")
            << QByteArray("GET http://127.0.0.1/a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 400 << none << none;
        QTest::newRow("authority-form target") << QByteArray("CONNECT 127.0.0.1:80 HTTP/1.1\r\n\r\n") << 400 << none
                                               << none;
        QTest::newRow("fragment in the target") << QByteArray("GET /a#b HTTP/1.1\r\n\r\n") << 400 << none << none;
        QTest::newRow("no request line") << QByteArray("hello\r\n\r\n") << 400 << none << none;
        QTest::newRow("HTTP/2 text") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << none << none;
        QTest::newRow("header too large")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(40 * 1024, 'a') + "\r\n\r\n") << 431 << none
            << none;

        // Served: a target beginning with "//" is a path, not a host to be served from.
        QTest::newRow("double slash is a path")
            << QByteArray("GET //127.0.0.1/api/v1/auth/clinic-session HTTP/1.1\r\n\r\n") << 200
            << u"//127.0.0.1/api/v1/auth/clinic-session"_s << none;
        QTest::newRow("plus in the query is a blank")
            << QByteArray("GET /a?q=Salsa+Kusuma HTTP/1.1\r\n\r\n") << 200 << u"/a"_s << u"Salsa Kusuma"_s;
        QTest::newRow("encoded plus is a plus")
            << QByteArray("GET /a?q=%2B62+812 HTTP/1.1\r\n\r\n") << 200 << u"/a"_s << u"+62 812"_s;
        QTest::newRow("blank line before the request line")
            << QByteArray("\r\nGET /a%20b HTTP/1.1\r\n\r\n") << 200 << u"/a b"_s << none;
    }

    void requestFraming()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, q);
        PortalHttpServer server([](const PortalRequest &request) {
            return PortalReply::data(QJsonObject{{u"path"_s, request.path}, {u"q"_s, request.queryValue(u"q"_s)}});
        });
        QVERIFY(server.start(QHostAddress::LocalHost, 0));
        RawConnection connection(server.serverPort());
        connection.send(request);
        const RawResponse response = connection.next(30000);
        QCOMPARE(response.status, status);
        if (status == 200) {
            const QJsonObject seen = response.json().value(u"data"_s).toObject();
            QCOMPARE(seen.value(u"path"_s).toString(), path);
            QCOMPARE(seen.value(u"q"_s).toString(), q);
            return;
        }
        QVERIFY(!response.json().value(u"message"_s).toString().isEmpty());
        QCOMPARE(response.header("connection"), QByteArray("close"));
        QVERIFY(connection.waitForClose(30000));
    }

    // HEAD on a route that answers GET: the same status and Content-Length, and no body, so the
    // next answer on the connection follows the head directly.
    void headIsAnsweredLikeGetWithoutTheBody()
    {
        auto portal = start();
        const QString pairing = pair(portal->port());
        QVERIFY(!pairing.isEmpty());
        const QByteArray bearer = "Authorization: Bearer " + pairing.toLatin1();
        RawConnection connection(portal->port());
        connection.send(httpRequest("GET", "/api/v1/auth/clinic-session", {}, {bearer}));
        const RawResponse got = connection.next(30000);
        QCOMPARE(got.status, 200);
        QVERIFY(!got.body.isEmpty());

        connection.send(httpRequest("HEAD", "/api/v1/auth/clinic-session", {}, {bearer}) +
                        httpRequest("GET", "/api/v1/ms/nothing.php"));
        const RawResponse head = connection.nextHead(30000);
        QCOMPARE(head.status, 200);
        QCOMPARE(head.header("content-length"), QByteArray::number(got.body.size()));
        QCOMPARE(connection.next(30000).status, 404);

        // A route without GET still refuses HEAD.
        connection.send(httpRequest("HEAD", clinicLogin));
        QCOMPARE(connection.nextHead(30000).status, 405);
    }

    // A client that ends its sending side after the request (shutdown(SHUT_WR)) still reads the
    // answer, which is then followed by the close; the write it asked for is made once.
    void halfClosedClientGetsItsAnswer()
    {
        auto portal = start();
        const qint64 pairings = portal->database().count(u"device_pairings"_s);
        RawConnection connection(portal->port());
        QVERIFY(connection.sendAndShutdownWrite(httpRequest("POST", clinicLogin, pairingBody())));
        const RawResponse response = connection.next(30000);
        QCOMPARE(response.status, 200);
        QVERIFY(!response.json().value(u"access_token"_s).toString().isEmpty());
        QVERIFY(connection.waitForClose(30000));
        QCOMPARE(portal->database().count(u"device_pairings"_s), pairings + 1);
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
        QSignalSpy heldBack(&server, &PortalHttpServer::clientHeldBack);
        QTcpSocket client;
        client.setReadBufferSize(4096); // the client reads nothing beyond this until told
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(3000));
        QByteArray pipelined;
        for (int i = 0; i < requests; ++i)
            pipelined += "GET /besar HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        client.write(pipelined);
        QVERIFY(heldBack.wait(30000));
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
        }, 60000));
        QCOMPARE(handled, requests);
    }

    // A client that stops reading while less than the backlog limit is unread, whether it asked
    // to keep the connection or to close it, is dropped after the idle time: what the server
    // still holds for it does not keep the connection open.
    void clientsThatStopReadingAreDropped_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("answerBytes");
        // Far beyond what the system buffers between the two ends take in.
        QTest::newRow("kept alive") << httpRequest("GET", "/besar") << 8 << 4 * 1024 * 1024;
        QTest::newRow("asked to close") << httpRequest("GET", "/besar", {}, {"Connection: close"}) << 1
                                        << 32 * 1024 * 1024;
    }

    void clientsThatStopReadingAreDropped()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, requests);
        QFETCH(int, answerBytes);
        int handled = 0;
        const QString answer(answerBytes, u'x');
        PortalHttpLimits limits;
        limits.idleTimeoutMs = 300;
        limits.maxUnsentAnswerBytes = 512 * 1024 * 1024; // never reached: the idle time decides
        PortalHttpServer server(
            [&handled, &answer](const PortalRequest &) {
                ++handled;
                return PortalReply::data(answer);
            },
            limits);
        QVERIFY(server.start(QHostAddress::LocalHost, 0));

        QTcpSocket client;
        client.setReadBufferSize(4096); // takes nothing beyond this
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(30000));
        client.write(request.repeated(requests));
        QTRY_COMPARE_WITH_TIMEOUT(handled, requests, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(server.activeConnections(), 0, 30000);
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
        kept.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        QCOMPARE(kept.next(30000).status, 404);
        QVERIFY(!kept.isClosed());

        RawConnection closing(portal->port());
        closing.send(httpRequest("POST", clinicLogin, pairingBody(), {"Connection: close"}));
        const RawResponse answered = closing.next();
        QCOMPARE(answered.status, 200);
        QCOMPARE(answered.header("connection"), QByteArray("close"));
        QVERIFY(closing.waitForClose(30000));

        RawConnection old(portal->port());
        old.send("GET /api/v1/ms/nothing.php HTTP/1.0\r\n\r\n");
        QCOMPARE(old.next().status, 404);
        QVERIFY(old.waitForClose(30000));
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
        const RawResponse timedOut = slow.next(30000);
        QCOMPARE(timedOut.status, 408);
        QVERIFY(slow.waitForClose(30000));
        QVERIFY2(timedOut.elapsedMs >= 250, qPrintable(QString::number(timedOut.elapsedMs)));

        RawConnection silent(portal->port());
        QVERIFY(silent.waitForClose(30000));

        RawConnection idle(portal->port());
        idle.send(httpRequest("GET", "/api/v1/ms/nothing.php"));
        QCOMPARE(idle.next().status, 404);
        const qint64 answeredAt = idle.elapsedMs();
        QVERIFY(idle.waitForClose(30000));
        QVERIFY2(idle.elapsedMs() - answeredAt >= 400, qPrintable(QString::number(idle.elapsedMs() - answeredAt)));
    }

    // At the cap a new client is served at once: the connection that has been quiet longest is
    // closed to make room, and the others go on being served.
    void atTheCapTheQuietestConnectionMakesRoom()
    {
        PortalHttpLimits limits;
        limits.maxConnections = 4;
        auto portal = start(limits);
        const QByteArray request = httpRequest("GET", "/api/v1/ms/nothing.php");
        std::vector<std::unique_ptr<RawConnection>> kept;
        for (int i = 0; i < 4; ++i) {
            kept.push_back(std::make_unique<RawConnection>(portal->port()));
            kept.back()->send(request);
            QCOMPARE(kept.back()->next(30000).status, 404);
        }
        // The first has been quiet since its answer; the others spoke after it.
        for (int i = 1; i < 4; ++i) {
            kept.at(i)->send(request);
            QCOMPARE(kept.at(i)->next(30000).status, 404);
        }
        QCOMPARE(portal->activeConnections(), 4);

        RawConnection newcomer(portal->port());
        newcomer.send(request);
        QCOMPARE(newcomer.next(30000).status, 404);
        QVERIFY(kept.front()->waitForClose(30000));
        for (int i = 1; i < 4; ++i) {
            kept.at(i)->send(request);
            QCOMPARE(kept.at(i)->next(30000).status, 404);
            QVERIFY(!kept.at(i)->isClosed());
        }
        QCOMPARE(portal->activeConnections(), 4);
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
