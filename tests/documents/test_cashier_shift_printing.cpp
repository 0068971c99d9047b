// The shift close report: its value rules, its derived figures and the PDF read back with QtPdf
// (pages, running header and footer, rows kept whole, totals, the red difference).

#include "core/state_error.h"
#include "documents/cashier_shift_printing.h"
#include "pdf_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// 210 by 297 mm at 72 points to 25.4 mm: 210 * 72 / 25.4 = 595.28 and 297 * 72 / 25.4 = 841.89.
constexpr double a4WidthPt = 595.28;
constexpr double a4HeightPt = 841.89;

// The folder macro must be a string literal, as QStringLiteral takes nothing else. A missing file
// ends the whole run with qFatal, because QVERIFY returns without a value and cannot be used in a
// function that returns one.
QJsonObject sample(const QString &name)
{
    QFile file(QStringLiteral(NOLVARI_SAMPLES_DIR) + u'/' + name + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A typing error in a fixture stops the run. Otherwise it would be read as an empty object, and
// since many cases expect zeros, a broken fixture could pass.
QJsonObject json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

// The defaults of DocumentEnvironment with a fixed clinic identity. The test of the red difference
// asks for no logo, because redPixels looks at the whole page and would count red parts of a
// picture too.
DocumentEnvironment testEnvironment(bool withLogo = true)
{
    DocumentEnvironment environment;
    environment.clinic = ClinicIdentity{u"kasir@klinik-contoh.id"_s, u"Depok"_s};
    if (!withLogo)
        environment.logo = QImage();
    return environment;
}

// Padded to four digits, so 7 becomes 0007. The fixed width keeps one number from being found
// inside another: TX-0001 does not occur in TX-0010, whereas TX-1 would. It holds up to 9999.
QString number(int i)
{
    return u"%1"_s.arg(i, 4, 10, QLatin1Char('0'));
}

QString tag(const QString &prefix, int i)
{
    return prefix + number(i);
}

// A busy shift whose every row carries tokens of its own, so that each row can be found on
// exactly one page. Amounts vary, some arrive as numeric texts, one has a half rupiah.
QJsonObject busyReport(int transactionCount, int paymentCount)
{
    QJsonArray transactions;
    for (int i = 1; i <= transactionCount; ++i) {
        // Whole thousands throughout: row 7 gives 150000 + 7 * 25000 + 3 * 1000 = 328000. No
        // invoice total needs rounding, which lets the test compare the printed sum of invoices
        // exactly.
        const double total = 150000 + (i % 9) * 25000 + (i % 4) * 1000;
        // The time runs on by the minute from 08:00, so row 75 is at 09:15. Every seventh row has
        // a much longer service name and every third has two methods, so the rows are not all
        // alike. The service name ends with the row's number in both forms, which the search for
        // number and method relies on.
        QJsonObject t{
            {u"event_at"_s, u"2025-03-14 %1:%2:00"_s.arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'))},
            {u"transaction_no"_s, tag(u"TX-"_s, i)},
            {u"no_rm"_s, tag(u"9"_s, i)},
            {u"patient_name"_s, tag(u"Anak Nomor "_s, i)},
            {u"service_name"_s, i % 7 == 0 ? tag(u"Terapi Wicara, Sensori Integrasi, Fisioterapi Anak "_s, i)
                                           : tag(u"Layanan "_s, i)},
            {u"methods"_s, i % 3 == 0 ? u"cash + qris"_s : u"TRANSFER"_s},
            {u"invoice_status"_s, i % 5 == 0 ? u"partial"_s : u"paid"_s}};
        // Odd rows carry the total as a number and even rows as a text. The text is written
        // without an exponent or decimals, so both forms name the same amount.
        t.insert(u"invoice_total"_s, i % 2 ? QJsonValue(total) : QJsonValue(QString::number(total, 'f', 0)));
        // Every fifth row is paid by half, in step with its partial status.
        t.insert(u"amount_paid"_s, i % 5 == 0 ? total / 2 : total);
        transactions.append(t);
    }
    QJsonArray payments;
    for (int i = 1; i <= paymentCount; ++i) {
        // Row 7 is the one with the half rupiah: 50000 + 7 * 12500 + 0.5 = 137500.5. It is the
        // reason why the total of the payments is compared with a tolerance of one.
        const double amount = 50000 + (i % 11) * 12500 + (i == 7 ? 0.5 : 0);
        payments.append(
            QJsonObject{{u"paid_at"_s, u"2025-03-14T09:%1:00"_s.arg(i % 60, 2, 10, QLatin1Char('0'))},
                        {u"receipt_no"_s, tag(u"KW-"_s, i)},
                        {u"transaction_no"_s, tag(u"TP-"_s, i)},
                        {u"patient_name"_s, tag(u"Pembayar "_s, i)},
                        {u"invoice_no"_s, tag(u"INV-"_s, i)},
                        {u"method"_s, i % 2 ? u"cash"_s : u"qris"_s},
                        {u"amount"_s, amount},
                        {u"cashier_name"_s, u"Sri Wahyuni"_s}});
    }
    // Counted and expected cash are equal, so the shift has no difference. No closing note is
    // given, yet the report still prints the heading of the notes, which serves as the end mark
    // for the payment section.
    return {
        {u"shift"_s, QJsonObject{{u"session_code"_s, u"SHF-RAMAI-01"_s},
                                 {u"shift_name"_s, u"Shift Pagi"_s},
                                 {u"cashier_name"_s, u"Sri Wahyuni"_s},
                                 {u"transaction_count"_s, transactionCount},
                                 {u"opening_cash"_s, 1000000},
                                 {u"expected_cash"_s, 5000000},
                                 {u"closing_cash_actual"_s, 5000000}}},
        {u"transactions"_s, transactions},
        {u"payments"_s, payments},
        {u"method_breakdown"_s, QJsonArray{QJsonObject{{u"method"_s, u"cash"_s}, {u"amount"_s, 4000000}},
                                           QJsonObject{{u"method"_s, u"qris"_s}, {u"amount"_s, 1000000}}}}};
}

// Pages on which the text occurs (white space compared loosely).
QList<int> pagesWith(const PdfText &pdf, const QString &needle)
{
    // Joining the lines with blanks lets a text that was wrapped inside its cell still be found,
    // provided the needle itself has single blanks. Pages count from 0, and a page is listed once
    // however often the text occurs on it.
    QList<int> pages;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        if (pdf.pageLines.at(page).join(u' ').simplified().contains(needle))
            pages.append(page);
    }
    return pages;
}

// Counts matches that do not overlap, as the search goes on behind the last match. The needle must
// have at least one character, or the search would not move forward.
int occurrences(const QString &text, const QString &needle)
{
    int count = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

// "Rp1.234.567" or "-Rp25.000" as a number.
double amountOf(const QString &text)
{
    QString digits = text;
    // The dots are group marks and not decimals, so -Rp25.000 becomes -25000. A text that is no
    // number after this gives 0.
    digits.remove(u"Rp"_s).remove(u'.');
    return digits.toDouble();
}

QList<double> amountsIn(const QString &text)
{
    // Built once and kept. It takes an optional minus, Rp and a run of digits and dots; a full
    // stop right after an amount would be caught too, but amountOf removes it.
    static const QRegularExpression money(uR"(-?Rp[0-9.]+)"_s);
    QList<double> amounts;
    for (auto it = money.globalMatch(text); it.hasNext();)
        amounts.append(amountOf(it.next().captured()));
    return amounts;
}

QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype start = text.indexOf(from);
    // The end mark is looked for from the start mark on, so an earlier occurrence of it is
    // ignored. If either mark is missing the result is empty, and the callers notice by the number
    // of amounts they then find.
    const qsizetype end = text.indexOf(to, start);
    if (start < 0 || end < 0)
        return {};
    return text.mid(start + from.size(), end - start - from.size());
}

// Pixels of the report's difference red on a rendered page.
int redPixels(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document(nullptr);
    document.load(&buffer);
    // Renders just the first page, at about twice its size in points (595 by 842), so that thin
    // strokes cover several pixels. The conversion to RGB32 makes each pixel one QRgb, which the
    // cast of the scan lines below depends on.
    const QImage page = document.render(0, QSize(1190, 1684)).convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = line[x];
            // A range and not one exact colour, because smoothed edges mix the red with the white
            // of the paper. White fails on green and blue, black fails on red.
            if (qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80)
                ++count;
        }
    }
    return count;
}

} // namespace

