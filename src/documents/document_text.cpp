/*
 * Turns date-time text into the day-first forms the documents print, with Indonesian month names
 * where months are spelled out, and makes text usable as a file name. The functions that take date
 * text go through readMoment, which accepts the whole string or nothing. parseMoment and timeOfDay
 * pass a refusal on as an empty optional, while receiptDateTime and receiptDate print the trimmed
 * text as it came. Accepted values are held in UTC, so text with a non-zero offset prints its UTC
 * clock time, not the one written.
 */
#include "documents/document_text.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t *const longMonths[] = {u"Januari", u"Februari", u"Maret",     u"April",   u"Mei",      u"Juni",
                                      u"Juli",    u"Agustus",  u"September", u"Oktober", u"November", u"Desember"};
const char16_t *const shortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                       u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

// hasTime tells a bare date, whose 00:00 is only filler, from text that really says midnight;
// timeOfDay relies on it to give no time for the former.
struct Moment
{
    QDateTime at;
    bool hasTime = false;
};

// The ISO 8601 forms the portal writes, matched whole: a date, or a date and a time of day
// (hours and minutes, optional seconds and fraction) with an optional "Z" or offset. Anything
// else ("2025-03-10 14:30:00 WIB", "2025/03/10", "2025-03-10 25:61") is no moment: Qt's own
// reader would take the date in front and invent the time 00:00.
std::optional<Moment> readMoment(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only the first blank becomes "T", so "2025-03-10 14:30" fits the pattern while text with a
    // further blank still fails it.
    const qsizetype space = text.indexOf(u' ');
    if (space >= 0)
        text[space] = u'T';

    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})"
        u"(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only counts digits, so "2025-02-30" gets this far and is refused by the calendar
    // check.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (!match.hasCaptured(4))
        return Moment{QDateTime(date, QTime(0, 0), QTimeZone::utc()), false};

    // The fraction is cut to three digits, not rounded, and padded on the right: "5" gives 500 ms
    // and "1239" gives 123 ms.
    const int milliseconds = match.hasCaptured(7) ? match.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0, milliseconds);
    if (!time.isValid())
        return std::nullopt;

    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        // No zone: the time as written. It is kept in a UTC value so that the computer's own zone
        // can neither shift it nor reject it (a time that daylight saving skips there is still
        // the time the portal wrote).
        return Moment{QDateTime(date, time, QTimeZone::utc()), true};
    }
    if (zone == u"Z"_s)
        return Moment{QDateTime(date, time, QTimeZone::utc()), true};
    // With the colon gone, "+07:00" and "+0700" read alike, and a bare "+07" is three characters
    // long, which is how missing minutes are recognised.
    const QString digits = QString(zone).remove(u':');
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    // "+07:00" gives 25200 seconds, so 14:30 is stored as 07:30. The date can move too: 03:00
    // becomes 20:00 of the day before.
    const int offset = (zone.startsWith(u'-') ? -1 : 1) * (hours * 3600 + minutes * 60);
    return Moment{QDateTime(date, time, QTimeZone(offset)).toUTC(), true};
}

} // namespace

namespace DocumentText {

std::optional<QDateTime> parseMoment(const QString &raw)
{
    const std::optional<Moment> moment = readMoment(raw);
    if (!moment)
        return std::nullopt;
    return moment->at;
}

std::optional<QTime> timeOfDay(const QString &text)
{
    const std::optional<Moment> moment = readMoment(text);
    if (!moment || !moment->hasTime)
        return std::nullopt;
    return moment->at.time();
}

QString receiptDateTime(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return twoDigits(d.day()) + u'/' + twoDigits(d.month()) + u'/' + QString::number(d.year()) + u' '
        + twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

QString receiptDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"-"_s;
    const auto moment = parseMoment(trimmed);
    return moment ? receiptDateTime(*moment) : trimmed;
}

QString receiptDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"-"_s;
    const auto moment = parseMoment(trimmed);
    if (!moment)
        return trimmed;
    const QDate d = moment->date();
    return twoDigits(d.day()) + u'/' + twoDigits(d.month()) + u'/' + QString::number(d.year());
}

QString longDate(const QDate &date)
{
    if (!date.isValid())
        return u"-"_s;
    // The check above keeps the index within the table, since a valid date has a month from 1 to
    // 12.
    return twoDigits(date.day()) + u' ' + QString::fromUtf16(longMonths[date.month() - 1]) + u' '
        + QString::number(date.year());
}

QString mediumDate(const QDate &date)
{
    if (!date.isValid())
        return u"-"_s;
    return twoDigits(date.day()) + u' ' + QString::fromUtf16(shortMonths[date.month() - 1]) + u' '
        + QString::number(date.year());
}

QString shortDateTime(const QDateTime &moment)
{
    return mediumDate(moment.date()) + u' ' + twoDigits(moment.time().hour()) + u':'
        + twoDigits(moment.time().minute());
}

QString safeFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Letters outside ASCII are replaced as well, because names are judged by UTF-16 unit:
        // "INV/01 A" becomes "INV-01-A".
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_' || u == u'.';
        out += keep ? c : QChar(u'-');
    }
    // Each unit is kept or replaced, never dropped, so only empty input gets the fallback name;
    // "//" gives "--".
    return out.isEmpty() ? u"dokumen"_s : out;
}

} // namespace DocumentText
