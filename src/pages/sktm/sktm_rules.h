#pragma once

#include <QJsonObject>
#include <QString>

// How the SKTM page reads a low-income certificate record.
namespace SktmRules {

// "Rp 75.000" for an amount ("discount_type" "AMOUNT" in any case), else the therapy percent
// followed by "%" (a record without a type is a percentage).
QString discountText(const QJsonObject &record);
// "05 Jan 2026 - 05 Jan 2027"; without an end date "05 Jan 2026 - Tidak dibatasi".
QString validityText(const QJsonObject &record);
// The covered services' names joined with ", "; "-" when none.
QString servicesText(const QJsonObject &record);
// Whether the certificate counts now ("status" "active" in any case).
bool isActive(const QJsonObject &record);
// The page's subtitle for the number of records.
QString subtitle(qint64 total);

} // namespace SktmRules
