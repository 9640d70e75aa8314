#include "desktop/tray_icon.h"
#include "platform/desktop_notices.h"
#include "platform/fake_notices.h"
#include "platform/fake_tray_backend.h"
#include "tests/support/notification_bus.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TestTrayIcon : public QObject {
    Q_OBJECT

    platform::FakeNotices notices_; // no notification service: the tray's messages

private Q_SLOTS:
    void iconComesAndGoesOnce() {
        platform::FakeTrayBackend backend;
        desktop::TrayIcon tray(backend, notices_);
        tray.setInTray(false); // never added: only stored
        QCOMPARE(backend.adds, 0);
        tray.setTip("Replicanto");
        tray.setInTray(true);
        tray.setInTray(true);
        QCOMPARE(backend.adds, 1);
        QCOMPARE(backend.tip, "Replicanto");
        QVERIFY(!backend.icon.isNull());
        tray.setTip(QString(200, 'x'));
        QCOMPARE(backend.tip, QString(127, 'x'));
        tray.setIcon(QIcon()); // not an icon: ignored
        QVERIFY(!tray.icon().isNull());
        tray.setInTray(false);
        QVERIFY(!backend.shown);
    }

    void balloonsAndClicks() {
        platform::FakeTrayBackend backend;
        desktop::TrayIcon tray(backend, notices_);
        tray.setInTray(true);
        tray.showBalloon("first", "Replicanto", 5, true);
        tray.showBalloon("second", "Replicanto", 5, true);
        tray.showBalloon("always", "Replicanto", 0, false);
        QCOMPARE(backend.balloons, (QStringList{"Replicanto|first|5000", "Replicanto|always|0"}));
        QVERIFY(tray.balloonShowing());
        Q_EMIT backend.balloonClosed();
        QVERIFY(!tray.balloonShowing());

        QSignalSpy up(&tray, &desktop::TrayIcon::mouseReleased);
        Q_EMIT backend.released(2);
        Q_EMIT backend.doubleClicked(1);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up[0][0].toInt(), 2);
    }

    // With a notification service, notices go there, with or without an icon in a
    // notification area, and never over the icon; its click is the notice's; the window's
    // return takes it down.
    void noticesThroughTheService() {
        platform::FakeTrayBackend backend;
        platform::FakeNotices service;
        service.available = true;
        desktop::TrayIcon tray(backend, service);
        QSignalSpy clicked(&tray, &desktop::TrayIcon::noticeClicked);
        QVERIFY(tray.showNotice("no tray at all", "Replicanto"));
        tray.setInTray(true);
        QVERIFY(tray.showNotice("with a tray", "Replicanto"));
        QCOMPARE(service.shown,
                 (QStringList{"Replicanto: no tray at all", "Replicanto: with a tray"}));
        QVERIFY(backend.notices.isEmpty());
        service.click();
        QCOMPARE(clicked.count(), 1);
        tray.closeNotice();
        QCOMPARE(service.closed, 1);
    }

    // A notice the desktop's service does not take (a service there but unable to start answers
    // with an error) shows over the icon instead, and its click is the notice's.
    void aNoticeTheServiceDoesNotTakeShowsOverTheIcon() {
        testing::PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("no dbus-daemon here");
        testing::FakeNotificationService service;
        service.refuse = true;
        QDBusConnection serviceBus = bus.connect("service");
        QVERIFY(service.serveOn(serviceBus));
        platform::DesktopNotices notices("Replicanto", bus.connect("program"));
        platform::FakeTrayBackend backend;
        desktop::TrayIcon tray(backend, notices);
        tray.setInTray(true);
        QSignalSpy clicked(&tray, &desktop::TrayIcon::noticeClicked);
        const QString text = "Copied to /media/usb: 3 copied, 1 not copied; the history log "
                             "lists them.";
        QVERIFY(tray.showNotice(text, "Replicanto"));
        QTRY_COMPARE(backend.notices, QStringList{"Replicanto|" + text});
        Q_EMIT backend.messageClicked();
        QCOMPARE(clicked.count(), 1);
        service.refuse = false;
        QVERIFY(tray.showNotice("later", "Replicanto"));
        QTRY_COMPARE(service.notices.size(), 2);
        QTRY_VERIFY(notices.id() != 0);
        QCOMPARE(backend.notices.size(), 1);
    }

    // Without a service, notices show only from an icon in a notification area; a click on the
    // message over the icon is the notice's only while the notice is the latest message. The menu
    // goes to the desktop, and is taken back when the control goes.
    void noticesAndTheMenu() {
        platform::FakeTrayBackend backend;
        QMenu menu;
        {
            desktop::TrayIcon tray(backend, notices_);
            QSignalSpy clicked(&tray, &desktop::TrayIcon::noticeClicked);
            QVERIFY(!tray.showNotice("early", "Replicanto")); // not in the tray yet
            tray.setInTray(true);
            tray.setMenu(&menu);
            QCOMPARE(backend.menu.data(), &menu);
            backend.available = false;
            QVERIFY(!tray.showNotice("no area", "Replicanto"));
            backend.available = true;
            QVERIFY(tray.showNotice(QString(300, 'n'), "Replicanto"));
            QCOMPARE(backend.notices, QStringList{"Replicanto|" + QString(300, 'n')});
            Q_EMIT backend.messageClicked();
            Q_EMIT backend.messageClicked(); // the notice is gone after the first
            QCOMPARE(clicked.count(), 1);
            tray.showNotice("again", "Replicanto");
            tray.showBalloon("a balloon over it", "Replicanto", 5, false);
            Q_EMIT backend.messageClicked();
            QCOMPARE(clicked.count(), 1);
        }
        QVERIFY(backend.menu.isNull());
        QVERIFY(!backend.shown);
    }
};

QTEST_MAIN(TestTrayIcon)
#include "tst_tray_icon.moc"
