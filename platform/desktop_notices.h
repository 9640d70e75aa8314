#pragma once

#include "platform/notices.h"

#include <QDBusConnection>
#include <QStringList>

namespace platform {

// Notices through org.freedesktop.Notifications on a bus (the session bus by default). Calls
// never wait on the service: a service that hangs costs a notice, never the window.
class DesktopNotices final : public Notices {
    Q_OBJECT

public:
    // `appName` names the program to the service.
    explicit DesktopNotices(QString appName, QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);

    // The session bus of this user as a program started by cron finds it: the environment's
    // address, else $XDG_RUNTIME_DIR/bus.
    static QDBusConnection userSessionBus();

    bool isAvailable() const override;
    void show(const QString& title, const QString& text) override;
    void close() override;
    // Shows a notice and waits, `waitMs` at most, for the service to take it: for a program
    // about to end. Returns whether it did.
    bool showAndWait(const QString& title, const QString& text, int waitMs = 2000);

    // The notice's id while one is up; 0 otherwise.
    uint id() const { return id_; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void send(const QString& title, const QString& text);
    QDBusMessage notifyMessage(const QString& title, const QString& text) const;

    QString appName_;
    QDBusConnection bus_;
    uint id_ = 0;
    bool waiting_ = false;    // a Notify call has not answered yet
    bool closeAfter_ = false; // closed while the call was out
    QString nextTitle_;       // what to show once it has answered
    QString nextText_;
    bool markup_ = false; // the service reads the body as markup
    bool askedMarkup_ = false;
};

} // namespace platform
