#include "app/copy_runs.h"
#include "app/keyboard_access.h"
#include "core/atomic_copy.h"
#include "core/history_log.h"
#include "schedule/auto_copy.h"
#include "schedule/schedule_panel.h"
#include "tests/app/copy_gate.h"
#include "tests/app/form_fixture.h"
#include "tests/app/run_helpers.h"
#include "tests/support/hung_mount.h"
#include "tests/support/private_mounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <tuple>

using testing::CopyGate;
using testing::FormFixture;
using testing::logLines;
using testing::statusLine;
using testing::TempDir;
using testing::tick;
using testing::tickUntilDue;
using testing::turnOnAutoCopy;
using testing::TwoFiles;

class TestCopyRuns : public QObject {
    Q_OBJECT

    bool ownMounts_ = false;

private Q_SLOTS:
    void initTestCase() {
        testing::isolatedEnvironment();
        ownMounts_ = testing::privateMounts();
    }

    // Two folders of photos meet in one destination: "Done." says which files were not copied
    // and why, naming both sources, however many met.
    void sameNamesAreToldOnceWithBothSources() {
        TempDir data;
        for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "notes.txt"}) {
            data.write(QStringLiteral("Phone/DCIM/%1").arg(name), "phone");
            data.write(QStringLiteral("Holiday/DCIM/%1").arg(name), "holiday");
        }
        data.mkdir("usb/DCIM");
        FormFixture f({{"Listview5", testing::folderEntries({data.path("Phone/DCIM")}) +
                                         testing::folderEntries({data.path("Holiday/DCIM")})},
                       {"Listview2", data.path("usb/") + ";"}});
        f.load().copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        QTRY_COMPARE(f.prompts.messages().size(), 1);
        const QString done = f.prompts.messages().first();
        QVERIFY2(done.endsWith("\n" + data.path("usb/DCIM") +
                               ": 3 files not copied: another source has the same name, as "
                               "Phone/DCIM/IMG_0001.jpg and Holiday/DCIM/IMG_0001.jpg"),
                 qPrintable(done));
        QCOMPARE(TempDir::read(data.path("usb/DCIM/notes.txt")), QByteArray("phone"));
    }

    void manualRunCopiesAndCountsWhatFailed() {
        TempDir data;
        const QString src = data.write("src/report.xls", "data");
        data.mkdir("dst");
        FormFixture f({{"Listview1", testing::fileEntries({src})},
                       {"Listview2", data.path("dst/") + ";" + data.path("missing/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(50);

        f.child<QPushButton>("PushButton12")->click();
        QCOMPARE(statusLine(f), "Copying up files...");
        QVERIFY(form.isBusy());
        // What went wrong, by destination folder, under the counts.
        QTRY_COMPARE(f.prompts.messages(),
                     QStringList{"Done.\n1 copy made.\n1 copy could not be made; the history log "
                                 "lists it.\n" +
                                 data.path("missing") + ": destination folder missing, 1 copy"});
        QCOMPARE(f.prompts.asked.last().icon, platform::MessageIcon::Exclamation);
        QCOMPARE(f.prompts.asked.last().title, "Replicanto");
        QVERIFY(!form.isBusy());
        QCOMPARE(TempDir::read(data.path("dst/report.xls")), QByteArray("data"));
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->value(), 0);
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->format(), "Progress Bar");
        QTRY_COMPARE(statusLine(f), "Auto Copy is Off.");
        const QStringList lines = logLines(form.HistoryLogPath());
        // The two destinations are copied side by side: their lines come in either order.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines
                     .filter(QRegularExpression("^" + QRegularExpression::escape(src) +
                                                " file was copied at "))
                     .size(),
                 1);
        QCOMPARE(lines.filter(QRegularExpression(": destination folder missing$")).size(), 1);
    }

    void emptyPlanSaysSo() {
        FormFixture f;
        f.load().copyRuns().setPauseAfterManualRun(0);
        f.child<QPushButton>("PushButton12")->click();
        QCOMPARE(f.prompts.messages(), QStringList{"No files added."});
        QVERIFY(!f.form->isBusy());
        QTRY_COMPARE(statusLine(f), "Auto Copy is Off.");
    }
    // status line reads "Copying up files..."; "Done." alone says that every copy was made.
    void manualRunShowsWhatItCopies() {
        TwoFiles files;
        FormFixture f({{"Listview5", files.folders()}, {"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        {
            CopyGate gate(form.copyRuns());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_COMPARE(bar->format(), "Copying 1 of 2: a.txt");
            QCOMPARE(statusLine(f), "Copying up files...");
            QCOMPARE(bar->maximum(), 10000);
            QCOMPARE(bar->value(), 0);
        }
        QTRY_COMPARE(f.prompts.messages(), QStringList{"Done."});
        QCOMPARE(f.prompts.asked.last().icon, platform::MessageIcon::None);
    }

    // "Copy only changed files": restored at start-up, used by the runs, stored when changed.
    void onlyChangedChoice() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        FormFixture f({{"Listview1", testing::fileEntries({src})},
                       {"Listview2", data.path("dst/") + ";"},
                       {"Only Changed", "On"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        auto* box = f.child<QCheckBox>("CheckOnlyChanged");
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), "Copy only changed files");
        auto run = [&]() -> QString {
            f.prompts.asked.clear();
            f.child<QPushButton>("PushButton12")->click();
            if (!QTest::qWaitFor([&] {
                    return f.prompts.messages().size() == 1 && !form.copyRuns().isManualRunOn();
                }))
                return QStringLiteral("<no end of the run>");
            return f.prompts.messages().first();
        };
        QCOMPARE(run(), "Done."); // nothing was there to be left alone
        QCOMPARE(run(), "Done.\n0 copies made, 1 left alone as unchanged.");
        QCOMPARE(logLines(form.HistoryLogPath()).size(), 1); // no line for what was left alone

        box->click();
        QCOMPARE(f.store->ReadSetting("Only Changed"), "Off");
        QCOMPARE(run(), "Done.");
        QCOMPARE(logLines(form.HistoryLogPath()).size(), 2);
    }

    void dueRunWaitsForTheManualWalk() {
        TwoFiles files;
        FormFixture f({{"Listview5", files.folders()}, {"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        CopyGate gate(form.copyRuns());
        f.child<QPushButton>("PushButton12")->click();
        QTRY_COMPARE(gate.reached(), 1); // the manual walk holds in its first copy
        QCOMPARE(f.child<QPushButton>("PushButton12")->text(), "Stop Copying");
        bool autoDone = false;
        form.copyRuns().copyOnSchedule([&] { autoDone = true; });
        QCoreApplication::processEvents();
        QVERIFY(!autoDone);
        QVERIFY2(statusLine(f).startsWith("Copying "), qPrintable(statusLine(f))); // the run's
        QCOMPARE(gate.reached(), 1); // no second walk beside the first
        gate.open();
        QTRY_VERIFY(autoDone);
        // Two whole walks, one after the other: each folder line closes its own walk.
        const QStringList lines = logLines(form.HistoryLogPath());
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(files.data.path("src") + " folder was copied at "),
                     qPrintable(line));
        QVERIFY(f.child<QPushButton>("PushButton12")->isEnabled());
        QCOMPARE(app::withoutMnemonic(f.child<QPushButton>("PushButton12")->text()),
                 "Copy Files Now (Test)");
    }

    // The worker is done with its walk before the window has heard of it; a run that falls due
    // in that gap must still wait, so that "Done." shows and the window stays its own.
    void dueRunInTheGapAfterAWalkWaits() {
        TempDir data;
        const QString src = data.write("src/a.txt", "a");
        data.mkdir("dst");
        FormFixture f(
            {{"Listview1", testing::fileEntries({src})}, {"Listview2", data.path("dst/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        // The worker says it is done on its own thread; the window hears it only from its
        // event loop, which does not run until the due run has started.
        std::atomic<bool> walked{false};
        core::CopyWalk& walker = form.copyRuns().walker();
        connect(
            &walker, &core::CopyWalk::walked, &walker, [&walked] { walked.store(true); },
            Qt::DirectConnection);
        f.child<QPushButton>("PushButton12")->click();
        QDeadlineTimer deadline(60000);
        while (!walked.load() && !deadline.hasExpired())
            std::this_thread::yield();
        QVERIFY(walked.load());
        QVERIFY(form.copyRuns().isWalking());
        bool autoDone = false;
        form.copyRuns().copyOnSchedule([&] { autoDone = true; });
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
        FormFixture f({{"Listview1", testing::fileEntries({src}) + data.path("gone.txt") +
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
        QVERIFY2(done.startsWith("Done.\n1 copy made.\n1 copy could not be made.\nThe history "
                                 "log is missing "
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
        const QString src = data.write("src/a.txt", "data");
        data.mkdir("dst");
        const int copies = 1000;
        FormFixture f({{"Listview1", testing::fileEntries({src})},
                       {"Listview2", QString(data.path("dst/") + ";").repeated(copies)}});
        app::Form1& form = f.load();
        CopyGate gate(form.copyRuns());
        f.child<QPushButton>("PushButton12")->click();
        QTRY_VERIFY(gate.reached() >= 1);
        gate.open(2); // the walk goes on, slowly: a thousand copies take seconds
        form.close();
        QTRY_VERIFY(!form.copyRuns().isWalking());
        // The walk ended early; the copy it was making, if any, says it was cancelled.
        const QStringList lines = logLines(form.HistoryLogPath());
        QVERIFY2(lines.size() < copies, qPrintable(QString::number(lines.size())));
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(src + " file was copied at ") ||
                         line.endsWith(": copy cancelled"),
                     qPrintable(line));
        // Whatever was written is whole: the copied file, never a temporary one. (The writers
        // copy side by side, so the close may stop every copy before one is done.)
        const bool copied = lines.filter(QRegularExpression(" file was copied at ")).size() > 0;
        QCOMPARE(TempDir::entries(data.path("dst")), copied ? QStringList{"a.txt"} : QStringList());
        if (copied)
            QCOMPARE(TempDir::read(data.path("dst/a.txt")), QByteArray("data"));
    }

    // A write that never comes back (a hung share) freezes nothing: the click on "Stop Copying"
    // or the close returns at once, the run ends a few seconds later, and the file of the stuck
    // destination counts as not copied.
    // So does a share that answers nothing at all, listed before a good folder, which gets its
    // file.
    void stuckWriteHoldsNoStopUp_data() {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("hungShare");
        QTest::newRow("Stop Copying") << false << false;
        QTest::newRow("closing the window") << true << false;
        QTest::newRow("Stop Copying, a share that answers nothing") << false << true;
        QTest::newRow("closing the window, a share that answers nothing") << true << true;
    }
    void stuckWriteHoldsNoStopUp() {
        QFETCH(bool, closing);
        QFETCH(bool, hungShare);
        if (hungShare && !ownMounts_)
            QSKIP("no mount namespace of our own here");
        TempDir data;
        const QString src = data.write("src/a.txt", "data");
        const QString destination = data.mkdir("dst");
        const QString good = data.mkdir("good");
        std::optional<testing::HungMount> hung;
        if (hungShare) {
            hung.emplace(destination);
            if (!hung->problem().isEmpty())
                QSKIP(qPrintable(hung->problem()));
        }
        FormFixture f({{"Listview1", testing::fileEntries({src})},
                       {"Listview2", destination + "/;" + (hungShare ? good + "/;" : QString())}});
        app::Form1& form = f.load();
        form.copyRuns().setStopWait(std::chrono::milliseconds(500));
        std::optional<CopyGate> gate; // shut while the run is on: its one write hangs
        if (!hungShare)
            gate.emplace(form.copyRuns());
        f.child<QPushButton>("PushButton12")->click();
        if (hungShare)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(good + "/a.txt"), 20000);
        else
            QTRY_VERIFY(gate->reached() >= 1);
        QElapsedTimer sinceStop;
        sinceStop.start();
        if (closing)
            form.close();
        else
            f.child<QPushButton>("PushButton12")->click();
        const qint64 heldMs = sinceStop.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!form.copyRuns().isWalking(), 15000);
        const qint64 endedMs = sinceStop.elapsed();
        QVERIFY2(heldMs < 1000, qPrintable(QString("the window was held %1 ms").arg(heldMs)));
        QVERIFY2(endedMs < 5000, qPrintable(QString("the run ended after %1 ms").arg(endedMs)));
        if (hung)
            hung->release();
        QStringList lines = logLines(form.HistoryLogPath());
        if (hungShare) {
            QVERIFY2(lines.removeAll(src + " file was copied at 1 Sep 2021 10:15:00") == 1,
                     qPrintable(lines.join('\n')));
            QCOMPARE(TempDir::read(good + "/a.txt"), QByteArray("data"));
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines[0].endsWith(" file was not copied to " + destination +
                              "/a.txt at 1 Sep 2021 10:15:00: the destination did not respond"),
            qPrintable(lines[0]));
        if (!closing) {
            QTRY_COMPARE(f.prompts.messages().size(), 1);
            const QString done = f.prompts.messages().first();
            QVERIFY2(done.contains("Copying was stopped before the end.") &&
                         done.contains("the destination did not respond"),
                     qPrintable(done));
        }
    }

    // "~" names are never copied by a folder copy, so the count leaves them out.
    void countsLeaveOutWhatIsNotCopied() {
        TwoFiles files;
        files.data.write("src/~a.txt.swp", "~");
        files.data.write("src/~lock", "~");
        FormFixture f({{"Listview5", files.folders()}, {"Listview2", files.destinations()}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        {
            CopyGate gate(form.copyRuns());
            f.child<QPushButton>("PushButton12")->click();
            QTRY_COMPARE(bar->format(), "Copying 1 of 2: a.txt");
            gate.open();
            QTRY_COMPARE(f.prompts.messages(), QStringList{"Done."});
        }
        QTRY_VERIFY(!form.copyRuns().isManualRunOn());
    }

    // "Copy Files Now (Test)" reads "Stop Copying" while any walk runs, manual or scheduled;
    // the button or the tray menu stops it: the file being written is removed and logged as
    // cancelled, the rest of the plan is left, the run ends as any other (with its counts in
    // "Done.", or with the timer running again), and the button is itself again.
    void aStoppedRunEndsAsAnyOther_data() {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("manual, button") << false << false;
        QTest::newRow("manual, tray menu") << false << true;
        QTest::newRow("scheduled, button") << true << false;
        QTest::newRow("scheduled, tray menu") << true << true;
    }

    void aStoppedRunEndsAsAnyOther() {
        QFETCH(bool, scheduled);
        QFETCH(bool, fromTray);
        TempDir data;
        const QString a = data.write("src/a.txt", "a");
        const QString b = data.write("src/b.txt", "b");
        data.mkdir("dst");
        FormFixture f({{"Listview1", testing::fileEntries({a}) + testing::fileEntries({b})},
                       {"Listview2", data.path("dst/") + ";"}});
        app::Form1& form = f.load();
        form.copyRuns().setPauseAfterManualRun(0);
        auto* button = f.child<QPushButton>("PushButton12");
        auto* bar = f.child<QProgressBar>("ProgressBar1");
        int barAtDone = -1;
        f.prompts.onAsk = [&](const platform::FakePrompts::Asked&) {
            barAtDone = bar->value();
        };
        CopyGate gate(form.copyRuns());
        if (scheduled)
            tickUntilDue(f);
        else
            button->click();
        QTRY_COMPARE(gate.reached(), 1); // a.txt is being written
        QCOMPARE(button->text(), "Stop Copying");
        QVERIFY(button->isEnabled());
        QVERIFY(f.tray.menuItems().contains("Copy Files Now (off)"));
        if (fromTray)
            QVERIFY(f.tray.choose("Stop Copying"));
        else
            button->click();
        gate.open();
        QTRY_VERIFY(!form.copyRuns().isWalking());

        const QStringList lines = logLines(form.HistoryLogPath());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(a + " file was not copied to ") &&
                     lines[0].endsWith(": copy cancelled"),
                 qPrintable(lines[0]));
        QCOMPARE(TempDir::entries(data.path("dst")), QStringList());
        QCOMPARE(app::withoutMnemonic(button->text()), "Copy Files Now (Test)");
        QVERIFY(button->isEnabled());
        QVERIFY(!f.tray.menuItems().contains("Stop Copying"));
        QVERIFY(f.tray.menuItems().contains("Copy Files Now"));
        if (scheduled) {
            QTRY_VERIFY(!form.autoCopy().isCopying());
            QCOMPARE(form.autoCopy().interval(), 1000);
            QVERIFY(form.schedule().timer->isActive());
            QVERIFY(f.prompts.asked.isEmpty());
            QCOMPARE(statusLine(f), "On. Next copy will occur in: 00:00:00");
        } else {
            QCOMPARE(f.prompts.messages(),
                     QStringList{"Done.\nCopying was stopped before the end.\n0 copies made.\n1 "
                                 "copy could not be made; the history log lists it.\n" +
                                 data.path("dst") + ": copy cancelled, 1 copy"});
            QCOMPARE(barAtDone, 0); // where the stop left it, not at the end
            QVERIFY(!form.isBusy());
            QTRY_COMPARE(statusLine(f), "Auto Copy is Off.");
        }
    }
};

QTEST_MAIN(TestCopyRuns)
#include "tst_copy_runs.moc"
