/*
 * Sends desktop notices through the freedesktop notification service on a D-Bus connection, never
 * blocking a running program, and offers a blocking call for a program about to end. show() keeps
 * at most one Notify call out at a time. While a call is out, newer text is parked in nextTitle_
 * and nextText_, and close() sets closeAfter_. The call's answer then sends the parked text or
 * closes. Each Notify passes id_ as the notice to replace, so one notice is updated instead of
 * stacked. The service's signals clear id_ when that notice closes and turn a click on it into
 * logRequested.
 */
#include "platform/desktop_notices.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QFileInfo>
#include <QVariantMap>

#include <unistd.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The program's desktop entry and icon name, as installed.
const QString kDesktopEntry = QStringLiteral("example.quillmere.Replicanto");
const QString kLogAction = QStringLiteral("view-log");
// Timeout in milliseconds for the asynchronous calls.
constexpr int kCallMs = 5000;

// Every request here is built by this helper, so the service name, path and interface are written
// once.
QDBusMessage call(const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    m.setArguments(args);
    return m;
}

} // namespace

// The service's signals are subscribed to only on a connected bus; on any other bus show and
// showAndWait return early, so id_ stays 0 and close does nothing.
DesktopNotices::DesktopNotices(QString appName, QDBusConnection bus, QObject* parent)
    : appName_(std::move(appName))
    , bus_(std::move(bus)) {
    setParent(parent);
    if (!bus_.isConnected())
        return;
    bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

// The bus is chosen in this order. A set DBUS_SESSION_BUS_ADDRESS gives the usual session bus.
// Otherwise the runtime folder is checked for a "bus" socket; with uid 1000 and no
// XDG_RUNTIME_DIR, that is /run/user/1000/bus. With no socket, it answers a connection under a
// name never opened, which is not connected.
NoticeBus DesktopNotices::userSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection::sessionBus();
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    const QString socket = runtime + QStringLiteral("/bus");
    if (!QFileInfo(socket).exists())
        return QDBusConnection(QStringLiteral("replicanto-no-bus"));
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket,
                                         QStringLiteral("replicanto-user-session"));
}

bool DesktopNotices::isAvailable() const {
    QDBusConnectionInterface* bus = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!bus)
        return false;
    if (bus->isServiceRegistered(kService))
        return true;
    // A service the bus starts when it is first called.
    const QDBusReply<QStringList> startable = bus->call(QStringLiteral("ListActivatableNames"));
    // A failed ListActivatableNames call counts as no service.
    return startable.isValid() && startable.value().contains(kService);
}

void DesktopNotices::show(const QString& title, const QString& text) {
    if (!bus_.isConnected())
        return;
    // One call at a time lets the id from its answer be known before the next Notify replaces it;
    // a newer text overwrites an older parked one, so only the latest is shown.
    if (waiting_) {
        // The notice that is on its way gets this text once the service has answered.
        nextTitle_ = title;
        nextText_ = text;
        // A show after a close made during the wait undoes that close.
        closeAfter_ = false;
        return;
    }
    send(title, text);
}

void DesktopNotices::send(const QString& title, const QString& text) {
    // The capabilities are asked for once, without waiting; the answer only changes how later
    // bodies are escaped.
    if (!askedMarkup_) {
        askedMarkup_ = true;
        auto* caps = new QDBusPendingCallWatcher(
            bus_.asyncCall(call(QStringLiteral("GetCapabilities")), kCallMs), this);
        connect(caps, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* answer) {
                    answer->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *answer;
                    markup_ =
                        reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
                });
        markup_ = true; // until it answers: escaping is harmless where markup is read
    }
    waiting_ = true;
    auto* pending = new QDBusPendingCallWatcher(
        bus_.asyncCall(notifyMessage(title, text, id_, true), kCallMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, title, text](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<uint> reply = *answer;
                waiting_ = false;
                // Read and cleared in one step, so a close belongs to this answer only.
                const bool closing = std::exchange(closeAfter_, false);
                if (reply.isValid())
                    id_ = reply.value();
                else if (!closing && nextText_.isNull())
                    Q_EMIT notShown(title, text); // not when a newer notice or a close follows
                // close() already cleared the parked text, so closing wins; with waiting_ now
                // false and id_ just set, it sends CloseNotification for the notice this call
                // showed.
                if (closing) {
                    close();
                } else if (!nextText_.isNull()) {
                    // The parked pair is cleared before sending, so the next answer does not send
                    // it again.
                    const QString t = std::exchange(nextTitle_, QString());
                    send(t, std::exchange(nextText_, QString()));
                }
            });
}

