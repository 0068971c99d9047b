#include "ui/print_service.h"

#include "core/state_error.h"
#include "ui/dialog_await.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace {

std::shared_ptr<PrintService> &currentService()
{
    static std::shared_ptr<PrintService> service;
    return service;
}

// Text and the logo print sharp at 300 dpi; an A4 page at 600 dpi takes four times the memory
// and half a second or more to render, which a long shift report pays once per page.
constexpr int maxRenderDpi = 300;

// Waits for QtPdf to finish reading bytes that are all in memory.
void loadBytes(QPdfDocument &document, QBuffer &buffer, const QByteArray &pdf)
{
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    const QDeadlineTimer deadline(10000);
    while (document.status() == QPdfDocument::Status::Loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

int pageCount(const QByteArray &pdf)
{
    QBuffer buffer;
    QPdfDocument document(nullptr);
    loadBytes(document, buffer, pdf);
    return document.status() == QPdfDocument::Status::Ready ? document.pageCount() : 0;
}

} // namespace

PrintService::~PrintService() = default;

std::shared_ptr<PrintService> PrintService::current()
{
    std::shared_ptr<PrintService> &service = currentService();
    if (!service)
        service = std::make_shared<QtPrintService>();
    return service;
}

void PrintService::setCurrent(std::shared_ptr<PrintService> service)
{
    currentService() = std::move(service);
}

QCoro::Task<void> QtPrintService::print(QWidget *parent, PrintJob job)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(job.jobName);
    printer->setPageLayout(job.pageFormat);
    // The document carries its own margins; the printer draws it onto the whole sheet.
    printer->setFullPage(true);

    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), parent);
    dialog->setWindowTitle(u"Cetak "_s + job.jobName);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (const int pages = pageCount(job.pdf); pages > 0)
        dialog->setMinMax(1, pages);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    // Rendering runs on the window's thread: between pages the window repaints and the busy
    // indicator turns, while clicks and keys wait (the preview is locked while printing).
    renderPages(job.pdf, *printer, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void QtPrintService::renderPages(const QByteArray &pdf, QPrinter &printer, const std::function<void()> &betweenPages)
{
    QBuffer buffer;
    QPdfDocument document(nullptr);
    loadBytes(document, buffer, pdf);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw StateError(u"Dokumen PDF tidak dapat dibaca untuk dicetak."_s);

    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage() - 1, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        throw StateError(u"Printer tidak dapat digunakan."_s);
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            if (betweenPages)
                betweenPages();
            printer.newPage();
        }
        // The sheet was set up with the document's own page format. The page is rendered in one
        // piece (QtPdf 6.4 shifts pages rendered in clipped bands by a pixel or
        // two, which shows as seams), at the printer's resolution up to 300 dpi (see above).
        // The page keeps its own size in points (the printer rounds custom sheets to whole
        // points), drawn from the sheet's top left corner.
        const QSizeF target = document.pagePointSize(page) * (printer.resolution() / 72.0);
        const double scale = std::min(1.0, double(maxRenderDpi) / std::max(1, printer.resolution()));
        const QSize pixels = (target * scale).toSize();
        QImage onPaper(pixels, QImage::Format_RGB32);
        onPaper.fill(Qt::white);
        {
            QPainter paper(&onPaper);
            paper.drawImage(0, 0, document.render(page, pixels));
        }
        painter.drawImage(QRectF(QPointF(0, 0), target), onPaper);
    }
    painter.end();
}
