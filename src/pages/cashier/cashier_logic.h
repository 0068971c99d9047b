#pragma once

#include "core/api/json_body.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The cashier's arithmetic-free rules, apart from the widgets so that they are tested alone: the
// cart, the body of a quote or checkout, the readers of typed numbers and of the portal's
// settings. Prices, discounts, vouchers, points and SKTM reductions are the portal's; nothing
// here computes them.
namespace Cashier {

inline constexpr int MaxPaymentLines = 5;

// One service of the transaction. The quantity never goes below 1.
struct CartLine
{
    QJsonObject service;
    int quantity = 1;

    // The catalogue's "base_price": a number or numeric text, else 0.
    double price() const;
    double gross() const { return price() * quantity; }
};

// One payment line: a method code ("CASH", "QRIS", ...) and the amount as typed.
struct PaymentPart
{
    QString method = QStringLiteral("CASH");
    QString amount;

    bool operator==(const PaymentPart &) const = default;
};

// A service's "id" as text, so that 7 and "7" name the same service.
QString serviceKey(const QJsonObject &service);

// Adds one of the service: one more on the first line of the same service, else a new line
// with quantity 1. Returns the index of the line that changed.
qsizetype addService(QList<CartLine> &cart, const QJsonObject &service);

// Sum of the lines' gross, the figure shown before the portal has quoted.
double cartGross(const QList<CartLine> &cart);

// The catalogue entries whose name, code and type label (joined by spaces) contain the trimmed
// query, ignoring case; an empty query keeps the whole catalogue in its order.
QList<QJsonObject> filterServices(const QList<QJsonObject> &services, const QString &query);

// The names of the services that the patient's SKTM certificates cover: each once, in the order
// first met, without blanks.
QStringList sktmServiceNames(const QJsonValue &certificates);

// Points typed by the cashier: every character but the digits 0-9 is dropped ("1.000" is
// 1000); nothing left, or more than fits, gives 0.
qint64 digitsOnly(const QString &input);

// The portal's loosely typed integer: a number gives its integer part, a text its integer or
// the integer part of its decimal number; anything else the fallback.
qint64 asInt(const QJsonValue &value, qint64 fallback = 0);

// YYYY-MM-DD with zero padding.
QString ymd(const QDate &date);

// What the cashier has entered, as the page holds it when a quote or checkout is sent.
struct SaleForm
{
    QString noRm;
    QString patientName;
    QList<CartLine> cart;
    QString discountPercent;
    QString discountAmount;
    QString voucherCode;
    QString pointsRedeem;
    QString transactionType = QStringLiteral("LUNAS");
    std::optional<QDate> dueDate;
    QString shiftCode;
    QString notes;
};

// The body of a quote or a checkout ("action" is "quote" or "checkout"; a checkout adds its
// payments afterwards). Amounts typed in Indonesian or plain form are read with parseAmount.
QJsonObject salePayload(const QString &action, const SaleForm &form);
// The sale payload as it goes out: its keys in the portal's documented order, items and payments
// with their keys in order too (QJsonObject alone would sort them).
JsonBody orderedSaleBody(const QJsonObject &payload);

// The portal's cashier settings as the settings dialog starts from them.
struct PointSettings
{
    bool enabled = false;
    QString value;
    QString basis;
    QString earn;
    QString transactionPrefix;
    QString transactionDigits;

    static PointSettings fromSettings(const QJsonObject &settings);
    // The body of the "settings" action, its keys in the portal's documented order.
    JsonBody body() const;
};

// Whether the cashier may redeem points: the settings' "points_enabled" reads as 1.
bool pointsEnabled(const QJsonObject &settings);

} // namespace Cashier
