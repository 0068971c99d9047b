#pragma once

#include <QString>
#include <optional>

// What a USB scanner types from a patient card ("NV-KIP|clinic|record|token", the older
// "NV-KIB|..." cards the same) or what a receptionist types by hand (a bare record number).
namespace KipScan {

// The record number in the text: the third part of a card payload (three or four parts, the
// prefix in any case, blanks around the parts ignored); any other text, trimmed, as it is.
// Nothing for a blank text or a card payload without a record number.
std::optional<QString> medicalRecordFromKip(const QString &text);

// The clinic code of a card payload (its second part, trimmed and upper-cased); empty for a text
// that is not a card payload.
QString clinicCodeFromKip(const QString &text);

} // namespace KipScan
