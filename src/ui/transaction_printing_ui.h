#pragma once

#include <QJsonObject>

#include <QCoroTask>

class QWidget;

// The documents' way to the screen: build the PDF from the portal's records, then show it in
// the preview, from which the user prints. Both complete when the preview has been closed, or
// right after building when the calling screen is gone by then. A refusal of the documents
// (StateError) or a missing font is raised to the caller, which shows its message.
namespace TransactionPrinting {

QCoro::Task<void> printReceipt(QWidget *context, QJsonObject invoice, QJsonObject payment);
QCoro::Task<void> printInvoice(QWidget *context, QJsonObject invoice);

} // namespace TransactionPrinting
