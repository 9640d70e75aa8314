/*
 * Builds the text shown when no program opened a file, folder or web page. The kind of program it
 * names is chosen from the URL and the local file.
 */
#include "platform/launcher.h"

#include <QFileInfo>

namespace platform {

QString notOpenedText(const QUrl& url, const QString& what) {
    // Any URL that is not a local file counts as a web page.
    if (!url.isLocalFile())
        return QStringLiteral("No program is set to open web pages. %1 is at %2.")
            .arg(what, url.toString());
    const QFileInfo info(url.toLocalFile());
    // Lowercased, so "LOG.TXT" gives "text files" and "page.HTM" gives "web pages". A folder is
    // checked before the suffix.
    const QString suffix = info.suffix().toLower();
    const QString kind = info.isDir()                     ? QStringLiteral("folders")
                         : suffix == QLatin1String("txt") ? QStringLiteral("text files")
                         : suffix == QLatin1String("html") || suffix == QLatin1String("htm")
                             ? QStringLiteral("web pages")
                             : QStringLiteral("files of this kind");
    return QStringLiteral("No program is set to open %1. %2 is at %3.")
        .arg(kind, what, info.filePath());
}

} // namespace platform
