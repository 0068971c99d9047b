/*
 * Shows a PDF in a modal window and sends the same bytes to a print service.
 * AppPdfPreviewDialog::show() admits one preview at a time, builds the dialog and waits until it
 * closes. The dialog's constructor starts produce(), which fetches the bytes and loads them into
 * the view; print() later hands those bytes on. Both are coroutines that may resume after the
 * dialog is gone, so they check a QPointer before touching members again. updateView() derives the
 * buttons, hint and shown page from the state members and must follow a change to them.
 */
#include "ui/pdf_preview_dialog.h"

#include "core/api/api_exception.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/theme.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

bool previewOpen = false;

constexpr Icons::Code pdfIcon = 0xe415; // picture_as_pdf

QCoro::Task<QByteArray> bytesOf(QByteArray pdf)
{
    co_return pdf;
}

const QString idleHint = u"Periksa hasil terlebih dahulu, kemudian klik Cetak satu kali."_s;
const QString printingHint = u"Dialog printer sedang diproses. Hindari menekan tombol cetak berulang kali."_s;

} // namespace

PdfProducer readyPdf(QByteArray pdf)
{
    // The lambda is not a coroutine itself: it copies its capture into the frame of bytesOf(), so
    // the task stays valid even when the std::function is destroyed first.
    return [pdf](QPageLayout) { return bytesOf(pdf); };
}

PdfPreviewDialog::PdfPreviewDialog(PdfProducer producer, const QString &documentName, const QPageLayout &pageFormat,
                                   const QString &title, std::shared_ptr<PrintService> printService, QWidget *parent)
    : QDialog(parent)
    , m_documentName(documentName)
    , m_pageFormat(pageFormat)
    , m_printService(std::move(printService))
{
    setObjectName(u"pdfPreviewDialog"_s);
    setWindowTitle(title);
    setModal(true);

    auto *header = new QFrame(this);
    header->setObjectName(u"previewHeader"_s);
    header->setStyleSheet(u"#previewHeader { background: %1; border: none; border-bottom: 1px solid %2; }"_s.arg(
        Theme::Surface.name(), Theme::Ink.name()));
    auto *icon = new Icons::IconLabel(pdfIcon, 28, Theme::Ink, header);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(u"previewTitle"_s);
    titleLabel->setFont(Theme::body(18, 600));
    m_hint = Theme::mutedLabel(idleHint, header);
    m_hint->setObjectName(u"previewHint"_s);
    m_hint->setWordWrap(true);
    m_printButton = new BusyButton(u"Cetak"_s, Icons::Print, u"Memproses..."_s, header);
    m_printButton->setObjectName(u"printButton"_s);
    m_closeButton = Theme::iconButton(Icons::Close, u"Tutup preview"_s, header);
    m_closeButton->setObjectName(u"closeButton"_s);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(titleLabel);
    titles->addWidget(m_hint);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 14, 14, 14);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(icon, 0, Qt::AlignVCenter);
    headerLayout->addLayout(titles, 1);
    headerLayout->addWidget(m_printButton, 0, Qt::AlignVCenter);
    headerLayout->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(u"pdfView"_s);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    // A narrow receipt shows whole; an A4 page fills the width.
    const QSizeF page = pageFormat.fullRect(QPageLayout::Point).size();
    // The page width is in points: 80 mm paper is about 227 and fits in view, A4 is about 595 and
    // fits to width.
    m_view->setZoomMode(page.width() < 400 ? QPdfView::ZoomMode::FitInView : QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(16);
    m_message = new QLabel(this);
    m_message->setObjectName(u"previewMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_message);
    m_pages->addWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_pages, 1);

    // A PDF that QtPdf rejects is reported here, not as an exception in produce(). Clearing m_pdf
    // keeps the print button disabled, and the check on m_error keeps the first message.
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error && m_error.isEmpty()) {
            m_pdf.clear();
            m_error = u"Dokumen PDF tidak dapat ditampilkan."_s;
            updateView();
        }
    });
    connect(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(m_closeButton, &QToolButton::clicked, this, &PdfPreviewDialog::reject);

    updateView();
    // Comes last because a QCoro task starts running at once: with ready bytes, produce() can
    // reach updateView() before this constructor returns, so the widgets and connections must
    // already exist.
    produce(std::move(producer));
}

PdfPreviewDialog::~PdfPreviewDialog()
{
    // The view is deleted after the document (children go in order of creation) and the
    // document reads from the buffer, a member that goes first: detach both before.
    m_view->setDocument(nullptr);
    m_document->close();
}

QSize PdfPreviewDialog::sizeFor(const QSize &windowSize)
{
    // A 1280 by 800 window gives 1152 by 720. The default QSize is -1 by -1, so without a window
    // the lower bounds apply: 760 by 620.
    return {std::clamp(qRound(windowSize.width() * 0.9), 760, 1240),
            std::clamp(qRound(windowSize.height() * 0.9), 620, 900)};
}

