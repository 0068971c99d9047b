#pragma once

#include "billing_records.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class PortalDatabase;

// The money rules of the counter, apart from HTTP so that they can be tested on their own: the
// quote, the split of what the cashier received, the checks of a payment set and the points.
namespace CashierRules {

// Payment method codes in the order in which the cashier lists them.
const QStringList &paymentMethods();
inline constexpr int maxPaymentLines = 5;

double cents(double amount);
// "Rp 1.500.000", "-Rp 1.500": whole rupiah, as the cashier page writes them. Any finite amount is
// written in full, however large; it is never converted to a type it does not fit.
QString rupiah(double amount);

// The clinic's cashier settings with the defaults filled in: "points_enabled" (1 or 0),
// "point_value_rupiah", "earn_basis_rupiah", "earn_points", "transaction_prefix",
// "transaction_digits", "invoice_prefix".
QJsonObject settings(PortalDatabase &db);

// Whether a low-income certificate counts on the given day: status "active", issued on or before
// the day and valid until the day or without an end.
bool isActiveSktm(const QJsonObject &certificate, const QDate &day);

struct QuoteItem
{
    QJsonObject service; // the catalogue record
    qint64 quantity = 1;
};

struct QuoteRequest
{
    QList<QuoteItem> items;
    bool useSktm = true;
    double discountPercent = 0;
    double discountAmount = 0;
    QString voucherCode;
    qint64 pointsRequested = 0;
};

// What the quote depends on besides the request.
struct QuoteFacts
{
    QList<QJsonObject> sktm; // the patient's certificates (inactive ones are skipped)
    QList<QJsonObject> vouchers;
    qint64 pointsBalance = 0;
    QJsonObject settings; // as settings() gives them
    QDate today;
};

struct Quote
{
    QJsonArray items;
    QStringList sktmCodes;
    double grossAmount = 0;
    double sktmDiscount = 0;
    double discountPercent = 0;
    double percentAmount = 0;
    double manualAmount = 0;
    QString voucherCode;
    QString voucherName;
    double voucherAmount = 0;
    qint64 pointsRequested = 0;
    qint64 pointsUsed = 0;
    qint64 pointsBalance = 0;
    double pointValue = 0;
    double pointsAmount = 0;
    double grandTotal = 0;

    double discountTotal() const;
    // The "data" of a quote answer and the "quote" of a checkout answer.
    QJsonObject toJson() const;
};

// The quote, in this order, each step working on what the steps before it left:
//  1. gross: unit price x quantity per line;
//  2. SKTM: per line whose service an active certificate of the patient covers, the largest
//     reduction of those certificates (percent of the line, or an amount per unit), never more
//     than the line; certificates do not add up;
//  3. the manual percent (0 to 100) of what is left;
//  4. the manual amount, at most what is left;
//  5. the voucher: its percent (up to its cap) or amount, at most what is left; its minimum
//     purchase is measured on the gross;
//  6. points: the points asked for, at most the balance and at most the whole points that what is
//     left can take, each worth the settings' point value; none while points are switched off.
// The total is what is left, never below zero. Refused inputs (percent outside 0 to 100, a
// negative amount, an unknown, expired or unmet voucher) raise PortalError 422 with a message.
Quote computeQuote(const QuoteRequest &request, const QuoteFacts &facts);

struct PaymentLine
{
    QString method;
    double amount = 0;
};

// The payment lines of a checkout body ("payments"): at most five, known methods, amounts above
// zero. Raises PortalError 422 otherwise.
QList<PaymentLine> readPaymentLines(const QJsonValue &payments);

struct PaymentSplit
{
    QList<PaymentPart> parts; // what each line brought to the bill, received and gave back
    double received = 0;
    double applied = 0;
    double change = 0;
    double remaining = 0;
    QString error; // the first rule the lines break
};

// Splits what was received into the part applied to the bill and the change, line by line, as
// the cashier page does: change only for cash, a non-cash line never above what is still owed,
// no line after the bill is covered.
PaymentSplit splitPayments(const QList<PaymentLine> &lines, double total);

// Refuses (PortalError 422) a split that breaks a rule or does not fit the type: a full payment
// ("LUNAS") must cover the total, an installment ("CICILAN") must leave something owed.
void checkPayments(const QString &type, const PaymentSplit &split, double total);

// The largest points figure the counter works with; settings and requests are refused beyond it,
// so that no points arithmetic can overflow.
inline constexpr qint64 maxPoints = 1'000'000'000;

// Points earned on an amount paid: whole multiples of the basis times the points per basis, at
// most maxPoints.
qint64 pointsEarned(double paid, const QJsonObject &settings);

} // namespace CashierRules
