#pragma once

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <map>

class QMenu;

namespace platform {
class Notices;
class TrayBackend;
} // namespace platform

namespace desktop {

// The program's icon in the notification area: its tooltip and image, the balloon, and the
// mouse on it turned into events for the window.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(platform::TrayBackend& backend, platform::Notices& notices, QObject* parent = nullptr);
    ~TrayIcon() override;

    bool isInTray() const { return inTray_; }
    // Puts the icon up or takes it down; the same value twice changes nothing.
    void setInTray(bool on);

    QString tip() const { return tip_; }
    void setTip(const QString& tip);

    QIcon icon() const { return icon_; }
    // A null icon is ignored.
    void setIcon(const QIcon& icon);

    // Shows a balloon for `showTimer` seconds; with `showOnce`, only the first such balloon of
    // the run shows. Returns at once: the balloon closes by itself.
    void showBalloon(const QString& tip, const QString& title, int showTimer, bool showOnce);

    bool balloonShowing() const { return balloonShowing_; }
    // Takes the balloon down before its time (the window it speaks of is back); a notice
    // that took its place stays.
    void closeBalloon();

    // The menu the desktop opens on the icon; not owned, null for none.
    void setMenu(QMenu* menu);

    // The destinations a notice tells of copies not made in, each with the start of the run
    // that did not make them: once a later run has gone well for every one, it is old news.
    using FailedRuns = std::map<QString, QDateTime>;

    // A notice of something the user should look at, such as copies that were not made while
    // the window was away: through the desktop's notification service where there is one (with
    // or without a tray), each new notice in place of the one before; else, or when the service
    // does not take it, a warning over the icon while it is in a notification area. Returns
    // whether it was shown or handed to the service. A click on it raises noticeClicked.
    // `about`: the failures it tells of (none: it tells of no destination's).
    bool showNotice(const QString& text, const QString& title, FailedRuns about = {});
    // Takes the notice down: the window it speaks of is back, or its news is old.
    void closeNotice();
    // The failures the latest notice tells of, until it is taken down.
    const FailedRuns& noticeAbout() const { return about_; }

    // What the desktop shows at most of each text.
    static constexpr int kTipLength = 127;
    static constexpr int kBalloonTextLength = 255;
    static constexpr int kBalloonTitleLength = 63;

Q_SIGNALS:
    // A mouse button (1 left, 2 right) was released over the icon, or double-clicked on it.
    void mouseReleased(int button);
    void doubleClicked(int button);
    // The last notice was clicked (a click on a balloon is not one).
    void noticeClicked();

private:
    // The notice as a warning over the icon; whether there was an icon to show it from.
    bool showOverIcon(const QString& title, const QString& text);

    platform::TrayBackend& backend_;
    platform::Notices& notices_;
    bool inTray_ = false;
    bool added_ = false;
    QString tip_;
    QIcon icon_;
    bool balloonShowing_ = false;
    int onceCount_ = 0;
    int balloonGeneration_ = 0;
    bool noticeShowing_ = false; // the latest message over the icon is a notice
    bool hasMenu_ = false;
    FailedRuns about_;
};

// Our icon: a blue rounded square with a white letter Q, drawn at the usual sizes. The same
// drawing gives the icon files installed for the application menu, so window, tray and menu
// show one icon.
QImage replicantoIconImage(int size);
QIcon replicantoIcon();

} // namespace desktop
