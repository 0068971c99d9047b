#pragma once

#include "billing_records.h"

#include <QString>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// /api/v1/ms/payments: the invoice work list ("view=billing", open or paid), one invoice with its
// items and payments ("invoice_id"), the transaction history ("view=transactions") and the
// posting of a payment on an open invoice under the employee's open cashier shift.
namespace PaymentsEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context);

// The history, newest first: one row per transaction number (the posted payments, and the
// checkouts recorded without a payment), whose transaction or invoice number, record number,
// patient, methods or cashier contain q.
RecordPage transactionHistory(PortalDatabase &db, const QString &q, int page, int limit);

// The invoice as its detail is read: the record, "items", "payments" (latest first, each with its
// "shift_code" and "parts"), "cashier_shift_code", "discount_amount_total", "opening_paid_amount".
std::optional<QJsonObject> invoiceDetail(PortalDatabase &db, qint64 invoiceId);

inline constexpr int maxIdempotencyKeyLength = 128;

} // namespace PaymentsEndpoint
