#include "core/copy_run.h"
#include "core/destination_disks.h"
#include "core/history_log.h"
#include "core/trouble_text.h"
#include "platform/fake_clock.h"
#include "tests/support/disk_images.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using testing::TempDir;

namespace {

// A source folder of three files copied into one destination, each run with a guard of its own
// that remembers disks in the test's state folder.
struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    core::Pane folders;
    core::Pane destinations;
    QStringList tablePoints;
    QString mnt = tmp.mkdir("mnt");
    QList<core::DiskRefusal> refusals;
    QList<core::DiskMove> moves;

    Fixture() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            tmp.write(QStringLiteral("src/") + QLatin1String(name), "ours");
        folders.append(tmp.path("src") + "/", core::kIsFolder);
    }
    ~Fixture() {
        while (::umount2(QFile::encodeName(mnt).constData(), MNT_DETACH) == 0) {
        }
    }
    void mount(const char* disk) {
        QVERIFY2(::mount(disk, QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=4m") == 0,
                 strerror(errno));
    }
    void unmount() { QCOMPARE(::umount2(QFile::encodeName(mnt).constData(), 0), 0); }
    // Called before each chunk of the run's data.
    std::function<void()> beforeChunk;

    core::CopyTally run(const QString& destination, bool onlyChanged = false) {
        core::Pane into;
        into.append(destination + "/");
        core::CopyPlan plan;
        core::buildCopyPlan({}, folders, into, plan);
        core::CopyEnv env;
        env.options.historyLogPath = tmp.path("Replicanto.txt");
        env.options.clock = &clock;
        env.options.onlyChanged = onlyChanged;
        env.options.beforeChunk = beforeChunk;
        auto guard = std::make_shared<core::DiskGuard>(core::DiskMemory::ofThisUser(), tablePoints);
        env.shared.disks = guard;
        core::CopyTally tally = core::walkPlan(plan, env);
        refusals = guard->refusals();
        moves = guard->moves();
        if (const QString problem = guard->keep(); !problem.isEmpty())
            qWarning("%s", qPrintable(problem));
        return tally;
    }
    QString log() const { return QString::fromUtf8(TempDir::read(tmp.path("Replicanto.txt"))); }
};

// The disk at `pullPoint` is pulled (lazily unmounted, as a removed stick leaves its mount)
// when the copy reaches its `pullAt`th chunk of data; `stick` keeps it reachable afterwards.
QByteArray pullPoint;
int pullAt = 0;
int stick = -1;
void pullDisk() {
    if (--pullAt != 0)
        return;
    stick = ::open(pullPoint.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QCOMPARE(::umount2(pullPoint.constData(), MNT_DETACH), 0);
}

} // namespace

class TestDestinationDisks : public QObject {
    Q_OBJECT

    TempDir state_;

private Q_SLOTS:
    void initTestCase() {
        if (!testing::privateMounts())
            QSKIP("no mount namespace of our own here");
        qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
    }
    void init() { QFile::remove(core::DiskMemory::defaultPath()); }

    // A disk mounted at the destination is learnt on the first good copy. Unmounted, its empty
    // mount point (on the system disk) gets nothing, not even an "unchanged" compared against
    // it, and every file counts; a folder on that disk is said to be on a disk not connected.
    // Back, it is copied to again.
    void goneDiskGetsNothing() {
        Fixture f;
        f.mount("stickA");
        QDir(f.mnt).mkdir("sub");
        QCOMPARE(f.run(f.mnt).copied, 3);
        QCOMPARE(f.run(f.mnt + "/sub").copied, 3);
        f.unmount();

        for (const bool onlyChanged : {false, true}) {
            const core::CopyTally t = f.run(f.mnt, onlyChanged);
            QCOMPARE(t.copied, 0);
            QCOMPARE(t.unchanged, 0);
            QCOMPARE(t.failed, 3);
        }
        QCOMPARE(TempDir::entries(f.mnt), QStringList());
        QVERIFY2(
            f.log().contains(QStringLiteral(" folder was not copied to %1 at ").arg(f.mnt)) &&
                f.log().contains(QStringLiteral(": the disk of %1 is not connected").arg(f.mnt)),
            qPrintable(f.log()));
        QCOMPARE(f.run(f.mnt + "/sub").failed, 3);
        QVERIFY(f.log().contains(QStringLiteral("the disk of %1/sub is not connected").arg(f.mnt)));

        f.mount("stickA");
        QCOMPARE(f.run(f.mnt).copied, 3);
    }

