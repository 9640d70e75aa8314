/*
 * Picks the installed data folder, resolved from the program folder, when it is a directory;
 * otherwise the program folder.
 */
#include "app/data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QString dataFolder(const QString& programFolder, const QString& installedDataFolder) {
    if (!installedDataFolder.isEmpty()) {
        // Cleaning removes the ".." segments, so the answer is a plain absolute path.
        QString installed =
            QDir::cleanPath(QDir(programFolder).absoluteFilePath(installedDataFolder));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return programFolder;
}

QString dataFolder(const QString& programFolder) {
    return dataFolder(programFolder, QStringLiteral(REPLICANTO_DATA_FROM_BIN));
}

} // namespace app
