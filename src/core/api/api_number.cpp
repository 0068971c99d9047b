#include "core/api/api_number.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

std::optional<double> apiNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;

    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only plain decimal and exponent literals count; words such as "inf" or "nan" that a
    // lenient parser would accept are not amounts.
    static const QRegularExpression literal(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    if (!literal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}
