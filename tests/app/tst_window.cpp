#include "app/help_page.h"
#include "app/status_frame.h"
#include "app/window_place.h"
#include "core/app_identity.h"
#include "desktop/tray_icon.h"
#include "schedule/status_line.h"
#include "store/keys.h"
#include "store/run_record.h"
#include "store/settings_store.h"
#include "store/window_state.h"
#include "tests/app/form_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>

#include <tuple>

using testing::FormFixture;

namespace {

// The controls a user works with, as the window shows them.
QList<QWidget*> controls(QWidget& form) {
    QList<QWidget*> out;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisibleTo(&form))
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QProgressBar*>(w))
            out << w;
    }
    return out;
}

// Moves the scroll bars as a user would to bring the whole of `w` into sight.
void scrollTo(QScrollArea& scroll, QWidget* w) {
    const QRect r(w->mapTo(scroll.widget(), QPoint(0, 0)), w->size());
    const QSize view = scroll.viewport()->size();
    for (auto [bar, from, length, seen] :
         {std::tuple{scroll.horizontalScrollBar(), r.left(), r.width(), view.width()},
          std::tuple{scroll.verticalScrollBar(), r.top(), r.height(), view.height()}}) {
        if (from + length > bar->value() + seen)
            bar->setValue(from + length - seen);
        if (from < bar->value())
            bar->setValue(from);
    }
}

