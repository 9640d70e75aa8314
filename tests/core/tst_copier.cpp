/*
 * Runs the copier on a temporary tree and checks the results. Each case builds sources and
 * targets, calls CopyFileAndLog or CopyFolder with an environment whose clock is fixed, and then
 * checks the returned tally, the target bytes, the exact history log lines and that no temporary
 * file of the copier is left. Cases that need a file-size limit or another user run one of the
 * kChildWorks functions in a child process and read the outcome from its exit status. The log is
 * read back whole and split on CRLF, so an unterminated last line shows up as a mismatch.
 */
#include "core/copier.h"
#include "core/deferred_unlink.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "platform/fake_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_WIN
#include <filesystem>
#else
#include <sys/resource.h>
#endif

using testing::TempDir;

namespace {

// Every expected log line carries this timestamp, so the tests rely on the FakeClock's default
// time and on the US English locale that copyEnv sets.
const QString kAt = QStringLiteral("9/1/2021 10:15:00 AM");

// A copy environment with a fixed clock that logs to `log` and keeps the errors it reports.
core::CopyEnv copyEnv(const QString& log, platform::FakeClock& clock,
                      QList<core::AppError>& errors) {
    core::CopyEnv env;
    env.options.historyLogPath = log;
    env.options.clock = &clock;
    env.options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The lambda captures errors by reference, so that list must outlive every copy run with this
    // environment.
    env.observer.reportError = [&errors](const core::AppError& e) {
        errors.append(e);
    };
    return env;
}

// A temp folder, a log inside it and a copy environment with a fixed clock.
struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    QList<core::AppError> errors;
    // Declared after tmp, clock and errors, because members are built in declaration order and
    // copyEnv takes the clock and the list by reference.
    core::CopyEnv env = copyEnv(tmp.path("Replicanto.txt"), clock, errors);
    QStringList logLines() const {
        QString text = QString::fromLocal8Bit(TempDir::read(env.options.historyLogPath));
        // TempDir::read yields this marker for a file that does not exist, so a log that was never
        // written counts as no lines.
        if (text == "<missing>")
            return {};
        // A log whose last line lacks CRLF comes back as one flagged entry, so any comparison of
        // lines fails.
        if (!text.endsWith("\r\n"))
            return {"<unterminated>" + text};
        // Dropping the final CRLF keeps split from adding an empty last element: "a\r\nb\r\n"
        // gives {"a", "b"}.
        text.chop(2);
        return text.split("\r\n");
    }
    // Temporary files the copier may have left anywhere in the fixture.
    QStringList strayTemps(const QString& folder) const {
        // Only entries matching the temporary-name prefix count, so a target or source that is
        // still there is not mistaken for a stray.
        return TempDir::entries(folder).filter(QRegularExpression("^~replicanto"));
    }
};

QString notCopied(const QString& source, const QString& target, const QString& why) {
    return source + " file was not copied to " + target + " at " + kAt + ": " + why;
}

void setMTime(const QString& path, const QDateTime& t) {
    QFile f(path);
    // setFileTime works only on an open file, hence the read-write open.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
}

#ifndef Q_OS_WIN
// Child works, each given the log, the source and the target.

// A copy under a file-size limit of 1 MiB: 0 when it failed as it should.
int copyUnderSizeLimit(const QStringList& args) {
    platform::FakeClock clock;
    QList<core::AppError> errors;
    const core::CopyEnv env = copyEnv(args[0], clock, errors);
    core::prepareProcessForCopying();
    // Soft and hard limits are both 1 MiB, so writing the 4 MiB source stops partway with EFBIG.
    const rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The status is inverted: a copy that claims success exits 1, and a failure exits 0, which is
    // what the parent expects.
    return core::CopyFileAndLog(env, args[1], args[2]).copied == 1 ? 1 : 0;
}

// A folder copy as an unprivileged user: 0 when it failed and the error was reported.
int copyFolderAsNobody(const QStringList& args) {
    // The group is set before the user, because once a process is no longer root it cannot change
    // its group. Status 3 keeps a failed switch apart from a wrong result.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    platform::FakeClock clock;
    QList<core::AppError> errors;
    const core::CopyEnv env = copyEnv(args[0], clock, errors);
    const core::CopyTally t = core::CopyFolder(env, args[1], args[2]);
    // The failure must have been reported exactly once, from the Copy module's CopyFolder
    // procedure, with a line number above zero.
    const bool reported = errors.size() == 1 && errors[0].module == "Copy" &&
                          errors[0].procedure == "CopyFolder" && errors[0].line > 0;
    return t.failed == 1 && t.copied == 0 && reported ? 0 : 1;
}

