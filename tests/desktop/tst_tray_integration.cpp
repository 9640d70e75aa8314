// On a real X display with a window manager and a tray host: the icon appears, a minimise takes
// the window off the screen, a click on the icon brings it back whole, the first size fits the
// screen, the right button opens the menu, a click on a notice opens the log, and the autostart
// entry comes and goes with its box. Run by run_tray_test.sh.
#include "app/form1.h"
#include "app/tray_menu.h"
#include "desktop/startup_options.h"
#include "desktop/tray_icon.h"
#include "platform/autostart.h"
#include "platform/fake_clock.h"
#include "platform/fake_launcher.h"
#include "platform/fake_notices.h"
#include "platform/fake_prompts.h"
#include "platform/fake_random_draw.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/power.h"
#include "platform/random_draw.h"
#include "platform/tray_backend.h"
#include "store/settings_store.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Bounded waits: long enough for a loaded machine, short enough to end a broken run.
constexpr int kWait = 20000;

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kWait) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAll()));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// "IsViewable", "IsUnMapped" or "IsUnviewable", as the X server sees the window.
QString mapState(WId id) {
    const QString out = run(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
    return QRegularExpression(QStringLiteral("Map State: (\\w+)")).match(out).captured(1);
}

// The window ids a property of the root window holds, in order.
QList<WId> rootWindows(const QString& property) {
    const QString out = run(QStringLiteral("xprop"), {"-root", property});
    QList<WId> ids;
    auto it = QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(out);
    while (it.hasNext())
        ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

// Whether the window manager stacks `id` above `other` (docks such as the tray lie above both).
bool isAbove(WId id, WId other) {
    const QList<WId> stacking = rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    return stacking.contains(other) && stacking.indexOf(id) > stacking.indexOf(other);
}

QString stackingText(WId id) {
    QStringList out;
    for (WId w : rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING")))
        out << QString::number(w, 16);
    return QStringLiteral("window %1; stacking, bottom first: %2; active: %3")
        .arg(QString::number(id, 16), out.join(QLatin1Char(' ')),
             QString::number(rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")).value(0), 16));
}

bool focused(WId id) {
    return rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")).value(0) == id;
}

// The share of the window's pixels on the screen that are what the window draws: 0 for a
// window that is covered or left black, near 1 for one shown whole.
double shownShare(QWidget& w) {
    const QImage drawn = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    const QImage onScreen = w.screen()
                                ->grabWindow(0, at.x(), at.y(), w.width(), w.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    if (drawn.size() != onScreen.size() || drawn.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(onScreen.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            same += a[x] == b[x];
    }
    return double(same) / double(qint64(drawn.width()) * drawn.height());
}

// Qt's own complaints about the X window it manages, such as a state change on a window it
// believes unmapped.
QStringList xcbTrouble;
QtMessageHandler previousHandler = nullptr;
void watchXcb(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa.xcb") ||
        text.contains(QLatin1String("QXcbWindow")))
        xcbTrouble << text;
    previousHandler(type, context, text);
}

} // namespace

class TestTrayIntegration : public QObject {
    Q_OBJECT

    testing::TempDir home_;

    // A main window on the real tray and autostart, the rest on fakes.
    struct Window {
        platform::FakePrompts prompts;
        platform::FakeClock clock;
        platform::FakeLauncher launcher;
        platform::FixedRandomDraw random{1};
        platform::SystemTrayBackend tray;
        platform::XdgAutostart autostart;
        QString program;
        platform::NoPower power;
        platform::FakeNotices notices;
        platform::Platform platform;
        store::SettingsStore store;
        app::Form1 form;

        explicit Window(testing::TempDir& home)
            : program(home.path("Program Files/replicanto"))
            , platform{prompts,   clock,       launcher, random, tray,
                       autostart, home.path(), program,  power,  notices}
            , form(platform, store) {
            form.startUp();
        }

        // Puts the window up as the program does at start, and waits for the tray icon.
        bool start() {
            form.showAtStart();
            return QTest::qWaitForWindowExposed(&form, kWait) &&
                   QTest::qWaitFor(
                       [this] { return tray.isAvailable() && !tray.geometry().isEmpty(); }, kWait);
        }

        // A real click on the icon, through the X server. Two clicks closer in time than the
        // double-click interval make a double click, which brings nothing back: the second
        // waits for the interval to pass.
        QElapsedTimer sinceClick;
        bool clickTrayIcon(int button = 1) { return clickAt(tray.geometry().center(), button); }
        bool clickAt(const QPoint& at, int button = 1) {
            const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
            if (sinceClick.isValid() && sinceClick.elapsed() <= interval)
                QTest::qWait(interval + 1 - int(sinceClick.elapsed()));
            sinceClick.start();
            return !run(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                         QString::number(button)})
                        .startsWith(QLatin1Char('<'));
        }
    };

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with a window manager and a tray host "
                  "(tests/desktop/run_tray_test.sh)");
        qputenv("XDG_CONFIG_HOME", home_.path("config").toLocal8Bit());
        qputenv("TEMP", home_.mkdir("temp").toLocal8Bit());
        qputenv("XDG_STATE_HOME", home_.mkdir("state").toLocal8Bit());
        previousHandler = qInstallMessageHandler(watchXcb);
    }
    void cleanupTestCase() {
        if (previousHandler)
            qInstallMessageHandler(previousHandler);
    }

    void firstSizeFitsTheScreen() {
        Window w(home_);
        QVERIFY(w.start());
        const QRect available = w.form.screen()->availableGeometry();
        // The frame is the window manager's: wait until it is around the window.
        QTRY_VERIFY_WITH_TIMEOUT(w.form.frameGeometry() != w.form.geometry(), kWait);
        QVERIFY2(available.contains(w.form.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on an available %5x%6")
                                .arg(w.form.frameGeometry().x())
                                .arg(w.form.frameGeometry().y())
                                .arg(w.form.frameGeometry().width())
                                .arg(w.form.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        w.form.close();
    }

    // Minimised the way a user does it, through the window manager (the title bar's button, a
    // taskbar and xdotool all ask it the same way), twice in a run.
    void minimiseLeavesTheScreenAndTheIconBringsItBack() {
        if (scaled())
            QSKIP("compares pixels one to one; run at a scale of 1");
        xcbTrouble.clear();
        Window w(home_);
        QVERIFY(w.start());
        const WId id = w.form.winId();
        QTRY_COMPARE_WITH_TIMEOUT(mapState(id), QStringLiteral("IsViewable"), kWait);

        for (int round = 1; round <= 2; ++round) {
            QVERIFY(!run(QStringLiteral("xdotool"), {"windowminimize", QString::number(id)})
                         .startsWith(QLatin1Char('<')));
            QTRY_VERIFY_WITH_TIMEOUT(w.form.HiddenInTray(), kWait);
            QVERIFY(!w.form.isVisible());

            // Another window, mapped after all the minimise asked of the window manager: once
            // it is up, the window manager has done all of that, so the window's map state is
            // the one it keeps. It also lies above the window until the window comes back.
            QWidget other;
            other.setWindowTitle(QStringLiteral("other"));
            other.resize(300, 200);
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other, kWait));
            QCOMPARE(mapState(id), QStringLiteral("IsUnMapped"));

            QVERIFY(w.clickTrayIcon());
            QTRY_VERIFY_WITH_TIMEOUT(w.form.isVisible(), kWait);
            QVERIFY(!w.form.HiddenInTray());
            QVERIFY(!w.form.isMinimized());
            QTRY_COMPARE_WITH_TIMEOUT(mapState(id), QStringLiteral("IsViewable"), kWait);
            QTRY_VERIFY2_WITH_TIMEOUT(isAbove(id, other.winId()), qPrintable(stackingText(id)),
                                      kWait);
            QTRY_VERIFY2_WITH_TIMEOUT(focused(id), qPrintable(stackingText(id)), kWait);
            // Painted: what the screen shows there is what the window draws (the balloon of
            // the first minimise may still cover a corner).
            QTRY_VERIFY_WITH_TIMEOUT(shownShare(w.form) > 0.9, kWait);

            // And it stays: nothing the window manager still had to do hides it again.
            QWidget probe;
            probe.resize(50, 50);
            probe.show();
            QVERIFY(QTest::qWaitForWindowExposed(&probe, kWait));
            QCOMPARE(mapState(id), QStringLiteral("IsViewable"));
            QVERIFY(w.form.isVisible());
        }
        QVERIFY2(xcbTrouble.isEmpty(), qPrintable(xcbTrouble.join(QLatin1Char('\n'))));
        w.form.close();
    }

    // The right button opens the menu and leaves the window where it is; its first item brings
    // the window back. A press on the icon while a notice shows is no click on the notice; a
    // click on the notice opens the history log.
    void menuAndNotices() {
        Window w(home_);
        QVERIFY(w.start());
        w.form.hideToTray();
        QVERIFY(!w.form.isVisible());
        QMenu& menu = w.form.findChild<app::TrayMenu*>()->menu();
        QVERIFY(w.clickTrayIcon(3));
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), kWait);
        QVERIFY(!w.form.isVisible());
        QAction* show = menu.actions().value(0);
        QCOMPARE(show->text(), QStringLiteral("Show Replicanto"));
        QVERIFY(w.clickAt(menu.mapToGlobal(menu.actionGeometry(show).center())));
        QTRY_VERIFY_WITH_TIMEOUT(w.form.isVisible(), kWait);
        QVERIFY(!menu.isVisible());
        QVERIFY(!w.form.HiddenInTray());

        QFile log(w.form.HistoryLogPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        w.form.hideToTray();
        const auto shownNotice = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QBalloonTip") && top->isVisible())
                    return top;
            return static_cast<QWidget*>(nullptr);
        };
        QVERIFY(
            w.form.trayIcon().showNotice(QStringLiteral("a notice"), QStringLiteral("Replicanto")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), kWait);
        QVERIFY(w.clickTrayIcon(3));
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), kWait);
        QTRY_VERIFY(!shownNotice());
        QCoreApplication::processEvents();
        menu.hide();
        QVERIFY(w.launcher.opened.isEmpty());
        QVERIFY(
            w.form.trayIcon().showNotice(QStringLiteral("a notice"), QStringLiteral("Replicanto")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), kWait);
        QWidget* notice = shownNotice();
        QVERIFY(w.clickAt(notice->mapToGlobal(QPoint(notice->width() / 3, notice->height() / 2))));
        QTRY_COMPARE_WITH_TIMEOUT(w.launcher.opened,
                                  QList<QUrl>{QUrl::fromLocalFile(w.form.HistoryLogPath())}, kWait);
        w.form.close();
    }

    // Started in the tray, before the tray has placed the icon: the balloon shows by the icon or
    // not at all, never in a corner of the screen pointing at nothing; the window coming back
    // takes it down.
    void startInTrayBalloonByTheIconAndGoneWhenBack() {
        store::SettingsStore(store::SettingsStore::Mode::ReadWrite)
            .WriteSetting(QStringLiteral("Minimized"), QStringLiteral("On"));
        Window w(home_);
        store::SettingsStore(store::SettingsStore::Mode::ReadWrite)
            .WriteSetting(QStringLiteral("Minimized"), QStringLiteral("Off"));
        w.form.showAtStart();
        QVERIFY(w.form.HiddenInTray());
        QVERIFY(QTest::qWaitFor([&] { return !w.tray.geometry().isEmpty(); }, kWait));
        const auto balloon = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QBalloonTip") && top->isVisible())
                    return top;
            return static_cast<QWidget*>(nullptr);
        };
        // Watched for as long as a balloon may wait for the icon's place, and a little more.
        QElapsedTimer watched;
        watched.start();
        bool seen = false;
        while (watched.elapsed() < platform::SystemTrayBackend::kWaitForPlaceMs + 1000) {
            if (QWidget* b = balloon()) {
                seen = true;
                const QRect near = w.tray.geometry().adjusted(-60, -60, 60, 60);
                QVERIFY2(b->frameGeometry().intersects(near),
                         qPrintable(QStringLiteral("balloon at %1,%2, icon at %3,%4")
                                        .arg(b->x())
                                        .arg(b->y())
                                        .arg(w.tray.geometry().x())
                                        .arg(w.tray.geometry().y())));
                break;
            }
            QTest::qWait(50);
        }
        // This tray takes the icon in well within the wait: the balloon shows.
        QVERIFY(seen);
        {
            // The balloon's arrow points at the icon's middle: clicked by its top edge.
            const QRect icon = w.tray.geometry();
            QVERIFY(w.clickAt(QPoint(icon.center().x(), icon.top() + 2)));
            QTRY_VERIFY_WITH_TIMEOUT(w.form.isVisible(), kWait);
            QTRY_VERIFY(!balloon());
        }
        w.form.close();
    }

    void autostartFollowsItsBox() {
        Window w(home_);
        QVERIFY(w.start());
        QCheckBox* box = w.form.findChild<QCheckBox*>(QStringLiteral("Check2"));
        const QString entry = home_.path("config/autostart/replicanto.desktop");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(QFile::exists(entry));
        QVERIFY(testing::TempDir::read(entry).contains("Exec=\"" + w.program.toUtf8() + "\""));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(w.prompts.asked.isEmpty());
        w.form.close();
    }

    // An embedded tray that is killed says nothing: the window hidden in it comes back all the
    // same, and the icon goes into the next tray that comes. (Last: it ends the display's tray.)
    void aKilledTrayGivesTheWindowBack() {
        const qint64 trayer = trayerOfThisDisplay();
        if (trayer <= 0)
            QSKIP("no trayer on this display");
        Window w(home_);
        QVERIFY(w.start());
        w.form.hideToTray();
        QVERIFY(w.form.HiddenInTray());
        QCOMPARE(::kill(pid_t(trayer), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.form.isVisible() && !w.form.HiddenInTray(), kWait);
        QVERIFY(!w.tray.isAvailable());
        QVERIFY(
            QProcess::startDetached(QStringLiteral("trayer"),
                                    {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                     "--width", "200", "--heighttype", "pixel", "--height", "32"}));
        QTRY_VERIFY_WITH_TIMEOUT(w.tray.isAvailable(), kWait);
        w.form.close();
    }

private:
    static bool scaled() { return !qFuzzyCompare(qApp->devicePixelRatio(), 1.0); }

    // The trayer that serves this test's display, or 0.
    static qint64 trayerOfThisDisplay() {
        const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& pid : pids) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "trayer")
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environment.open(QIODevice::ReadOnly) &&
                environment.readAll().split('\0').contains(display))
                return pid.toLongLong();
        }
        return 0;
    }
};

QTEST_MAIN(TestTrayIntegration)
#include "tst_tray_integration.moc"
