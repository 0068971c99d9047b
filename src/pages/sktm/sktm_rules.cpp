/*
 * Builds the SKTM page's display texts from one certificate record at a time, plus the subtitle;
 * the functions keep no state and can be called in any order.
 */
#include "pages/sktm/sktm_rules.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/record_read.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace SktmRules {

QString discountText(const QJsonObject &record)
{
    // Only AMOUNT takes this branch; a missing, blank or unknown type falls through to the
    // percentage.
    if (valueText(record.value(u"discount_type"_s)).trimmed().toUpper() == u"AMOUNT"_s)
        return idr(record.value(u"discount_amount"_s));
    const double percent = apiNumber(record.value(u"therapy_discount_percent"_s)).value_or(0);
    // Up to 12 significant digits without trailing zeros: 50.0 gives "50%", 12.5 gives "12.5%",
    // and no number gives "0%".
    return QString::number(percent, 'g', 12) + u"%"_s;
}

QString validityText(const QJsonObject &record)
{
    const QString issued = fmtDate(record.value(u"issued_date"_s));
    // Tested as text before formatting, so blanks alone also count as no end date.
    if (valueText(record.value(u"valid_until"_s)).trimmed().isEmpty())
        return issued + u" - Tidak dibatasi"_s;
    return issued + u" - "_s + fmtDate(record.value(u"valid_until"_s));
}

QString servicesText(const QJsonObject &record)
{
    QStringList names;
    for (const QJsonObject &service : readRecords(record.value(u"services"_s))) {
        const QString name = valueText(service.value(u"service_name"_s)).trimmed();
        // Skipping blank names keeps the joined text free of gaps such as "A, , B".
        if (!name.isEmpty())
            names.append(name);
    }
    return names.isEmpty() ? u"-"_s : names.join(u", "_s);
}

bool isActive(const QJsonObject &record)
{
    return valueText(record.value(u"status"_s)).toLower() == u"active"_s;
}

QString subtitle(qint64 total)
{
    if (total < 1)
        return u"Data diskon SKTM dibaca langsung dari Vevozivi Reruvo dan dipakai sebagai referensi perhitungan harga."_s;
    return QString::number(total) +
           u" data SKTM dari Vevozivi Reruvo. Data ini menjadi referensi potongan layanan di Zadeduduro System."_s;
}

} // namespace SktmRules
