#include "platform/launcher.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {

QString notOpenedText(const QUrl& url, const QString& what) {
    if (!url.isLocalFile())
        return QStringLiteral("No program is set to open web pages. %1 is at %2.")
            .arg(what, url.toString());
    const QFileInfo info(url.toLocalFile());
    const QString suffix = info.suffix().toLower();
    const QString kind = info.isDir()                     ? QStringLiteral("folders")
                         : suffix == QLatin1String("txt") ? QStringLiteral("text files")
                         : suffix == QLatin1String("html") || suffix == QLatin1String("htm")
                             ? QStringLiteral("web pages")
                             : QStringLiteral("files of this kind");
    return QStringLiteral("No program is set to open %1. %2 is at %3.")
        .arg(kind, what, info.filePath());
}

void DesktopLauncher::open(const QUrl& url, std::function<void()> notOpened) {
    // No parent: the program ending must not end a viewer that xdg-open runs and waits for.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    // As a URL: a path is never taken for an option of xdg-open's.
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const auto answered = [opener, notOpened = std::move(notOpened)](bool opened) {
        if (!opened && notOpened)
            notOpened();
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [answered](int code, QProcess::ExitStatus status) {
                         answered(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [answered](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart)
                             answered(false);
                     });
    opener->start();
}

} // namespace platform
