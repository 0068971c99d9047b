#pragma once

#include "core/format/format.h"

#include "pages/cashier/cashier_logic.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

// The payment half of the counter without widgets: the methods, the split of what the cashier
// received into what goes to the bill and the change, the rules that keep a single line in step
// with the transaction type and the quote, and the checks made before a checkout is sent.
namespace Cashier {

inline const QString FullPayment = QStringLiteral("LUNAS");
inline const QString Installment = QStringLiteral("CICILAN");
inline const QString CashMethod = QStringLiteral("CASH");

struct PaymentMethod
{
    QString code;
    QString label;
};

// The six methods in the order of the method list.
const QList<PaymentMethod> &paymentMethods();
// The label of a method code; the code itself when it is unknown.
QString paymentMethodLabel(const QString &code);

struct PaymentCalculation
{
    double received = 0;  // every positive line amount as typed ("Uang diterima")
    double applied = 0;   // what goes to the bill ("Masuk pembayaran")
    double change = 0;    // handed back, from cash lines only ("Kembalian")
    double remaining = 0; // still owed ("Sisa" / "Kurang")
    QString error;        // the first rule the lines break; empty when none
};

// Splits the lines against the total, line by line in order: change only for cash, a non-cash
// line never above what is still owed, no line once the bill is covered. Only the first broken
// rule is reported; amounts are read with parseAmount.
PaymentCalculation paymentCalculation(const QList<PaymentPart> &lines, double total);

// The refusal of a checkout by its type, checked in this order: a broken line rule, a full
// payment that does not cover the total, an installment that pays everything. Empty when the
// checkout may be sent.
QString checkoutRefusal(const QString &type, const PaymentCalculation &calculation, double total);

// The "payments" of a checkout body: method and amount as typed (a cash line carries what was
// received, change included), only the lines whose amount is above 0.
QJsonArray checkoutPayments(const QList<PaymentPart> &lines);

// The total written into a single line so that it reads back exactly (see exactAmountText):
// rounding a fractional total to whole rupiah would put it above what is owed, which the checkout
// then refuses for a non-cash line.
inline QString totalAsAmount(double total)
{
    return exactAmountText(total);
}

// Rupiah as the counter shows them (see idrExact): a total with a fraction is not shown rounded
// beside the exact amount that a QRIS line carries.
inline QString rupiahText(double amount)
{
    return idrExact(amount);
}

// Change this large is more likely a typing slip (one zero too many) than money handed back:
// above the bill itself and above Rp 1.000.000. The checkout asks before it sends such a sale.
inline constexpr double ChangeConfirmationFloor = 1000000;
bool changeNeedsConfirmation(const PaymentCalculation &calculation, double total);

// Picking a type: on a single line with a quote (its total given), a full payment fills an empty
// non-cash line with the total, and an installment empties a line that would pay everything (an
// installment may not start fully paid).
void applyTransactionType(QList<PaymentPart> &lines, const QString &type, std::optional<double> quotedTotal);

// A new method for a line: switching to cash empties the amount (cash waits for what is really
// received); a single empty non-cash line of a full payment is filled with the quoted total.
void applyMethodChange(QList<PaymentPart> &lines, qsizetype line, const QString &method, const QString &type,
                       std::optional<double> quotedTotal);

// Adds a transfer line (a cash line when there is none); false once there are MaxPaymentLines.
bool addPaymentLine(QList<PaymentPart> &lines);
// Removes a line; the last remaining line stays. False when nothing was removed.
bool removePaymentLine(QList<PaymentPart> &lines, qsizetype line);

} // namespace Cashier
