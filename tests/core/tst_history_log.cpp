/*
 * Checks the history log: how its lines are built and escaped, how a timestamp and a raw file name
 * become text, where the log file lives, and how appending, reading and deleting treat what they
 * find at the log's path. Most cases write a real log in a TempDir and read its bytes back. The
 * path cases set TEMP, XDG_STATE_HOME and HOME, which historyLogPath reads, and put them back at
 * the end. Failures reach the tests as core::AppException, and its description is checked where
 * the message matters.
 */
#include "core/app_error.h"
#include "core/history_log.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using testing::TempDir;

class TestHistoryLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generalDateTime_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QDate day(2021, 9, 1);
        // US English uses month/day/year and a 12-hour clock with AM/PM.
        QTest::newRow("en_US") << us << QDateTime(day, QTime(10, 15, 0)) << "9/1/2021 10:15:00 AM";
        QTest::newRow("en_US pm") << us << QDateTime(day, QTime(22, 5, 9))
                                  << "9/1/2021 10:05:09 PM";
        // At exactly midnight only the date is written.
        QTest::newRow("en_US midnight") << us << QDateTime(day, QTime(0, 0, 0)) << "9/1/2021";
        // Half a second past midnight still gives the date alone: the milliseconds do not bring
        // the time back.
        QTest::newRow("en_US midnight and a half")
            << us << QDateTime(day, QTime(0, 0, 0, 500)) << "9/1/2021";
        // One whole second past midnight brings the time back, shown as 12:00:01 AM.
        QTest::newRow("en_US just after")
            << us << QDateTime(day, QTime(0, 0, 1)) << "9/1/2021 12:00:01 AM";
        // German uses day.month.year with leading zeros and a 24-hour clock without AM/PM.
        QTest::newRow("de_DE") << de << QDateTime(day, QTime(10, 15, 0)) << "01.09.2021 10:15:00";
    }
    void generalDateTime() {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(core::generalDateTime(when, locale), expected);
    }

    void readableNames_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("report.txt") << "report.txt";
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.txt")
                               << QString::fromUtf8("caf\xc3\xa9.txt");
        // Bytes that are not valid UTF-8 are written as \xHH in upper-case hex, one byte at a
        // time, and the rest of the name is kept as text.
        QTest::newRow("latin-1") << QByteArray("caf\xe9.txt") << "caf\\xE9.txt";
        // A sequence cut off by the end of the name is escaped too.
        QTest::newRow("cut short at the end") << QByteArray("a\xc3") << "a\\xC3";
        // Overlong forms and encoded surrogates are not accepted as UTF-8 and are escaped byte by
        // byte.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "\\xC0\\xAF";
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80";
        // A valid four-byte sequence is decoded normally.
        QTest::newRow("four bytes")
            << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    }
    void readableNames() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        QCOMPARE(core::readableName(raw), text);
    }

    // The state folder holds the log only while nobody else can change it.
    void stateFolderMustBePrivate() {
#ifdef Q_OS_WIN
        QSKIP("a folder others may write to and a link in its place are made with POSIX modes and "
              "symbolic links: Linux only");
#else
        TempDir home;
        // Saved so they can be put back at the end, as they steer historyLogPath.
        const QByteArray saved[] = {qgetenv("TEMP"), qgetenv("XDG_STATE_HOME")};
        // TEMP is unset, so XDG_STATE_HOME decides the folder.
        qunsetenv("TEMP");
        qputenv("XDG_STATE_HOME", home.path("state").toLocal8Bit());
        // The app's folder under the state home, where historyLogPath puts the log.
        const QString folder = home.mkdir("state/Quillmere");
        const QString log = core::historyLogPath();
        // Tries one append and returns the exception's description, or an empty string when the
        // append succeeds.
        auto refusal = [&]() -> QString {
            try {
                core::AppendHistoryLine(log, "line");
            } catch (const core::AppException& e) {
                return e.description();
            }
            return {};
        };
        // With the folder writable by everyone, the append is refused and the log is not created.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY2(refusal().contains("others may write to it"), qPrintable(refusal()));
        QVERIFY(!QFileInfo::exists(log));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        // Owner-only again: the append goes through.
        QCOMPARE(refusal(), QString());
        // The real folder is moved aside and a symbolic link is put at its name, which must also
        // be refused.
        QVERIFY(QDir(folder).rename(folder, folder + ".real"));
        QVERIFY(QFile::link(folder + ".real", folder));
        QVERIFY2(refusal().contains("symbolic link"), qPrintable(refusal()));
        qputenv("TEMP", saved[0]);
        qputenv("XDG_STATE_HOME", saved[1]);
#endif
    }

    void logLivesInAPrivateFolder() {
        TempDir home;
        const QByteArray saved[] = {qgetenv("TEMP"), qgetenv("XDG_STATE_HOME"), qgetenv("HOME")};
        // Set only to show it is unused: neither result below comes from it.
        qputenv("TMPDIR", "/tmpdir"); // shared with every user: never the default any more
        qputenv("TEMP", "/a b/temp");
        // A set TEMP comes first, and the log is Replicanto.txt inside it, spaces kept.
        QCOMPARE(core::historyLogPath(), "/a b/temp/Replicanto.txt");

        // An empty TEMP gives way to XDG_STATE_HOME, and the app's folder is made inside it.
        qputenv("TEMP", "");
        qputenv("XDG_STATE_HOME", home.path("state").toLocal8Bit());
        QCOMPARE(core::historyLogPath(), home.path("state/Quillmere/Replicanto.txt"));
        // The folder is made for its owner alone. The User flags match the Owner ones because the
        // test's own user owns it.
        QCOMPARE(QFileInfo(home.path("state/Quillmere")).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                     QFile::WriteUser | QFile::ExeUser);

        qunsetenv("TEMP");
        qputenv("XDG_STATE_HOME", "relative/state"); // not absolute: ignored
        qputenv("HOME", home.path("home").toLocal8Bit());
        // A relative XDG_STATE_HOME gives way to HOME/.local/state. The argument names the log
        // file, here Other.txt.
        QCOMPARE(core::historyLogPath("Other"), home.path("home/.local/state/Quillmere/Other.txt"));
        // historyLogPath creates the folder itself.
        QVERIFY(QFileInfo(home.path("home/.local/state/Quillmere")).isDir());

        qputenv("TEMP", saved[0]);
        qputenv("XDG_STATE_HOME", saved[1]);
        qputenv("HOME", saved[2]);
        qunsetenv("TMPDIR");
    }

    // The log is opened, read and deleted only as a regular file of this user: a link planted
    // in its place is neither followed nor removed, a pipe never blocks.
    void logRefusesWhatIsNotItsOwnFile_data() {
        QTest::addColumn<QString>("kind");
        if (testing::linksCanBeMade()) {
            QTest::newRow("link to a file") << "link";
            QTest::newRow("dangling link") << "dangling";
        }
        QTest::newRow("folder") << "folder";
#ifndef Q_OS_WIN // named pipes in folders and files given to another user are Linux's
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("another user's file") << "foreign";
#endif
    }
    void logRefusesWhatIsNotItsOwnFile() {
        QFETCH(QString, kind);
        TempDir tmp;
        const QString victim = tmp.write("victim.txt", "keep");
        const QString log = tmp.path("Replicanto.txt");
        // Used only by the POSIX branches, hence unused on Windows.
        [[maybe_unused]] const QByteArray raw = QFile::encodeName(log);
        if (kind == "link")
            QVERIFY(testing::makeLink(victim, log));
        else if (kind == "dangling")
            QVERIFY(testing::makeLink(tmp.path("planted.txt"), log));
        else if (kind == "folder")
            tmp.mkdir("Replicanto.txt");
#ifndef Q_OS_WIN
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(raw.constData(), 0600), 0);
        else {
            tmp.write("Replicanto.txt", "theirs\r\n");
            // Skips when the file cannot be handed over, or when the test already runs as that uid
            // and the file would still be its own.
            if (::chown(raw.constData(), 65534, 65534) != 0 || ::geteuid() == 65534)
                QSKIP("needs to run as root to give the file to another user");
        }
