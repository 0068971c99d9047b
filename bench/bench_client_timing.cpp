// The client's time limits and the start-up screen, against the scripted portal on 127.0.0.1.
// The tests check what happens (the request fails with the connection message after its limit
// really ran; the login screen takes input before the portal's verdict); how soon, which depends
// on the machine, is measured here against these limits:
//   - silentPortalTimesOut: a portal that never answers, a 300 ms limit for the start of the
//     answer; from the request to the failure; limit 2500 ms;
//   - stalledBodyTimesOut: an answer whose body stops after its first bytes, a 400 ms limit for a
//     pause of the body; from the request to the failure; limit 4000 ms;
//   - loginScreenBeforeVerdict: a stored pairing whose verdict the portal holds back; from the
//     start of restore() until the screen takes input; limit 1000 ms.
#include "bench_support.h"
#include "core/api/api_client.h"
#include "core/session/session_controller.h"
#include "support/memory_secret_backend.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs one request that must fail and gives the milliseconds it took; negative when it did not fail.
double failingRequest(const ScriptedPortal &portal, const QString &path, ApiClient::Options options)
{
    QElapsedTimer clock;
    clock.start();
    const auto result = runTask(ApiClient(portal.baseUrl(), {}, std::move(options)).get(path), 30s);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return result.finished && result.error ? ms : -1;
}

// Times requests to `path` that must fail under `options`; `refusal` names the benchmark's error
// when one does not.
void timeFailures(benchmark::State &state, const ScriptedPortal &portal, const QString &path,
                  const ApiClient::Options &options, const char *refusal)
{
    for (auto _ : state) {
        const double ms = failingRequest(portal, path, options);
        if (ms < 0) {
            state.SkipWithError(refusal);
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void silentPortalTimesOut(benchmark::State &state)
{
    ScriptedPortal portal;
    portal.onGet(u"/slow.php"_s, ScriptedAnswer::neverRespond());
    ApiClient::Options options;
    options.responseStartTimeout = 300ms;
    timeFailures(state, portal, u"/slow.php"_s, options, "the request did not time out");
}

void stalledBodyTimesOut(benchmark::State &state)
{
    ScriptedPortal portal;
    ScriptedAnswer cut;
    cut.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
                         "{\"ok\":true,\"data\":[");
    portal.onGet(u"/cut.php"_s, cut);
    ApiClient::Options options;
    options.responseStartTimeout = 5s;
    options.bodyIdleTimeout = 400ms;
    timeFailures(state, portal, u"/cut.php"_s, options, "the body did not time out");
}

void loginScreenBeforeVerdict(benchmark::State &state)
{
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ScriptedPortal portal;
    for (auto _ : state) {
        auto backend = std::make_shared<MemorySecretBackend>();
        {
            QSettings prefs(u"NOLVARI"_s, u"Zadeduduro System"_s);
            prefs.clear();
            prefs.setValue(u"ms_base_url"_s, portal.baseUrl());
            prefs.setValue(u"ms_paired_clinic"_s,
                           QString::fromUtf8(QJsonDocument(QJsonObject{{u"id"_s, 7},
                                                                       {u"clinic_code"_s, u"NVR0001"_s},
                                                                       {u"clinic_name"_s, u"Klinik Uji"_s}})
                                                 .toJson()));
        }
        backend->entries.insert(u"nolvari.ms.pairing.token.v1"_s, u"pairing-token"_s);
        auto verdict = std::make_shared<AnswerGate>();
        portal.onGet(u"/api/v1/auth/clinic-session.php"_s,
                     ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"invalid_pairing_token"_s}},
                                          401)
                         .heldBy(verdict));
        SessionController::Options options;
        options.defaultServerUrl = portal.baseUrl();
        options.apiOptions.responseStartTimeout = 10s;
        SessionController controller(SecurePairingStore(backend), options);

        QElapsedTimer clock;
        clock.start();
        QCoro::Task<void> restoring = controller.restore();
        bench::waitFor([&] { return !controller.restoring(); });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (controller.restoring()) {
            state.SkipWithError("the screen waited for the verdict");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        verdict->open();
        runTask(std::move(restoring), 10s);
    }
}

BENCHMARK(silentPortalTimesOut)->Name("silentPortalTimesOut/limit_300ms_fails_within_2500ms")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(stalledBodyTimesOut)->Name("stalledBodyTimesOut/idle_400ms_fails_within_4000ms")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(loginScreenBeforeVerdict)->Name("loginScreenBeforeVerdict/limit_1000ms")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
