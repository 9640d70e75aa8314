/*
 * Resolves the help page: the file help/index.html in the data folder if present, otherwise the
 * address held in core::kHelpPage.
 */
#include "app/help_page.h"

#include "core/app_identity.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QString localHelpPage(const QString& dataFolder) {
    const QFileInfo page(QDir(dataFolder).filePath(QStringLiteral("help/index.html")));
    // A directory with that name fails isFile, so it counts as missing too.
    return page.isFile() ? page.absoluteFilePath() : QString();
}

QUrl helpUrl(const QString& dataFolder) {
    const QString page = localHelpPage(dataFolder);
    return page.isEmpty() ? QUrl(core::kHelpPage) : QUrl::fromLocalFile(page);
}

} // namespace app
