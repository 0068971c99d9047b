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
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/patient_services/patient_services_model.h"
#include "pages/patient_services/patient_services_page.h"
#include "ui/fitted_table_view.h"
#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList groups = {u"validation"_s, u"active"_s, u"graduated"_s, u"stopped"_s, u"history"_s};

struct Fixture
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DemoPortal> portal;
    QString token;
    std::unique_ptr<PatientServicesPage> page;
};
Fixture *fixture = nullptr;

PortalReply post(const QString &path, const QJsonObject &body, const QString &token = {})
{
    PortalRequest request;
    request.method = u"POST"_s;
    request.path = path;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (!token.isEmpty())
        request.headers.insert("authorization", "Bearer " + token.toLatin1());
    return fixture->portal->handle(request);
}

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
    fixture = new Fixture;
    QString path = qEnvironmentVariable("NOLVARI_BENCH_PORTAL_DB");
    if (path.isEmpty()) {
        fixture->dir = std::make_unique<QTemporaryDir>();
        path = fixture->dir->filePath(u"portal-large.db"_s);
    }
    fixture->portal = std::make_unique<DemoPortal>();
    DemoPortalOptions options;
    options.databasePath = path;
    options.seed = DemoSeed::Scale::Large;
    options.port = 0;
    QString error;
    if (!fixture->portal->start(options, &error)) {
        std::fprintf(stderr, "portal: %s\n", qPrintable(error));
        return false;
    }
    std::printf("Database %s: %lld patient services (seeded in %lld ms)\n", qPrintable(path),
                static_cast<long long>(fixture->portal->database().count(u"patient_services"_s)),
                static_cast<long long>(fixture->portal->seedMilliseconds()));
    const QString pairing =
        post(u"/api/v1/auth/clinic-login.php"_s, {{u"clinic_code"_s, DemoSeed::clinicCode},
                                                  {u"password"_s, DemoSeed::defaultIntegrationPassword},
                                                  {u"device_name"_s, u"Bench"_s}})
            .body.value(u"access_token"_s)
            .toString();
    fixture->token =
        post(u"/api/v1/auth/employee-login.php"_s,
             {{u"employee_id"_s, DemoSeed::ownerNo}, {u"password"_s, DemoSeed::defaultEmployeePassword}},
             pairing)
            .body.value(u"access_token"_s)
            .toString();
    if (fixture->token.isEmpty())
        return false;
    fixture->page = std::make_unique<PatientServicesPage>(
        ApiClient(fixture->portal->baseUrl().toString(), fixture->token));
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

    PortalRequest request;
    request.method = u"GET"_s;
    request.path = group == u"validation"_s ? u"/api/v1/ms/patient-service-validations.php"_s
                                            : u"/api/v1/ms/patient-services.php"_s;
    request.headers.insert("authorization", "Bearer " + fixture->token.toUtf8());
    for (const auto &[key, value] : {std::pair(u"status"_s, group), std::pair(u"page"_s, u"3"_s),
                                     std::pair(u"limit"_s, u"20"_s), std::pair(u"q"_s, QString())})
        request.query.addQueryItem(key, value);

    double portalUs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const PortalReply reply = fixture->portal->handle(request);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyAppTheme(app);
    if (!setUp())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture->page.reset();
    delete fixture;
    return 0;
}
