#include "platform/launcher.h"

#include <QDesktopServices>

namespace platform {

void DesktopLauncher::open(const QUrl& url, std::function<void()> notOpened) {
    // The shell's own association: it answers at once whether a program took the file, the
    // folder or the page.
    if (!QDesktopServices::openUrl(url) && notOpened)
        notOpened();
}

} // namespace platform
