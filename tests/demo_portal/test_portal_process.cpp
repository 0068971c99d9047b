/*
 * Runs the portal as a separate program and checks what can be seen from outside: its output and
 * exit codes, its answers over HTTP and the database file it leaves behind. The helpers pair a
 * device, log the cashier in and build request bodies; a test needs them in that order, and then
 * an open shift, before it can sell. Tokens and idempotency keys live in the database file, so
 * they stay valid across restarts and between two processes on the same file. After the requests,
 * the tests open that file directly and compare its rows with the answers received.
 */
#include "demo_seed.h"
#include "portal_database.h"
#include "portal_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray cashierPath = "/api/v1/ms/cashier.php";
const QByteArray shiftsPath = "/api/v1/ms/cashier-shifts.php";

// Returns the pairing token, or an empty string when the portal refuses: a field missing from the
// reply reads as an empty string. The tests rely on this and use isEmpty() as the sign of a
// refusal.
QString pair(quint16 port, const QString &password = DemoSeed::defaultIntegrationPassword)
{
    return call(port, "POST", "/api/v1/auth/clinic-login.php",
                {{u"clinic_code"_s, DemoSeed::clinicCode}, {u"password"_s, password}, {u"device_name"_s, u"uji"_s}})
        .json()
        .value(u"access_token"_s)
        .toString();
}

// Needs the token from pair() as its bearer token. A refusal gives an empty string here too.
QString login(quint16 port, const QString &pairing, const QString &password = DemoSeed::defaultEmployeePassword)
{
    return call(port, "POST", "/api/v1/auth/employee-login.php",
                {{u"employee_id"_s, DemoSeed::cashierNo}, {u"password"_s, password}}, pairing)
        .json()
        .value(u"access_token"_s)
        .toString();
}

QJsonObject openShiftBody()
{
    return {{u"action"_s, u"open"_s},
            {u"shift_code"_s, u"PAGI"_s},
            {u"employee_no"_s, DemoSeed::cashierNo},
            {u"password"_s, DemoSeed::defaultEmployeePassword},
            {u"opening_cash"_s, 500000}};
}

// A sale of one or two services to one of the first patients, paid in cash.
QJsonObject sale(int variant)
{
    // The variant fixes the whole sale: 3 gives two of ED01 for 240004, while 4 gives one TW01 for
    // 240005. It must not be negative, as it indexes the list. Bodies repeat after 20 variants, so
    // sale(0) equals sale(20), and the idempotency key is what tells such sales apart.
    const QStringList codes = {u"TW01"_s, u"OT01"_s, u"FT01"_s, u"ED01"_s};
    return {{u"action"_s, u"checkout"_s},
            {u"no_rm"_s, u"%1"_s.arg(240001 + variant % 20)},
            {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, codes.at(variant % codes.size())},
                                                {u"quantity"_s, 1 + variant % 2}}}},
            {u"transaction_type"_s, u"LUNAS"_s},
            {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 1000000}}}}};
}

// Password variables set in the developer's own shell would replace the seeded passwords that
// pair() and login() use by default, so they are taken out.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"NOLVARI_PORTAL_INTEGRATION_PASSWORD"_s);
    environment.remove(u"NOLVARI_PORTAL_EMPLOYEE_PASSWORD"_s);
    return environment;
}

} // namespace

