#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {
class EmbeddedTrayWatch;
}

namespace platform {

// One icon in the desktop's notification area.
class TrayBackend : public QObject {
    Q_OBJECT

public:
    // Whether the desktop has a notification area at all.
    virtual bool isAvailable() const = 0;
    virtual void add(const QString& tip, const QIcon& icon) = 0;
    virtual void remove() = 0;
    virtual void setTip(const QString& tip) = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    // A message over the icon that closes itself after `msecs` (0: the desktop decides). It
    // shows by the icon or not at all: where the desktop cannot say where the icon is (not yet
    // in the notification area, say), it waits a little for the place and otherwise drops the
    // message rather than show it pointing at nothing.
    virtual void showBalloon(const QString& title, const QString& text, int msecs) = 0;
    // Takes down the balloon, or drops one still waiting for the icon's place.
    virtual void hideBalloon() = 0;
    // A warning over the icon that something needs the user's eye; it stays a while. Placed
    // as a balloon is.
    virtual void showNotice(const QString& title, const QString& text) = 0;
    // The menu the desktop opens on the icon (the right button); null for none. Not owned.
    virtual void setMenu(QMenu* menu) = 0;

Q_SIGNALS:
    // A mouse button was released over the icon: 1 left, 2 right.
    void released(int button);
    void doubleClicked(int button);
    // The balloon was clicked or closed.
    void balloonClosed();
    // The message over the icon was clicked (the desktop does not say which message).
    void messageClicked();
    // A notification area came (a tray host started late, or again) or went.
    void availabilityChanged(bool available);
};

class SystemTrayBackend final : public TrayBackend {
    Q_OBJECT

public:
    // How often a tray is looked for: every kFirstLooks for kEagerLooking, then twice as
    // seldom each time up to kLongestLook; and how often an embedded tray holding the icon is
    // asked whether it is still there.
    static constexpr std::chrono::milliseconds kFirstLooks{1000};
    static constexpr std::chrono::milliseconds kEagerLooking{30000};
    static constexpr std::chrono::milliseconds kLongestLook{16000};
    static constexpr std::chrono::milliseconds kEmbeddedCheck{3000};

    SystemTrayBackend();
    ~SystemTrayBackend() override;

    bool isAvailable() const override;
    void add(const QString& tip, const QIcon& icon) override;
    void remove() override;
    void setTip(const QString& tip) override;
    void setIcon(const QIcon& icon) override;
    void showBalloon(const QString& title, const QString& text, int msecs) override;
    void hideBalloon() override;
    void showNotice(const QString& title, const QString& text) override;
    void setMenu(QMenu* menu) override;

    // The icon where the desktop shows it (empty until it is shown), for tests on a real desktop.
    QRect geometry() const;

    // The name a tray host of the desktop's bus registers (StatusNotifierItem hosts).
    static const QString kWatcherService;

    // How long a message waits for the icon's place before it is dropped.
    static constexpr int kWaitForPlaceMs = 3000;

private:
    struct Message {
        QString title;
        QString text;
        int icon = 0; // QSystemTrayIcon::MessageIcon
        int msecs = 0;
    };
    // Shows the message once the icon's place is known; a later message or a hide takes the
    // place of one still waiting.
    void putUp(const Message& message);
    // A new icon in place of the old one, with its tip, image and menu: a tray host that
    // starts after the program only learns of icons made while it runs.
    void makeIcon();
    // Whether an icon made now would have a tray to go to.
    bool hostReady() const;
    // What a system does once the icon is made (made for a host of the bus, or embedded).
    void iconMade();
    void watcherChanged(bool registered);
    // Whether a tray host is there: asked without Qt, which on X11 decides once per process,
    // at its first look, between a tray host of the bus and an embedded tray.
    bool hostPresent() const;
    // The icon is wanted but waits for a host: it is made when one comes.
    void hostLooked();
    // Starts looking for a host: every second at first, then less and less often (down to
    // once every kLongestLook) so that a program left without a tray does not wake for nothing.
    void startLooking();
    // An embedded tray that goes (killed, or its panel ended) says nothing: while the icon is
    // in one, whether it is still there is asked now and then.
    void embeddedHostChecked();
    // The watcher says a host has registered with it: a watcher that has just come up may not
    // have one yet, and Qt, asked then, would settle for an embedded tray for good.
    bool hostRegistered() const;
    void tryPending();
    // Whether a notification service of the desktop shows the messages (and places them
    // itself) instead of Qt's own balloon, which needs the icon's place.
    bool desktopShowsMessages() const;

    std::unique_ptr<QSystemTrayIcon> icon_; // made once a host is there
    QMenu* menu_ = nullptr;
    QString tip_;
    QIcon image_;
    bool wanted_ = false;    // added and not removed
    bool remake_ = false;    // a host came again: the icon is made afresh for it
    bool iconOnBus_ = false; // the icon was made for a host of the bus
    bool watcher_ = false;   // a tray host's watcher is on the bus
    QTimer lookForHost_;     // an embedded tray's arrival is not announced
    QElapsedTimer lookingSince_;
    QTimer checkHost_; // an embedded tray's end, where the X server cannot tell of it
    EmbeddedTrayWatch* trayWatch_ = nullptr; // the X server's word on embedded trays
    quint64 iconPresses_ = 0;
    Message pending_;
    bool waiting_ = false;
    QElapsedTimer waitingSince_;
    QRect lastPlace_; // where the icon was at the previous try
    QTimer retry_;
    bool ownBalloonUp_ = false;
};

} // namespace platform
