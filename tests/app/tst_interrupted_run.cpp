/*
 * Runs the command-line copy in a forked child and stops it with a signal partway through its
 * first file. In the child, a chunk hook makes each chunk slow and writes one byte to a pipe on
 * the first chunk; the parent waits for that byte and only then sends the signal one or more
 * times. The parent then checks the child's exit status of 128 plus the signal, that the
 * destination file keeps its old content with nothing else beside it, that the log holds a single
 * cancelled line and that stderr carries the summary.
 */
#include "app/command_line.h"
#include "core/atomic_copy.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::TempDir;

namespace {

// Holds the write end of the pipe in the child; it is reset after the first byte, so the parent
// reads exactly one.
int startedPipe = -1;

// Each chunk of data takes a while, so that a signal lands in the middle of a copy.
void slowChunk() {
    if (startedPipe >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(startedPipe, &byte, 1);
        startedPipe = -1;
    }
    ::usleep(100 * 1000);
}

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
        // Three signals 20 ms apart, so that the later ones land while the run is handling the
        // first.
        QTest::newRow("SIGTERM while cleaning up") << SIGTERM << 3;
    }
    void signalStopsTheRunCleanly() {
        QFETCH(int, sig);
        QFETCH(int, count);
        TempDir home;
        // 48 << 20 is 50,331,648 bytes, enough chunks that the copy is still under way when the
        // signal comes.
        const QString big = home.write("src/big.bin", QByteArray(48 << 20, 'n'));
        const QString small = home.write("src/small.txt", "s");
        // An older file already sits at the target, and an interrupted copy must leave it
        // unchanged.
        home.write("dst/big.bin", "old");
        // The child finds this file through XDG_CONFIG_HOME; it lists the big file before the
        // small one, with a single destination.
        home.write("config/Quillmere/Replicanto.conf",
                   QStringLiteral("[General]\nListview1=\"%1||MySeparator123||Is File;%2||"
                                  "MySeparator123||Is File;\"\nListview2=\"%3;\"\n")
                       .arg(big, small, home.path("dst/"))
                       .toUtf8());
        const QString err = home.path("stderr.txt");
        int started[2];
        QVERIFY(::pipe(started) == 0);
        const pid_t run = ::fork();
        QVERIFY(run >= 0);
        if (run == 0) {
            qputenv("XDG_CONFIG_HOME", home.path("config").toLocal8Bit());
            qputenv("TEMP", home.mkdir("temp").toLocal8Bit());
            // Stderr goes to a file, so the parent can read the run's summary once the child has
            // exited.
            const int fd = ::open(QFile::encodeName(err).constData(), O_WRONLY | O_CREAT, 0600);
            ::dup2(fd, STDERR_FILENO);
            startedPipe = started[1];
            // _exit skips exit handlers and static destructors inherited from the parent, and it
            // passes on the run's own exit code.
            core::setChunkHook(slowChunk);
            ::_exit(*app::runCommandLine({"replicanto", "--copy-now"}));
        }
        char byte = 0;
        // Blocks until the child has started its first chunk, so the signal cannot come before the
        // copy has begun.
        QCOMPARE(::read(started[0], &byte, 1), ssize_t(1));
        for (int i = 0; i < count; ++i) {
            ::kill(run, sig);
            ::usleep(20 * 1000);
        }
        int status = 0;
        QCOMPARE(::waitpid(run, &status, 0), run);
        ::close(started[0]);
        ::close(started[1]);

        QVERIFY(WIFEXITED(status));
        // For example, SIGTERM (15) must end the child with status 143.
        QCOMPARE(WEXITSTATUS(status), 128 + sig);
        // The destination folder holds only the old file, so no partial or temporary copy is left
        // behind.
        QCOMPARE(TempDir::entries(home.path("dst")), QStringList{"big.bin"});
        QCOMPARE(TempDir::read(home.path("dst/big.bin")), QByteArray("old"));
        const QByteArray log = TempDir::read(home.path("temp/Replicanto.txt"));
        QCOMPARE(log.count("\r\n"), 1); // the small file was never started
        QVERIFY2(log.startsWith(QFile::encodeName(big) + " file was not copied to ") &&
                     log.endsWith(": copy cancelled\r\n"),
                 log.constData());
        const QByteArray said = TempDir::read(err);
        // Stderr must report zero copied, one not copied, and that the run was stopped.
        QVERIFY2(said.contains("0 copied, 1 not copied") && said.contains("stopped by"),
                 said.constData());
    }
};

// No application object is created in the parent; the child makes whatever runCommandLine needs.
QTEST_APPLESS_MAIN(TestInterruptedRun)
#include "tst_interrupted_run.moc"
