#include "core/copier.h"
#include "core/copy_run.h"
#include "core/file_system_traits.h"
#include "platform/fake_clock.h"
#include "tests/support/disk_images.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>

using testing::TempDir;

namespace {

// Source folders copied into a destination on a disk of some kind, mounted for the check.
struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    core::Pane folders;
    QString mnt = tmp.mkdir("mnt");

    ~Fixture() {
        while (::umount2(QFile::encodeName(mnt).constData(), MNT_DETACH) == 0) {
        }
    }
    // Mounts a disk of `kind` at mnt: a loop image, or "tmpfs" for the system's own kind of
    // file system. Empty, or why it cannot be had here.
    QString mount(const QString& kind, qint64 size = qint64(32) << 20) {
        if (kind == QLatin1String("tmpfs"))
            return ::mount("disk", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=8m") == 0
                       ? QString()
                       : QStringLiteral("cannot mount a tmpfs");
        return testing::mountImage(tmp.path("disk.img"), kind, "STICK", mnt, size);
    }
    // A folder source of files with these names and contents.
    void addFolder(const QString& name, const QList<std::pair<QString, QByteArray>>& files) {
        for (const auto& [file, content] : files)
            tmp.write(name + "/" + file, content);
        folders.append(tmp.path(name) + "/", core::kIsFolder);
    }
    core::CopyTally run(bool onlyChanged = false) {
        core::Pane into;
        into.append(mnt + "/");
        core::CopyPlan plan;
        core::buildCopyPlan({}, folders, into, plan);
        core::CopyEnv env;
        env.options.historyLogPath = tmp.path("Replicanto.txt");
        env.options.clock = &clock;
        env.options.onlyChanged = onlyChanged;
        return core::walkPlan(plan, env);
    }
    QString log() const { return QString::fromUtf8(TempDir::read(tmp.path("Replicanto.txt"))); }
    QByteArray onDisk(const QString& name) const { return TempDir::read(mnt + "/" + name); }
};

} // namespace

