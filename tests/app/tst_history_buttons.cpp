/*
 * Tests the three history buttons: PushButton2 opens the log, PushButton9 copies it to the
 * clipboard and PushButton17 deletes it after asking. Each test loads a form through FormFixture,
 * places a log at the fixture's path with writeLog when it needs one, clicks by object name and
 * checks the launcher, the clipboard, the prompts, the error reports and the lists. Without a log,
 * all three buttons leave the clipboard and the lists alone; a link in place of the log is
 * reported and left as it is.
 */
#include "app/history_buttons.h"
#include "tests/app/form_fixture.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

using testing::FormFixture;

class TestHistoryButtons : public QObject {
    Q_OBJECT

    static void click(FormFixture& f, const char* name) {
        f.child<QPushButton>(QLatin1String(name))->click();
    }
    // It truncates any earlier log, stops the run on a short write and returns the path for later
    // comparisons.
    static QString writeLog(FormFixture& f, const QByteArray& text) {
        QFile log(f.historyLog());
        if (!log.open(QIODevice::WriteOnly) || log.write(text) != text.size())
            qFatal("cannot write log");
        return f.historyLog();
    }

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    void withoutALog() {
        FormFixture f({{"Listview1", "/t/a||MySeparator123||Is File;"}, {"Listview2", "/b/;"}});
        app::Form1& form = f.load();
        click(f, "PushButton2");
        QCOMPARE(f.prompts.messages(),
                 QStringList{"There isn't a history to view because actions have not been "
                             "performed yet."});
        QGuiApplication::clipboard()->setText("before");
        click(f, "PushButton9");
        // With no log, the clipboard keeps its earlier text.
        QCOMPARE(QGuiApplication::clipboard()->text(), "before");
        f.prompts.yesNoAnswers = {true};
        click(f, "PushButton17");
        // Confirming the clear with no log leaves the sources and the plan as they were.
        QCOMPARE(form.lists().files().rowCount(), 1);
        QCOMPARE(form.lists().plan().size(), 1);
        QVERIFY(f.launcher.opened.isEmpty());
    }

    void viewAndCopy() {
        FormFixture f;
        f.load();
        const QByteArray text =
            "/t/a file was copied at 9/1/2021 10:15:00 AM\r\nsecond \xc3\xa4\r\n";
        const QString log = writeLog(f, text);
        click(f, "PushButton2");
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(log)});
        click(f, "PushButton9");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(text));
        // No program for text files is a missing setting of the desktop, not an error to report.
        f.launcher.succeed = false;
        click(f, "PushButton2");
        QCOMPARE(f.errorReports(), QStringList{});
        QCOMPARE(f.prompts.messages().last(),
                 "No program is set to open text files. The history log is at " + log + ".");
    }

    void clearAsksThenEmptiesSourcesAndRebuilds() {
        FormFixture f({{"Listview1", "/t/a||MySeparator123||Is File;"},
                       {"Listview5", "/d/||MySeparator123||Is Folder;"},
                       {"Listview2", "/b/;"}});
        app::Form1& form = f.load();
        const QString log = writeLog(f, "line\r\n");
        // The log is made read-only for its owner, and the confirmed clear must still delete it.
        QFile::setPermissions(log, QFile::ReadOwner);

        f.prompts.yesNoAnswers = {false};
        click(f, "PushButton17");
        QCOMPARE(f.prompts.asked.last().text,
                 "Are you sure you want to delete the history log and start over?\n"
                 "Source File(s) and Source Folder(s) will be emptied too.");
        QVERIFY(QFile::exists(log));
        // Answering no keeps both the log and the two-line plan.
        QCOMPARE(form.lists().plan().size(), 2);

        f.prompts.yesNoAnswers = {true};
        click(f, "PushButton17");
        QVERIFY(!QFile::exists(log));
        QCOMPARE(form.lists().files().rowCount(), 0);
        QCOMPARE(form.lists().folders().rowCount(), 0);
        // Only the sources are emptied; the destination stays, and the plan drops to nothing.
        QCOMPARE(form.lists().destinations().rowCount(), 1);
        QCOMPARE(form.lists().plan().size(), 0);
    }

    // A link planted where the log should be is neither read onto the clipboard nor deleted.
    void aLinkInPlaceOfTheLogIsLeftAlone() {
        FormFixture f;
        f.load();
        testing::TempDir other;
        const QString secret = other.write("secret.txt", "private");
        QFile::remove(f.historyLog());
        // The log path becomes a symbolic link to a file in another folder.
        QVERIFY(QFile::link(secret, f.historyLog()));
        QGuiApplication::clipboard()->setText("before");
        click(f, "PushButton9");
        QCOMPARE(QGuiApplication::clipboard()->text(), "before");
        f.prompts.yesNoAnswers = {true};
        click(f, "PushButton17");
        // Each button reports one error under its own procedure name instead of following the
        // link.
        QCOMPARE(f.errorReports().size(), 2);
        QVERIFY(f.errorReports()[0].contains("Form1.PushButton9_Click"));
        QVERIFY(f.errorReports()[1].contains("Form1.PushButton17_Click"));
        QVERIFY(QFileInfo(f.historyLog()).isSymLink());
        QCOMPARE(testing::TempDir::read(secret), QByteArray("private"));
        // The link is removed so that later tests find no log.
        QFile::remove(f.historyLog());
    }
};

QTEST_MAIN(TestHistoryButtons)
#include "tst_history_buttons.moc"
