#include "core/format/format.h"

#include "core/api/api_number.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t *const monthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                      u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};

QString groupedDigits(double magnitude)
{
    // Formatting through a fixed-point text keeps values beyond 64-bit integers exact enough
    // and never overflows.
    const QString digits = QString::number(magnitude, 'f', 0);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i - lead) % 3 == 0)
            out += u'.';
        out += digits.at(i);
    }
    return out;
}

// A parsed moment as the portal wrote it: wall time for texts without a zone, UTC otherwise.
// Wall times are kept in a UTC value so that the computer's own zone can neither shift them nor
// reject them (a time that daylight saving skips there is still the time the portal wrote).
std::optional<QDateTime> parseMoment(const QString &raw)
{
    QString text = raw;
    const qsizetype space = text.indexOf(u' ');
    if (space >= 0)
        text[space] = u'T';

    // QDate alone would also take a date followed by anything, so a lone date is matched whole.
    static const QRegularExpression dateOnly(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    if (dateOnly.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        return QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }

    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) {
        if (moment.timeSpec() == Qt::OffsetFromUTC || moment.timeSpec() == Qt::UTC)
            return moment.toUTC();
        return QDateTime(moment.date(), moment.time(), QTimeZone::utc());
    }
    // Read as local time, a skipped wall time is invalid; read the same text as UTC instead. A
    // text that carries a zone already does not parse with a second one.
    const QDateTime wallTime = QDateTime::fromString(text + u'Z', Qt::ISODateWithMs);
    if (wallTime.isValid())
        return wallTime;
    return std::nullopt;
}

QString dateText(const QDateTime &moment)
{
    const QDate d = moment.date();
    return u"%1 %2 %3"_s.arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(monthNames[d.month() - 1]))
        .arg(d.year());
}

} // namespace

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // The shortest text that reads back to the same number: 1.1 rather than
        // 1.1000000000000001, as the API client writes numbers.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return {};
    }
}

QString idr(double value)
{
    double rounded = std::isfinite(value) ? std::round(value) : 0.0;
    if (rounded == 0.0)
        rounded = 0.0; // no "-Rp 0" for values such as -0.4
    const QString digits = groupedDigits(std::fabs(rounded));
    return (rounded < 0 ? u"-Rp "_s : u"Rp "_s) + digits;
}

QString idr(const QJsonValue &value)
{
    if (value.isDouble())
        return idr(value.toDouble());
    return idr(apiNumber(QJsonValue(valueText(value))).value_or(0.0));
}

QString fmtDate(const QJsonValue &value)
{
    const QString text = valueText(value);
    if (text.isEmpty())
        return u"-"_s;
    const auto moment = parseMoment(text);
    return moment ? dateText(*moment) : text;
}

QString fmtDateTime(const QJsonValue &value)
{
    const QString text = valueText(value);
    if (text.isEmpty())
        return u"-"_s;
    const auto moment = parseMoment(text);
    if (!moment)
        return text;
    return dateText(*moment) + u", "_s + moment->time().toString(u"HH:mm"_s);
}

QString compactName(const QJsonValue &value)
{
    const QString text = valueText(value);
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

double parseAmount(const QString &input)
{
    QString text = input.trimmed();
    text.remove(u"Rp"_s, Qt::CaseSensitive);
    // Every kind of space: a pasted "Rp\u00A0150.000" or a narrow no-break space between the
    // groups is still a space to the cashier.
    text.removeIf([](QChar c) { return c.isSpace(); });

    const bool hasComma = text.contains(u',');
    const bool hasDot = text.contains(u'.');
    if (hasComma && hasDot) {
        text.remove(u'.');
        text.replace(u',', u'.');
    } else if (hasComma) {
        text.replace(u',', u'.');
    } else {
        static const QRegularExpression thousands(u"^\\d{1,3}(\\.\\d{3})+$"_s);
        if (thousands.match(text).hasMatch())
            text.remove(u'.');
    }

    bool ok = false;
    const double parsed = text.toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

QString exactAmountText(double total)
{
    if (!std::isfinite(total))
        return u"0"_s;
    const double magnitude = std::fabs(total);
    const QString sign = total < 0 ? u"-"_s : QString();
    if (magnitude == std::trunc(magnitude))
        return sign + QString::number(magnitude, 'f', 0);

    // Cents as a person writes them, more digits only when the portal sent more.
    QString fixed;
    for (int decimals = 2; decimals <= 6 && fixed.isEmpty(); ++decimals) {
        const QString candidate = QString::number(magnitude, 'f', decimals);
        if (candidate.toDouble() == magnitude)
            fixed = candidate;
    }
    if (fixed.isEmpty())
        fixed = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);

    const qsizetype point = fixed.indexOf(u'.');
    const QString whole = fixed.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += whole.at(i);
    }
    return sign + grouped + u',' + fixed.mid(point + 1);
}

QString idrExact(double amount)
{
    if (!std::isfinite(amount))
        return idr(0.0);
    const double cents = std::round(amount * 100.0);
    if (std::fmod(cents, 100.0) == 0.0)
        return idr(cents / 100.0);
    const QString digits = exactAmountText(std::fabs(cents) / 100.0);
    QString fixed = digits;
    // Always two decimals: "153.562,5" reads as cents only with its second digit.
    const qsizetype comma = fixed.indexOf(u',');
    if (comma >= 0 && fixed.size() - comma - 1 == 1)
        fixed += u'0';
    return (cents < 0 ? u"-Rp "_s : u"Rp "_s) + fixed;
}
