/*
 * Writes, reads and removes a pairing token through a Secret Service started for this run. Set-up
 * points the home and XDG folders into a temporary directory, starts the bus, publishes its
 * address and then unlocks the keyring; the order matters because the keyring daemon inherits that
 * environment. A missing program or a keyring that exits with an error becomes a reason to skip,
 * and clean-up stops the keyring before the bus.
 */
#include "core/platform/secret_backend.h"
#include "core/session/secure_pairing_store.h"
#include "support/task_runner.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Runs the pairing store against a real Secret Service: a private D-Bus session with an unlocked
// gnome-keyring, so that the test never touches the keyring of the person running it.
class TestKeychainStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_bus;
    // The unlocking process puts the daemon in the background and ends, so clean-up needs this
    // number to stop it. Zero means none was reported.
    qint64 m_keyringPid = 0;
    QString m_skipReason;

private Q_SLOTS:
    void initTestCase()
    {
        const QString busDaemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
        if (busDaemon.isEmpty() || keyring.isEmpty()) {
            m_skipReason = u"dbus-daemon or gnome-keyring-daemon is not installed"_s;
            return;
        }
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());

        // With nofork the bus stays a child of m_bus and can be terminated through it. It prints
        // its address to standard output, where the first line is read below.
        m_bus.start(busDaemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_bus.waitForStarted(5000));
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QProcess unlock;
        unlock.start(keyring, {u"--unlock"_s, u"--components=secrets"_s, u"--daemonize"_s});
        QVERIFY(unlock.waitForStarted(5000));
        unlock.write("test-keyring-password");
        // The daemon reads the password up to the end of its input, so the channel must be closed
        // before waiting for it to finish.
        unlock.closeWriteChannel();
        QVERIFY(unlock.waitForFinished(10000));
        const QByteArray output = unlock.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("GNOME_KEYRING_PID="))
                m_keyringPid = line.mid(18).toLongLong();
        }
        if (unlock.exitCode() != 0)
            m_skipReason = u"gnome-keyring could not start: "_s + QString::fromLocal8Bit(unlock.readAllStandardError());
    }

    void cleanupTestCase()
    {
        // Comes first, while the keyring and the bus can still answer.
        stopSystemSecretStore();
        if (m_keyringPid > 0)
            QProcess::execute(u"kill"_s, {QString::number(m_keyringPid)});
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(3000);
        }
    }

    void tokenRoundTripsThroughTheSecretService()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));

        const SecurePairingStore store;
        const auto missing = runTask(store.read(), 20s);
        // A missing entry is a success that holds an empty optional; only a failed read makes ok()
        // false.
        QVERIFY2(missing.ok(), "reading a missing entry must not fail");
        QVERIFY(!missing.value->has_value());

        QVERIFY(runTask(store.write(u"pairing-token-123"_s), 20s).ok());
        const auto stored = runTask(store.read(), 20s);
        QVERIFY(stored.ok());
        QCOMPARE(stored.value->value_or(QString()), u"pairing-token-123"_s);

        QVERIFY(runTask(store.remove(), 20s).ok());
        const auto removed = runTask(store.read(), 20s);
        QVERIFY(removed.ok());
        QVERIFY(!removed.value->has_value());
        // Removing what is not there is no failure either.
        QVERIFY(runTask(store.remove(), 20s).ok());
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
