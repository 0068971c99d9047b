#pragma once

#include <QCoroTask>
#include <QJsonObject>

class QWidget;

// The shift close report's way to the screen: build the PDF from the report record, then show
// it in the preview, from which the user prints. Completes when the preview has been closed, or
// right after building when the calling screen is gone by then (the document is dropped). A
// missing font (StateError) is raised to the caller, which shows its message.
namespace CashierShiftPrinting {

QCoro::Task<void> printCloseReport(QWidget *context, QJsonObject report);

} // namespace CashierShiftPrinting
