/*
 * Tests the list area's adding buttons and its drag-and-drop handling. The Adding fixture builds a
 * ListsArea and its AddingButtons in one window over fake prompts, launcher and settings, with a
 * temporary data folder. Each click takes the next queued answer from the fake prompts; with none
 * left the prompt counts as cancelled. The fixture also counts how deeply busy calls nest,
 * collects the descriptions of reported errors and counts planRebuilt signals. Buttons are found
 * by object name, and the pane entries are read back as texts and kinds.
 */
#include "lists/adding_buttons.h"
#include "lists/drops.h"
#include "lists/lists_area.h"
#include "lists/report_steps.h"
#include "platform/fake_launcher.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "platform/launcher.h"
#include "tests/support/temp_dir.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/wait.h>
#endif

using testing::TempDir;

namespace {

// The list area of a window with its adding buttons, on fakes.
struct Adding {
    TempDir data;
    QWidget window;
    platform::FakePrompts prompts;
    platform::FakeLauncher launcher;
    platform::FakeSettings settings;
    // Raised by the begin-busy callback and lowered by the end-busy one; a test expects it back at
    // zero once a click returns.
    int busyDepth = 0;
    // Highest depth seen; 1 means the busy calls were not nested.
    int maxBusy = 0;
    QStringList errors;
    // The area reads the busy state through this callback.
    lists::ListsArea area{&window, [this] { return busyDepth > 0; }, QCursor()};
    lists::AddingButtons adding{
        &window,
        {area, prompts, launcher, settings, data.path(), [] { return QString("Replicanto"); },
         [this] { maxBusy = std::max(maxBusy, ++busyDepth); }, [this] { --busyDepth; }, [] {},
         [this](const core::AppError& e) {
             // Errors reach the test only through this callback; messages shown to the user go
             // through the fake prompts instead.
             errors << e.description;
         }}};
    // Counts planRebuilt, which the tests compare against how many clicks should rebuild the plan.
    QSignalSpy rebuilt{&area, &lists::ListsArea::planRebuilt};

    // Looks the button up by its object name among the window's children.
    void click(const char* name) { window.findChild<QPushButton*>(QLatin1String(name))->click(); }
    QStringList texts(lists::PaneModel& m) const {
        QStringList out;
        for (const auto& e : m.pane().entries)
            out << e.text;
        return out;
    }
    QStringList kinds(lists::PaneModel& m) const {
        QStringList out;
        for (const auto& e : m.pane().entries)
            out << e.kind;
        return out;
    }
};

} // namespace

class TestAdding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addFiles() {
        Adding a;
        const QString one = a.data.write("one.txt", "1");
        const QString two = a.data.write("two.txt", "2");
        // No file answer is queued, so the dialog counts as cancelled. The plan is not rebuilt in
        // that case, and the dialog's title is still recorded.
        a.click("PushButton1"); // cancelled
        QCOMPARE(a.rebuilt.count(), 0);
        QCOMPARE(a.prompts.asked.last().title, "Add File(s) - Hold Ctrl to select multiple files");