// The tests move from the texts of single values to the figures of reportContent and on to the
// finished PDF, so a wrong figure on paper can be traced back to the earliest failing step. The
// class has no members: each test builds its own report and document, and their order does not
// matter.
class TestCashierShiftPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rupiahForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one and a half million") << 1500000.0 << u"Rp1.500.000"_s;
        QTest::newRow("negative") << -25000.0 << u"-Rp25.000"_s;
        // Tells the rounding apart from rounding to the even neighbour, which would turn 1000.5
        // into 1000.
        QTest::newRow("half rounds away from zero") << 1000.5 << u"Rp1.001"_s;
        QTest::newRow("negative half") << -1000.5 << u"-Rp1.001"_s;
        QTest::newRow("below a half") << 0.4 << u"Rp0"_s;
        // The sign has to come from the rounded amount: -0.4 rounds to zero and must not print as
        // -Rp0.
        QTest::newRow("tiny negative shows no sign") << -0.4 << u"Rp0"_s;
        QTest::newRow("three digits") << 999.0 << u"Rp999"_s;
        QTest::newRow("billions") << 1234567890.0 << u"Rp1.234.567.890"_s;
    }
    void rupiahForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CashierShiftPrinting::rupiah(value), text);
    }

    void valueTexts()
    {
        using namespace CashierShiftPrinting;
        // Methods: mapped, split at "+" and ",", repeats once.
        QCOMPARE(methodsLabel(u"cash + QRIS, transfer"_s), u"Tunai + QRIS + Transfer"_s);
        // Three spellings that all map to the same label. Repeats are dropped after the mapping,
        // so differing input texts still give one word.
        QCOMPARE(methodsLabel(u"CASH+cash , tunai"_s), u"Tunai"_s);
        // A method without a mapping is kept as written beside the mapped one.
        QCOMPARE(methodsLabel(u"kartu_debit + Gopay"_s), u"Debit + Gopay"_s);
        QCOMPARE(methodsLabel(u" - "_s), u"-"_s);
        // Nothing is left between the separators, so the list prints a dash. A single blank method
        // behaves differently: methodName gives Lainnya for it, as checked below.
        QCOMPARE(methodsLabel(u" + , "_s), u"-"_s);
        QCOMPARE(methodName(u" Bank_Transfer "_s), u"Transfer"_s);
        QCOMPARE(methodName(u"kartu_kredit"_s), u"Kredit"_s);
        QCOMPARE(methodName(u"other"_s), u"Lainnya"_s);
        QCOMPARE(methodName(u"  "_s), u"Lainnya"_s);
        QCOMPARE(statusName(u" PAID"_s), u"Lunas"_s);
        QCOMPARE(statusName(u"partial"_s), u"Sebagian"_s);
        QCOMPARE(statusName(u"open"_s), u"Belum Bayar"_s);
        // An unknown status passes through unchanged, while an empty one becomes a dash.
        QCOMPARE(statusName(u"void"_s), u"void"_s);
        QCOMPARE(statusName(QString()), u"-"_s);

        // Dates and times.
        QCOMPARE(dateOnly(u"2025-08-05"_s), u"05/08/2025"_s);
        // Day and month with one digit are accepted and are not padded on output.
        QCOMPARE(dateOnly(u"2025-8-5"_s), u"5/8/2025"_s);
        QCOMPARE(dateOnly(u"kemarin"_s), u"kemarin"_s);
        QCOMPARE(dateOnly(u" "_s), u"-"_s);
        // Seconds are cut off and not rounded, so 07:05:59 stays 07:05. In the next line the Z
        // causes no shift to local time either: 16:31 is printed as it is written.
        QCOMPARE(timeOnly(u"2025-03-14 07:05:59"_s), u"07:05"_s);
        QCOMPARE(timeOnly(u"2025-03-14T16:31:00Z"_s), u"16:31"_s);
        QCOMPARE(timeOnly(u"pagi"_s), u"-"_s);
        QCOMPARE(timeOnly(QString()), u"-"_s);
        // Nothing is invented: a date alone or a text that is no ISO moment has no time, and a
        // text that is no date stays as written.
        QCOMPARE(timeOnly(u"2025-03-14"_s), u"-"_s);
        QCOMPARE(timeOnly(u"2025-03-10 14:30:00 WIB"_s), u"-"_s);
        QCOMPARE(timeOnly(u"2025-03-10 25:61"_s), u"-"_s);
        QCOMPARE(dateOnly(u"2025-03-10 25:61"_s), u"2025-03-10 25:61"_s);
        QCOMPARE(dateOnly(u"2025/03/10"_s), u"2025/03/10"_s);

        // Whole numbers: a number's integer part, texts parsed, 0 otherwise.
        QCOMPARE(readWhole(QJsonValue(7.9)), 7);
        QCOMPARE(readWhole(QJsonValue(u" 12 "_s)), 12);
        // A text must be a whole number to count. The number 7.9 is cut to 7, but the text 12.5
        // gives 0, and a true is not taken for 1.
        QCOMPARE(readWhole(QJsonValue(u"12.5"_s)), 0);
        QCOMPARE(readWhole(QJsonValue(true)), 0);
        QCOMPARE(readWhole(QJsonValue()), 0);

        // The blank and the slash each become an underscore and the hyphen stays, so the code is
        // fit for a file name. In the next case the letter outside ASCII and the dot are replaced
        // as well, which with the underscore already there makes three in a row.
        QCOMPARE(documentName(u"SHF 12/03 PAGI-01"_s), u"laporan-shift-SHF_12_03_PAGI-01.pdf"_s);
        QCOMPARE(documentName(u"Kasir_ä.1"_s), u"laporan-shift-Kasir___1.pdf"_s);
    }

    void derivedFigures_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<int>("transactions");
        QTest::addColumn<int>("payments");
        QTest::addColumn<double>("totalPaid");
        QTest::addColumn<double>("difference");

        // Five entries but four transactions: the bare 5 is no record and is left out, while the
        // empty object counts. A declared count of 0 is treated as not given.
        const char *fourRecords = R"({"shift": {"transaction_count": 0},
            "transactions": [{"invoice_total": 1}, {"invoice_total": "2"}, {}, {"invoice_total": "x"}, 5]})";
        QTest::newRow("count 0 counts the records") << json(fourRecords) << 4 << 0 << 0.0 << 0.0;
        QTest::newRow("declared count wins")
            << json(R"({"shift": {"transaction_count": "7"}, "transactions": [{}, {}]})") << 7 << 0 << 0.0
            << 0.0;
        // The payments are a text and not a list, so there are none and the total falls back to
        // gross_paid.
        QTest::newRow("no payments: gross paid")
            << json(R"({"shift": {"gross_paid": 250000}, "payments": "none"})") << 0 << 0 << 250000.0 << 0.0;
        // The null entry is skipped, leaving two payments of 1000 + 2500.5 = 3500.5. As soon as
        // payments exist, gross_paid has no say.
        QTest::newRow("payments summed, gross ignored")
            << json(
                   R"({"shift": {"gross_paid": 1}, "payments": [{"amount": 1000}, {"amount": "2500.5"}, null]})")
            << 0 << 2 << 3500.5 << 0.0;
        // Counted minus expected cash: 480000 - 500000 = -20000, so a shortage is negative. One of
        // the two amounts arrives as a text and must be read all the same.
        QTest::newRow("difference computed")
            << json(R"({"shift": {"closing_cash_actual": 480000, "expected_cash": "500000"}})") << 0 << 0
            << 0.0 << -20000.0;
        QTest::newRow("difference null is computed")
            << json(
                   R"({"shift": {"closing_cash_actual": 480000, "expected_cash": 500000, "variance_amount": null}})")
            << 0 << 0 << 0.0 << -20000.0;
        // Differs from the case above by a single value: null counts as not given and the
        // difference is computed, while a 0 is an answer and is kept although the cash figures
        // disagree.
        QTest::newRow("variance 0 present wins")
            << json(
                   R"({"shift": {"closing_cash_actual": 480000, "expected_cash": 500000, "variance_amount": 0}})")
            << 0 << 0 << 0.0 << 0.0;
        QTest::newRow("shift not a record") << json(R"({"shift": [1, 2]})") << 0 << 0 << 0.0 << 0.0;
    }
    void derivedFigures()
    {
        QFETCH(QJsonObject, report);
        QFETCH(int, transactions);
        QFETCH(int, payments);
        QFETCH(double, totalPaid);
        QFETCH(double, difference);
        // QCOMPARE allows a tiny relative error for doubles, but an expected 0 is met by exactly 0
        // alone.
        const ShiftReportContent c = CashierShiftPrinting::reportContent(report);
        QCOMPARE(c.transactionCount, transactions);
        QCOMPARE(c.paymentCount, payments);
        QCOMPARE(c.totalPaid, totalPaid);
        QCOMPARE(c.cashDifference, difference);
    }

    void readsRowsLeniently()
    {
        const ShiftReportContent c = CashierShiftPrinting::reportContent(json(R"({
            "shift": {"shift_code": "PAGI", "shift_date": "2025-8-5", "status": "closed", "opening_note": " buka ",
                      "closing_note": "  "},
            "transactions": [{"event_at": "2025-03-14 08:07:00", "transaction_no": "TRX-1", "no_rm": " ",
                              "patient_name": null, "methods": "cash+qris,cash", "invoice_total": "275000",
                              "invoice_status": "PARTIAL"}],
            "payments": [{"paid_at": "x", "receipt_no": null, "transaction_no": "TRX-1", "method": "",
                          "employee_no": "KSR-9"},
                         {"receipt_no": "", "transaction_no": "TRX-2", "cashier_name": "Rina"}],
            "method_breakdown": [{"amount": "10"}, {"method": "debit", "amount": 5}]})"));
        // The report names no clinic, so this is the fallback.
        QCOMPARE(c.clinicName, u"Klinik Nolvari"_s);
        // No shift_name is given, so the shift_code stands in for it.
        QCOMPARE(c.shiftName, u"PAGI"_s);
        QCOMPARE(c.shiftDate, u"5/8/2025"_s);
        QCOMPARE(c.status, u"CLOSED"_s);
        QCOMPARE(c.sessionCode, u"-"_s);
        QCOMPARE(c.closedAt, u"-"_s);
        // The closing note holds nothing but blanks, so the opening note is used, with its outer
        // blanks removed.
        QCOMPARE(c.handoverNote, u"buka"_s);

        QCOMPARE(c.transactions.size(), 1);
        const ShiftReportTransaction &t = c.transactions.first();
        QCOMPARE(t.time, u"08:07"_s);
        QCOMPARE(t.patientName, u"-"_s);
        // A blank record number stays empty, whereas the missing patient name and service above
        // and below turn into a dash. Whoever lays out the row can tell from this that there is no
        // number to show.
        QVERIFY(t.medicalRecordNumber.isEmpty());
        QCOMPARE(t.serviceName, u"-"_s);
        QCOMPARE(t.methods, u"Tunai + QRIS"_s);
        QCOMPARE(t.invoiceTotal, 275000.0);
        QCOMPARE(t.status, u"Sebagian"_s);
        QCOMPARE(c.transactionValue, 275000.0);

        QCOMPARE(c.payments.size(), 2);
        // A null receipt number falls back to the transaction; an empty one stops the chain.
        QCOMPARE(c.payments.at(0).receiptNo, u"TRX-1"_s);
        QCOMPARE(c.payments.at(0).time, u"-"_s);
        QCOMPARE(c.payments.at(0).method, u"Lainnya"_s);
        // The first payment has no cashier name and falls back to the employee number.
        QCOMPARE(c.payments.at(0).officer, u"KSR-9"_s);
        QCOMPARE(c.payments.at(1).receiptNo, u"-"_s);
        QCOMPARE(c.payments.at(1).officer, u"Rina"_s);

        QCOMPARE(c.methodBreakdown.size(), 2);
        // An entry without a method is kept under the label for other methods, so its amount is
        // not lost from the breakdown.
        QCOMPARE(c.methodBreakdown.at(0).name, u"Lainnya"_s);
        QCOMPARE(c.methodBreakdown.at(0).amount, 10.0);
        QCOMPARE(c.methodBreakdown.at(1).name, u"Debit"_s);
    }

    void shortShiftFitsOnePage()
    {
        const QJsonObject report = sample(u"laporan-shift-singkat"_s);
        const PrintedDocument document = CashierShiftPrinting::buildCloseReport(report, testEnvironment());
        QCOMPARE(document.documentName, u"laporan-shift-SHF-20250312-PAGI-014.pdf"_s);
        QCOMPARE(document.title, u"Preview Laporan Tutup Shift · SHF-20250312-PAGI-014"_s);
        QCOMPARE(document.pageFormat.pageSize().id(), QPageSize::A4);

        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        QCOMPARE(pdf.pageCount(), 1);
        QCOMPARE(document.pageCount, 1);
        // The tolerance of 0.6 points is about 0.2 mm, enough for a page size rounded to whole
        // points and far too little for another paper format.
        QVERIFY(qAbs(pdf.pageSizes.at(0).width() - a4WidthPt) < 0.6);
        QVERIFY(qAbs(pdf.pageSizes.at(0).height() - a4HeightPt) < 0.6);

        const QString text = pdf.allText().simplified();
        // The texts are matched after white space has been simplified, so a label and its value
        // count as neighbours even if they were drawn as separate pieces or on separate lines.
        for (const QString &expected : {u"Klinik Nolvari"_s,
                                        u"Email : kasir@klinik-contoh.id"_s,
                                        u"LAPORAN SHIFT"_s,
                                        u"SHF-20250312-PAGI-014"_s,
                                        u"INFORMASI SHIFT"_s,
                                        u"Kasir / Petugas: Sri Wahyuni"_s,
                                        u"Tanggal: 12/03/2025"_s,
                                        u"Jam Buka: 12/03/2025 07:58"_s,
                                        u"Status: CLOSED"_s,
                                        u"Jumlah Transaksi 3"_s,
                                        u"Jumlah Pembayaran 4"_s,
                                        u"Total Pembayaran Rp960.000"_s,
                                        u"Selisih Kas Rp0"_s,
                                        u"Tunai: Rp580.000"_s,
                                        u"RINCIAN TRANSAKSI"_s,
                                        u"TRX-250140"_s,
                                        u"Tunai + Transfer"_s,
                                        u"RINCIAN PEMBAYARAN"_s,
                                        u"CATATAN SERAH TERIMA"_s,
                                        u"Kas diserahkan ke Bu Ratna"_s,
                                        u"Kasir / Petugas Penutup"_s,
                                        u"Klinik Nolvari · Zadeduduro System"_s,
                                        u"Halaman 1 / 1"_s}) {
            QVERIFY2(text.contains(expected), qPrintable(expected));
        }
        // The first page has no running header.
        QVERIFY(!text.contains(u"Laporan Tutup Shift Kasir"_s));
    }

    void busyShiftFlowsOverPagesWithEveryRowWhole()
    {
        const int transactionCount = 120;
        const int paymentCount = 150;
        const QJsonObject report = busyReport(transactionCount, paymentCount);
        const PrintedDocument document = CashierShiftPrinting::buildCloseReport(report, testEnvironment());
        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        const int pages = pdf.pageCount();
        // The checks of the running header, the repeated table header and the unbroken rows need
        // page breaks, so a report that became much shorter would no longer test them.
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        QCOMPARE(document.pageCount, pages);

        for (int page = 0; page < pages; ++page) {
            const QStringList &lines = pdf.pageLines.at(page);
            const QString text = lines.join(u' ').simplified();
            QVERIFY(qAbs(pdf.pageSizes.at(page).height() - a4HeightPt) < 0.6);
            QVERIFY2(text.contains(u"Klinik Nolvari · Zadeduduro System"_s),
                     qPrintable(QString::number(page)));
            // The footer names the total number of pages, so the count in the text must agree with
            // the pages that QtPdf finds. It may occur once per page.
            QCOMPARE(occurrences(text, u"Halaman "_s + QString::number(page + 1) + u" / "_s +
                                           QString::number(pages)),
                     1);
            QCOMPARE(text.contains(u"Laporan Tutup Shift Kasir"_s), page > 0);
            // The title and the code read as the first line of the page, so nothing of the body
            // comes before the running header.
            if (page > 0)
                QCOMPARE(lines.first().simplified(), u"Laporan Tutup Shift Kasir SHF-RAMAI-01"_s);
        }

        // Every row is on exactly one page, with all of its lines on that page.
        for (int i = 1; i <= transactionCount; ++i) {
            // Finds the one page of the row by its number. The comparisons that follow ask for the
            // same list of pages for the patient, the record number and the method, so a row split
            // over a page break fails on the part that moved.
            const QList<int> on = pagesWith(pdf, u"TX-"_s + number(i));
            QVERIFY2(on.size() == 1, qPrintable(u"TX-"_s + number(i)));
            QCOMPARE(pagesWith(pdf, u"Anak Nomor "_s + number(i)), on);
            // The record number was made with a leading 9, so row 7 is found as RM 90007.
            QCOMPARE(pagesWith(pdf, u"RM 9"_s + number(i)), on);
            // The service name ends with the row's number and the method comes next in the
            // extracted text. Row 3 is looked for as 0003 Tunai + QRIS, row 4 as 0004 Transfer.
            QCOMPARE(pagesWith(pdf, number(i) + u" "_s + (i % 3 == 0 ? u"Tunai + QRIS"_s : u"Transfer"_s)),
                     on);
        }
        // Payments refer to transactions as TP-, not TX-, so that the search for a transaction row
        // above does not also hit the payment table.
        for (int i = 1; i <= paymentCount; ++i) {
            const QList<int> on = pagesWith(pdf, u"KW-"_s + number(i));
            QVERIFY2(on.size() == 1, qPrintable(u"KW-"_s + number(i)));
            QCOMPARE(pagesWith(pdf, u"Pembayar "_s + number(i)), on);
            QCOMPARE(pagesWith(pdf, u"INV-"_s + number(i)), on);
            QCOMPARE(pagesWith(pdf, u"TP-"_s + number(i)), on);
        }
        // Tables that continue on a new page repeat their header row there.
        const QList<int> transactionPages = pagesWith(pdf, u"Waktu / Trx"_s);
        QVERIFY(transactionPages.size() >= 2);
        QCOMPARE(transactionPages, pagesWith(pdf, u"Pasien / RM"_s));

        // The printed totals are the sums of the printed rows.
        const QString all = pdf.allText().simplified();
        const QList<double> transactionAmounts =
            amountsIn(between(all, u"RINCIAN TRANSAKSI"_s, u"RINCIAN PEMBAYARAN"_s));
        // Each row prints two amounts, the invoice total and the amount paid, so 120 rows give
        // 240. The loop below takes the even positions, which are the invoice totals. Another
        // amount column would break this pairing.
        QCOMPARE(transactionAmounts.size(), 2 * transactionCount);
        double invoiced = 0;
        for (qsizetype i = 0; i < transactionAmounts.size(); i += 2)
            invoiced += transactionAmounts.at(i);
        const QList<double> paymentAmounts =
            amountsIn(between(all, u"RINCIAN PEMBAYARAN"_s, u"CATATAN SERAH"_s));
        QCOMPARE(paymentAmounts.size(), paymentCount);
        double paid = 0;
        for (double amount : paymentAmounts)
            paid += amount;

        // The dot does not match a line break, so this works on the simplified text, where line
        // breaks have become blanks.
        static const QRegularExpression totals(
            uR"(Nilai Transaksi (Rp[0-9.]+).*Total Pembayaran (Rp[0-9.]+))"_s);
        const QRegularExpressionMatch match = totals.match(all);
        QVERIFY(match.hasMatch());
        QCOMPARE(amountOf(match.captured(1)), invoiced);
        // One payment carries half a rupiah: rounding each row and the sum may differ by one.
        QVERIFY2(qAbs(amountOf(match.captured(2)) - paid) <= 1,
                 qPrintable(match.captured(2) + u" vs "_s + QString::number(paid, 'f', 0)));

        // And the same totals as the records say.
        double expectedInvoiced = 0;
        for (const QJsonValue &t : report.value(u"transactions"_s).toArray())
            expectedInvoiced += t[u"invoice_total"_s].toVariant().toDouble();
        QCOMPARE(invoiced, expectedInvoiced);
        QVERIFY(all.contains(u"Jumlah Transaksi 120"_s));
        QVERIFY(all.contains(u"Jumlah Pembayaran 150"_s));
    }

    void bodyStaysAboveTheFooter()
    {
        const PrintedDocument document =
            CashierShiftPrinting::buildCloseReport(busyReport(60, 60), testEnvironment());
        QBuffer buffer;
        buffer.setData(document.pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf(nullptr);
        pdf.load(&buffer);
        QVERIFY(pdf.pageCount() >= 3);
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QString text = pdf.getAllText(page).text();
            // The place of the footer in the text divides the page: the characters before it are
            // taken as header and body. It must be greater than 0, or there would be no body to
            // measure.
            const qsizetype footerAt = text.indexOf(u"Klinik Nolvari · Zadeduduro"_s);
            QVERIFY(footerAt > 0);
            const double footerTop =
                pdf.getSelectionAtIndex(page, int(footerAt), 6).boundingRectangle().top();
            // One selection over everything before the footer. Its rectangle encloses all of those
            // characters, so the bottom edge is that of the lowest one, with y growing downwards.
            const double lowestBody =
                pdf.getSelectionAtIndex(page, 0, int(footerAt)).boundingRectangle().bottom();
            QVERIFY2(
                lowestBody < footerTop - 4,
                qPrintable(u"page %1: body to %2, footer at %3"_s.arg(page).arg(lowestBody).arg(footerTop)));
            // The footer has to begin more than 11 mm above the lower edge: 841.89 - 31.18 is
            // about 810.7 points.
            QVERIFY(footerTop < a4HeightPt - 11 * 72 / 25.4);
        }
    }

    // A closing note of a few thousand words flows onto further pages, every word of it printed
    // above the footer; a session code far longer than its half of the header wraps there
    // instead of running over the clinic's name.
    void longNoteAndLongCodeStayOnThePaper()
    {
        QStringList words;
        for (int i = 1; i <= 3000; ++i)
            words.append(tag(u"kata"_s, i));
        // A hundred characters without a blank: 4 + 90 + 6. It cannot be wrapped between words,
        // and the ending shows whether the last part was printed.
        const QString code = u"SHF-"_s + QString(90, u'X') + u"-AKHIR"_s;
        QJsonObject report = busyReport(2, 2);
        // toObject() returns a copy, so the changed shift has to be put back into the report
        // further down.
        QJsonObject shift = report.value(u"shift"_s).toObject();
        shift.insert(u"closing_note"_s, words.join(u' '));
        shift.insert(u"session_code"_s, code);
        report.insert(u"shift"_s, shift);

        const PrintedDocument document = CashierShiftPrinting::buildCloseReport(report, testEnvironment());
        // With this variable set the document is also written to that folder for a look by eye.
        // Without it the step is skipped and the test is the same.
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            QFile file(folder + u"/shift_report_long_note.pdf"_s);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document.pdf) == document.pdf.size());
        }
        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        QVERIFY2(pdf.pageCount() >= 3, qPrintable(QString::number(pdf.pageCount())));
        const QString all = pdf.allText().simplified();
        for (int i : {1, 2, 999, 1500, 2999, 3000})
            QVERIFY2(all.contains(tag(u"kata"_s, i)), qPrintable(tag(u"kata"_s, i)));
        // The samples above show that the beginning, middle and end are there; the count shows
        // that no word was lost or printed twice at a page break.
        QCOMPARE(occurrences(all, u"kata"_s), 3000);
        QVERIFY(all.contains(u"Kasir / Petugas Penutup"_s));

        // PdfText keeps just the text, so the document is opened a second time to ask where the
        // characters stand.
        QBuffer buffer;
        buffer.setData(document.pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument rendered(nullptr);
        rendered.load(&buffer);
        for (int page = 0; page < rendered.pageCount(); ++page) {
            const QString text = rendered.getAllText(page).text();
            const qsizetype footerAt = text.indexOf(u"Klinik Nolvari · Zadeduduro"_s);
            QVERIFY(footerAt > 0);
            const double footerTop = rendered.getSelectionAtIndex(page, int(footerAt), 6).boundingRectangle().top();
            const double lowestBody = rendered.getSelectionAtIndex(page, 0, int(footerAt)).boundingRectangle().bottom();
            QVERIFY2(lowestBody < footerTop - 4,
                     qPrintable(u"page %1: body to %2, footer at %3"_s.arg(page).arg(lowestBody).arg(footerTop)));
            // The first page has the large header and no running one; its code is checked after
            // the loop.
            if (page == 0)
                continue;
            // The running header's code stands right of its title.
            const qsizetype titleAt = text.indexOf(u"Laporan Tutup Shift Kasir"_s);
            // Looks for eight of the X characters and not the whole code, since the code is broken
            // over several lines and would not be found in one piece.
            const qsizetype runningCodeAt = text.indexOf(u"XXXXXXXX"_s);
            QVERIFY(titleAt >= 0 && runningCodeAt >= 0);
            // 25 is the length of the title just searched for, so the rectangle spans it to its
            // last letter. The same goes for the 14 characters of the clinic's name further down.
            const QRectF title = rendered.getSelectionAtIndex(page, int(titleAt), 25).boundingRectangle();
            const QRectF runningCode = rendered.getSelectionAtIndex(page, int(runningCodeAt), 8).boundingRectangle();
            QVERIFY2(runningCode.left() > title.right(),
                     qPrintable(u"page %1: code from %2, title to %3"_s.arg(page).arg(runningCode.left()).arg(title.right())));
        }

        // The code's glyphs all stand right of the clinic's name on the first page.
        const QString first = rendered.getAllText(0).text();
        const qsizetype nameAt = first.indexOf(u"Klinik Nolvari"_s);
        const qsizetype codeAt = first.indexOf(u"XXXXXXXX"_s);
        QVERIFY2(nameAt >= 0 && codeAt >= 0, qPrintable(first.left(400)));
        const QRectF name = rendered.getSelectionAtIndex(0, int(nameAt), 14).boundingRectangle();
        const QRectF codeStart = rendered.getSelectionAtIndex(0, int(codeAt), 8).boundingRectangle();
        QVERIFY2(codeStart.left() > name.right(),
                 qPrintable(u"code from %1, name to %2"_s.arg(codeStart.left()).arg(name.right())));
        // The code must end within a right margin of 17 mm, which is 48.19 points, with one point
        // allowed: 595.28 - 48.19 + 1 = 548.09.
        QVERIFY(codeStart.right() <= a4WidthPt - 17 * 72 / 25.4 + 1);
        // The blanks are removed because a line break inside the code reads as a blank and could
        // fall within its ending.
        QVERIFY(first.simplified().remove(u' ').contains(u"-AKHIR"_s));
    }

    void emptyListsShowTheirBoxes_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<QStringList>("expected");
        // An empty object is a valid report: the status falls back to CLOSED, the note to a dash
        // and the total to zero.
        QTest::newRow("nothing at all")
            << QJsonObject()
            << QStringList{u"Tidak ada transaksi pada shift ini."_s,
                           u"Tidak ada pembayaran tunai/non-tunai pada shift ini."_s,
                           u"Status: CLOSED"_s,
                           u"Total Pembayaran Rp0"_s,
                           u"CATATAN SERAH TERIMA -"_s,
                           u"Halaman 1 / 1"_s};
        // Money was taken but no payment records came along, so the box says that the details are
        // not available and not that there were no payments. The total still comes from
        // gross_paid.
        QTest::newRow("paid without payment records")
            << json(R"({"shift": {"gross_paid": 250000, "transaction_count": 2}})")
            << QStringList{u"Jumlah Transaksi 2"_s, u"Jumlah Pembayaran 0"_s, u"Total Pembayaran Rp250.000"_s,
                           u"Rincian pembayaran tidak tersedia."_s};
    }
    void emptyListsShowTheirBoxes()
    {
        QFETCH(QJsonObject, report);
        QFETCH(QStringList, expected);
        const PrintedDocument document = CashierShiftPrinting::buildCloseReport(report, testEnvironment());
        const PdfText pdf = readPdf(document.pdf);
        QCOMPARE(pdf.pageCount(), 1);
        const QString text = pdf.allText().simplified();
        for (const QString &needle : expected)
            QVERIFY2(text.contains(needle), qPrintable(needle + u" in "_s + text));
        // Neither case has transaction records, so the box stands in place of the table and its
        // header row must be gone too, even with a declared count of 2.
        QVERIFY(!text.contains(u"Waktu / Trx"_s));
    }

    void differenceIsRedOnlyAboveHalfARupiah_data()
    {
        QTest::addColumn<QJsonObject>("shift");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("red");
        QTest::newRow("short by twenty thousand")
            << QJsonObject{{u"closing_cash_actual"_s, 480000}, {u"expected_cash"_s, 500000}} << u"-Rp20.000"_s
            << true;
        // A surplus is marked just like a shortage, so the size of the difference counts and not
        // its sign.
        QTest::newRow("over by a thousand")
            << QJsonObject{{u"variance_amount"_s, u"1000"_s}} << u"Rp1.000"_s << true;
        QTest::newRow("0.4") << QJsonObject{{u"variance_amount"_s, 0.4}} << u"Rp0"_s << false;
        // The given 0 wins over the 20000 that the cash figures would give, so both the text and
        // the colour follow the given value.
        QTest::newRow("variance 0 present") << QJsonObject{{u"closing_cash_actual"_s, 480000},
                                                           {u"expected_cash"_s, 500000},
                                                           {u"variance_amount"_s, 0}}
                                            << u"Rp0"_s << false;
    }
    void differenceIsRedOnlyAboveHalfARupiah()
    {
        QFETCH(QJsonObject, shift);
        QFETCH(QString, shown);
        QFETCH(bool, red);
        const PrintedDocument document =
            CashierShiftPrinting::buildCloseReport({{u"shift"_s, shift}}, testEnvironment(false));
        QVERIFY(readPdf(document.pdf).allText().simplified().contains(u"Selisih Kas "_s + shown));
        const int pixels = redPixels(document.pdf);
        // More than 50 pixels are asked for, so a few stray ones do not pass as a red amount. For
        // the other cases not a single one is allowed.
        QVERIFY2(red ? pixels > 50 : pixels == 0, qPrintable(QString::number(pixels)));
    }

    void refusesWithoutARegularFont()
    {
        QTemporaryDir empty;
        DocumentEnvironment environment = testEnvironment();
        // An existing but empty folder, so the fonts are what is missing and not the folder.
        environment.fontFolder = empty.path();
        try {
            CashierShiftPrinting::buildCloseReport(sample(u"laporan-shift-singkat"_s), environment);
            // Reached if no exception was thrown. An exception of another type is not caught here
            // and fails the test as well, so the error must be a StateError with this very text.
            QFAIL("a report without fonts was built");
        } catch (const StateError &error) {
            QCOMPARE(error.message(),
                     u"Font Unicode Windows tidak ditemukan. Pastikan Arial/Segoe UI/Tahoma tersedia."_s);
        }
    }
};

// Fonts, images and the drawing of the PDF need a GUI application, and readPdf processes events
// while it waits for a document to load, so the variant without a GUI will not do here.
QTEST_MAIN(TestCashierShiftPrinting)
#include "test_cashier_shift_printing.moc"
