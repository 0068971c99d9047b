// The receipt and the invoice as the preview gets them (records in, PDF bytes out), measured
// against the floor of the PDF writer: a one-page PDF with a single line of text in the same
// fonts. Fonts and the logo are loaded once before timing, as in the program after its first
// document. The "bytes" counter is the size of one PDF.

#include "bench_support.h"
#include "core/platform/fonts.h"
#include "documents/transaction_printing.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The clock is fixed at 12 March 2025, 14:05, instead of read from the system, so each run builds
// its documents from the same input and times and sizes can be compared between runs.
DocumentEnvironment environment()
{
    DocumentEnvironment environment;
    environment.now = QDateTime(QDate(2025, 3, 12), QTime(14, 5));
    environment.clinic = ClinicIdentity{u"admin@nolvari-klinik.id"_s, u"Jakarta"_s};
    return environment;
}

// A fully paid sale with two services: the total is 300000 and nothing is outstanding. It must
// agree with receiptPayment(), which settles exactly this amount.
QJsonObject receiptInvoice()
{
    return {{u"invoice_no"_s, u"INV/2025/03/0001"_s},
            {u"issued_at"_s, u"2025-03-10 09:15:00"_s},
            {u"service_date"_s, u"2025-03-10"_s},
            {u"patient_name_snapshot"_s, u"Aulia Rahmawati"_s},
            {u"no_rm"_s, u"RM-000123"_s},
            {u"total_amount"_s, 300000},
            {u"outstanding_amount"_s, 0},
            {u"items"_s, QJsonArray{QJsonObject{{u"description"_s, u"Terapi Wicara"_s}},
                                    QJsonObject{{u"description"_s, u"Fisioterapi Anak"_s}}}}};
}

// The cash side of receiptInvoice(). The amounts have to add up: 350000 received less the 300000
// due gives 50000 change, and 0 stays outstanding.
QJsonObject receiptPayment()
{
    return {{u"receipt_no"_s, u"KW/2025/03/0001"_s}, {u"paid_at"_s, u"2025-03-10 09:20:00"_s},
            {u"amount"_s, 300000},  {u"amount_received"_s, 350000},
            {u"change_amount"_s, 50000}, {u"methods"_s, u"CASH"_s},
            {u"outstanding_after"_s, 0}, {u"cashier_name"_s, u"Sari Wulandari"_s}};
}

// An instalment invoice with 40 items and 12 payments, computed without random values so that each
// call gives the same records. The sums are kept while the rows are made, so the totals match the
// rows: gross 6920000, paid 3078000, outstanding 3842000.
QJsonObject largeInvoice()
{
    QJsonArray items;
    double gross = 0;
    for (int i = 1; i <= 40; ++i) {
        // Prices cycle through nine steps from 50000 to 90000 and quantities through 1 to 4. Item
        // 1 is 55000 x 2 = 110000; item 40 is 70000 x 1, because 40 % 9 is 4 and 40 % 4 is 0.
        const double price = 50000 + 5000 * (i % 9);
        const int quantity = 1 + i % 4;
        gross += price * quantity;
        items.append(QJsonObject{{u"description"_s, u"Sesi Terapi Tumbuh Kembang Nomor %1"_s.arg(i)},
                                 {u"quantity"_s, quantity},
                                 {u"unit_price"_s, price}});
    }
    QJsonArray payments;
    double paid = 0;
    for (int i = 1; i <= 12; ++i) {
        // One payment on the 5th of each month, since i also serves as the month and so must stay
        // within 1 to 12. Amounts rise from 251000 to 262000; every third payment is QRIS, the
        // others TRANSFER.
        const double amount = 250000 + i * 1000;
        paid += amount;
        payments.append(QJsonObject{{u"id"_s, 700 + i},
                                    {u"paid_at"_s, u"2025-%1-05 10:00:00"_s.arg(i, 2, 10, QLatin1Char('0'))},
                                    {u"amount"_s, amount},
                                    {u"method"_s, i % 3 ? u"TRANSFER"_s : u"QRIS"_s},
                                    {u"cashier_name"_s, u"Rudi Hartono"_s}});
    }
    return {{u"invoice_no"_s, u"INV/2025/12/0400"_s},
            {u"issued_at"_s, u"2025-01-05 09:00:00"_s},
            {u"transaction_type"_s, u"CICILAN"_s},
            {u"patient_name_snapshot"_s, u"Muhammad Alfarizqi Pranoto"_s},
            {u"no_rm"_s, u"RM-001877"_s},
            {u"gross_amount"_s, gross},
            {u"total_amount"_s, gross},
            {u"paid_amount"_s, paid},
            {u"outstanding_amount"_s, gross - paid},
            {u"due_at"_s, u"2026-01-05"_s},
            {u"items"_s, items},
            {u"payments"_s, payments}};
}

