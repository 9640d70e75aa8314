#include "desktop/tray_icon.h"

#include "platform/notices.h"
#include "platform/tray_backend.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

namespace desktop {

TrayIcon::TrayIcon(platform::TrayBackend& backend, platform::Notices& notices, QObject* parent)
    : QObject(parent)
    , backend_(backend)
    , notices_(notices)
    , icon_(replicantoIcon()) {
    connect(&notices_, &platform::Notices::logRequested, this, &TrayIcon::noticeClicked);
    // A service that is there but cannot start, or fails, must not swallow the notice.
    connect(&notices_, &platform::Notices::notShown, this,
            [this](const QString& title, const QString& text) { showOverIcon(title, text); });
    connect(&backend_, &platform::TrayBackend::released, this, &TrayIcon::mouseReleased);
    connect(&backend_, &platform::TrayBackend::doubleClicked, this, &TrayIcon::doubleClicked);
    connect(&backend_, &platform::TrayBackend::balloonClosed, this,
            [this] { balloonShowing_ = false; });
    // The desktop does not say which message was clicked: only the latest one can be, as a
    // new message takes the place of the one before.
    connect(&backend_, &platform::TrayBackend::messageClicked, this, [this] {
        if (noticeShowing_) {
            noticeShowing_ = false;
            Q_EMIT noticeClicked();
        }
    });
}

TrayIcon::~TrayIcon() {
    setInTray(false);
    // The backend outlives this control; the menu's owner may not.
    if (hasMenu_)
        backend_.setMenu(nullptr);
}

void TrayIcon::setInTray(bool on) {
    if (on == inTray_)
        return;
    if (on) {
        backend_.add(tip_, icon_);
        added_ = true;
    } else if (added_) {
        backend_.remove();
        added_ = false;
    }
    inTray_ = on;
}

void TrayIcon::setTip(const QString& tip) {
    tip_ = tip.left(kTipLength);
    if (added_)
        backend_.setTip(tip_);
}

void TrayIcon::setIcon(const QIcon& icon) {
    if (icon.isNull())
        return;
    icon_ = icon;
    if (added_)
        backend_.setIcon(icon_);
}

void TrayIcon::showBalloon(const QString& tip, const QString& title, int showTimer, bool showOnce) {
    if (showOnce && onceCount_ > 0)
        return;
    const int msecs = showTimer > 0 ? showTimer * 1000 : 0;
    backend_.showBalloon(title.left(kBalloonTitleLength), tip.left(kBalloonTextLength), msecs);
    balloonShowing_ = true;
    noticeShowing_ = false;
    if (showOnce)
        ++onceCount_;
    if (msecs > 0) {
        // The balloon closes itself after its time; nobody waits for it.
        const int generation = ++balloonGeneration_;
        QTimer::singleShot(msecs, this, [this, generation] {
            if (generation == balloonGeneration_)
                balloonShowing_ = false;
        });
    }
}

void TrayIcon::closeBalloon() {
    if (!balloonShowing_)
        return;
    backend_.hideBalloon();
    balloonShowing_ = false;
    ++balloonGeneration_;
}

void TrayIcon::closeNotice() {
    about_.clear();
    notices_.close();
    if (noticeShowing_) {
        noticeShowing_ = false;
        backend_.hideBalloon();
    }
}

void TrayIcon::setMenu(QMenu* menu) {
    backend_.setMenu(menu);
    hasMenu_ = menu != nullptr;
}

bool TrayIcon::showNotice(const QString& text, const QString& title, FailedRuns about) {
    about_ = std::move(about);
    if (notices_.isAvailable()) {
        notices_.show(title, text);
        return true;
    }
    return showOverIcon(title, text);
}

bool TrayIcon::showOverIcon(const QString& title, const QString& text) {
    if (!added_ || !backend_.isAvailable())
        return false;
    backend_.showNotice(title, text);
    noticeShowing_ = true;
    balloonShowing_ = false; // the notice takes the balloon's place
    return true;
}

QImage replicantoIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xd1));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
    // The Q: a white ring and its tail, drawn rather than typed so no font is needed.
    QPen pen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.22, s * 0.18, s * 0.56, s * 0.56));
    p.drawLine(QPointF(s * 0.56, s * 0.6), QPointF(s * 0.8, s * 0.84));
    p.end();
    return image;
}

QIcon replicantoIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(replicantoIconImage(size)));
    return icon;
}

} // namespace desktop
