#include "app/copy_runs.h"
#include "core/history_log.h"
#include "tests/app/form_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>

using testing::FormFixture;
using testing::TempDir;

namespace {

QString statusLine(FormFixture& f) {
    return f.child<QGroupBox>("Frame2")->title();
}

QStringList logLines(const QString& log) {
    QString text = QString::fromLocal8Bit(TempDir::read(log));
    text.chop(2);
    return text.split("\r\n");
}

} // namespace

class TestCopyRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    void manualRunCopiesAndCountsWhatFailed() {
        TempDir data;
        const QString src = data.write("src/report.xls", "data");
        data.mkdir("dst");
        FormFixture f({{"Listview1", src + "||MySeparator123||Is File;"},
                       {"Listview2", data.path("dst/") + ";" + data.path("missing/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(50);

        f.child<QPushButton>("PushButton12")->click();
        QCOMPARE(statusLine(f), "Copying up files...");
        QVERIFY(form.isBusy());
        QTRY_COMPARE(f.prompts.messages(),
                     QStringList{"Done.\n1 copy could not be made; the history log lists it."});
        QCOMPARE(f.prompts.asked.last().title, "Replicanto");
        QVERIFY(!form.isBusy());
        QCOMPARE(TempDir::read(data.path("dst/report.xls")), QByteArray("data"));
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->value(), 0);
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->format(), "Progress Bar");
        QTRY_COMPARE(statusLine(f), "Auto Copy is Off.");
        const QStringList lines = logLines(form.HistoryLogPath());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(src + " file was copied at "));
        QVERIFY(lines[1].endsWith(": destination folder missing"));
    }

    void emptyPlanSaysSo() {
        FormFixture f;
        f.load().copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        QCOMPARE(f.prompts.messages(), QStringList{"No files added."});
        QVERIFY(!f.form->isBusy());
        QTRY_COMPARE(statusLine(f), "Auto Copy is Off.");
    }

    void automaticRunShowsItsLinesAndPutsTheOldOneBack() {
        FormFixture f;
        app::Form1& form = f.load();
        f.child<QGroupBox>("Frame2")->setTitle("countdown");
        QStringList seen;
        bool done = false;
        form.copyRuns().DoCopy([&] {
            done = true;
            seen << statusLine(f);
        });
        QCOMPARE(statusLine(f), "Auto Copy Complete at " + core::generalDateTime(f.clock.now()));
        QTRY_VERIFY(done);
        QCOMPARE(seen, QStringList{"countdown"});
        QVERIFY(f.prompts.asked.isEmpty());
    }

    void dueRunWaitsForTheManualWalk() {
        // Enough files that the manual walk is still going when the automatic run is asked for.
        TempDir data;
        for (int i = 0; i < 400; ++i)
            data.write(QStringLiteral("src/f%1.txt").arg(i), "x");
        data.mkdir("dst");
        FormFixture f({{"Listview5", data.path("src/") + "||MySeparator123||Is Folder;"},
                       {"Listview2", data.path("dst/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        QVERIFY(form.copyRuns().isWalking());
        QVERIFY(!f.child<QPushButton>("PushButton12")->isEnabled());
        bool autoDone = false;
        form.copyRuns().DoCopy([&] { autoDone = true; });
        QTRY_VERIFY(autoDone);
        // Two whole walks, one after the other: each folder line closes its own walk.
        QCOMPARE(logLines(form.HistoryLogPath()).size(), 2);
        QVERIFY(f.child<QPushButton>("PushButton12")->isEnabled());
    }

    // The worker is done with its walk before the window has heard of it; a run that falls due
    // in that gap must still wait, so that "Done." shows and the window stays its own.
    void dueRunInTheGapAfterAWalkWaits() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        FormFixture f({{"Listview1", src + "||MySeparator123||Is File;"},
                       {"Listview2", data.path("dst/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        for (int i = 0; i < 1000 && !QFileInfo::exists(form.HistoryLogPath()); ++i)
            QThread::msleep(5);
        QThread::msleep(100); // no events handled: the window has not heard the walk end
        QVERIFY(form.copyRuns().isWalking());
        bool autoDone = false;
        form.copyRuns().DoCopy([&] { autoDone = true; });
        QTRY_VERIFY(autoDone);
        QCOMPARE(f.prompts.messages(), QStringList{"Done."});
        QVERIFY(!form.isBusy());
        QCOMPARE(logLines(form.HistoryLogPath()).size(), 2);
        QVERIFY(f.child<QPushButton>("PushButton12")->isEnabled());
    }

    // History lines that cannot be written are said once per run, in "Done." and the status
    // line, with the log's path and the reason; the copy is still made and counted.
    void lostHistoryLinesAreSaid() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        FormFixture f({{"Listview1", src + "||MySeparator123||Is File;" + data.path("gone.txt") +
                                         "||MySeparator123||Is File;"},
                       {"Listview2", data.mkdir("dst") + "/;"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(60000);
        const QString log = form.HistoryLogPath();
        QVERIFY(QDir().mkpath(log)); // a folder where the log should be
        f.child<QPushButton>("PushButton12")->click();
        QTRY_COMPARE(f.prompts.messages().size(), 1);
        QDir(log).removeRecursively();
        const QString done = f.prompts.messages().first();
        QVERIFY2(done.startsWith("Done.\n1 copy could not be made.\nThe history log is missing "
                                 "lines of this run. Cannot open the history log " +
                                 log + ": "),
                 qPrintable(done));
        QCOMPARE(done.count(log), 1);
        QVERIFY2(statusLine(f).startsWith("Cannot open the history log " + log),
                 qPrintable(statusLine(f)));
        QCOMPARE(TempDir::read(data.path("dst/a.txt")), QByteArray("a"));
    }

    void closingStopsAWalk() {
        TempDir data;
        data.write("src/big.bin", QByteArray(64 << 20, 'x'));
        data.mkdir("dst");
        FormFixture f({{"Listview5", data.path("src/") + "||MySeparator123||Is Folder;"},
                       {"Listview2", data.path("dst/") + ";" + data.path("dst/") + ";"}});
        app::Form1& form = f.load();
        f.child<QPushButton>("PushButton12")->click();
        form.close();
        QVERIFY(!form.copyRuns().isWalking());
        // Whatever was written is whole: a finished copy or nothing, never a temporary file.
        for (const QString& name : TempDir::entries(data.path("dst")))
            QCOMPARE(name, "big.bin");
    }
};

QTEST_MAIN(TestCopyRuns)
#include "tst_copy_runs.moc"