        // A missing file among the chosen ones is reported with the bad-characters message. The
        // files on either side of it are still added, in their order.
        a.prompts.fileAnswers = {{one, a.data.path("gone.txt"), two}};
        a.click("PushButton1");
        QCOMPARE(a.texts(a.area.files()), (QStringList{one, two}));
        QCOMPARE(a.kinds(a.area.files()), (QStringList{"Is File", "Is File"}));
        QCOMPARE(a.prompts.messages(),
                 QStringList{a.data.path("gone.txt") +
                             "\n\nwas not added because it has bad characters in the filename."});
        QCOMPARE(a.rebuilt.count(), 1);
    }

    // Of the six files, three are taken. b.doc does not match the txt extension, ~lock.txt starts
    // with a tilde, and .hidden.txt is hidden but writable. sub/.kept.txt is taken because it is
    // read-only. The added paths come out in path order.
    void addAllFilesInFolder() {
        Adding a;
        a.data.write("tree/a.txt", "a");
        a.data.write("tree/b.doc", "b");
        a.data.write("tree/~lock.txt", "~");
        a.data.write("tree/.hidden.txt", "hidden + archive: left out");
        a.data.write("tree/sub/c.txt", "c");
        a.data.write("tree/sub/.kept.txt", "hidden + archive + read-only: taken");
        QVERIFY(QFile::setPermissions(a.data.path("tree/sub/.kept.txt"), QFile::ReadOwner));
        a.prompts.inputAnswers = {QString("txt")};
        a.prompts.folderAnswers = {a.data.path("tree")};
        a.click("PushButton4");
        QCOMPARE(a.texts(a.area.files()),
                 (QStringList{a.data.path("tree/a.txt"), a.data.path("tree/sub/.kept.txt"),
                              a.data.path("tree/sub/c.txt")}));
        // Files added from a folder carry an empty kind, unlike those from the file dialog.
        QCOMPARE(a.kinds(a.area.files()), (QStringList{"", "", ""}));
        QCOMPARE(a.settings.values["Extension"], "txt");
        QCOMPARE(a.settings.values["LastFolder"], a.data.path("tree"));
        QCOMPARE(a.maxBusy, 1);
        QCOMPARE(a.busyDepth, 0);
        // The fake records an input prompt as its text, a '|', and the default answer, here '*'.
        QCOMPARE(a.prompts.asked[0].text,
                 "Enter file extension to load:\n\n(* for all files, txt for all txt files, doc "
                 "for all doc files, etc.)|*");

        // The next prompt starts from the last answer and folder; cancelling adds nothing.
        a.click("PushButton4");
        // No input answer is queued, so this prompt is cancelled. Its default is now the last
        // extension given.
        QCOMPARE(a.prompts.asked.last().text.section('|', 1), "txt");
        // This time the extension is given but the folder dialog is cancelled, and it opened at
        // the stored LastFolder.
        a.prompts.inputAnswers = {QString("*")};
        a.click("PushButton4");
        QCOMPARE(a.prompts.asked.last().text, a.data.path("tree"));
        QCOMPARE(a.area.files().rowCount(), 3);
        QCOMPARE(a.settings.values["LastFolder"], a.data.path("tree"));
        // One rebuild per click, including both cancelled ones.
        QCOMPARE(a.rebuilt.count(), 3);
    }

    void loadListFiles() {
        Adding a;
        // The blank line inside is kept as an empty entry, while the CRLF after the last line adds
        // none.
        const QString list = a.data.write("list.txt", "/mnt/b\r\n\r\n/mnt/c/\r\n");
        a.prompts.fileAnswers = {{list}};
        // This button loads into the destinations pane.
        a.click("PushButton10");
        QCOMPARE(a.texts(a.area.destinations()), (QStringList{"/mnt/b", "", "/mnt/c/"}));
        // Called directly, addListFile gives each entry the kind passed in.
        a.adding.addListFile(a.area.files(), list, "Is File");
        QCOMPARE(a.kinds(a.area.files()), (QStringList(3, "Is File")));
        // With no file answer left, the dialog is cancelled.
        a.click("PushButton8"); // cancelled: loads nothing
        QCOMPARE(a.area.files().rowCount(), 3);
    }

    // Every Linux editor ends the last line with a line feed; that adds no blank entry (which
    // as a destination would copy each file onto itself). Blank lines inside still count.
    void listFilesFromLinuxEditors_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("line feeds")
            << QByteArray("/mnt/b\n/mnt/c\n") << QStringList{"/mnt/b", "/mnt/c"};
        QTest::newRow("a blank line inside")
            << QByteArray("/mnt/b\n\n/mnt/c\n") << QStringList{"/mnt/b", "", "/mnt/c"};
        QTest::newRow("no line feed at the end")
            << QByteArray("/mnt/b\n/mnt/c") << QStringList{"/mnt/b", "/mnt/c"};
    }
    void listFilesFromLinuxEditors() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, entries);
        Adding a;
        // One source file, so the plan should have one row per destination entry.
        a.area.files().append({{a.data.write("a.txt", "a"), "Is File"}});
        a.prompts.fileAnswers = {{a.data.write("list.txt", content)}};
        a.click("PushButton10");
        QCOMPARE(a.texts(a.area.destinations()), entries);
        // A trailing blank entry would add a plan row copying the file onto itself.
        QCOMPARE(a.area.plan().size(), entries.size());
    }

    // A list file with a line that is no path of a text file is refused whole, naming the line:
    // nothing of it is added.
    void listFilesThatAreNotText_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        // The explicit length keeps the bytes after the NUL, where a C-string constructor would
        // stop.
        QTest::newRow("a NUL") << QByteArray("/X/a.txt\n/X/real.txt\0hidden\n", 27)
                               << "its line 2 holds a NUL byte";
        // The literal is split so that the letters after \x7f are not read as more hex digits of
        // that escape; the length keeps the embedded zero byte.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\n\x03\x00\x3e",
                                              11)
                                << "its line 1 holds control characters";
        // A lone 0xE9 byte is not valid UTF-8, so this row's message holds where the system
        // encoding is UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("/X/a.txt\r\n/X/caf\xe9.txt\r\n")
                                   << "its line 2 is not text in this system's encoding";
    }
    void listFilesThatAreNotText() {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        Adding a;
        const QString list = a.data.write("list.txt", content);
        a.prompts.fileAnswers = {{list}};
        a.click("PushButton8");
        // The file is refused whole, so its valid first line is not added either.
        QCOMPARE(a.area.files().rowCount(), 0);
        // The refusal is reported once, through the error callback.
        QCOMPARE(a.errors.size(), 1);
        QVERIFY2(a.errors[0].contains(list + " was not loaded: " + said +
                                      ". A list file is a "
                                      "plain text file"),
                 qPrintable(a.errors[0]));
    }

    // The example list file that ships beside the program.
    void ourExampleListFileHasNoBlankEntry() {
        Adding a;
        // The path comes from a compile definition.
        a.prompts.fileAnswers = {{QStringLiteral(REPLICANTO_EXAMPLE_LIST)}};
        a.click("PushButton8");
        QCOMPARE(a.texts(a.area.files()),
                 (QStringList{"/home/user/test/peter.jpg", "/home/user/test/peter.avi",
                              "/home/user/test/report.xls"}));
        QVERIFY(a.errors.isEmpty());
    }

    // A list file that is not there is told as such, and the other chosen files still load; a
    // name the file system cannot take gets the bad-path message.
    void missingAndBadListFiles() {
        Adding a;
        const QString list = a.data.write("list.txt", "/mnt/b\n");
        const QString missing = a.data.path("missing.txt");
        // A lone UTF-16 surrogate cannot be encoded into a file name.
        const QString bad = a.data.path("bad") + QChar(0xd800) + ".txt";
        // One answer per click: the missing file alone, the missing file and then the real list,
        // then the bad name.
        a.prompts.fileAnswers = {{missing}, {missing, list}, {bad}};
        a.click("PushButton8");
        // Even with nothing loaded, the click rebuilds the plan.
        QCOMPARE(a.prompts.messages(), QStringList{"File not found"});
        QCOMPARE(a.area.files().rowCount(), 0);
        QCOMPARE(a.rebuilt.count(), 1);
        a.click("PushButton8");
        QCOMPARE(a.prompts.messages(), (QStringList{"File not found", "File not found"}));
        // The missing file is reported and the list after it is still loaded.
        QCOMPARE(a.texts(a.area.files()), QStringList{"/mnt/b"});
        a.click("PushButton8");
        QCOMPARE(a.prompts.messages().last(),
                 bad + "\n\nwas not added because it has bad characters in the filename.");
        QCOMPARE(a.rebuilt.count(), 3);
        // None of these go through the error callback; they are shown as messages.
        QVERIFY(a.errors.isEmpty());
    }

    // Only a regular file is read as a list. A pipe must not hold the window until something
    // writes to it: here a writer stands ready, so reading it would succeed, and must not.
    void listFilesThatAreNotFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