QRect onScreen(QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

// The main window on a small screen at 150 % (the screen is set by the test's main), where it
// came from and the help it opens.
class TestWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    // The whole window fits the screen's free area, and every control can be brought into
    // sight in it (by the scroll bars where the screen is too small for the whole layout).
    // A long status line (a missed copy, a long file name) widens nothing.
    void fitsTheScreenWithEveryControlReachable() {
        FormFixture f;
        app::Form1& form = f.load();
        const QString longLine =
            "The copy due at Wednesday, September 1, 2021 10:00:00 AM was missed while the "
            "computer was asleep; it is made in 30 seconds. " +
            QString(200, 'x');
        f.child<QGroupBox>("Frame2")->setTitle(longLine);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect free = form.screen()->availableGeometry();
        QVERIFY2(free.contains(form.frameGeometry()),
                 qPrintable(QString("%1x%2 on %3x%4")
                                .arg(form.frameGeometry().width())
                                .arg(form.frameGeometry().height())
                                .arg(free.width())
                                .arg(free.height())));
        const QSize least = form.minimumSize() + QSize(16, 40); // with a title bar and frame
        QVERIFY(least.width() <= free.width() && least.height() <= free.height());

        auto* scroll = form.findChild<QScrollArea*>();
        const QList<QWidget*> all = controls(form);
        QVERIFY(all.size() > 30);
        for (QWidget* w : all) {
            if (scroll)
                scrollTo(*scroll, w);
            const QRect shown = onScreen(w);
            const QRect window(form.mapToGlobal(QPoint(0, 0)), form.size());
            QVERIFY2(window.contains(shown) && free.contains(shown),
                     qPrintable(QString("%1 at %2,%3 %4x%5 in a window at %6,%7 %8x%9")
                                    .arg(w->objectName())
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(window.x())
                                    .arg(window.y())
                                    .arg(window.width())
                                    .arg(window.height())));
        }
        // The panes shrink with the window: no sideways scrolling at these widths.
        if (scroll)
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    // A status line longer than its frame is read whole: it goes on inside the frame, broken
    // between words, and a shorter line takes the room back. A frame narrower than one word
    // still widens nothing.
    void aLongStatusLineGoesOnInsideTheFrame() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* frame = f.child<app::StatusFrame>("Frame2");
        const QString missed = "The copy due at Wednesday, September 1, 2021 10:00:00 AM was "
                               "missed while Replicanto was not running. It will be made in 29 "
                               "seconds.";
        form.statusLine().setScheduleLine(missed);
        QVERIFY(!frame->continuation().isEmpty());
        const QString rest = frame->continuation();
        QVERIFY2(!rest.contains(QChar(0x2026)), qPrintable(rest));
        QVERIFY2(missed.endsWith(QString(rest).replace('\n', ' ')), qPrintable(rest));
        QVERIFY(f.child<QLabel>("StatusContinued")->isVisible());
        const int width = form.width();

        form.statusLine().setScheduleLine("Auto Copy is Off.");
        QVERIFY(frame->continuation().isEmpty());
        QVERIFY(!f.child<QLabel>("StatusContinued")->isVisible());

        form.statusLine().setScheduleLine("Copied: " + QString(400, 'x'));
        QCOMPARE(frame->continuation().right(1), QString(QChar(0x2026)));
        QCOMPARE(form.width(), width);
    }

    // A countdown changes the status line every second: the line is drawn again, the bar under
    // it is not, until the bar itself changes.
    void aNewLineLeavesTheBarAlone() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* frame = f.child<QWidget>("Frame2");
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        form.findChild<QScrollArea*>()->ensureWidgetVisible(frame);
        struct Paints : QObject {
            QMap<QObject*, int> seen;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    ++seen[o];
                return false;
            }
        } paints;
        frame->installEventFilter(&paints);
        bar->installEventFilter(&paints);
        QTest::qWait(50);
        paints.seen.clear();
        for (int left = 10; left > 7; --left) {
            form.statusLine().setScheduleLine(
                QString("On. Next copy will occur in: 00:00:%1").arg(left));
            QTRY_VERIFY(paints.seen.value(frame) >= 11 - left);
        }
        QCOMPARE(paints.seen.value(bar), 0);
        form.statusLine().setScheduleBar(10, 5);
        QTRY_VERIFY(paints.seen.value(bar) > 0);
    }

    // Where the screen has room for the whole layout, the first window holds all of it, the
    // last-run line and the catch-up box included: no scroll bar, nothing cut.
    void firstWindowHoldsTheWholeLayoutWhereThereIsRoom() {
        FormFixture f;
        core::CopyTally tally;
        tally.copied = 3;
        const QDateTime at = f.clock.now().addSecs(-3600);
        QCOMPARE(store::RunRecordFile().recordRun(store::RunRecord::ofRun(
                     store::RunRecord::How::CommandLine, at, at.addSecs(60), tally, false)),
                 QString());
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* scroll = form.findChild<QScrollArea*>();
        QVERIFY(scroll);
        const QSize whole = scroll->widget()->minimumSizeHint();
        const QSize free = form.screen()->availableGeometry().size();
        if (whole.width() + 40 > free.width() || whole.height() + 60 > free.height())
            QSKIP("the screen is too small for the whole layout");
        QVERIFY(f.child<QLabel>("LastRun")->isVisible());
        QVERIFY2(!scroll->verticalScrollBar()->isVisible() &&
                     !scroll->horizontalScrollBar()->isVisible(),
                 qPrintable(QString("%1x%2 for a layout of %3x%4, %5 high at %6 wide, hint %7")
                                .arg(form.width())
                                .arg(form.height())
                                .arg(whole.width())
                                .arg(whole.height())
                                .arg(scroll->widget()->heightForWidth(scroll->viewport()->width()))
                                .arg(scroll->viewport()->width())
                                .arg(scroll->widget()->sizeHint().height())));
    }

    // Moving the focus to a control scrolls it into sight, as a mnemonic does.
    void focusScrollsIntoSight() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (const char* name : {"PushButton16", "ListView1", "PushButton7", "Text3"}) {
            QWidget* w = f.child(name);
            w->setFocus(Qt::ShortcutFocusReason);
            QTRY_VERIFY2(QRect(form.mapToGlobal(QPoint(0, 0)), form.size()).contains(onScreen(w)),
                         name);
        }
    }

    // The window opens where and as large as it was closed: kept in the state folder, or taken
    // over from the settings store of an older version, which then no longer holds it.
    void placeAndSizeComeBack_data() {
        QTest::addColumn<bool>("fromOldStore");
        QTest::newRow("state folder") << false;
        QTest::newRow("older version's store") << true;
    }
    void placeAndSizeComeBack() {
        QFETCH(bool, fromOldStore);
        QString stored;
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect where(free.left() + 40, free.top() + 60, free.width() / 2, free.height() / 2);
        {
            FormFixture f;
            app::Form1& form = f.load();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.setGeometry(where);
            QTRY_COMPARE(form.geometry(), where);
            form.close();
            QVERIFY(!f.store->contains(store::key::kWindowGeometry));
            stored = store::WindowStateFile().read();
            QVERIFY(!stored.isEmpty());
        }
        FormFixture again;
        if (fromOldStore)
            again.store->WriteSetting(store::key::kWindowGeometry, stored);
        else
            QCOMPARE(store::WindowStateFile().write(stored), QString());
        app::Form1& form = again.load();
        QCOMPARE(form.geometry(), where);
        QVERIFY(!again.store->contains(store::key::kWindowGeometry));
        QVERIFY(!store::SettingsStore(store::SettingsStore::Mode::ReadOnly)
                     .contains(store::key::kWindowGeometry));
        QVERIFY(again.errorReports().isEmpty());
    }

    // A first start keeps the fitted size; a stored text that is no geometry changes nothing.
    void firstStartAndBadTextKeepTheFittedSize() {
        FormFixture first;
        const QSize fitted = first.load().size();
        FormFixture bad({{store::key::kWindowGeometry, "not a geometry"}});
        QCOMPARE(bad.load().size(), fitted);
        QVERIFY(bad.errorReports().isEmpty());
    }

    // A window closed on a monitor that is gone, or larger than the screen now, comes back
    // whole on a screen that is there.
    void restoredOntoPresentScreens() {
        QWidget other;
        other.setGeometry(QRect(5000, 3000, 4000, 3000)); // far off, larger than any screen
        const QString text = app::windowGeometryText(other);
        FormFixture f({{store::key::kWindowGeometry, text}});
        app::Form1& form = f.load();
        const QRect frame = form.geometry() + app::frameAllowance(form);
        bool inside = false;
        for (const QRect& area : app::availableScreenAreas())
            inside = inside || area.contains(frame);
        QVERIFY2(inside, qPrintable(QString("%1,%2 %3x%4")
                                        .arg(frame.x())
                                        .arg(frame.y())
                                        .arg(frame.width())
                                        .arg(frame.height())));
    }

    void clampToScreens_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(100, 100, 600, 400) << QRect(100, 100, 600, 400);
        QTest::newRow("over the right edge")
            << QRect(2400, 100, 600, 400) << QRect(2046, 100, 600, 400);
        QTest::newRow("above the top") << QRect(100, -50, 600, 400) << QRect(100, 0, 600, 400);
        QTest::newRow("larger than the screen")
            << QRect(10, 10, 2000, 1000) << QRect(0, 0, 1280, 770);
        QTest::newRow("mostly on the right one")
            << QRect(1200, 100, 600, 400) << QRect(1280, 100, 600, 400);
        QTest::newRow("monitor gone, nearest")
            << QRect(5000, 200, 600, 400) << QRect(2046, 200, 600, 400);
        QTest::newRow("far below the left one")
            << QRect(200, 4000, 600, 400) << QRect(200, 370, 600, 400);
    }
    void clampToScreens() {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1280, 770), QRect(1280, 0, 1366, 738)};
        QCOMPARE(app::clampToScreens(frame, screens), expected);
        QCOMPARE(app::clampToScreens(frame, {}), frame);
    }

    // The help page is found in the data folder; without it F1 falls back on the online page.
    void helpPageLookup() {
        FormFixture f;
        QCOMPARE(app::localHelpPage(f.programFolder.path()), QString());
        QCOMPARE(app::helpUrl(f.programFolder.path()), QUrl(core::kHelpPage));
        const QString page = f.programFolder.write("help/index.html", "<html></html>");
        QCOMPARE(app::localHelpPage(f.programFolder.path()), page);
        QCOMPARE(app::helpUrl(f.programFolder.path()), QUrl::fromLocalFile(page));
        f.programFolder.mkdir("elsewhere/help/index.html"); // a folder is no page
        QCOMPARE(app::localHelpPage(f.programFolder.path("elsewhere")), QString());
    }

    // F1 opens the local page; the first Help button keeps the maker's online page; without
    // a program for web pages the user is told where the page is.
    void f1OpensTheLocalPage() {
        FormFixture f;
        const QString page = f.programFolder.write("help/index.html", "<html></html>");
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F1);
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
        f.child<QAbstractButton>("PushButton11")->click();
        QCOMPARE(f.launcher.opened.last(), QUrl(core::kHelpPage));
        QCOMPARE(f.prompts.asked.size(), 0);
        f.launcher.succeed = false;
        QTest::keyClick(&form, Qt::Key_F1);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked[0].text,
                 "No program is set to open web pages. The help page is at " + page + ".");
    }

    // The balloon of going to the tray is taken down when the window comes back, and so is a
    // notice: the user is looking at the window now.
    void balloonClosesWhenTheWindowComesBack() {
        FormFixture f({{"Minimized", "On"}});
        app::Form1& form = f.load();
        form.showAtStart();
        QCOMPARE(f.tray.balloons.size(), 1);
        QVERIFY(form.trayIcon().balloonShowing());
        Q_EMIT f.tray.released(1);
        QVERIFY(form.isVisible());
        QCOMPARE(f.tray.balloonsHidden, 1);
        QVERIFY(!form.trayIcon().balloonShowing());

        form.hideToTray(); // the once-balloon of the run has been shown: none now
        QVERIFY(form.trayIcon().showNotice("a notice", "Replicanto"));
        Q_EMIT f.tray.released(1);
        QCOMPARE(f.tray.balloonsHidden, 2);
        QCOMPARE(f.notices.closed, 2); // each return closes the service's notice too
    }

    // The page that ships explains what it should and links to the maker's page.
    void shippedPageCoversTheProgram() {
        QFile file(QStringLiteral(REPLICANTO_HELP_PAGE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains("href=\"" + core::kHelpPage + "\""));
        for (const char* part :
             {"id=\"lists\"", "id=\"summary\"", "id=\"schedule\"", "id=\"log\"", "id=\"cli\"",
              "id=\"exit\"", "id=\"files\"", "--copy-now", "--progress", "--only-changed", "--all",
              "--status", "--plan", "file was copied at", "Replicanto.conf"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }
};

// The screen of a small laptop (or the one given in REPLICANTO_TEST_SCREEN as WIDTHxHEIGHT) at
// 150 % (or REPLICANTO_TEST_SCALE), on the offscreen platform.
int main(int argc, char* argv[]) {
    const QByteArray size = qEnvironmentVariable("REPLICANTO_TEST_SCREEN", "1280x800").toLatin1();
    const QList<QByteArray> wh = size.split('x');
#ifdef Q_OS_WIN
    // In the working folder: a drive's colon would end the platform's option in its path.
    QTemporaryFile config(QStringLiteral("screens-XXXXXX.json"));
#else
    QTemporaryFile config;
#endif
    if (wh.size() != 2 || !config.open())
        qFatal("bad screen %s", size.constData());
    config.write(QByteArray(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )") + wh[0] +
                 ", \"height\": " + wh[1] +
                 R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", qEnvironmentVariable("REPLICANTO_TEST_SCALE", "1.5").toLatin1());
    QApplication app(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
