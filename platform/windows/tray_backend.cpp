#include "platform/tray_backend.h"

#include <QSystemTrayIcon>

#include <algorithm>

namespace platform {

// Windows' notification area is part of the shell and is there from the start of the session;
// Qt puts the icon back itself when Explorer starts again. The shell places the messages over
// the icon, so nothing waits for the icon's place.

const QString SystemTrayBackend::kWatcherService;

SystemTrayBackend::SystemTrayBackend() {
    // The shell may come after the program at the start of a session: it is looked for now and
    // then until it is there.
    lookForHost_.setInterval(kFirstLooks.count());
    connect(&lookForHost_, &QTimer::timeout, this, &SystemTrayBackend::hostLooked);
}

SystemTrayBackend::~SystemTrayBackend() = default;

bool SystemTrayBackend::hostPresent() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayBackend::hostLooked() {
    if (!wanted_ || icon_) {
        lookForHost_.stop();
        return;
    }
    if (!hostPresent()) {
        if (lookingSince_.elapsed() > kEagerLooking.count())
            lookForHost_.setInterval(
                std::min(lookForHost_.interval() * 2, int(kLongestLook.count())));
        return;
    }
    lookForHost_.stop();
    makeIcon();
    Q_EMIT availabilityChanged(true);
}

bool SystemTrayBackend::hostReady() const {
    return hostPresent();
}

void SystemTrayBackend::iconMade() {}

bool SystemTrayBackend::isAvailable() const {
    return wanted_ ? icon_ != nullptr : hostPresent();
}

void SystemTrayBackend::putUp(const Message& message) {
    // Without a visible icon the message would point at nothing: it is dropped.
    if (!icon_ || !icon_->isVisible())
        return;
    icon_->showMessage(message.title, message.text, QSystemTrayIcon::MessageIcon(message.icon),
                       message.msecs);
    ownBalloonUp_ = true;
}

void SystemTrayBackend::hideBalloon() {
    // A message without title and text takes the balloon down.
    if (ownBalloonUp_ && icon_)
        icon_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
    ownBalloonUp_ = false;
}

} // namespace platform
