#include "platform/launcher.h"

#include <QDesktopServices>

namespace platform {

bool DesktopLauncher::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace platform