    // A disk pulled in the middle of a run: nothing goes to the folder beneath its mount point,
    // every file called copied is on the pulled disk, and the rest are not copied, said with the
    // reason and counted each. Folder entries go into the destination itself, or (without a
    // trailing separator) into their namesakes there.
    void pulledDiskGetsNothingBeneath_data() {
        QTest::addColumn<bool>("intoNamesakes");
        QTest::newRow("into the destination") << false;
        QTest::newRow("into namesakes") << true;
    }
    void pulledDiskGetsNothingBeneath() {
        QFETCH(bool, intoNamesakes);
        Fixture f;
        f.mount("stick");
        TempDir src;
        core::Pane sources;
        const QStringList names{"one", "two", "three"};
        for (const QString& folder : names) {
            for (int i = 0; i < 20; ++i)
                src.write(QStringLiteral("%1/%1-%2.txt").arg(folder).arg(i), "data");
            sources.append(src.path(folder) + (intoNamesakes ? "" : "/"), core::kIsFolder);
            if (intoNamesakes)
                QDir(f.mnt).mkdir(folder);
        }
        f.folders = sources;
        pullPoint = QFile::encodeName(f.mnt);
        pullAt = 5;
        f.beforeChunk = pullDisk;
        const core::CopyTally t = f.run(f.mnt);
        QVERIFY(stick >= 0);

        QCOMPARE(TempDir::entries(f.mnt), QStringList());
        QCOMPARE(t.copied + t.failed, 60);
        QVERIFY2(t.failed >= 40, qPrintable(f.log()));
        const QString removed =
            QStringLiteral("the disk of %1 was removed during the copy").arg(f.mnt);
        qint64 counted = 0;
        for (const auto& [destination, reasons] : t.troubles)
            counted += reasons.count(removed) ? reasons.at(removed).count : 0;
        QCOMPARE(counted, t.failed);
        // Said where it was found, and once more for all the files not tried after it.
        const QString log = f.log();
        QVERIFY2(log.count(removed) >= 2, qPrintable(log));
        if (!intoNamesakes)
            QVERIFY2(log.contains(QStringLiteral(" more not copied to %1 at ").arg(f.mnt)),
                     qPrintable(log));
        const QString onStick = QStringLiteral("/proc/self/fd/%1").arg(stick);
        qint64 files = 0;
        for (const QString& name : TempDir::entries(onStick))
            files += intoNamesakes ? TempDir::entries(onStick + "/" + name).size() : 1;
        ::close(stick);
        QCOMPARE(files, t.copied);
    }

    // Another disk at the mount point is refused, naming both, and its files stay as they
    // were; once accepted it is one of the folder's own, beside the first.
    void otherDiskRefusedUntilAccepted() {
        Fixture f;
        f.mount("stickA");
        QCOMPARE(f.run(f.mnt).copied, 3);
        f.unmount();
        f.mount("stickB");
        f.tmp.write("mnt/a.txt", "a friend's");

        const core::CopyTally refused = f.run(f.mnt);
        QCOMPARE(refused.failed, 3);
        QCOMPARE(TempDir::read(f.mnt + "/a.txt"), QByteArray("a friend's"));
        QVERIFY2(f.log().contains(f.mnt + " at ") &&
                     f.log().contains(": another disk is connected in its place: stickB (tmpfs) "
                                      "instead of stickA (tmpfs)"),
                 qPrintable(f.log()));
        // "Done." names the destination once.
        const QString told = core::troublesByDestination(refused).join('\n');
        QCOMPARE(told.count(f.mnt), 1);
        QCOMPARE(f.refusals.size(), 1);
        QCOMPARE(f.refusals[0].found.disk.id, QStringLiteral("tmpfs:stickB"));

        const auto other = core::otherDiskAt(f.mnt, core::DiskMemory::ofThisUser());
        QVERIFY(other);
        QCOMPARE(core::acceptDisk(other->folder, other->found), QString());
        QVERIFY(!core::otherDiskAt(f.mnt, core::DiskMemory::ofThisUser()));
        QCOMPARE(f.run(f.mnt).copied, 3);
        f.unmount();
        f.mount("stickA");
        QCOMPARE(f.run(f.mnt).copied, 3);
        // No disk at all is nothing to accept.
        f.unmount();
        QVERIFY(!core::otherDiskAt(f.mnt, core::DiskMemory::ofThisUser()));
    }

