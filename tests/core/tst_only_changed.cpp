/*
 * Checks the only-changed copy choice: a target with the source's size and modification time is
 * counted unchanged and left alone, and anything else is copied. Each test stamps files in a fresh
 * temp folder to the nanosecond with setTime. It then runs CopyFileAndLog, copyFileReplacing or
 * CopyFolder and compares the tally or outcome, the target's bytes and the history log's lines.
 */
#include "core/copier.h"
#include "platform/fake_clock.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using testing::TempDir;

namespace {

// Has a 123 ms part, so setTime's nanosecond field is 123000000 before any extra offset, not zero.
const QDateTime kThen(QDate(2024, 5, 6), QTime(7, 8, 9, 123));

// Windows keeps a file's times in steps of 100 ns: there the smallest difference is that.
#ifdef Q_OS_WIN
constexpr qint64 kTick = 100;
#else
constexpr qint64 kTick = 1;
#endif

// Stamps both access and modification time with t plus extraNs nanoseconds, or ends the run
// through qFatal. A negative extraNs stamps earlier, as the -1000000000 of the "time" row does.
void setTime(const QString& path, const QDateTime& t, qint64 extraNs = 0) {
    const qint64 ns = t.toMSecsSinceEpoch() * 1000000 + extraNs;
#ifdef Q_OS_WIN
    // 100 ns steps since 1601, for the file and not for what a link leads to.
    const qint64 ticks = ns / 100 + 116444736000000000LL;
    const FILETIME time{DWORD(ticks & 0xffffffff), DWORD(ticks >> 32)};
    const HANDLE file = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
        FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The && keeps SetFileTime away from an invalid handle, and the handle is closed either way
    // before qFatal. Creation time is passed as null and left as it was.
    const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, &time, &time);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!set)
        qFatal("cannot set the time of %s", qPrintable(path));
#else
    // Index 0 is the access time and 1 the modification time. AT_SYMLINK_NOFOLLOW stamps a link
    // itself, like FILE_FLAG_OPEN_REPARSE_POINT does on Windows.
    const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                                      {ns / 1000000000, ns % 1000000000}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW))
        qFatal("cannot set the time of %s", qPrintable(path));
#endif
}

// A fresh Fixture per test keeps the temp folder, log and clock unshared. env holds the address of
// the clock member, so env is used only while this Fixture lives. The en-US locale fixes the log's
// date text.
struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    core::CopyEnv env;
    Fixture() {
        env.options.historyLogPath = tmp.path("log.txt");
        env.options.clock = &clock;
        env.options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.options.onlyChanged = true;
    }
    // Splits on CRLF and drops empty pieces, so a final line end adds no entry. A read that gives
    // the text "<missing>" counts as an empty log.
    QStringList logLines() const {
        const QString text = QString::fromLocal8Bit(TempDir::read(env.options.historyLogPath));
        return text == "<missing>" ? QStringList{} : text.split("\r\n", Qt::SkipEmptyParts);
    }
};

} // namespace

