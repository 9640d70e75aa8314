#include "app/copy_runs.h"
#include "app/last_run_line.h"
#include "schedule/auto_copy.h"
#include "schedule/catch_up_choice.h"
#include "schedule/schedule_panel.h"
#include "store/run_record.h"
#include "tests/app/copy_gate.h"
#include "tests/app/form_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using store::RunRecord;
using testing::FormFixture;
using testing::TempDir;

namespace {

// Sources copied into one destination that is there and one that is not.
struct OneGoodOneMissing {
    TempDir data;
    QString files;
    QString destinations;
    OneGoodOneMissing() {
        files = testing::fileEntries({data.write("src/a.txt", "a")}) +
                testing::fileEntries({data.write("src/b.txt", "b")});
        destinations = data.mkdir("dst") + "/;" + data.path("missing/") + ";";
    }
};

void tick(FormFixture& f, double seconds = 1) {
    f.clock.advance(seconds);
    f.form->autoCopy().onTimerTick();
}

RunRecord record(FormFixture& f) {
    return f.form->lastRun().file().read();
}

QDateTime at(int day, int h, int m) {
    return QDateTime(QDate(2021, 9, day), QTime(h, m));
}

} // namespace

class TestLastRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        testing::isolatedEnvironment();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each run of the window reaches the record, and the window and the tray show it; the
    // automatic one copies politely, the manual one at full speed, and both hold off sleep
    // only while they walk.
    void runsAreRecordedAndShown() {
        OneGoodOneMissing plan;
        FormFixture f({{"Listview1", plan.files}, {"Listview2", plan.destinations}});
        app::Form1& form = f.load();
        QCOMPARE(f.tray.tip, "Replicanto"); // nothing recorded yet
        QVERIFY(form.lastRun().label()->isHidden());
        int politeStarts = 0;
        form.copyRuns().setPoliteStart([&](const std::function<void()>& start) {
            ++politeStarts;
            start();
        });
        form.copyRuns().setPauseAfterManualRun(0);
        // "Done." is read for ten minutes: the run ended before it was shown.
        const QDateTime walked = f.clock.now();
        f.prompts.onAsk = [&](const platform::FakePrompts::Asked& asked) {
            if (asked.kind == "message")
                f.clock.advance(600);
        };

        f.child<QPushButton>("PushButton12")->click();
        QVERIFY(f.power.sleepInhibited());
        QTRY_VERIFY(!form.copyRuns().isWalking());
        QVERIFY(!f.power.sleepInhibited());
        QCOMPARE(f.power.asked, QStringList{"Replicanto is copying files"});
        QCOMPARE(politeStarts, 0);
        f.prompts.onAsk = nullptr;
        RunRecord r = record(f);
        QCOMPARE(r.ended, walked);
        QCOMPARE(r.how, RunRecord::How::Window);
        QCOMPARE(r.copied, 2);
        QCOMPARE(r.notCopied, 2);
        QCOMPARE(r.statusCode(), 1);
        const QString said = "Last copy: today 10:15 AM, 2 not copied, 2 copied";
        QCOMPARE(form.lastRun().label()->text(), said);
        QVERIFY(!form.lastRun().label()->isHidden());
        QCOMPARE(f.tray.tip, "Replicanto\n" + said);

        bool done = false;
        f.clock.advance(60);
        form.copyRuns().copyOnSchedule([&] { done = true; });
        QVERIFY(f.power.sleepInhibited());
        QTRY_VERIFY(done);
        QVERIFY(!f.power.sleepInhibited());
        QCOMPARE(politeStarts, 1);
        r = record(f);
        QCOMPARE(r.how, RunRecord::How::Automatic);
        QCOMPARE(r.started, f.clock.now());
        QFileInfo folder(QFileInfo(form.lastRun().file().path()).absolutePath());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(folder.permissions() & others, QFile::Permissions());
    }

    // A missed scheduled copy reaches the record (so --status says 1) and, with the window away,
    // a notice; a run that goes well settles it.
    void aMissedCopyIsRecordedUntilARunGoesWell() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        FormFixture f(
            {{"Listview1", testing::fileEntries({src})}, {"Listview2", data.mkdir("dst") + "/;"}});
        app::Form1& form = f.load();
        f.clock.set(at(1, 9, 0));
        form.schedule().timeEdit->setTime(QTime(10, 0));
        form.schedule().dailyChoice->click();
        f.child<QPushButton>("PushButton13")->click();
        form.schedule().timer->stop();
        tick(f);
        // Asleep over 10:00; the desktop's word of the wake-up comes before the next tick.
        f.clock.advance(3 * 3600);
        Q_EMIT f.power.resumed();
        const QString line = "The copy due at 10:00 AM was missed while the computer was asleep.";
        QCOMPARE(f.tray.notices, QStringList{"Replicanto|" + line});
        RunRecord r = record(f);
        QCOMPARE(r.missedDue, at(1, 10, 0));
        QCOMPARE(r.statusCode(), 1);
        QVERIFY2(form.lastRun().label()->text().startsWith("Missed: the copy due today 10:00 AM"),
                 qPrintable(form.lastRun().label()->text()));
        QVERIFY(r.timerSeen.isValid());

        form.copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        QTRY_VERIFY(record(f).hasRun());
        r = record(f);
        QVERIFY(!r.missedDue.isValid());
        QCOMPARE(r.statusCode(), 0);
        QVERIFY(!form.lastRun().label()->text().contains("Missed"));
    }

    // A start after the program was not running across a Daily moment finds the miss from the
    // timer's recorded last run, and with catch-up on makes one copy 30 s later.
    void aStartFindsTheMissFromTheRecord() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        FormFixture f({{"Listview1", testing::fileEntries({src})},
                       {"Listview2", data.mkdir("dst") + "/;"},
                       {"StartStopState", "On"},
                       {"Option2", "True"},
                       {"Option3", "False"},
                       {"Weekly Time", "10:00:00 AM"},
                       {"Catch Up", "On"}});
        store::RunRecordFile(store::RunRecordFile::defaultPath()).update([](RunRecord& r) {
            r.timerSeen = at(1, 23, 0);
        });
        f.clock.set(at(2, 11, 0));
        app::Form1& form = f.load();
        form.schedule().timer->stop();
        QVERIFY(form.catchUp().isOn());
        tick(f);
        QCOMPARE(record(f).missedDue, at(2, 10, 0));
        QVERIFY2(form.statusFrame->title().contains("while Replicanto was not running"),
                 qPrintable(form.statusFrame->title()));
        for (int i = 0; i < 30 && !form.copyRuns().isWalking(); ++i)
            tick(f);
        QVERIFY(form.copyRuns().isWalking());
        QTRY_VERIFY(record(f).hasRun());
        QCOMPARE(record(f).how, RunRecord::How::Automatic);
        QCOMPARE(record(f).statusCode(), 0);
    }

    // A command-line run (from cron, say) that did not make every copy is told by a notice as
    // soon as its record is written, in the lines the command's own notice has; one that went
    // well, or the window's own runs, are not. A later run that goes well for the destinations
    // it told of takes it down.
    void aFailedCommandLineRunIsTold() {
        FormFixture f;
        f.notices.available = true;
        f.load();
        const store::RunRecordFile file(store::RunRecordFile::defaultPath());
        const auto run = [&](RunRecord::How how, qint64 notCopied, int minute) {
            RunRecord r;
            r.how = how;
            r.started = at(2, 10, minute);
            r.ended = at(2, 10, minute + 1);
            r.copied = 3;
            r.notCopied = notCopied;
            r.destinations["/media/usb"] =
                notCopied > 0 ? RunRecord::Destination{{}, r.started, "the disk is full"}
                              : RunRecord::Destination{r.started, {}, {}};
            QCOMPARE(file.recordRun(r), QString());
        };
        const auto said = [](const QString& count) {
            return "Replicanto: replicanto --copy-now did not make every copy.\n" + count +
                   "; the history log lists them.\n/media/usb: the disk is full";
        };
        // The record's changes are heard in the order they were made: the first notice is of
        // the first run it tells of, the second of the next one, and none comes twice.
        run(RunRecord::How::CommandLine, 0, 0);
        run(RunRecord::How::Automatic, 2, 2);
        run(RunRecord::How::CommandLine, 2, 4);
        QTRY_VERIFY(!f.notices.shown.isEmpty());
        QCOMPARE(f.notices.shown[0], said("2 copies could not be made"));
        run(RunRecord::How::CommandLine, 3, 6);
        QTRY_COMPARE(f.notices.shown.size(), 2);
        QCOMPARE(f.notices.shown[1], said("3 copies could not be made"));
        QCOMPARE(f.notices.closed, 0);
        run(RunRecord::How::CommandLine, 0, 8);
        QTRY_COMPARE(f.notices.closed, 1);
        QCOMPARE(f.notices.shown.size(), 2);
    }

    // A window run is recorded as under way while it walks; closing the window stops it and
    // records it as stopped, with what it did: never a run that went well, never one that
    // seems to go on.
    void closingMidRunRecordsAStoppedRun() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        const QString destination = data.mkdir("dst") + "/;";
        FormFixture f(
            {{"Listview1", testing::fileEntries({src})}, {"Listview2", destination.repeated(200)}});
        app::Form1& form = f.load();
        testing::CopyGate gate(form.copyRuns());
        f.child<QPushButton>("PushButton12")->click();
        QTRY_VERIFY(gate.reached() >= 1);
        const RunRecord during = record(f);
        QVERIFY(during.runningAlive);
        QCOMPARE(during.runningHow, RunRecord::How::Window);
        QCOMPARE(during.runningSince, f.clock.now());
        form.lastRun().refresh();
        QCOMPARE(form.lastRun().label()->text(), "Copying since today 10:15 AM");
        gate.open(2); // slowly on: two hundred copies take a while
        form.close();
        QTRY_VERIFY(!form.copyRuns().isWalking());
        const RunRecord r = record(f);
        QVERIFY(r.hasRun());
        QVERIFY(r.stopped);
        QVERIFY(!r.runningSince.isValid());
        QCOMPARE(r.statusCode(), 1);
        QVERIFY2(r.statusText().contains("It was stopped before the end."),
                 qPrintable(r.statusText()));
    }

    // A record that cannot be written is said once, until one is written again; the line
    // under the status tells that the record cannot be read.
    void aRecordThatCannotBeWrittenIsSaid() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        FormFixture f(
            {{"Listview1", testing::fileEntries({src})}, {"Listview2", data.mkdir("dst") + "/;"}});
        app::Form1& form = f.load();
        form.show();
        form.copyRuns().setPauseAfterManualRun(0);
        const QString path = form.lastRun().file().path();
        QVERIFY(QDir().mkpath(path + "/in-the-way"));
        auto copyNow = [&] {
            f.child<QPushButton>("PushButton12")->click();
            QTRY_VERIFY(!form.copyRuns().isWalking() && !form.copyRuns().isManualRunOn());
        };
        copyNow();
        copyNow();
        const QString label = form.lastRun().label()->text();
        QDir(path).removeRecursively();
        copyNow();
        const QStringList told = f.prompts.messages().filter("could not be written");
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("The record of the last run could not be written, so "
                                    "replicanto --status cannot tell of this run.\n\nThe run "
                                    "record " +
                                    path),
                 qPrintable(told[0]));
        QCOMPARE(label, "The record of the last run cannot be read");
        QCOMPARE(record(f).statusCode(), 0);
        form.hide();
    }

    void statusTexts_data() {
        QTest::addColumn<qint64>("notCopied");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("went well") << qint64(0) << false << 0
                                   << "Last copy: 2021-09-01 07:20:00 to 07:21:00 (command line): "
                                      "16 copied, 0 not copied.";
        QTest::newRow("copies not made") << qint64(3) << false << 1
                                         << "Last copy: 2021-09-01 07:20:00 to 07:21:00 (command "
                                            "line): 16 copied, 3 not copied.";
        QTest::newRow("missed since")
            << qint64(0) << true << 1
            << "Last copy: 2021-09-01 07:20:00 to 07:21:00 (command line): 16 copied, 0 not "
               "copied.\nMissed: the scheduled copy due 2021-09-02 02:30:00 did not run, and no "
               "copy has gone well since.";
    }
    void statusTexts() {
        QFETCH(qint64, notCopied);
        QFETCH(bool, missed);
        QFETCH(int, code);
        QFETCH(QString, text);
        RunRecord r;
        QCOMPARE(r.statusCode(), 3);
        r.started = at(1, 7, 20);
        r.ended = at(1, 7, 21);
        r.how = RunRecord::How::CommandLine;
        r.copied = 16;
        r.notCopied = notCopied;
        if (missed) {
            r.missedDue = at(2, 2, 30);
            r.missedCount = 1;
        }
        // Through the file and back.
        TempDir dir;
        store::RunRecordFile file(dir.path("state/Quillmere/Replicanto-last-run"));
        QVERIFY(file.update([&](RunRecord& stored) { stored = r; }).isEmpty());
        const RunRecord back = file.read();
        QCOMPARE(back.statusCode(), code);
        QCOMPARE(back.statusText(), text);
    }
};

QTEST_MAIN(TestLastRun)
#include "tst_last_run.moc"
