/*
 * Works out the path of an export folder. exportFolder gathers the inputs from the environment and
 * the platform, and exportFolderFor chooses among them using nothing but its arguments, so the
 * choice can be checked for any system.
 */
#include "core/platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace UserFolders {

QString exportFolderFor(const QString &name, const QString &userProfile, const QString &downloads,
                        const QString &temp)
{
    const QString profile = userProfile.trimmed();
    QString folder;
    if (!profile.isEmpty())
        folder = QDir(QDir::fromNativeSeparators(profile)).filePath(u"Downloads/"_s + name);
    else if (!downloads.trimmed().isEmpty())
        folder = QDir(downloads).filePath(name);
    else
        folder = QDir(temp).filePath(name);
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

QString exportFolder(const QString &name)
{
    QString downloads;
#ifndef Q_OS_WIN
    downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a downloads folder of its own the desktop answers with the home folder.
    if (QDir(downloads) == QDir::home())
        downloads.clear();
#endif
    return exportFolderFor(name, qEnvironmentVariable("USERPROFILE"), downloads, QDir::tempPath());
}

} // namespace UserFolders
