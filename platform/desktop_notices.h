#pragma once

#include "platform/notices.h"

#include <QStringList>

#include <optional>

#ifdef Q_OS_WIN
class QDBusMessage;
#else
#include <QDBusConnection>
#endif

namespace platform {

#ifdef Q_OS_WIN
// Windows has no notification bus: notices go over the tray icon (isAvailable() says no).
struct NoticeBus {};
#else
using NoticeBus = QDBusConnection;
#endif

// A notice a program left on the desktop when it ended: the id the service gave it, and the
// service's own name on the bus. Ids are a service's own: another service, or the same one
// started again, gives the same id to other programs' notices.
struct LeftNotice {
    QString service;
    uint id = 0;
};

// Notices through org.freedesktop.Notifications on a bus (the session bus by default). Calls
// never wait on the service: a notice that a service which hangs or cannot start does not take
// is handed back (notShown), and never holds up the window. On Windows there is no such
// service: the class answers that none is there, shows nothing and leaves nothing behind.
class DesktopNotices final : public Notices {
    Q_OBJECT

public:
    // `appName` names the program to the service.
#ifdef Q_OS_WIN
    explicit DesktopNotices(QString appName, NoticeBus bus = {}, QObject* parent = nullptr);
#else
    explicit DesktopNotices(QString appName, QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
#endif

    // The session bus of this user as a program started by cron finds it: the environment's
    // address, else $XDG_RUNTIME_DIR/bus.
    static NoticeBus userSessionBus();

    bool isAvailable() const override;
    void show(const QString& title, const QString& text) override;
    void close() override;
    // For a program about to end: shows a notice without actions (nobody would hear them), in
    // place of `before` while the service that showed it still runs, and waits, `waitMs` at
    // most, for the service to take it. Answers the notice as shown, or nothing.
    std::optional<LeftNotice> showAndWait(const QString& title, const QString& text,
                                          const LeftNotice& before = {}, int waitMs = 2000);
    // Takes down a notice an earlier program left, if the service that showed it still runs.
    void closeLeft(const LeftNotice& notice, int waitMs = 2000);

    // The notice's id while one is up; 0 otherwise.
    uint id() const {
        return id_;
    }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void send(const QString& title, const QString& text);
    QDBusMessage notifyMessage(const QString& title, const QString& text, uint replaces,
                               bool withActions) const;
    // The service's own name on the bus while it runs; empty otherwise.
    QString serviceOwner() const;

    QString appName_;
    NoticeBus bus_;
    uint id_ = 0;
    bool waiting_ = false;    // a Notify call has not answered yet
    bool closeAfter_ = false; // closed while the call was out
    QString nextTitle_;       // what to show once it has answered
    QString nextText_;
    bool markup_ = false; // the service reads the body as markup
    bool askedMarkup_ = false;
};

} // namespace platform
