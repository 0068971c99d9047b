// The preview dialog and the print service: one preview at a time, its size, one print job per
// click, the printing state, failures, and the documents' way through it.

#include "core/state_error.h"
#include "documents/transaction_printing.h"
#include "pdf_text.h"
#include "support/recording_print_service.h"
#include "support/task_runner.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/transaction_printing_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPushButton>
#include <QDialog>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the preview dialog and the print service through real widgets and a running event loop. A
// test starts a show or print coroutine, finds the dialog among the top-level widgets, clicks its
// buttons by object name and waits with the QTRY macros until the coroutine ends. Jobs normally
// land in a recording service installed as the current PrintService, which can hold or fail them;
// two tests use QtPrintService itself with a PDF file as the printer. The window, recorder and
// producer count are renewed before each test, and held jobs must be released before a preview can
// be closed.
const QString idleHint = u"Periksa hasil terlebih dahulu, kemudian klik Cetak satu kali."_s;
// Both hints are compared word for word with the previewHint label, so a new wording in the dialog
// has to be repeated here.
const QString printingHint = u"Dialog printer sedang diproses. Hindari menekan tombol cetak berulang kali."_s;

// A file that cannot be opened aborts the whole run through qFatal, because an empty object would
// only surface later as a puzzling mismatch.
QJsonObject sample(const QString &name)
{
    QFile file(QStringLiteral(NOLVARI_SAMPLES_DIR) + u'/' + name + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The moment of printing is fixed, so the receipt does not depend on the clock of the machine
// running the test.
PrintedDocument sampleReceipt(const QString &name = u"lunas-dengan-kembalian"_s)
{
    const QJsonObject records = sample(name);
    DocumentEnvironment environment;
    environment.now = QDateTime(QDate(2025, 3, 12), QTime(14, 5));
    return TransactionPrinting::buildReceipt(records.value(u"invoice"_s).toObject(),
                                             records.value(u"payment"_s).toObject(), environment);
}

// A task started now and left running while the test drives the widgets.
struct Running
{
    // start() gives this same pointer to the awaiting wrapper, so the outcome can be polled while
    // the task is still suspended.
    std::shared_ptr<TaskResult<void>> result;
    QCoro::Task<void> wrapper;

    bool finished() const { return result->finished; }
};

// QCoro tasks run eagerly: the body has already reached its first suspension, or its end, when
// this returns. onePreviewAtATime relies on that when it checks the dropped request without
// turning the event loop.
Running start(QCoro::Task<void> task)
{
    auto result = std::make_shared<TaskResult<void>>();
    auto wrapper = testsupport::awaitInto<void>(std::move(task), result);
    return {result, std::move(wrapper)};
}

// Hidden dialogs are left out, so a closed preview that has not been deleted yet does not count as
// open.
QList<PdfPreviewDialog *> visiblePreviews()
{
    QList<PdfPreviewDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<PdfPreviewDialog *>(widget); dialog && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

// Null for no preview and also for more than one, so waiting on this checks at the same time that
// exactly one is showing.
PdfPreviewDialog *visiblePreview()
{
    const QList<PdfPreviewDialog *> found = visiblePreviews();
    return found.size() == 1 ? found.first() : nullptr;
}

// Searches all descendants by object name. The names used in these tests are therefore a contract
// with the dialog; an unknown name gives null.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The unreachable co_return is what makes this a coroutine. Without it the exception would leave
// the call itself instead of being carried by the task until someone awaits it.
QCoro::Task<QByteArray> failingPdf(QString message)
{
    throw StateError(message);
    co_return QByteArray();
}

} // namespace

class TestPdfPreviewDialog : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingPrintService> m_printer;
    std::unique_ptr<QWidget> m_window;
    // Counts how often the dialog asks for the document, to show that printing reuses the bytes
    // and that a dropped request never asks.
    int m_producerCalls = 0;

    // The count rises when the returned function is called, not when it is made. The bytes are
    // captured by value because callers may pass the PDF of a temporary document.
    PdfProducer countingProducer(const QByteArray &pdf)
    {
        return [this, pdf](QPageLayout format) {
            ++m_producerCalls;
            return readyPdf(pdf)(format);
        };
    }

    Running showReceipt(const PrintedDocument &document)
    {
        return start(AppPdfPreviewDialog::show(countingProducer(document.pdf), m_window.get(), document.documentName,
                                               document.pageFormat, document.title));
    }

private Q_SLOTS:
    // Test mode moves the standard paths to separate locations, away from the user's own settings
    // and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_printer = std::make_shared<RecordingPrintService>();
        PrintService::setCurrent(m_printer);
        m_window = std::make_unique<QWidget>();
        // Tests that do not bring their own window expect a 900 x 720 preview, which follows from
        // this size.
        m_window->resize(1000, 800);
        m_window->show();
        m_producerCalls = 0;
    }

    void cleanup()
    {
        // Cleared before the release so that no later job is held while the test is wound up.
        m_printer->holdJobs = false;
        // Has to come before the reject calls: a dialog that is printing ignores reject(), and the
        // wait below would then time out.
        m_printer->release();
        for (PdfPreviewDialog *dialog : visiblePreviews())
            dialog->reject();
        // The next test may start only when the preview is really over, since a request made while
        // one is open is silently dropped.
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        m_window.reset();
        PrintService::setCurrent(nullptr);
    }

    // The rule is nine tenths of the window, kept within 760 to 1240 wide and 620 to 900 high,
    // each side on its own. For 1500 x 500 that gives 1350 x 450, which becomes 1240 x 620.
    void sizeFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("dialog");
        QTest::newRow("lower bounds") << QSize(700, 600) << QSize(760, 620);
        QTest::newRow("upper bounds") << QSize(2000, 1200) << QSize(1240, 900);
        QTest::newRow("nine tenths") << QSize(1000, 800) << QSize(900, 720);
        QTest::newRow("mixed") << QSize(1500, 500) << QSize(1240, 620);
    }
    void sizeFollowsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, dialog);
        QCOMPARE(PdfPreviewDialog::sizeFor(window), dialog);
    }

    // Opened from a small dialog over the main window (the checkout's confirmation is 500 wide),
    // the preview is sized and centred from the main window, and stays above the dialog.
    void sizeComesFromTheMainWindowNotTheDialog()
    {
        auto *confirmation = new QDialog(m_window.get());
        confirmation->resize(500, 420);
        confirmation->show();
        auto *button = new QPushButton(u"Cetak Kwitansi"_s, confirmation);
        const PrintedDocument document = sampleReceipt();
        // The button is passed as the parent, which makes the dialog find both its owner, the
        // confirmation, and the main window that sets its size.
        Running running = start(AppPdfPreviewDialog::show(readyPdf(document.pdf), button, document.documentName,
                                                          document.pageFormat, document.title));
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        QCOMPARE(dialog->size(), PdfPreviewDialog::sizeFor(m_window->size()));
        QCOMPARE(dialog->size(), QSize(900, 720));
        // A few pixels of slack, since centring in whole pixels rounds.
        QVERIFY((dialog->geometry().center() - m_window->geometry().center()).manhattanLength() <= 4);
        QCOMPARE(dialog->parentWidget(), confirmation);
        dialog->reject();
        // The confirmation is the preview's parent, so the preview has to end before it is
        // deleted.
        QTRY_VERIFY(running.finished());
        delete confirmation;
    }

    void onePreviewAtATime()
    {
        const PrintedDocument document = sampleReceipt();
        Running first = showReceipt(document);
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        QCOMPARE(dialog->size(), QSize(900, 720));
        // Modality keeps the user from the window below while the preview is open.
        QVERIFY(dialog->isModal());
        QCOMPARE(child<QLabel>(dialog, "previewTitle")->text(), u"Preview Kwitansi · KW/2025/03/0001"_s);
        QCOMPARE(child<QLabel>(dialog, "previewHint")->text(), idleHint);
        QCOMPARE(child<QAbstractButton>(dialog, "closeButton")->toolTip(), u"Tutup preview"_s);
        QVERIFY(AppPdfPreviewDialog::isOpen());

        // A second request while the first is open is dropped at once.
        Running second = showReceipt(document);
        // Checked without waiting: the second show has to return before its first suspension, and
        // as a success rather than an error.
        QVERIFY(second.finished());
        QVERIFY(second.result->ok());
        QCOMPARE(visiblePreviews().size(), 1);
        QVERIFY(!first.finished());

        child<QAbstractButton>(dialog, "closeButton")->click();
        QTRY_VERIFY(first.finished());
        QVERIFY(first.result->ok());
        QVERIFY(!AppPdfPreviewDialog::isOpen());

        // Closed previews leave the way free for the next one.
        Running third = showReceipt(document);
        QTRY_VERIFY(visiblePreview());
        visiblePreview()->reject();
        QTRY_VERIFY(third.finished());
        // Three requests but two productions: the first and the third. The dropped one never
        // reached its producer.
        QCOMPARE(m_producerCalls, 2);
    }

    void printsOncePerClickWithTheSameBytes()
    {
        const PrintedDocument document = sampleReceipt();
        Running running = showReceipt(document);
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        // The bytes arrive through a coroutine, so a visible dialog does not yet mean there is
        // something to print.
        QTRY_VERIFY(!dialog->pdf().isEmpty());
        auto *print = child<QAbstractButton>(dialog, "printButton");
        auto *close = child<QAbstractButton>(dialog, "closeButton");
        QVERIFY(print->isEnabled());
        QCOMPARE(print->text(), u"Cetak"_s);

        // Keeps the job unfinished, so the printing state lasts long enough to be examined.
        m_printer->holdJobs = true;
        print->click();
        // A second click, even one that reaches the button before it is redrawn.
        print->click();
        // click() does nothing on a disabled button, while emitting the signal directly skips that
        // check. This way the handler has to refuse a second job by itself.
        Q_EMIT print->clicked();
        QCOMPARE(m_printer->jobs.size(), 1);
        QCOMPARE(m_printer->waiting(), 1);

        // A reference into the recorder's list, to be used only until the next job is added, which
        // may move the elements.
        const RecordingPrintService::Job &job = m_printer->jobs.first();
        QCOMPARE(job.job.pdf, document.pdf);
        // The slashes of the receipt number KW/2025/03/0001 become dashes, since they cannot stand
        // in a file name.
        QCOMPARE(job.job.jobName, u"Kwitansi_KW-2025-03-0001.pdf"_s);
        QVERIFY(job.job.pageFormat.fullRect(QPageLayout::Point) == document.pageFormat.fullRect(QPageLayout::Point));
        // The preview, not the main window, is handed over as parent, so a print dialog would open
        // above it.
        QCOMPARE(job.parent.data(), dialog);

        // Printing: no closing, a busy button and the warning hint.
        QVERIFY(dialog->isPrinting());
        QVERIFY(!print->isEnabled());
        QCOMPARE(print->text(), u"Memproses..."_s);
        QVERIFY(!close->isEnabled());
        QCOMPARE(child<QLabel>(dialog, "previewHint")->text(), printingHint);
        // Three ways to close: reject(), the close event and the Escape key. Each has to be
        // ignored, otherwise the dialog would vanish under a running job.
        dialog->reject();
        dialog->close();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(!running.finished());

        m_printer->release();
        // The dialog's coroutine resumes after the release, so the idle state is waited for and
        // not expected at once.
        QTRY_VERIFY(!dialog->isPrinting());
        QVERIFY(print->isEnabled());
        QVERIFY(close->isEnabled());
        QCOMPARE(print->text(), u"Cetak"_s);
        QCOMPARE(child<QLabel>(dialog, "previewHint")->text(), idleHint);

        // Printing again hands over the same bytes; the document is not produced again.
        m_printer->holdJobs = false;
        print->click();
        QTRY_COMPARE(m_printer->jobs.size(), 2);
        QCOMPARE(m_printer->jobs.at(1).job.pdf, document.pdf);
        QCOMPARE(m_producerCalls, 1);

        close->click();
        QTRY_VERIFY(running.finished());
    }

    void printerFailureIsShownAndTheDialogStays()
    {
        Running running = showReceipt(sampleReceipt());
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        QTRY_VERIFY(!dialog->pdf().isEmpty());
        // Set before the click, because the recorder has to fail the job this click creates.
        m_printer->failure = u"Printer tidak terhubung"_s;
        child<QAbstractButton>(dialog, "printButton")->click();
        QTRY_VERIFY(!dialog->isPrinting());
        QWidget *notice = child<QWidget>(dialog, "notice");
        QVERIFY(notice);
        QCOMPARE(notice->accessibleName(), u"Gagal membuka printer: Printer tidak terhubung"_s);
        QVERIFY(dialog->isVisible());
        QVERIFY(child<QAbstractButton>(dialog, "printButton")->isEnabled());

        // The user may try again.
        m_printer->failure.reset();
        child<QAbstractButton>(dialog, "printButton")->click();
        // Two jobs, because the recorder also lists the one that failed.
        QTRY_COMPARE(m_printer->jobs.size(), 2);
        dialog->reject();
        QTRY_VERIFY(running.finished());
    }

    // The producer's error is shown inside the dialog and not passed on: show() still ends as a
    // success once the user closes it, and with no document the print button stays disabled.
    void failingProducerShowsItsErrorAndCloses()
    {
        Running running = start(AppPdfPreviewDialog::show(
            [](QPageLayout) { return failingPdf(u"Data dokumen rusak"_s); }, m_window.get(), u"x.pdf"_s,
            TransactionPrinting::a4PageFormat(), u"Preview Invoice · X"_s));
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        QTRY_VERIFY(child<QLabel>(dialog, "previewMessage")->isVisible());
        QVERIFY(child<QLabel>(dialog, "previewMessage")->text().contains(u"Data dokumen rusak"_s));
        QVERIFY(!child<QAbstractButton>(dialog, "printButton")->isEnabled());
        child<QAbstractButton>(dialog, "closeButton")->click();
        QTRY_VERIFY(running.finished());
        QVERIFY(running.result->ok());
        QVERIFY(m_printer->jobs.isEmpty());
    }

    void windowGoneEndsThePreview()
    {
        Running running = showReceipt(sampleReceipt());
        QTRY_VERIFY(visiblePreview());
        // Destroying the window destroys the preview as its child without any reject(). The
        // waiting coroutine must end all the same, and the mark that a preview is open must be
        // cleared, or no later one could open.
        m_window.reset();
        QTRY_VERIFY(running.finished());
        QVERIFY(!AppPdfPreviewDialog::isOpen());

        m_window = std::make_unique<QWidget>();
        m_window->resize(700, 600);
        m_window->show();
        Running again = showReceipt(sampleReceipt());
        QTRY_VERIFY(visiblePreview());
        // Nine tenths of 700 x 600 is 630 x 540, below both lower bounds, so the size is raised to
        // 760 x 620.
        QCOMPARE(visiblePreview()->size(), QSize(760, 620));
        visiblePreview()->reject();
        QTRY_VERIFY(again.finished());
    }

    void printerGetsTheSamePagesAtItsResolution()
    {
        const PrintedDocument document = sampleReceipt(u"cicilan-jatuh-tempo"_s);
        QCOMPARE(document.pageCount, 2);
        QTemporaryDir dir;

        int gaps = 0;
        // A start page of 0 prints the whole document; a positive one limits the job to the range,
        // with pages counted from 1.
        const auto printTo = [&](const QString &path, int from, int to) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setResolution(300);
            printer.setPageLayout(document.pageFormat);
            // Puts the origin at the corner of the sheet instead of the margins, so the document's
            // page is not shifted or shrunk by them.
            printer.setFullPage(true);
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            // Between pages the window gets its turn (the printing service repaints there).
            QtPrintService::renderPages(document.pdf, printer, [&gaps] { ++gaps; });
        };
        const auto read = [](const QString &path) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        };

        const QString all = dir.filePath(u"all.pdf"_s);
        printTo(all, 0, 0);
        const QByteArray printed = read(all);
        const PdfText pages = readPdf(printed);
        QCOMPARE(pages.pageCount(), 2);
        // The callback runs between pages and not after the last one, so two pages give one call.
        QCOMPARE(gaps, 1);
        // Sizes in points: 269.29 x 382.68 is a sheet of 95 x 135 mm (95 / 25.4 * 72 = 269.29).
        // One point of tolerance covers the rounding.
        for (const QSizeF &size : pages.pageSizes)
            QVERIFY(qAbs(size.width() - 269.29) < 1 && qAbs(size.height() - 382.68) < 1);

        // The printed page looks like the document's page. Printers round custom sheets to whole
        // points, so the copy may sit up to a pixel or two off; anything beyond that (a seam, a
        // wrong scale, a missing line) leaves a large difference at every offset.
        const auto render = [](const QByteArray &pdf, int page) {
            QBuffer buffer;
            buffer.setData(pdf);
            buffer.open(QIODevice::ReadOnly);
            // Declared after the buffer it reads from, so it is destroyed first.
            QPdfDocument doc(nullptr);
            doc.load(&buffer);
            // About two pixels per point: 269.29 x 382.68 points doubled is roughly 539 x 765.
            QImage image(540, 766, QImage::Format_RGB32);
            // Rendered pages can be transparent where nothing is drawn; on white, both versions
            // get the same background.
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.drawImage(0, 0, doc.render(page, image.size()));
            painter.end();
            return image.convertToFormat(QImage::Format_Grayscale8);
        };
        // Sums the grey differences of a against b shifted by dx and dy; 0 means identical within
        // the compared area.
        const auto differenceAt = [](const QImage &a, const QImage &b, int dx, int dy) {
            qint64 sum = 0;
            // The border of 4 pixels keeps the shifted reads inside the image. With 766 rows, y
            // ends at 761 and a shift of 4 reads row 765, the last one; a larger shift would need
            // a wider border.
            for (int y = 4; y < a.height() - 4; ++y) {
                const uchar *rowA = a.constScanLine(y);
                const uchar *rowB = b.constScanLine(y + dy);
                for (int x = 4; x < a.width() - 4; ++x)
                    sum += qAbs(int(rowA[x]) - int(rowB[x + dx]));
            }
            return sum;
        };
        for (int page = 0; page < 2; ++page) {
            const QImage original = render(document.pdf, page);
            const QImage copy = render(printed, page);
            qint64 best = std::numeric_limits<qint64>::max();
            // Tries all 25 offsets and keeps the smallest difference, so a small shift of the
            // whole page is forgiven but a local fault is not.
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx)
                    best = std::min(best, differenceAt(original, copy, dx, dy));
            }
            // For scale: the document against itself moved by 4 pixels (2 points).
            const qint64 misprint = differenceAt(original, original, 0, 4);
            // The limit is relative because the sum grows with the amount of ink: a sparse page
            // gets a lower limit than a full one.
            QVERIFY2(best < misprint / 3, qPrintable(u"%1 against %2"_s.arg(best).arg(misprint)));
        }

        const QString second = dir.filePath(u"second.pdf"_s);
        printTo(second, 2, 2);
        QCOMPARE(readPdf(read(second)).pageCount(), 1);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"x.pdf"_s));
        // Unreadable bytes have to raise an error instead of quietly printing nothing.
        QVERIFY_THROWS_EXCEPTION(StateError, QtPrintService::renderPages("not a pdf", printer));
    }

    void qtPrintServiceOpensThePrintDialog()
    {
        // Accepting the system print dialog prints the pages; cancelling prints nothing. The
        // dialog is finished by hand with a PDF file as the printer.
        const PrintedDocument document = sampleReceipt(u"cicilan-jatuh-tempo"_s);
        QTemporaryDir dir;
        for (const bool accept : {false, true}) {
            const QString path = dir.filePath(accept ? u"accepted.pdf"_s : u"cancelled.pdf"_s);
            QtPrintService service;
            PrintJob job{document.pdf, document.documentName, document.pageFormat};
            Running printing = start(service.print(m_window.get(), job));
            QPrintDialog *dialog = nullptr;
            // The dialog appears some time after the call, so the search is repeated on each try;
            // the extra parentheses make the assignment part of the condition.
            QTRY_VERIFY((dialog = m_window->findChild<QPrintDialog *>()) && dialog->isVisible());
            QCOMPARE(dialog->printer()->docName(), u"Kwitansi_KW-2025-03-0002.pdf"_s);
            // The page count comes from the PDF, so the user cannot choose pages beyond its end.
            QCOMPARE(dialog->maxPage(), 2);
            // The output has to be redirected before done(), because accepting starts the printing
            // with whatever the printer is set to.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(path);
            dialog->printer()->setResolution(100);
            dialog->done(accept ? QDialog::Accepted : QDialog::Rejected);
            QTRY_VERIFY(printing.finished());
            QVERIFY(printing.result->ok());
            // Cancelling also ends as a success, so the file is what tells the two cases apart.
            QCOMPARE(QFile::exists(path), accept);
        }
        QFile printed(dir.filePath(u"accepted.pdf"_s));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(readPdf(printed.readAll()).pageCount(), 2);
    }

    void receiptAndInvoiceGoThroughThePreview()
    {
        const QJsonObject records = sample(u"lunas-dengan-kembalian"_s);
        const QJsonObject invoice = records.value(u"invoice"_s).toObject();
        const QJsonObject payment = records.value(u"payment"_s).toObject();

        Running receipt = start(TransactionPrinting::printReceipt(m_window.get(), invoice, payment));
        QTRY_VERIFY(visiblePreview());
        PdfPreviewDialog *dialog = visiblePreview();
        QCOMPARE(dialog->windowTitle(), u"Preview Kwitansi · KW/2025/03/0001"_s);
        QTRY_VERIFY(!dialog->pdf().isEmpty());
        child<QAbstractButton>(dialog, "printButton")->click();
        QTRY_COMPARE(m_printer->jobs.size(), 1);
        QCOMPARE(m_printer->jobs.first().job.jobName, u"Kwitansi_KW-2025-03-0001.pdf"_s);
        QCOMPARE(readPdf(m_printer->jobs.first().job.pdf).pageCount(), 1);
        child<QAbstractButton>(dialog, "closeButton")->click();
        // The receipt's preview has to be over before the invoice is requested, or that request
        // would be dropped.
        QTRY_VERIFY(receipt.finished());
        QVERIFY(receipt.result->ok());

        Running bill = start(TransactionPrinting::printInvoice(m_window.get(), invoice));
        QTRY_VERIFY(visiblePreview());
        dialog = visiblePreview();
        QCOMPARE(dialog->windowTitle(), u"Preview Invoice · INV/2025/03/0001"_s);
        QTRY_VERIFY(!dialog->pdf().isEmpty());
        child<QAbstractButton>(dialog, "printButton")->click();
        QTRY_COMPARE(m_printer->jobs.size(), 2);
        const PrintJob &job = m_printer->jobs.at(1).job;
        QCOMPARE(job.jobName, u"invoice-INV-2025-03-0001.pdf"_s);
        // The invoice brings its own page format, A4 with 20 mm margins, which must reach the
        // printer unchanged. The margin is rounded because unit conversion can leave a fraction.
        QCOMPARE(job.pageFormat.pageSize().id(), QPageSize::A4);
        QCOMPARE(qRound(job.pageFormat.margins(QPageLayout::Millimeter).left()), 20);
        dialog->reject();
        QTRY_VERIFY(bill.finished());
    }

    void refusalsAndGoneScreensOpenNothing()
    {
        QJsonObject payment = sample(u"lunas-dengan-kembalian"_s).value(u"payment"_s).toObject();
        // Makes the payment contradict itself, so the receipt is refused with an error before any
        // dialog opens.
        payment[u"change_amount"_s] = 10000;
        TaskResult<void> refused = runTask(TransactionPrinting::printReceipt(m_window.get(), {}, payment));
        QVERIFY(refused.finished);
        const auto error = failureAs<StateError>(refused);
        QVERIFY(error);
        QVERIFY(error->message().startsWith(u"Riwayat kas pada pembayaran ini tidak konsisten."_s));
        QVERIFY(visiblePreviews().isEmpty());

        const QJsonObject invoice = sample(u"cicilan-jatuh-tempo"_s).value(u"invoice"_s).toObject();
        // A null window stands for a screen that has closed in the meantime. That is no error: the
        // task ends normally and opens nothing.
        TaskResult<void> gone = runTask(TransactionPrinting::printInvoice(nullptr, invoice));
        QVERIFY(gone.ok());
        QVERIFY(visiblePreviews().isEmpty());
        QVERIFY(!AppPdfPreviewDialog::isOpen());
    }
};

// Creates the QApplication the widgets need. The moc file is included below because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestPdfPreviewDialog)
#include "test_pdf_preview_dialog.moc"
