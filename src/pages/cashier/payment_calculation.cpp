/*
 * Works out how a list of payment lines settles a bill and which rules it breaks.
 * paymentCalculation turns the typed lines and a total into one result, which checkoutRefusal and
 * changeNeedsConfirmation then judge against the same total, while checkoutPayments reads the
 * lines again for the request body. The functions that apply a type or a method, or add or remove
 * a line, change the caller's list in place, so a calculation made before them is out of date.
 */
#include "pages/cashier/payment_calculation.h"

#include "core/format/format.h"

#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Cashier {

namespace {

// Below this a bill counts as covered, and a non-cash line may exceed what is owed by it.
constexpr double coveredTolerance = 0.005;
// A full payment may fall short, and an installment may come close to the total, by one cent.
// These rules are checked in whole cents: what the cashier types has at most two decimals, while
// 150000 - 149999.99 is 0.0100000000093 in binary floating point, which would make a payment of
// exactly one cent less than the total fail.
constexpr qint64 typeToleranceCents = 1;

qint64 inCents(double amount)
{
    return std::llround(amount * 100.0);
}

// "applied is at least total - 0.01": the line or lines would settle the bill.
bool paysEverything(double applied, double total)
{
    // For a total of 150000 the bound is 15000000 - 1 cents: 149999.99 pays everything, 149999.98
    // does not.
    return inCents(applied) >= inCents(total) - typeToleranceCents;
}

} // namespace

const QList<PaymentMethod> &paymentMethods()
{
    static const QList<PaymentMethod> methods{
        {u"CASH"_s, u"Cash / Tunai"_s}, {u"QRIS"_s, u"QRIS"_s},           {u"TRANSFER"_s, u"Transfer Bank"_s},
        {u"DEBIT"_s, u"Kartu Debit"_s}, {u"CREDIT"_s, u"Kartu Kredit"_s}, {u"OTHER"_s, u"Lainnya"_s},
    };
    return methods;
}

QString paymentMethodLabel(const QString &code)
{
    for (const PaymentMethod &method : paymentMethods()) {
        if (method.code == code)
            return method.label;
    }
    return code;
}

PaymentCalculation paymentCalculation(const QList<PaymentPart> &lines, double total)
{
    PaymentCalculation result;
    result.remaining = std::max(total, 0.0);
    for (const PaymentPart &line : lines) {
        const double amount = parseAmount(line.amount);
        // Written as a negation so that NaN is skipped too, along with zero and negative amounts.
        if (!(amount > 0))
            continue;
        result.received += amount;
        // Money on a line after the bill is covered counts as received only, neither applied nor
        // change, so with an error set received can exceed applied plus change.
        if (result.remaining <= coveredTolerance) {
            if (result.error.isEmpty())
                result.error =
                    u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;
            continue;
        }
        const double part = std::min(amount, result.remaining);
        if (line.method == CashMethod) {
            result.applied += part;
            result.change += amount - part;
        } else {
            // With 450000 owed, a QRIS line of 500000 sets the error but still applies 450000; the
            // excess does not become change.
            if (amount > result.remaining + coveredTolerance && result.error.isEmpty())
                result.error = u"Nominal "_s + line.method +
                               u" melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s;
            result.applied += part;
        }
        // Total 450000 with QRIS 100000, then CASH 500000: the cash line meets 350000 still owed,
        // gives 150000 change and brings applied to 450000.
        result.remaining = std::max(total - result.applied, 0.0);
    }
    return result;
}

QString checkoutRefusal(const QString &type, const PaymentCalculation &calculation, double total)
{
    if (!calculation.error.isEmpty())
        return calculation.error;
    // On a total of 150000, 149999.99 leaves one cent and passes; 149999.98 leaves two and is
    // refused.
    if (type == FullPayment && inCents(calculation.remaining) > typeToleranceCents)
        return u"Transaksi Lunas masih kurang "_s + rupiahText(calculation.remaining) + u"."_s;
    if (type == Installment && paysEverything(calculation.applied, total))
        return u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s;
    return {};
}

QJsonArray checkoutPayments(const QList<PaymentPart> &lines)
{
    QJsonArray payments;
    for (const PaymentPart &line : lines) {
        const double amount = parseAmount(line.amount);
        if (amount > 0)
            payments.append(QJsonObject{{u"method"_s, line.method}, {u"amount"_s, amount}});
    }
    return payments;
}

bool changeNeedsConfirmation(const PaymentCalculation &calculation, double total)
{
    // A bill of 150000 paid with 2000000 gives 1850000 change and asks; a bill of 1500000 paid
    // with 2600000 gives 1100000, less than the bill, and does not.
    return calculation.change > total && calculation.change > ChangeConfirmationFloor;
}

void applyTransactionType(QList<PaymentPart> &lines, const QString &type, std::optional<double> quotedTotal)
{
    if (lines.size() != 1 || !quotedTotal)
        return;
    PaymentPart &line = lines.first();
    if (type == FullPayment) {
        if (line.method != CashMethod && line.amount.trimmed().isEmpty())
            line.amount = totalAsAmount(*quotedTotal);
    } else if (type == Installment) {
        if (paysEverything(parseAmount(line.amount), *quotedTotal))
            line.amount.clear();
    }
}

void applyMethodChange(QList<PaymentPart> &lines, qsizetype line, const QString &method, const QString &type,
                       std::optional<double> quotedTotal)
{
    if (line < 0 || line >= lines.size())
        return;
    PaymentPart &part = lines[line];
    // Choosing cash on a line that is already cash keeps what was typed.
    if (method == CashMethod && part.method != CashMethod)
        part.amount.clear();
    part.method = method;
    if (method != CashMethod && part.amount.trimmed().isEmpty() && lines.size() == 1 && type == FullPayment &&
        quotedTotal)
        part.amount = totalAsAmount(*quotedTotal);
}

bool addPaymentLine(QList<PaymentPart> &lines)
{
    if (lines.size() >= MaxPaymentLines)
        return false;
    lines.append(PaymentPart{lines.isEmpty() ? CashMethod : u"TRANSFER"_s, QString()});
    return true;
}

bool removePaymentLine(QList<PaymentPart> &lines, qsizetype line)
{
    if (lines.size() < 2 || line < 0 || line >= lines.size())
        return false;
    lines.removeAt(line);
    return true;
}

} // namespace Cashier