#ifndef Q_OS_WIN // named pipes in folders and /dev/null are Linux's
        QTest::newRow("pipe") << "pipe"
                              << "a pipe";
        QTest::newRow("device") << "device"
                                << "a device";
#endif
        QTest::newRow("folder") << "folder"
                                << "a folder";
    }
    void listFilesThatAreNotFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        Adding a;
        // /dev/null is the device case, and the folder and pipe cases replace it.
        QString path = "/dev/null";
        // Unused where the pipe branch is compiled out.
        [[maybe_unused]] pid_t writer = -1; // a pipe's writer, where there are pipes
        if (kind == "folder") {
            path = a.data.mkdir("lists");
        }
#ifndef Q_OS_WIN
        else if (kind == "pipe") {
            path = a.data.path("pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // The child opens the pipe for writing, which waits until a reader opens it. It then
            // writes one path, so reading the pipe would have succeeded.
            writer = ::fork();
            if (writer == 0) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
                if (fd >= 0 && ::write(fd, "/from/a/pipe\n", 13) == 13)
                    ::close(fd);
                ::_exit(0);
            }
            QVERIFY(writer > 0);
        }
#endif
        a.prompts.fileAnswers = {{path}};
        a.click("PushButton8");
#ifndef Q_OS_WIN
        // The list is refused without opening the pipe, so the child may still be waiting in open.
        // Killing and reaping it leaves no stray process.
        if (writer > 0) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        }