#endif

        // Append, read and delete must each throw instead of acting on the entry.
        QVERIFY_THROWS_EXCEPTION(core::AppException, core::AppendHistoryLine(log, "line"));
        if (kind != "fifo") // reading a pipe's bytes is refused too, but would need a writer
            QVERIFY_THROWS_EXCEPTION(core::AppException, core::readHistoryLog(log));
        QVERIFY_THROWS_EXCEPTION(core::AppException, core::deleteHistoryLog(log));
        // The file behind a link keeps its content.
        QCOMPARE(TempDir::read(victim), QByteArray("keep"));
        // Appending through a dangling link must not create its target.
        QVERIFY(!QFileInfo::exists(tmp.path("planted.txt")));
        // The entry is left in place. A dangling link reports that it does not exist, so isSymLink
        // covers it.
        QVERIFY(QFileInfo(log).exists() || QFileInfo(log).isSymLink());
    }

    void logIsPrivateReadableAndDeletable() {
        TempDir tmp;
        const QString log = tmp.path("Replicanto.txt");
        // With the process mask cleared, the file's mode is whatever AppendHistoryLine asks for,
        // so the check shows its own choice.
        const mode_t mask = ::umask(0);
        core::AppendHistoryLine(log, "one");
        ::umask(mask);
        // No group or other permission bits may be set.
        QCOMPARE(QFileInfo(log).permissions() & 0x0077, QFile::Permissions());
        // Each line ends in CR LF.
        QCOMPARE(core::readHistoryLog(log), QByteArray("one\r\n"));
        core::deleteHistoryLog(log);
        QVERIFY(!QFileInfo::exists(log));
        // Deleting an absent log does not throw.
        core::deleteHistoryLog(log); // already gone: fine
    }

    // A name holding line ends or other control characters stays on its one line.
    void controlCharactersAreEscaped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/d/a b.txt"
                               << "/d/a b.txt";
        // Unescaped, the line feed would start a second log line made up by the name.
        QTest::newRow("line feed") << "/d/a\n/x file was copied at 1/1/2020"
                                   << "/d/a\\n/x file was copied at 1/1/2020";
        QTest::newRow("carriage return") << "/d/a\r.txt"
                                         << "/d/a\\r.txt";
        QTest::newRow("tab") << "/d/a\tb"
                             << "/d/a\\tb";
        QTest::newRow("escape and bell") << QString("/d/\x1b[2J\x07") << "/d/\\x1b[2J\\x07";
        QTest::newRow("delete and next line")
            << QString("/d/\x7f") + QChar(0x85) << "/d/\\x7f\\u0085";
        // Unicode line and paragraph separators and the bidirectional controls in the next rows
        // are escaped like control characters.
        QTest::newRow("line and paragraph separators")
            << QString("/d/a") + QChar(0x2028) + "b" + QChar(0x2029) << "/d/a\\u2028b\\u2029";
        QTest::newRow("right-to-left override") << QString("/d/") + QChar(0x202e) + "gpj.exe"
                                                << "/d/\\u202egpj.exe";
        QTest::newRow("bidirectional isolates and marks")
            << QString("/d/") + QChar(0x2067) + QChar(0x200f) + "x" + QChar(0x2069)
            << "/d/\\u2067\\u200fx\\u2069";
        // Ordinary letters outside ASCII are written as they are.
        QTest::newRow("non-ASCII stays") << QString::fromUtf8("/d/\xc3\xa4\xe2\x82\xac")
                                         << QString::fromUtf8("/d/\xc3\xa4\xe2\x82\xac");
    }
    void controlCharactersAreEscaped() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        TempDir tmp;
        const QString log = tmp.path("Replicanto.txt");
        core::AppendHistoryLine(log, core::fileCopiedLine(name, "S"));
        // Both names and the reason are escaped, so the reason's line feed is written as its
        // escape too.
        core::AppendHistoryLine(log, core::folderNotCopiedLine(name, name, "S", "why\nnot"));
        const QString text = QString::fromLocal8Bit(TempDir::read(log));
        QCOMPARE(text, written + " file was copied at S\r\n" + written +
                           " folder was not copied to " + written + " at S: why\\nnot\r\n");
    }

    void appendCreatesThenAppends() {
        TempDir tmp;
        const QString log = tmp.path("log dir/Replicanto.txt");
        tmp.mkdir("log dir");
        core::AppendHistoryLine(log, "first");
        core::AppendHistoryLine(log, QString::fromUtf8("zweite Zeile \xc3\xa4"));
        // Every line gets CR LF, and non-ASCII text is written as UTF-8. The second call adds to
        // the file instead of replacing it.
        QCOMPARE(TempDir::read(log), QByteArray("first\r\nzweite Zeile \xc3\xa4\r\n"));
    }

    void appendFailureIsRaised() {
        TempDir tmp;
        // The missing parent folder is not created for the log.
        QVERIFY_THROWS_EXCEPTION(core::AppException,
                                 core::AppendHistoryLine(tmp.path("missing/log.txt"), "x"));
        tmp.mkdir("folder.txt");
        // A folder at the log's path makes the append throw.
        QVERIFY_THROWS_EXCEPTION(core::AppException,
                                 core::AppendHistoryLine(tmp.path("folder.txt"), "x"));
    }

    void lineForms() {
        const QString at = "9/1/2021 10:15:00 AM";
        // Each line is the path, then 'file' or 'folder', then 'was copied at', 'was not copied
        // to' or 'was not fully copied to' with the target, then the time and, on failure, ': '
        // and the reason.
        QCOMPARE(core::fileCopiedLine("/t/r.xls", at), "/t/r.xls file was copied at " + at);
        QCOMPARE(core::folderCopiedLine("/d/p", at), "/d/p folder was copied at " + at);
        QCOMPARE(core::fileNotCopiedLine("/t/r.xls", "/d/r.xls", at, "target is read-only"),
                 "/t/r.xls file was not copied to /d/r.xls at " + at + ": target is read-only");
        QCOMPARE(core::folderPartlyCopiedLine("/d/p", "/e", at, "1 of 2 files not copied"),
                 "/d/p folder was not fully copied to /e at " + at + ": 1 of 2 files not copied");
    }
};

QTEST_APPLESS_MAIN(TestHistoryLog)
#include "tst_history_log.moc"