void PdfPreviewDialog::reject()
{
    if (m_printing)
        return;
    QDialog::reject();
}

void PdfPreviewDialog::closeEvent(QCloseEvent *event)
{
    if (m_printing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QCoro::Task<void> PdfPreviewDialog::produce(PdfProducer producer)
{
    QPointer self(this);
    QByteArray pdf;
    QString error;
    try {
        pdf = co_await producer(m_pageFormat);
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (!self)
        co_return;

    // Set before the load, because the status handler may run during it, and updateView() shows an
    // error only once this flag is true.
    m_produced = true;
    if (error.isEmpty()) {
        m_pdf = pdf;
        m_buffer.setData(m_pdf);
        m_buffer.open(QIODevice::ReadOnly);
        m_view->setDocument(m_document);
        m_document->load(&m_buffer);
    } else {
        m_pdf.clear();
        m_error = u"Dokumen gagal disiapkan: "_s + error;
    }
    updateView();
    Q_EMIT documentReady();
}

QCoro::Task<void> PdfPreviewDialog::print()
{
    // Drops a call that comes during a job or while there are no bytes to print. The flag is set
    // before the first suspension, so a second click cannot slip in between.
    if (m_printing || m_pdf.isEmpty())
        co_return;
    m_printing = true;
    updateView();

    QPointer self(this);
    // This local copy keeps the service alive across the co_await even if the dialog, and its
    // member with it, is destroyed meanwhile.
    const std::shared_ptr<PrintService> service = m_printService;
    QString failure;
    // Named before the co_await: GCC 12 mishandles a braced temporary inside a co_await
    // expression (its copy in the callee's frame is released twice).
    PrintJob job{m_pdf, m_documentName, m_pageFormat};
    try {
        co_await service->print(this, std::move(job));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // A null string means that nothing was thrown; testing for null rather than empty still
    // reports an exception whose text is empty but not null.
    if (!failure.isNull())
        showNotice(this, u"Gagal membuka printer: "_s + failure);
    m_printing = false;
    updateView();
}

void PdfPreviewDialog::updateView()
{
    m_hint->setText(m_printing ? printingHint : idleHint);
    m_printButton->setBusy(m_printing);
    m_printButton->setEnabled(!m_printing && !m_pdf.isEmpty());
    m_closeButton->setEnabled(!m_printing);
    // The order matters: m_error is also empty before the producer has finished, so without this
    // first test an empty view would show instead of the waiting text.
    if (!m_produced) {
        m_message->setText(u"Menyiapkan dokumen..."_s);
        m_pages->setCurrentWidget(m_message);
    } else if (!m_error.isEmpty()) {
        m_message->setText(m_error);
        m_pages->setCurrentWidget(m_message);
    } else {
        m_pages->setCurrentWidget(m_view);
    }
}

QCoro::Task<void> AppPdfPreviewDialog::show(PdfProducer producer, QWidget *context, QString documentName,
                                            QPageLayout pageFormat, QString title)
{
    // No suspension lies between this test and setting the flag, so two requests on the window's
    // thread cannot both pass.
    if (previewOpen)
        co_return;
    previewOpen = true;
    // Cleared however this coroutine ends, by a return or by a failure.
    struct ClearOpenFlag
    {
        ~ClearOpenFlag() { previewOpen = false; }
    } clearOpenFlag;

    // The preview stands over the window it was asked from (a dialog, such as the checkout's
    // confirmation, keeps it above itself), but takes its size from the main window: sized from a
    // 500-pixel confirmation it would open at its minimum.
    QWidget *window = context ? context->window() : nullptr;
    QWidget *mainWindow = window;
    // A dialog's window() is the dialog itself, so each step goes to the parent widget first and
    // then to that widget's window, ending at a window without a parent.
    while (mainWindow && mainWindow->parentWidget())
        mainWindow = mainWindow->parentWidget()->window();
    // The dialog is a child of the window and can be deleted with it during the wait; the QPointer
    // then turns null and deleteLater() is skipped.
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(std::move(producer), documentName, pageFormat, title, PrintService::current(), window);
    if (mainWindow) {
        dialog->resize(PdfPreviewDialog::sizeFor(mainWindow->size()));
        // Puts the two centres on each other: for a 1280 by 720 main window at the origin the
        // dialog is 1152 by 648, and 639 - 575, 359 - 323 places it at 64, 36.
        dialog->move(mainWindow->geometry().center() - dialog->rect().center());
    } else {
        dialog->resize(PdfPreviewDialog::sizeFor({}));
    }
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

bool AppPdfPreviewDialog::isOpen()
{
    return previewOpen;
}
