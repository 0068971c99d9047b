#pragma once

#include <QString>

// Where the program puts files that the user takes elsewhere (exported card images, shared
// PDFs).
namespace UserFolders {

// The folder named `name` inside the user's downloads: "%USERPROFILE%\Downloads\<name>" when
// the variable USERPROFILE is set and not blank. Without it, Windows uses "<name>" inside the
// temporary folder; other systems use the desktop's downloads folder and only when there is
// none the temporary folder, since a temporary folder there is emptied at the next start.
// The folder is not created here.
QString exportFolder(const QString &name);

// The rule of exportFolder with its inputs given: the USERPROFILE value, the desktop's
// downloads folder (empty on Windows or when there is none) and the temporary folder.
QString exportFolderFor(const QString &name, const QString &userProfile, const QString &downloads,
                        const QString &temp);

} // namespace UserFolders
