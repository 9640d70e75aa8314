#include "platform/tray_backend.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace platform {

SystemTrayBackend::SystemTrayBackend()
    : icon_(std::make_unique<QSystemTrayIcon>()) {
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
}

SystemTrayBackend::~SystemTrayBackend() = default;

bool SystemTrayBackend::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayBackend::add(const QString& tip, const QIcon& icon) {
    icon_->setToolTip(tip);
    icon_->setIcon(icon);
    icon_->show();
}

void SystemTrayBackend::remove() {
    icon_->hide();
}

void SystemTrayBackend::setTip(const QString& tip) {
    icon_->setToolTip(tip);
}

void SystemTrayBackend::setIcon(const QIcon& icon) {
    icon_->setIcon(icon);
}

void SystemTrayBackend::showBalloon(const QString& title, const QString& text, int msecs) {
    icon_->showMessage(title, text, QSystemTrayIcon::NoIcon, msecs > 0 ? msecs : 10000);
}

void SystemTrayBackend::showNotice(const QString& title, const QString& text) {
    // Long enough to be read by someone who comes back to the screen, short of staying for good.
    constexpr int kNoticeMs = 15000;
    icon_->showMessage(title, text, QSystemTrayIcon::Warning, kNoticeMs);
}

void SystemTrayBackend::setMenu(QMenu* menu) {
    icon_->setContextMenu(menu);
}

QRect SystemTrayBackend::geometry() const {
    return icon_->geometry();
}

} // namespace platform
