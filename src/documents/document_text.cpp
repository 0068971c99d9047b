#include "documents/document_text.h"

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

} // namespace

namespace DocumentText {

std::optional<QDateTime> parseMoment(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype space = text.indexOf(u' ');
    if (space >= 0)
        text[space] = u'T';

    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        moment = QDateTime(date, QTime(0, 0));
    }
    if (moment.timeSpec() == Qt::OffsetFromUTC || moment.timeSpec() == Qt::UTC)
        moment = moment.toUTC();
    return moment;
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
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_' || u == u'.';
        out += keep ? c : QChar(u'-');
    }
    return out.isEmpty() ? u"dokumen"_s : out;
}

} // namespace DocumentText
