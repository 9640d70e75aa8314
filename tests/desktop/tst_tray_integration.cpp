// On a real X display with a real tray host: the icon appears, a click on it brings the hidden
// window back, the right button opens its menu, and the autostart entry comes and goes with its
// box. Run by run_tray_test.sh.
#include "app/form1.h"
#include "app/settings_store.h"
#include "app/tray_menu.h"
#include "desktop/c_sys_tray.h"
#include "desktop/startup_options.h"
#include "platform/autostart.h"
#include "platform/fake_clock.h"
#include "platform/fake_prompts.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/random_draw.h"
#include "platform/tray_backend.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTest>

namespace {

// A real click through the X server.
bool clickAt(const QPoint& at, int button) {
    QProcess click;
    click.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QString::number(button)});
    return click.waitForFinished(10000) && click.exitCode() == 0;
}

} // namespace

class TestTrayIntegration : public QObject {
    Q_OBJECT

    testing::TempDir home_;

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with a tray host (tests/desktop/run_tray_test.sh)");
        qputenv("XDG_CONFIG_HOME", home_.path("config").toLocal8Bit());
        qputenv("TEMP", home_.mkdir("temp").toLocal8Bit());
    }

    void iconClickAndAutostart() {
        platform::FakePrompts prompts;
        platform::FakeClock clock;
        platform::FakeLauncher launcher;
        platform::FixedRandomDraw random{1};
        platform::SystemTrayBackend tray;
        platform::XdgAutostart autostart;
        const QString program = home_.path("Program Files/replicanto");
        platform::Platform platform{prompts, clock,     launcher,     random,
                                    tray,    autostart, home_.path(), program};
        app::SettingsStore store;
        app::Form1 form(platform, store);
        form.Form_Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The icon is really in the tray.
        QTRY_VERIFY_WITH_TIMEOUT(tray.isAvailable(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tray.geometry().isEmpty(), 10000);

        form.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(form.HiddenInTray());

        // A real click on it, through the X server.
        const QPoint at = tray.geometry().center();
        QVERIFY(clickAt(at, 1));
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 10000);
        QVERIFY(!form.HiddenInTray());

        // The right button opens the menu and leaves the window where it is; its first item
        // brings the window back.
        form.hideToTray();
        QVERIFY(!form.isVisible());
        QMenu& menu = form.findChild<app::TrayMenu*>()->menu();
        QVERIFY(clickAt(at, 3));
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), 10000);
        QVERIFY(!form.isVisible());
        QAction* show = menu.actions().value(0);
        QCOMPARE(show->text(), QStringLiteral("Show Replicanto"));
        QVERIFY(clickAt(menu.mapToGlobal(menu.actionGeometry(show).center()), 1));
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 10000);
        QVERIFY(!menu.isVisible());
        QVERIFY(!form.HiddenInTray());

        // A notice: a press on the icon while it shows (to open the menu) is no click on it; a
        // click on the notice opens the history log.
        QFile log(form.HistoryLogPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        form.hideToTray();
        const auto shownNotice = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QBalloonTip") && w->isVisible())
                    return w;
            return static_cast<QWidget*>(nullptr);
        };
        QVERIFY(
            form.cSysTray1().ShowNotice(QStringLiteral("a notice"), QStringLiteral("Replicanto")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), 10000);
        QVERIFY(clickAt(at, 3));
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), 10000);
        QTRY_VERIFY(!shownNotice());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        menu.hide();
        QVERIFY(launcher.opened.isEmpty());
        QVERIFY(
            form.cSysTray1().ShowNotice(QStringLiteral("a notice"), QStringLiteral("Replicanto")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), 10000);
        QWidget* notice = shownNotice();
        QVERIFY(clickAt(notice->mapToGlobal(QPoint(notice->width() / 3, notice->height() / 2)), 1));
        QTRY_COMPARE_WITH_TIMEOUT(launcher.opened,
                                  QList<QUrl>{QUrl::fromLocalFile(form.HistoryLogPath())}, 10000);
        form.bringBack();

        // The autostart entry follows the box.
        QCheckBox* box = form.findChild<QCheckBox*>(QStringLiteral("Check2"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(QFile::exists(home_.path("config/autostart/replicanto.desktop")));
        QVERIFY(testing::TempDir::read(home_.path("config/autostart/replicanto.desktop"))
                    .contains("Exec=\"" + program.toUtf8() + "\""));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!QFile::exists(home_.path("config/autostart/replicanto.desktop")));
        QVERIFY(prompts.asked.isEmpty());
        form.close();
    }
};

QTEST_MAIN(TestTrayIntegration)
#include "tst_tray_integration.moc"
