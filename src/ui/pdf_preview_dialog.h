#pragma once

#include "ui/print_service.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QPageLayout>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class BusyButton;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QToolButton;

// Produces a document's PDF bytes for a page format. Called once per preview.
using PdfProducer = std::function<QCoro::Task<QByteArray>(QPageLayout)>;

// A producer for bytes that are already built: whatever format is asked, these bytes.
PdfProducer readyPdf(QByteArray pdf);

// The modal window of a preview: the document's pages, and one "Cetak" button that hands the
// same bytes to the print service. While printing, the button shows a spinner and the dialog
// cannot be closed, so repeated clicks cannot start a second job.
class PdfPreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    PdfPreviewDialog(PdfProducer producer, const QString &documentName, const QPageLayout &pageFormat,
                     const QString &title, std::shared_ptr<PrintService> printService, QWidget *parent);
    ~PdfPreviewDialog() override;

    // 0.9 of the window, clamped to 760...1240 by 620...900 logical pixels.
    static QSize sizeFor(const QSize &windowSize);

    bool isPrinting() const { return m_printing; }
    // The produced document; empty until the producer has finished (or when it failed).
    QByteArray pdf() const { return m_pdf; }

    void reject() override;

Q_SIGNALS:
    // The producer has finished; the pages show, or the error does.
    void documentReady();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<void> produce(PdfProducer producer);
    QCoro::Task<void> print();
    void updateView();

    QString m_documentName;
    QPageLayout m_pageFormat;
    std::shared_ptr<PrintService> m_printService;
    QByteArray m_pdf;
    QBuffer m_buffer;
    QString m_error;
    bool m_produced = false;
    bool m_printing = false;

    QLabel *m_hint;
    BusyButton *m_printButton;
    QToolButton *m_closeButton;
    QStackedWidget *m_pages;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QLabel *m_message;
};

// The one way from a finished document to the printer.
class AppPdfPreviewDialog
{
public:
    AppPdfPreviewDialog() = delete;

    // Shows the preview over the context's window and completes when it has been closed. Only
    // one preview is on screen at a time: a request made while one is open returns at once and
    // shows nothing. Failures to show are passed on to the caller.
    static QCoro::Task<void> show(PdfProducer producer, QWidget *context, QString documentName,
                                  QPageLayout pageFormat, QString title);

    static bool isOpen();
};
