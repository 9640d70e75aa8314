#include "core/atomic_copy.h"
#include "core/copier.h"
#include "core/copy_routes.h"
#include "core/deferred_unlink.h"
#include "core/file_system.h"
#include "core/temp_names.h"
#include "platform/fake_clock.h"
#include "platform/file_calls.h"
#include "tests/support/flush_faults.h"
#include "tests/support/temp_dir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/xattr.h>
#endif

using testing::TempDir;

Q_DECLARE_METATYPE(core::CopyRoutes)

namespace {

const QString kAt = QStringLiteral("9/1/2021 10:15:00 AM");

struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    core::CopyEnv env;

    Fixture() {
        env.options.historyLogPath = tmp.path("Replicanto.txt");
        env.options.clock = &clock;
        env.options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.observer.reportError = [](const core::AppError&) {
        };
    }
    QStringList logLines() const {
        QString text = QString::fromUtf8(TempDir::read(env.options.historyLogPath));
        if (text == "<missing>")
            return {};
        text.chop(2);
        return text.split("\r\n");
    }
};

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The size from which a file of a folder is flushed on its own.
constexpr qsizetype kLarge = qsizetype(32) << 20;

// Sets *stopFlag once the file at stopWhenThere has kLarge bytes: run at every chunk of data.
QString stopWhenThere;
std::atomic<bool>* stopFlag = nullptr;
void stopOnceInPlace() {
    if (QFileInfo(stopWhenThere).size() == kLarge)
        stopFlag->store(true);
}

QStringList ourTemps(const QString& folder) {
    return TempDir::entries(folder).filter(QRegularExpression("^~replicanto"));
}

// More files than one flush batch holds under FewDescriptors, so that batches are flushed while
// others are written.
constexpr int kManyFiles = 1300;

// A descriptor limit under which the batches of a folder copy hold about 300 files each. Windows
// sets no such limit on a process: there the batches are as large as the copy makes them.
#ifdef Q_OS_WIN
struct FewDescriptors {
    FewDescriptors() {} // user-provided, so that an object of it is no unused variable
};
#else
struct FewDescriptors {
    struct rlimit before {};
    FewDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &before);
        struct rlimit few = before;
        few.rlim_cur = std::min<rlim_t>(before.rlim_max, 1024 + 2 * 300);
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before); }
};
#endif

// Sets *stopFlag at the stopAt-th chunk of data: run at every chunk.
std::atomic<int> chunksSeen{0};
int stopAt = 0;
void stopAfterSomeFiles() {
    if (chunksSeen.fetch_add(1) + 1 == stopAt)
        stopFlag->store(true);
}

// src/ and dst/ of kManyFiles small files each, the old ones in dst/.
void writeManyFiles(TempDir& tmp) {
    for (int i = 0; i < kManyFiles; ++i) {
        tmp.write(QStringLiteral("src/f%1.txt").arg(i), "new " + QByteArray::number(i));
        tmp.write(QStringLiteral("dst/f%1.txt").arg(i), "old");
    }
}

