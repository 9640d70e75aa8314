/*
 * Tests how app::dataFolder chooses the folder that holds the optional shipped files: the folder
 * at the installed path relative to the program's folder when that is an existing folder, and
 * otherwise the program's folder. A table-driven test builds each layout in a temporary directory
 * and compares the choice. Two more tests run on the real build tree and install root, whose paths
 * come from compile definitions. Both then use verifyShippedFilesIn, which checks each shipped
 * file and loads the samples through SampleButton.
 */
#include "app/data_folder.h"
#include "app/samples.h"
#include "lists/pane_model.h"
#include "platform/fake_launcher.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "platform/launcher.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using testing::TempDir;

namespace {

// Loads the samples the way the sample button does, from a data folder, and answers Yes to
// opening their folder.
struct SampleButton {
    // Each fake is a plain member, so a test can read what the loading did through it afterwards,
    // as with launcher.opened.
    platform::FakeSettings settings;
    platform::FakePrompts prompts;
    platform::FakeLauncher launcher;
    lists::PaneModel pane{"1. Source File(s):", true};

    // The snapshot is taken before the files are loaded, in the order the sample button uses.
    explicit SampleButton(const QString& folder) {
        app::TakeSampleSnapshot(settings, folder);
        // One queued Yes answers the open-the-folder question, so the launcher should open exactly
        // one location.
        prompts.yesNoAnswers = {true};
        app::LoadSampleFiles(pane, settings, prompts, launcher, folder, "Replicanto");
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& e : pane.pane().entries)
            out << e.text;
        return out;
    }
};

// The sample files and the example list file as the build lays them out.
const QStringList kShipped = {"Samples/sample1/meeting-notes.txt",
                              "Samples/sample1/shopping-list.txt", "Samples/sample2/budget.csv",
                              "Samples/sample2/sunrise.svg", "Question Mark Button/sample.txt"};

void verifyShippedFilesIn(const QString& folder) {
    for (const QString& file : kShipped)
        QVERIFY2(QFileInfo(QDir(folder).filePath(file)).isFile(), qPrintable(folder + '/' + file));
    const SampleButton button(folder);
    QStringList samples = button.texts();
    // Sorted so that only which files were loaded is compared, not the order the loader lists them
    // in.
    samples.sort();
    QCOMPARE(samples, (QStringList{folder + "/Samples/sample1/meeting-notes.txt",
                                   folder + "/Samples/sample1/shopping-list.txt",
                                   folder + "/Samples/sample2/budget.csv",
                                   folder + "/Samples/sample2/sunrise.svg"}));
    QCOMPARE(button.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder + "/Samples")});
}

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picksTheFolder_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("expected");
        // The built program has no share/replicanto beside it, so the program's own folder is
        // chosen even though Samples sits there.
        QTest::newRow("build tree")
            << QStringList{"build/Samples/sample1"} << QStringList{} << "build"
            << "../share/replicanto"
            << "build";
        QTest::newRow("installed")
            << QStringList{"usr/bin", "usr/share/replicanto/Samples"} << QStringList{} << "usr/bin"
            << "../share/replicanto"
            << "usr/share/replicanto";
        // usr/share exists but usr/share/replicanto does not, so the choice falls back to the
        // program folder.
        QTest::newRow("installed, data folder removed")
            << QStringList{"usr/bin", "usr/share"} << QStringList{} << "usr/bin"
            << "../share/replicanto"
            << "usr/bin";
        // usr/share/replicanto exists as a file, not a folder, so it is passed over.
        QTest::newRow("a file where the data folder belongs")
            << QStringList{"usr/bin"} << QStringList{"usr/share/replicanto"} << "usr/bin"
            << "../share/replicanto"
            << "usr/bin";
        // opt/q/data holds no Samples, yet it is chosen: only the folder itself has to exist.
        QTest::newRow("another layout")
            << QStringList{"opt/q/libexec", "opt/q/data"} << QStringList{} << "opt/q/libexec"
            << "../data"
            << "opt/q/data";
        // An empty installed path means the program folder is used, even when usr/share/replicanto
        // exists.
        QTest::newRow("no installed layout")
            << QStringList{"usr/bin", "usr/share/replicanto"} << QStringList{} << "usr/bin"
            << ""
            << "usr/bin";
    }
    void picksTheFolder() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, program);
        QFETCH(QString, installed);
        QFETCH(QString, expected);
        TempDir root;
        for (const QString& folder : folders)
            root.mkdir(folder);
        for (const QString& file : files)
            root.write(file, "x");
        // The program folder is absolute under the temporary root, while installed stays relative
        // to it.
        QCOMPARE(app::dataFolder(root.path(program), installed), root.path(expected));
    }

    // The build copies the optional files beside the program, and the program finds them there.
    void theBuildTreeKeepsThemBesideTheProgram() {
        const QString program = QFileInfo(QStringLiteral(REPLICANTO_BINARY)).absolutePath();
        // Called without an installed path, unlike the table rows.
        QCOMPARE(app::dataFolder(program), program);
        verifyShippedFilesIn(program);
    }

    // An install puts them in its data folder, and the installed program finds them from bin/.
    void anInstallKeepsThemInItsDataFolder() {
        const QString root = QStringLiteral(REPLICANTO_INSTALL_ROOT);
        const QString bin = root + QStringLiteral(REPLICANTO_FULL_BINDIR);
        const QString data = root + QStringLiteral(REPLICANTO_FULL_DATADIR) + "/replicanto";
        QVERIFY2(QFileInfo(bin + "/replicanto").isExecutable(), qPrintable(bin));
        // With no Samples beside the installed binary, finding the files in the data folder shows
        // they came from there.
        QVERIFY(!QFileInfo::exists(bin + "/Samples"));
        QCOMPARE(app::dataFolder(bin), data);
        verifyShippedFilesIn(data);
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
