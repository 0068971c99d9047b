/*
 * Reads fields out of JSON records whose keys and value types vary. The overloads that take keys
 * first pick one value with firstPresent and then hand it to the single-value reader, so a chain
 * and a lone value follow the same rules. Text and non-numeric values both go through plainText,
 * which makes its handling of each JSON type the base of readText and readNumber alike.
 */
#include "core/json/record_read.h"

#include "core/api/api_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

QJsonValue firstPresent(const QJsonObject &record, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        // For {"a": null, "b": "", "c": "x"} and the keys a, b, c this stops at b and returns the
        // empty text.
        const QJsonValue value = record.value(key);
        if (isPresent(value))
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue firstPresent(std::initializer_list<RecordKey> chain)
{
    for (const RecordKey &link : chain) {
        // A link holds its record by reference, so the records named in a chain must live until
        // the call returns.
        const QJsonValue value = link.record.value(link.key);
        if (isPresent(value))
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString plainText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The finite and size checks keep the cast to qint64 within range. 175000.0 gives
        // "175000", while 1.5 and whole values from 1e15 up take the general form below, which may
        // use an exponent.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // The shortest text that reads back to the same number (no "1.1000000000000001").
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

QString readText(const QJsonValue &value, const QString &fallback)
{
    const QString text = plainText(value);
    // Only an empty text counts as missing: the number 0 reads as "0" and false as "false", not as
    // the fallback.
    return text.isEmpty() ? fallback : text;
}

QString readText(const QJsonObject &record, std::initializer_list<QString> keys, const QString &fallback)
{
    return readText(firstPresent(record, keys), fallback);
}

QString readText(std::initializer_list<RecordKey> chain, const QString &fallback)
{
    return readText(firstPresent(chain), fallback);
}

double readNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0.0;
    if (!isPresent(value))
        return 0.0;
    // Booleans, lists and records arrive here too, as the text plainText makes of them, and give 0
    // when apiNumber finds no number in it.
    return apiNumber(QJsonValue(plainText(value))).value_or(0.0);
}

double readNumber(const QJsonObject &record, std::initializer_list<QString> keys)
{
    return readNumber(firstPresent(record, keys));
}

double readNumber(std::initializer_list<RecordKey> chain)
{
    return readNumber(firstPresent(chain));
}

QList<QJsonObject> readRecords(const QJsonValue &value)
{
    QList<QJsonObject> records;
    if (!value.isArray())
        return records;
    const QJsonArray list = value.toArray();
    records.reserve(list.size());
    for (const QJsonValue &entry : list) {
        // Skipped entries leave no gap, so an index into the result may differ from the index in
        // the JSON list: [{}, null, {}] gives two records.
        if (entry.isObject())
            records.append(entry.toObject());
    }
    return records;
}