// How many targets in dst/ hold their new data; fails the test on one that holds neither.
int newTargets(TempDir& tmp) {
    int fresh = 0;
    for (int i = 0; i < kManyFiles; ++i) {
        const QByteArray now = TempDir::read(tmp.path(QStringLiteral("dst/f%1.txt").arg(i)));
        if (now == "new " + QByteArray::number(i))
            ++fresh;
        else if (now != "old")
            return -1;
    }
    return fresh;
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every way the engine moves data and holds its temporary files, each forced by turning
    // off the ways before it, into the same file system and into another one (tmpfs).
    // The ways a copy allowed `routes` may have gone: the first allowed; after a reflink the
    // file system refuses, the next; across file systems, where the kernel may refuse
    // copy_file_range too, the one after that. Plain reads and writes only when nothing else is
    // allowed.
    static QList<core::CopyRoute> routesTaken(const core::CopyRoutes& routes, bool acrossDisks) {
        QList<core::CopyRoute> allowed;
        if (routes.reflink)
            allowed << core::CopyRoute::Reflink;
        if (routes.copyFileRange)
            allowed << core::CopyRoute::CopyFileRange;
        if (routes.sendfile)
            allowed << core::CopyRoute::Sendfile;
        allowed << core::CopyRoute::ReadWrite;
        QList<core::CopyRoute> taken{allowed.takeFirst()};
        if (taken.last() == core::CopyRoute::Reflink && !allowed.isEmpty())
            taken << allowed.takeFirst();
        if (acrossDisks && taken.last() == core::CopyRoute::CopyFileRange && !allowed.isEmpty())
            taken << allowed.takeFirst();
        return taken;
    }

    // Whether the system moves data between files inside itself at all (Linux); where it does not
    // (Windows), every copy reads and writes whatever routes it is allowed.
    static bool systemCopiesInside() {
        std::int64_t from = 0;
        std::int64_t to = 0;
        errno = 0;
        return !(platform::files::copyRange(-1, &from, -1, &to, 0) < 0 &&
                 (errno == EOPNOTSUPP || errno == ENOSYS));
    }

    void everyCopyPath_data() {
        QTest::addColumn<core::CopyRoutes>("routes");
        QTest::addColumn<bool>("otherFileSystem");
        const core::CopyRoutes all;
        core::CopyRoutes cfr = all;
        cfr.reflink = false;
        core::CopyRoutes sendfile = cfr;
        sendfile.copyFileRange = false;
        core::CopyRoutes readWrite = sendfile;
        readWrite.sendfile = false;
        core::CopyRoutes named = all;
        named.unnamedTemp = false;
        core::CopyRoutes noLocks = named;
        noLocks.locks = false;
        const std::pair<const char*, core::CopyRoutes> rows[] = {
            {"default", all},           {"copy_file_range", cfr},
            {"sendfile", sendfile},     {"read and write", readWrite},
            {"named temporary", named}, {"no locks", noLocks}};
        for (const auto& [name, routes] : rows) {
            QTest::addRow("%s", name) << routes << false;
            QTest::addRow("%s, onto tmpfs", name) << routes << true;
        }
    }
    void everyCopyPath() {
        QFETCH(core::CopyRoutes, routes);
        QFETCH(bool, otherFileSystem);
        Fixture f;
        std::unique_ptr<QTemporaryDir> shm;
        QString into = f.tmp.mkdir("dst");
        if (otherFileSystem) {
            shm = std::make_unique<QTemporaryDir>("/dev/shm/replicanto-test-XXXXXX");
            if (!shm->isValid())
                QSKIP("no /dev/shm here");
            into = shm->path();
        }
        const QByteArray big = randomBytes(3 << 20);
        const QString src = f.tmp.write("src/big.bin", big);
        f.tmp.write("src/small.txt", "small");
        QFile::remove(into + "/big.bin");
        QFile(into + "/small.txt").open(QIODevice::WriteOnly); // replaced
        ::chmod(QFile::encodeName(src).constData(), 0640);
        f.env.options.routes = routes;

        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), into);
        core::flushDeferredUnlinks();
        QCOMPARE(tally.copied, 2);
        QCOMPARE(tally.failed, 0);
        QCOMPARE(TempDir::read(into + "/big.bin"), big);
        QCOMPARE(TempDir::read(into + "/small.txt"), QByteArray("small"));
        QCOMPARE(QFileInfo(into + "/big.bin").lastModified(), QFileInfo(src).lastModified());
        QCOMPARE(QFileInfo(into + "/big.bin").permissions(), QFileInfo(src).permissions());
        QCOMPARE(ourTemps(into), QStringList());
        core::CopyControl control;
        control.routes = routes;
        const int flushesBefore = testing::FlushFaults::calls();
        const core::CopyOutcome single = core::copyFileReplacing(
            QFile::encodeName(src), QFile::encodeName(into + "/one.bin"), control);
        QVERIFY2(single.copied, qPrintable(single.reason));
        // Its data, then its folder, each flushed at the system before it is called copied.
        QVERIFY(testing::FlushFaults::calls() - flushesBefore >= 2);
        QCOMPARE(TempDir::read(into + "/one.bin"), big);
        const QList<core::CopyRoute> expected =
            systemCopiesInside() ? routesTaken(routes, otherFileSystem)
                                 : QList<core::CopyRoute>{core::CopyRoute::ReadWrite};
        QVERIFY2(expected.contains(single.route),
                 qPrintable(QString("went by route %1").arg(int(single.route))));
    }

    // A flush that fails is a copy not made, with its reason, and the old target stays.
    // Large files are flushed one by one, small ones together.
    void failedFlushKeepsTheOldTarget_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("largeEvery"); // every n-th file is large; 0: none
        QTest::newRow("one file") << 1 << 0;
        QTest::newRow("a batch") << 3 << 0;
        QTest::newRow("large files among small ones") << 3 << 2;
    }
    void failedFlushKeepsTheOldTarget() {
        QFETCH(int, files);
        QFETCH(int, largeEvery);
        Fixture f;
        for (int i = 0; i < files; ++i) {
            const bool large = largeEvery > 0 && i % largeEvery == 0;
            f.tmp.write(QStringLiteral("src/f%1.txt").arg(i),
                        large ? QByteArray(kLarge, 'n') : QByteArray("new"));
            f.tmp.write(QStringLiteral("dst/f%1.txt").arg(i), "old");
        }
        const testing::FlushFailure failing(EIO);
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.copied, 0);
        QCOMPARE(tally.failed, files);
        for (int i = 0; i < files; ++i)
            QCOMPARE(TempDir::read(f.tmp.path(QStringLiteral("dst/f%1.txt").arg(i))), "old");
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
        const QStringList lines = f.logLines();
        QCOMPARE(lines.size(), files + 1);
        QCOMPARE(lines.first(), f.tmp.path("src/f0.txt") + " file was not copied to " +
                                    f.tmp.path("dst/f0.txt") + " at " + kAt +
                                    ": Input/output error while writing to the disk");
        QVERIFY(
            lines.last().contains(" folder was not fully copied to " + f.tmp.path("dst") + " at "));

        const core::CopyOutcome single =
            core::copyFileReplacing(QFile::encodeName(f.tmp.path("src/f0.txt")),
                                    QFile::encodeName(f.tmp.path("dst/f0.txt")));
        QVERIFY(!single.copied);
        QCOMPARE(TempDir::read(f.tmp.path("dst/f0.txt")), "old");
    }

    // Large files and small ones in one folder: each whole in its place, nothing left over.
    void largeFilesAmongSmallOnes() {
        Fixture f;
        const QStringList names{"a.bin", "b.txt", "c.bin", "d.bin", "e.txt"};
        for (const QString& name : names) {
            const bool large = name.endsWith(".bin");
            f.tmp.write("src/" + name, large ? randomBytes(kLarge + name.size()) : name.toUtf8());
            f.tmp.write("dst/" + name, "old");
        }
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        core::flushDeferredUnlinks();
        QCOMPARE(tally.copied, names.size());
        QCOMPARE(tally.failed, 0);
        for (const QString& name : names)
            QCOMPARE(TempDir::read(f.tmp.path("dst/" + name)),
                     TempDir::read(f.tmp.path("src/" + name)));
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
    }

    // A stop once a large file has taken its target's place: it is told as copied (its folder
    // is flushed all the same), and the next file keeps its old target.
    void stopAfterALargeFileIsInPlace() {
        Fixture f;
        const QByteArray a = randomBytes(kLarge);
        f.tmp.write("src/a.bin", a);
        f.tmp.write("src/b.bin", randomBytes(kLarge + 4));
        f.tmp.write("dst/a.bin", "old");
        f.tmp.write("dst/b.bin", "old");
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        f.env.shared.cancel = cancel;
        stopWhenThere = f.tmp.path("dst/a.bin");
        stopFlag = cancel.get();
        f.env.options.beforeChunk = stopOnceInPlace;

        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        core::flushDeferredUnlinks();
        QVERIFY(cancel->load());
        QCOMPARE(tally.copied, 1);
        QCOMPARE(TempDir::read(f.tmp.path("dst/a.bin")), a);
        QCOMPARE(TempDir::read(f.tmp.path("dst/b.bin")), QByteArray("old"));
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
    }

    // A writer that rewrites the source in place while it is copied never yields a target that
    // mixes two versions and is called copied.
    void inPlaceWriterNeverGivesAMixedCopy() {
        TempDir tmp;
        constexpr qsizetype kSize = 8 << 20;
        const QString src = tmp.write("src.bin", QByteArray(kSize, 'a'));
        const QByteArray dst = QFile::encodeName(tmp.path("dst/src.bin"));
        tmp.mkdir("dst");
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(src).constData(), O_WRONLY);
            QByteArray version(kSize, 'a');
            for (char v = 'b'; !stop.load(); v = v == 'z' ? 'a' : char(v + 1)) {
                version.fill(v);
#ifdef Q_OS_WIN
                ::lseek(fd, 0, SEEK_SET);
                [[maybe_unused]] const int n = ::write(fd, version.constData(), kSize);
#else
                [[maybe_unused]] const ssize_t n = ::pwrite(fd, version.constData(), kSize, 0);
#endif
                if (v == 'q') // now and then a pause long enough for a copy to go through
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            ::close(fd);
        });
        const auto stopWriter = qScopeGuard([&] {
            stop.store(true);
            writer.join();
        });
        // At least 40 tries, and on until both outcomes were seen: a copy that the writer cut
        // short, and copies that went through (in the writer's pauses) and are whole. On a slow
        // machine the pauses may be missed for a while; a minute is far beyond that.
        int copied = 0;
        int refused = 0;
        QDeadlineTimer deadline(std::chrono::minutes(1));
        for (int run = 0; run < 40 || ((copied < 3 || refused == 0) && !deadline.hasExpired());
             ++run) {
            const core::CopyOutcome outcome = core::copyFileReplacing(QFile::encodeName(src), dst);
            if (!outcome.copied) {
                QCOMPARE(outcome.reason, core::reason::kSourceChanged);
                ++refused;
                continue;
            }
            ++copied;
            const QByteArray target = TempDir::read(QFile::decodeName(dst));
            QCOMPARE(target.size(), kSize);
            QVERIFY2(target.count(target.front()) == kSize, "a copy mixes two versions");
        }
        QVERIFY2(copied >= 3,
                 qPrintable(QStringLiteral("only %1 copies went through").arg(copied)));
        QVERIFY2(refused > 0, "the writer never met a copy: nothing was raced");
    }

    // Links met inside a source folder are reported and never followed: the file behind one
    // never reaches the destination. A link the user named as a source is followed.
    void linksInAFolderAreNotFollowed() {
        TESTING_SKIP_WITHOUT_LINKS();
        Fixture f;
        const QString secret = f.tmp.write("private/secret.txt", "secret");
        f.tmp.write("src/plain.txt", "plain");
        f.tmp.mkdir("dst");
        QVERIFY(testing::makeLink(secret, f.tmp.path("src/link.txt")));
        QVERIFY(testing::makeLink(f.tmp.path("private"), f.tmp.path("src/folder link")));
        QVERIFY(testing::makeLink(f.tmp.path("nowhere"), f.tmp.path("src/dangling")));

        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.copied, 1);
        QCOMPARE(tally.failed, 3);
        QCOMPARE(TempDir::entries(f.tmp.path("dst")), QStringList{"plain.txt"});
        auto notFollowed = [&](const QString& name) {
            return f.tmp.path("src/" + name) + " file was not copied to " +
                   f.tmp.path("dst/" + name) + " at " + kAt + ": " + core::reason::kSymbolicLink;
        };
        QCOMPARE(f.logLines(),
                 (QStringList{notFollowed("dangling"), notFollowed("folder link"),
                              notFollowed("link.txt"),
                              f.tmp.path("src") + " folder was not fully copied to " +
                                  f.tmp.path("dst") + " at " + kAt + ": 3 of 4 files not copied"}));

        // Swapped for a link after the listing: the open itself refuses it.
        core::CopyControl control;
        control.noFollow = true;
        const core::CopyOutcome swapped =
            core::copyFileReplacing(QFile::encodeName(f.tmp.path("src/link.txt")),
                                    QFile::encodeName(f.tmp.path("dst/link.txt")), control);
        QCOMPARE(swapped.reason, core::reason::kSymbolicLink);

        QCOMPARE(
            core::CopyFileAndLog(f.env, f.tmp.path("src/link.txt"), f.tmp.path("dst/named.txt"))
                .copied,
            1);
        QCOMPARE(TempDir::read(f.tmp.path("dst/named.txt")), "secret");
    }

    // The sweep takes only our own leftovers: not another user's file, not a pipe or a device
    // (never opened), not one under a record lock, not a file made a moment ago and not locked
    // yet, and nothing at all where the file system has no locks.
    void sweepLeavesWhatIsNotOurs() {
#ifdef Q_OS_WIN
        QSKIP("another user's file, a named pipe and an OFD lock: Linux only");
#else
        TempDir tmp;
        const QString dir = tmp.mkdir("dst");
        tmp.write("dst/~replicanto-Leftover01", "x");
        const QString foreign = tmp.write("dst/~replicanto-Foreign001", "x");
        QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0 ||
                ::geteuid() != 0);
        QVERIFY(::mkfifo(QFile::encodeName(tmp.path("dst/~replicanto-Fifo000001")).constData(),
                         0600) == 0);
        tmp.write("dst/~replicanto-new-Making0001", "x");
        const QString held = tmp.write("dst/~replicanto-Recorded01", "x");
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // An open-file-description lock: unlike a process's record lock, it survives the
        // sweep's own open and close of the file in this process.
        QVERIFY(::fcntl(fd, F_OFD_SETLK, &lock) == 0);

        {
            const bool locksServe = false;
            QCOMPARE(core::sweepLeftovers(QFile::encodeName(dir), locksServe), 0);
        }
        const int swept = core::sweepLeftovers(QFile::encodeName(dir));
        QStringList left = TempDir::entries(dir);
        QVERIFY2(swept == 1, qPrintable(left.join(", ")));
        QVERIFY(!left.contains("~replicanto-Leftover01"));
        QCOMPARE(left.size(), ::geteuid() == 0 ? 4 : 5);
        QVERIFY(left.contains("~replicanto-new-Making0001"));
        QVERIFY(left.contains("~replicanto-Recorded01"));
        QVERIFY(left.contains("~replicanto-Fifo000001"));
        ::close(fd);
        QVERIFY(core::isOurTempName("~replicanto-new-Making0001"));
