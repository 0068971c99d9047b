#pragma once

#include <QJsonObject>

// Checks on a payment record as the portal returns it, used by the documents to refuse to
// print cash figures that do not add up. Change exists only for cash, so only a payment made
// purely in cash may carry money received that differs from the amount paid, and then the
// money received must equal the amount plus the change.
class PaymentIntegrity
{
public:
    PaymentIntegrity() = delete;

    // True when the payment names at least one method and every method is cash.
    static bool isCashOnly(const QJsonObject &payment);

    // True when a cash-only payment that records both the money received and the change has
    // received - amount - change off by more than 0.02 rupiah. Non-cash and mixed payments, and
    // records without those figures, are never judged.
    static bool hasInconsistentCashAmounts(const QJsonObject &payment, double amount, double change,
                                           double received);

    // An amount in whole cents. The tolerances of these checks are judged in cents, each figure
    // rounded on its own as it was typed or stored: 400000.02 - 300000 - 100000 is 0.0200000000186
    // in binary floating point, which a plain comparison would take for more than two cents.
    static double cents(double amount);
};
