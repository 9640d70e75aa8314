#include "lists/adding_buttons.h"
#include "lists/drops.h"
#include "lists/lists_area.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "platform/launcher.h"
#include "tests/support/temp_dir.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using testing::TempDir;

namespace {

// The list area of a window with its adding buttons, on fakes.
struct Adding {
    TempDir data;
    QWidget window;
    platform::FakePrompts prompts;
    platform::FakeLauncher launcher;
    platform::FakeSettings settings;
    int busyDepth = 0;
    int maxBusy = 0;
    lists::ListsArea area{&window, [this] { return busyDepth > 0; }, QCursor()};
    lists::AddingButtons adding{&window,
                                {area,
                                 prompts,
                                 launcher,
                                 settings,
                                 data.path(),
                                 [] { return QString("Replicanto"); },
                                 [this] { maxBusy = std::max(maxBusy, ++busyDepth); },
                                 [this] { --busyDepth; },
                                 [] {},
                                 {}}};
    QSignalSpy rebuilt{&area, &lists::ListsArea::planRebuilt};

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
        a.click("PushButton1"); // cancelled
        QCOMPARE(a.rebuilt.count(), 0);
        QCOMPARE(a.prompts.asked.last().title, "Add File(s) - Hold Ctrl to select multiple files");

        a.prompts.fileAnswers = {{one, a.data.path("gone.txt"), two}};
        a.click("PushButton1");
        QCOMPARE(a.texts(a.area.files()), (QStringList{one, two}));
        QCOMPARE(a.kinds(a.area.files()), (QStringList{"Is File", "Is File"}));
        QCOMPARE(a.prompts.messages(),
                 QStringList{a.data.path("gone.txt") +
                             "\n\nwas not added because it has bad characters in the filename."});
        QCOMPARE(a.rebuilt.count(), 1);
    }

    void addAllFilesInFolder() {
        Adding a;
        a.data.write("tree/a.txt", "a");
        a.data.write("tree/b.doc", "b");
        a.data.write("tree/~lock.txt", "~");
        a.data.write("tree/sub/c.txt", "c");
        a.prompts.inputAnswers = {QString("txt")};
        a.prompts.folderAnswers = {a.data.path("tree")};
        a.click("PushButton4");
        QCOMPARE(a.texts(a.area.files()),
                 (QStringList{a.data.path("tree/a.txt"), a.data.path("tree/sub/c.txt")}));
        QCOMPARE(a.kinds(a.area.files()), (QStringList{"", ""}));
        QCOMPARE(a.settings.values["Extension"], "txt");
        QCOMPARE(a.settings.values["LastFolder"], a.data.path("tree"));
        QCOMPARE(a.maxBusy, 1);
        QCOMPARE(a.busyDepth, 0);
        QCOMPARE(a.prompts.asked[0].text,
                 "Enter file extension to load:\n\n(* for all files, txt for all txt files, doc "
                 "for all doc files, etc.)|*");

        // The next prompt starts from the last answer and folder; cancelling adds nothing.
        a.click("PushButton4");
        QCOMPARE(a.prompts.asked.last().text.section('|', 1), "txt");
        a.prompts.inputAnswers = {QString("*")};
        a.click("PushButton4");
        QCOMPARE(a.prompts.asked.last().text, a.data.path("tree"));
        QCOMPARE(a.area.files().rowCount(), 2);
        QCOMPARE(a.settings.values["LastFolder"], a.data.path("tree"));
        QCOMPARE(a.rebuilt.count(), 3);
    }

    void loadListFiles() {
        Adding a;
        const QString list = a.data.write("list.txt", "/mnt/b\r\n\r\n/mnt/c/\r\n");
        a.prompts.fileAnswers = {{list}, {a.data.path("missing.txt")}};
        a.click("PushButton10");
        QCOMPARE(a.texts(a.area.destinations()), (QStringList{"/mnt/b", "", "/mnt/c/"}));
        a.click("PushButton8"); // a missing list file
        QCOMPARE(a.prompts.messages().last(),
                 a.data.path("missing.txt") +
                     "\n\nwas not added because it has bad characters in the filename.");
        a.adding.LoadListFile(a.area.files(), a.data.path("missing.txt"), "Is File");
        QCOMPARE(a.prompts.messages().last(), "File not found");
        a.adding.LoadListFile(a.area.files(), list, "Is File");
        QCOMPARE(a.kinds(a.area.files()), (QStringList(3, "Is File")));
        a.click("PushButton8"); // cancelled: loads nothing
        QCOMPARE(a.area.files().rowCount(), 3);
    }

    void addFolders() {
        Adding a;
        a.data.mkdir("src/A/A1");
        a.data.mkdir("src/B");
        a.settings.values["LastFolderDot"] = "/start";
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
        QCOMPARE(a.kinds(a.area.destinations()), QStringList(4, ""));
        a.click("PushButton3"); // cancelled: nothing added, plan rebuilt
        QCOMPARE(a.area.destinations().rowCount(), 4);
        QCOMPARE(a.rebuilt.count(), 5);
    }

    void helpButtons() {
        Adding a;
        a.click("PushButton19");
        a.prompts.yesNoAnswers = {true};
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
        QVERIFY(lists::droppedLocalPaths(&text).isEmpty());
        QMimeData remote;
        remote.setUrls({QUrl("https://example.org/a.txt")});
        QVERIFY(lists::droppedLocalPaths(&remote).isEmpty());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/a b/c.txt"), QUrl::fromLocalFile("/d")});
        QCOMPARE(lists::droppedLocalPaths(&files), (QStringList{"/a b/c.txt", "/d"}));
    }

    void droppedFoldersBringTheirFiles() {
        Adding a;
        const QString file = a.data.write("loose.txt", "l");
        a.data.write("dir/a.txt", "a");
        a.data.write("dir/~a.tmp", "~");
        a.data.write("dir/S/b.txt", "b");
        a.adding.dropOn(a.area.folders(), {a.data.path("dir"), file, a.data.path("vanished.txt")});
        QCOMPARE(a.texts(a.area.folders()),
                 (QStringList{a.data.path("dir/a.txt"), a.data.path("dir/S/b.txt"), file}));
        QCOMPARE(a.kinds(a.area.folders()), QStringList(3, ""));
        QCOMPARE(a.rebuilt.count(), 1);
    }

    void dropOnThePane() {
        Adding a;
        a.window.resize(800, 600);
        a.window.show();
        const QString file = a.data.write("x.txt", "x");
        a.area.ListView1->setDropHandler(
            [&](const QStringList& paths) { a.adding.dropOn(a.area.files(), paths); });
        QWidget* target = a.area.ListView1->viewport();
        QMimeData text;
        text.setText("hello");
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(target, &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(a.texts(a.area.files()), QStringList{file});
    }
};

QTEST_MAIN(TestAdding)
#include "tst_adding.moc"
