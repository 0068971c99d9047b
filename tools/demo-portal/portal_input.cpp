/*
 * Turns loosely typed JSON values into checked C++ values, or throws a 422 PortalError whose
 * message names the field by its label. Numbers may come as JSON numbers or as text; numberOf maps
 * both to a double, with NaN for what cannot be read, and the callers' range checks reject that.
 * What a missing value means differs by function: a fallback, nullopt, an empty result or a
 * refusal.
 */
#include "portal_input.h"

#include "portal_http.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace portalinput {

namespace {

// Never returns, which is why flag can end in a call to it without a return value.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

// The number of a number or numeric text; NaN for anything else.
double numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : std::nan("");
    }
    return std::nan("");
}

QString grouped(qint64 number)
{
    // The sign is set aside so that it is not counted as a digit. Dots go in from the right:
    // 1234567 becomes "1234.567", then "1.234.567".
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return number < 0 ? u'-' + digits : digits;
}

} // namespace

bool isBlank(const QJsonValue &value)
{
    // Zero, false and an empty array are not blank; they count as given values.
    return value.isUndefined() || value.isNull() || (value.isString() && value.toString().trimmed().isEmpty());
}

QString text(const QJsonValue &value, const QString &label, int maxLength)
{
    QString result;
    if (value.isUndefined() || value.isNull())
        return result;
    // Text is returned untrimmed, and its length is measured that way too. A number is written
    // with up to 15 significant digits, so 0.1 reads "0.1".
    if (value.isString())
        result = value.toString();
    else if (value.isDouble() && std::isfinite(value.toDouble()))
        result = QString::number(value.toDouble(), 'g', 15);
    else
        refuse(u"invalid_type"_s, u"%1 harus berupa teks."_s.arg(label));
    if (result.size() > maxLength)
        refuse(u"text_too_long"_s, u"%1 paling banyak %2 karakter."_s.arg(label, grouped(maxLength)));
    return result;
}

qint64 whole(const QJsonValue &value, const QString &label, qint64 min, qint64 max, std::optional<qint64> fallback,
             const QString &code)
{
    // The fallback is returned without a range check. When there is none, a blank value turns into
    // NaN below and is refused.
    if (isBlank(value) && fallback)
        return *fallback;
    const double number = numberOf(value);
    // Compared as doubles before any conversion, so that no value outside the range is ever cast.
    if (!std::isfinite(number) || number != std::trunc(number) || number < static_cast<double>(min) ||
        number > static_cast<double>(max))
        refuse(code,
               u"%1 harus berupa bilangan bulat dari %2 sampai %3."_s.arg(label, grouped(min), grouped(max)));
    return static_cast<qint64>(number);
}

std::optional<double> amount(const QJsonValue &value, const QString &label, const QString &code)
{
    if (isBlank(value))
        return std::nullopt;
    const double number = numberOf(value);
    // The finite test is needed because NaN compares false with both bounds and would slip
    // through. Fractions are accepted, and nullopt above keeps "not given" apart from 0.
    if (!std::isfinite(number) || number < 0 || number > maxAmount)
        refuse(code, u"%1 harus berupa angka dari 0 sampai Rp 10.000.000.000."_s.arg(label));
    return number;
}

std::optional<double> percent(const QJsonValue &value, const QString &label)
{
    if (isBlank(value))
        return std::nullopt;
    const double number = numberOf(value);
    if (!std::isfinite(number) || number < 0 || number > 100)
        refuse(u"invalid_discount"_s, u"%1 harus berupa angka dari 0 sampai 100."_s.arg(label));
    return number;
}

bool flag(const QJsonValue &value, const QString &label, bool fallback)
{
    if (isBlank(value))
        return fallback;
    if (value.isBool())
        return value.toBool();
    // Numbers other than 0 and 1 fall through to the refusal; they are not read as true.
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
        return value.toDouble() == 1;
    if (value.isString()) {
        const QString word = value.toString().trimmed().toLower();
        if (word == u"1"_s || word == u"true"_s || word == u"yes"_s || word == u"y"_s || word == u"on"_s)
            return true;
        if (word == u"0"_s || word == u"false"_s || word == u"no"_s || word == u"n"_s || word == u"off"_s)
            return false;
    }
    refuse(u"invalid_type"_s, u"%1 harus bernilai ya atau tidak."_s.arg(label));
}

QJsonArray list(const QJsonValue &value, const QString &label)
{
    // A missing list is an empty one, but a blank string is refused. The elements are not checked
    // here.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        refuse(u"invalid_type"_s, u"%1 harus berupa daftar."_s.arg(label));
    return value.toArray();
}

QJsonObject object(const QJsonValue &value, const QString &label)
{
    // Unlike list, this has no default: a missing or null value is refused.
    if (!value.isObject())
        refuse(u"invalid_type"_s, u"Setiap %1 harus berupa objek."_s.arg(label));
    return value.toObject();
}

} // namespace portalinput
