#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The rules by which the billing pages read an invoice record: whether it is an installment,
// its due state, the values of its row in the invoice list, and which payment a receipt is
// printed for. Shared by the invoice list, the payment and detail dialogs and the history.
namespace Billing {

// Amounts at or below this count as nothing: a balance of Rp 0,004 is settled.
inline constexpr double tolerance = 0.005;

inline const QString UnpaidView = QStringLiteral("unpaid");
inline const QString PaidView = QStringLiteral("paid");

// Whether an invoice is paid in installments: by its type ("transaction_type", "checkout_type",
// "billing_type", the first one present), else by "is_installment", else by more than one payment.
bool isPaidInstallment(const QJsonObject &invoice);

// The due state shown under a due date: "" without a date, "LUNAS" without a balance, else
// "TERLAMBAT n HARI" after the date, "JATUH TEMPO HARI INI" on it and "H-n" before it.
QString dueStateLabel(const QJsonValue &due, const QJsonValue &balance, const QDate &today = QDate::currentDate());
// Whether a due state calls for action now (drawn red): overdue, or due today.
bool isPressingDueState(const QString &label);

// The balance ("outstanding_amount").
double balanceOf(const QJsonObject &invoice);
// The lower-cased "status".
QString statusOf(const QJsonObject &invoice);
// A receipt exists when a payment was counted, or the portal says so.
bool hasReceipt(const QJsonObject &invoice);
// A payment may be taken when the session may take payments, a balance is left and the invoice
// is not paid, cancelled or void.
bool canPay(const QJsonObject &invoice, bool mayTakePayments);
// "Jenis": the portal's type upper-cased as sent; without one, "CICILAN" or "LUNAS" by the rules.
QString typeLabel(const QJsonObject &invoice);
// "Harga Layanan": the gross amount when there is one, else the total.
double servicePrice(const QJsonObject &invoice);
// The due date text of the detail: "-" without "due_at", else the date and its due state.
QString dueText(const QJsonObject &invoice, const QDate &today = QDate::currentDate());

// A number to copy ("No. Invoice", "No. Transaksi"): the trimmed text; empty when it is blank or
// "-", so nothing is copied.
QString copyableNumber(const QJsonValue &value);

// The payment of the latest receipt of an invoice detail: its first payment, or, for an invoice
// settled without one (a benefit or a voucher), a record made up from the invoice.
QJsonObject latestReceiptPayment(const QJsonObject &detail);
// The payment to confirm after posting: the detail's payment with the posted transaction
// number, else the detail's first payment, else the posted record itself.
QJsonObject postedPaymentIn(const QJsonObject &detail, const QJsonObject &posted);
// The payment of a history row's receipt: the detail's payment with the row's transaction number,
// else its first payment, else a record made up from the row.
QJsonObject transactionReceiptPayment(const QJsonObject &detail, const QJsonObject &transaction);

} // namespace Billing
