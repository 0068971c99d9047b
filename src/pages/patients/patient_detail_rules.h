#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <utility>

// What the patient detail shows of a medical record: fixed sections of labelled values in the
// order in which the record desk reads them, the one number to call, and the record's further
// keys under readable labels. Derived from the record alone, so it is tested without a dialog.
namespace PatientDetail {

using Field = std::pair<QString, QString>; // label, value

struct Section
{
    QString title;
    QList<Field> fields;
};

// A key's value as shown: trimmed text; absent, blank, "null" in any case or "0000-00-00" give
// "-"; the allergy flags "al_mkn", "al_udr", "al_obt" read "Ya" for "1" and "Tidak" for "0".
QString displayText(const QJsonObject &record, const QString &key);

// The patient's own telephone with " (Pasien)", else the father's with " (Ayah)", else the
// mother's with " (Ibu)"; "-" when there is none.
QString primaryContact(const QJsonObject &record);

// "Identitas Pasien" to "Data Ibu", every row shown ("-" where the record has nothing).
QList<Section> sections(const QJsonObject &record);

// Every key of the sections, plus the portal's own guardian keys.
const QSet<QString> &knownKeys();

// The record's other keys with a value worth showing (no lists, objects, blanks or secrets),
// labelled by humanizeKey and sorted by label.
QList<Field> extraFields(const QJsonObject &record);

// "golongan_darah" -> "Golongan Darah": split at "_", empty parts dropped, each part's first
// character upper-cased, the parts joined by one space.
QString humanizeKey(const QString &key);

// The title of the extra section.
inline constexpr auto extraSectionTitle = "Data Tambahan Rekam Medis";

} // namespace PatientDetail
