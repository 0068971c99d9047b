#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Strict readers of request fields. The program sends numbers as numbers or as numeric texts, so
// both are taken; anything else that does not fit (a word where a number belongs, a fraction
// where a whole number belongs, a value out of range, a text over its length, a list where a text
// belongs) is refused with HTTP 422 and an Indonesian message naming the field, before anything
// is recorded.
namespace portalinput {

// The largest amount of money a request may carry: Rp 10.000.000.000.
inline constexpr double maxAmount = 10'000'000'000.0;
inline constexpr qint64 maxQuantity = 999;
inline constexpr int noteLength = 1000;
inline constexpr int nameLength = 200;
inline constexpr int codeLength = 64;

// Whether the field is absent, null or an empty text.
bool isBlank(const QJsonValue &value);

// A text: absent or null gives the empty text, a number is taken as its text.
QString text(const QJsonValue &value, const QString &label, int maxLength);
// A whole number from min to max; a blank value gives the fallback, or is refused without one.
qint64 whole(const QJsonValue &value, const QString &label, qint64 min, qint64 max,
             std::optional<qint64> fallback = std::nullopt, const QString &code = QStringLiteral("invalid_number"));
// An amount of rupiah from 0 to maxAmount; blank gives nullopt.
std::optional<double> amount(const QJsonValue &value, const QString &label,
                             const QString &code = QStringLiteral("invalid_amount"));
// A percentage from 0 to 100; blank gives nullopt.
std::optional<double> percent(const QJsonValue &value, const QString &label);
// true/false, 0/1 and the words "true", "false", "yes", "no", "on", "off"; blank gives the fallback.
bool flag(const QJsonValue &value, const QString &label, bool fallback);
// A list; absent or null gives an empty list.
QJsonArray list(const QJsonValue &value, const QString &label);
// An object inside a list ("Setiap layanan").
QJsonObject object(const QJsonValue &value, const QString &label);

} // namespace portalinput
