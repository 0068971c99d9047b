/*
 * Turns loosely typed JSON values into Qt types, and dates into texts and back, without keeping
 * any state. number() does the numeric parsing that integer() builds on, and text() feeds dayOf().
 * Unusable input gives a default or an invalid date, not an error.
 */
#include "portal_json.h"

#include <QTimeZone>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace portaljson {

QString text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 9e15 a double holds whole numbers exactly, so the cast loses nothing: 12.0 becomes
        // "12", while 2.5 goes to the general format below.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return {};
    }
}

double number(const QJsonValue &value, double fallback)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return fallback;
}

qint64 integer(const QJsonValue &value, qint64 fallback)
{
    // NaN marks unusable input, which keeps it apart from a real 0; "12.7" gives 12 and "-12.7"
    // gives -12.
    const double d = number(value, std::nan(""));
    if (std::isnan(d) || std::abs(d) > 9e15)
        return fallback;
    return static_cast<qint64>(std::trunc(d));
}

bool boolean(const QJsonValue &value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString word = value.toString().trimmed().toLower();
        // A word outside this list gives false, not the fallback.
        return word == u"1"_s || word == u"true"_s || word == u"yes"_s || word == u"y"_s || word == u"on"_s;
    }
    return fallback;
}

QString dateText(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString dateTimeText(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QDate dayOf(const QJsonValue &value)
{
    // A date-time text is cut to its ten date characters, since the format must match the whole
    // text.
    return QDate::fromString(text(value).trimmed().left(10), u"yyyy-MM-dd"_s);
}

QString timestamp(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromTimestamp(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace portaljson
