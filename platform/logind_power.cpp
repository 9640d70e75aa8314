#include "platform/logind_power.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 2000; // a hung bus must not hold up a copy for long

} // namespace

struct LogindPower::State {
    bool available = false;
    // logind keeps the hold while this descriptor is open anywhere.
    QDBusUnixFileDescriptor hold;
};

LogindPower::LogindPower(QObject* parent)
    : Power(parent)
    , s_(std::make_unique<State>()) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    const QDBusReply<bool> present = bus.interface()->isServiceRegistered(kService);
    if (!present.isValid() || !present.value())
        return;
    s_->available = true;
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
}

LogindPower::~LogindPower() = default;

bool LogindPower::available() const {
    return s_->available;
}

bool LogindPower::inhibitSleep(const QString& why) {
    if (!s_->available)
        return false;
    if (s_->hold.isValid())
        return true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Replicanto") << why
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return false; // refused by policy, or logind went away: the copy goes on all the same
    s_->hold = reply.value();
    return s_->hold.isValid();
}

void LogindPower::releaseSleep() {
    // Closing our copy of the descriptor is the release.
    s_->hold = QDBusUnixFileDescriptor();
}

bool LogindPower::sleepInhibited() const {
    return s_->hold.isValid();
}

void LogindPower::prepareForSleep(bool start) {
    if (!start)
        Q_EMIT resumed();
}

} // namespace platform