// The portal as a program: its command line, its passwords, its database across restarts and
// crashes, and two processes sharing one database file.
class TestPortalProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpListsEveryOptionAndVersionIsTheProjects()
    {
        const auto [helpCode, help] = PortalProcess::run({u"--help"_s});
        QCOMPARE(helpCode, 0);
        for (const QString &option :
             {u"--port"_s, u"--db"_s, u"--state"_s, u"--seed"_s, u"--tls-cert"_s, u"--tls-key"_s,
              u"--integration-password-file"_s, u"--employee-password-file"_s, u"--help"_s, u"--version"_s,
              u"NOLVARI_PORTAL_INTEGRATION_PASSWORD"_s, u"NOLVARI_PORTAL_EMPLOYEE_PASSWORD"_s})
            QVERIFY2(help.contains(option), qPrintable(option + u" missing from:\n"_s + help));
        const auto [versionCode, version] = PortalProcess::run({u"--version"_s});
        QCOMPARE(versionCode, 0);
        // The expected text comes from the NOLVARI_VERSION macro, so a new version number needs no
        // change here.
        QVERIFY2(version.contains(QStringLiteral(NOLVARI_VERSION)), qPrintable(version));
    }

    void passwordsOnTheCommandLineAreRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("instead");
        // The refused option is the beginning of the one to use instead. The output must contain
        // the longer name, so merely repeating the refused option does not satisfy the check.
        QTest::newRow("integration") << u"--integration-password"_s << u"--integration-password-file"_s;
        QTest::newRow("employee") << u"--employee-password"_s << u"--employee-password-file"_s;
    }

    void passwordsOnTheCommandLineAreRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, instead);
        QTemporaryDir dir;
        const auto [code, output] =
            PortalProcess::run({option, u"rahasia"_s, u"--db"_s, dir.filePath(u"portal.db"_s)}, cleanEnvironment());
        QCOMPARE(code, 2);
        QVERIFY2(output.contains(instead), qPrintable(output));
        // The refusal has to come before the database is created, so a mistyped command leaves no
        // file behind.
        QVERIFY(!QFile::exists(dir.filePath(u"portal.db"_s)));
    }

    // Passwords come from a file or the environment, replace the seeded ones and never appear in
    // the banner; the database is made in the user's data folder when no --db is given, owner-only.
    void passwordsFromFileAndEnvironmentAndTheDefaultDatabase()
    {
        QTemporaryDir dir;
        QFile secret(dir.filePath(u"integrasi.txt"_s));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        // The file ends in a newline, yet pairing below succeeds with the bare word, so the line
        // end must not count as part of the password.
        secret.write("rahasia-berkas\n");
        secret.close();
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert(u"NOLVARI_PORTAL_EMPLOYEE_PASSWORD"_s, u"rahasia-lingkungan"_s);
        // Points the default data folder into the temporary directory, which keeps the test away
        // from the real data of the user running it.
        environment.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));

        PortalProcess portal;
        QVERIFY2(portal.start({u"--integration-password-file"_s, secret.fileName()}, environment),
                 qPrintable(portal.output()));
        const QString banner = portal.output();
        // Both chosen passwords contain the word rahasia, so one search covers the file and the
        // environment. The banner says (baru) for a new database and (dimuat) on the second start.
        QVERIFY2(!banner.contains(u"rahasia"_s) && banner.contains(u"(baru)"_s), qPrintable(banner));
        // The seeded password no longer works once another has been given. The employee password
        // is checked the same way below, with a good pairing so that the password is the cause.
        QVERIFY(pair(portal.port()).isEmpty());
        const QString pairing = pair(portal.port(), u"rahasia-berkas"_s);
        QVERIFY(!pairing.isEmpty());
        QVERIFY(login(portal.port(), pairing).isEmpty());
        QVERIFY(!login(portal.port(), pairing, u"rahasia-lingkungan"_s).isEmpty());
        portal.stop();

        const QString database = dir.filePath(u"data/NOLVARI/nolvari-demo-portal/portal.db"_s);
        QVERIFY(QFile::exists(database));
        // On Unix, Qt reports the owner's rights a second time as the current user's, so these
        // four flags amount to mode 0600. A group or other bit would break the equality.
        QCOMPARE(QFile::permissions(database),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        // A second start keeps the demo's data and the passwords.
        environment.remove(u"NOLVARI_PORTAL_EMPLOYEE_PASSWORD"_s);
        PortalProcess again;
        QVERIFY2(again.start({}, environment), qPrintable(again.output()));
        QVERIFY2(again.output().contains(u"(dimuat)"_s), qPrintable(again.output()));
        // The pairing token was issued by the first process, so its acceptance here shows that
        // pairings outlast a restart as well.
        QVERIFY(!login(again.port(), pairing, u"rahasia-lingkungan"_s).isEmpty());
    }

    // Twenty checkouts with one key at the same moment, split over two portals on one database
    // file: one sale, twenty identical answers. The key with another sale is refused.
    void oneKeyRecordsOneSaleAcrossTwoPortals()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"portal.db"_s);
        PortalProcess first;
        QVERIFY2(first.start({u"--db"_s, database}, cleanEnvironment()), qPrintable(first.output()));
        // Started after the first portal is up, so it joins an existing database instead of racing
        // to create one.
        PortalProcess second;
        QVERIFY2(second.start({u"--db"_s, database}, cleanEnvironment()), qPrintable(second.output()));

        // The token comes from the first portal and is used at the second, which works because
        // both read sessions from the same file.
        const QString token = login(first.port(), pair(first.port()));
        QVERIFY(!token.isEmpty());
        QCOMPARE(call(second.port(), "POST", shiftsPath, openShiftBody(), token).status, 200);

        QList<QByteArray> toFirst;
        QList<QByteArray> toSecond;
        // Built once, so the twenty requests are identical byte for byte, key included.
        const QByteArray request = httpRequest("POST", cashierPath, jsonBody(sale(3)),
                                               {"Authorization: Bearer " + token.toLatin1(), "Idempotency-Key: satu-kunci"});
        // The requests are all sent before the first answer is read; reading inside this loop
        // would make them run one after another. Even numbers go to the first portal and odd ones
        // to the second, ten each.
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < 20; ++i) {
            connections.push_back(std::make_unique<RawConnection>(i % 2 ? second.port() : first.port()));
            connections.back()->send(request);
        }
        // A set keeps equal bodies once, so a size of 1 means that the twenty answers agree,
        // transaction number included.
        QSet<QByteArray> bodies;
        for (const auto &connection : connections) {
            const RawResponse response = connection->next(60000);
            QVERIFY2(response.status == 200, response.head.constData());
            bodies.insert(response.body);
        }
        QCOMPARE(bodies.size(), 1);

        PortalDatabase db;
        QVERIFY(db.open(database));
        const QString transactionNo =
            QJsonDocument::fromJson(*bodies.begin()).object().value(u"data"_s).toObject().value(u"transaction_no"_s).toString();
        QCOMPARE(db.scalar(u"SELECT count(*) FROM payments WHERE transaction_no = ?"_s, {transactionNo}).toInt(), 1);
        QCOMPARE(db.count(u"idempotency_keys"_s), 1);
        const qint64 payments = db.count(u"payments"_s);

        // sale(4) differs from sale(3) in patient, service and quantity, so the key arrives with
        // another body. The unchanged number of payments then shows that nothing was sold.
        const RawResponse reused = call(second.port(), "POST", cashierPath, sale(4), token, {"Idempotency-Key: satu-kunci"});
        QCOMPARE(reused.status, 422);
        QCOMPARE(reused.json().value(u"error"_s).toString(), u"idempotency_key_reused"_s);
        QVERIFY(!reused.json().value(u"message"_s).toString().isEmpty());
        QCOMPARE(db.count(u"payments"_s), payments);
    }

    // The portal killed at random moments during 200 checkouts and shift changes, restarted on the
    // same file each time: every answered checkout is there exactly once, nothing is half-written,
    // and the file is sound.
    void survivesBeingKilledAtRandomMoments()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"portal.db"_s);
        PortalProcess portal;
        QVERIFY2(portal.start({u"--db"_s, database}, cleanEnvironment()), qPrintable(portal.output()));
        const QString token = login(portal.port(), pair(portal.port()));
        QVERIFY(!token.isEmpty());

        // The fixed seed repeats the choice of requests and delays from run to run. How far the
        // portal has got when the kill lands still depends on the machine.
        QRandomGenerator random(20261215u);
        QHash<QString, QString> answered; // key -> transaction number
        // Keys whose last reply was not a 200. The sale may still have been recorded, since the
        // kill can come after the commit and before the answer.
        QSet<QString> unanswered;
        int kills = 0;
        int shiftChanges = 0;
        for (int operation = 0; operation < 200; ++operation) {
            // The token from before the loop stays in use after a restart, while the port is asked
            // for again with each call.
            if (!portal.isRunning()) {
                QVERIFY2(portal.start({u"--db"_s, database}, cleanEnvironment()), qPrintable(portal.output()));
            }
            // About one request in six is cut by a kill somewhere between its sending and its answer.
            if (random.bounded(6) == 0) {
                // The delay is 0 to 11 ms. The portal may have stopped by the time the timer
                // fires, so the lambda looks again and counts just the kills it carries out.
                QTimer::singleShot(static_cast<int>(random.bounded(12)), [&portal, &kills] {
                    if (portal.isRunning()) {
                        portal.kill();
                        ++kills;
                    }
                });
            }
            // Operations 9, 19 and so on up to 199 change the shift: 20 of the 200, which leaves
            // 180 checkouts.
            const bool shiftChange = operation % 10 == 9;
            if (shiftChange) {
                ++shiftChanges;
                call(portal.port(), "POST", shiftsPath,
                     {{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, 500000}}, token);
                // A kill during the closing leaves nothing to call. The shift may then stay
                // closed, which a later checkout meets as a 409.
                if (portal.isRunning())
                    call(portal.port(), "POST", shiftsPath, openShiftBody(), token);
                continue;
            }
            const QString key = u"kunci-%1"_s.arg(operation);
            // Not const, because the second attempt below may replace it. The sale is then filed
            // under the result of its last attempt.
            RawResponse response = call(portal.port(), "POST", cashierPath, sale(operation), token,
                                        {"Idempotency-Key: " + key.toLatin1()});
            if (response.status == 409 && portal.isRunning()) {
                // The shift was closed by an earlier cut; open one and sell again with the same key.
                call(portal.port(), "POST", shiftsPath, openShiftBody(), token);
                response = call(portal.port(), "POST", cashierPath, sale(operation), token,
                                {"Idempotency-Key: " + key.toLatin1()});
            }
            if (response.status == 200)
                answered.insert(key, response.json().value(u"data"_s).toObject().value(u"transaction_no"_s).toString());
            else
                unanswered.insert(key);
            QTest::qWait(15); // lets a pending kill land
        }
        portal.stop();
        qInfo("%d kills, %lld answered checkouts, %lld unanswered, %d shift changes", kills,
              static_cast<long long>(answered.size()), static_cast<long long>(unanswered.size()), shiftChanges);
        // About 33 of the 200 operations arm a kill, so 10 leaves ample room. With fewer, the run
        // would prove little about crashes, and likewise with under 100 answers out of 180.
        QVERIFY2(kills >= 10, qPrintable(QString::number(kills)));
        QVERIFY(answered.size() >= 100);

        PortalDatabase db;
        QVERIFY(db.open(database));
        // SQLite answers the single word ok when it finds no damage, and foreign_key_check gives
        // one row for each broken reference, so an empty result is the good one.
        QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QVERIFY(db.rows(u"PRAGMA foreign_key_check"_s).isEmpty());
        for (auto it = answered.constBegin(); it != answered.constEnd(); ++it) {
            QCOMPARE(db.scalar(u"SELECT count(*) FROM idempotency_keys WHERE key = ?"_s, {it.key()}).toInt(), 1);
            QCOMPARE(db.scalar(u"SELECT count(*) FROM payments WHERE transaction_no = ?"_s, {it.value()}).toInt(), 1);
        }
        // Every sale is whole: a key, its invoice with its lines, its payment with its parts, and
        // sums that agree. An unanswered sale is either all there or not at all.
        const QList<QJsonObject> keys = db.rows(u"SELECT key, answer FROM idempotency_keys"_s);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM invoices WHERE cashier_shift_id IS NOT NULL"_s).toInt(), keys.size());
        for (const QJsonObject &key : keys) {
            // A key that the test did not send would mean that a record was damaged or made up.
            QVERIFY(answered.contains(key.value(u"key"_s).toString()) ||
                    unanswered.contains(key.value(u"key"_s).toString()));
            // The stored answer is the JSON reply of the sale. Its invoice number leads to the
            // rows that the sale must have written.
            const QJsonObject data =
                QJsonDocument::fromJson(key.value(u"answer"_s).toString().toUtf8()).object().value(u"data"_s).toObject();
            const qint64 invoiceId = data.value(u"invoice_id"_s).toInteger();
            QVERIFY(db.scalar(u"SELECT count(*) FROM invoice_items WHERE invoice_id = ?"_s, {invoiceId}).toInt() >= 1);
            QCOMPARE(db.scalar(u"SELECT count(*) FROM payments WHERE invoice_id = ?"_s, {invoiceId}).toInt(), 1);
        }
        // coalesce matters here: the sum over no rows is NULL, and a comparison with NULL would
        // drop a payment without parts from the result instead of reporting it. The tolerance of
        // 0.005 allows for floating-point error.
        QVERIFY(db.rows(u"SELECT p.id FROM payments p WHERE abs(p.amount - (SELECT coalesce(sum(amount), 0) "
                        "FROM payment_parts WHERE payment_id = p.id)) > 0.005"_s)
                    .isEmpty());
        // What an invoice brought in by hand had paid before the system counts as paid too.
        QVERIFY(db.rows(u"SELECT i.id FROM invoices i WHERE abs(i.paid_amount - i.opening_paid_amount - "
                        "(SELECT coalesce(sum(amount), 0) FROM payments WHERE invoice_id = i.id)) > 0.005"_s)
                    .isEmpty());
        // A closed shift without its expected cash would be a closing that was written halfway.
        QVERIFY(db.rows(u"SELECT id FROM cashier_shifts WHERE status = 'CLOSED' AND expected_cash IS NULL"_s).isEmpty());
        // None is possible too, when the last change was cut between closing and opening.
        QVERIFY(db.scalar(u"SELECT count(*) FROM cashier_shifts WHERE status = 'OPEN'"_s).toInt() <= 1);
    }
};

// The same arrangement as in the input test: no window is needed, and the class defined here
// requires its moc file to be included.
QTEST_GUILESS_MAIN(TestPortalProcess)
#include "test_portal_process.moc"
