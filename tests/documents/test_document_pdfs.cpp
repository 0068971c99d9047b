// The receipt and invoice PDFs read back with QtPdf: pages, page sizes, text, fonts, refusals.

#include "core/platform/fonts.h"
#include "core/state_error.h"
#include "documents/document_text.h"
#include "documents/receipt_layout.h"
#include "documents/transaction_printing.h"
#include "pdf_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// PDF lengths are in points, 72 to the inch of 25.4 mm. A 4 mm distance becomes about 11.34 pt,
// and the 95 x 135 mm receipt page about 269.29 x 382.68 pt.
constexpr double mmToPt = 72 / 25.4;
constexpr double receiptWidthPt = 95 * 72 / 25.4;
constexpr double receiptHeightPt = 135 * 72 / 25.4;

// Reads one recorded case from the samples folder, which the build passes in as
// NOLVARI_SAMPLES_DIR. A file that cannot be opened aborts the whole run through qFatal, while one
// that is not valid JSON comes back as an empty object.
QJsonObject sample(const QString &name)
{
    QFile file(QStringLiteral(NOLVARI_SAMPLES_DIR) + u'/' + name + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Parses an inline literal. A typo in the JSON raises no error here: it gives an empty object, so
// the builder would then see a record without any fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Pins the clock and the clinic so that dates and headers in the documents do not depend on the
// day or machine of the run. Fields not set here keep their defaults; tests that need another font
// folder or logo change their own copy.
DocumentEnvironment testEnvironment()
{
    DocumentEnvironment environment;
    environment.now = QDateTime(QDate(2025, 3, 12), QTime(14, 5));
    environment.clinic = ClinicIdentity{u"kasir@klinik-contoh.id"_s, u"Depok"_s};
    return environment;
}

// Runs the action and turns a StateError into its message, so refusals can be compared as text. An
// empty result means that nothing was thrown; exceptions of other types pass through to the
// caller.
QString stateErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

// Whether the needles occur in the text in this order, white space compared loosely (table
// cells may wrap).
bool inOrder(const QString &text, const QStringList &needles, QString *missing)
{
    const QString haystack = text.simplified();
    qsizetype from = 0;
    for (const QString &needle : needles) {
        const qsizetype at = haystack.indexOf(needle.simplified(), from);
        if (at < 0) {
            *missing = needle;
            return false;
        }
        // The next search starts behind this match, so a needle listed twice must also occur
        // twice, and a value must follow its own label. An empty needle matches on the spot
        // without moving the position.
        from = at + needle.simplified().size();
    }
    return true;
}

// Computes the lines straight from the layout code, without going through a PDF. The clock must be
// the one given to buildReceipt, otherwise time-dependent values could differ between the two
// sides.
QList<QStringList> expectedReceiptPages(const QJsonObject &invoice, const QJsonObject &payment)
{
    return ReceiptLayout::paginate(
        ReceiptLayout::buildLines(TransactionPrinting::receiptValues(invoice, payment, testEnvironment().now)));
}

void fuzzyCompareSize(const QSizeF &got, const QSizeF &expected)
{
    QVERIFY2(qAbs(got.width() - expected.width()) < 0.6 && qAbs(got.height() - expected.height()) < 0.6,
             qPrintable(u"%1 x %2"_s.arg(got.width()).arg(got.height())));
}

} // namespace

// Builds receipts and invoices in memory through TransactionPrinting and checks what comes back
// out of the PDF bytes. Expectations come in two kinds: some are derived from the layout and
// content code, which proves that the PDF shows what was computed, and some are spelled out by
// hand, which catches a change in the computation itself. QtTest calls the private slots as tests,
// and a slot ending in _data only fills the table of rows for its namesake. Every environment
// starts from testEnvironment(), so tests share no changed state.
class TestDocumentPdfs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receiptPagesHoldTheLayoutLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("paid in full with change") << u"lunas-dengan-kembalian"_s << 1;
        QTest::newRow("installment with a due date") << u"cicilan-jatuh-tempo"_s << 2;
        QTest::newRow("settled installment") << u"cicilan-lunas-tiga-pembayaran"_s << 1;
        QTest::newRow("long name and services") << u"nama-dan-layanan-panjang"_s << 2;
    }
    // Compares each receipt with the layout in two ways: by character cell, which keeps blanks and
    // columns, and by extracted text, where runs of blanks are collapsed.
    void receiptPagesHoldTheLayoutLines()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        const QJsonObject records = sample(name);
        const QJsonObject invoice = records.value(u"invoice"_s).toObject();
        const QJsonObject payment = records.value(u"payment"_s).toObject();

        const PrintedDocument document = TransactionPrinting::buildReceipt(invoice, payment, testEnvironment());
        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        QCOMPARE(pdf.pageCount(), pages);
        // The builder reports its own page count, which has to agree with the pages really found
        // in the PDF as well as with the number in the row.
        QCOMPARE(document.pageCount, pages);

        const QList<QStringList> expected = expectedReceiptPages(invoice, payment);
        // Without this check against the hand-written number, a pagination change would move the
        // PDF and the derived expectation together and go unnoticed.
        QCOMPARE(expected.size(), pages);
        // Every line comes back whole and in its columns: nothing re-wrapped, and each character
        // in the column that the layout gave it (text extraction alone would collapse blanks).
        const QList<QStringList> grid =
            monospaceGrid(document.pdf, 4 * mmToPt, 7 * mmToPt, 0.6 * 10.7, 10.7 * 1.15);
        QCOMPARE(grid.size(), pages);
        for (int page = 0; page < pages; ++page) {
            fuzzyCompareSize(pdf.pageSizes.at(page), {receiptWidthPt, receiptHeightPt});
            QCOMPARE(grid.at(page), expected.at(page));
            QStringList simplified;
            for (const QString &line : expected.at(page))
                simplified.append(line.simplified());
            // Extraction collapses blanks, so the expected lines are simplified the same way
            // before the comparison. The exact spacing was already covered by the grid.
            QCOMPARE(pdf.pageLines.at(page), simplified);
        }
        // Requires at least one line in each sample to use all 38 columns. Only such a line shows
        // that the last column survives without being wrapped or cut off.
        bool full = false;
        for (const QStringList &page : expected) {
            for (const QString &line : page)
                full = full || line.size() == 38;
        }
        QVERIFY(full);
    }

    void receiptNamesAndFormat()
    {
        const QJsonObject records = sample(u"lunas-dengan-kembalian"_s);
        const PrintedDocument document = TransactionPrinting::buildReceipt(
            records.value(u"invoice"_s).toObject(), records.value(u"payment"_s).toObject(), testEnvironment());
        QCOMPARE(document.documentName, u"Kwitansi_KW-2025-03-0001.pdf"_s);
        QCOMPARE(document.title, u"Preview Kwitansi · KW/2025/03/0001"_s);
        fuzzyCompareSize(document.pageFormat.fullRect(QPageLayout::Point).size(), {receiptWidthPt, receiptHeightPt});
        // The page format itself carries no margins; the 4 mm at each side belong to the receipt's
        // own layout, which is why the width check below subtracts 8 mm from the full page.
        QCOMPARE(document.pageFormat.margins(QPageLayout::Point), QMarginsF());

        // The font is embedded, and only its used glyphs: the whole Liberation Mono Bold file
        // is over 300 KB.
        QVERIFY(document.pdf.contains("/FontFile2"));
        // Which of the two fonts is embedded depends on the font files that the platform offers,
        // so either name is accepted.
        QVERIFY(document.pdf.contains("LiberationMono-Bold") || document.pdf.contains("CourierNewPS-BoldMT"));
        QVERIFY2(document.pdf.size() < 30000, QByteArray::number(document.pdf.size()));
        // 38 columns of the receipt font fit between the margins of the 95 mm page (measured on
        // a writer of the documents' resolution, in points).
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        const QFontMetricsF metrics(DocumentFonts::receiptFont().font(10.7), &writer);
        // Metrics taken on the writer are in its device units; multiplying by 72 and dividing by
        // its resolution gives points.
        const double columns = metrics.horizontalAdvance(QString(38, u'-')) * 72 / writer.resolution();
        QVERIFY2(columns <= receiptWidthPt - 8 * mmToPt, qPrintable(QString::number(columns)));
        // The lower bound keeps the font from being too small. The space is 269.29 - 22.68 =
        // 246.61 pt and one column is 0.6 x 10.7 = 6.42 pt, so 38 columns take about 244 pt. That
        // lies between 240.19 and 246.61, which means a 39th column would no longer fit.
        QVERIFY(columns > receiptWidthPt - 8 * mmToPt - 6.42);

        // No title or author metadata.
        QVERIFY(!document.pdf.contains("/Author"));
        // An empty title entry is accepted, a filled one is not. The preview title checked above
        // belongs to PrintedDocument and must not end up in the PDF.
        QVERIFY(!document.pdf.contains("/Title") || document.pdf.contains("/Title ()"));
    }

    // Each row describes a font folder by the candidate positions that hold a real font, an empty
    // file or a file of junk. Positions named in no list stay missing, and no row puts the same
    // position in two lists.
    void receiptFontIsTheFirstUsableFile_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("empty");
        QTest::addColumn<QList<int>>("garbage");
        QTest::addColumn<int>("chosen");
        // Indexes into the platform's list of receipt font files; -1: none usable.
        QTest::newRow("first") << QList<int>{0, 1} << QList<int>{} << QList<int>{} << 0;
        QTest::newRow("first missing") << QList<int>{1} << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("first empty") << QList<int>{1} << QList<int>{0} << QList<int>{} << 1;
        QTest::newRow("first no font") << QList<int>{1} << QList<int>{} << QList<int>{0} << 1;
        QTest::newRow("none") << QList<int>{} << QList<int>{0} << QList<int>{} << -1;
    }
    // Recreates the platform's candidate list inside a temporary folder. receiptFiles() and
    // receiptFiles(folder) must list their files in the same order, because an index from the row
    // is used in both.
    void receiptFontIsTheFirstUsableFile()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, empty);
        QFETCH(QList<int>, garbage);
        QFETCH(int, chosen);
        const QStringList installed = DocumentFonts::receiptFiles();
        // The rows use the indexes 0 and 1, so with fewer than two entries the at() calls below
        // would be out of range.
        QVERIFY2(installed.size() >= 2, "the platform lists at least two receipt fonts");
        QTemporaryDir dir;
        const QStringList candidates = DocumentFonts::receiptFiles(dir.path());
        for (int i : present)
            QVERIFY(QFile::copy(installed.at(i), candidates.at(i)));
        for (int i : empty) {
            QFile file(candidates.at(i));
            // Opening for writing is enough to create a file of zero bytes: it exists, but must be
            // passed over like a missing one.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (int i : garbage) {
            QFile file(candidates.at(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The junk file has a plausible, non-zero size, so checking for existence and length
            // is not enough to reject it; the contents have to be tried as a font.
            file.write(QByteArray(4096, 'x'));
        }

        const QJsonObject records = sample(u"lunas-dengan-kembalian"_s);
        DocumentEnvironment environment = testEnvironment();
        environment.fontFolder = dir.path();
        const auto build = [&] {
            TransactionPrinting::buildReceipt(records.value(u"invoice"_s).toObject(),
                                              records.value(u"payment"_s).toObject(), environment);
        };
        // In the row without a usable font, candidate 0 exists but is empty, and the builder must
        // still refuse with the message for missing fonts.
        if (chosen < 0) {
            QCOMPARE(stateErrorOf(build), u"Font kwitansi Windows tidak ditemukan (Courier New atau Consolas)."_s);
            return;
        }
        QCOMPARE(DocumentFonts::receiptFont(dir.path()).file, candidates.at(chosen));
        QCOMPARE(stateErrorOf(build), QString());
    }

    // Goes through three states: no font at all, which refuses; only the regular file, which then
    // also serves as bold and italic; and the installed fonts, where bold and italic must be real
    // styles.
    void invoiceFontsFallBackToRegular()
    {
        QTemporaryDir dir;
        // The same lambda runs before and after the font is copied into the folder. The second
        // call succeeds only if the font lookup does not hold on to its earlier failure for that
        // path.
        const auto build = [&] {
            DocumentEnvironment environment = testEnvironment();
            environment.fontFolder = dir.path();
            TransactionPrinting::buildInvoice(sample(u"lunas-dengan-kembalian"_s).value(u"invoice"_s).toObject(),
                                              environment);
        };
        QCOMPARE(stateErrorOf(build),
                 u"Font Unicode Windows tidak ditemukan. Pastikan Arial/Segoe UI/Tahoma tersedia."_s);

        const QString regular = DocumentFonts::invoiceRegularFiles(dir.path()).first();
        QVERIFY(QFile::copy(DocumentFonts::invoiceRegularFiles().first(), regular));
        const DocumentFonts::InvoiceFonts fonts = DocumentFonts::invoiceFonts(dir.path());
        QCOMPARE(fonts.regular.file, regular);
        QCOMPARE(fonts.bold.file, regular);
        QCOMPARE(fonts.italic.file, regular);
        QCOMPARE(stateErrorOf(build), QString());

        const DocumentFonts::InvoiceFonts installed = DocumentFonts::invoiceFonts();
        QVERIFY(installed.bold.weight >= QFont::Bold);
        QCOMPARE(installed.italic.style, QFont::StyleItalic);
    }

    void invoiceShowsItsRowsAndFigures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("paid in full with change")
            << u"lunas-dengan-kembalian"_s
            << QStringList{u"Klinik Nolvari"_s, u"Email : kasir@klinik-contoh.id"_s, u"INVOICE"_s,
                           u"PEMBAYARAN LUNAS"_s, u"INV/2025/03/0001"_s, u"10 Mar 2025 09:15"_s};
        QTest::newRow("installment with a due date")
            << u"cicilan-jatuh-tempo"_s
            << QStringList{u"INVOICE"_s, u"TAGIHAN BELUM LUNAS"_s, u"INV/2025/03/0002"_s};
        QTest::newRow("settled installment")
            << u"cicilan-lunas-tiga-pembayaran"_s
            << QStringList{u"INVOICE"_s, u"TAGIHAN LUNAS"_s, u"INV/2025/01/0150"_s, u"06 Jan 2025 08:30"_s};
        QTest::newRow("long name and services")
            << u"nama-dan-layanan-panjang"_s << QStringList{u"TAGIHAN BELUM LUNAS"_s, u"INV/2025/03/0010"_s};
    }
    // Takes the rows and the information block from invoiceContent, so this test checks that the
    // page shows the computed content. Whether the figures are right is left to
    // invoiceFiguresOfTheSamples.
    void invoiceShowsItsRowsAndFigures()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, header);
        const QJsonObject invoice = sample(name).value(u"invoice"_s).toObject();
        const PrintedDocument document = TransactionPrinting::buildInvoice(invoice, testEnvironment());
        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        QCOMPARE(pdf.pageCount(), 1);
        fuzzyCompareSize(pdf.pageSizes.first(), {595.28, 841.89});
        // Slashes cannot stand in a file name, so INV/2025/03/0001 becomes
        // invoice-INV-2025-03-0001.pdf, while the title keeps the number as it is.
        QCOMPARE(document.documentName,
                 u"invoice-"_s + invoice.value(u"invoice_no"_s).toString().replace(u'/', u'-') + u".pdf"_s);
        QCOMPARE(document.title, u"Preview Invoice · "_s + invoice.value(u"invoice_no"_s).toString());

        const InvoiceContent content = TransactionPrinting::invoiceContent(invoice, testEnvironment().now);
        QStringList table{u"Keterangan"_s, u"Jumlah"_s};
        // Label and value alternate in the list, so the ordered search fails when an amount is
        // missing after its label or when rows change places.
        for (const InvoiceRow &row : content.rows)
            table << row.label << row.value;
        const QStringList information{u"DITAGIHKAN KEPADA"_s,
                                      u"Nama Pasien: "_s + content.patientName,
                                      u"No. RM: "_s + content.medicalRecordNumber,
                                      u"Alamat Pasien: "_s + content.address,
                                      u"Kontak: "_s + content.contact,
                                      u"INFORMASI LAYANAN"_s,
                                      u"Layanan: "_s + content.serviceSummary,
                                      u"Jenis Transaksi: "_s + content.transactionTypeLabel,
                                      u"Status: "_s + content.statusLabel};
        QStringList closing{u"Catatan :"_s, u"*Terima kasih atas kepercayaan Anda kepada Klinik Nolvari."_s,
                            u"Kasir / Petugas"_s, content.cashierName};

        QString missing;
        const QString text = pdf.allText();
        // Each inOrder call searches from the top of the text again. The order is therefore
        // checked within a group, but not between the groups.
        QVERIFY2(inOrder(text, header, &missing), qPrintable(missing));
        QVERIFY2(inOrder(text, information, &missing), qPrintable(missing));
        QVERIFY2(inOrder(text, table, &missing), qPrintable(missing + u"\n---\n"_s + text));
        QVERIFY2(inOrder(text, closing, &missing), qPrintable(missing));
        QVERIFY(text.contains(u"Depok , "_s + DocumentText::longDate(content.issuedAt.date())));
        // Compares both ways: the note about received cash must appear when the content asks for
        // it and must be absent otherwise.
        QCOMPARE(text.contains(u"Catatan: Uang yang Diterima dan Kembalian mengacu"_s), content.showReceivedNote);
    }

    // A very long invoice number wraps within the header's right half instead of running over
    // the clinic's name.
    void longInvoiceNumberStaysInItsBox()
    {
        QJsonObject invoice = sample(u"lunas-dengan-kembalian"_s).value(u"invoice"_s).toObject();
        // The number is 4 + 70 + 6 = 80 characters long without a single blank, so wrapping at
        // spaces alone could not keep it in its box.
        invoice.insert(u"invoice_no"_s, QString(u"INV/"_s + QString(70, u'9') + u"/AKHIR"_s));
        const PrintedDocument document = TransactionPrinting::buildInvoice(invoice, testEnvironment());
        QBuffer buffer;
        // The data has to be set while the buffer is still closed. The buffer is declared before
        // the QPdfDocument that reads from it, so it is also destroyed after it.
        buffer.setData(document.pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf(nullptr);
        pdf.load(&buffer);
        QCOMPARE(pdf.status(), QPdfDocument::Status::Ready);
        // The text stays unsimplified here because the positions found in it are passed on as
        // character indexes of the page. Collapsing white space would shift them.
        const QString text = pdf.getAllText(0).text();
        const qsizetype nameAt = text.indexOf(u"Klinik Nolvari"_s);
        const qsizetype numberAt = text.indexOf(u"99999999"_s);
        QVERIFY2(nameAt >= 0 && numberAt >= 0, qPrintable(text.left(400)));
        // The lengths are those of the searched strings: 14 characters for the clinic's name and 8
        // for the first run of nines.
        const QRectF name = pdf.getSelectionAtIndex(0, int(nameAt), 14).boundingRectangle();
        const QRectF number = pdf.getSelectionAtIndex(0, int(numberAt), 8).boundingRectangle();
        QVERIFY2(number.left() > name.right(),
                 qPrintable(u"number from %1, name to %2"_s.arg(number.left()).arg(name.right())));
        // The right margin is 20 mm, or 56.69 pt, so the number must end by about 538.59 pt, with
        // 1 pt of tolerance.
        QVERIFY(number.right() <= 595.28 - 20 * 72 / 25.4 + 1);
        // A line break may fall inside the ending, so all white space is removed before looking
        // for it. This shows that the wrapped number was not cut off.
        QVERIFY(text.simplified().remove(u' ').contains(u"/AKHIR"_s));
    }

    void invoiceFiguresOfTheSamples()
    {
        // The figures that decide each sample, spelled out rather than derived.
        const auto textOf = [](const QString &name) {
            return readPdf(TransactionPrinting::buildInvoice(sample(name).value(u"invoice"_s).toObject(),
                                                             testEnvironment())
                               .pdf)
                .allText()
                .simplified();
        };
        QString missing;
        // 200.000 + 150.000 - 50.000 discount gives 300.000; with 350.000 received, 50.000 goes
        // back as change and nothing stays open.
        QVERIFY2(inOrder(textOf(u"lunas-dengan-kembalian"_s),
                         {u"Terapi Wicara Rp 200.000"_s, u"Fisioterapi Anak Rp 150.000"_s, u"Potongan Rp 50.000"_s,
                          u"Total Tagihan Rp 300.000"_s, u"Metode Pembayaran CASH"_s,
                          u"Pembayaran Lunas Rp 300.000"_s, u"Total yang Telah Dibayar Rp 300.000"_s,
                          u"Uang yang Diterima Rp 350.000"_s, u"Kembalian Rp 50.000"_s, u"Sisa Tagihan Rp 0"_s},
                         &missing),
                 qPrintable(missing));
        // 8 x 150.000 gives 1.200.000, and after a first payment of 400.000 there remain 800.000,
        // shown together with the due date. The received amount is a dash here rather than zero.
        QVERIFY2(inOrder(textOf(u"cicilan-jatuh-tempo"_s),
                         {u"Paket Terapi Okupasi 8 Sesi (8 x Rp 150.000) Rp 1.200.000"_s,
                          u"Cicilan yang Dibayar Rp 400.000"_s, u"Total yang Telah Dibayar Rp 400.000"_s,
                          u"Uang yang Diterima -"_s, u"Sisa Tagihan / Jatuh Tempo 10 April 2025 Rp 800.000"_s},
                         &missing),
                 qPrintable(missing));
        // Three installments of 300.000 settle 900.000. The received 320.000 and the change of
        // 20.000 appear once, after the total, not beside each installment.
        QVERIFY2(inOrder(textOf(u"cicilan-lunas-tiga-pembayaran"_s),
                         {u"Metode Pembayaran CASH + QRIS + TRANSFER"_s, u"Cicilan ke-1 Rp 300.000"_s,
                          u"Cicilan ke-2 Rp 300.000"_s, u"Cicilan ke-3 Rp 300.000"_s,
                          u"Total yang Telah Dibayar Rp 900.000"_s, u"Uang yang Diterima Rp 320.000"_s,
                          u"Kembalian Rp 20.000"_s, u"Sisa Tagihan Rp 0"_s, u"Dewi Lestari"_s},
                         &missing),
                 qPrintable(missing));
    }

    void longInvoiceContinuesOnTheNextPage()
    {
        QJsonArray items;
        for (int i = 1; i <= 40; ++i) {
            items.append(QJsonObject{{u"description"_s, u"Sesi Terapi Nomor %1"_s.arg(i)},
                                     {u"quantity"_s, 1},
                                     {u"unit_price"_s, 10000 * i}});
        }
        QJsonArray payments;
        for (int i = 1; i <= 12; ++i) {
            payments.append(QJsonObject{{u"id"_s, i},
                                        {u"paid_at"_s, u"2025-%1-05 10:00:00"_s.arg(i, 2, 10, QLatin1Char('0'))},
                                        {u"amount"_s, 100000 + i},
                                        {u"method"_s, i % 2 ? u"CASH"_s : u"TRANSFER"_s}});
        }
        QJsonObject invoice{{u"invoice_no"_s, u"INV-PANJANG"_s}, {u"transaction_type"_s, u"CICILAN"_s},
                            {u"items"_s, items},
                            {u"payments"_s, payments},
                            {u"total_amount"_s, 8200000},
                            {u"paid_amount"_s, 12 * 100000 + 78},
                            {u"outstanding_amount"_s, 0}};
        const PrintedDocument document = TransactionPrinting::buildInvoice(invoice, testEnvironment());
        const PdfText pdf = readPdf(document.pdf);
        QVERIFY(pdf.loaded);
        QCOMPARE(pdf.pageCount(), document.pageCount);
        // Only a lower bound, so small changes in spacing do not break the test; the exact count
        // is compared with the builder's own figure above.
        QVERIFY(pdf.pageCount() >= 2);

        QStringList everyRow;
        for (int i = 1; i <= 40; ++i)
            everyRow << u"Sesi Terapi Nomor %1"_s.arg(i);
        for (int i = 1; i <= 12; ++i)
            everyRow << u"Cicilan ke-%1 Rp 100.0%2"_s.arg(i).arg(i, 2, 10, QLatin1Char('0'));
        everyRow << u"Kasir / Petugas"_s;
        QString missing;
        // The whole text is searched across page ends, so a row lost or moved at a page break
        // shows up as the missing needle.
        QVERIFY2(inOrder(pdf.allText(), everyRow, &missing), qPrintable(missing));
        for (int page = 0; page < pdf.pageCount(); ++page) {
            fuzzyCompareSize(pdf.pageSizes.at(page), {595.28, 841.89});
            // Applies to the last page too, so moving only the signature block to a page of its
            // own without the table header would fail.
            QVERIFY2(pdf.pageLines.at(page).join(u' ').contains(u"Keterangan"_s), "table header on every page");
        }
    }

    // The first two rows fail on cash: 100.000 received minus 80.000 paid leaves 20.000, not the
    // recorded 10.000. The third fails on the sum, 100.000 + 200.000 = 300.000 against 350.000
    // paid. Messages are compared in full, including the formatted amounts.
    void refusalsBuildNothing_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("message");
        QTest::newRow("receipt: cash does not add up")
            << true << json(R"({"invoice_no":"INV-1"})")
            << json(R"({"method":"CASH","amount":80000,"amount_received":100000,"change_amount":10000})")
            << u"Riwayat kas pada pembayaran ini tidak konsisten. Uang diterima Rp 100.000, masuk Rp 80.000, "
               u"kembalian Rp 10.000. Periksa data sebelum mencetak kwitansi."_s;
        QTest::newRow("invoice: latest cash payment")
            << false
            << json(R"({"payments":[{"amount":80000,"method":"CASH","amount_received":100000,"change_amount":10000}]})")
            << QJsonObject()
            << u"Data pembayaran terakhir tidak konsisten: uang diterima Rp 100.000, pembayaran Rp 80.000, "
               u"kembalian Rp 10.000. Mohon periksa data Core API dan riwayat pembayaran sebelum mencetak invoice."_s;
        QTest::newRow("invoice: installments do not add up")
            << false
            << json(R"({"transaction_type":"CICILAN","paid_amount":350000,
                        "payments":[{"amount":100000},{"amount":200000}]})")
            << QJsonObject()
            << u"Riwayat cicilan tidak sesuai akumulasi tagihan: pembayaran tercatat Rp 300.000, total dibayar "
               u"Rp 350.000. Periksa pembayaran historis dan detail Core API sebelum mencetak."_s;
    }
    void refusalsBuildNothing()
    {
        QFETCH(bool, receipt);
        QFETCH(QJsonObject, invoice);
        QFETCH(QJsonObject, payment);
        QFETCH(QString, message);
        PrintedDocument built;
        // The assignment happens only when a builder returns normally, so after a refusal the
        // document keeps its initial, empty state.
        const QString error = stateErrorOf([&] {
            built = receipt ? TransactionPrinting::buildReceipt(invoice, payment, testEnvironment())
                            : TransactionPrinting::buildInvoice(invoice, testEnvironment());
        });
        QCOMPARE(error, message);
        QVERIFY(built.pdf.isEmpty());
    }

    // Combines an empty font folder with the inconsistent payment from the refusal rows. Both
    // would refuse, and the message shows which check runs first in buildReceipt.
    void fontFailureComesBeforeTheCashCheck()
    {
        QTemporaryDir empty;
        DocumentEnvironment environment = testEnvironment();
        environment.fontFolder = empty.path();
        const QJsonObject payment =
            json(R"({"method":"CASH","amount":80000,"amount_received":100000,"change_amount":10000})");
        QCOMPARE(stateErrorOf([&] { TransactionPrinting::buildReceipt({}, payment, environment); }),
                 u"Font kwitansi Windows tidak ditemukan (Courier New atau Consolas)."_s);
    }

    void logoIsOptional()
    {
        const QJsonObject invoice = sample(u"lunas-dengan-kembalian"_s).value(u"invoice"_s).toObject();
        DocumentEnvironment environment = testEnvironment();
        const QByteArray withLogo = TransactionPrinting::buildInvoice(invoice, environment).pdf;
        // The default environment already brings a logo, as the first build shows; a null image is
        // how a caller leaves it out.
        environment.logo = QImage();
        const QByteArray withoutLogo = TransactionPrinting::buildInvoice(invoice, environment).pdf;
        QVERIFY(withLogo.contains("/Subtype /Image"));
        QVERIFY(!withoutLogo.contains("/Subtype /Image"));
        QCOMPARE(readPdf(withoutLogo).pageCount(), 1);
    }
};

// Fonts and PDF painting need a running GUI application object, which QTEST_MAIN creates before it
// runs the test slots.
QTEST_MAIN(TestDocumentPdfs)
#include "test_document_pdfs.moc"
