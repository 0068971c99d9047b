// How soon the counter reacts, against the scripted clinic of the cashier tests on 127.0.0.1. The
// tests check what happens (a cart change or Enter quotes without the typing pause, typing waits
// for it, the event loop keeps running while a quote is out); the times, which depend on the
// machine, are measured here against these limits:
//   - cartChangeToQuote: a cart change (quantity up or down) until its quote reaches the portal;
//     limit 300 ms;
//   - voucherEnterToQuote: Enter in the voucher field of the page until its quote reaches the
//     portal; limit 250 ms;
//   - typingPauseToQuote: the last typed change of the discount until its quote reaches the
//     portal; at least the pause (CashierModel::QuoteDebounceMs, 350 ms), at most 250 ms more
//     (limit 600 ms); beyond_pause_ms is the part after the pause;
//   - eventLoopDuringSlowQuote: a quote answered after 1 s; worst_gap_ms is the longest the
//     event loop stood still meanwhile (a 5 ms heartbeat); limit 50 ms.
#include "bench_support.h"
#include "pages/cashier/cashier_fixture.h"
#include "pages/cashier/cashier_model.h"
#include "pages/cashier/cashier_page.h"
#include "support/scripted_portal.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace cashierfixture;
using namespace std::chrono_literals;

namespace {

using bench::waitFor;

struct Counter
{
    ScriptedPortal portal;
    Clinic clinic{portal};

    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 10s;
        return ApiClient(portal.baseUrl(), u"employee-token"_s, options);
    }

    // The model brought to a sale: a patient, one service and its first quote.
    bool ready(CashierModel &model)
    {
        model.load();
        if (!waitFor([&] { return model.context() && !model.isLoadingServices(); }))
            return false;
        model.choosePatient(patients().at(0).toObject());
        if (!waitFor([&] { return !model.isLoadingContext(); }))
            return false;
        model.addService(model.services().at(0));
        return quoted(model);
    }

    static bool quoted(const CashierModel &model)
    {
        return waitFor([&] { return !model.isCalculating() && model.quote().has_value(); });
    }

    // Milliseconds from now until the next quote reaches the portal, after `act` ran.
    template<typename Act>
    double untilNextQuote(Act act)
    {
        const qsizetype before = clinic.quotes().size();
        QElapsedTimer clock;
        qint64 arrivedAt = -1;
        const auto connection =
            QObject::connect(&portal, &ScriptedPortal::requestReceived, [&](const RecordedRequest &request) {
                if (arrivedAt < 0 && request.method == "POST" && request.path == cashierPath)
                    arrivedAt = clock.nsecsElapsed();
            });
        clock.start();
        act();
        const bool arrived = waitFor([&] { return clinic.quotes().size() > before; });
        QObject::disconnect(connection);
        return arrived && arrivedAt >= 0 ? double(arrivedAt) / 1e6 : -1;
    }
};

// Times each iteration's quote: `prepare` sets the next change up untimed, `act` makes it, and the
// time runs until its quote reaches the portal; `settled` then waits for the model to take the
// answer in. Reports the median and the worst; gives the times for further counters.
template<typename Prepare, typename Act, typename Settled>
QList<double> timeQuotes(benchmark::State &state, Counter &counter, Prepare prepare, Act act, Settled settled)
{
    QList<double> times;
    for (auto _ : state) {
        prepare();
        const double ms = counter.untilNextQuote(act);
        if (ms < 0 || !settled()) {
            state.SkipWithError("no quote");
            break;
        }
        times.append(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (!times.isEmpty()) {
        QList<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        state.counters["median_ms"] = sorted.at(sorted.size() / 2);
        state.counters["max_ms"] = sorted.constLast();
    }
    return times;
}

// The model brought to a sale, or the benchmark skipped when it cannot be.
bool readySale(benchmark::State &state, Counter &counter, CashierModel &model)
{
    if (counter.ready(model))
        return true;
    state.SkipWithError("no sale");
    return false;
}

void cartChangeToQuote(benchmark::State &state)
{
    Counter counter;
    CashierModel model(counter.client());
    if (!readySale(state, counter, model))
        return;
    int quantity = 1;
    timeQuotes(
        state, counter, [&] { quantity = quantity == 1 ? 2 : 1; },
        [&] { model.changeQuantity(0, quantity == 2 ? 1 : -1); }, [&] { return Counter::quoted(model); });
}

void voucherEnterToQuote(benchmark::State &state)
{
    Counter counter;
    CashierPage page(counter.client(), false);
    page.resize(1280, 860);
    page.show();
    if (!readySale(state, counter, *page.model()))
        return;
    auto *voucher = page.findChild<QLineEdit *>(u"voucherInput"_s);
    bool valid = false;
    timeQuotes(
        state, counter,
        [&] {
            valid = !valid;
            voucher->clear();
            QTest::keyClicks(voucher, valid ? u"HEMAT10"_s : u"HEMAT1"_s);
        },
        [&] { QTest::keyClick(voucher, Qt::Key_Return); },
        [&] { return waitFor([&] { return !page.model()->isCalculating(); }); });
}

void typingPauseToQuote(benchmark::State &state)
{
    Counter counter;
    CashierModel model(counter.client());
    if (!readySale(state, counter, model))
        return;
    bool twelve = false;
    const QList<double> times = timeQuotes(
        state, counter,
        [&] {
            twelve = !twelve;
            model.setDiscountPercent(u"1"_s);
        },
        [&] { model.setDiscountPercent(twelve ? u"12"_s : u"13"_s); },
        [&] { return Counter::quoted(model); });
    if (!times.isEmpty())
        state.counters["beyond_pause_ms"] =
            *std::max_element(times.cbegin(), times.cend()) - CashierModel::QuoteDebounceMs;
}

void eventLoopDuringSlowQuote(benchmark::State &state)
{
    Counter counter;
    CashierModel model(counter.client());
    if (!readySale(state, counter, model))
        return;
    qint64 worst = 0;
    int quantity = 1;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        // The quote's answer is held for a second.
        auto slow = std::make_shared<AnswerGate>();
        counter.clinic.holdQuotes(slow);
        QTimer::singleShot(1s, slow.get(), [slow] { slow->open(); });
        quantity = quantity == 1 ? 2 : 1;
        model.changeQuantity(0, quantity == 2 ? 1 : -1);
        clock.start();
        heartbeat.start();
        if (!Counter::quoted(model)) {
            state.SkipWithError("no quote");
            break;
        }
        heartbeat.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["worst_gap_ms"] = double(worst);
}

BENCHMARK(cartChangeToQuote)->Name("cartChangeToQuote/limit_300ms")->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(voucherEnterToQuote)->Name("voucherEnterToQuote/limit_250ms")->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(typingPauseToQuote)->Name("typingPauseToQuote/limit_600ms")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(eventLoopDuringSlowQuote)->Name("eventLoopDuringSlowQuote/limit_worst_gap_50ms")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    return bench::run(argc, argv);
}
