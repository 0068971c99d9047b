/*
 * Splits what was typed for a payment against the open balance, refuses a payment that breaks the
 * rules and builds the parts to post. The refusal screens the amounts first, then runs the same
 * calculation that gives the totals, so both judge by one rule. The functions share no changing
 * state; the typed text is parsed again at each step.
 */
#include "pages/invoices/invoice_payment.h"

#include "core/format/format.h"
#include "pages/invoices/invoice_rules.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Billing {

const QStringList &paymentMethods()
{
    static const QStringList methods{u"CASH"_s, u"TRANSFER"_s, u"QRIS"_s, u"DEBIT"_s, u"CREDIT"_s, u"OTHER"_s};
    return methods;
}

PaymentCalculation paymentCalculation(const QList<PaymentLine> &lines, double balance)
{
    PaymentCalculation result;
    const double owed = std::max(0.0, balance);
    result.remaining = owed;
    for (const PaymentLine &line : lines) {
        const double amount = parseAmount(line.amount);
        if (amount <= 0)
            continue;
        result.received += amount;
        // A part that comes after the balance is covered counts as received only, neither as
        // applied nor as change.
        if (result.remaining <= tolerance) {
            if (result.error.isEmpty())
                result.error = u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;
            continue;
        }
        // With 100000 left, cash of 150000 puts 100000 into the invoice and gives 50000 change.
        // Another method also applies 100000, but sets the error when it exceeds the rest by more
        // than the tolerance.
        const double part = std::min(result.remaining, amount);
        if (line.method == CashMethod) {
            result.change += amount - part;
        } else if (amount > result.remaining + tolerance && result.error.isEmpty()) {
            result.error = u"Nominal "_s + line.method +
                           u" melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s;
        }
        result.applied += part;
        result.remaining = std::max(0.0, owed - result.applied);
    }
    return result;
}

QString paymentRefusal(const QList<PaymentLine> &lines, double balance)
{
    for (const PaymentLine &line : lines) {
        // The calculator skips such amounts silently, so they must be refused here first.
        if (parseAmount(line.amount) <= 0)
            return u"Nominal pembayaran harus lebih dari 0."_s;
    }
    const PaymentCalculation calculation = paymentCalculation(lines, balance);
    if (!calculation.error.isEmpty())
        return calculation.error;
    if (calculation.applied <= tolerance)
        return u"Nominal pembayaran tidak valid."_s;
    return {};
}

QJsonArray postedParts(const QList<PaymentLine> &lines)
{
    QJsonArray parts;
    for (const PaymentLine &line : lines)
        parts.append(QJsonObject{{u"method"_s, line.method}, {u"amount"_s, parseAmount(line.amount)}});
    return parts;
}

QString startAmount(double balance)
{
    return exactAmountText(std::isfinite(balance) ? std::max(0.0, balance) : 0.0);
}

QString amountLabel(const QString &method, int number)
{
    return (method == CashMethod ? u"Uang diterima "_s : u"Nominal bayar "_s) + QString::number(number);
}

} // namespace Billing