class TestDestinationFileSystems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!testing::privateMounts())
            QSKIP("no mount namespace of our own here");
    }

    // Names that differ only in case, from two folders and within one: a case-blind disk takes
    // the first source's file and refuses the other, naming both, on every run; a disk that
    // keeps them apart takes both.
    void caseTwinsKeepTheFirst_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("caseBlind");
        QTest::newRow("exFAT") << "exfat" << true;
        QTest::newRow("NTFS, as Windows reads it") << "ntfs" << true;
        QTest::newRow("tmpfs") << "tmpfs" << false;
    }
    void caseTwinsKeepTheFirst() {
        QFETCH(QString, kind);
        QFETCH(bool, caseBlind);
        Fixture f;
        if (const QString why = f.mount(kind); !why.isEmpty())
            QSKIP(qPrintable(why));
        f.addFolder("A",
                    {{"Report.txt", "first"}, {"README.txt", "upper"}, {"Readme.txt", "mixed"}});
        f.addFolder("B", {{"report.txt", "second"}});

        for (const bool onlyChanged : {false, true, false}) {
            const core::CopyTally t = f.run(onlyChanged);
            QCOMPARE(t.failed, caseBlind ? 2 : 0);
            QCOMPARE(t.copied + t.unchanged, caseBlind ? 2 : 4);
            QCOMPARE(f.onDisk("Report.txt"), QByteArray("first"));
            QCOMPARE(f.onDisk("README.txt"), QByteArray("upper"));
            if (caseBlind)
                QCOMPARE(t.troubles.at(f.mnt).at(core::kCaseTwinKind).count, 2);
        }
        const QString log = f.log();
        QCOMPARE(log.contains(": Report.txt and report.txt are one name on this disk"), caseBlind);
        QCOMPARE(log.contains(": README.txt and Readme.txt are one name on this disk"), caseBlind);
    }

    // "Copy only changed files" compares times as finely as the destination keeps them: the
    // second and third runs copy nothing.
    void onlyChangedCopiesNothingTwice_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("exFAT") << "exfat";
        QTest::newRow("NTFS") << "ntfs";
        QTest::newRow("ext4") << "ext4";
    }
    void onlyChangedCopiesNothingTwice() {
        QFETCH(QString, kind);
        Fixture f;
        if (const QString why = f.mount(kind); !why.isEmpty())
            QSKIP(qPrintable(why));
        QList<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < 20; ++i)
            files.append({QStringLiteral("photo%1.jpg").arg(i), QByteArray(100 + i, 'p')});
        f.addFolder("photos", files);
        for (const qint64 copied : {20, 0, 0}) {
            const core::CopyTally t = f.run(true);
            QCOMPARE(t.copied, copied);
            QCOMPARE(t.unchanged, 20 - copied);
            QCOMPARE(t.failed, 0);
        }
    }

    // Names the disk cannot hold are refused before anything is written, saying why; the
    // other files are copied.
    void namesTheDiskCannotHold() {
        Fixture f;
        if (const QString why = f.mount("exfat"); !why.isEmpty())
            QSKIP(qPrintable(why));
        f.addFolder("src", {{"a:b.txt", "x"}, {"notes.", "x"}, {"fine.txt", "x"}});
        const core::CopyTally t = f.run();
        QCOMPARE(t.copied, 1);
        QCOMPARE(t.failed, 2);
        const QString log = f.log();
        QVERIFY2(
            log.contains("a:b.txt at 1 Sep 2021 10:15:00: this disk does not allow ':' in names"),
            qPrintable(log));
        QVERIFY2(log.contains(": this disk does not allow names that end with a dot"),
                 qPrintable(log));
        QCOMPARE(TempDir::entries(f.mnt), QStringList{"fine.txt"});
    }

    // A stick with less room left than the files being refreshed take: each file replaces its
    // old copy once its own data is on the disk, so the refresh needs room for one file and is
    // made in full.
    void nearlyFullDiskRefreshedInFull_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("exFAT") << "exfat";
        QTest::newRow("ext4") << "ext4";
    }
    void nearlyFullDiskRefreshedInFull() {
        QFETCH(QString, kind);
        Fixture f;
        if (const QString why = f.mount(kind, qint64(55) << 20); !why.isEmpty())
            QSKIP(qPrintable(why));
        const auto photos = [&f](char shade) {
            QList<std::pair<QString, QByteArray>> files;
            for (int i = 0; i < 40; ++i)
                files.append(
                    {QStringLiteral("%1.jpg").arg(i), QByteArray(1 << 20, char(shade + i))});
            f.folders = {};
            f.addFolder("photos", files);
        };
        photos('A');
        QCOMPARE(f.run().copied, 40);
        struct statvfs room {};
        QCOMPARE(::statvfs(QFile::encodeName(f.mnt).constData(), &room), 0);
        QFile filler(f.mnt + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'f');
        for (qint64 left = qint64(room.f_bfree) * qint64(room.f_frsize) - (qint64(13) << 20);
             left > 0; left -= chunk.size())
            QVERIFY(filler.write(chunk.constData(), std::min<qint64>(left, chunk.size())) > 0);
        filler.close();

        photos('a');
        const core::CopyTally t = f.run();
        QCOMPARE(t.failed, 0);
        QCOMPARE(t.copied, 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(f.onDisk(QStringLiteral("%1.jpg").arg(i)), QByteArray(1 << 20, char('a' + i)));
        const QStringList left = TempDir::entries(f.mnt).filter(QRegularExpression("^~"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // "Copied" means on the disk: once a run says so, every copy's data and its name are in the
    // disk image itself, not only in the system's memory, which on a journaled ext4 that commits
    // every minute would keep them there for a while yet. A copy that skipped a flush of its
    // data, or of its folder after the rename, leaves something out.
    void copiedMeansOnTheDisk() {
        Fixture f;
        if (const QString why = f.mount("ext4"); !why.isEmpty())
            QSKIP(qPrintable(why));
        QCOMPARE(testing::execute(testing::tool("mount"), {"-o", "remount,commit=60", f.mnt}), 0);
        QList<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < 40; ++i)
            files.append({QStringLiteral("batch-%1-%2.dat")
                              .arg(i)
                              .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                          QUuid::createUuid().toByteArray().repeated(100)});
        const auto onTheDisk = [&f](const QList<std::pair<QString, QByteArray>>& copies) {
            const QByteArray image = TempDir::read(f.tmp.path("disk.img"));
            for (const auto& [name, data] : copies) {
                if (!image.contains(data))
                    return "the data of " + name + " is not on the disk";
                if (!image.contains(name.toUtf8()))
                    return "the name " + name + " is not on the disk";
            }
            return QString();
        };
        f.addFolder("src", files);
        QCOMPARE(f.run().copied, 40);
        QCOMPARE(onTheDisk(files), QString());
        // One file on its own, as a file entry is copied.
        const QString single = "single-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray data = QUuid::createUuid().toByteArray().repeated(100);
        QVERIFY(core::CopyOneFile(f.tmp.write("one/" + single, data), f.mnt + "/" + single).copied);
        QCOMPARE(onTheDisk({{single, data}}), QString());
    }

    // A read-only disk is said once, the rest counted on one line, as a full one is.
    void readOnlyDiskSaidOnce() {
        Fixture f;
        if (::mount("disk", QFile::encodeName(f.mnt).constData(), "tmpfs", MS_RDONLY, nullptr) != 0)
            QSKIP("cannot mount a tmpfs");
        QList<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < 30; ++i)
            files.append({QStringLiteral("%1.txt").arg(i), "x"});
        f.addFolder("src", files);
        const core::CopyTally t = f.run();
        QCOMPARE(t.failed, 30);
        QCOMPARE(t.troubles.at(f.mnt).at(core::kDiskReadOnly).count, 30);
        const QString log = f.log();
        QCOMPARE(log.count(core::kDiskReadOnly), 2);
        QVERIFY2(log.contains(QStringLiteral("... and 29 more not copied to %1 at ").arg(f.mnt)),
                 qPrintable(log));
    }

    // What the rules of a kind of disk refuse, and what they let through.
    void rulesOfAKind_data() {
        QTest::addColumn<bool>("windowsNames");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("refusal");
        const QString none;
        QTest::newRow("plain") << true << QByteArray("report 2021.txt") << none;
        QTest::newRow("question mark")
            << true << QByteArray("why?.txt") << "this disk does not allow '?' in names";
        QTest::newRow("backslash")
            << true << QByteArray("a\\b") << "this disk does not allow '\\' in names";
        QTest::newRow("trailing space") << true << QByteArray("name ")
                                        << "this disk does not allow names that end with a space";
        QTest::newRow("control character")
            << true << QByteArray("a\tb") << "this disk does not allow control characters in names";
        QTest::newRow("the system's own disk") << false << QByteArray("a:b?.") << none;
    }
    void rulesOfAKind() {
        QFETCH(bool, windowsNames);
        QFETCH(QByteArray, name);
        QFETCH(QString, refusal);
        core::FileSystemTraits traits;
        traits.windowsNames = windowsNames;
        QCOMPARE(core::nameRefusal(traits, name), refusal);
    }

    void fat32HoldsFilesUpTo4GiB() {
        core::FileSystemTraits fat;
        fat.kind = "FAT32";
        fat.largestFile = (qint64(1) << 32) - 1;
        QCOMPARE(core::sizeRefusal(fat, fat.largestFile), QString());
        QCOMPARE(core::sizeRefusal(fat, fat.largestFile + 1), "FAT32 holds files up to 4 GiB");
        QCOMPARE(core::sizeRefusal(core::FileSystemTraits{}, qint64(1) << 40), QString());

        // Refused before any data is written: the old target stays, and nothing else appears.
        TempDir tmp;
        const QString source = tmp.write("src/big.bin", QByteArray(64, 'n'));
        const QString target = tmp.write("dst/big.bin", "old");
        core::CopyControl control;
        control.largestFile = 63;
        control.tooLarge = core::sizeRefusal(fat, fat.largestFile + 1);
        const core::CopyOutcome out = core::CopyOneFile(source, target, control);
        QVERIFY(!out.copied);
        QCOMPARE(out.reason, "FAT32 holds files up to 4 GiB");
        QCOMPARE(TempDir::read(target), QByteArray("old"));
        QCOMPARE(TempDir::entries(tmp.path("dst")), QStringList{"big.bin"});
    }

    void caseFoldedNames() {
        QCOMPARE(core::caseFolded("README.txt"), QByteArray("readme.txt"));
        QCOMPARE(core::caseFolded("ÄRGER.TXT"), QByteArray("ärger.txt"));
        // Not UTF-8: only ASCII letters fold, and the odd bytes stay as they are.
        QCOMPARE(core::caseFolded("A\xff.TXT"), QByteArray("a\xff.txt"));
    }
};

QTEST_GUILESS_MAIN(TestDestinationFileSystems)
#include "tst_destination_file_systems.moc"
