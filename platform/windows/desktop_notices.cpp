#include "platform/desktop_notices.h"

namespace platform {

// Windows has no notification service on a bus: every notice goes over the tray icon, which the
// program falls back to when isAvailable() says no, and every notice asked for is handed back.
// Nothing is shown, closed or left behind.

DesktopNotices::DesktopNotices(QString appName, NoticeBus bus, QObject* parent)
    : appName_(std::move(appName))
    , bus_(bus) {
    setParent(parent);
}

NoticeBus DesktopNotices::userSessionBus() {
    return {};
}

bool DesktopNotices::isAvailable() const {
    return false;
}

void DesktopNotices::show(const QString& title, const QString& text) {
    // Handed back from the event loop, as a service's refusal would come.
    QMetaObject::invokeMethod(
        this, [this, title, text] { Q_EMIT notShown(title, text); }, Qt::QueuedConnection);
}

void DesktopNotices::close() {}

std::optional<LeftNotice> DesktopNotices::showAndWait(const QString&, const QString&,
                                                      const LeftNotice&, int) {
    return std::nullopt;
}

void DesktopNotices::closeLeft(const LeftNotice&, int) {}

void DesktopNotices::actionInvoked(uint, const QString&) {}

void DesktopNotices::notificationClosed(uint, uint) {}

} // namespace platform
