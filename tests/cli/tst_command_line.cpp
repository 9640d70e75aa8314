#include "tests/support/stored_lists.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::TempDir;

namespace {

struct Run {
    int code;
    QString out;
    QString err;
};

} // namespace

// The program itself, run the way cron or a systemd timer would: no display, its own config.
class TestCommandLine : public QObject {
    Q_OBJECT

    TempDir home_;

    QString configFile() const { return home_.path("config/Quillmere/Replicanto.conf"); }

    void store(const QByteArray& ini) { home_.write("config/Quillmere/Replicanto.conf", ini); }

    Run run(const QStringList& args, const QString& stdoutFile = {}, const QString& locale = {}) {
        QProcess p;
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(stdoutFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home_.path("config"));
        env.insert("TEMP", home_.mkdir("temp"));
        env.insert("XDG_STATE_HOME", home_.mkdir("state"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!locale.isEmpty())
            env.insert("LC_ALL", locale);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(REPLICANTO_BINARY), args);
        if (!p.waitForFinished(60000))
            qFatal("replicanto did not finish");
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private Q_SLOTS:
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Exit codes:";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--copy-now";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Replicanto 1.0.0\n";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "Replicanto 1.0.0\n";
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << "bogus";
        QTest::newRow("two at once") << QStringList{"--plan", "--copy-now"} << 2 << "one of";
        QTest::newRow("stray argument") << QStringList{"--plan", "extra"} << 2 << "extra";
        QTest::newRow("progress alone") << QStringList{"--progress"} << 2 << "--copy-now";
        QTest::newRow("progress with plan")
            << QStringList{"--plan", "--progress"} << 2 << "--progress";
        QTest::newRow("nice alone") << QStringList{"--nice"} << 2 << "--copy-now";
        QTest::newRow("status and copy") << QStringList{"--status", "--copy-now"} << 2 << "one of";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        const Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2((code == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
    }

    // The stored only-changed choice holds for --copy-now; --all and --only-changed override it.
    void onlyChangedFollowsTheStoreUnlessTold() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        const QList<std::pair<QString, QString>> lists{
            {"Listview1", testing::fileEntries({src})},
            {"Listview2", testing::destinationEntries({data.path("dst/")})}};
        store(
            testing::storeText(lists + QList<std::pair<QString, QString>>{{"Only Changed", "On"}}));
        QCOMPARE(run({"--copy-now"}).code, 0); // no target yet: copied
        Run r = run({"--copy-now"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("0 copied, 1 unchanged, 0 not copied"), qPrintable(r.err));
        r = run({"--copy-now", "--all"});
        QVERIFY2(r.err.contains("1 copied, 0 not copied"), qPrintable(r.err));

        store(testing::storeText(lists));
        r = run({"--copy-now"});
        QVERIFY2(r.err.contains("1 copied, 0 not copied"), qPrintable(r.err));
        r = run({"--copy-now", "--only-changed"});
        QVERIFY2(r.err.contains("0 copied, 1 unchanged"), qPrintable(r.err));
        QCOMPARE(run({"--copy-now", "--only-changed", "--all"}).code, 2);
        QCOMPARE(run({"--plan", "--all"}).code, 2);
    }

    // A run's counts read the same in its summary and in --status, in the user's own form.
    void countsReadAlikeAfterTheRunAndInTheStatus() {
        TempDir data;
        for (int i = 0; i < 1049; ++i)
            data.write(QStringLiteral("src/f%1").arg(i), "x");
        data.mkdir("dst/src"); // a folder goes into its own name, never made
        store(
            testing::storeText({{"Listview5", testing::folderEntries({data.path("src")})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        const Run copy = run({"--copy-now"}, {}, "en_US.UTF-8");
        QVERIFY2(copy.code == 0, qPrintable(copy.err.right(600)));
        QVERIFY2(copy.err.contains("1,049 copied, 0 not copied"), qPrintable(copy.err));
        const Run status = run({"--status"}, {}, "en_US.UTF-8");
        QVERIFY2(status.out.contains("1,049 copied"), qPrintable(status.out));
    }

    // --status tells what the last run did, for a monitor to watch: 0 it made every copy, 1 it
    // did not or a scheduled copy was missed since, 3 nothing recorded. It reads the record
    // only, so a writer's lock held elsewhere does not hold it up.
    void statusOfTheLastRun() {
        const QString record = home_.path("state/Quillmere/Replicanto-last-run");
        QFile::remove(record);
        Run r = run({"--status"});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, "No copy run is recorded.\n");

        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview1", testing::fileEntries({src})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        QCOMPARE(run({"--copy-now"}).code, 0);
        r = run({"--status"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Last copy: ") &&
                     r.out.endsWith(" (command line): 1 copied, 0 not copied.\n"),
                 qPrintable(r.out));
        QCOMPARE(QFileInfo(record).absoluteDir().entryList({"*.lock"}, QDir::Files), QStringList());

        // A scheduled copy missed since, as the window records it.
        QByteArray text = TempDir::read(record);
        text.replace("missedDue=\nmissedCount=0\n",
                     "missedDue=2021-09-02T02:30:00+02:00\nmissedCount=1\n");
        QVERIFY(text.contains("missedCount=1"));
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        {
            QLockFile held(record + ".lock");
            QVERIFY(held.lock());
            r = run({"--status"});
        }
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("\nMissed: the scheduled copy due "), qPrintable(r.out));

        // A run that goes well settles it; --nice copies all the same.
        QCOMPARE(run({"--copy-now", "--nice"}).code, 0);
        r = run({"--status"});
        QCOMPARE(r.code, 0);
        QVERIFY2(!r.out.contains("Missed"), qPrintable(r.out));

        store(testing::storeText(
            {{"Listview1", testing::fileEntries({src})},
             {"Listview2", testing::destinationEntries({data.path("missing/")})}}));
        QCOMPARE(run({"--copy-now"}).code, 1);
        r = run({"--status"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("0 copied, 1 not copied."), qPrintable(r.out));
    }

    // A run under way is told of and leaves the code to the run before it; one whose process
    // is gone did not finish; a record that cannot be read is never a run that went well.
    void statusOfARunUnderWayOrCutShortOrUnreadable() {
        store("");
        const QString record = home_.path("state/Quillmere/Replicanto-last-run");
        const QByteArray before = "started=2021-09-01T07:20:00+02:00\n"
                                  "ended=2021-09-01T07:21:00+02:00\nhow=automatic\ncopied=16\n"
                                  "unchanged=0\nnotCopied=0\nstopped=no\nlogProblem=\n";
        const QByteArray after = "missedDue=\nmissedCount=0\ntimerSeen=\n";
        home_.write("state/Quillmere/Replicanto-last-run",
                    before + "running=2021-09-02T10:02:00+02:00\nrunningHow=command line\n" +
                        after);
        Run r = run({"--status"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(") did not finish;") && r.out.contains("\nLast copy: 2021-09-01 "),
                 qPrintable(r.out));
        {
            const int held = ::open(QFile::encodeName(record + ".running").constData(),
                                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(held >= 0 && ::flock(held, LOCK_SH) == 0);
            r = run({"--status"});
            ::close(held);
        }
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Running: a run (command line) has been under way since ") &&
                     r.out.contains("\nLast copy: 2021-09-01 "),
                 qPrintable(r.out));

        home_.write("state/Quillmere/Replicanto-last-run",
                    QByteArray(before).replace("notCopied=0", "notCopied=three") + after);
        r = run({"--status"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, "The record of the last run cannot be read: its notCopied is not a "
                        "count.\nThe record is " +
                            record + "; the next copy run writes it anew.\n");
        QFile::remove(record);
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        r = run({"--status"}); // never waits for a writer of the pipe
        QFile::remove(record);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("cannot be read: it is not a regular file."), qPrintable(r.out));
    }

    // A run whose record cannot be written is not one --status can vouch for: it fails, says
    // why, and --status does not tell of the run before as the last.
    void copyNowFailsWhenItsRecordCannotBeWritten() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview1", testing::fileEntries({src})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        const QString record = home_.path("state/Quillmere/Replicanto-last-run");
        QFile::remove(record);
        QCOMPARE(run({"--copy-now"}).code, 0);
        // Nothing of the writing is left beside the record.
        for (const QString& name : TempDir::entries(home_.path("state/Quillmere")))
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QFile::remove(record);
        home_.mkdir("state/Quillmere/Replicanto-last-run/in-the-way");
        Run r = run({"--copy-now"});
        const Run status = run({"--status"});
        QDir(record).removeRecursively();
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("replicanto: --status will not tell of this run: The run record " +
                                record + " could not be written: "),
                 qPrintable(r.err));
        QCOMPARE(TempDir::read(data.path("dst/a.txt")), QByteArray("a"));
        QCOMPARE(status.code, 1);
        QVERIFY2(status.out.contains("cannot be read: it is not a regular file"),
                 qPrintable(status.out));
    }

    // With auto copy on and a Daily time, --status tells of the copy that fell due while
    // Replicanto was not running, until the record shows a running timer that met it.
    void statusOfAScheduledCopyThatDidNotRun() {
        const QString record = home_.path("state/Quillmere/Replicanto-last-run");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto writeRecord = [&](const QDateTime& timerSeen) {
            const QDateTime started = now.addDays(-3);
            home_.write("state/Quillmere/Replicanto-last-run",
                        "started=" + started.toString(Qt::ISODate).toUtf8() +
                            "\nended=" + started.addSecs(5).toString(Qt::ISODate).toUtf8() +
                            "\nhow=automatic\ncopied=1\nunchanged=0\nnotCopied=0\nstopped=no\n"
                            "logProblem=\nmissedDue=\nmissedCount=0\ntimerSeen=" +
                            timerSeen.toString(Qt::ISODate).toUtf8() + "\n");
        };
        // Two hours ago, in local time: the moment has passed whatever the time of day.
        const QString dueTime = now.toLocalTime().addSecs(-7200).toString("HH:mm:ss");
        const QList<std::pair<QString, QString>> daily{{"Option1", "False"},
                                                       {"Option2", "True"},
                                                       {"Option3", "False"},
                                                       {"Weekly Time", dueTime}};
        store(testing::storeText(daily +
                                 QList<std::pair<QString, QString>>{{"StartStopState", "On"}}));

        writeRecord(now.addDays(-2)); // the window closed two days ago
        Run r = run({"--status"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.startsWith("Last copy: ") && r.out.contains("\nthe copy due at ") &&
                     r.out.endsWith(" did not run: Replicanto was not running\n"),
                 qPrintable(r.out));

        writeRecord(now.addSecs(-30)); // a running window's timer, after the moment
        r = run({"--status"});
        QCOMPARE(r.code, 0);
        QVERIFY2(!r.out.contains("did not run"), qPrintable(r.out));

        writeRecord(now.addDays(-2));
        store(testing::storeText(daily +
                                 QList<std::pair<QString, QString>>{{"StartStopState", "Off"}}));
        r = run({"--status"});
        QCOMPARE(r.code, 0);
        QVERIFY2(!r.out.contains("did not run"), qPrintable(r.out));
        QFile::remove(record);
    }

    // --progress follows a run on stderr, and only when asked.
    void progressLine() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview1", testing::fileEntries({src})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        Run r = run({"--copy-now", "--progress"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("Copying 1 of 1: a.txt") && r.err.contains("[100%]"),
                 qPrintable(r.err));
        r = run({"--copy-now"});
        QCOMPARE(r.code, 0);
        QVERIFY2(!r.err.contains("Copying"), qPrintable(r.err));
    }

    // A folder entry starts before its first file does; no line may stand for it without a
    // file's name, and "~" names, which are never copied, are not counted.
    void progressLinesNameTheirFile() {
        TempDir data;
        data.write("src/a.txt", "a");
        data.write("src/~lock.tmp", "~");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview5", testing::folderEntries({data.path("src/")})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        const Run r = run({"--copy-now", "--progress"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("[  0%] Copying 1 of 1: a.txt\n"), qPrintable(r.err));
        for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(!line.startsWith('[') || !line.endsWith(": "), qPrintable(r.err));
    }

    void planAndCopyNowWithoutAWindow() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        store(testing::storeText({{"Listview1", testing::fileEntries({src})},
                                  {"Listview2", testing::destinationEntries(
                                                    {data.path("dst/"), data.path("missing/")})}}));
        const QDateTime stored = QFileInfo(configFile()).lastModified();

        Run r = run({"--plan"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, src + " will be copied to " + data.path("dst/a.txt") + "\n" + src +
                            " will be copied to " + data.path("missing/a.txt") + "\n");

        QFile::remove(home_.path("temp/Replicanto.txt"));
        r = run({"--copy-now"});
        QCOMPARE(r.code, 1);
        QCOMPARE(TempDir::read(data.path("dst/a.txt")), QByteArray("a"));
        QVERIFY2(r.err.contains("not copied: " + src + " to " + data.path("missing/a.txt") +
                                ": destination folder missing"),
                 qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 2); // one line per copy not made, one summary
        const QByteArray log = TempDir::read(home_.path("temp/Replicanto.txt"));
        QCOMPARE(log.count("\r\n"), 2);

        QFile::remove(data.path("missing"));
        data.mkdir("missing");
        QCOMPARE(run({"--copy-now"}).code, 0);
        // Neither form writes to the settings store.
        QCOMPARE(QFileInfo(configFile()).lastModified(), stored);
    }

    // With nothing to copy because of the store, neither form may look like a good run.
    void nothingToCopy_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("why");
        QTest::newRow("no store") << "missing"
                                  << "does not exist";
        QTest::newRow("store is a folder") << "folder"
                                           << "";
        QTest::newRow("no sources") << "[General]\nListview2=/d/;\n"
                                    << "no source";
        QTest::newRow("no destinations")
            << "[General]\nListview1=/s/a.txt||MySeparator123||Is File;\n"
            << "no destination";
        QTest::newRow("only blank entries") << "[General]\nListview1=\" ; ;\"\nListview2=/d/;\n"
                                            << "no source";
    }
    void nothingToCopy() {
        QFETCH(QString, layout);
        QFETCH(QString, why);
        QFile::remove(configFile());
        QDir(configFile()).removeRecursively();
        QFile::remove(home_.path("temp/Replicanto.txt"));
        if (layout == "folder")
            home_.mkdir("config/Quillmere/Replicanto.conf");
        else if (layout != "missing")
            store(layout.toUtf8());
        for (const QString& form : {QStringLiteral("--copy-now"), QStringLiteral("--plan")}) {
            const Run r = run({form});
            QCOMPARE(r.code, 3);
            QVERIFY2(r.err.contains(configFile()) && r.err.contains(why), qPrintable(r.err));
            QCOMPARE(r.out, QString());
        }
        QVERIFY(!QFileInfo::exists(home_.path("temp/Replicanto.txt")));
        QDir(configFile()).removeRecursively();
        QVERIFY(layout != "missing" || !QFileInfo::exists(configFile()));
    }

    // A source that is gone (an unmounted drive) or cannot be copied is a copy not made.
    void sourcesThatCannotBeCopiedFailTheRun() {
        TempDir data;
        data.mkdir("dst");
        const QString pipe = data.path("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        store(
            testing::storeText({{"Listview1", testing::fileEntries({data.path("gone.txt"), pipe})},
                                {"Listview5", testing::folderEntries({data.path("unmounted/")})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        QFile::remove(home_.path("temp/Replicanto.txt"));
        const Run r = run({"--copy-now"});
        QCOMPARE(r.code, 1);
        const QStringList log =
            QString::fromLocal8Bit(TempDir::read(home_.path("temp/Replicanto.txt")))
                .split("\r\n", Qt::SkipEmptyParts);
        // Each line and each stderr line says where the copy was going.
        const QList<QStringList> expected{{data.path("gone.txt"), " file was not copied to ",
                                           data.path("dst/gone.txt"), "source file missing"},
                                          {pipe, " file was not copied to ", data.path("dst/pipe"),
                                           "source is not a regular file"},
                                          {data.path("unmounted"), " folder was not copied to ",
                                           data.path("dst"), "source folder missing"}};
        QCOMPARE(log.size(), expected.size());
        for (qsizetype i = 0; i < log.size(); ++i) {
            const QStringList& e = expected[i];
            QVERIFY2(log[i].startsWith(e[0] + e[1] + e[2] + " at ") && log[i].endsWith(": " + e[3]),
                     qPrintable(log[i]));
            QVERIFY2(r.err.contains("not copied: " + e[0] + " to " + e[2] + ": " + e[3] + "\n"),
                     qPrintable(r.err));
        }
        QVERIFY2(r.err.contains("0 copied, 3 not copied"), qPrintable(r.err));
    }

    // Lost history lines fail the run and are said once, with the log's path and the reason;
    // the copies themselves are still made.
    void historyThatCannotBeWrittenFailsTheRun() {
        TempDir data;
        const QString a = data.write("src/a.txt", "a");
        const QString b = data.write("src/b.txt", "b");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview1", testing::fileEntries({a, b})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        const QString log = home_.path("temp/Replicanto.txt");
        QFile::remove(log);
        home_.mkdir("temp/Replicanto.txt");
        const Run r = run({"--copy-now"});
        QDir(log).removeRecursively();
        QCOMPARE(r.code, 1);
        QCOMPARE(TempDir::read(data.path("dst/b.txt")), QByteArray("b"));
        QCOMPARE(r.err.count(log), 2); // once when it happened, once in the summary
        QVERIFY2(r.err.contains("history lines are being lost") &&
                     r.err.contains("2 copied, 0 not"),
                 qPrintable(r.err));
    }

    void planOutputThatCannotBeWritten() {
        TempDir data;
        store(QStringLiteral("[General]\nListview1=/s/a.txt||MySeparator123||Is File;\n"
                             "Listview2=/d/;\n")
                  .toUtf8());
        const Run r = run({"--plan"}, "/dev/full");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("could not be written"), qPrintable(r.err));
    }

    // A name with a line feed stays one plan line and one log line, and forges neither.
    void controlCharactersStayOnTheirLine() {
        TempDir data;
        const QString odd = data.write("src/a\nb will be copied to /etc/x.txt", "x");
        data.mkdir("dst");
        QString ini = QStringLiteral("[General]\nListview1=\"%1||MySeparator123||Is File;\"\n"
                                     "Listview2=\"%2;\"\n")
                          .arg(QString(odd).replace("\n", "\\n"), data.path("dst/"));
        store(ini.toUtf8());
        Run r = run({"--plan"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count('\n'), 1);
        QVERIFY2(r.out.startsWith(data.path("src/a\\nb will be")), qPrintable(r.out));
        QFile::remove(home_.path("temp/Replicanto.txt"));
        r = run({"--copy-now"});
        QCOMPARE(r.code, 0);
        const QByteArray log = TempDir::read(home_.path("temp/Replicanto.txt"));
        QCOMPARE(log.count('\n'), 1);
        QVERIFY2(log.startsWith(QFile::encodeName(data.path("src/a\\nb will be"))),
                 log.constData());
    }

    // A reader that goes away (`| head`) does not end the run midway: every copy is made and
    // logged, and the exit code tells of the copies.
    void closedOutputPipeDoesNotStopTheRun() {
        TempDir data;
        for (int i = 0; i < 300; ++i)
            data.write(QStringLiteral("src/f%1.txt").arg(i), "x");
        data.mkdir("dst");
        store(
            testing::storeText({{"Listview1", testing::fileEntries({data.path("gone.txt")})},
                                {"Listview5", testing::folderEntries({data.path("src/")})},
                                {"Listview2", testing::destinationEntries({data.path("dst/")})}}));
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home_.path("config"));
        env.insert("TEMP", home_.mkdir("temp"));
        env.remove("DISPLAY");
        shell.setProcessEnvironment(env);
        shell.start(
            "/bin/bash",
            {"-c", QStringLiteral("'%1' --copy-now --progress 2>&1 | head -c 10 >/dev/null; "
                                  "echo ${PIPESTATUS[0]}")
                       .arg(QStringLiteral(REPLICANTO_BINARY))});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("1")); // gone.txt
        QCOMPARE(TempDir::entries(data.path("dst")).size(), 300);
    }

    // A store of absurd size is not read at all; pieces without their kind are told of ten at
    // a time, then counted.
    void oversizedAndBrokenStores() {
        TempDir data;
        QString pieces;
        for (int i = 0; i < 25; ++i)
            pieces += QStringLiteral("/s/no-kind-%1;").arg(i);
        store(QStringLiteral("[General]\nListview1=\"%1\"\nListview2=/d/;\n").arg(pieces).toUtf8());
        Run r = run({"--plan"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err.count("stored entry without its kind"), 10);
        QVERIFY2(r.err.contains("15 more stored entries without their kind"), qPrintable(r.err));

        QFile big(configFile());
        QVERIFY(big.resize(qint64(65) << 20));
        r = run({"--plan"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains("larger than any settings file"), qPrintable(r.err));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