QDBusMessage DesktopNotices::notifyMessage(const QString& title, const QString& text, uint replaces,
                                           bool withActions) const {
    // A service that reads markup would take "<" or "&" in a path for a tag.
    const QString body = markup_ ? text.toHtmlEscaped() : text;
    // Urgency 1 is "normal" in the notification spec. In the Notify call below, -1 lets the
    // service pick the display time, and kDesktopEntry also serves as the icon name.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // The default action (a click on the notice) has no label: services that draw every action
    // as a button would otherwise show the log's button twice.
    const QStringList actions = withActions
                                    ? QStringList{QStringLiteral("default"), QString(), kLogAction,
                                                  QStringLiteral("View History Log")}
                                    : QStringList();
    return call(QStringLiteral("Notify"),
                {appName_, replaces, kDesktopEntry, title, body, actions, hints, -1});
}

QString DesktopNotices::serviceOwner() const {
    QDBusConnectionInterface* bus = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!bus)
        return {};
    const QDBusReply<QString> owner = bus->serviceOwner(kService);
    return owner.isValid() ? owner.value() : QString();
}

std::optional<LeftNotice> DesktopNotices::showAndWait(const QString& title, const QString& text,
                                                      const LeftNotice& before, int waitMs) {
    if (!bus_.isConnected())
        return std::nullopt;
    markup_ = true; // not asked: escaped, as markup would read it
    // Ids belong to one running service, so `before` is replaced only while its service is still
    // the owner. For example, {":1.42", 7} with owner ":1.42" replaces 7; after a restart a new
    // notice is made.
    const uint replaces =
        before.id != 0 && !before.service.isEmpty() && before.service == serviceOwner() ? before.id
                                                                                        : 0;
    // Blocks at most waitMs; a timeout or error gives an invalid reply and no LeftNotice.
    const QDBusMessage answer =
        bus_.call(notifyMessage(title, text, replaces, false), QDBus::Block, waitMs);
    const QDBusReply<uint> reply(answer);
    if (!reply.isValid())
        return std::nullopt;
    // The answer comes from the service's own name on the bus.
    const QString service = answer.service().isEmpty() ? serviceOwner() : answer.service();
    return LeftNotice{service, reply.value()};
}

void DesktopNotices::closeLeft(const LeftNotice& notice, int waitMs) {
    // The same owner check as in showAndWait keeps another program's notice with the same id from
    // being closed.
    if (notice.id == 0 || notice.service.isEmpty() || notice.service != serviceOwner())
        return;
    bus_.call(call(QStringLiteral("CloseNotification"), {notice.id}), QDBus::Block, waitMs);
}

void DesktopNotices::close() {
    // Parked text is dropped first, so an answer still due does not show it.
    nextTitle_ = nextText_ = QString();
    if (waiting_) {
        closeAfter_ = true;
        return;
    }
    if (id_ == 0)
        return;
    // id_ is zeroed as the call goes out; the answer is not awaited.
    bus_.asyncCall(call(QStringLiteral("CloseNotification"), {std::exchange(id_, 0u)}), kCallMs);
}

void DesktopNotices::actionInvoked(uint id, const QString& action) {
    // The service signals actions on every program's notices, so only the current notice's default
    // click or log action counts.
    if (id != 0 && id == id_ && (action == QLatin1String("default") || action == kLogAction))
        Q_EMIT logRequested();
}

void DesktopNotices::notificationClosed(uint id, uint) {
    if (id != 0 && id == id_)
        id_ = 0; // the next notice is a new one
}

} // namespace platform
