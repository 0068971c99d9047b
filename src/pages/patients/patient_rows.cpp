/*
 * Derives a register row's key and its guardian with the relation, and turns a pointer height into
 * a row number. The guardian's text joins a name and a relation that are worked out separately,
 * each by walking the guardian keys in the same order of preference. Nothing is stored between
 * calls.
 */
#include "pages/patients/patient_rows.h"

#include "core/format/format.h"
#include "core/json/record_read.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString trimmedText(const QJsonObject &row, const QString &key)
{
    return valueText(row.value(key)).trimmed();
}

bool isName(const QString &text)
{
    return !text.isEmpty() && text != u"-"_s;
}

} // namespace

namespace PatientRows {

QString patientKey(const QJsonObject &row)
{
    return valueText(firstPresent(row, {u"no_rm"_s, u"id"_s})).trimmed();
}

QString guardianName(const QJsonObject &row)
{
    for (const QString &key :
         {u"display_guardian"_s, u"penanggung_jawab"_s, u"nama_ayah"_s, u"nama_ibu"_s, u"nama_pasien"_s}) {
        const QString name = trimmedText(row, key);
        if (isName(name))
            return name;
    }
    return u"-"_s;
}

QString guardianRelation(const QJsonObject &row)
{
    const QString relation = trimmedText(row, u"display_guardian_relation"_s);
    // The portal's relation counts only beside a real portal name, so it is not attached to a name
    // taken from another key.
    if (isName(trimmedText(row, u"display_guardian"_s)) && !relation.isEmpty())
        return relation;
    // A blank "status_pj" ends the search here, so the parents are not consulted for a relation.
    if (!trimmedText(row, u"penanggung_jawab"_s).isEmpty())
        return trimmedText(row, u"status_pj"_s);
    if (!trimmedText(row, u"nama_ayah"_s).isEmpty())
        return u"Ayah"_s;
    if (!trimmedText(row, u"nama_ibu"_s).isEmpty())
        return u"Ibu"_s;
    if (!trimmedText(row, u"nama_pasien"_s).isEmpty())
        return u"Pasien"_s;
    return {};
}

QString guardianText(const QJsonObject &row)
{
    const QString relation = guardianRelation(row);
    return relation.isEmpty() ? guardianName(row) : guardianName(row) + u" \u00B7 "_s + relation;
}

std::optional<int> rowAtHeight(double y, int rowCount)
{
    if (!std::isfinite(y) || y < headingHeight)
        return std::nullopt;
    const double index = std::floor((y - headingHeight) / rowHeight);
    // The range is checked before the cast, so a huge height cannot overflow the int. A y of 110
    // gives (110 - 52) / 58 = 1, the second row; 109 gives row 0.
    if (index < 0 || index >= rowCount)
        return std::nullopt;
    return static_cast<int>(index);
}

} // namespace PatientRows
