// How long the client takes to decode the largest answers the portal sends (history and report
// lists of thousands of rows), and whether that cost grows linearly with the answer's size; and
// the cost of money formatting, which tables and documents call for every cell.
#include "core/api/api_client.h"
#include "core/format/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A payments list as the portal returns it: about 405 bytes per row, so 5,000 rows make 2 MB.
QByteArray paymentsAnswer(int rows)
{
    QJsonArray list;
    for (int i = 0; i < rows; ++i) {
        list.append(QJsonObject{
            {u"id"_s, i + 1},
            {u"invoice_no"_s, u"INV/2024/08/%1"_s.arg(i + 1, 6, 10, QLatin1Char('0'))},
            {u"no_rm"_s, u"RM-%1"_s.arg(100000 + i)},
            {u"nama_pasien"_s, u"Pasien Anak Nomor %1 bin Orang Tua"_s.arg(i)},
            {u"tanggal"_s, u"2024-08-05 14:03:59"_s},
            {u"total"_s, 1250000 + i * 17},
            {u"dibayar"_s, u"1250000.00"_s},
            {u"sisa"_s, 0},
            {u"status"_s, u"LUNAS"_s},
            {u"metode"_s, QJsonArray{QJsonObject{{u"kode"_s, u"CASH"_s}, {u"nominal"_s, 1250000}}}},
            {u"kasir"_s, u"Petugas Kasir Pagi"_s},
            {u"catatan"_s, u"Terapi wicara dan okupasi, paket 8 sesi, pembayaran penuh di kasir, kwitansi dicetak ulang"_s},
            {u"void"_s, false},
        });
    }
    const QJsonObject answer{{u"ok"_s, true},
                             {u"data"_s, QJsonObject{{u"rows"_s, list}, {u"total"_s, rows}, {u"page"_s, 1}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void decodeRows(benchmark::State &state)
{
    const QByteArray body = paymentsAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QJsonObject object = ApiClient::decode(200, body);
        benchmark::DoNotOptimize(object);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["bytes"] = static_cast<double>(body.size());
    // Time per byte of answer, shown in seconds with an SI prefix ("1.2n" is 1.2 ns per byte).
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(body.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
// 2,500 / 5,000 / 10,000 rows: about 1 MB, 2 MB and 4 MB.
BENCHMARK(decodeRows)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Qt's JSON parser alone on the same 2 MB, to show what the decoder adds on top of it.
void parseOnlyBaseline(benchmark::State &state)
{
    const QByteArray body = paymentsAnswer(5000);
    for (auto _ : state) {
        QJsonObject object = QJsonDocument::fromJson(body).object();
        benchmark::DoNotOptimize(object);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(parseOnlyBaseline)->Unit(benchmark::kMillisecond);

void idrOfManyValues(benchmark::State &state)
{
    // Amounts as they occur: small and large, negative, with fractions of a rupiah.
    std::vector<double> values;
    values.reserve(100000);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double magnitude = static_cast<double>(seed % 2000000000u) / ((seed >> 28) + 1.0);
        values.push_back((i % 7 == 0 ? -magnitude : magnitude) + (i % 3) * 0.25);
    }
    for (auto _ : state) {
        for (const double value : values) {
            QString text = idr(value);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(idrOfManyValues)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
