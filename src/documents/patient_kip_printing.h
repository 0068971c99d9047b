#pragma once

#include "documents/patient_kip_identity.h"

#include <QByteArray>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

// The card's files: the exported PNG and the one-page PDF that printing and sharing use. Both
// come from one picture, the card captured as PNG; the PDF is that picture stretched over a page
// of the card's exact size.
namespace PatientKipPrinting {

// The folder name under the user's downloads.
inline constexpr auto exportFolderName = "NOLVARI KIP";

// 85.60 mm x 53.98 mm (242.65 pt x 153.01 pt), portrait, no margins.
QPageLayout kipPageFormat();
QSizeF kipPagePoints();

// For file and job names: trimmed, every character other than ASCII letters, digits, ".", "_"
// and "-" replaced by "_"; an empty result is "PASIEN".
QString safeName(const QString &text);
// "KIP-" + safeName(record number) + extension (".png", ".pdf").
QString kipFileName(const PatientKipData &data, const QString &extension);

// The export folder (see UserFolders::exportFolder), not yet created.
QString kipExportFolder();

// One page of the card's size whose only content is the picture, stretched to fill it. Throws
// StateError when the bytes are no readable image.
QByteArray buildKipPdfFromPng(const QByteArray &png);

// Writes the bytes as "KIP-<record number>.<extension>" into the folder (the export folder when
// empty), creating it with its parents; an existing file of that name is replaced whole. Returns
// once the data is on the disk, with the file's full path. Throws StateError naming the folder
// or file that could not be written.
QString writeKipFile(const QByteArray &bytes, const PatientKipData &data, const QString &extension,
                     const QString &folder = {});
// writeKipFile for the PNG.
QString saveKipPng(const QByteArray &png, const PatientKipData &data, const QString &folder = {});

// A PDF handed to the desktop for sharing: where it was written and whether the desktop opened
// its folder.
struct SharedKip
{
    QString path;
    bool folderOpened = false;
};
// Builds the PDF, writes it as "KIP-<record number>.pdf" like writeKipFile and opens its folder
// through DesktopShare, from where the user attaches or copies it. Throws StateError when the
// PDF cannot be built or written.
SharedKip shareKipPdf(const QByteArray &png, const PatientKipData &data, const QString &folder = {});

} // namespace PatientKipPrinting
