#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// The money of one payment on an open invoice, without widgets: the methods, the calculator that
// splits what was received into the part that goes into the invoice and the change, and the
// checks made before the payment is posted.
namespace Billing {

inline const QString CashMethod = QStringLiteral("CASH");

// "CASH", "TRANSFER", "QRIS", "DEBIT", "CREDIT", "OTHER", in the order of the choice lists.
const QStringList &paymentMethods();

// One part of the payment as typed.
struct PaymentLine
{
    QString method;
    QString amount;
};

struct PaymentCalculation
{
    double received = 0;  // every positive amount typed ("Uang diterima")
    double applied = 0;   // what goes into the invoice ("Masuk ke tagihan")
    double change = 0;    // handed back, from cash only ("Kembalian")
    double remaining = 0; // the balance after this payment ("Sisa tagihan")
    QString error;        // the first rule the parts break; empty when none
};

// Splits the parts against the balance, in order: cash covers what is left and gives the rest
// back as change; any other method may not exceed what is left; a part after the balance is
// covered is refused. Amounts are read as typed (Indonesian or plain form).
PaymentCalculation paymentCalculation(const QList<PaymentLine> &lines, double balance);

// The refusal of a payment before it is sent, in the order the dialog checks: an amount of 0 or
// less, a broken calculator rule, nothing going into the invoice. Empty when it may be sent.
QString paymentRefusal(const QList<PaymentLine> &lines, double balance);

// The "payments" of the posting: method and amount as typed (not the applied parts: the portal
// settles the change itself).
QJsonArray postedParts(const QList<PaymentLine> &lines);

// The first amount offered: the whole balance, cents included ("150000", "100.000,45"), so that
// taking it as offered settles the invoice instead of leaving its cents open.
QString startAmount(double balance);
// "Uang diterima 1" for cash, else "Nominal bayar 1".
QString amountLabel(const QString &method, int number);

} // namespace Billing
