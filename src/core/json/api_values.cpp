/*
 * Turns loosely typed JSON values into a flag, a whole number, a decimal number or a calendar day.
 * The readers look at the JSON type first where it matters and fall back to reading text, through
 * valueText for flags and days and through apiNumber for decimals. Whatever cannot be read ends in
 * a default or an empty optional, and nothing is kept between calls.
 */
#include "core/json/api_values.h"

#include "core/api/api_number.h"
#include "core/format/format.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole numbers beyond this are not counts or identifiers the portal sends.
constexpr double wholeLimit = 9.0e15;

std::optional<qint64> integerPart(double number)
{
    // Checked before the cast below, because converting NaN, infinity or a double outside the
    // range of qint64 is undefined in C++.
    if (!std::isfinite(number) || std::fabs(number) >= wholeLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

} // namespace

bool apiBool(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    const QString word = valueText(value).trimmed().toLower();
    return word == u"1"_s || word == u"true"_s || word == u"yes"_s || word == u"y"_s || word == u"on"_s;
}

qint64 apiInt(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble())
        return integerPart(value.toDouble()).value_or(fallback);
    if (!value.isString())
        return fallback;
    const QString text = value.toString().trimmed();
    bool whole = false;
    // Tried before the decimal reading because a double holds every whole number exactly only up
    // to 2^53, so a longer identifier could lose its last digits.
    const qint64 number = text.toLongLong(&whole);
    if (whole)
        return number;
    const std::optional<double> decimal = apiNumber(QJsonValue(text));
    return decimal ? integerPart(*decimal).value_or(fallback) : fallback;
}

double apiDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0.0;
    if (!value.isString())
        return 0.0;
    return apiNumber(value).value_or(0.0);
}

std::optional<QDate> dateOnly(const QJsonValue &value)
{
    const QString text = valueText(value).trimmed();
    if (text.isEmpty() || text == u"-"_s)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
