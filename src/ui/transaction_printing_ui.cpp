/*
 * Each entry point builds its document first, then awaits one shared coroutine that opens the
 * preview over the calling widget if that still exists.
 */
#include "ui/transaction_printing_ui.h"

#include "documents/transaction_printing.h"
#include "ui/pdf_preview_dialog.h"

#include <QPointer>
#include <QWidget>

namespace {

QCoro::Task<void> preview(QPointer<QWidget> screen, PrintedDocument document)
{
    if (!screen)
        co_return;
    co_await AppPdfPreviewDialog::show(readyPdf(document.pdf), screen, document.documentName, document.pageFormat,
                                       document.title);
}

} // namespace

namespace TransactionPrinting {

QCoro::Task<void> printReceipt(QWidget *context, QJsonObject invoice, QJsonObject payment)
{
    // A guarded pointer turns null when the widget is destroyed, so preview() sees a vanished
    // screen as null instead of a dangling address.
    QPointer<QWidget> screen(context);
    PrintedDocument document = buildReceipt(invoice, payment);
    co_await preview(screen, std::move(document));
}

QCoro::Task<void> printInvoice(QWidget *context, QJsonObject invoice)
{
    QPointer<QWidget> screen(context);
    PrintedDocument document = buildInvoice(invoice);
    co_await preview(screen, std::move(document));
}

} // namespace TransactionPrinting
