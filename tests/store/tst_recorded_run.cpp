/*
 * Tests a recorded run from begin through walk to end against a record file. begin marks the run
 * under way, walk copies a plan, and end writes the finished run with its counts and clears the
 * under-way mark. The calls go in that order on one RecordedRun, and a fake clock lets the
 * recorded times compare exactly.
 */
#include "store/recorded_run.h"

#include "core/copy_plan.h"
#include "platform/fake_clock.h"
#include "tests/support/temp_dir.h"

#include <QTest>

using store::RecordedRun;
using store::RunRecord;
using store::RunRecordFile;
using testing::TempDir;

namespace {

// One source file to one destination folder.
core::CopyPlan planOf(const QString& source, const QString& destination) {
    core::Pane files;
    files.append(source);
    core::Pane destinations;
    destinations.append(destination);
    core::CopyPlan plan;
    // The plan is filled through its last argument, and the second list is passed empty.
    core::buildCopyPlan(files, {}, destinations, plan);
    return plan;
}

} // namespace

class TestRecordedRun : public QObject {
    Q_OBJECT

private:
    // It lives as long as the test object, so the state folder that XDG_STATE_HOME points at stays
    // in place for every slot.
    TempDir home_;

private Q_SLOTS:
    void initTestCase() {
        // The disks of new destinations are kept in the state folder.
        qputenv("XDG_STATE_HOME", home_.mkdir("state").toLocal8Bit());
    }

    // Under way from its start, with the lock that shows it alive; then its end, with its
    // counts, and nothing under way any more.
    void recordedFromStartToEnd() {
        TempDir dir;
        const QString source = dir.write("a.txt", "alpha");
        const QString destination = dir.mkdir("backup");
        const RunRecordFile file(dir.path("record"));
        platform::FakeClock clock;
        const QDateTime started = clock.now();
        RecordedRun run(file, RunRecord::How::CommandLine, clock);
        // An empty text means the record was written. Its read-back shows the run under way since
        // started, and alive.
        QCOMPARE(run.begin(started), QString());
        const RunRecord during = file.read();
        QCOMPARE(during.runningSince, started);
        QCOMPARE(during.runningHow, RunRecord::How::CommandLine);
        QVERIFY(during.runningAlive);

        core::CopyEnv env;
        env.options.historyLogPath = dir.path("history.log");
        env.options.clock = &clock;
        const core::CopyTally tally = run.walk(planOf(source, destination), env);
        QCOMPARE(tally.copied, 1);
        QCOMPARE(TempDir::read(destination + "/a.txt"), "alpha");

        // Advancing 90 s makes the end time differ from the start, so a swap of the two would fail
        // the checks below.
        clock.advance(90);
        const RecordedRun::End end = run.end(tally, false);
        QCOMPARE(end.recordProblem, QString());
        QCOMPARE(end.started, started);
        QCOMPARE(end.ended, clock.now());
        QCOMPARE(end.tally.copied, 1);
        const RunRecord after = file.read();
        QVERIFY(!after.runningSince.isValid());
        QCOMPARE(after.how, RunRecord::How::CommandLine);
        QCOMPARE(after.started, started);
        QCOMPARE(after.ended, clock.now());
        QCOMPARE(after.copied, 1);
        QVERIFY(after.wentWell());
    }

    // A record that cannot be written costs the record, never the copies, and each end says so.
    void recordNotWritableStillCopies() {
        TempDir dir;
        const QString source = dir.write("a.txt", "alpha");
        const QString destination = dir.mkdir("backup");
        // The record's path lies under a regular file, so its folder can never be made and every
        // write of the record fails.
        const RunRecordFile file(dir.write("taken", "a file, not a folder") + "/record");
        platform::FakeClock clock;
        RecordedRun run(file, RunRecord::How::Window, clock, false);
        QVERIFY(!run.begin(clock.now()).isEmpty());
        core::CopyEnv env;
        env.options.historyLogPath = dir.path("history.log");
        env.options.clock = &clock;
        // Ending with true is reported back as stopped, and that end is not of the whole plan, yet
        // the copy itself still lands.
        const RecordedRun::End end = run.end(run.walk(planOf(source, destination), env), true);
        QVERIFY(!end.recordProblem.isEmpty());
        QCOMPARE(end.tally.copied, 1);
        QVERIFY(end.stopped);
        QVERIFY(!end.wholePlan);
        QCOMPARE(TempDir::read(destination + "/a.txt"), "alpha");
    }
};

// Runs with a core application only, since no widgets are made.
QTEST_GUILESS_MAIN(TestRecordedRun)
#include "tst_recorded_run.moc"