#endif
    }

    // A copy not made says what happened, and names that are not UTF-8 keep their bytes in the
    // lines, written as escapes.
    void reasonsSayWhatHappened() {
        Fixture f;
        f.tmp.mkdir("dst");
        const QString tooLong = f.tmp.path(QString(5000, 'x'));
        QCOMPARE(core::CopyOneFile(tooLong, f.tmp.path("dst/x")).reason,
                 core::systemMessage(ENAMETOOLONG));
        QCOMPARE(core::CopyOneFile(f.tmp.path("caf\uFFFD.txt"), f.tmp.path("dst/x")).reason,
                 core::reason::kBadName);
        const QString src = f.tmp.write("ok.txt", "x");
        QCOMPARE(core::CopyOneFile(src, f.tmp.path("caf\uFFFD/ok.txt")).reason,
                 core::reason::kBadName);

#ifndef Q_OS_WIN // Windows names are UTF-16: there are no bytes that are not a name's text
        const QByteArray folder = QFile::encodeName(f.tmp.mkdir("src"));
        for (const char* name : {"/caf\xe9.txt", "/caf\xe8.txt"}) {
            QFile file(QFile::decodeName(folder + name));
            const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
            // A read-only target of the same name makes the copy fail and be logged.
            const QByteArray target = QFile::encodeName(f.tmp.path("dst")) + name;
            QVERIFY(::close(::open(target.constData(), O_WRONLY | O_CREAT, 0444)) == 0);
        }
        core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        const QStringList lines = f.logLines();
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(f.tmp.path("src/caf\\xE8.txt file was not copied")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(f.tmp.path("src/caf\\xE9.txt file was not copied")),
                 qPrintable(lines[1]));
#endif
    }

    // A folder of many small files: batch after batch, each file in its place and told once.
    void manyBatchesEachInPlace() {
        Fixture f;
        const FewDescriptors few;
        writeManyFiles(f.tmp);
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.failed, 0);
        QCOMPARE(tally.copied, kManyFiles);
        QCOMPARE(newTargets(f.tmp), kManyFiles);
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
    }

    // A flush that fails in a folder of many batches: no copy is told copied, and every old
    // target stays.
    void failedFlushOfManyBatches() {
        Fixture f;
        const FewDescriptors few;
        writeManyFiles(f.tmp);
        const testing::FlushFailure failing(EIO);
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.copied, 0);
        QCOMPARE(tally.failed, kManyFiles);
        QCOMPARE(newTargets(f.tmp), 0);
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
    }

    // A stop while batches are flushed behind the writing: exactly the copies told copied hold
    // their new data, the others their old, and nothing is left over.
    void stopAmidManyBatches() {
        Fixture f;
        const FewDescriptors few;
        writeManyFiles(f.tmp);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        f.env.shared.cancel = cancel;
        stopFlag = cancel.get();
        chunksSeen = 0;
        stopAt = 1100;
        f.env.options.beforeChunk = stopAfterSomeFiles;

        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QVERIFY(cancel->load());
        QVERIFY(tally.copied < kManyFiles);
        QCOMPARE(newTargets(f.tmp), tally.copied);
        QCOMPARE(ourTemps(f.tmp.path("dst")), QStringList());
    }

    // A folder copy asks for a target's attributes relative to its folder: a replaced target
    // keeps them there too.
    void folderCopyKeepsAttributes() {
#ifdef Q_OS_WIN
        QSKIP("extended attributes (user.*) are Linux's");
#else
        Fixture f;
        f.tmp.write("src/a.txt", "new a");
        f.tmp.write("src/b.txt", "new b");
        const QByteArray a = QFile::encodeName(f.tmp.write("dst/a.txt", "old"));
        const QByteArray b = QFile::encodeName(f.tmp.write("dst/b.txt", "old"));
        if (::setxattr(a.constData(), "user.kept", "yes", 3, 0) != 0)
            QSKIP("no user attributes on this file system");
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.copied, 2);
        QCOMPARE(TempDir::read(QFile::decodeName(a)), QByteArray("new a"));
        char value[8] = {};
        QCOMPARE(::getxattr(a.constData(), "user.kept", value, sizeof value), ssize_t(3));
        QCOMPARE(QByteArray(value), QByteArray("yes"));
        QCOMPARE(TempDir::read(QFile::decodeName(b)), QByteArray("new b"));
#endif
    }

    // As root, a replaced target keeps its owner and its extended attributes.
    void replacedTargetKeepsOwnerAndAttributes() {
#ifdef Q_OS_WIN
        QSKIP("file owners and extended attributes are Linux's");
#else
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        TempDir tmp;
        const QString src = tmp.write("src/a.txt", "new");
        const QString dst = tmp.write("dst/a.txt", "old");
        const QByteArray raw = QFile::encodeName(dst);
        QVERIFY(::chown(raw.constData(), 65534, 65534) == 0);
        if (::setxattr(raw.constData(), "user.kept", "yes", 3, 0) != 0)
            QSKIP("no user attributes on this file system");
        QVERIFY(core::copyFileReplacing(QFile::encodeName(src), raw).copied);
        struct stat st {};
        QVERIFY(::stat(raw.constData(), &st) == 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        char value[8] = {};
        QCOMPARE(::getxattr(raw.constData(), "user.kept", value, sizeof value), ssize_t(3));
        QCOMPARE(QByteArray(value), QByteArray("yes"));
        QCOMPARE(TempDir::read(dst), "new");
#endif
    }
};

QTEST_APPLESS_MAIN(TestDurability)
#include "tst_durability.moc"
