// The patient register as the receptionist types into its search, against a demo portal seeded
// with --seed large (5,000 patients) and reached over HTTP on 127.0.0.1. Each iteration types one
// search word key by key, 120 ms apart (a quick typist, well inside the 350 ms pause), and waits
// until the page shows the answer. Reported:
//   - the iteration time: from the moment the portal's answer has passed to the program until the
//     page has drawn the new rows (JSON decoding, the table rebuilt, one paint); target 100 ms;
//   - requests: searches sent for the word (one per pause is the target);
//   - portal_ms: how long the portal took to answer the search.
//
// A relay between program and portal timestamps the answers. The database is made once in a
// temporary folder; NOLVARI_BENCH_PORTAL_DB names a file to keep and reuse between runs instead.
#include "bench_portal.h"
#include "bench_support.h"
#include "pages/patients/patients_model.h"
#include "pages/patients/patients_page.h"
#include "ui/fitted_table_view.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QElapsedTimer clock_;

// Passes bytes between the program and the portal and notes when a request reached the portal
// and when the last byte of its answer left for the program.
class Relay final : public QObject
{
public:
    explicit Relay(quint16 upstream)
        : m_upstream(upstream)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &Relay::accept);
    }

    QString baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }

    int searches = 0;
    qint64 requestAt = 0;
    qint64 answerAt = 0;

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                const QByteArray data = client->readAll();
                if (data.startsWith("GET /api/v1/ms/patients.php?q=")) {
                    ++searches;
                    requestAt = clock_.nsecsElapsed();
                }
                upstream->write(data);
            });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
                client->write(upstream->readAll());
                client->flush();
                answerAt = clock_.nsecsElapsed();
            });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    quint16 m_upstream;
};

struct Fixture
{
    bench::LargePortal portal;
    std::unique_ptr<Relay> relay;
    std::unique_ptr<PatientsPage> page;
};
Fixture *fixture = nullptr;

bool setUp()
{
    clock_.start();
    bench::LargePortal &portal = fixture->portal;
    if (!portal.open(bench::LargePortal::Serve::Http))
        return false;
    std::printf("Database %s: %lld patients (seeded in %lld ms)\n", qPrintable(portal.path()),
                static_cast<long long>(portal.database().count(u"patients"_s)),
                static_cast<long long>(portal.seedMilliseconds()));
    if (!portal.logIn(DemoSeed::frontDeskNo))
        return false;
    fixture->relay = std::make_unique<Relay>(portal.portal().port());
    fixture->page = std::make_unique<PatientsPage>(ApiClient(fixture->relay->baseUrl(), portal.token()));
    fixture->page->resize(1440, 900);
    fixture->page->show();
    QElapsedTimer wait;
    wait.start();
    while (fixture->page->model()->isLoading() && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !fixture->page->model()->isLoading();
}

void runFor(int milliseconds)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_TypedSearchOnLargeRegister(benchmark::State &state)
{
    const QStringList words = {u"Salsa Kusuma"_s, u"Kirana"_s,  u"2403"_s,  u"Rafa Bima"_s,
                               u"Zahra Wijaya"_s, u"Hidayat"_s, u"24011"_s, u"Gendis Alya"_s};
    PatientsPage &page = *fixture->page;
    auto *input = page.findChild<QLineEdit *>(u"searchInput"_s);
    double requests = 0;
    double portalMs = 0;
    int index = 0;
    for (auto _ : state) {
        const QString word = words.at(index++ % words.size());
        input->clear();
        runFor(PatientsModel::searchDebounceMs + 200);
        while (page.model()->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int before = fixture->relay->searches;
        for (const QChar character : word) {
            input->insert(QString(character));
            runFor(120);
        }
        // The pause: the search goes out, the answer comes back and the page draws it.
        const int revision = page.model()->rowsRevision();
        QElapsedTimer wait;
        wait.start();
        while ((page.model()->isLoading() || page.model()->rowsRevision() == revision ||
                page.model()->isSearchPending()) &&
               wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        page.repaint();
        const qint64 shownAt = clock_.nsecsElapsed();
        state.SetIterationTime(double(shownAt - fixture->relay->answerAt) / 1e9);
        requests += fixture->relay->searches - before;
        portalMs += double(fixture->relay->answerAt - fixture->relay->requestAt) / 1e6;
        if (page.model()->list().rows.isEmpty() && word != u"Gendis Alya"_s)
            state.SkipWithError("no rows for a seeded name");
    }
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["portal_ms"] = benchmark::Counter(portalMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypedSearchOnLargeRegister)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    Fixture shared;
    fixture = &shared;
    return bench::run(argc, argv, setUp);
}
