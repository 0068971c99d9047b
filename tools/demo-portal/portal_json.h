#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

// Lenient readers for request bodies and stored records: the program sends numbers as numbers or
// as texts, and the portal must accept both.
namespace portaljson {

// Text of a value; numbers without a needless fraction; empty for null, absent, lists and maps.
QString text(const QJsonValue &value);
// Whole number of a number or numeric text; the fallback otherwise.
qint64 integer(const QJsonValue &value, qint64 fallback = 0);
// Number of a number or numeric text (dot as the decimal point); the fallback otherwise.
double number(const QJsonValue &value, double fallback = 0);
// true/false, non-zero numbers, and the words "1", "true", "yes", "y", "on".
bool boolean(const QJsonValue &value, bool fallback = false);

// Date and time texts of the records: "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" in local time.
QString dateText(const QDate &date);
QString dateTimeText(const QDateTime &dateTime);
// The calendar day of a record's date or date-time text; invalid when it is not one.
QDate dayOf(const QJsonValue &value);

// Timestamps of the portal's own bookkeeping (locks, sessions): ISO 8601 in UTC.
QString timestamp(const QDateTime &dateTime);
QDateTime fromTimestamp(const QString &text);

} // namespace portaljson
