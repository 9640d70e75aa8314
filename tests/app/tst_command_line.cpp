/*
 * Runs the built program as a child process the way a timer job would: no display, with the
 * settings store and temporary folder pointed into a scratch home. Each check writes a settings
 * file with store(), calls run() with command-line arguments, and then looks at the exit code, the
 * two output streams, the history log and the settings file's modification time.
 */
#include "tests/support/temp_dir.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using testing::TempDir;

namespace {

// Exit code and both output streams, read from the local 8-bit encoding.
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

    Run run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program's settings file then lies at configFile(), and its history log lands under
        // home_/temp.
        env.insert("XDG_CONFIG_HOME", home_.path("config"));
        env.insert("TEMP", home_.mkdir("temp"));
        // With these three removed the program has no display to open, so any code path that needs
        // one fails here.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(REPLICANTO_BINARY), args);
        // If the program has not finished within 60 seconds, qFatal aborts the whole test run.
        if (!p.waitForFinished(60000))
            qFatal("replicanto did not finish");
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private Q_SLOTS:
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("version") << QStringList{"--version"} << 0;
        // An unknown option, or two actions given together, exits with 2; usage() only asks that
        // some text appears on either stream.
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2;
        QTest::newRow("two at once") << QStringList{"--plan", "--copy-now"} << 2;
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY(!(r.out + r.err).isEmpty());
    }

    void planAndCopyNowWithoutAWindow() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        // One file entry and two destinations, the second of which does not exist.
        store(QStringLiteral("[General]\nListview1=\"%1||MySeparator123||Is File;\"\n"
                             "Listview2=\"%2;%3;\"\n")
                  .arg(src, data.path("dst/"), data.path("missing/"))
                  .toUtf8());
        const QDateTime stored = QFileInfo(configFile()).lastModified();

        Run r = run({"--plan"});
        QCOMPARE(r.code, 0);
        // The plan names a copy for every destination, including the one whose folder is missing.
        QCOMPARE(r.out, src + " will be copied to " + data.path("dst/a.txt") + "\n" + src +
                            " will be copied to " + data.path("missing/a.txt") + "\n");

        r = run({"--copy-now"});
        // Exit code 1 means at least one copy was not made, while the destination that exists
        // still gets the file.
        QCOMPARE(r.code, 1);
        QCOMPARE(TempDir::read(data.path("dst/a.txt")), QByteArray("a"));
        QVERIFY2(r.err.contains("not copied: " + src + ": destination folder missing"),
                 qPrintable(r.err));
        // The history log likewise gets two CRLF-ended lines: one copy made and one not.
        QCOMPARE(r.err.count('\n'), 2); // one line per copy not made, one summary
        const QByteArray log = TempDir::read(home_.path("temp/Replicanto.txt"));
        QCOMPARE(log.count("\r\n"), 2);

        QFile::remove(data.path("missing"));
        data.mkdir("missing");
        // Once the folder exists, every copy is made and the exit code is 0.
        QCOMPARE(run({"--copy-now"}).code, 0);
        // Neither form writes to the settings store.
        QCOMPARE(QFileInfo(configFile()).lastModified(), stored);
    }

    // With no settings file, --copy-now has nothing to do, exits with 0 and creates no file, and
    // --plan prints nothing.
    void emptyStoreIsAnEmptyPlan() {
        QFile::remove(configFile());
        const Run r = run({"--copy-now"});
        QCOMPARE(r.code, 0);
        QVERIFY(!QFileInfo::exists(configFile()));
        QCOMPARE(run({"--plan"}).out, QString());
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
