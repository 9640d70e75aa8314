#include "platform/tray_backend.h"

#include <QSystemTrayIcon>
#include <QTimer>

// What the tray icon does alike on every system; how a tray is found, and how a message waits
// for the icon's place, is each system's own (tray_backend.cpp beside this, windows/).
namespace platform {

void SystemTrayBackend::startLooking() {
    lookingSince_.start();
    lookForHost_.start(kFirstLooks.count());
}

void SystemTrayBackend::add(const QString& tip, const QIcon& icon) {
    tip_ = tip;
    image_ = icon;
    wanted_ = true;
    if (icon_) {
        icon_->setToolTip(tip);
        icon_->setIcon(icon);
        icon_->show();
    } else if (hostReady()) {
        makeIcon();
    } else {
        startLooking();
    }
}

void SystemTrayBackend::remove() {
    wanted_ = false;
    lookForHost_.stop();
    if (icon_)
        icon_->hide();
}

void SystemTrayBackend::setTip(const QString& tip) {
    tip_ = tip;
    if (icon_)
        icon_->setToolTip(tip);
}

void SystemTrayBackend::setIcon(const QIcon& icon) {
    image_ = icon;
    if (icon_)
        icon_->setIcon(icon);
}

void SystemTrayBackend::showBalloon(const QString& title, const QString& text, int msecs) {
    putUp({title, text, QSystemTrayIcon::NoIcon, msecs > 0 ? msecs : 10000});
}

void SystemTrayBackend::showNotice(const QString& title, const QString& text) {
    // Long enough to be read by someone who comes back to the screen, short of staying for good.
    constexpr int kNoticeMs = 15000;
    putUp({title, text, QSystemTrayIcon::Warning, kNoticeMs});
}

void SystemTrayBackend::setMenu(QMenu* menu) {
    menu_ = menu;
    if (icon_)
        icon_->setContextMenu(menu);
}

QRect SystemTrayBackend::geometry() const {
    return icon_ ? icon_->geometry() : QRect();
}

void SystemTrayBackend::makeIcon() {
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setToolTip(tip_);
    icon_->setIcon(image_);
    icon_->setContextMenu(menu_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                ++iconPresses_; // see messageClicked below
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    Q_EMIT released(1);
                    break;
                case QSystemTrayIcon::Context:
                    Q_EMIT released(2);
                    break;
                case QSystemTrayIcon::DoubleClick:
                    Q_EMIT doubleClicked(1);
                    break;
                default:
                    break;
                }
            });
    connect(icon_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
        Q_EMIT balloonClosed();
        // Qt's own X11 tray says a message was clicked when the icon itself is pressed while a
        // message shows, and says the press right after: a press on the icon (to open the menu,
        // say) is no click on the message.
        const quint64 presses = iconPresses_;
        QTimer::singleShot(0, this, [this, presses] {
            if (presses == iconPresses_)
                Q_EMIT messageClicked();
        });
    });
    if (wanted_)
        icon_->show();
    iconMade();
}

} // namespace platform
