#include "cli/unattended_run.h"
#include "store/run_record.h"
#include "tests/support/child_process.h"
#include "tests/support/stored_lists.h"
#include "tests/support/temp_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

using testing::TempDir;

namespace {

// The pipes between the test and the run in its child, by their descriptors in the child.
int startedPipe = -1; // the run is in its first copy and hears signals
int heardPipe = -1;   // the run's own handler has taken a signal
int goOnPipe = -1;    // the test has sent its signals: the copy may go on

void tell(int pipe) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipe, &byte, 1);
}

void (*runHandler)(int) = nullptr;

// Whichever thread the kernel picks to take a signal, the test learns when the run's handler is
// done with it.
void heardSignal(int sig) {
    const int savedErrno = errno;
    runHandler(sig);
    tell(heardPipe);
    errno = savedErrno;
}

// At the first chunk of data, when the run's handlers are in place, the copy waits for the
// test's signals: they land in the middle of a copy, however fast the machine.
void holdFirstChunk() {
    static std::atomic<bool> held{false};
    if (held.exchange(true))
        return;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        ::sigaction(sig, nullptr, &action);
        if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
            ::_exit(2); // the run does not handle the signal: nothing to wait for
        runHandler = action.sa_handler;
        action.sa_handler = heardSignal; // with the run's own flags: no restart
        ::sigaction(sig, &action, nullptr);
    }
    testing::tellAndHold(startedPipe, goOnPipe);
}

// A child work: `replicanto --copy-now`, its first copy held as above; args are the pipes.
int copyNow(const QStringList& args) {
    startedPipe = args[0].toInt();
    heardPipe = args[1].toInt();
    goOnPipe = args[2].toInt();
    // The signals reach the run only in the held copy's wait: its writers inherit this mask,
    // and the wait lets them in.
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    cli::CopyNowOptions options;
    options.beforeChunk = holdFirstChunk;
    return cli::copyNow(options);
}

// A child work: `replicanto --copy-now` whose first writer to reach its data hangs there for
// good, as a write into a hung share does, after saying so on the pipe in args[0].
int copyNowStuck(const QStringList& args) {
    startedPipe = args[0].toInt();
    cli::CopyNowOptions options;
    options.beforeChunk = [] {
        static std::atomic<bool> taken{false};
        if (taken.exchange(true))
            return;
        tell(startedPipe);
        for (;;)
            ::pause(); // a signal that lands here is the run's business, not an end of the hang
    };
    options.stopWait = std::chrono::milliseconds(500); // not the usual 5 s
    return cli::copyNow(options);
}

const testing::ChildWork kChildWorks[] = {{"copy-now", copyNow}, {"copy-now-stuck", copyNowStuck}};

// A pipe to or from the child, both ends passed on to it.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe(fds) != 0)
            qFatal("cannot make a pipe");
    }
    ~Pipe() {
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    QString readEnd() const { return QString::number(fds[0]); }
    QString writeEnd() const { return QString::number(fds[1]); }
    // Closes this process's copy of an end the child holds: the other end then sees an end of
    // file once the child is gone, instead of waiting for good.
    void close(int end) {
        ::close(fds[end]);
        fds[end] = -1;
    }
    bool readByte() const { return testing::readByte(fds[0]).has_value(); }
};

} // namespace

