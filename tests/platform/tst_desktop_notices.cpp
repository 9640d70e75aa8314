#include "platform/desktop_notices.h"
#include "tests/support/notification_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using testing::FakeNotificationService;
using testing::PrivateBus;

class TestDesktopNotices : public QObject {
    Q_OBJECT

    const QString kService = "org.freedesktop.Notifications";

    // Sends what the service sends when the user clicks the notice or one of its actions.
    void invoke(QDBusConnection& service, uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        QVERIFY(service.send(signal));
    }

private Q_SLOTS:
    // One notice, replaced in place while it is up, with the program's icon, its desktop
    // entry and the log as its action (the default action unlabelled, so that no service draws
    // the log's button twice); a click or the action asks for the log; closed, the next notice
    // is a new one. A body that markup would misread is escaped.
    void oneNoticeReplacedInPlace() {
        PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("no dbus-daemon here");
        QDBusConnection serviceBus = bus.connect("service-1");
        FakeNotificationService service;
        QVERIFY(serviceBus.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));
        platform::DesktopNotices notices("Replicanto", bus.connect("program-1"));
        QVERIFY(!notices.isAvailable());
        QVERIFY(serviceBus.registerService(kService));
        QVERIFY(notices.isAvailable());

        QSignalSpy log(&notices, &platform::Notices::logRequested);
        QSignalSpy notShown(&notices, &platform::Notices::notShown);
        notices.show("Replicanto", "/media/usb <backup> & more: not connected");
        notices.show("Replicanto", "second"); // before the first has answered
        QTRY_COMPARE(service.notices.size(), 2);
        QTRY_VERIFY(notices.id() != 0);
        const auto& first = service.notices[0];
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.icon, "example.quillmere.Replicanto");
        QCOMPARE(first.hints.value("desktop-entry").toString(), "example.quillmere.Replicanto");
        QCOMPARE(first.actions, (QStringList{"default", "", "view-log", "View History Log"}));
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
        QCOMPARE(notShown.count(), 0);
    }

    // A service that answers Notify with an error, or one the bus knows but cannot start (as a
    // notification daemon without a display), hands the notice back for another way to show it;
    // only the latest of notices sent meanwhile.
    void aNoticeNotTakenIsHandedBack_data() {
        QTest::addColumn<bool>("startable");
        QTest::newRow("answers with an error") << false;
        QTest::newRow("cannot start") << true;
    }
    void aNoticeNotTakenIsHandedBack() {
        QFETCH(bool, startable);
        PrivateBus bus(startable ? QMap<QString, QString>{{kService, "/bin/false"}}
                                 : QMap<QString, QString>{});
        if (bus.address().isEmpty())
            QSKIP("no dbus-daemon here");
        FakeNotificationService service;
        service.refuse = true;
        QDBusConnection serviceBus = bus.connect("service-2");
        if (!startable)
            QVERIFY(service.serveOn(serviceBus));
        platform::DesktopNotices notices("Replicanto", bus.connect("program-2"));
        QVERIFY(notices.isAvailable());
        QSignalSpy notShown(&notices, &platform::Notices::notShown);
        notices.show("Replicanto", "first");
        notices.show("Replicanto", "1 copy could not be made.");
        QTRY_COMPARE(notShown.count(), 1);
        QCOMPARE(notShown[0], (QVariantList{"Replicanto", "1 copy could not be made."}));
        QCOMPARE(notices.id(), 0u);
    }

    // A program about to end shows a notice without actions (nobody is left to hear a click),
    // in place of the one an earlier run left while the service that showed it runs, and takes
    // such a notice down; a notice left by another service (or the same one started again) is
    // someone else's id now, and is never touched.
    void aNoticeLeftBehind() {
        PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("no dbus-daemon here");
        QDBusConnection serviceBus = bus.connect("service-3");
        FakeNotificationService service;
        QVERIFY(service.serveOn(serviceBus));
        const QString serviceName = serviceBus.baseService();
        const platform::LeftNotice gone{":1.9999", 1};
        // The calls wait for the answer: the program is on a thread of its own, the service
        // answers on this one.
        std::optional<platform::LeftNotice> first, second, elsewhere;
        std::atomic<bool> done{false};
        QDBusConnection programBus = bus.connect("program-3");
        std::thread program([&] {
            platform::DesktopNotices notices("Replicanto", programBus);
            first = notices.showAndWait("Replicanto", "a & b");
            if (first)
                second = notices.showAndWait("Replicanto", "again", *first);
            elsewhere = notices.showAndWait("Replicanto", "elsewhere", gone);
            notices.closeLeft(gone);
            if (first)
                notices.closeLeft(*first);
            done = true;
        });
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 30000);
        program.join();
        QVERIFY(ended);
        QVERIFY(first && second && elsewhere);
        QCOMPARE(first->service, serviceName);
        QCOMPARE(first->id, 1u);
        QCOMPARE(second->id, 1u);
        QCOMPARE(service.notices.size(), 3);
        for (const auto& notice : service.notices)
            QCOMPARE(notice.actions, QStringList());
        QCOMPARE(service.notices[0].body, "a &amp; b");
        QCOMPARE(service.notices[1].replaces, 1u);
        QCOMPARE(service.notices[2].replaces, 0u);
        QCOMPARE(service.closed, QList<uint>{1});
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotices)
#include "tst_desktop_notices.moc"
