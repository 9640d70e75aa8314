#include "app/copy_runs.h"
#include "desktop/tray_icon.h"
#include "schedule/auto_copy.h"
#include "schedule/schedule_panel.h"
#include "tests/app/form_fixture.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using testing::FormFixture;
using testing::TempDir;

namespace {

const QStringList kMenu{"Show Replicanto",  "Hide", "-",   "Copy Files Now", "Turn On Auto Copy",
                        "View History Log", "-",    "Quit"};

// One source file copied into one folder that exists and `missing` that do not: each of those
// is a copy not made.
struct Plan {
    TempDir data;
    QString source = data.write("src/report.xls", "data");
    QString files() const { return testing::fileEntries({source}); }
    QString destinations(int missing) {
        QString out = data.mkdir("dst") + "/;";
        for (int i = 0; i < missing; ++i)
            out += data.path("missing" + QString::number(i) + "/;");
        return out;
    }
};

// Where the window is while a run goes on.
enum class Away { Shown, Hidden, Minimised };

void putAway(app::Form1& form, Away where) {
    form.show();
    // In view means the window the user works in.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    if (where == Away::Hidden)
        form.hideToTray();
    else if (where == Away::Minimised)
        form.setWindowState(Qt::WindowMinimized);
}

// An automatic copy, as the timer starts it when the schedule falls due; returns once it is over
// and the timer runs again.
void scheduledRun(FormFixture& f) {
    f.child<QPushButton>("PushButton13")->click();
    f.form->schedule().timer->stop();
    for (int i = 0; i < 5; ++i) {
        f.clock.advance(1);
        f.form->autoCopy().onTimerTick();
    }
    QVERIFY(f.form->autoCopy().isCopying());
    QTRY_VERIFY(!f.form->autoCopy().isCopying());
    QCOMPARE(f.form->autoCopy().interval(), 1000);
}

} // namespace

Q_DECLARE_METATYPE(Away)

class TestTrayMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    // A click on the desktop's notice, or its "View History Log", opens the history log.
    void noticeClickOpensTheLog() {
        FormFixture f;
        f.notices.available = true;
        app::Form1& form = f.load();
        QFile log(form.HistoryLogPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        QVERIFY(form.trayIcon().showNotice("1 copy could not be made.", "Replicanto"));
        QVERIFY(f.tray.notices.isEmpty()); // not over the icon: through the service
        f.notices.click();
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(form.HistoryLogPath())});
    }

    // Where the desktop never tells of a minimise (Wayland), the icon is the way to the tray: a
    // left click puts a showing window there and brings it back, and the menu's "Hide" does
    // the first.
    void iconTogglesTheWindow() {
        FormFixture f;
        app::Form1& form = f.load();
        putAway(form, Away::Shown);
        Q_EMIT f.tray.released(1);
        QVERIFY(form.HiddenInTray() && !form.isVisible());
        Q_EMIT f.tray.released(1);
        QVERIFY(!form.HiddenInTray() && form.isVisible());
        Q_EMIT f.tray.menu->aboutToShow();
        QVERIFY(f.tray.choose("Hide"));
        QVERIFY(form.HiddenInTray());
        Q_EMIT f.tray.menu->aboutToShow();
        QVERIFY(!f.tray.choose("Hide")); // nothing showing to hide
    }

    // The menu's toggle reads as the window's does, whoever turns it, from start-up on.
    void toggleFollowsAutoCopy() {
        FormFixture f;
        app::Form1& form = f.load();
        QCOMPARE(f.tray.menuItems(), kMenu);
        auto* toggle = f.child<QPushButton>("PushButton13");
        QVERIFY(f.tray.choose("Turn On Auto Copy"));
        QCOMPARE(toggle->text(), "Turn Off Auto Copy");
        QCOMPARE(form.autoCopy().interval(), 1000);
        QCOMPARE(f.tray.menuItems()[4], "Turn Off Auto Copy");
        toggle->click();
        QCOMPARE(f.tray.menuItems()[4], "Turn On Auto Copy");
        QVERIFY(f.tray.choose("Turn On Auto Copy"));
        QVERIFY(f.tray.choose("Turn Off Auto Copy"));
        QCOMPARE(toggle->text(), "Turn On Auto Copy");
        QCOMPARE(store::SettingsStore().ReadSetting("StartStopState"), "Off");

        FormFixture on({{"StartStopState", "On"}});
        on.load();
        QCOMPARE(on.tray.menuItems()[4], "Turn Off Auto Copy");
    }

    // The left button and "Show Replicanto" bring the window back; the right button only opens
    // the menu.
    void showBringsTheWindowBack() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        form.hideToTray();
        Q_EMIT f.tray.released(2);
        QVERIFY(!form.isVisible());
        QVERIFY(form.HiddenInTray());
        QVERIFY(f.tray.choose("Show Replicanto"));
        QVERIFY(form.isVisible());
        QVERIFY(!form.HiddenInTray());
        form.hideToTray();
        Q_EMIT f.tray.released(1);
        QVERIFY(form.isVisible());
    }

    void quitClosesAndSavesTheLists() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        form.hideToTray();
        form.lists().destinations().append({{"/b/", ""}});
        QVERIFY(f.tray.choose("Quit"));
        QCOMPARE(store::SettingsStore().ReadSetting("Listview2"), "/b/;");
        QVERIFY(!f.tray.shown);
    }

    void viewHistoryLogOpensIt() {
        FormFixture f;
        app::Form1& form = f.load();
        QVERIFY(f.tray.choose("View History Log"));
        QCOMPARE(f.prompts.messages(), QStringList{"There isn't a history to view because actions "
                                                   "have not been performed yet."});
        QFile log(form.HistoryLogPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("a line\r\n");
        log.close();
        QVERIFY(f.tray.choose("View History Log"));
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(form.HistoryLogPath())});
    }

    // Copies not made by a run that nobody saw are told by a notice over the icon: a scheduled
    // run while the window is away, a copy started from the menu while it is away (which shows
    // no "Done."). A run that went well, or one the window shows, tells nothing; without a
    // notification area nothing is told and the run ends as always.
    void noticeOfCopiesNotMade_data() {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<Away>("away");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("messages");
        // The count, then which destinations and why, a line each.
        const QString one = "Replicanto|1 copy could not be made; the history log lists it.\n"
                            "<data>/missing0: destination folder missing, 1 copy";
        const QString three = "Replicanto|3 copies could not be made; the history log lists them."
                              "\n<data>/missing0: destination folder missing, 1 copy"
                              "\n<data>/missing1: destination folder missing, 1 copy"
                              "\n<data>/missing2: destination folder missing, 1 copy";
        const QString done = "Done.\n1 copy made.\n1 copy could not be made; the history log lists "
                             "it.\n<data>/missing0: destination folder missing, 1 copy";
        QTest::newRow("scheduled, hidden")
            << true << Away::Hidden << true << 1 << QStringList{one} << QStringList();
        QTest::newRow("scheduled, hidden, three")
            << true << Away::Hidden << true << 3 << QStringList{three} << QStringList();
        QTest::newRow("scheduled, minimised")
            << true << Away::Minimised << true << 1 << QStringList{one} << QStringList();
        QTest::newRow("scheduled, hidden, all copied")
            << true << Away::Hidden << true << 0 << QStringList() << QStringList();
        QTest::newRow("scheduled, shown")
            << true << Away::Shown << true << 1 << QStringList() << QStringList();
        QTest::newRow("scheduled, minimised, no tray")
            << true << Away::Minimised << false << 1 << QStringList() << QStringList();
        QTest::newRow("from the menu, hidden")
            << false << Away::Hidden << true << 1 << QStringList{one} << QStringList();
        QTest::newRow("from the menu, hidden, all copied")
            << false << Away::Hidden << true << 0 << QStringList() << QStringList();
        QTest::newRow("from the menu, shown")
            << false << Away::Shown << true << 1 << QStringList() << QStringList{done};
    }

    void noticeOfCopiesNotMade() {
        QFETCH(bool, scheduled);
        QFETCH(Away, away);
        QFETCH(bool, tray);
        QFETCH(int, missing);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, messages);
        Plan plan;
        FormFixture f({{"Listview1", plan.files()}, {"Listview2", plan.destinations(missing)}});
        f.tray.available = tray;
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        putAway(form, away);
        const qsizetype balloons = f.tray.balloons.size();
        if (scheduled) {
            scheduledRun(f);
        } else {
            QVERIFY(f.tray.choose("Copy Files Now"));
            QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        }
        QCOMPARE(QStringList(f.tray.notices).replaceInStrings(plan.data.path(), "<data>"), notices);
        QCOMPARE(f.prompts.messages().replaceInStrings(plan.data.path(), "<data>"), messages);
        QCOMPARE(f.tray.balloons.size(), balloons);
        QCOMPARE(TempDir::read(plan.data.path("dst/report.xls")), QByteArray("data"));
    }

    // The notice of copies not made is taken down once a later run has made copies into every
    // destination it told of; a run that fails there again leaves it up.
    void aNoticeOfCopiesNotMadeGoesOnceTheyAreMade_data() {
        QTest::addColumn<bool>("madeSince");
        QTest::newRow("made since") << true;
        QTest::newRow("still not made") << false;
    }
    void aNoticeOfCopiesNotMadeGoesOnceTheyAreMade() {
        QFETCH(bool, madeSince);
        Plan plan;
        FormFixture f({{"Listview1", plan.files()}, {"Listview2", plan.destinations(1)}});
        f.notices.available = true;
        app::Form1& form = f.load();
        putAway(form, Away::Hidden);
        const auto automaticRun = [&] {
            bool done = false;
            form.copyRuns().copyOnSchedule([&] { done = true; });
            QTRY_VERIFY(done);
        };
        automaticRun();
        QCOMPARE(f.notices.shown.size(), 1);
        if (madeSince)
            plan.data.mkdir("missing0");
        f.clock.advance(60);
        automaticRun();
        QCOMPARE(f.notices.closed, madeSince ? 1 : 0);
        QCOMPARE(f.notices.shown.size(), madeSince ? 1 : 2);
    }

    // A history log that cannot be written is told, with the reason, as copies not made are.
    void noticeOfAHistoryLogNotWritten() {
        Plan plan;
        FormFixture f({{"Listview1", plan.files()}, {"Listview2", plan.destinations(0)}});
        app::Form1& form = f.load();
        putAway(form, Away::Hidden);
        QVERIFY(QDir().mkpath(form.HistoryLogPath())); // a folder where the log should be
        scheduledRun(f);
        QDir(form.HistoryLogPath()).removeRecursively();
        QCOMPARE(f.tray.notices.size(), 1);
        const QString notice = f.tray.notices[0];
        QVERIFY2(notice.startsWith("Replicanto|The history log is missing lines of this run. "
                                   "Cannot open the history log " +
                                   form.HistoryLogPath() + ": "),
                 qPrintable(notice));
    }

    // From the menu, with the window away and nothing to copy, the notice says so.
    void copyNowFromTheMenuWithNothingToCopy() {
        FormFixture f;
        app::Form1& form = f.load();
        putAway(form, Away::Hidden);
        QVERIFY(f.tray.choose("Copy Files Now"));
        QCOMPARE(f.tray.notices, QStringList{"Replicanto|No files added."});
        QVERIFY(f.prompts.asked.isEmpty());
    }

    // A click on the notice opens the history log; one on the balloon of the minimise does not.
    void clickOnTheNoticeOpensTheLog() {
        Plan plan;
        FormFixture f({{"Listview1", plan.files()}, {"Listview2", plan.destinations(1)}});
        app::Form1& form = f.load();
        putAway(form, Away::Hidden);
        QCOMPARE(f.tray.balloons.size(), 1);
        Q_EMIT f.tray.messageClicked();
        QVERIFY(f.launcher.opened.isEmpty());
        scheduledRun(f);
        QCOMPARE(f.tray.notices.size(), 1);
        Q_EMIT f.tray.messageClicked();
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(form.HistoryLogPath())});
        QVERIFY(f.prompts.asked.isEmpty());
    }
};

QTEST_MAIN(TestTrayMenu)
#include "tst_tray_menu.moc"
