/*
 * Tests the window's handling of a destination folder whose mounted disk is not the one remembered
 * for it. Each test mounts small tmpfs "sticks" inside its own mount namespace, records one with
 * core::acceptDisk, and then changes what is mounted. It then starts the manual copy run and
 * checks the yes/no prompt that follows "Done.", whether the file arrived, and what the
 * Destination list and the disk acceptance pane hold afterwards.
 */
#include "app/copy_runs.h"
#include "core/destination_disks.h"
#include "lists/disk_acceptance.h"
#include "tests/app/form_fixture.h"
#include "tests/support/private_mounts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <sys/mount.h>

using testing::FormFixture;
using testing::TempDir;

class TestDiskAcceptance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        testing::isolatedEnvironment();
        // Every test here calls mount, so the whole class is skipped unless the process has a
        // mount namespace of its own.
        if (!testing::privateMounts())
            QSKIP("no mount namespace of our own here");
    }

    // A manual run refused at a destination because another stick is there asks whether to
    // take it; Yes makes it one of the folder's own, so the next run copies onto it. The
    // Destination pane's menu offers the same while there is something to accept.
    void anotherStickIsAskedAbout() {
        TempDir data;
        const QString src = data.write("src/notes.txt", "mine");
        const QString stick = data.mkdir("stick");
        const QByteArray at = QFile::encodeName(stick);
        // Removing the disk memory file leaves only the acceptance recorded below.
        QFile::remove(core::DiskMemory::defaultPath());
        // stickA is mounted and accepted at the folder (an empty string means no error), then
        // unmounted, and stickB is mounted in the same place.
        QCOMPARE(::mount("stickA", at.constData(), "tmpfs", 0, "size=1m"), 0);
        QCOMPARE(core::acceptDisk(stick, *core::diskPlaceOf(stick)), QString());
        QCOMPARE(::umount2(at.constData(), 0), 0);
        QCOMPARE(::mount("stickB", at.constData(), "tmpfs", 0, "size=1m"), 0);

        FormFixture f({{"Listview1", testing::fileEntries({src})}, {"Listview2", stick + "/;"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(50);
        auto* acceptance = form.findChild<lists::DiskAcceptance*>();
        QVERIFY(acceptance);
        // Even before any run, row 0 of the acceptance pane offers to take stickB.
        QCOMPARE(acceptance->offerFor(0),
                 QStringLiteral("Copy onto stickB (tmpfs) here from now on"));

        // This one answer is used for the yes/no question.
        f.prompts.yesNoAnswers = {true};
        f.child<QPushButton>("PushButton12")->click();
        // The question comes only after the run's "Done." message, so it is the second prompt.
        QTRY_VERIFY(f.prompts.asked.size() >= 2);
        QVERIFY2(f.prompts.asked[0].text.startsWith("Done.\n"),
                 qPrintable(f.prompts.asked[0].text));
        QCOMPARE(f.prompts.asked[1].kind, QStringLiteral("yesno"));
        QCOMPARE(f.prompts.asked[1].text,
                 QStringLiteral("Another disk is connected at %1: stickB (tmpfs).\nIts own disk "
                                "is stickA (tmpfs).\n\nCopy onto stickB (tmpfs) at %1 from now on?")
                     .arg(stick));
        // The refused run wrote nothing, and once stickB is accepted there is nothing left to
        // offer.
        QVERIFY(!QFile::exists(stick + "/notes.txt"));
        QCOMPARE(acceptance->offerFor(0), QString());

        // Waits for the first run to end, so that this click starts a new run.
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
        f.child<QPushButton>("PushButton12")->click();
        QTRY_COMPARE(f.prompts.messages().size(), 2);
        QCOMPARE(f.prompts.messages().last(), QStringLiteral("Done."));
        QCOMPARE(TempDir::read(stick + "/notes.txt"), QByteArray("mine"));
        ::umount2(at.constData(), MNT_DETACH);
    }

    // A stick mounted at another place than its own (a stale folder took its name): the run
    // says where it is and asks whether to copy there this once; No copies nothing there, Yes
    // copies there, and the list keeps the stick's own place.
    void stickElsewhereIsOfferedOnce() {
        TempDir data;
        const QString src = data.write("src/notes.txt", "mine");
        // STICK remembers stickA, but stickA is then mounted at STICK1 instead.
        const QString stick = data.mkdir("STICK");
        const QString elsewhere = data.mkdir("STICK1");
        QFile::remove(core::DiskMemory::defaultPath());
        QCOMPARE(::mount("stickA", QFile::encodeName(stick).constData(), "tmpfs", 0, "size=1m"), 0);
        QCOMPARE(core::acceptDisk(stick, *core::diskPlaceOf(stick)), QString());
        QCOMPARE(::umount2(QFile::encodeName(stick).constData(), 0), 0);
        QCOMPARE(::mount("stickA", QFile::encodeName(elsewhere).constData(), "tmpfs", 0, "size=1m"),
                 0);

        FormFixture f({{"Listview1", testing::fileEntries({src})}, {"Listview2", stick + "/;"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(50);
        const QString question =
            QStringLiteral("stickA (tmpfs) is connected at %1, not at %2.\n\nCopy to stickA "
                           "(tmpfs) at %1 this once?")
                .arg(elsewhere, stick);
        // The first pass answers No, so nothing is copied; the second answers Yes, so the file is
        // copied to STICK1. Each pass asks the same question.
        for (const bool yes : {false, true}) {
            f.prompts.asked.clear();
            f.prompts.yesNoAnswers = {yes};
            QTRY_VERIFY(!form.copyRuns().isManualRunOn());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_VERIFY(f.prompts.asked.size() >= 2);
            QCOMPARE(f.prompts.asked[1].text, question);
            QTRY_VERIFY(!form.copyRuns().isWalking());
            QCOMPARE(QFile::exists(elsewhere + "/notes.txt"), yes);
        }
        QCOMPARE(TempDir::read(elsewhere + "/notes.txt"), QByteArray("mine"));
        // Copying there "this once" leaves STICK empty and leaves the stored destination list
        // naming STICK.
        QCOMPARE(TempDir::entries(stick), QStringList());
        QCOMPARE(f.store->ReadSetting("Listview2"), stick + "/;");
        ::umount2(QFile::encodeName(elsewhere).constData(), MNT_DETACH);
    }
};

QTEST_MAIN(TestDiskAcceptance)
#include "tst_disk_acceptance.moc"
