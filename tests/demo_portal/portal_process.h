#pragma once

#include "raw_http.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The portal program itself, started as its own process, as an operator starts it.
class PortalProcess
{
public:
    static QString program() { return QStringLiteral(NOLVARI_DEMO_PORTAL_BINARY); }

    // Starts the portal and waits for its banner; false when it exits or says nothing in time.
    bool start(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 120000)
    {
        m_output.clear();
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        static const QRegularExpression banner(QStringLiteral("berjalan di https?://127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(100);
            m_output += QString::fromUtf8(m_process.readAll());
            const QRegularExpressionMatch match = banner.match(m_output);
            if (match.hasMatch() && m_output.contains(QStringLiteral("Basis data:"))) {
                m_port = static_cast<quint16>(match.captured(1).toUInt());
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    // Runs the program to its end with the given arguments; its exit code and what it printed.
    static std::pair<int, QString> run(const QStringList &arguments,
                                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    quint16 port() const { return m_port; }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // SIGKILL: no chance to finish anything.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    void stop()
    {
        if (!isRunning())
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            kill();
    }

    QProcess &process() { return m_process; }

    ~PortalProcess() { stop(); }

private:
    QProcess m_process;
    QString m_output;
    quint16 m_port = 0;
};

// One request on a connection of its own; status 0 when no answer came.
inline RawResponse call(quint16 port, const QByteArray &method, const QByteArray &path, const QJsonObject &body = {},
                        const QString &token = {}, const QList<QByteArray> &extraHeaders = {}, int timeoutMs = 30000)
{
    QList<QByteArray> headers = extraHeaders;
    if (!token.isEmpty())
        headers.append("Authorization: Bearer " + token.toLatin1());
    headers.append("Connection: close");
    RawConnection connection(port);
    connection.send(httpRequest(method, path, method == "POST" ? jsonBody(body) : QByteArray(), headers));
    return connection.next(timeoutMs);
}