// With the only-changed choice, a target that matches its source is left alone.
class TestOnlyChanged : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileEntries_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("copied");
        // "same" has bytes other than the source's but the same size and time, so a match rests on
        // size and time alone.
        QTest::newRow("same size and time") << "same" << false;
        QTest::newRow("other size") << "size" << true;
        QTest::newRow("other time") << "time" << true;
        QTest::newRow("a nanosecond apart (100 ns on Windows)") << "ns" << true;
        QTest::newRow("target newer") << "newer" << true;
        QTest::newRow("no target") << "missing" << true;
        if (testing::linksCanBeMade())
            QTest::newRow("a link to a matching file") << "link" << true;
    }
    void fileEntries() {
        QFETCH(QString, target);
        QFETCH(bool, copied);
        Fixture f;
        const QString src = f.tmp.write("src/a.txt", "source");
        setTime(src, kThen);
        const QString dst = f.tmp.path("dst/a.txt");
        f.tmp.mkdir("dst");
        // The twin has the source's bytes and time, so only its being a link can make this target
        // count as changed.
        if (target == "link") {
            const QString twin = f.tmp.write("twin.txt", "source");
            setTime(twin, kThen);
            QVERIFY(testing::makeLink(twin, dst));
        } else if (target != "missing") {
            // "target!" is 7 bytes against the source's 6, while "target" is 6 like "source".
            f.tmp.write("dst/a.txt", target == "size" ? "target!" : "target");
            // "newer" is 60 s later, "time" one second earlier and "ns" one kTick later, so the
            // gap outlives the division into 100 ns steps on Windows.
            setTime(dst, target == "newer" ? kThen.addSecs(60) : kThen,
                    target == "time" ? -1000000000
                    : target == "ns" ? kTick
                                     : 0);
        }

        const core::CopyTally t = core::CopyFileAndLog(f.env, src, dst);
        QCOMPARE(t.copied, copied ? 1 : 0);
        QCOMPARE(t.unchanged, copied ? 0 : 1);
        QCOMPARE(t.failed, 0);
        QCOMPARE(f.logLines().size(), copied ? 1 : 0); // no line for what was left alone
        QCOMPARE(TempDir::read(dst), QByteArray(copied ? "source" : "target"));
        // A link target ends up replaced by a plain file, not written through.
        QVERIFY(!QFileInfo(dst).isSymLink());
    }

    // A folder at the target path counts as a failure, not as a changed file.
    void aFolderInThePlaceIsNoMatch() {
        Fixture f;
        const QString src = f.tmp.write("src/a.txt", "s");
        f.tmp.mkdir("dst/a.txt");
        const core::CopyTally t = core::CopyFileAndLog(f.env, src, f.tmp.path("dst/a.txt"));
        QCOMPARE(t.failed, 1);
        QVERIFY(f.logLines().first().endsWith(": target is a folder"));
    }

    // Where the destination keeps coarser times (FAT: 2 s), a match is within that.
    void coarseTimesMatchWithinTheirPrecision_data() {
        QTest::addColumn<qint64>("slackNs");
        QTest::addColumn<qint64>("apartNs");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("exact, equal") << qint64(0) << qint64(0) << true;
        QTest::newRow("exact, apart") << qint64(0) << qint64(1000) << false;
        QTest::newRow("2 s, 1.5 s apart") << qint64(2000000000) << qint64(1500000000) << true;
        QTest::newRow("2 s, 2.5 s apart") << qint64(2000000000) << qint64(2500000000) << false;
    }
    // Both files are 1 byte, so only the time gap decides: with 2 s slack, 1.5 s apart matches and
    // 2.5 s does not. The 1000 ns gap is ten 100 ns steps, so Windows keeps it too.
    void coarseTimesMatchWithinTheirPrecision() {
        QFETCH(qint64, slackNs);
        QFETCH(qint64, apartNs);
        QFETCH(bool, unchanged);
        TempDir tmp;
        const QString src = tmp.write("a.txt", "x");
        const QString dst = tmp.write("b.txt", "y");
        setTime(src, kThen, apartNs);
        setTime(dst, kThen);
        core::CopyControl control;
        control.onlyChanged = true;
        control.timeSlackNs = slackNs;
        const core::CopyOutcome o =
            core::copyFileReplacing(QFile::encodeName(src), QFile::encodeName(dst), control);
        QCOMPARE(o.unchanged, unchanged);
        QCOMPARE(o.copied, !unchanged);
    }

    void folderLinesSayWhatChanged() {
        Fixture f;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            setTime(f.tmp.write(QStringLiteral("src/") + name, name), kThen);
            setTime(f.tmp.write(QStringLiteral("dst/") + name, name), kThen);
        }
        core::CopyTally t = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(t.unchanged, 3);
        QCOMPARE(f.logLines(), QStringList{}); // nothing changed: no line

        // "changed" is 7 bytes against the 5 of "b.txt", and its time is no longer kThen, so b.txt
        // alone is copied and the line says 1 of 3.
        f.tmp.write("src/b.txt", "changed");
        t = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(t.copied, 1);
        QCOMPARE(t.unchanged, 2);
        QCOMPARE(f.logLines(),
                 QStringList{f.tmp.path("src") +
                             " folder was copied at 9/1/2021 10:15:00 AM: 1 of 3 files changed"});
        QCOMPARE(TempDir::read(f.tmp.path("dst/b.txt")), QByteArray("changed"));

        f.env.options.onlyChanged = false; // the choice off: every file, the plain line
        t = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(t.copied, 3);
        QCOMPARE(f.logLines().last(),
                 f.tmp.path("src") + " folder was copied at 9/1/2021 10:15:00 AM");
    }
};

QTEST_APPLESS_MAIN(TestOnlyChanged)
#include "tst_only_changed.moc"
