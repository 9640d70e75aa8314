#include "app/copy_runs.h"
#include "core/history_log.h"
#include "tests/app/copy_gate.h"
#include "tests/app/form_fixture.h"
#include "tests/app/run_helpers.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using testing::CopyGate;
using testing::FormFixture;
using testing::logLines;
using testing::statusLine;
using testing::TempDir;
using testing::tick;
using testing::tickUntilDue;
using testing::turnOnAutoCopy;
using testing::TwoFiles;

// What the status line and the bar say while runs come and go: the manual run's, the automatic
// run's and the schedule's lines, each back in its turn.
class TestRunLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    void automaticRunShowsItsLinesAndPutsTheOldOneBack() {
        FormFixture f;
        app::Form1& form = f.load();
        form.statusLine().setScheduleLine("countdown");
        QStringList seen;
        bool done = false;
        form.copyRuns().copyOnSchedule([&] {
            done = true;
            seen << statusLine(f);
        });
        QCOMPARE(statusLine(f), "Auto Copy Complete at " + core::generalDateTime(f.clock.now()));
        QTRY_VERIFY(done);
        QCOMPARE(seen, QStringList{"countdown"});
        QVERIFY(f.prompts.asked.isEmpty());
    }

    // The manual run says what it copies in its bar, which moves by files and bytes, while the

    // While the manual run is on, the ticks of a running auto copy leave "Copying up files..."
    // and the walk's bar alone; once it is over they show the countdown again.
    void ticksLeaveTheManualRunItsLineAndBar() {
        TwoFiles files;
        FormFixture f({{"Listview5", files.folders()}, {"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        turnOnAutoCopy(f);
        tick(f);
        QCOMPARE(statusLine(f), "On. Next copy will occur in: 00:00:04");
        {
            CopyGate gate(form.copyRuns());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_COMPARE(gate.reached(), 1);
            QTRY_COMPARE(bar->format(), "Copying 1 of 2: a.txt");
            const auto barState = [bar] {
                return std::tuple(bar->minimum(), bar->maximum(), bar->value(), bar->format());
            };
            const auto walking = barState();
            const QString runLine = statusLine(f);
            QCOMPARE(runLine, "Copying up files...");
            for (int i = 0; i < 3; ++i) {
                tick(f);
                QCOMPARE(statusLine(f), runLine);
                QVERIFY(barState() == walking);
            }
            gate.open();
            QTRY_COMPARE(f.prompts.messages(), QStringList{"Done."});
        }
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        tick(f); // the fifth second since the countdown began: an automatic copy
        QTRY_VERIFY(form.autoCopy().interval() == 1000 && !form.autoCopy().isCopying());
        form.schedule().timer->stop();
        QCOMPARE(logLines(form.HistoryLogPath()).size(), 2);
        tick(f);
        QCOMPARE(statusLine(f), "On. Next copy will occur in: 00:00:04");
        QCOMPARE(bar->maximum(), 5);
    }

    // Auto copy turned off during a manual run: when the run puts back the countdown it
    // saved, the countdown gives way to the off line.
    void turnedOffDuringAManualRunEndsOnTheOffLine() {
        FormFixture f;
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(100);
        turnOnAutoCopy(f);
        tick(f);
        f.child<QPushButton>("PushButton12")->click(); // nothing to copy
        f.child<QPushButton>("PushButton13")->click();
        QCOMPARE(statusLine(f), "Copying up files...");
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        QCOMPARE(statusLine(f), "Auto Copy is Off.");
    }

    // Runs that overlap: the manual run's line shows first, then an automatic run's, then the
    // schedule's line, which comes back when the last one ends: an automatic run in the pause
    // of a manual one with nothing to copy, and an automatic run that falls due during a
    // manual walk.
    void overlappingRunsGiveBackTheFirstLine() {
        TwoFiles files;
        FormFixture f({{"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(1000);
        form.statusLine().setScheduleLine("before");
        f.child<QPushButton>("PushButton12")->click();
        QCOMPARE(f.prompts.messages(), QStringList{"No files added."});
        bool autoDone = false;
        form.copyRuns().copyOnSchedule([&] { autoDone = true; });
        QCOMPARE(statusLine(f), "Copying up files..."); // the manual run's pause goes on
        QTRY_VERIFY(autoDone);
        QCOMPARE(statusLine(f), "Copying up files...");
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        QCOMPARE(statusLine(f), "before");

        form.lists().folders().append({{files.data.path("src/"), "Is Folder"}});
        form.lists().rebuildPlan();
        autoDone = false;
        {
            CopyGate gate(form.copyRuns());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_COMPARE(gate.reached(), 1);
            form.copyRuns().copyOnSchedule([&] { autoDone = true; });
            QCOMPARE(statusLine(f), "Copying up files...");
            f.prompts.onAsk = [&](const platform::FakePrompts::Asked&) {
                QCOMPARE(statusLine(f), "Copying up files...");
            };
            gate.open();
            QTRY_VERIFY(autoDone);
        }
        QCOMPARE(f.prompts.messages().size(), 2);
        QTRY_COMPARE(statusLine(f), "before");
    }

    // Once the walk is over nothing is being copied: behind "Done." the bar is idle and the
    // status line still reads "Copying up files..."; the line from before the run comes back
    // after the pause that follows "Done.".
    void theLineComesBackAfterThePauseBehindDone() {
        TwoFiles files;
        FormFixture f({{"Listview5", files.folders()}, {"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(200);
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        QString lineBehindDone;
        std::tuple<int, QString> barBehindDone;
        f.prompts.onAsk = [&](const platform::FakePrompts::Asked&) {
            lineBehindDone = statusLine(f);
            barBehindDone = {bar->value(), bar->format()};
        };
        {
            CopyGate gate(form.copyRuns());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_COMPARE(bar->format(), "Copying 1 of 2: a.txt");
            gate.open();
            QTRY_COMPARE(f.prompts.messages(), QStringList{"Done."});
        }
        QCOMPARE(lineBehindDone, "Copying up files...");
        QCOMPARE(barBehindDone, std::make_tuple(0, QString("Progress Bar")));
        QVERIFY(form.copyRuns().isManualRunOn()); // the pause
        QVERIFY(!form.isBusy());
        QCOMPARE(statusLine(f), "Copying up files...");
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        QCOMPARE(statusLine(f), "Auto Copy is Off.");
    }
};

QTEST_MAIN(TestRunLines)
#include "tst_run_lines.moc"
