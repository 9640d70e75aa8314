#include "tests/support/notification_bus.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>

namespace testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

PrivateBus::PrivateBus(const QMap<QString, QString>& startable) {
    const QString services = QDir(dir_.path()).filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    for (auto it = startable.begin(); it != startable.end(); ++it) {
        QFile file(QDir(services).filePath(it.key() + QStringLiteral(".service")));
        // A service file that cannot be written ends the constructor early, so address_ stays
        // empty and address() reports no bus.
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("[D-BUS Service]\nName=" + it.key().toUtf8() + "\nExec=" + it.value().toUtf8() +
                   '\n');
    }
    QFile config(QDir(dir_.path()).filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // The bus listens in the temporary folder and lets any connection own any name and send
    // anywhere.
    config.write(
        "<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(dir_.path()) +
        "</listen><servicedir>" + QFile::encodeName(services) +
        "</servicedir><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    // Either wait failing within 5 seconds leaves address_ empty.
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
        return;
    // --print-address=1 makes the daemon print its address as one line on standard output;
    // trimmed() drops the newline.
    address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : std::as_const(names_))
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    // Each name is kept even when the connection fails, so the destructor tries to disconnect it
    // too.
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

bool FakeNotificationService::serveOn(QDBusConnection& bus) {
    // The name is claimed only once the object is registered at the path; a failed registration
    // short-circuits and returns false.
    return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(kService);
}

uint FakeNotificationService::Notify(const QString&, uint replaces, const QString& icon,
                                     const QString& summary, const QString& body,
                                     const QStringList& actions, const QVariantMap& hints, int) {
    // The call is recorded before the refuse check, so refused notices still show in notices.
    notices.append({replaces, icon, summary, body, actions, hints});
    if (refuse) {
        // With an error reply sent through QDBusContext, Qt sends that error and discards the 0
        // returned below.
        sendErrorReply(QDBusError::Failed, QStringLiteral("no display to show notices on"));
        return 0;
    }
    // A replacing call keeps its id; otherwise ids count up from 1, e.g. lastId 2 gives 3, while
    // replaces 5 returns 5 and leaves lastId at 2.
    return replaces != 0 ? replaces : ++lastId;
}

void FakeNotificationService::CloseNotification(uint id) {
    closed.append(id);
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
    signal << id << 3u; // closed by a call
    connection().send(signal);
}

QStringList FakeNotificationService::GetCapabilities() {
    return markup ? QStringList{QStringLiteral("actions"), QStringLiteral("body"),
                                QStringLiteral("body-markup")}
                  : QStringList{QStringLiteral("body")};
}

} // namespace testing