// One line of text on one page, in the given fonts one after another: what any document costs
// at least.
QByteArray oneLinePdf(const QPageLayout &page, const QList<QFont> &fonts)
{
    // The buffer writes into this array, so it is declared first and outlives the buffer, the
    // writer and the painter.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The layout is set before the painter begins, because that is when the first page is started.
    writer.setPageLayout(page);
    QPainter painter(&writer);
    const QString text = u"KWITANSI PEMBAYARAN No Kwitansi : KW/2025/03/0001"_s;
    // Passing the writer makes the layout measure text at the PDF's resolution instead of the
    // screen's. The list must hold at least one font: first() needs an element and the division
    // below needs a size above zero.
    QTextLayout layout(text, fonts.first(), &writer);
    QList<QTextLayout::FormatRange> formats;
    const int piece = static_cast<int>(text.size() / fonts.size());
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(i) * piece;
        // The last font takes the remainder of the division, so the whole text is covered. The 49
        // characters with three fonts give ranges of 16, 16 and 17; with one font, a single range
        // of 49.
        range.length = i + 1 == fonts.size() ? static_cast<int>(text.size()) - range.start : piece;
        range.format.setFont(fonts.at(i));
        formats.append(range);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width far beyond the text keeps it from wrapping, so the single createLine() call takes
    // all of it.
    line.setLineWidth(1e9);
    layout.endLayout();
    layout.draw(&painter, QPointF(200, 400));
    // Ending the painter makes the writer finish the file; before this the bytes in the array are
    // not a complete PDF.
    painter.end();
    return pdf;
}

// The font and the page format are fetched before the loop, so only the writing of the PDF is
// timed.
void BM_FloorReceiptFont(benchmark::State &state)
{
    const QList<QFont> fonts{DocumentFonts::receiptFont().font(10.7)};
    const QPageLayout page = TransactionPrinting::receiptPageFormat();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = oneLinePdf(page, fonts);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The records are made once, untimed. The time covers buildReceipt() and the release of its
// document at the end of each iteration.
void BM_Receipt(benchmark::State &state)
{
    const QJsonObject invoice = receiptInvoice();
    const QJsonObject payment = receiptPayment();
    const DocumentEnvironment env = environment();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PrintedDocument document = TransactionPrinting::buildReceipt(invoice, payment, env);
        bytes = document.pdf.size();
        benchmark::DoNotOptimize(document.pdf.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Three faces are used in the one line, so the floor includes the cost of putting three fonts into
// the file.
void BM_FloorInvoiceFonts(benchmark::State &state)
{
    const DocumentFonts::InvoiceFonts fonts = DocumentFonts::invoiceFonts();
    const QList<QFont> three{fonts.regular.font(9.75), fonts.bold.font(9.75), fonts.italic.font(9.75)};
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = oneLinePdf(page, three);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The page count is reported beside the size, because a layout change that adds a page also
// changes the time.
void BM_Invoice40Items12Payments(benchmark::State &state)
{
    const QJsonObject invoice = largeInvoice();
    const DocumentEnvironment env = environment();
    qsizetype bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const PrintedDocument document = TransactionPrinting::buildInvoice(invoice, env);
        bytes = document.pdf.size();
        pages = document.pageCount;
        benchmark::DoNotOptimize(document.pdf.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pages"] = pages;
}

// Same records and environment as BM_Invoice40Items12Payments except for the null logo image, so
// the difference between the two times is what the logo field costs.
void BM_InvoiceWithoutLogo(benchmark::State &state)
{
    const QJsonObject invoice = largeInvoice();
    DocumentEnvironment env = environment();
    env.logo = QImage();
    for (auto _ : state) {
        const PrintedDocument document = TransactionPrinting::buildInvoice(invoice, env);
        benchmark::DoNotOptimize(document.pdf.constData());
    }
}
BENCHMARK(BM_InvoiceWithoutLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReceiptFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorInvoiceFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invoice40Items12Payments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts are used or text is painted, so it comes before
    // run() and its callback.
    bench::OffscreenApplication<QGuiApplication> app(argc, argv);
    return bench::run(argc, argv, [] {
        // Register the fonts and decode the logo before timing.
        TransactionPrinting::buildReceipt(receiptInvoice(), receiptPayment(), environment());
        // Both builders are called, since each is timed by its own benchmark and the cost of a
        // first call would otherwise fall into that time.
        TransactionPrinting::buildInvoice(largeInvoice(), environment());
        return true;
    });
}