#endif
        QCOMPARE(a.area.files().rowCount(), 0);
        // The message names the path and what it is instead of a regular file.
        QCOMPARE(a.errors, QStringList{path + " was not loaded: it is " + what +
                                       ", not a text file of paths. A list file is a plain text "
                                       "file with one full path on each line."});
        // A refused list still rebuilds the plan once.
        QCOMPARE(a.rebuilt.count(), 1);
    }

    void addFolders() {
        Adding a;
        a.data.mkdir("src/A/A1");
        a.data.mkdir("src/B");
        // The first folder dialog starts at this stored value.
        a.settings.values["LastFolderDot"] = "/start";
        // Four answers for the four clicks in order. The first button is clicked twice, with src
        // and then /.
        a.prompts.folderAnswers = {a.data.path("src"), "/", a.data.path("src"), a.data.path("src")};
        a.click("PushButton15");
        a.click("PushButton15");
        a.click("PushButton21");
        a.click("PushButton5");
        QCOMPARE(a.prompts.asked[0].text, "/start");
        const QString s = a.data.path("src");
        QCOMPARE(a.texts(a.area.folders()),
                 (QStringList{s + "/", "/", s + "/", s + "/A/", s + "/B/", s + "/A/A1/"}));
        QCOMPARE(a.kinds(a.area.folders()), QStringList(6, "Is Folder"));
        QCOMPARE(a.texts(a.area.destinations()),
                 (QStringList{s + "/", s + "/A/", s + "/B/", s + "/A/A1/"}));
        // The destination button adds the same folder tree with an empty kind, while the source
        // folders carry "Is Folder".
        QCOMPARE(a.kinds(a.area.destinations()), QStringList(4, ""));
        a.click("PushButton3"); // cancelled: nothing added, plan rebuilt
        QCOMPARE(a.area.destinations().rowCount(), 4);
        // Four clicks that added entries plus the cancelled one, which still rebuilds.
        QCOMPARE(a.rebuilt.count(), 5);
    }

    void helpButtons() {
        Adding a;
        a.click("PushButton19");
        a.prompts.yesNoAnswers = {true};
        // The one Yes answer lets this button open the example list through the launcher.
        a.click("PushButton18");
        QVERIFY(a.prompts.messages()[0].startsWith("You can leave Source Folder(s) empty"));
        QVERIFY(a.prompts.messages()[1].startsWith(
            "The *contents* of your text files should look like this:"));
        QCOMPARE(a.launcher.opened,
                 QList<QUrl>{QUrl::fromLocalFile(a.data.path("Question Mark Button/sample.txt"))});

        // A desktop with no program for text files: said plainly, with where the file is.
        a.launcher.succeed = false;
        a.prompts.yesNoAnswers = {true};
        a.click("PushButton18");
        QCOMPARE(a.prompts.messages().last(),
                 "No program is set to open text files. The example list is at " +
                     a.data.path("Question Mark Button/sample.txt") + ".");
    }

    void dropsTakeFileListsOnly() {
        QMimeData text;
        text.setText("/etc/hostname");
        // Plain text carrying a path is not taken as a dropped file.
        QVERIFY(lists::droppedLocalPaths(&text).isEmpty());
        QMimeData remote;
        remote.setUrls({QUrl("https://example.org/a.txt")});
        // Only local file URLs become paths; a remote URL gives none.
        QVERIFY(lists::droppedLocalPaths(&remote).isEmpty());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/a b/c.txt"), QUrl::fromLocalFile("/d")});
        // Spaces in the path are kept as they are.
        QCOMPARE(lists::droppedLocalPaths(&files), (QStringList{"/a b/c.txt", "/d"}));
    }

    void droppedFoldersBringTheirFiles() {
        Adding a;
        const QString file = a.data.write("loose.txt", "l");
        a.data.write("dir/a.txt", "a");
        a.data.write("dir/~a.tmp", "~");
        // The same rules as adding a folder's files, but with no extension filter. Tilde names and
        // hidden writable files are left out, while the hidden read-only one is taken.
        a.data.write("dir/.h", "hidden + archive: left out");
        a.data.write("dir/S/.kept", "hidden + archive + read-only: taken");
        QVERIFY(QFile::setPermissions(a.data.path("dir/S/.kept"), QFile::ReadOwner));
        a.data.write("dir/S/b.txt", "b");
        // The drop order is the dropped folder, a loose file, and a path that no longer exists.
        a.adding.dropOn(a.area.folders(), {a.data.path("dir"), file, a.data.path("vanished.txt")});
        // The folder's files come first, then the loose file. The vanished path adds nothing.
        QCOMPARE(a.texts(a.area.folders()),
                 (QStringList{a.data.path("dir/a.txt"), a.data.path("dir/S/.kept"),
                              a.data.path("dir/S/b.txt"), file}));
        QCOMPARE(a.kinds(a.area.folders()), QStringList(4, ""));
        // One rebuild for the whole drop.
        QCOMPARE(a.rebuilt.count(), 1);
    }

    void dropOnThePane() {
        Adding a;
        a.window.resize(800, 600);
        // The window is shown so that the viewport handles the drag events sent to it.
        a.window.show();
        const QString file = a.data.write("x.txt", "x");
        // The handler receives the local paths of an accepted drop.
        a.area.sourceFilesList->setDropHandler(
            [&](const QStringList& paths) { a.adding.dropOn(a.area.files(), paths); });
        QWidget* target = a.area.sourceFilesList->viewport();
        QMimeData text;
        text.setText("hello");
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(target, &refused);
        // A drag carrying only text is refused at enter.
        QVERIFY(!refused.isAccepted());

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // Accepting the enter event is what lets the later drop event through.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(a.texts(a.area.files()), QStringList{file});
    }

    // A source that acts on a move deletes what it dragged: a pane takes a drop as a copy (or a
    // link where that is all the source offers), whatever the source proposes.
    void dropActionIsNeverMove_data() {
        QTest::addColumn<Qt::DropAction>("proposed");
        QTest::addColumn<Qt::DropActions>("possible");
        QTest::addColumn<Qt::DropAction>("taken");
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("copy") << Qt::CopyAction << all << Qt::CopyAction;
        QTest::newRow("link") << Qt::LinkAction << all << Qt::LinkAction;
        // Move is proposed, so the pane takes copy when the source offers it.
        QTest::newRow("move, copy offered")
            << Qt::MoveAction << (Qt::CopyAction | Qt::MoveAction) << Qt::CopyAction;
        // Without copy on offer, link is taken instead.
        QTest::newRow("move, link offered")
            << Qt::MoveAction << (Qt::MoveAction | Qt::LinkAction) << Qt::LinkAction;
        // With only move offered, the drag is refused.
        QTest::newRow("move only")
            << Qt::MoveAction << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
    }
    void dropActionIsNeverMove() {
        QFETCH(Qt::DropAction, proposed);
        QFETCH(Qt::DropActions, possible);
        QFETCH(Qt::DropAction, taken);
        QCOMPARE(lists::acceptedDropAction(proposed, possible), taken);
    }

    // Through the pane's own handlers, with Shift held as a file manager's move-drag has it.
    void paneTakesAMoveDragAsACopy_data() {
        QTest::addColumn<Qt::DropActions>("possible");
        QTest::addColumn<Qt::DropAction>("taken");
        QTest::newRow("copy or move") << (Qt::CopyAction | Qt::MoveAction) << Qt::CopyAction;
        QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
    }
    void paneTakesAMoveDragAsACopy() {
        QFETCH(Qt::DropActions, possible);
        QFETCH(Qt::DropAction, taken);
        Adding a;
        a.window.resize(800, 600);
        a.window.show();
        const QString file = a.data.write("x.txt", "x");
        a.area.sourceFoldersList->setDropHandler(
            [&](const QStringList& paths) { a.adding.dropOn(a.area.folders(), paths); });
        QWidget* target = a.area.sourceFoldersList->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // IgnoreAction in the table means the pane refuses at every stage.
        const bool takes = taken != Qt::IgnoreAction;

        QDragEnterEvent enter(QPoint(10, 10), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
        // Holding Shift makes the event propose a move, as a file manager's move-drag does.
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QCoreApplication::sendEvent(target, &enter);
        // The enter, move and drop events must each be accepted or refused alike, with the same
        // action.
        QCOMPARE(enter.isAccepted(), takes);
        if (takes)
            QCOMPARE(enter.dropAction(), taken);
        QDragMoveEvent move(QPoint(12, 12), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(target, &move);
        QCOMPARE(move.isAccepted(), takes);
        if (takes)
            QCOMPARE(move.dropAction(), taken);
        QDropEvent drop(QPointF(12, 12), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), takes);
        if (takes)
            QCOMPARE(drop.dropAction(), taken);
        // A refused drag adds nothing to the pane.
        QCOMPARE(a.texts(a.area.folders()), takes ? QStringList{file} : QStringList{});
    }

    void eachReportedStepHasANumberOfItsOwn() {
        // Each step list is expected to report zero from sharedNumber.
        QCOMPARE(lists::kAddFolderFilesSteps.sharedNumber(), 0);
        QCOMPARE(lists::kLoadListSteps.sharedNumber(), 0);
        QCOMPARE(lists::kAddSubfoldersSteps.sharedNumber(), 0);
    }
};

QTEST_MAIN(TestAdding)
#include "tst_adding.moc"
