// Walks the schedules page through twelve months quickly, against the demo portal program running
// in a process of its own on a --seed large database, and reports:
// - the longest time the event loop went without turning (a 1 ms timer measures the gaps), and
// - for each month that was drawn, the time from its answer's last byte to the calendar's paint.
// Targets: no gap over 50 ms; each month drawn within 50 ms of its answer.
//
// Usage: schedules_month_walk [database file] [milliseconds between clicks, default 40]
// A new database is seeded at clinic scale first, which takes a while; pass a file to reuse it.
#include "core/api/api_client.h"
#include "pages/schedules/calendar_month_view.h"
#include "pages/schedules/schedules_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <optional>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QElapsedTimer clock_;

// Passes bytes between the program and the portal and notes when the last byte of a calendar
// answer reached the program's socket.
class TimingProxy final : public QObject
{
public:
    explicit TimingProxy(quint16 upstream)
        : m_upstream(upstream)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                auto *server = new QTcpSocket(client);
                server->connectToHost(QHostAddress::LocalHost, m_upstream);
                auto calendar = std::make_shared<bool>(false);
                connect(client, &QTcpSocket::readyRead, client, [client, server, calendar] {
                    const QByteArray bytes = client->readAll();
                    if (bytes.contains("mode=calendar"))
                        *calendar = true;
                    server->write(bytes);
                });
                connect(server, &QTcpSocket::readyRead, client, [this, client, server, calendar] {
                    client->write(server->readAll());
                    client->flush();
                    if (*calendar)
                        m_lastCalendarByte = clock_.nsecsElapsed();
                });
                connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    qint64 lastCalendarByte() const { return m_lastCalendarByte; }

private:
    QTcpServer m_server;
    quint16 m_upstream;
    qint64 m_lastCalendarByte = 0;
};

// Notes, for an answer that waits to be drawn, when the month view starts painting it.
class PaintWatch final : public QObject
{
public:
    std::optional<qint64> pendingAnswer;
    QList<double> drawn; // milliseconds from an answer's last byte to its paint

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && pendingAnswer) {
            drawn.append(double(clock_.nsecsElapsed() - *pendingAnswer) / 1e6);
            pendingAnswer.reset();
        }
        return QObject::eventFilter(watched, event);
    }
};

template<typename Predicate>
bool waitFor(Predicate predicate, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString tokenFrom(const ApiClient &client, const QString &path, const QJsonObject &body)
{
    QString token;
    bool done = false;
    QCoro::connect(client.post(path, body), qApp, [&](const QJsonObject &answer) {
        token = answer.value(u"access_token"_s).toString();
        done = true;
    });
    waitFor([&] { return done; }, 20000);
    return token;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyAppTheme(app);
    clock_.start();
    const QStringList arguments = app.arguments();
    QTemporaryDir folder;
    const QString database = arguments.size() > 1 ? arguments.at(1) : folder.filePath(u"walk.db"_s);
    const int interval = arguments.size() > 2 ? arguments.at(2).toInt() : 40;

    QProcess portal;
    portal.setProcessChannelMode(QProcess::MergedChannels);
    portal.start(QStringLiteral(NOLVARI_DEMO_PORTAL_BINARY),
                 {u"--port"_s, u"0"_s, u"--db"_s, database, u"--seed"_s, u"large"_s});
    QString address;
    QByteArray output;
    const bool started = waitFor(
        [&] {
            output += portal.readAll();
            const QRegularExpressionMatch match =
                QRegularExpression(u"berjalan di (http://127\\.0\\.0\\.1:[0-9]+)"_s).match(QString::fromUtf8(output));
            if (match.hasMatch())
                address = match.captured(1);
            return !address.isEmpty() || portal.state() == QProcess::NotRunning;
        },
        600000);
    if (!started || address.isEmpty()) {
        std::fprintf(stderr, "portal did not start:\n%s\n", output.constData());
        return 1;
    }
    std::printf("%s", output.constData());
    TimingProxy proxy(quint16(address.section(u':', -1).toInt()));
    const QString base = u"http://127.0.0.1:%1"_s.arg(proxy.port());

    const QString pairing = tokenFrom(ApiClient(base, QString()), u"/api/v1/auth/clinic-login.php"_s,
                                      {{u"clinic_code"_s, u"NVR0001"_s},
                                       {u"password"_s, u"demo-integrasi"_s},
                                       {u"device_name"_s, u"Pengukur Kalender"_s}});
    const QString employee = tokenFrom(ApiClient(base, pairing), u"/api/v1/auth/employee-login.php"_s,
                                       {{u"employee_id"_s, u"2618100001"_s}, {u"password"_s, u"demo1234"_s}});
    if (employee.isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    SchedulesPage page{ApiClient(base, employee)};
    page.resize(1440, 900);
    page.show();
    waitFor([&] { return !page.model()->isLoading(); }, 20000);
    page.model()->setMode(SchedulesModel::Mode::Calendar);
    waitFor([&] { return !page.model()->isLoading(); }, 20000);
    auto *calendar = page.findChild<schedules::CalendarMonthView *>();
    PaintWatch paints;
    calendar->installEventFilter(&paints);

    // Every answer that is drawn: from its last byte to the first paint after it.
    QObject::connect(page.model(), &SchedulesModel::changed, &page, [&] {
        if (!page.model()->isLoading() && page.model()->mode() == SchedulesModel::Mode::Calendar)
            paints.pendingAnswer = proxy.lastCalendarByte();
    });

    // The loop's pulse: a 1 ms timer; its longest gap is the longest block.
    qint64 previous = clock_.nsecsElapsed();
    qint64 longest = 0;
    QTimer pulse;
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock_.nsecsElapsed();
        longest = std::max(longest, now - previous);
        previous = now;
    });
    pulse.start();

    auto *next = page.findChild<QPushButton *>(u"nextMonthButton"_s);
    for (int month = 0; month < 12; ++month) {
        next->click();
        const qint64 until = clock_.elapsed() + interval;
        waitFor([&] { return clock_.elapsed() >= until; }, interval + 1000);
    }
    waitFor([&] { return !page.model()->isLoading(); }, 20000);
    waitFor([] { return false; }, 300);
    pulse.stop();

    QList<double> drawn = paints.drawn;
    std::sort(drawn.begin(), drawn.end());
    std::printf("twelve months, a click every %d ms; now at %s\n", interval,
                qPrintable(page.model()->day()));
    std::printf("longest event-loop gap: %.1f ms\n", double(longest) / 1e6);
    if (!drawn.isEmpty())
        std::printf("answer to paint, %lld months drawn: min %.1f ms, median %.1f ms, max %.1f ms\n",
                    static_cast<long long>(drawn.size()), drawn.first(), drawn.at(drawn.size() / 2), drawn.last());
    portal.terminate();
    portal.waitForFinished(5000);
    return 0;
}
