#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace testing {

// A session bus of the test's own (a dbus-daemon it starts and ends): no service is on it but
// those the test puts there, and those it names as started by the bus when first called.
class PrivateBus {
public:
    // `startable`: by service name, the command the bus runs to start it.
    explicit PrivateBus(const QMap<QString, QString>& startable = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when no dbus-daemon could be started here.
    QString address() const { return address_; }
    // A connection of its own to the bus, closed with the bus.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// A notification service of the test's own: it records what it is asked, and answers Notify with
// an error while `refuse` is set. A notice it closes is said closed, as services do.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Notice> notices;
    QList<uint> closed;
    uint lastId = 0;
    bool markup = true;
    bool refuse = false;

    // Serves on `bus` under the service's own name.
    bool serveOn(QDBusConnection& bus);

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
};

} // namespace testing
