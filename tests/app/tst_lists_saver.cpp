#include "app/lists_saver.h"
#include "lists/list_pane.h"
#include "lists/pane_model.h"
#include "platform/fake_platform.h"
#include "tests/app/form_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using testing::FormFixture;
using testing::TempDir;

namespace {

const char* const kChildMode = "REPLICANTO_LISTS_SAVER_CHILD";

// The lists as a program that only reads the store finds them on disk (as `--copy-now` does),
// not as the window's own store holds them.
QMap<QString, QString> storedLists() {
    const store::SettingsStore onDisk(store::SettingsStore::Mode::ReadOnly);
    QMap<QString, QString> out;
    for (const char* key : {"Listview1", "Listview5", "Listview2", "Listview3"})
        out[key] = onDisk.ReadSetting(key, "<missing>");
    return out;
}

// What the window's lists are, in the stored form.
QMap<QString, QString> shownLists(app::Form1& form) {
    QMap<QString, QString> out;
    for (const auto& [key, value] :
         app::listSettings(form.lists().files().pane(), form.lists().folders().pane(),
                           form.lists().destinations().pane()))
        out[key] = value;
    return out;
}

// Drops `paths` on a pane through its own drop handlers: a drag comes in, then drops.
void dropOn(lists::ListPane* pane, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &drop);
}

enum class Change { AddFiles, Drop, RemoveFolder, ClearDestinations, MoveEntry, ClearHistory };

