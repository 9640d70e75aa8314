/*
 * Checks the sample-file helpers: ScrambleText and UnscrambleText with the key "marigold",
 * TakeSampleSnapshot, which stores the scrambled list of sample files under the "Snapshot"
 * setting, and LoadSampleFiles, which adds the recorded files to a pane and then asks whether to
 * open the Samples folder. Samples gathers a temporary program folder, fake settings, prompts and
 * launcher, and a source pane, so each test can take a snapshot, change the folder and then load.
 * The last test runs the same steps through the form: its start-up records the snapshot, and a
 * button loads it.
 */
#include "app/samples.h"
#include "lists/pane_model.h"
#include "platform/fake_launcher.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "platform/launcher.h"
#include "tests/app/form_fixture.h"

#include <QPushButton>
#include <QTest>

using testing::TempDir;

namespace {

struct Samples {
    TempDir program;
    platform::FakeSettings settings;
    platform::FakePrompts prompts;
    platform::FakeLauncher launcher;
    lists::PaneModel pane{"1. Source File(s):", true};

    Samples() {
        program.write("Samples/sample1/a.txt", "a");
        program.write("Samples/sample1/b.txt", "b");
        program.write("Samples/sample2/c.svg", "<svg/>");
        program.write("Samples/sample2/sub/deep.txt", "not a sample");
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& e : pane.pane().entries)
            out << e.text;
        return out;
    }
    void load() {
        app::LoadSampleFiles(pane, settings, prompts, launcher, program.path(), "Replicanto");
    }
};

} // namespace

class TestSamples : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scramblingRoundTrips_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "/opt/replicanto/Samples/sample1/a.txt|/b";
        QTest::newRow("non-ascii") << QString::fromUtf8("/home/j\xc3\xbcrgen/\xe6\x96\x87.txt");
        QTest::newRow("every byte") << QString::fromLatin1([] {
            QByteArray all;
            for (int c = 1; c < 128; ++c)
                all += char(c);
            return all;
        }());
        QTest::newRow("empty") << "";
    }
    void scramblingRoundTrips() {
        QFETCH(QString, text);
        const QString scrambled = app::ScrambleText(text, "marigold");
        QCOMPARE(app::UnscrambleText(scrambled, "marigold"), text);
        // Empty text may scramble to itself, so the inequality is checked only for non-empty text.
        if (!text.isEmpty())
            QVERIFY(scrambled != text);
        QVERIFY(!scrambled.contains(QChar(0)));
    }

    void scrambleIsByteAddition() {
        // 'a' (97) + 'm' (109) = 206; '~' (126) + 'a' (97) = 223.
        QCOMPARE(app::ScrambleText("a~", "ma"), QString::fromLatin1("\xce\xdf"));
        // Past 255 it wraps by 255: the bytes of "é" (195, 169) + 'm' give 49 and 23.
        QCOMPARE(app::ScrambleText(QString::fromUtf8("\xc3\xa9"), "m"),
                 QString::fromLatin1("\x31\x17"));
    }

    void snapshotAndLoad() {
        Samples s;
        app::TakeSampleSnapshot(s.settings, s.program.path());
        const QString list = app::UnscrambleText(s.settings.values["Snapshot"], "marigold");
        QCOMPARE(list, s.program.path("Samples/sample1/a.txt") + "|" +
                           s.program.path("Samples/sample1/b.txt") + "|" +
                           s.program.path("Samples/sample2/c.svg"));

        // After the snapshot, new.txt is added and b.txt removed: the load picks up neither, so it
        // goes by the recorded list, and only files that still exist get in.
        s.program.write("Samples/sample1/new.txt", "came later");
        QFile::remove(s.program.path("Samples/sample1/b.txt"));
        // A.TXT differs from a recorded file only in case; both end up in the pane, so the
        // duplicate check compares paths with case.
        s.pane.append({{s.program.path("Samples/sample1/A.TXT"), ""}});
        // The one yes answer is why the launcher opens the Samples folder once.
        s.prompts.yesNoAnswers = {true};
        s.load();
        QCOMPARE(s.texts(), (QStringList{s.program.path("Samples/sample1/A.TXT"),
                                         s.program.path("Samples/sample1/a.txt"),
                                         s.program.path("Samples/sample2/c.svg")}));
        QCOMPARE(s.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(s.program.path("Samples"))});
        s.load(); // nothing twice, the question all the same
        QCOMPARE(s.pane.rowCount(), 3);
        QCOMPARE(s.prompts.asked.size(), 2);
        QVERIFY(
            s.prompts.asked[1].text.startsWith("Would you like this software to open the folder"));
    }

    // With no snapshot stored, loading adds nothing but still asks its question; a snapshot of a
    // program folder without Samples stores an empty value.
    void nothingRecorded() {
        Samples s;
        s.load();
        QCOMPARE(s.pane.rowCount(), 0);
        QCOMPARE(s.prompts.asked.size(), 1);
        TempDir empty;
        app::TakeSampleSnapshot(s.settings, empty.path());
        QCOMPARE(s.settings.values["Snapshot"], "");
    }

    void startUpRecordsOnceAndTheButtonLoads() {
        testing::isolatedEnvironment();
        testing::FormFixture f({{"Listview2", "/backup/one/;/backup/two/;"}});
        f.programFolder.write("Samples/sample2/x.txt", "x");
        app::Form1& form = f.load();
        const QString recorded = f.store->ReadSetting("Snapshot");
        QVERIFY(!recorded.isEmpty());
        f.programFolder.write("Samples/sample2/y.txt", "y");
        // y.txt was written after the first start-up, so the unchanged setting shows a second
        // startUp does not take the list again, and the button later loads only x.txt.
        form.startUp(); // the list is taken once
        QCOMPARE(f.store->ReadSetting("Snapshot"), recorded);
        QCOMPARE(form.lists().plan().size(), 0);
        f.child<QPushButton>("PushButton14")->click();
        QCOMPARE(form.lists().files().rowCount(), 1);
        // The Summary shows the sample going to both destinations.
        QCOMPARE(form.lists().plan().size(), 2);
        QVERIFY(form.lists().summaryText().contains(f.programFolder.path("Samples/sample2/x.txt") +
                                                    " will be copied to /backup/two/x.txt"));
    }
};

QTEST_MAIN(TestSamples)
#include "tst_samples.moc"
