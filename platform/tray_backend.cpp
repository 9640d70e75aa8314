#include "platform/tray_backend.h"

#include "platform/embedded_tray_watch.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

#ifdef REPLICANTO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#endif

namespace platform {

namespace {

// Whether an embedded (XEmbed) tray runs on the display: it owns the selection
// _NET_SYSTEM_TRAY_S<screen>.
bool embeddedTrayPresent(xcb_connection_t* connection) {
    const QByteArray name = embeddedTraySelection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
        nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool present = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return present;
}

} // namespace

const QString SystemTrayBackend::kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

SystemTrayBackend::SystemTrayBackend() {
    // Until the icon has its place, a message asks again every tenth of a second.
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &SystemTrayBackend::tryPending);
#ifdef REPLICANTO_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) {
        watcher_ = bus.interface()->isServiceRegistered(kWatcherService);
        auto* watch = new QDBusServiceWatcher(kWatcherService, bus,
                                              QDBusServiceWatcher::WatchForRegistration |
                                                  QDBusServiceWatcher::WatchForUnregistration,
                                              this);
        connect(watch, &QDBusServiceWatcher::serviceRegistered, this,
                [this] { watcherChanged(true); });
        connect(watch, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { watcherChanged(false); });
    }
#endif
    lookForHost_.setInterval(kFirstLooks.count());
    connect(&lookForHost_, &QTimer::timeout, this, &SystemTrayBackend::hostLooked);
    checkHost_.setInterval(kEmbeddedCheck.count());
    connect(&checkHost_, &QTimer::timeout, this, &SystemTrayBackend::embeddedHostChecked);
    // Where the X server tells of embedded trays coming and going, nothing is asked meanwhile.
    trayWatch_ = new EmbeddedTrayWatch(this);
    connect(trayWatch_, &EmbeddedTrayWatch::ownerChanged, this, [this] {
        if (icon_ && !iconOnBus_)
            embeddedHostChecked();
        if (lookForHost_.isActive())
            hostLooked();
    });
}

void SystemTrayBackend::embeddedHostChecked() {
    if (!icon_ || iconOnBus_ || !wanted_) {
        checkHost_.stop();
        return;
    }
    if (hostPresent())
        return;
    // Its tray gone, the icon is nowhere: a new one is made when a tray comes.
    checkHost_.stop();
    icon_.reset();
    startLooking();
    Q_EMIT availabilityChanged(false);
}

bool SystemTrayBackend::hostPresent() const {
    if (watcher_)
        return true;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 && x11->connection() && embeddedTrayPresent(x11->connection());
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false; // only a host of the bus can take an icon there
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayBackend::hostLooked() {
    if (!wanted_ || (icon_ && !remake_)) {
        lookForHost_.stop();
        return;
    }
    if (!hostPresent() || (watcher_ && !hostRegistered())) {
        // The usual race at login is over within half a minute; after that a tray comes when
        // the user starts one, and a few seconds more do not matter.
        if (lookingSince_.elapsed() > kEagerLooking.count())
            lookForHost_.setInterval(
                std::min(lookForHost_.interval() * 2, int(kLongestLook.count())));
        return;
    }
    lookForHost_.stop();
    remake_ = false;
    makeIcon();
    Q_EMIT availabilityChanged(true);
}

bool SystemTrayBackend::hostRegistered() const {
#ifdef REPLICANTO_HAVE_DBUS
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A short wait: a watcher that does not answer at once is asked again a second later.
    const QDBusReply<QDBusVariant> reply =
        QDBusConnection::sessionBus().call(ask, QDBus::Block, 300);
    return reply.isValid() && reply.value().variant().toBool();
#else
    return false;
#endif
}

bool SystemTrayBackend::hostReady() const {
    return hostPresent() && (!watcher_ || hostRegistered());
}

void SystemTrayBackend::iconMade() {
    iconOnBus_ = watcher_;
    if (!iconOnBus_ && !trayWatch_->active())
        checkHost_.start();
}

void SystemTrayBackend::watcherChanged(bool registered) {
    watcher_ = registered;
    // A host that starts (or starts again) learns of icons made from then on: one is made for
    // it once its host has registered.
    if (registered && wanted_) {
        remake_ = icon_ != nullptr;
        startLooking();
    }
    if (registered)
        return;
    // Its host gone, the icon is nowhere: a new one is made when a host comes.
    if (iconOnBus_) {
        icon_.reset();
        if (wanted_)
            startLooking();
    }
    Q_EMIT availabilityChanged(isAvailable());
}

SystemTrayBackend::~SystemTrayBackend() = default;

bool SystemTrayBackend::isAvailable() const {
    // With the icon wanted, the tray is there for us once the icon is: a message or a hide into
    // the tray before would go nowhere.
    return wanted_ ? icon_ != nullptr : hostPresent();
}

bool SystemTrayBackend::desktopShowsMessages() const {
    // Qt hands the icon and its messages to the desktop (StatusNotifierItem and the
    // notification service) when a StatusNotifier watcher runs; otherwise it embeds the icon
    // in an XEmbed tray and draws the balloon itself, at the icon's place.
    return watcher_;
}

void SystemTrayBackend::putUp(const Message& message) {
    pending_ = message;
    waiting_ = true;
    lastPlace_ = QRect();
    waitingSince_.start();
    retry_.stop();
    tryPending();
}

void SystemTrayBackend::tryPending() {
    if (!waiting_)
        return;
    if (!icon_ || !icon_->isVisible()) {
        waiting_ = false; // the icon went: so does what it would have said
        return;
    }
    // The icon's place is known once the tray has taken the icon in and it stays put. Before
    // that Qt reports the icon's own, not yet docked window, which sits at the screen's origin:
    // a balloon there points at nothing.
    const QRect place = icon_->geometry();
    const bool docked = !place.isEmpty() && place.topLeft() != QPoint(0, 0) &&
                        QGuiApplication::screenAt(place.center()) != nullptr;
    const bool placed = docked && place == lastPlace_;
    lastPlace_ = docked ? place : QRect();
    if (desktopShowsMessages() || placed) {
        waiting_ = false;
        icon_->showMessage(pending_.title, pending_.text,
                           QSystemTrayIcon::MessageIcon(pending_.icon), pending_.msecs);
        ownBalloonUp_ = !desktopShowsMessages();
    } else if (waitingSince_.elapsed() < kWaitForPlaceMs) {
        retry_.start();
    } else {
        waiting_ = false; // dropped: a balloon pointing at nothing helps nobody
    }
}

void SystemTrayBackend::hideBalloon() {
    // One still waiting for its place is dropped.
    waiting_ = false;
    retry_.stop();
    // Qt's own balloon goes when a message without title and text is asked for; the desktop's
    // notifications close on their own.
    if (ownBalloonUp_ && icon_)
        icon_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
    ownBalloonUp_ = false;
}

} // namespace platform
