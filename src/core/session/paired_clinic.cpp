/*
 * Converts a paired clinic to and from a JSON object, using the same three keys in both
 * directions.
 */
#include "core/session/paired_clinic.h"

#include "core/api/api_number.h"
#include "core/format/format.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

PairedClinic PairedClinic::fromJson(const QJsonObject &json)
{
    PairedClinic clinic;
    const double id = apiNumber(json.value(u"id"_s)).value_or(0.0);
    // The range is tested before the cast, which is undefined for a double that does not fit an
    // int. NaN fails the test too and gives 0, while 12.7 becomes 12.
    clinic.id = std::fabs(id) < 2147483647.0 ? static_cast<int>(id) : 0;
    clinic.clinicCode = valueText(json.value(u"clinic_code"_s));
    clinic.clinicName = valueText(json.value(u"clinic_name"_s));
    return clinic;
}

QJsonObject PairedClinic::toJson() const
{
    return {{u"id"_s, id}, {u"clinic_code"_s, clinicCode}, {u"clinic_name"_s, clinicName}};
}