// The child process of the crash test: a window that takes a drop and then waits to be
// killed.
int childMain(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::FakePlatform fakes;
    platform::Platform& platform = fakes.platform;
    store::SettingsStore store;
    app::Form1 form(platform, store);
    form.startUp();
    form.show();
    dropOn(form.lists().sourceFilesList, QApplication::arguments().mid(1));
    std::printf("dropped %lld\n", static_cast<long long>(form.lists().files().rowCount()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace
Q_DECLARE_METATYPE(Change)

class TestListsSaver : public QObject {
    Q_OBJECT

    // A window over stored lists, writing 20 ms after a change.
    struct Window {
        TempDir data;
        std::unique_ptr<FormFixture> f;
        app::Form1* form = nullptr;
        Window() {
            const QString src = data.write("src/a.txt", "a");
            f = std::make_unique<FormFixture>(std::initializer_list<std::pair<QString, QString>>{
                {"Listview1", testing::fileEntries({src})},
                {"Listview5", testing::folderEntries({data.mkdir("one") + "/"}) +
                                  testing::folderEntries({data.mkdir("two") + "/"})},
                {"Listview2", data.mkdir("dst") + "/;"},
                {"Listview3", data.path("dst") + "/;"}});
            form = &f->load();
            form->listsSaver().setDelay(20);
        }
        app::ListsSaver& saver() { return form->listsSaver(); }
    };

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    void restoringTheListsWritesNothing() {
        Window w;
        QVERIFY(!w.saver().isPending());
        QCOMPARE(w.saver().writesStarted(), 0);
    }

    // Each kind of change reaches the file soon after, in the stored format, in one write for
    // the whole burst; the window's own lists are not touched by it.
    void aChangeReachesTheStoreInOneWrite_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("files added one by one") << Change::AddFiles;
        QTest::newRow("a drop") << Change::Drop;
        QTest::newRow("a folder removed") << Change::RemoveFolder;
        QTest::newRow("destinations cleared") << Change::ClearDestinations;
        QTest::newRow("an entry moved") << Change::MoveEntry;
        QTest::newRow("history log cleared") << Change::ClearHistory;
    }
    void aChangeReachesTheStoreInOneWrite() {
        QFETCH(Change, change);
        Window w;
        const QMap<QString, QString> before = storedLists();
        QCOMPARE(before, shownLists(*w.form));
        QSignalSpy written(&w.saver(), &app::ListsSaver::written);
        app::Form1& form = *w.form;
        switch (change) {
        case Change::AddFiles:
            for (const char* name : {"b.txt", "c;d.txt", "e.txt"})
                form.lists().files().append({{w.data.write(name, "x"), "Is File"}});
            break;
        case Change::Drop:
            dropOn(form.lists().sourceFoldersList, {w.data.write("dropped/x.txt", "x")});
            break;
        case Change::RemoveFolder:
            form.lists().folders().removeAt(0);
            break;
        case Change::ClearDestinations:
            w.f->child<QPushButton>("PushButton7")->click();
            break;
        case Change::MoveEntry:
            form.lists().folders().swapTexts(0, 1);
            break;
        case Change::ClearHistory:
            QVERIFY(QFile(form.HistoryLogPath()).open(QIODevice::WriteOnly));
            w.f->prompts.yesNoAnswers = {true};
            w.f->child<QPushButton>("PushButton17")->click();
            break;
        }
        QVERIFY(shownLists(form) != before);
        QVERIFY(w.saver().isPending());
        QVERIFY(written.wait());
        QCOMPARE(written.takeFirst().at(0).toBool(), true);
        QCOMPARE(storedLists(), shownLists(form));
        QCOMPARE(w.saver().writesStarted(), 1);
        QVERIFY(!w.saver().isPending());
        QVERIFY(w.f->errorReports().isEmpty());
    }

    // Lists that keep changing faster than the delay are still written while they change.
    void listsThatNeverStayStillAreWrittenAllTheSame() {
        Window w;
        w.saver().setDelay(100);
        QSignalSpy written(&w.saver(), &app::ListsSaver::written);
        // Counted as the first write ends: on a slow machine the changes made meanwhile start
        // the next one right after.
        int startedByTheFirst = 0;
        connect(&w.saver(), &app::ListsSaver::written, this, [&] {
            if (startedByTheFirst == 0)
                startedByTheFirst = w.saver().writesStarted();
        });
        QTimer adder;
        int added = 0;
        connect(&adder, &QTimer::timeout, [&] {
            w.form->lists().files().append({{QString("/x/%1").arg(++added), "Is File"}});
        });
        adder.start(10);
        QVERIFY(written.wait(20000));
        adder.stop();
        QCOMPARE(startedByTheFirst, 1);
    }

    // The close writes the newest lists itself, after a write of older ones under way.
    void theCloseWritesAfterAWriteUnderWay() {
        Window w;
        app::Form1& form = *w.form;
        w.saver().setDelay(60 * 60 * 1000);
        form.lists().files().append({{w.data.write("older.txt", "o"), "Is File"}});
        w.saver().writeSoon();
        QVERIFY(w.saver().isWriting());
        form.lists().files().append({{w.data.write("newer.txt", "n"), "Is File"}});
        const QMap<QString, QString> newest = shownLists(form);
        form.close();
        QCOMPARE(storedLists(), newest);
        QCoreApplication::processEvents(); // the end of the write under way is heard now
        QCOMPARE(storedLists(), newest);
        QVERIFY(!w.saver().isPending());
    }

    // A store that cannot be written is said once, not at every change; once it can be written
    // again the lists reach it, and a new failure is said again.
    void aStoreThatCannotBeWrittenIsSaidOnce() {
        Window w;
        app::Form1& form = *w.form;
        QSignalSpy written(&w.saver(), &app::ListsSaver::written);
        const QString folder = QFileInfo(w.f->store->fileName()).absolutePath();
        const QString away = folder + ".away";
        const auto breakStore = [&] {
            QVERIFY(QDir().rename(folder, away));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        };
        const auto mendStore = [&] {
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(away, folder));
        };
        const auto add = [&](const char* name, bool ok) {
            form.lists().destinations().append({{w.data.mkdir(name), {}}});
            QVERIFY(written.wait());
            QCOMPARE(written.takeFirst().at(0).toBool(), ok);
        };
        breakStore();
        add("d1", false);
        add("d2", false);
        QCOMPARE(w.f->errorReports().size(), 1);
        QVERIFY2(w.f->errorReports()[0].contains("could not be written"),
                 qPrintable(w.f->errorReports()[0]));
        QVERIFY2(w.f->errorReports()[0].contains("Form1.SaveLists"),
                 qPrintable(w.f->errorReports()[0]));
        mendStore();
        add("d3", true);
        QCOMPARE(storedLists(), shownLists(form));
        breakStore();
        add("d4", false);
        QCOMPARE(w.f->errorReports().size(), 2);
        mendStore();
    }

    // From outside: a window that was given a drop and is then killed (a crash, a power cut)
    // leaves the dropped entries in the store, and the store whole.
    void aKilledWindowLeavesItsListsStored() {
        TempDir home;
        const QString dropped = home.write("data/photo.jpg", "p");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path("config"));
        env.insert("TEMP", home.mkdir("temp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(kChildMode, "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {dropped});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("dropped 1\n"));

        const auto storedFiles = [&] {
            qputenv("XDG_CONFIG_HOME", home.path("config").toLocal8Bit());
            const store::SettingsStore onDisk(store::SettingsStore::Mode::ReadOnly);
            testing::isolatedEnvironment(); // back to this process's own folders
            return onDisk.ReadSetting("Listview1");
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedFiles(), dropped + "||MySeparator123||;", 20000);
        QCOMPARE(child.state(), QProcess::Running); // written before any close
        child.kill();                               // SIGKILL: nothing more runs in it
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(storedFiles(), dropped + "||MySeparator123||;");
        qputenv("XDG_CONFIG_HOME", home.path("config").toLocal8Bit());
        const store::SettingsStore onDisk(store::SettingsStore::Mode::ReadOnly);
        testing::isolatedEnvironment();
        QCOMPARE(onDisk.openProblem(), QString());
        QCOMPARE(onDisk.ReadSetting("Text3"), "5"); // what start-up stored is still there
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(kChildMode))
        return childMain(argc, argv);
    QApplication app(argc, argv);
    TestListsSaver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lists_saver.moc"
