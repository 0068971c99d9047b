/*
 * Decides from a payment record whether it was paid purely in cash and, if so, whether its money
 * figures add up. Method codes are gathered first, and one code that is not a cash word ends the
 * check. The amounts come from the caller; the record itself is asked only for its methods and for
 * whether the received and change figures are there.
 */
#include "documents/payment_integrity.h"

#include "core/json/record_read.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList methodCodes(const QJsonObject &payment)
{
    QStringList codes;
    const QJsonValue parts = payment.value(u"parts"_s);
    // A non-empty parts array decides alone; the text keys below are then not read.
    if (parts.isArray() && !parts.toArray().isEmpty()) {
        for (const QJsonValue &part : parts.toArray()) {
            if (!part.isObject())
                continue;
            codes.append(plainText(part.toObject().value(u"method"_s)).toUpper());
        }
        return codes;
    }

    const QJsonValue method = firstPresent(payment, {u"methods"_s, u"method"_s, u"payment_method"_s});
    if (!isPresent(method))
        return codes;
    // "cash, tunai" gives CASH and TUNAI. Empty pieces are kept, so "CASH+" also gives an empty
    // code and is not cash only.
    static const QRegularExpression separators(u"[+,/]"_s);
    const QStringList pieces = plainText(method).toUpper().split(separators);
    for (const QString &piece : pieces)
        codes.append(piece.trimmed());
    return codes;
}

} // namespace

bool PaymentIntegrity::isCashOnly(const QJsonObject &payment)
{
    const QStringList codes = methodCodes(payment);
    if (codes.isEmpty())
        return false;
    for (const QString &code : codes) {
        if (code != u"CASH"_s && code != u"TUNAI"_s)
            return false;
    }
    return true;
}

bool PaymentIntegrity::hasInconsistentCashAmounts(const QJsonObject &payment, double amount, double change,
                                                  double received)
{
    if (!isCashOnly(payment))
        return false;
    if (!isPresent(payment.value(u"amount_received"_s)) && !isPresent(payment.value(u"received_amount"_s)))
        return false;
    if (!isPresent(payment.value(u"change_amount"_s)))
        return false;
    // Received 400000.02 for 300000 with change 100000 gives 40000002 - 30000000 - 10000000 = 2,
    // which still passes.
    return std::fabs(cents(received) - cents(amount) - cents(change)) > 2.0;
}

double PaymentIntegrity::cents(double amount)
{
    // Whole cents stay exact in a double far beyond any clinic's amounts.
    return std::round(amount * 100.0);
}
