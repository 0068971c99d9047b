#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>

// Lenient readers for the portal's records. The portal sends numbers as numbers or numeric
// texts and leaves keys out or sets them to null at will; every reader here accepts any value
// and falls back to a default instead of failing.
//
// Fallback chains: the first key whose value is present and not null is taken, and only that
// value is read. A present but empty value therefore stops the chain and reads as the default;
// later keys are consulted only when the earlier ones are absent or null.

// One key of one record, so that a chain may continue from one record into another
// (a payment's amount, else the invoice's).
struct RecordKey
{
    const QJsonObject &record;
    QString key;
};

// True when the value is neither absent nor null.
bool isPresent(const QJsonValue &value);

// The first present, non-null value of the chain; undefined when there is none.
QJsonValue firstPresent(const QJsonObject &record, std::initializer_list<QString> keys);
QJsonValue firstPresent(std::initializer_list<RecordKey> chain);

// Any value as trimmed text: texts as they are, whole numbers without a fraction, booleans as
// "true"/"false", lists and records as compact JSON. Absent and null give an empty text.
QString plainText(const QJsonValue &value);

// Text reading: absent, null or blank gives the fallback, anything else its trimmed text.
QString readText(const QJsonValue &value, const QString &fallback = QStringLiteral("-"));
QString readText(const QJsonObject &record, std::initializer_list<QString> keys,
                 const QString &fallback = QStringLiteral("-"));
QString readText(std::initializer_list<RecordKey> chain, const QString &fallback = QStringLiteral("-"));

// Number reading: numbers as they are, other values parsed from their text as a decimal
// number; absent, null or unparseable gives 0.
double readNumber(const QJsonValue &value);
double readNumber(const QJsonObject &record, std::initializer_list<QString> keys);
double readNumber(std::initializer_list<RecordKey> chain);

// The records of a list value; entries that are not records are skipped and a value that is
// not a list gives no records.
QList<QJsonObject> readRecords(const QJsonValue &value);
