#include "store/run_record.h"
#include "tests/support/child_process.h"
#include "tests/support/flush_faults.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

using store::RunRecord;
using store::RunRecordFile;
using testing::TempDir;

namespace {

// A record as the version before runs under way were recorded wrote it: users have such files.
const QByteArray kWrittenBefore = "started=2021-09-01T07:20:00+02:00\n"
                                  "ended=2021-09-01T07:21:00+02:00\n"
                                  "how=command line\n"
                                  "copied=16\n"
                                  "unchanged=0\n"
                                  "notCopied=0\n"
                                  "stopped=no\n"
                                  "logProblem=\n"
                                  "missedDue=\n"
                                  "missedCount=0\n"
                                  "timerSeen=2021-09-01T07:00:00+02:00\n";

// `kWrittenBefore` with the line of `key` replaced by `line` (or dropped, when empty).
QByteArray withLine(const QByteArray& key, const QByteArray& line) {
    QByteArray out;
    for (const QByteArray& l : kWrittenBefore.chopped(1).split('\n'))
        out += l.startsWith(key + '=') ? (line.isEmpty() ? QByteArray() : line + '\n') : l + '\n';
    return out;
}

RunRecord wellRun(const QDateTime& started) {
    core::CopyTally tally;
    tally.copied = 3;
    return RunRecord::ofRun(RunRecord::How::CommandLine, started, started.addSecs(60), tally,
                            false);
}

#ifndef Q_OS_WIN
// A child work: reads the record args[0] and answers --status's code.
int readRecord(const QStringList& args) {
    return RunRecordFile(args[0]).read().statusCode();
}

// A child work: records a run that went well at args[0]; 0 when that was written.
int writeRecord(const QStringList& args) {
    return RunRecordFile(args[0]).recordRun(wellRun(QDateTime::currentDateTime())).isEmpty() ? 0
                                                                                             : 1;
}

// A child work: begins a command-line run at the record args[0], says so on the pipe args[1]
// and waits on the pipe args[2] (to be killed meanwhile).
int beginRun(const QStringList& args) {
    store::RunHold hold;
    if (!RunRecordFile(args[0])
             .beginRun(RunRecord::How::CommandLine, QDateTime::currentDateTime(), hold)
             .isEmpty())
        return 1;
    testing::tellAndHold(args[1].toInt(), args[2].toInt());
    return 0;
}

// Makes every flock of this process fail with ENOLCK from now on, as on a file system that
// keeps no locks (NFS without its lock service).
bool withoutLocks() {
    const auto code = [](int c) {
        return static_cast<__u16>(c);
    };
    sock_filter filter[] = {
        {code(BPF_LD | BPF_W | BPF_ABS), 0, 0, offsetof(seccomp_data, nr)},
        {code(BPF_JMP | BPF_JEQ | BPF_K), 0, 1, __NR_flock},
        {code(BPF_RET | BPF_K), 0, 0, SECCOMP_RET_ERRNO | ENOLCK},
        {code(BPF_RET | BPF_K), 0, 0, SECCOMP_RET_ALLOW},
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A child work: beginRun without locks.
int beginRunWithoutLocks(const QStringList& args) {
    return withoutLocks() ? beginRun(args) : 2;
}

// A child work: reads the record args[0] without locks; 0 a run under way and alive, 1 one that
// did not finish, 2 anything else.
int readRunWithoutLocks(const QStringList& args) {
    if (!withoutLocks())
        return 3;
    const RunRecord r = RunRecordFile(args[0]).read();
    return r.runningAlive ? 0 : r.runDidNotFinish() ? 1 : 2;
}

const testing::ChildWork kChildWorks[] = {{"read-record", readRecord},
                                          {"write-record", writeRecord},
                                          {"begin-run", beginRun},
                                          {"begin-run-without-locks", beginRunWithoutLocks},
                                          {"read-run-without-locks", readRunWithoutLocks}};

// How long a read or a write of the record may take before it counts as stuck.
constexpr std::chrono::milliseconds kNoWait{20'000};
#endif

} // namespace

// The record of the last run: never a good run when it is not one.
class TestRunRecord : public QObject {
    Q_OBJECT

    TempDir dir_;

    QString recordPath() const { return dir_.path("state/Quillmere/Replicanto-last-run"); }

private Q_SLOTS:
    void init() {
        QFile::remove(recordPath());
        QDir(recordPath()).removeRecursively();
        dir_.mkdir("state/Quillmere");
    }

    // Records as written, read strictly: anything not in the written form is a record that
    // cannot be read, which is never a run that went well.
    void storedTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code"); // of --status; -1: a record that cannot be read
        QTest::newRow("as written before") << kWrittenBefore << 0;
        QTest::newRow("copies not made") << withLine("notCopied", "notCopied=2") << 1;
        QTest::newRow("missed since")
            << withLine("missedDue", "missedDue=2021-09-02T02:30:00+02:00") << 1;
        QTest::newRow("no run yet") << QByteArray("started=\nended=\nhow=window\ncopied=0\n"
                                                  "unchanged=0\nnotCopied=0\nstopped=no\n"
                                                  "logProblem=\nrunning=\nrunningHow=\n"
                                                  "missedDue=\nmissedCount=0\ntimerSeen=\n")
                                    << 3;
        QTest::newRow("a word for a count") << withLine("notCopied", "notCopied=three") << -1;
        QTest::newRow("a sign") << withLine("copied", "copied=+16") << -1;
        QTest::newRow("a negative count") << withLine("notCopied", "notCopied=-1") << -1;
        QTest::newRow("a blank in a count") << withLine("notCopied", "notCopied= 0") << -1;
        QTest::newRow("a count too large")
            << withLine("missedCount", "missedCount=4294967296") << -1;
        QTest::newRow("almost yes") << withLine("stopped", "stopped=yes-ish") << -1;
        QTest::newRow("true for yes") << withLine("stopped", "stopped=true") << -1;
        QTest::newRow("only a start") << QByteArray("started=2021-09-01T07:20:00+02:00\n") << -1;
        QTest::newRow("no end") << withLine("ended", "ended=") << -1;
        QTest::newRow("no end line") << withLine("ended", "") << -1;
        QTest::newRow("no start line") << withLine("started", "") << -1;
        QTest::newRow("no count line") << withLine("notCopied", "") << -1;
        QTest::newRow("no missed line") << withLine("missedDue", "") << -1;
        QTest::newRow("an end without a start") << withLine("started", "started=") << -1;
        QTest::newRow("no moment") << withLine("missedDue", "missedDue=yesterday") << -1;
        QTest::newRow("an unknown way") << withLine("how", "how=by hand") << -1;
        QTest::newRow("a count again, not a count") << kWrittenBefore + "notCopied=three\n" << -1;
        QTest::newRow("a count again, by hand") << kWrittenBefore + "notCopied=1\n" << -1;
        QTest::newRow("stopped, then not") << withLine("stopped", "stopped=yes\nstopped=no") << -1;
        QTest::newRow("no name=value") << kWrittenBefore + "garbage\n" << -1;
        QTest::newRow("cut off") << kWrittenBefore.chopped(1) << -1;
        QTest::newRow("cut off at a line's end") << withLine("timerSeen", "") << -1;
        QTest::newRow("line ends of another system")
            << QByteArray(kWrittenBefore).replace("\n", "\r\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        const QByteArray share = "destinations=1\ndestination1=/srv/share/\n";
        QTest::newRow("a destination behind")
            << kWrittenBefore + share +
                   "destination1LastGood=\ndestination1Failed=2021-09-01T07:20:00+02:00\n"
                   "destination1Why=destination folder missing\n"
            << 1;
        QTest::newRow("a destination up to date")
            << kWrittenBefore + share +
                   "destination1LastGood=2021-09-01T07:20:00+02:00\ndestination1Failed=\n"
                   "destination1Why=\n"
            << 0;
        QTest::newRow("a destination without its runs") << kWrittenBefore + share << -1;
        QTest::newRow("a destination with no run")
            << kWrittenBefore + share +
                   "destination1LastGood=\ndestination1Failed=\n"
                   "destination1Why=\n"
            << -1;
        QTest::newRow("destinations not a count") << kWrittenBefore + "destinations=one\n" << -1;
        QTest::newRow("a run under way without its way")
            << kWrittenBefore + "running=2021-09-01T08:00:00+02:00\n"
            << -1;
        const QByteArray underWay = "running=2021-09-01T08:00:00+02:00\nrunningHow=window\n";
        QTest::newRow("a run under way, its process gone")
            << kWrittenBefore + underWay + "runningProcess=12 6f1c 34\n"
            << 1;
        QTest::newRow("a process that is none")
            << kWrittenBefore + underWay + "runningProcess=12 34\n"
            << -1;
        QTest::newRow("a process without a run") << kWrittenBefore + "runningProcess=12 6f1c 34\n"
                                                 << -1;
        QTest::newRow("a way without a run") << kWrittenBefore + "running=\nrunningHow=window\n"
                                             << -1;
    }
    void storedTexts() {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        dir_.write("state/Quillmere/Replicanto-last-run", text);
        const RunRecord r = RunRecordFile(recordPath()).read();
        if (code >= 0) {
            QVERIFY2(r.unreadable.isEmpty(), qPrintable(r.unreadable));
            QCOMPARE(r.statusCode(), code);
            return;
        }
        QVERIFY(!r.unreadable.isEmpty());
        QVERIFY(!r.wentWell());
        QCOMPARE(r.statusCode(), 1);
        QVERIFY2(r.statusText().startsWith("The record of the last run cannot be read: "),
                 qPrintable(r.statusText()));
        // The next write starts afresh from what it records.
        QCOMPARE(RunRecordFile(recordPath()).recordRun(wellRun(QDateTime::currentDateTime())),
                 QString());
        QCOMPARE(RunRecordFile(recordPath()).read().statusCode(), 0);
    }

    // What is written reads back the same, a run under way included.
    void roundTrip() {
        RunRecord r = wellRun(QDateTime(QDate(2021, 9, 1), QTime(7, 20)));
        r.notCopied = 2;
        r.stopped = true;
        r.logProblem = "disk full\nsecond line";
        r.missedDue = QDateTime(QDate(2021, 9, 2), QTime(2, 30));
        r.missedCount = 2;
        r.beginRun(RunRecord::How::Automatic, QDateTime(QDate(2021, 9, 3), QTime(10, 2)));
        r.destinations["/media/100%\nfull/"] = {{}, r.started, "no space\nleft"};
        r.destinations["/srv/share/"] = {r.started, {}, {}};
        const RunRecord back = RunRecord::fromText(r.toText());
        QVERIFY2(back.unreadable.isEmpty(), qPrintable(back.unreadable));
        QCOMPARE(back.toText(), r.toText());
        QCOMPARE(back.logProblem, "disk full second line");
        QCOMPARE(back.runningSince, r.runningSince);
        QCOMPARE(back.runningHow, RunRecord::How::Automatic);
        QCOMPARE(back.destinations.size(), size_t(2));
        QCOMPARE(back.destinations.at("/media/100%\nfull/").failed, r.started);
        QCOMPARE(back.destinations.at("/srv/share/").lastGood, r.started);
    }

    // Each destination keeps its own last good copy: a run of one destination (a copy on
    // connect) never makes the record well while another's last run failed; that one is
    // named with its last good copy, until a run of it goes well. A whole run forgets the
    // destinations no longer in the lists.
    void destinationsBehind() {
        const RunRecordFile file(recordPath());
        const QString share = "/srv/share/";
        const QString stick = "/media/user/STICK/";
        const QDate day(2021, 9, 1);
        const auto run = [&](int days, int hour, std::map<QString, core::DestinationEnd> ends,
                             bool whole) {
            core::CopyTally tally;
            tally.destinations = std::move(ends);
            for (const auto& [path, end] : tally.destinations)
                tally.failed += end.failed;
            const QDateTime at(day.addDays(days), QTime(hour, 0));
            return file.recordRun(RunRecord::ofRun(RunRecord::How::Automatic, at, at.addSecs(60),
                                                   tally, false, whole));
        };
        const QDateTime now(day.addDays(3), QTime(11, 0));
        QCOMPARE(run(0, 9, {{share, {}}, {stick, {}}, {"/old/", {}}}, true), QString());
        QCOMPARE(file.read().statusCode(), 0);
        QCOMPARE(run(3, 9, {{share, {14, "destination folder missing"}}, {stick, {7, "x"}}}, true),
                 QString());
        QCOMPARE(run(3, 10, {{stick, {}}}, false), QString());
        RunRecord r = file.read();
        QVERIFY(r.wentWell());
        QCOMPARE(r.statusCode(), 1);
        const QString line = "/srv/share/: last copied 3 days ago; failed today " +
                             QLocale().toString(QTime(9, 0), QLocale::ShortFormat) +
                             ": destination folder missing";
        QCOMPARE(r.behindLines(now), QStringList{line});
        QVERIFY2(r.statusText(now).contains("\nBehind: " + line), qPrintable(r.statusText(now)));
        QVERIFY2(r.shortText(now).startsWith("Behind: /srv/share/, failed today "),
                 qPrintable(r.shortText(now)));
        QCOMPARE(r.behindLines(now, share), QStringList());
        QCOMPARE(r.destinations.count("/old/"), size_t(0));

        // The stick fails on its own: both behind, the stick never copied since its failure.
        QCOMPARE(run(3, 10, {{stick, {2, "the disk is full"}}}, false), QString());
        QCOMPARE(file.read().behindLines(now).size(), 2);
        QCOMPARE(run(3, 11, {{share, {}}, {stick, {}}}, true), QString());
        r = file.read();
        QCOMPARE(r.statusCode(), 0);
        QCOMPARE(r.behindLines(now), QStringList());
        QCOMPARE(r.destinations.size(), size_t(2));
    }

    // Misses the clock was set over and back again are taken back: a good record stays good,
    // misses from before them stay told, and a take-back of other moments changes nothing.
    void missesTakenBack() {
        const RunRecordFile file(recordPath());
        const QDateTime ran(QDate(2021, 9, 1), QTime(10, 0));
        const QDateTime early(QDate(2021, 9, 2), QTime(10, 0));
        const QDateTime due(QDate(2021, 9, 3), QTime(10, 0));
        QCOMPARE(file.recordRun(wellRun(ran)), QString());
        QCOMPARE(file.recordMissed(due), QString());
        QCOMPARE(file.read().statusCode(), 1);
        QCOMPARE(file.takeBackMisses(early, 1), QString());
        QCOMPARE(file.read().statusCode(), 1);
        QCOMPARE(file.takeBackMisses(due, 1), QString());
        QVERIFY(!file.read().missedDue.isValid());
        QCOMPARE(file.read().statusCode(), 0);

        QCOMPARE(file.recordMissed(early), QString());
        QCOMPARE(file.recordMissed(due), QString());
        QCOMPARE(file.takeBackMisses(due, 1), QString());
        QCOMPARE(file.read().missedCount, 1);
        QCOMPARE(file.read().statusCode(), 1);
    }

    // The timer's minute-by-minute note leaves the record as it is and flushes nothing; it is
    // read back as the record's timerSeen when later than the one a record of an earlier
    // version holds. A link in the timer file's place is not followed, and tells nothing.
    void timerSeenCostsNoFlush() {
        QFile::remove(RunRecordFile(recordPath()).timerPath());
        {
            QFile f(recordPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kWrittenBefore);
        }
        const RunRecordFile file(recordPath());
        const QDateTime stored = file.read().timerSeen; // 2021-09-01 07:00 +02:00
        QVERIFY(stored.isValid());
        const QByteArray before = TempDir::read(recordPath());
        const int flushes = testing::FlushFaults::calls();
        const QDateTime later = stored.addSecs(3600);
        QCOMPARE(file.recordTimerSeen(later), QString());
        QCOMPARE(testing::FlushFaults::calls(), flushes);
        QCOMPARE(TempDir::read(recordPath()), before);
        QCOMPARE(file.timerSeen(), later);
        QCOMPARE(file.recordTimerSeen(stored.addSecs(-60)), QString());
        QCOMPARE(file.timerSeen(), stored); // the record's own is the later one now

        QVERIFY(QFile::remove(file.timerPath()));
        TESTING_SKIP_WITHOUT_LINKS();
        const QString elsewhere = dir_.write("elsewhere", "x");
        QVERIFY(testing::makeLink(elsewhere, file.timerPath()));
        QVERIFY(!file.recordTimerSeen(later).isEmpty());
        QCOMPARE(file.timerSeen(), stored);
        QVERIFY(QFile::remove(file.timerPath()));
    }

    // A pipe in the record's place never holds a reader or a writer up; the writer replaces it.
    void pipeAtThePath() {
#ifdef Q_OS_WIN
        QSKIP("named pipes in folders and children started by posix_spawn: Linux only");
#else
        QCOMPARE(::mkfifo(QFile::encodeName(recordPath()).constData(), 0600), 0);
        QCOMPARE(testing::waitChild(testing::startChild("read-record", {recordPath()}), kNoWait),
                 1);
        QCOMPARE(testing::waitChild(testing::startChild("write-record", {recordPath()}), kNoWait),
                 0);
        QVERIFY(QFileInfo(recordPath()).isFile());
        QCOMPARE(RunRecordFile(recordPath()).read().statusCode(), 0);
#endif
    }

    // A link in the record's place is never followed: read, it is a record that cannot be read;
    // written, the link goes and what it led to stays as it was.
    void linkAtThePath() {
        TESTING_SKIP_WITHOUT_LINKS();
        const QString target = dir_.write("elsewhere.txt", kWrittenBefore);
        QVERIFY(testing::makeLink(target, recordPath()));
        const RunRecord r = RunRecordFile(recordPath()).read();
        QCOMPARE(r.unreadable, "it is a symbolic link");
        QCOMPARE(r.statusCode(), 1);
        RunRecord failed = wellRun(QDateTime::currentDateTime());
        failed.notCopied = 1;
        QCOMPARE(RunRecordFile(recordPath()).recordRun(failed), QString());
        QCOMPARE(TempDir::read(target), kWrittenBefore);
        QVERIFY(!QFileInfo(recordPath()).isSymLink());
        QCOMPARE(RunRecordFile(recordPath()).read().notCopied, 1);
    }

    // Another user's file in the record's place, or in that of the lock a run holds, is not
    // believed, and is replaced all the same.
    void anotherUsersFile() {
#ifdef Q_OS_WIN
        QSKIP("files are given to another user with chown: Linux only");
#else
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const RunRecordFile file(recordPath());
        dir_.write("state/Quillmere/Replicanto-last-run", kWrittenBefore);
        dir_.write("state/Quillmere/Replicanto-last-run.running", "");
        for (const QString& path : {file.path(), file.holdPath()})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        const RunRecord r = file.read();
        QCOMPARE(r.unreadable, "it belongs to another user");
        QCOMPARE(r.statusCode(), 1);
        store::RunHold hold;
        const QDateTime started = QDateTime::currentDateTime();
        QCOMPARE(file.beginRun(RunRecord::How::CommandLine, started, hold), QString());
        QVERIFY(file.read().runningAlive);
        RunRecord failed = wellRun(started);
        failed.notCopied = 4;
        QCOMPARE(file.recordRun(failed, &hold), QString());
        for (const QString& path : {file.path(), file.holdPath()}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(st.st_uid, ::geteuid());
        }
        QCOMPARE(file.read().notCopied, 4);
#endif
    }

    // A run under way is alive while its process holds the lock; killed, it is a run that did
    // not finish, and the run before it is still told of but never as the last word.
    void aRunWhoseProcessDied() {
#ifdef Q_OS_WIN
        QSKIP("needs a child process killed by a signal: Linux only");
#else
        const RunRecordFile file(recordPath());
        QCOMPARE(file.recordRun(wellRun(QDateTime::currentDateTime().addDays(-1))), QString());
        int tell[2], hold[2];
        QVERIFY(::pipe(tell) == 0 && ::pipe(hold) == 0);
        const pid_t run = testing::startChild(
            "begin-run", {recordPath(), QString::number(tell[1]), QString::number(hold[0])});
        ::close(tell[1]);
        ::close(hold[0]);
        const bool begun = testing::readByte(tell[0]).has_value();
        RunRecord r = file.read();
        ::kill(run, SIGKILL);
        QCOMPARE(testing::waitChild(run), 128 + SIGKILL);
        ::close(tell[0]);
        ::close(hold[1]);
        QVERIFY(begun);
        QVERIFY(r.runningAlive);
        QCOMPARE(r.statusCode(), 0); // the run before went well
        QVERIFY2(r.statusText().startsWith("Running: a run (command line) has been under way "),
                 qPrintable(r.statusText()));

        r = file.read();
        QVERIFY(r.runDidNotFinish());
        QCOMPARE(r.statusCode(), 1);
        QVERIFY(r.hasRun());
        const QStringList lines = r.statusText().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("Not finished: the run of ") &&
                     lines[0].contains("did not finish"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("Last copy: "), qPrintable(lines[1]));
        QVERIFY2(r.shortText(QDateTime::currentDateTime()).startsWith("Not finished: the copy of "),
                 qPrintable(r.shortText(QDateTime::currentDateTime())));

        // The next run takes its place, and its end settles it.
        store::RunHold next;
        const QDateTime started = QDateTime::currentDateTime();
        QCOMPARE(file.beginRun(RunRecord::How::CommandLine, started, next), QString());
        QVERIFY(file.read().runningAlive);
        QCOMPARE(file.recordRun(wellRun(started), &next), QString());
        QVERIFY(!next.isHeld());
        QVERIFY(!file.read().runningSince.isValid());
        QCOMPARE(file.read().statusCode(), 0);
#endif
    }

    // Where the state folder keeps no locks, a run begins all the same, marked by its process:
    // alive while that runs, not finished once it is killed.
    void aRunWithoutLocks() {
#ifdef Q_OS_WIN
        QSKIP("locks are taken away by a seccomp filter in a child process: Linux only");
#else
        int tell[2], hold[2];
        QVERIFY(::pipe(tell) == 0 && ::pipe(hold) == 0);
        const pid_t run =
            testing::startChild("begin-run-without-locks",
                                {recordPath(), QString::number(tell[1]), QString::number(hold[0])});
        ::close(tell[1]);
        ::close(hold[0]);
        const bool begun = testing::readByte(tell[0]).has_value();
        const int whileRunning =
            testing::waitChild(testing::startChild("read-run-without-locks", {recordPath()}));
        ::kill(run, SIGKILL);
        const int runEnd = testing::waitChild(run);
        ::close(tell[0]);
        ::close(hold[1]);
        QVERIFY2(begun, qPrintable(QString("the run ended with %1").arg(runEnd)));
        QCOMPARE(whileRunning, 0);
        QCOMPARE(testing::waitChild(testing::startChild("read-run-without-locks", {recordPath()})),
                 1);
#endif
    }

    // Two runs at once: the first one's end leaves the second under way, so that the second
    // is still seen when it does not finish.
    void anEndLeavesALaterRunUnderWay() {
        const RunRecordFile file(recordPath());
        const QDateTime first = QDateTime::currentDateTime().addSecs(-30);
        store::RunHold firstHold, secondHold;
        QCOMPARE(file.beginRun(RunRecord::How::Window, first, firstHold), QString());
        QCOMPARE(file.beginRun(RunRecord::How::CommandLine, first.addSecs(10), secondHold),
                 QString());
        RunRecord firstRun = wellRun(first);
        firstRun.how = RunRecord::How::Window;
        QCOMPARE(file.recordRun(firstRun, &firstHold), QString());
        QVERIFY(file.read().runningAlive);
        secondHold.release();
        QCOMPARE(file.read().statusCode(), 1);
        QVERIFY(file.read().runDidNotFinish());
    }
};

TESTING_MAIN_WITH_CHILD_WORKS(TestRunRecord, kChildWorks)
#include "tst_run_record.moc"
