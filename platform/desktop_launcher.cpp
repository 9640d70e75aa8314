#include "platform/launcher.h"

#include <QProcess>

namespace platform {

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
