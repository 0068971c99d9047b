#pragma once

#include <QDate>
#include <QJsonValue>

#include <optional>

// The lenient readers of the billing records (invoices, payments, transactions). The portal
// sends flags as booleans, numbers or words, and counts and amounts as numbers or numeric texts;
// these readers never fail and fall back to a default instead.

// True for true, for any number but 0, and for the words "1", "true", "yes", "y" and "on" (any
// case, blanks around them ignored); false for everything else, absent included.
bool apiBool(const QJsonValue &value);

// A number's integer part; a text read as a whole number, or else as a decimal number whose
// integer part is taken ("12.9" gives 12). Anything else, absent, infinite or too large for a
// whole number, gives the fallback.
qint64 apiInt(const QJsonValue &value, qint64 fallback = 0);

// A number as it is; a text read as a decimal number (dot as the decimal point). Absent or
// unreadable gives 0.
double apiDouble(const QJsonValue &value);

// The calendar day of a date or date-time text ("2025-03-14", "2025-03-14 10:22:05"): its first
// ten characters read as YYYY-MM-DD. Blank, "-" or unreadable gives no date.
std::optional<QDate> dateOnly(const QJsonValue &value);
