#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

// The billing endpoints that the invoice list, its dialogs and the transaction history share.
// Each request hands back the answer's "data" object (empty when the answer has none) or raises
// the request's ApiException.
namespace Billing {

inline const QString paymentsPath = QStringLiteral("/api/v1/ms/payments.php");
inline const QString invoicesPath = QStringLiteral("/api/v1/ms/invoices.php");
// Rows per page of the paged lists.
inline constexpr int pageLimit = 20;

// One page of the invoice list: category "unpaid" or "paid", the search text, the page from 1.
QCoro::Task<QJsonObject> invoicePage(ApiClient api, QString category, QString search, int page);
// The invoice with its items and payments (latest first).
QCoro::Task<QJsonObject> invoiceDetail(ApiClient api, qint64 invoiceId);
// One page of the transaction history, newest first.
QCoro::Task<QJsonObject> transactionsPage(ApiClient api, QString search, int page);
// Posts a payment on an invoice under the employee's open cashier shift; the key makes a resend
// of the same payment come back with the first answer instead of a second payment.
QCoro::Task<QJsonObject> postInvoicePayment(ApiClient api, QJsonObject body, QString idempotencyKey);
// Creates an invoice by hand.
// A save sent again after a lost answer carries the same key, so that the portal answers with the
// invoice it made instead of making a second one.
QCoro::Task<QJsonObject> createInvoice(ApiClient api, QJsonObject body, QString idempotencyKey);

} // namespace Billing
