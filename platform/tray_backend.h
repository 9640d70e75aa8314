#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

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
    // A message over the icon that closes itself after `msecs` (0: the desktop decides).
    virtual void showBalloon(const QString& title, const QString& text, int msecs) = 0;
    // A warning over the icon that something needs the user's eye; it stays a while.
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
};

class SystemTrayBackend final : public TrayBackend {
    Q_OBJECT

public:
    SystemTrayBackend();
    ~SystemTrayBackend() override;

    bool isAvailable() const override;
    void add(const QString& tip, const QIcon& icon) override;
    void remove() override;
    void setTip(const QString& tip) override;
    void setIcon(const QIcon& icon) override;
    void showBalloon(const QString& title, const QString& text, int msecs) override;
    void showNotice(const QString& title, const QString& text) override;
    void setMenu(QMenu* menu) override;

    // The icon where the desktop shows it (empty until it is shown), for tests on a real desktop.
    QRect geometry() const;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    quint64 iconPresses_ = 0;
};

} // namespace platform
