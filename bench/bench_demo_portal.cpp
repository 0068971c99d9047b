// How fast the demo portal answers at clinic scale, in-process without the network: patient
// search by name and by record number, a page of the payment history, and a checkout up to its
// commit, on a database seeded with --seed large (5,000 patients, 20,000 payments over two years,
// 200 services and packages). Targets: searches and pages under 20 ms, a checkout under 10 ms.
//
// The database is made once in a temporary folder; NOLVARI_BENCH_PORTAL_DB names a file to keep
// and reuse between runs instead.
#include "bench_portal.h"
#include "bench_support.h"
#include "billing_records.h"
#include "portal_database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

bench::LargePortal *portal = nullptr;

bool prepare()
{
    if (!portal->open())
        return false;
    PortalDatabase &db = portal->database();
    std::printf("database %s: %lld patients, %lld payments, %lld services; seeded in %lld ms\n",
                qPrintable(portal->path()), static_cast<long long>(db.count(u"patients"_s)),
                static_cast<long long>(db.count(u"payments"_s)),
                static_cast<long long>(db.count(u"services"_s)),
                static_cast<long long>(portal->seedMilliseconds()));
    if (!portal->logIn(DemoSeed::cashierNo))
        return false;
    // A shift may be open already in a reused database.
    portal->post(u"/api/v1/ms/cashier-shifts.php"_s, {{u"action"_s, u"open"_s},
                                                      {u"shift_code"_s, u"PAGI"_s},
                                                      {u"employee_no"_s, DemoSeed::cashierNo},
                                                      {u"password"_s, DemoSeed::defaultEmployeePassword},
                                                      {u"opening_cash"_s, 500000}});
    return true;
}

void reportSize(benchmark::State &state)
{
    qint64 bytes = 0;
    for (const QString &suffix : {QString(), u"-wal"_s})
        bytes += QFileInfo(portal->path() + suffix).size();
    state.counters["db_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void patientSearch(benchmark::State &state, const QString &q)
{
    for (auto _ : state) {
        const PortalReply reply =
            portal->get(u"/api/v1/ms/patients.php"_s, {{u"q"_s, q}, {u"limit"_s, u"20"_s}});
        if (reply.status != 200)
            state.SkipWithError("search refused");
        benchmark::DoNotOptimize(reply);
    }
}

void searchByName(benchmark::State &state)
{
    patientSearch(state, u"salsa"_s); // a common given name: many matches to count and page
}

void searchByRecordNumber(benchmark::State &state)
{
    patientSearch(state, u"243217"_s);
}

void searchWithoutMatch(benchmark::State &state)
{
    patientSearch(state, u"tidakadanamaini"_s); // the whole register is scanned
}

void paymentHistoryPage(benchmark::State &state)
{
    PortalDatabase &db = portal->database();
    const int page = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PortalTransaction transaction(db, PortalDatabase::Mode::Read);
        const RecordPage result = BillingRecords::paymentHistory(db, {}, page, 20);
        transaction.commit();
        if (result.rows.size() != 20)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(result);
    }
}

void paymentHistorySearch(benchmark::State &state)
{
    PortalDatabase &db = portal->database();
    for (auto _ : state) {
        PortalTransaction transaction(db, PortalDatabase::Mode::Read);
        const RecordPage result = BillingRecords::paymentHistory(db, u"Kusuma"_s, 1, 20);
        transaction.commit();
        benchmark::DoNotOptimize(result);
    }
}

void dashboard(benchmark::State &state)
{
    for (auto _ : state) {
        const PortalReply reply = portal->get(u"/api/v1/ms/dashboard.php"_s, {});
        benchmark::DoNotOptimize(reply);
    }
}

// A whole checkout: the quote recomputed, invoice, payment, points, key, and the commit.
void checkout(benchmark::State &state)
{
    const QJsonObject body{{u"action"_s, u"checkout"_s},
                           {u"no_rm"_s, u"240004"_s},
                           {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"TW01"_s}, {u"quantity"_s, 1}},
                                                   QJsonObject{{u"service_code"_s, u"OT01"_s}, {u"quantity"_s, 2}}}},
                           {u"voucher_code"_s, u"ANAKHEBAT"_s},
                           {u"transaction_type"_s, u"LUNAS"_s},
                           {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 100000}},
                                                      QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 500000}}}}};
    for (auto _ : state) {
        const PortalReply reply =
            portal->post(u"/api/v1/ms/cashier.php"_s, body, QUuid::createUuid().toByteArray());
        if (reply.status != 200)
            state.SkipWithError(QJsonDocument(reply.body).toJson().constData());
    }
    reportSize(state);
}

BENCHMARK(searchByName)->Unit(benchmark::kMillisecond);
BENCHMARK(searchByRecordNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(searchWithoutMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(paymentHistoryPage)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(paymentHistorySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(dashboard)->Unit(benchmark::kMillisecond);
BENCHMARK(checkout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::LargePortal shared;
    portal = &shared;
    return bench::run(argc, argv, prepare);
}
