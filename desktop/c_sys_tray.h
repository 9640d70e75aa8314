#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

namespace platform {
class TrayBackend;
}

namespace desktop {

// The program's icon in the notification area: its tooltip and image, the balloon, and the
// mouse on it turned into events for the window.
class cSysTray : public QObject {
    Q_OBJECT

public:
    explicit cSysTray(platform::TrayBackend& backend, QObject* parent = nullptr);
    ~cSysTray() override;

    bool InTray() const { return inTray_; }
    // Puts the icon up or takes it down; the same value twice changes nothing.
    void setInTray(bool on);

    QString TrayTip() const { return tip_; }
    void setTrayTip(const QString& tip);

    QIcon TrayIcon() const { return icon_; }
    // A null icon is ignored.
    void setTrayIcon(const QIcon& icon);

    // Shows a balloon for `showTimer` seconds; with `showOnce`, only the first such balloon of
    // the run shows. Returns at once: the balloon closes by itself.
    void ShowBalloon(const QString& tip, const QString& title, int showTimer, bool showOnce);

    bool balloonShowing() const { return balloonShowing_; }

    // What the desktop shows at most of each text.
    static constexpr int kTipLength = 127;
    static constexpr int kBalloonTextLength = 255;
    static constexpr int kBalloonTitleLength = 63;

Q_SIGNALS:
    // A mouse button (1 left, 2 right) was released over the icon.
    void MouseUp(int button, int id);
    void MouseDblClick(int button, int id);

private:
    platform::TrayBackend& backend_;
    bool inTray_ = false;
    bool added_ = false;
    QString tip_;
    QIcon icon_;
    bool balloonShowing_ = false;
    int onceCount_ = 0;
    int balloonGeneration_ = 0;
};

// Our icon: a blue rounded square with a white letter Q, drawn at the usual sizes. The same
// drawing gives the icon files installed for the application menu, so window, tray and menu
// show one icon.
QImage replicantoIconImage(int size);
QIcon replicantoIcon();

} // namespace desktop