// The parent names these works in runInChild, and the table is handed to the main at the end of
// the file.
const testing::ChildWork kChildWorks[] = {{"copy-under-size-limit", copyUnderSizeLimit},
                                          {"copy-folder-as-nobody", copyFolderAsNobody}};
#endif

} // namespace

class TestCopier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesNewerTargetKeepingModeAndTime() {
        Fixture f;
        const QString src = f.tmp.write("src/report.xls", "new content");
        const QString dst = f.tmp.write("dst/report.xls", "old but newer");
        QVERIFY(QFile::setPermissions(src, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup));
        const QDateTime srcTime(QDate(2020, 1, 2), QTime(3, 4, 5));
        setMTime(src, srcTime);
        // The target is dated a day ahead, so the copy must replace it even though it is newer
        // than the source.
        setMTime(dst, QDateTime::currentDateTime().addDays(1));

        QCOMPARE(core::CopyFileAndLog(f.env, src, dst).copied, 1);
        QCOMPARE(TempDir::read(dst), QByteArray("new content"));
        QCOMPARE(QFileInfo(dst).lastModified(), srcTime);
        QCOMPARE(QFileInfo(dst).permissions() & 0x0FFF, QFileInfo(src).permissions() & 0x0FFF);
        QCOMPARE(f.logLines(), QStringList{src + " file was copied at " + kAt});
        // The copy must leave none of its temporary files beside the target.
        QCOMPARE(f.strayTemps(f.tmp.path("dst")), QStringList{});
    }

    void copyThatCannotHappenSaysWhy_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        // Paths are relative to the fixture's folder, and the reason is the text the log line must
        // end with after the colon.
        QTest::newRow("destination folder missing") << "src/a.txt"
                                                    << "nodir/a.txt"
                                                    << "destination folder missing";
        QTest::newRow("destination is a file") << "src/a.txt"
                                               << "file.txt/a.txt"
                                               << "destination is not a folder";
        QTest::newRow("read-only target") << "src/a.txt"
                                          << "dst/readonly.txt"
                                          << "target is read-only";
        QTest::newRow("target is a folder") << "src/a.txt"
                                            << "dst/folder"
                                            << "target is a folder";
        QTest::newRow("vanished source") << "src/gone.txt"
                                         << "dst/gone.txt"
                                         << "source file missing";
#ifndef Q_OS_WIN // Windows has no named pipes in its folders
        QTest::newRow("source is a pipe") << "src/pipe"
                                          << "dst/pipe"
                                          << "source is not a regular file";
#endif
        QTest::newRow("hard link to source") << "src/a.txt"
                                             << "dst/hardlink.txt"
                                             << "source and target are the same file";
        QTest::newRow("onto itself") << "src/a.txt"
                                     << "src/a.txt"
                                     << "source and target are the same file";
        // The system would stop reading the path at the NUL, at another file than the one named.
        const QString nul = QString(QChar(0)) + "hidden";
        QTest::newRow("a NUL in the source") << "src/a.txt" + nul << "dst/a.txt"
                                             << "the path holds a NUL character, which no name can";
        QTest::newRow("a NUL in the target")
            << "src/a.txt"
            << "dst/b.txt" + nul << "the path holds a NUL character, which no name can";
        // A target of blanks only is passed as it stands and counts as no target at all.
        QTest::newRow("blank target") << "src/a.txt"
                                      << "   "
                                      << "no source or target given";
    }
    void copyThatCannotHappenSaysWhy() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        Fixture f;
        // Every row shares this tree: a source, a plain file where a folder is expected, a
        // read-only target and a folder where a file is expected.
        f.tmp.write("src/a.txt", "source data");
        f.tmp.write("file.txt", "plain file");
        f.tmp.write("dst/readonly.txt", "keep me");
        QVERIFY(QFile::setPermissions(f.tmp.path("dst/readonly.txt"), QFile::ReadOwner));
        f.tmp.mkdir("dst/folder");
