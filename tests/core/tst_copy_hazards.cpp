#include "core/atomic_copy.h"
#include "core/copier.h"
#include "core/deferred_unlink.h"
#include "core/temp_names.h"
#include "platform/fake_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/file.h>
#endif

using testing::TempDir;

namespace {

// Before each chunk of a copy, changes its source `change`'s way, `times` times at most.
std::function<void()> changeSource(const QString& source, const QString& change, int times) {
    return [source, change, left = times]() mutable {
        if (left <= 0)
            return;
        --left;
        QFile f(source);
        if (change == "grow") {
            (void)f.open(QIODevice::Append);
            f.write("more");
        } else if (change == "truncate") {
            (void)f.open(QIODevice::ReadWrite);
            f.resize(f.size() / 2);
        } else { // same size, other bytes
            (void)f.open(QIODevice::ReadWrite);
            f.write(QByteArray(f.size(), 'Z'));
        }
    };
}

core::CopyEnv quietEnv(const TempDir& tmp, platform::FakeClock& clock) {
    core::CopyEnv env;
    env.options.historyLogPath = tmp.path("log.txt");
    env.options.clock = &clock;
    return env;
}

QStringList tempsIn(const QString& folder) {
    return TempDir::entries(folder).filter(QRegularExpression("^~replicanto"));
}

#ifndef Q_OS_WIN
void tellPipe(int fd) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

// Child works.

// Holds an exclusive lock on the file args[0] as a live run does, says so on the pipe args[1]
// and waits to be killed.
int holdLocked(const QStringList& args) {
    const int fd = ::open(QFile::encodeName(args[0]).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    tellPipe(args[1].toInt());
    for (;;)
        ::pause();
}

int startedPipe = -1;
void holdTheCopy() {
    tellPipe(startedPipe);
    for (;;)
        ::pause();
}

// Copies args[0] to args[1] and, at its first chunk of data, says so on the pipe args[2] and
// holds the copy there until it is killed.
int copyUntilKilled(const QStringList& args) {
    startedPipe = args[2].toInt();
    core::CopyControl control;
    control.beforeChunk = holdTheCopy;
    return core::CopyOneFile(args[0], args[1], control).copied ? 0 : 1;
}

// Copies the folder args[1] into args[2], logging to args[0]: 0 when it copied args[3] files
// and none failed.
int copyFolder(const QStringList& args) {
    platform::FakeClock clock;
    core::CopyEnv env;
    env.options.historyLogPath = args[0];
    env.options.clock = &clock;
    const core::CopyTally t = core::CopyFolder(env, args[1], args[2]);
    core::flushDeferredUnlinks();
    return t.failed == 0 && t.copied == args[3].toInt() ? 0 : 1;
}

const testing::ChildWork kChildWorks[] = {{"hold-locked", holdLocked},
                                          {"copy-until-killed", copyUntilKilled},
                                          {"copy-folder", copyFolder}};
#endif

} // namespace

class TestCopyHazards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A source rewritten while it is copied is copied again once; one that keeps changing is
    // not copied torn: the old target stays and the line says why.
    void sourceChangingDuringTheCopy_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("copied");
        for (const char* change : {"grow", "truncate", "rewrite"}) {
            QTest::addRow("%s once", change) << change << 1 << true;
            QTest::addRow("%s all the time", change) << change << 1000 << false;
        }
    }
    void sourceChangingDuringTheCopy() {
        QFETCH(QString, change);
        QFETCH(int, times);
        QFETCH(bool, copied);
        TempDir tmp;
        const QString src = tmp.write("src/a.txt", "original content");
        const QString dst = tmp.write("dst/a.txt", "old target");
        core::CopyControl control;
        control.beforeChunk = changeSource(src, change, times);

        const core::CopyOutcome outcome = core::CopyOneFile(src, dst, control);
        QCOMPARE(outcome.copied, copied);
        if (copied) {
            QCOMPARE(TempDir::read(dst), TempDir::read(src));
        } else {
            QCOMPARE(outcome.reason, "source changed during the copy");
            QCOMPARE(TempDir::read(dst), QByteArray("old target"));
        }
        QCOMPARE(tempsIn(tmp.path("dst")), QStringList{});
    }

    // A file with holes keeps them: a 2 GiB file holding 4 KiB copies as 4 KiB on disk.
    void sparseFileKeepsItsHoles() {
#ifdef Q_OS_WIN
        QSKIP("a sparse file is made with ftruncate and pwrite: Linux only");
#else
        TempDir tmp;
        tmp.mkdir("dst");
        const QByteArray src = QFile::encodeName(tmp.path("sparse.img"));
        const int fd = ::open(src.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        const off_t size = off_t(2) << 30;
        const QByteArray data(4096, 'D');
        QVERIFY(::ftruncate(fd, size) == 0);
        QCOMPARE(::pwrite(fd, data.constData(), size_t(data.size()), off_t(1) << 30),
                 ssize_t(data.size()));
        ::close(fd);
        struct stat st {};
        QVERIFY(::stat(src.constData(), &st) == 0);
        if (off_t(st.st_blocks) * 512 >= size)
            QSKIP("this file system keeps no holes");

        const QString dst = tmp.path("dst/sparse.img");
        QVERIFY(core::CopyOneFile(QFile::decodeName(src), dst).copied);
        QVERIFY(::stat(QFile::encodeName(dst).constData(), &st) == 0);
        QCOMPARE(st.st_size, size);
        QVERIFY2(st.st_blocks * 512 <= 1 << 20, qPrintable(QString::number(st.st_blocks)));
        QFile copy(dst);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.seek((qint64(1) << 30) - 4));
        QCOMPARE(copy.read(4 + 4096 + 4), QByteArray(4, '\0') + data + QByteArray(4, '\0'));
#endif
    }

    // What killed runs left is swept: only our exact names, only files no live run holds.
    void leftoversOfKilledRunsAreSwept() {
#ifdef Q_OS_WIN
        QSKIP("needs a child process holding a lock and killed by a signal: Linux only");
#else
        TempDir tmp;
        platform::FakeClock clock;
        tmp.write("src/a.txt", "a");
        const QString victim = tmp.write("victim.txt", "keep");
        const QStringList ours{"~replicanto-AbCdEfGh12", "~replicanto-old-0123456789"};
        const QStringList notOurs{"~replicanto-notours.txt",
                                  "~replicanto-AbCdEfGh1",
                                  "~replicanto-AbCdEfGh123",
                                  "~replicanto-old-",
                                  "report.txt",
                                  "~replicanto-LinkLinkLi"};
        for (const QString& name : ours + notOurs.mid(0, 5))
            tmp.write("dst/" + name, "x");
        QVERIFY(QFile::link(victim, tmp.path("dst/~replicanto-LinkLinkLi")));
        tmp.mkdir("dst/~replicanto-FolderFold");

        // A live run's file, held by another process until it is killed.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t holder = testing::startChild(
            "hold-locked", {tmp.path("dst/~replicanto-LiveLiveLi"), QString::number(ready[1])});
        QVERIFY(holder > 0);
        QVERIFY(testing::readByte(ready[0]));

        core::CopyEnv env = quietEnv(tmp, clock);
        QCOMPARE(core::CopyFolder(env, tmp.path("src"), tmp.path("dst")).copied, 1);
        QStringList expected =
            notOurs + QStringList{"a.txt", "~replicanto-FolderFold", "~replicanto-LiveLiveLi"};
        expected.sort();
        QCOMPARE(TempDir::entries(tmp.path("dst")), expected);
        QCOMPARE(TempDir::read(victim), QByteArray("keep"));

        ::kill(holder, SIGKILL);
        QCOMPARE(testing::waitChild(holder), 128 + SIGKILL);
        QCOMPARE(core::CopyFileAndLog(env, tmp.path("src/a.txt"), tmp.path("dst/a.txt")).copied, 1);
        expected.removeOne("~replicanto-LiveLiveLi");
        QCOMPARE(TempDir::entries(tmp.path("dst")), expected);
        ::close(ready[0]);
        ::close(ready[1]);