// `replicanto --copy-now` stopped by a signal, in a real child process.
class TestInterruptedRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalStopsTheRunCleanly_data() {
        QTest::addColumn<int>("sig");
        QTest::addColumn<int>("count");
        QTest::newRow("SIGTERM") << SIGTERM << 1;
        QTest::newRow("SIGINT") << SIGINT << 1;
        QTest::newRow("SIGHUP") << SIGHUP << 1;
        QTest::newRow("SIGTERM while cleaning up") << SIGTERM << 3;
    }
    void signalStopsTheRunCleanly() {
        QFETCH(int, sig);
        QFETCH(int, count);
        TempDir home;
        const QString big = home.write("src/big.bin", QByteArray(48 << 20, 'n'));
        const QString small = home.write("src/small.txt", "s");
        home.write("dst/big.bin", "old");
        home.write(
            "config/Quillmere/Replicanto.conf",
            testing::storeText({{"Listview1", testing::fileEntries({big, small})},
                                {"Listview2", testing::destinationEntries({home.path("dst/")})}}));
        const QString err = home.path("stderr.txt");
        Pipe started, heard, goOn;
        testing::ChildOptions options;
        // The run's own folders, never the real user's (the run record goes to the state one).
        options.environment = {{"XDG_CONFIG_HOME", home.path("config").toLocal8Bit()},
                               {"XDG_STATE_HOME", home.mkdir("state").toLocal8Bit()},
                               {"TEMP", home.mkdir("temp").toLocal8Bit()}};
        options.stderrFile = err;
        const pid_t run = testing::startChild(
            "copy-now", {started.writeEnd(), heard.writeEnd(), goOn.readEnd()}, options);
        QVERIFY(run > 0);
        started.close(1);
        heard.close(1);
        goOn.close(0);

        QVERIFY2(started.readByte(), "the run ended before its first copy, or hears no signals");
        // The rows of more than one signal send the rest while the first is being acted on.
        for (int i = 0; i < count; ++i) {
            QCOMPARE(::kill(run, sig), 0);
            QVERIFY2(heard.readByte(), "the run ended before it took the signal");
        }
        tell(goOn.fds[1]);
        const int status = testing::waitChild(run);

        QCOMPARE(status, 128 + sig); // said in its own words below, not ended by the signal
        QCOMPARE(TempDir::entries(home.path("dst")), QStringList{"big.bin"});
        QCOMPARE(TempDir::read(home.path("dst/big.bin")), QByteArray("old"));
        const QByteArray log = TempDir::read(home.path("temp/Replicanto.txt"));
        QCOMPARE(log.count("\r\n"), 1); // the small file was never started
        QVERIFY2(log.startsWith(QFile::encodeName(big) + " file was not copied to ") &&
                     log.endsWith(": copy cancelled\r\n"),
                 log.constData());
        QVERIFY(TempDir::read(home.path("state/Quillmere/Replicanto-last-run"))
                    .contains("stopped=yes"));
        const QByteArray said = TempDir::read(err);
        QVERIFY2(said.contains("0 copied, 1 not copied") && said.contains("stopped by"),
                 said.constData());
    }

    // A destination whose write never comes back does not keep a stopped run alive: the run
    // gives up on it after a few seconds, counts its file as not copied, records and says the
    // rest, and ends as stopped by the signal; the other destination is whole.
    void signalEndsARunStuckInAWrite() {
        TempDir home;
        const QString file = home.write("src/photo.jpg", QByteArray(200 << 10, 'p'));
        const QStringList destinations{home.mkdir("a"), home.mkdir("b")};
        home.write("config/Quillmere/Replicanto.conf",
                   testing::storeText(
                       {{"Listview1", testing::fileEntries({file})},
                        {"Listview2", testing::destinationEntries(
                                          {destinations[0] + "/", destinations[1] + "/"})}}));
        Pipe started;
        testing::ChildOptions options;
        options.environment = {{"XDG_CONFIG_HOME", home.path("config").toLocal8Bit()},
                               {"XDG_STATE_HOME", home.mkdir("state").toLocal8Bit()},
                               {"TEMP", home.mkdir("temp").toLocal8Bit()}};
        options.stderrFile = home.path("stderr.txt");
        const pid_t run = testing::startChild("copy-now-stuck", {started.writeEnd()}, options);
        QVERIFY(run > 0);
        started.close(1);
        QVERIFY2(started.readByte(), "the run ended before its first copy");
        const auto copied = [&](const QString& d) {
            return TempDir::read(d + "/photo.jpg").size() == 200 << 10;
        };
        const bool oneDone = QTest::qWaitFor(
            [&] { return copied(destinations[0]) || copied(destinations[1]); }, 20000);
        QElapsedTimer sinceStop;
        sinceStop.start();
        QCOMPARE(::kill(run, SIGTERM), 0);
        const int status = testing::waitChild(run, std::chrono::seconds(30));
        const qint64 stopMs = sinceStop.elapsed();
        QVERIFY2(oneDone, "the good destination waited for the stuck one");
        QCOMPARE(status, 128 + SIGTERM);
        QVERIFY2(stopMs < 10000, qPrintable(QString("ended %1 ms after SIGTERM").arg(stopMs)));
        const QString stuck = copied(destinations[0]) ? destinations[1] : destinations[0];
        QVERIFY(!QFile::exists(stuck + "/photo.jpg"));
        const QByteArray log = TempDir::read(home.path("temp/Replicanto.txt"));
        QVERIFY2(log.contains(QFile::encodeName(file) + " file was copied at ") &&
                     log.contains(QFile::encodeName(file) + " file was not copied to " +
                                  QFile::encodeName(stuck) + "/photo.jpg at ") &&
                     log.contains(": the destination did not respond\r\n"),
                 log.constData());
        QVERIFY(TempDir::read(home.path("state/Quillmere/Replicanto-last-run"))
                    .contains("stopped=yes"));
        const QByteArray said = TempDir::read(home.path("stderr.txt"));
        QVERIFY2(said.contains("1 copied, 1 not copied") && said.contains("stopped by"),
                 said.constData());
    }

    // A run killed outright (SIGKILL, the OOM killer, a power cut) writes nothing more: the
    // record it left says it was under way, and with its process gone it did not finish,
    // whatever the run before it did.
    void killedRunDidNotFinish() {
        TempDir home;
        const QString big = home.write("src/big.bin", QByteArray(8 << 20, 'n'));
        home.write("config/Quillmere/Replicanto.conf",
                   testing::storeText(
                       {{"Listview1", testing::fileEntries({big})},
                        {"Listview2", testing::destinationEntries({home.mkdir("dst") + "/"})}}));
        const store::RunRecordFile record(home.path("state/Quillmere/Replicanto-last-run"));
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        QCOMPARE(record.recordRun(store::RunRecord::ofRun(store::RunRecord::How::CommandLine,
                                                          yesterday, yesterday.addSecs(9),
                                                          core::CopyTally{}, false)),
                 QString());
        QCOMPARE(record.read().statusCode(), 0);
        Pipe started, heard, goOn;
        testing::ChildOptions options;
        options.environment = {{"XDG_CONFIG_HOME", home.path("config").toLocal8Bit()},
                               {"XDG_STATE_HOME", home.path("state").toLocal8Bit()},
                               {"TEMP", home.mkdir("temp").toLocal8Bit()}};
        options.stderrFile = home.path("stderr.txt");
        const pid_t run = testing::startChild(
            "copy-now", {started.writeEnd(), heard.writeEnd(), goOn.readEnd()}, options);
        QVERIFY(run > 0);
        started.close(1);
        heard.close(1);
        goOn.close(0);
        const bool copying = started.readByte();
        const store::RunRecord during = record.read();
        ::kill(run, SIGKILL);
        QCOMPARE(testing::waitChild(run), 128 + SIGKILL);
        QVERIFY2(copying, "the run ended before its first copy");
        QVERIFY(during.runningAlive);
        QCOMPARE(during.runningHow, store::RunRecord::How::CommandLine);

        const store::RunRecord after = record.read();
        QVERIFY(after.runDidNotFinish());
        QCOMPARE(after.statusCode(), 1);
        QCOMPARE(after.started, yesterday.addMSecs(-yesterday.time().msec()));
        QVERIFY2(after.statusText().contains("did not finish"), qPrintable(after.statusText()));
    }
};

TESTING_MAIN_WITH_CHILD_WORKS(TestInterruptedRun, kChildWorks)
#include "tst_interrupted_run.moc"
