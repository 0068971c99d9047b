/*
 * Turns a shift report record into a PDF and waits while the preview shows it.
 */
#include "ui/cashier_shift_printing_ui.h"

#include "documents/cashier_shift_printing.h"
#include "ui/pdf_preview_dialog.h"

#include <QPointer>
#include <QWidget>

namespace CashierShiftPrinting {

QCoro::Task<void> printCloseReport(QWidget *context, QJsonObject report)
{
    QPointer<QWidget> screen(context);
    // Runs before the screen check, so a failed build throws even when context is null.
    const PrintedDocument document = buildCloseReport(report);
    if (!screen)
        co_return;
    co_await AppPdfPreviewDialog::show(readyPdf(document.pdf), screen, document.documentName,
                                       document.pageFormat, document.title);
}

} // namespace CashierShiftPrinting
