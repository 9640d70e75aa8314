#include "platform/desktop_notices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QVariantMap>

#include <memory>

namespace {

// A notification service of our own on a private bus: it records what it is asked.
class FakeNotificationService : public QObject {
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

public Q_SLOTS:
    uint Notify(const QString&, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        notices.append({replaces, icon, summary, body, actions, hints});
        return replaces != 0 ? replaces : ++lastId;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() {
        return markup ? QStringList{"actions", "body", "body-markup"} : QStringList{"body"};
    }
};

} // namespace

class TestDesktopNotices : public QObject {
    Q_OBJECT

    QTemporaryFile config_;
    QProcess daemon_;
    QString address_;

    QDBusConnection bus(const QString& name) {
        return QDBusConnection::connectToBus(address_, name);
    }
    // Sends what the service sends when the user clicks the notice or one of its actions.
    void invoke(QDBusConnection& service, uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        QVERIFY(service.send(signal));
    }

private Q_SLOTS:
    void initTestCase() {
        // A bus that starts no service of its own: only what the test registers is there.
        QVERIFY(config_.open());
        config_.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                      "<auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config_.flush();
        daemon_.start("dbus-daemon",
                      {"--config-file=" + config_.fileName(), "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000))
            QSKIP("no dbus-daemon here");
        QVERIFY(daemon_.waitForReadyRead(5000));
        address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }
    void cleanupTestCase() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    // One notice, replaced in place while it is up, with the program's icon, its desktop
    // entry and the log as its action; a click or the action asks for the log; closed, the
    // next notice is a new one. A body that markup would misread is escaped.
    void oneNoticeReplacedInPlace() {
        QDBusConnection serviceBus = bus("service-1");
        FakeNotificationService service;
        QVERIFY(serviceBus.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));
        platform::DesktopNotices notices("Replicanto", bus("program-1"));
        QVERIFY(!notices.isAvailable());
        QVERIFY(serviceBus.registerService("org.freedesktop.Notifications"));
        QVERIFY(notices.isAvailable());

        QSignalSpy log(&notices, &platform::Notices::logRequested);
        notices.show("Replicanto", "/media/usb <backup> & more: not connected");
        notices.show("Replicanto", "second"); // before the first has answered
        QTRY_COMPARE(service.notices.size(), 2);
        QTRY_VERIFY(notices.id() != 0);
        const auto& first = service.notices[0];
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.icon, "example.quillmere.Replicanto");
        QCOMPARE(first.hints.value("desktop-entry").toString(), "example.quillmere.Replicanto");
        QCOMPARE(first.actions,
                 (QStringList{"default", "View History Log", "view-log", "View History Log"}));
        QCOMPARE(first.body, "/media/usb &lt;backup&gt; &amp; more: not connected");
        QCOMPARE(service.notices[1].replaces, notices.id());

        invoke(serviceBus, notices.id(), "default");
        invoke(serviceBus, notices.id(), "view-log");
        invoke(serviceBus, notices.id() + 7, "default"); // someone else's notice
        QTRY_COMPARE(log.count(), 2);

        const uint id = notices.id();
        notices.close();
        QTRY_COMPARE(service.closed, QList<uint>{id});
        notices.show("Replicanto", "third");
        QTRY_COMPARE(service.notices.size(), 3);
        QCOMPARE(service.notices[2].replaces, 0u);
        serviceBus.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("service-1");
        QDBusConnection::disconnectFromBus("program-1");
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotices)
#include "tst_desktop_notices.moc"
