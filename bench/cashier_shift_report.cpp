// The shift close report of a shift with N transactions and N payments: reading the record,
// laying out the pages and writing the PDF, as the preview gets it. The fonts are registered
// once before the timing starts, as in the program after its first document.

#include "bench_support.h"
#include "documents/cashier_shift_printing.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the shift record that the report is made from, with one transaction and one payment for
// each row. All values follow from the row index, so the same count gives the same record in every
// run. With 0 rows both arrays stay empty and the shift block is still filled.
QJsonObject report(int rows)
{
    static const QStringList services{u"Terapi Wicara"_s, u"Fisioterapi Anak"_s, u"Okupasi Terapi"_s,
                                      u"Sensori Integrasi, Terapi Perilaku (ABA)"_s,
                                      u"Paket Terapi Wicara 8 Sesi"_s};
    // Both lists have five entries and are indexed by the same i, so each service keeps its
    // method: row 3 and row 8 both take the fourth of each.
    static const QStringList methods{u"CASH"_s, u"QRIS"_s, u"TRANSFER"_s, u"CASH + QRIS"_s, u"DEBIT"_s};
    QJsonArray transactions;
    QJsonArray payments;
    for (int i = 0; i < rows; ++i) {
        // Totals cycle through seven steps and every sixth row is half paid. Row 6 gives 250000 +
        // 6 * 25000 = 400000, of which 200000 is paid, with status partial.
        const double total = 250000 + (i % 7) * 25000;
        transactions.append(QJsonObject{
            {u"event_at"_s,
             u"2025-03-14 %1:%2:00"_s.arg(8 + (i / 60) % 10).arg(i % 60, 2, 10, QLatin1Char('0'))},
            {u"transaction_no"_s, u"TRX-25%1"_s.arg(i, 4, 10, QLatin1Char('0'))},
            {u"no_rm"_s, u"%1"_s.arg(100 + i, 6, 10, QLatin1Char('0'))},
            {u"patient_name"_s, u"Pasien Anak Nomor %1"_s.arg(i)},
            {u"service_name"_s, services.at(i % services.size())},
            {u"methods"_s, methods.at(i % methods.size())},
            {u"invoice_total"_s, total},
            {u"amount_paid"_s, i % 6 == 0 ? total / 2 : total},
            {u"invoice_status"_s, i % 6 == 0 ? u"partial"_s : u"paid"_s}});
        // The payment repeats the transaction number and patient name of the same i, so the two
        // arrays match row by row.
        payments.append(
            QJsonObject{{u"paid_at"_s, u"2025-03-14 10:%1:00"_s.arg(i % 60, 2, 10, QLatin1Char('0'))},
                        {u"receipt_no"_s, u"KW-25%1"_s.arg(i, 5, 10, QLatin1Char('0'))},
                        {u"transaction_no"_s, u"TRX-25%1"_s.arg(i, 4, 10, QLatin1Char('0'))},
                        {u"patient_name"_s, u"Pasien Anak Nomor %1"_s.arg(i)},
                        {u"invoice_no"_s, u"INV/2025/03/%1"_s.arg(i, 4, 10, QLatin1Char('0'))},
                        {u"method"_s, i % 2 ? u"cash"_s : u"qris"_s},
                        {u"amount"_s, total},
                        {u"cashier_name"_s, u"Sri Wahyuni"_s}});
    }
    // The shift block and the method breakdown do not depend on the row count; only the two arrays
    // grow with it.
    return {
        {u"shift"_s, QJsonObject{{u"session_code"_s, u"SHF-20250314-PAGI-014"_s},
                                 {u"shift_name"_s, u"Shift Pagi"_s},
                                 {u"cashier_name"_s, u"Sri Wahyuni"_s},
                                 {u"opening_cash"_s, 1000000},
                                 {u"expected_cash"_s, 5000000},
                                 {u"closing_cash_actual"_s, 4985000}}},
        {u"transactions"_s, transactions},
        {u"payments"_s, payments},
        {u"method_breakdown"_s, QJsonArray{QJsonObject{{u"method"_s, u"cash"_s}, {u"amount"_s, 4000000}}}}};
}

DocumentEnvironment environment()
{
    DocumentEnvironment e;
    e.clinic = ClinicIdentity{u"admin@nolvari-klinik.id"_s, u"Depok"_s};
    return e;
}

// Arg: transactions and payments each.
void closeReport(benchmark::State &state)
{
    // Record and environment are made before the loop, so their cost stays out of the measured
    // time.
    const QJsonObject record = report(static_cast<int>(state.range(0)));
    const DocumentEnvironment env = environment();
    int pages = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PrintedDocument document = CashierShiftPrinting::buildCloseReport(record, env);
        // Overwritten on each pass; the counters below show the last document's pages and size.
        pages = document.pageCount;
        bytes = document.pdf.size();
        benchmark::DoNotOptimize(document.pdf.constData());
    }
    state.counters["pages"] = pages;
    state.counters["kB"] = static_cast<double>(bytes) / 1024;
    // Hands N to the linear fit that Complexity(oN) asks for below.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(closeReport)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication<QGuiApplication> app(argc, argv);
    // This set-up runs after the flags are accepted and before the first benchmark. A one-row
    // report is enough, and its result is dropped.
    return bench::run(argc, argv, [] {
        // Fonts and logo loaded once, outside the timing.
        CashierShiftPrinting::buildCloseReport(report(1), environment());
        return true;
    });
}
