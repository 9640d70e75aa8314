#include "core/destination_disks.h"
#include "platform/fake_settings.h"
#include "schedule/copy_on_connect.h"
#include "store/keys.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <future>

#include <sys/mount.h>

using testing::TempDir;

namespace {

// A destination on a tmpfs "stick" that comes and goes, and one that never goes away, watched
// by the real mount table; copies are only counted.
struct Fixture {
    TempDir tmp;
    QString stick = tmp.mkdir("stick");
    QString stays = tmp.mkdir("stays");
    QWidget window;
    platform::FakeSettings settings;
    QStringList copies;
    QStringList notices;
    QStringList behind; // the other destinations' lines, as the run record would give them
    schedule::CopyOnConnect connect{
        &window,
        {settings, [](const core::AppError&) {},
         [this] {
             return QStringList{stick + "/", stays + "/"};
         },
         [this](const QString& destination, const schedule::CopyOnConnect::Done& done) {
             copies << destination;
             core::CopyTally tally;
             tally.copied = 3;
             done(tally, false);
             return true;
         },
         [this](const QString& text) { notices << text; },
         [this](const QString&) {
             return behind;
         }}};

    ~Fixture() {
        while (::umount2(QFile::encodeName(stick).constData(), MNT_DETACH) == 0) {
        }
    }
    bool mount(const char* disk) {
        return ::mount(disk, QFile::encodeName(stick).constData(), "tmpfs", 0, "size=1m") == 0;
    }
    bool unmount() { return ::umount2(QFile::encodeName(stick).constData(), 0) == 0; }
    // Looks at the destinations as they stand now, and waits until that look has answered and
    // whatever it set going (a settling, a copy) is over.
    bool lookAndSettle(bool stickThere) {
        connect.look();
        return QTest::qWaitFor(
            [&] { return connect.lastSeen(stick + "/") == stickThere && connect.isQuiet(); },
            10000);
    }
};

} // namespace

class TestCopyOnConnect : public QObject {
    Q_OBJECT

    TempDir state_;

private Q_SLOTS:
    void initTestCase() {
        if (!testing::privateMounts())
            QSKIP("no mount namespace of our own here");
        qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
    }

    // The stick's own disk mounted again: its rows are copied once, after it settles, and the
    // notice says the disk may be removed. The folder that never went away is never copied; a
    // stranger's disk at the stick's place is not its own; with the box off nothing happens.
    void comingBackCopiesOnce() {
        Fixture f;
        QVERIFY(f.mount("stick"));
        QCOMPARE(core::acceptDisk(f.stick, *core::diskPlaceOf(f.stick)), QString());
        f.connect.box()->setChecked(true);
        f.connect.setSettleMs(100);
        f.connect.look();
        QVERIFY(f.lookAndSettle(true));
        QCOMPARE(f.copies, QStringList());

        QVERIFY(f.unmount());
        QVERIFY(f.lookAndSettle(false));
        QVERIFY(f.mount("stick"));
        QTRY_COMPARE_WITH_TIMEOUT(f.copies, QStringList{f.stick + "/"}, 10000);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].startsWith(QStringLiteral("Copied to %1: 3 copied.").arg(f.stick)) &&
                     f.notices[0].endsWith("The disk can be removed."),
                 qPrintable(f.notices[0]));
        QVERIFY(f.lookAndSettle(true));
        QCOMPARE(f.copies.size(), 1);

        // Another destination's failure stays in sight behind the news of this copy.
        f.behind = QStringList{"/srv/share: never copied; failed today 09:00: destination "
                               "folder missing"};
        QVERIFY(f.unmount());
        QVERIFY(f.lookAndSettle(false));
        QVERIFY(f.mount("stick"));
        QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), 2, 10000);
        QVERIFY2(
            f.notices[1].endsWith("The disk can be removed.\nStill not backed up:\n" + f.behind[0]),
            qPrintable(f.notices[1]));

        QVERIFY(f.unmount());
        QVERIFY(f.mount("stranger"));
        QVERIFY(f.lookAndSettle(false));
        QCOMPARE(f.copies.size(), 2);

        QVERIFY(f.unmount());
        f.connect.box()->setChecked(false);
        QVERIFY(f.lookAndSettle(false));
        QVERIFY(f.mount("stick"));
        QVERIFY(f.lookAndSettle(true));
        QCOMPARE(f.copies.size(), 2);
        QCOMPARE(f.settings.ReadSetting(store::key::kCopyOnConnect), QStringLiteral("Off"));
    }

    // A destination that does not answer (a hung share) holds up neither the caller nor the
    // other destinations: a stick that comes back meanwhile is copied to.
    void hungFolderHoldsNothingUp() {
        Fixture f;
        std::promise<void> answer;
        const std::shared_future<void> answered = answer.get_future().share();
        std::atomic<bool> stickThere{false};
        f.connect.setProbe([&, answered](const QString& folder) {
            if (folder.startsWith(f.stays)) {
                answered.wait();
                return true;
            }
            return stickThere.load();
        });
        f.connect.box()->setChecked(true);
        f.connect.setSettleMs(100);
        QElapsedTimer held;
        held.start();
        f.connect.look();
        const qint64 heldMs = held.elapsed();
        // The stick's first look answers (and only learns where it stands) while the other hangs.
        QTRY_COMPARE(f.connect.lastSeen(f.stick + "/"), std::optional<bool>(false));
        stickThere = true;
        f.connect.look();
        const bool copied = QTest::qWaitFor([&] { return f.copies.size() == 1; }, 10000);
        answer.set_value();
        QVERIFY2(heldMs < 500, qPrintable(QString("look() took %1 ms").arg(heldMs)));
        QVERIFY2(copied, "the stick waited for the hung folder");
        QCOMPARE(f.copies, QStringList{f.stick + "/"});
    }

    // What the notice says after a copy that did not make everything, or was stopped.
    void noticeTells() {
        core::CopyTally t;
        t.copied = 1049;
        t.unchanged = 2;
        t.failed = 3;
        QCOMPARE(schedule::CopyOnConnect::noticeText("/media/usb/", t, false),
                 QStringLiteral("Copied to /media/usb: %1 copied, 2 unchanged, 3 not copied; the "
                                "history log lists them.")
                     .arg(QLocale().toString(1049)));
        QCOMPARE(schedule::CopyOnConnect::noticeText("/media/usb", t, true),
                 QStringLiteral("The copy to /media/usb was stopped."));
    }
};

QTEST_MAIN(TestCopyOnConnect)
#include "tst_copy_on_connect.moc"
