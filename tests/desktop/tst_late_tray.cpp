#include "platform/tray_backend.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QThread>

namespace {

// A tray host's watcher of our own, on the session bus of the test: it records the icons that
// register with it. It answers from a thread of its own, as a host in another process would,
// since Qt asks it while it makes an icon and waits for the answer.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        const QMutexLocker lock(&mutex_);
        return registered_;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        const QMutexLocker lock(&mutex_);
        registered_ << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList registered_;
};

} // namespace

class TestLateTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The panel that hosts the tray starts after the program (the usual race at login), and
    // starts again later: each time the icon registers with it, and the program hears that a
    // notification area is there.
    void iconRegistersWithAWatcherThatComesLate() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        platform::SystemTrayBackend tray;
        QSignalSpy available(&tray, &platform::TrayBackend::availabilityChanged);
        tray.add("Replicanto", QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
        QVERIFY(!tray.isAvailable());
        QTest::qWait(1000);

        for (int round = 0; round < 2; ++round) {
            const QString name = QStringLiteral("watcher-%1").arg(round);
            QDBusConnection bus = QDBusConnection::connectToBus(
                qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name);
            QThread thread;
            FakeWatcher watcher;
            watcher.moveToThread(&thread);
            thread.start();
            QVERIFY(bus.registerObject("/StatusNotifierWatcher", &watcher,
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllProperties));
            QVERIFY(bus.registerService(platform::SystemTrayBackend::kWatcherService));
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.items().isEmpty(), 10000);
            QVERIFY(tray.isAvailable());
            QTRY_COMPARE(available.size(), 2 * round + 1);
            QCOMPARE(available.last().at(0).toBool(), true);

            // The host goes away.
            bus.unregisterService(platform::SystemTrayBackend::kWatcherService);
            bus.unregisterObject("/StatusNotifierWatcher");
            QDBusConnection::disconnectFromBus(name);
            QTRY_COMPARE(available.size(), 2 * round + 2);
            thread.quit();
            thread.wait();
        }
    }
};

QTEST_MAIN(TestLateTray)
#include "tst_late_tray.moc"
