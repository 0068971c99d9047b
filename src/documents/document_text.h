#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Date and name texts shared by the printed documents.
namespace DocumentText {

// Reads a portal date or date-time: trimmed, the first blank taken as the "T" of ISO 8601, a
// time optional. Only the whole ISO form counts; any other text is no moment. A moment written
// with a zone or offset is returned in UTC; one without is kept as written (no conversion to
// local time), also in UTC, so that its date and time read back as written.
std::optional<QDateTime> parseMoment(const QString &text);
// The time of day of a moment that names one; nothing for a date alone or a text that is no
// moment, so that no document invents a time.
std::optional<QTime> timeOfDay(const QString &text);

// "DD/MM/YYYY HH:MM"; an empty text gives "-" and a text that is no date comes back trimmed.
QString receiptDateTime(const QString &text);
QString receiptDateTime(const QDateTime &moment);
// "DD/MM/YYYY" with the same fallbacks.
QString receiptDate(const QString &text);

// "05 Maret 2025".
QString longDate(const QDate &date);
// "05 Mar 2025".
QString mediumDate(const QDate &date);
// "05 Mar 2025 14:03".
QString shortDateTime(const QDateTime &moment);

// Every character that is not an ASCII letter, digit, "-", "_" or "." becomes "-"; an empty
// result becomes "dokumen".
QString safeFileName(const QString &text);

} // namespace DocumentText