    // A destination's own disk mounted at another place is found and said where, but nothing
    // is copied there unasked, nor beneath its own place.
    void ownDiskMountedElsewhereIsFound() {
        Fixture f;
        f.mount("stickA");
        QCOMPARE(f.run(f.mnt).copied, 3);
        f.unmount();
        const QByteArray elsewhere = QFile::encodeName(f.tmp.mkdir("mnt1"));
        QCOMPARE(::mount("stickA", elsewhere.constData(), "tmpfs", 0, "size=4m"), 0);
        const core::CopyTally t = f.run(f.mnt);
        ::umount2(elsewhere.constData(), MNT_DETACH);
        QCOMPARE(t.failed, 3);
        QCOMPARE(TempDir::entries(f.mnt), QStringList());
        const QString said = QStringLiteral("stickA (tmpfs) is connected at %1, not at %2")
                                 .arg(QFile::decodeName(elsewhere), f.mnt);
        QVERIFY2(f.log().contains(said), qPrintable(f.log()));
        QCOMPARE(f.moves.size(), 1);
        QCOMPARE(f.moves[0].text(), said);
        QCOMPARE(f.moves[0].movedPath(f.mnt + "/Backup/"),
                 QFile::decodeName(elsewhere) + "/Backup/");
        QCOMPARE(f.moves[0].movedPath(f.mnt), QFile::decodeName(elsewhere));
        QCOMPARE(f.moves[0].movedPath(f.tmp.path("mnt2")), QString());
    }

    // A folder at or under a mount point of the file system table is refused while that disk is
    // not mounted, even the first time it is met.
    void tableMountPointNotMountedOnFirstRun() {
        Fixture f;
        f.tablePoints = {QStringLiteral("/"), f.mnt};
        QDir(f.mnt).mkdir("backup");
        QCOMPARE(f.run(f.mnt + "/backup").failed, 3);
        QVERIFY(TempDir::entries(f.mnt + "/backup").isEmpty());
        QVERIFY(
            f.log().contains(QStringLiteral("the disk of %1/backup is not connected").arg(f.mnt)));

        f.mount("data");
        QDir(f.mnt).mkdir("backup");
        QCOMPARE(f.run(f.mnt + "/backup").copied, 3);
    }

    // After the first "no space" in a destination its further files are not tried: one line
    // counts them. The failure says how much room the copy needed and how much there was.
    void fullDiskTriedOnce() {
        Fixture f;
        QVERIFY(::mount("small", QFile::encodeName(f.mnt).constData(), "tmpfs", 0, "size=1m") == 0);
        TempDir src;
        core::Pane big;
        for (int i = 0; i < 6; ++i)
            src.write(QStringLiteral("big/%1.bin").arg(i), QByteArray(qsizetype(300) * 1024, 'x'));
        big.append(src.path("big") + "/", core::kIsFolder);
        f.folders = big;
        const core::CopyTally t = f.run(f.mnt);
        QCOMPARE(t.copied, 3);
        QCOMPARE(t.failed, 3);
        const QString log = f.log();
        QVERIFY2(
            log.contains(QStringLiteral("3.bin file was not copied to %1/3.bin at ").arg(f.mnt)) &&
                log.contains(": no space left on device (needs 307 kB free, "),
            qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("... and 2 more not copied to %1 at ").arg(f.mnt)) &&
                     log.contains(": the disk is full"),
                 qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("file was not copied")), 1);
        QCOMPARE(t.troubles.at(f.mnt).at(core::kDiskFull).count, 2);
    }

    // Two sticks with one label are two disks: what tells them apart is the file system's UUID.
    void sameLabelIsAnotherDisk() {
        Fixture f;
        QString ids[2];
        for (int i = 0; i < 2; ++i) {
            const QString image = f.tmp.path(QStringLiteral("stick%1.img").arg(i));
            if (const QString why = testing::mountImage(image, "ext4", "STICK", f.mnt, 8 << 20);
                !why.isEmpty())
                QSKIP(qPrintable(why));
            const auto place = core::diskPlaceOf(f.mnt);
            QVERIFY(place);
            QCOMPARE(place->mountPoint, f.mnt);
            QVERIFY2(place->disk.id.startsWith("UUID=") &&
                         place->disk.name.startsWith("STICK (UUID "),
                     qPrintable(place->disk.id + " " + place->disk.name));
            ids[i] = place->disk.id;
            if (i == 0)
                QCOMPARE(f.run(f.mnt).copied, 3);
            else
                QCOMPARE(f.run(f.mnt).failed, 3);
            f.unmount();
        }
        QVERIFY(ids[0] != ids[1]);
    }
};

QTEST_GUILESS_MAIN(TestDestinationDisks)
#include "tst_destination_disks.moc"
