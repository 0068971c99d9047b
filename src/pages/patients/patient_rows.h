#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// How the patient register reads its rows ("no_rm", "nama_pasien", the guardian keys and the
// parents' names; any of them absent, null, a number or a text).
namespace PatientRows {

// The key that marks a row as chosen: "no_rm", or "id" when "no_rm" is absent or null, trimmed.
// An empty "no_rm" text stays empty (it does not fall back to "id"), so such a row is never chosen.
QString patientKey(const QJsonObject &row);

// Who answers for the patient: the first of "display_guardian", "penanggung_jawab", "nama_ayah",
// "nama_ibu" and "nama_pasien" that is neither blank nor "-"; "-" when none is.
QString guardianName(const QJsonObject &row);
// How that person is related: the portal's own relation, "status_pj" for a named guardian (a
// guardian of "-" counts as named here), "Ayah", "Ibu", "Pasien", or empty.
QString guardianRelation(const QJsonObject &row);
// The "Penanggung Jawab" cell: the name, and " · " and the relation when there is one.
QString guardianText(const QJsonObject &row);

// The register's table has a heading 52 high and rows 58 high; the right-click menu finds its
// row from the pointer's height within the table with them. Nothing above the first row or
// below the last.
inline constexpr int headingHeight = 52;
inline constexpr int rowHeight = 58;
std::optional<int> rowAtHeight(double y, int rowCount);

} // namespace PatientRows