#ifdef Q_OS_WIN
        std::error_code linked;
        // Windows gets its hard link through std::filesystem, and POSIX gets a named pipe and a
        // hard link through the system calls.
        std::filesystem::create_hard_link(f.tmp.path("src/a.txt").toStdWString(),
                                          f.tmp.path("dst/hardlink.txt").toStdWString(), linked);
        QVERIFY2(!linked, linked.message().c_str());
#else
        QCOMPARE(::mkfifo(QFile::encodeName(f.tmp.path("src/pipe")).constData(), 0600), 0);
        QCOMPARE(::link(QFile::encodeName(f.tmp.path("src/a.txt")).constData(),
                        QFile::encodeName(f.tmp.path("dst/hardlink.txt")).constData()),
                 0);
#endif
        // Taken before the copy, this listing proves afterwards that nothing was added to or
        // removed from dst.
        const QStringList before = TempDir::entries(f.tmp.path("dst"));

        const QString src = f.tmp.path(source);
        // A blank target is not joined to the fixture path, so the copier receives the blank
        // string itself.
        const QString dst = target.trimmed().isEmpty() ? target : f.tmp.path(target);
        QCOMPARE(core::CopyFileAndLog(f.env, src, dst).failed, 1);

        // Paths are logged through escapeControls, so the NUL rows compare against the escaped
        // form, and each row yields exactly one log line.
        QCOMPARE(f.logLines(), QStringList{notCopied(core::escapeControls(src),
                                                     core::escapeControls(dst), reason)});
        // Whatever failed, the source and the read-only target keep their bytes, and no nodir
        // folder or temporary file appears.
        QCOMPARE(TempDir::read(f.tmp.path("src/a.txt")), QByteArray("source data"));
        QCOMPARE(TempDir::read(f.tmp.path("dst/readonly.txt")), QByteArray("keep me"));
        QCOMPARE(TempDir::entries(f.tmp.path("dst")), before);
        QVERIFY(!QFileInfo::exists(f.tmp.path("nodir")));
        QCOMPARE(f.strayTemps(f.tmp.path("src")), QStringList{});
    }

    void linksAreFollowedForSourcesAndReplacedAsTargets() {
        TESTING_SKIP_WITHOUT_LINKS();
        Fixture f;
        const QString real = f.tmp.write("src/real.txt", "data");
        const QString elsewhere = f.tmp.write("elsewhere.txt", "untouched");
        QVERIFY(testing::makeLink(real, f.tmp.path("src/link.txt")));
        f.tmp.mkdir("dst");
        QVERIFY(testing::makeLink(elsewhere, f.tmp.path("dst/link.txt")));

        // The source link is followed, so the data of real.txt is what gets copied.
        QCOMPARE(core::CopyFileAndLog(f.env, f.tmp.path("src/link.txt"), f.tmp.path("dst/link.txt"))
                     .copied,
                 1);
        // The target link is replaced by a real file; what it pointed at is left alone.
        QVERIFY(!QFileInfo(f.tmp.path("dst/link.txt")).isSymLink());
        QCOMPARE(TempDir::read(f.tmp.path("dst/link.txt")), QByteArray("data"));
        QCOMPARE(TempDir::read(elsewhere), QByteArray("untouched"));
    }

    void failedWriteLeavesOldTargetIntact() {
        // A file-size limit makes the write fail halfway, as a full disk would.
#ifdef Q_OS_WIN
        QSKIP("Windows has no file-size limit for a process to fail a write halfway with");
#else
        Fixture f;
        const QString src = f.tmp.write("src/big.bin", QByteArray(4 << 20, 'n'));
        const QString dst = f.tmp.write("dst/big.bin", QByteArray(1000, 'o'));
        // The copy runs in a child so the file-size limit does not bind the test process, and the
        // 4 MiB source crosses the child's 1 MiB limit.
        const int status =
            testing::runInChild("copy-under-size-limit", {f.env.options.historyLogPath, src, dst});
        // A status of 128 or more is taken as the child being killed rather than returning.
        QVERIFY2(status < 128, "the copy killed the process");
        QCOMPARE(status, 0);
        QCOMPARE(TempDir::read(dst), QByteArray(1000, 'o'));
        QCOMPARE(f.strayTemps(f.tmp.path("dst")), QStringList{});
        // The log must carry the system's own message for EFBIG as the reason.
        QCOMPARE(f.logLines(), QStringList{notCopied(src, dst, core::systemMessage(EFBIG))});
#endif
    }

    void largeTargetIsReplacedWithoutStrays() {
        // Large old targets are freed in the background; nothing of them may stay behind.
        Fixture f;
        const QString src = f.tmp.write("src/big.bin", QByteArray(9 << 20, 'n'));
        const QString dst = f.tmp.write("dst/big.bin", QByteArray(10 << 20, 'o'));
        QCOMPARE(core::CopyFileAndLog(f.env, src, dst).copied, 1);
        // Waits for the background removal of the old 10 MiB target, so the listing below sees
        // only the new file.
        core::flushDeferredUnlinks();
        QCOMPARE(TempDir::read(dst), QByteArray(9 << 20, 'n'));
        QCOMPARE(TempDir::entries(f.tmp.path("dst")), QStringList{"big.bin"});
    }

    void cancelledCopyLeavesOldTarget() {
        Fixture f;
        // The shared cancel flag is set before the copy starts, so the copier must stop, keep the
        // old target and log "copy cancelled".
        f.env.shared.cancel = std::make_shared<std::atomic<bool>>(true);
        const QString src = f.tmp.write("src/a", "new");
        const QString dst = f.tmp.write("dst/a", "old");
        QCOMPARE(core::CopyFileAndLog(f.env, src, dst).failed, 1);
        QCOMPARE(TempDir::read(dst), QByteArray("old"));
        QCOMPARE(f.logLines(), QStringList{notCopied(src, dst, "copy cancelled")});
        QCOMPARE(f.strayTemps(f.tmp.path("dst")), QStringList{});
    }

    void folderCopiesTopLevelFilesOnly() {
        Fixture f;
        // Of the four top-level files, three are expected in dst: the ~-prefixed one is left out,
        // and sub is not entered.
        f.tmp.write("src/report.docx", "r");
        f.tmp.write("src/~report.docx", "lock");
        f.tmp.write("src/.hidden", "h");
        f.tmp.write("src/sub/deep.txt", "d");
        f.tmp.write("dst/report.docx", "older");
#ifndef Q_OS_WIN // Windows names are UTF-16: there are no bytes a QString cannot carry
        // The byte 0xE9 alone is not valid UTF-8, so the file is made with creat on raw bytes, and
        // the copier must carry a name that a QString may not round-trip.
        const QByteArray oddName = QFile::encodeName(f.tmp.path("src")) + "/caf\xe9.txt";
        const int fd = ::creat(oddName.constData(), 0644);
        QVERIFY(fd >= 0 && ::write(fd, "odd", 3) == 3);
        ::close(fd);
#else
        f.tmp.write("src/caf\u00e9.txt", "odd");
#endif

        const core::CopyTally tally =
            core::CopyFolder(f.env, f.tmp.path("src/"), f.tmp.path("dst/"));
        QCOMPARE(tally.copied, 3);
        QCOMPARE(tally.failed, 0);
        // regularFileNames lists names as bytes, so the odd name is counted too.
        const auto copied = core::regularFileNames(QFile::encodeName(f.tmp.path("dst")));
        QVERIFY(copied.has_value());
        QCOMPARE(copied->size(), size_t(3));
        QCOMPARE(TempDir::read(f.tmp.path("dst/report.docx")), QByteArray("r"));
        QCOMPARE(TempDir::read(f.tmp.path("dst/.hidden")), QByteArray("h"));
#ifdef Q_OS_WIN
        QCOMPARE(TempDir::read(f.tmp.path("dst/caf\u00e9.txt")), QByteArray("odd"));
#else
        const QByteArray oddCopy = QFile::encodeName(f.tmp.path("dst")) + "/caf\xe9.txt";
        char buffer[8] = {};
        const int in = ::open(oddCopy.constData(), O_RDONLY);
        QVERIFY(in >= 0);
        QCOMPARE(::read(in, buffer, sizeof buffer), ssize_t(3));
        ::close(in);
        // The buffer was zeroed and only 3 of its 8 bytes were filled, so QByteArray(buffer) stops
        // after "odd".
        QCOMPARE(QByteArray(buffer), QByteArray("odd"));
        ::unlink(oddName.constData()); // QTemporaryDir cannot name these to remove them
        ::unlink(oddCopy.constData());
#endif
        // A folder copied in full logs a single line for the folder, not one line per file.
        QCOMPARE(f.logLines(), QStringList{f.tmp.path("src") + " folder was copied at " + kAt});
        QVERIFY(f.errors.isEmpty());
    }

    void folderCopyReportsEachFailedFile() {
        Fixture f;
        f.tmp.write("src/a.txt", "a");
        f.tmp.write("src/b.txt", "b");
        f.tmp.write("dst/b.txt", "locked");
        QVERIFY(QFile::setPermissions(f.tmp.path("dst/b.txt"), QFile::ReadOwner));

        // b.txt fails on its read-only target while a.txt is copied, and both counts show in the
        // tally.
        const core::CopyTally tally = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("dst"));
        QCOMPARE(tally.copied, 1);
        QCOMPARE(tally.failed, 1);
        // The folder's own line must not claim a whole copy when a file is missing from it.
        QCOMPARE(f.logLines(),
                 (QStringList{notCopied(f.tmp.path("src/b.txt"), f.tmp.path("dst/b.txt"),
                                        "target is read-only"),
                              f.tmp.path("src") + " folder was not fully copied to " +
                                  f.tmp.path("dst") + " at " + kAt + ": 1 of 2 files not copied"}));
    }

    void folderIntoMissingOrItself() {
        Fixture f;
        f.tmp.write("src/a.txt", "a");
        f.tmp.mkdir("empty");

        // A missing destination fails the folder once and must not create the folder.
        core::CopyTally t = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("missing/"));
        QCOMPARE(t.failed, 1);
        // Copying src into itself pairs a.txt with itself: the file fails as the same file, and
        // the folder reports 1 of 1 not copied.
        t = core::CopyFolder(f.env, f.tmp.path("src"), f.tmp.path("src/"));
        QCOMPARE(t.failed, 1);
        QCOMPARE(TempDir::read(f.tmp.path("src/a.txt")), QByteArray("a"));
        // An empty folder copies and fails nothing, yet it still logs as copied.
        t = core::CopyFolder(f.env, f.tmp.path("empty"), f.tmp.path("src/"));
        QCOMPARE(t.copied + t.failed, 0);

        // A missing destination is one line for the folder, not one per file.
        const QString folder = f.tmp.path("src") + " folder was ";
        QCOMPARE(f.logLines(),
                 (QStringList{folder + "not copied to " + f.tmp.path("missing") + " at " + kAt +
                                  ": destination folder missing",
                              notCopied(f.tmp.path("src/a.txt"), f.tmp.path("src/a.txt"),
                                        "source and target are the same file"),
                              folder + "not fully copied to " + f.tmp.path("src") + " at " + kAt +
                                  ": 1 of 1 files not copied",
                              f.tmp.path("empty") + " folder was copied at " + kAt}));
        QVERIFY(!QFileInfo::exists(f.tmp.path("missing")));

        // A folder entry with a NUL in it names no folder.
        t = core::CopyFolder(f.env, f.tmp.path("src") + QChar(0) + "x", f.tmp.path("empty/"));
        QCOMPARE(t.failed, 1);
        // Nothing may reach the destination when the source path is refused.
        QCOMPARE(TempDir::entries(f.tmp.path("empty")), QStringList());
        QVERIFY2(
            f.logLines().last().endsWith(": the path holds a NUL character, which no name can"),
            qPrintable(f.logLines().last()));
    }

    void folderSourceThatIsAFileIsCopiedAsAFile() {
        Fixture f;
        const QString src = f.tmp.write("src/a.txt", "a");
        f.tmp.mkdir("dst");
        // A file given as the folder source is copied as a file and logged with a file line.
        QCOMPARE(core::CopyFolder(f.env, src, f.tmp.path("dst/a.txt")).copied, 1);
        QCOMPARE(f.logLines(), QStringList{src + " file was copied at " + kAt});
    }

    void unreadableFolderIsReportedAndLogged() {
        // Root reads every folder, so the listing runs as an unprivileged user in a child.
#ifdef Q_OS_WIN
        QSKIP("folders are made unreadable by POSIX permissions and another user: Linux only");
#else
        Fixture f;
        f.tmp.write("src/a.txt", "a");
        f.tmp.mkdir("dst");
        // The fixture folder and dst get every Qt permission flag, so the other user can reach
        // into the tree and write the log and targets.
        QVERIFY(QFile::setPermissions(f.tmp.path(), QFile::Permissions(0x7777)));
        QVERIFY(QFile::setPermissions(f.tmp.path("dst"), QFile::Permissions(0x7777)));
        // src keeps only execute permission for owner and others: it can be entered but not
        // listed, so the listing fails.
        QVERIFY(QFile::setPermissions(f.tmp.path("src"), QFile::ExeOwner | QFile::ExeOther));
        QCOMPARE(
            testing::runInChild("copy-folder-as-nobody", {f.env.options.historyLogPath,
                                                          f.tmp.path("src"), f.tmp.path("dst")}),
            0);
        // Only the folder line is written, and its reason comes from the system, so only its start
        // is compared.
        QCOMPARE(f.logLines().size(), 1);
        QVERIFY2(f.logLines()[0].startsWith(f.tmp.path("src") + " folder was not copied to " +
                                            f.tmp.path("dst") + " at " + kAt + ": "),
                 qPrintable(f.logLines()[0]));
#endif
    }

    void progressOfARun_data() {
        QTest::addColumn<core::CopyProgress>("at");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        auto at = [](qint64 entry, qint64 entries, qint64 file, qint64 files, qint64 done,
                     qint64 bytes, bool folder) {
            core::CopyProgress p;
            p.entry = entry;
            p.entries = entries;
            p.file = file;
            p.files = files;
            p.bytesDone = done;
            p.bytes = bytes;
            p.inFolder = folder;
            p.name = "report.xls";
            return p;
        };
        QTest::newRow("start") << at(0, 4, 0, 1, 0, 0, false) << 0.0
                               << "Copying 1 of 4: report.xls";
        // The expected values follow (entry + bytesDone / bytes) / entries: (1 + 50/100) / 4 =
        // 0.375, and the text counts entries from 1.
        QTest::newRow("half a large file")
            << at(1, 4, 0, 1, 50, 100, false) << 0.375 << "Copying 2 of 4: report.xls";
        // Inside a folder the count is of files: file 11 of 2,000 gives 11/2000, shown as "12 of
        // 2,000" with the locale's grouping.
        QTest::newRow("in a folder of 2,000") << at(0, 1, 11, 2000, 0, 4096, true) << 11.0 / 2000
                                              << "Copying 12 of 2,000: report.xls";
        // (3 + 200/100) / 4 would be 1.25, so the test expects the fraction held at 1.0.
        QTest::newRow("grown past its size")
            << at(3, 4, 0, 1, 200, 100, false) << 1.0 << "Copying 4 of 4: report.xls";
    }
    void progressOfARun() {
        QFETCH(core::CopyProgress, at);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(at.fraction(), fraction);
        QCOMPARE(at.text(), text);
    }

    // The first source to claim a target keeps it; the same source (as a file of its folder or
    // as a file entry of its own) may claim it again, any other is told who holds it. The claims
    // come in turn, as the plan's entries do.
    void targetClaims() {
        struct Claim {
            QString path;
            QByteArray name;
            QString holder;
        };
        const Claim claims[] = {
            {"/x", "a", ""},      // the first
            {"/x", "a", ""},      // the same file of the same folder
            {"/x/a", {}, ""},     // the same file as a file entry
            {"/y", "a", "/x/a"},  // another folder's file
            {"/z/a", {}, "/x/a"}, // another file entry
        };
        core::TargetClaims held;
        // Every claim is on /d/a. An empty result means the claim is granted, and otherwise the
        // first holder is returned, a folder claim being named as folder/name.
        for (const Claim& c : claims)
            QCOMPARE(held.claim("/d/a", c.path, c.name), c.holder);
    }
};

TESTING_MAIN_WITH_CHILD_WORKS(TestCopier, kChildWorks)
#include "tst_copier.moc"
