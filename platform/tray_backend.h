#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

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

Q_SIGNALS:
    // A mouse button was released over the icon: 1 left, 2 right.
    void released(int button);
    void doubleClicked(int button);
    // The balloon was clicked or closed.
    void balloonClosed();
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

    // The icon where the desktop shows it (empty until it is shown), for tests on a real desktop.
    QRect geometry() const;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace platform
