// The billing lists at clinic scale (--seed large: 20,000 payments over two years):
//  - portal*: how long the demo portal takes to answer one page (in-process, no network);
//  - read*: the model's reading of that answer once it has arrived (decoding the bytes and
//    reading the page), which is what stands between the answer and the table;
//  - warmOpen*: a page that is already built reloads its first page through the real client over
//    local HTTP and draws it (rows, pills, row buttons): answer time plus reading plus drawing;
//  - pageThroughHistory: the history page goes through every page of the history, one after the
//    other, and the process's resident memory is sampled on the way (only the shown page is held).
// The target: the first page of each list shown within 100 ms after the portal's answer arrives.
//
// The database is made once in a temporary folder; NOLVARI_BENCH_PORTAL_DB names a file to keep
// and reuse between runs instead.
#include "bench_portal.h"
#include "bench_support.h"
#include "core/api/api_client.h"
#include "core/json/paged_list.h"
#include "pages/expenses/expenses_page.h"
#include "pages/invoices/invoices_page.h"
#include "pages/payments/payments_page.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bench::LargePortal *portal = nullptr;

double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : 0;
}

ApiClient client()
{
    return ApiClient(portal->baseUrl(), portal->token());
}

bool prepare()
{
    if (!portal->open(bench::LargePortal::Serve::Http))
        return false;
    const bool loggedIn = portal->logIn(DemoSeed::ownerNo);
    const QJsonObject history =
        portal->get(u"/api/v1/ms/payments.php"_s, {{u"view"_s, u"transactions"_s}, {u"limit"_s, u"20"_s}})
            .body.value(u"data"_s)
            .toObject();
    std::printf("history: %d transactions in %d pages; seeded in %lld ms\n",
                history.value(u"total"_s).toInt(), history.value(u"pages"_s).toInt(),
                static_cast<long long>(portal->seedMilliseconds()));
    return loggedIn;
}

const bench::Query openInvoices{
    {u"view"_s, u"billing"_s}, {u"category"_s, u"unpaid"_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}};
const bench::Query paidInvoices{
    {u"view"_s, u"billing"_s}, {u"category"_s, u"paid"_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}};
bench::Query historyPage(int page)
{
    return {{u"view"_s, u"transactions"_s}, {u"page"_s, QString::number(page)}, {u"limit"_s, u"20"_s}};
}

void portalPage(benchmark::State &state, const bench::Query &query)
{
    for (auto _ : state) {
        const PortalReply reply = portal->get(u"/api/v1/ms/payments.php"_s, query);
        if (reply.status != 200)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(reply);
    }
}

void portalOpenInvoices(benchmark::State &state) { portalPage(state, openInvoices); }
void portalPaidInvoices(benchmark::State &state) { portalPage(state, paidInvoices); }
void portalHistory(benchmark::State &state) { portalPage(state, historyPage(static_cast<int>(state.range(0)))); }

// What the models do with an answer: the client decodes the bytes, the model reads the page.
void readPage(benchmark::State &state, const bench::Query &query)
{
    const QByteArray bytes =
        QJsonDocument(portal->get(u"/api/v1/ms/payments.php"_s, query).body).toJson(QJsonDocument::Compact);
    qsizetype rows = 0;
    for (auto _ : state) {
        const QJsonObject answer = ApiClient::decode(200, bytes);
        const PagedList page = PagedList::read(answer.value(u"data"_s).toObject());
        rows = page.rows.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["kB"] = static_cast<double>(bytes.size()) / 1024.0;
}

void readInvoicePage(benchmark::State &state) { readPage(state, paidInvoices); }
void readHistoryPage(benchmark::State &state) { readPage(state, historyPage(1)); }

// A built page reloads its list and draws it; the time from the request to the drawn table.
template<typename Page, typename Model>
void warmOpen(benchmark::State &state, Page &page, Model *model)
{
    page.resize(1440, 860);
    page.show();
    bench::waitFor([&] { return !model->isLoading(); }, 30000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model->reload();
        if (!bench::waitFor([&] { return !model->isLoading(); }, 30000))
            state.SkipWithError("no answer");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void warmOpenInvoices(benchmark::State &state)
{
    InvoicesPage page(client(), true, true, true);
    warmOpen(state, page, page.model());
}

void warmOpenHistory(benchmark::State &state)
{
    PaymentsPage page(client());
    warmOpen(state, page, page.model());
}

void warmOpenExpenses(benchmark::State &state)
{
    ExpensesPage page(client());
    warmOpen(state, page, page.model());
}

// Every page of the history, one after the other, through the view; memory sampled on the way.
void pageThroughHistory(benchmark::State &state)
{
    PaymentsPage page(client());
    page.resize(1440, 860);
    page.show();
    PaymentsModel *model = page.model();
    bench::waitFor([&] { return !model->isLoading(); }, 30000);
    double atTen = 0;
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        while (model->canGoNext()) {
            const int before = model->page();
            model->nextPage();
            if (!bench::waitFor([&] { return !model->isLoading() && model->page() == before + 1; }, 30000)) {
                state.SkipWithError("a page did not come");
                break;
            }
            // Let the deferred deletions of the page before run, as the event loop does between clicks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++pages;
            const double resident = residentMegabytes();
            if (pages == 10)
                atTen = resident;
            peak = std::max(peak, resident);
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows_held"] = static_cast<double>(model->rows().size());
    state.counters["rss_at_page10_MB"] = atTen;
    state.counters["rss_peak_MB"] = peak;
    state.counters["rss_end_MB"] = residentMegabytes();
}

BENCHMARK(portalOpenInvoices)->Unit(benchmark::kMillisecond);
BENCHMARK(portalPaidInvoices)->Unit(benchmark::kMillisecond);
BENCHMARK(portalHistory)->Arg(1)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(readInvoicePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(readHistoryPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(warmOpenInvoices)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(warmOpenHistory)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(warmOpenExpenses)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(pageThroughHistory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    bench::LargePortal shared;
    portal = &shared;
    return bench::run(argc, argv, prepare);
}
