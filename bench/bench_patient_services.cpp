// "Detail Layanan Pasien" against a demo portal seeded with --seed large, reached over HTTP on
// 127.0.0.1, with the page on screen. Each iteration loads page 3 of one group (20 records) and
// waits until the table holds them. Reported:
//   - the iteration time: the whole load, from the request to the filled table, less what the
//     portal itself takes for the same request (timed apart, in-process, just before). It includes
//     the local HTTP exchange, so it is an upper bound of the page's own work; limit 100 ms;
//   - portal_us: the portal's own time for the request;
//   - records: the group's records.
//
// The database is made once in a temporary folder; NOLVARI_BENCH_PORTAL_DB names a file to keep
// and reuse between runs instead.
#include "bench_portal.h"
#include "bench_support.h"
#include "pages/patient_services/patient_services_model.h"
#include "pages/patient_services/patient_services_page.h"
#include "ui/fitted_table_view.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList groups = {u"validation"_s, u"active"_s, u"graduated"_s, u"stopped"_s, u"history"_s};

struct Fixture
{
    bench::LargePortal portal;
    std::unique_ptr<PatientServicesPage> page;
};
Fixture *fixture = nullptr;

bool waitUntilLoaded(int revision)
{
    QElapsedTimer wait;
    wait.start();
    PatientServicesModel *model = fixture->page->model();
    while ((model->isLoading() || model->rowsRevision() == revision) && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return !model->isLoading() && model->errorMessage().isEmpty();
}

bool setUp()
{
    bench::LargePortal &portal = fixture->portal;
    if (!portal.open(bench::LargePortal::Serve::Http))
        return false;
    std::printf("Database %s: %lld patient services (seeded in %lld ms)\n", qPrintable(portal.path()),
                static_cast<long long>(portal.database().count(u"patient_services"_s)),
                static_cast<long long>(portal.seedMilliseconds()));
    if (!portal.logIn(DemoSeed::ownerNo))
        return false;
    fixture->page = std::make_unique<PatientServicesPage>(ApiClient(portal.baseUrl(), portal.token()));
    fixture->page->resize(1440, 900);
    fixture->page->show();
    return waitUntilLoaded(-1);
}

void BM_GroupPageFill(benchmark::State &state)
{
    const QString group = groups.at(state.range(0));
    state.SetLabel(group.toStdString());
    PatientServicesPage &page = *fixture->page;
    PatientServicesModel *model = page.model();
    model->selectGroup(group);
    if (!waitUntilLoaded(-1)) {
        state.SkipWithError("the group did not load");
        return;
    }

    const PortalRequest request = fixture->portal.request(
        u"GET"_s,
        group == u"validation"_s ? u"/api/v1/ms/patient-service-validations.php"_s
                                 : u"/api/v1/ms/patient-services.php"_s,
        {{u"status"_s, group}, {u"page"_s, u"3"_s}, {u"limit"_s, u"20"_s}, {u"q"_s, QString()}});

    double portalUs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const PortalReply reply = fixture->portal.handle(request);
        const qint64 server = timer.nsecsElapsed();
        if (reply.status != 200) {
            state.SkipWithError("the portal refused the page");
            break;
        }
        const int revision = model->rowsRevision();
        timer.restart();
        model->reload(3);
        if (!waitUntilLoaded(revision)) {
            state.SkipWithError("the page did not load");
            break;
        }
        QCoreApplication::processEvents();
        const qint64 total = timer.nsecsElapsed();
        state.SetIterationTime(double(std::max<qint64>(0, total - server)) / 1e9);
        portalUs += double(server) / 1e3;
        if (model->rows().size() != 20 || page.table()->model()->rowCount() != 20)
            state.SkipWithError("the table does not hold the page's 20 records");
    }
    state.counters["portal_us"] = benchmark::Counter(portalUs, benchmark::Counter::kAvgIterations);
    state.counters["records"] = double(model->total());
}
BENCHMARK(BM_GroupPageFill)->DenseRange(0, 4)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    Fixture shared;
    fixture = &shared;
    return bench::run(argc, argv, setUp);
}
