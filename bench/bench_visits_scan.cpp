// A card scanner typing into the visits page's scan field: a KIP payload and Enter, key by key,
// as the scanner sends them within a few milliseconds. The tests check that such a scan opens one
// confirmation; how long the field takes to swallow the keys, which depends on the machine, is
// measured here:
//   - scanKeysIntoVisitsPage: from the first key to the end of Enter's handling; limit 50 ms
//     (a scanner does not wait for the program, and keys it sends while the program is busy
//     pile up behind one another).
// Each iteration then closes the confirmation that the scan opened. Against the scripted portal
// with the check-in answers of the visits tests.
#include "bench_support.h"
#include "pages/visits/rm_visit_registration_dialog.h"
#include "pages/visits/visits_fixture.h"
#include "pages/visits/visits_model.h"
#include "pages/visits/visits_page.h"
#include "support/scripted_portal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

using namespace visitsfixture;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using bench::waitFor;

QWidget *confirmation()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"visitRegistrationDialog"_s && widget->isVisible())
            return widget;
    }
    return nullptr;
}

void scanKeysIntoVisitsPage(benchmark::State &state)
{
    ScriptedPortal portal;
    scriptCheckIn(portal);
    ApiClientOptions options;
    options.responseStartTimeout = 10s;
    VisitsPage page(ApiClient(portal.baseUrl(), u"token"_s, options), u"NVR0001"_s);
    page.resize(1280, 900);
    page.show();
    QApplication::setActiveWindow(&page);
    if (!waitFor([&] { return !page.model()->isLoading(); })) {
        state.SkipWithError("the page did not load");
        return;
    }
    QLineEdit *scan = page.scanInput();
    const QString payload = u"NV-KIP|NVR0001|240005|NV-PAT-0123456789ABCDEF0123456789ABCDEF"_s;
    double worst = 0;
    for (auto _ : state) {
        if (!waitFor([&] { return scan->isEnabled() && !page.model()->isBusy(); })) {
            state.SkipWithError("the page stayed busy");
            break;
        }
        scan->setFocus();
        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(scan, payload);
        QTest::keyClick(scan, Qt::Key_Return);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);

        QWidget *dialog = nullptr;
        if (!waitFor([&] { return (dialog = confirmation()) != nullptr; })) {
            state.SkipWithError("no confirmation");
            break;
        }
        static_cast<QDialog *>(dialog)->reject();
        waitFor([] { return confirmation() == nullptr; });
    }
    state.counters["worst_ms"] = worst;
}

BENCHMARK(scanKeysIntoVisitsPage)->Name("scanKeysIntoVisitsPage/limit_50ms")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    return bench::run(argc, argv);
}
