#include "support/scripted_portal.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A raw client, so that what the portal counts as sent is checked against the bytes on the wire
// and not against what some HTTP library makes of them.
std::unique_ptr<QTcpSocket> sendRaw(const ScriptedPortal &portal, const QByteArray &path)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, portal.port());
    if (!socket->waitForConnected(5000))
        return nullptr;
    socket->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    socket->flush();
    return socket;
}

// What the socket receives until it holds `end` (or, for an empty one, until the peer closes).
QByteArray readUntil(QTcpSocket &socket, const QByteArray &end)
{
    QByteArray received;
    while ((end.isEmpty() || !received.endsWith(end)) &&
           (socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000)))
        received += socket.readAll();
    return received;
}

} // namespace

class TestScriptedPortal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every mode that answers is counted once, with the request it answers, and only after all of
    // it went out: the client already holds the whole answer when the count moves.
    void answerIsCountedOnceWhenSent_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QByteArray>("expectedEnd");

        QTest::newRow("plain") << ScriptedAnswer::json(R"({"ok":true})"_ba) << R"({"ok":true})"_ba;
        QTest::newRow("delayed") << ScriptedAnswer::json(R"({"ok":1})"_ba).withDelay(30ms) << R"({"ok":1})"_ba;
        QTest::newRow("trickled") << ScriptedAnswer::json(R"({"ok":"slow"})"_ba).trickled(3, 5ms)
                                  << R"({"ok":"slow"})"_ba;
        ScriptedAnswer raw;
        raw.raw = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nraw"_ba;
        QTest::newRow("raw") << raw << "raw"_ba;
        QTest::newRow("closed") << ScriptedAnswer::closeConnection() << QByteArray();
    }

    void answerIsCountedOnceWhenSent()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QByteArray, expectedEnd);

        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        portal.onGet(u"/a"_s, answer);
        QSignalSpy sent(&portal, &ScriptedPortal::answerSent);

        auto client = sendRaw(portal, "/a");
        QVERIFY(client);
        QVERIFY(portal.waitForAnswers(1));
        QCOMPARE(portal.answersSent(), 1);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).value<RecordedRequest>().path, u"/a"_s);

        const QByteArray received = readUntil(*client, expectedEnd);
        QVERIFY2(received.endsWith(expectedEnd), received.constData());
        if (expectedEnd.isEmpty()) {
            QVERIFY(received.isEmpty());
            QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        }
        QCOMPARE(portal.answersSent(), 1);
    }

    // A held answer is not counted while held; an answer that never comes is never counted, which
    // shows once a later answer on another connection has been counted alone.
    void heldAndSilentAnswersAreNotCounted()
    {
        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        auto gate = std::make_shared<AnswerGate>();
        portal.onGet(u"/held"_s, ScriptedAnswer::json(R"({"ok":true})"_ba).heldBy(gate));
        portal.onGet(u"/silent"_s, ScriptedAnswer::neverRespond());
        portal.onGet(u"/later"_s, ScriptedAnswer::json(R"({"ok":true})"_ba));
        QSignalSpy sent(&portal, &ScriptedPortal::answerSent);

        auto held = sendRaw(portal, "/held");
        auto silent = sendRaw(portal, "/silent");
        QVERIFY(held && silent);
        QVERIFY(portal.waitForRequests(2));
        QCOMPARE(portal.answersSent(), 0);

        auto later = sendRaw(portal, "/later");
        QVERIFY(later);
        QVERIFY(portal.waitForAnswers(1));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).value<RecordedRequest>().path, u"/later"_s);

        gate->open();
        QVERIFY(portal.waitForAnswers(2));
        QCOMPARE(sent.at(1).at(0).value<RecordedRequest>().path, u"/held"_s);
        QVERIFY(!portal.waitForAnswers(3, 100ms));
        QCOMPARE(portal.answersSent(), 2);
    }

    // An answer larger than the socket buffers is sent only when the client has taken it in: a
    // client that stops reading keeps it from being counted.
    void largeAnswerCountsOnlyWhenTheClientTookItIn()
    {
        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        const QByteArray body(64 << 20, 'x');
        portal.onGet(u"/big"_s, ScriptedAnswer::text(200, body, "text/plain"));

        auto client = sendRaw(portal, "/big");
        QVERIFY(client);
        client->setReadBufferSize(4096);
        QVERIFY(portal.waitForRequests(1));
        QVERIFY(!portal.waitForAnswers(1, 300ms));

        qsizetype received = 0;
        connect(client.get(), &QIODevice::readyRead, client.get(),
                [&received, socket = client.get()] { received += socket->readAll().size(); });
        client->setReadBufferSize(0);
        received += client->readAll().size();
        QVERIFY(portal.waitForAnswers(1, 30s));
        QTRY_VERIFY(received > body.size());
    }

    // An answer is finished when the client lets its connection go, not when the portal does.
    void answerIsFinishedWhenTheClientCloses()
    {
        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        portal.onGet(u"/a"_s, ScriptedAnswer::json(R"({"ok":true})"_ba));
        portal.onGet(u"/cut"_s, ScriptedAnswer::closeConnection());
        QSignalSpy finished(&portal, &ScriptedPortal::answerFinished);

        auto cut = sendRaw(portal, "/cut");
        QVERIFY(cut);
        QVERIFY(portal.waitForAnswers(1));
        QTRY_COMPARE(cut->state(), QAbstractSocket::UnconnectedState);

        auto client = sendRaw(portal, "/a");
        QVERIFY(client);
        QVERIFY(portal.waitForAnswers(2));
        QVERIFY(readUntil(*client, R"({"ok":true})"_ba).endsWith(R"({"ok":true})"_ba));
        QCOMPARE(portal.answersFinished(), 0);

        QVERIFY(!portal.waitForAnswersHandled(50ms));
        client->disconnectFromHost();
        QVERIFY(portal.waitForAnswersFinished(1));
        QVERIFY(portal.waitForAnswersHandled(0ms));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<RecordedRequest>().path, u"/a"_s);
        QCOMPARE(portal.answersFinished(), 1);
    }

    void waitForAnswersGivesUpAtItsDeadline()
    {
        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        QVERIFY(!portal.waitForAnswers(1, 50ms));
        QVERIFY(!portal.waitForAnswersFinished(1, 50ms));
        QCOMPARE(portal.answersSent(), 0);
    }
};

QTEST_GUILESS_MAIN(TestScriptedPortal)
#include "test_scripted_portal.moc"