#endif
    }

    // A run killed in the middle of a copy leaves the old target. A small file's data has no
    // name yet; a large one's may have one (see LockedTemp::kNamedFrom), which is ours, and
    // the next run's sweep removes it.
    void killedMidCopyLeavesTheOldTarget_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("small") << qsizetype(512 << 10);
        QTest::newRow("large") << qsizetype(40 << 20);
    }
    void killedMidCopyLeavesTheOldTarget() {
#ifdef Q_OS_WIN
        QSKIP("needs a child process killed halfway by a signal: Linux only");
#else
        QFETCH(qsizetype, size);
        TempDir tmp;
        const QString src = tmp.write("src/big.bin", QByteArray(size, 'n'));
        const QString dst = tmp.write("dst/big.bin", QByteArray(12 << 20, 'o'));
        int started[2];
        QVERIFY(::pipe(started) == 0);
        const pid_t run =
            testing::startChild("copy-until-killed", {src, dst, QString::number(started[1])});
        QVERIFY(run > 0);
        QVERIFY(testing::readByte(started[0]));
        ::kill(run, SIGKILL);
        QCOMPARE(testing::waitChild(run), 128 + SIGKILL);
        QCOMPARE(QFileInfo(dst).size(), qint64(12 << 20));
        QStringList left = TempDir::entries(tmp.path("dst"));
        left.removeOne("big.bin");
        if (size < core::LockedTemp::kNamedFrom)
            QCOMPARE(left, QStringList());
        for (const QString& name : left)
            QVERIFY2(core::isOurTempName(QFile::encodeName(name)), qPrintable(name));
        QCOMPARE(core::sweepLeftovers(QFile::encodeName(tmp.path("dst"))), int(left.size()));
        QCOMPARE(TempDir::entries(tmp.path("dst")), QStringList{"big.bin"});
        ::close(started[0]);
        ::close(started[1]);
#endif
    }

    // Two runs into one folder at once: both finish whole, neither loses a file or a target.
    void twoRunsIntoOneFolder() {
#ifdef Q_OS_WIN
        QSKIP("needs two child processes started by posix_spawn: Linux only");
#else
        TempDir tmp;
        for (int i = 0; i < 300; ++i)
            tmp.write(QStringLiteral("src/f%1.txt").arg(i), QByteArray::number(i));
        tmp.write("src/large.bin", QByteArray(9 << 20, 'L')); // replaced through a second name
        tmp.write("dst/large.bin", QByteArray(9 << 20, 'l'));
        const QStringList copyAll{tmp.path("log.txt"), tmp.path("src"), tmp.path("dst"), "301"};
        const pid_t first = testing::startChild("copy-folder", copyAll);
        const pid_t second = testing::startChild("copy-folder", copyAll);
        QCOMPARE(testing::waitChild(first), 0);
        QCOMPARE(testing::waitChild(second), 0);
        QCOMPARE(TempDir::entries(tmp.path("dst")).size(), 301);
        QCOMPARE(TempDir::read(tmp.path("dst/f299.txt")), QByteArray("299"));
        QCOMPARE(TempDir::read(tmp.path("dst/large.bin")), QByteArray(9 << 20, 'L'));
#endif
    }

    void ourNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("temp") << QByteArray("~replicanto-abcDEF0123") << true;
        QTest::newRow("old") << QByteArray("~replicanto-old-abcDEF0123") << true;
        QTest::newRow("short") << QByteArray("~replicanto-abcDEF012") << false;
        QTest::newRow("long") << QByteArray("~replicanto-abcDEF01234") << false;
        QTest::newRow("dot") << QByteArray("~replicanto-abcDEF012.") << false;
        QTest::newRow("other tilde") << QByteArray("~report.docx") << false;
        QTest::newRow("no tilde") << QByteArray("replicanto-abcDEF0123") << false;
    }
    void ourNames() {
        QFETCH(QByteArray, name);
        QFETCH(bool, ours);
        QCOMPARE(core::isOurTempName(name), ours);
    }
};

TESTING_MAIN_WITH_CHILD_WORKS(TestCopyHazards, kChildWorks)
#include "tst_copy_hazards.moc"
