#include "platform/tray_backend.h"

#include <QSystemTrayIcon>

namespace platform {

SystemTrayBackend::SystemTrayBackend()
    : icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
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
    connect(icon_.get(), &QSystemTrayIcon::messageClicked, this, &TrayBackend::balloonClosed);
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

QRect SystemTrayBackend::geometry() const {
    return icon_->geometry();
}

} // namespace platform
