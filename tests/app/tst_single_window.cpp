#include "app/single_instance.h"
#include "tests/support/stored_lists.h"
#include "tests/support/temp_dir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

using app::SingleInstance;
using testing::TempDir;
using namespace std::chrono_literals;

// The program itself, started twice by the same user on the same settings, the way a second
// click on its menu entry would.
class TestSingleWindow : public QObject {
    Q_OBJECT

    TempDir home_;    // settings and history log
    TempDir runtime_; // the user's runtime folder: private, as the desktop makes it
    TempDir data_;
    TempDir bin_;

    QString configFile() const { return home_.path("config/Quillmere/Replicanto.conf"); }

    std::unique_ptr<QProcess> start(const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home_.path("config"));
        env.insert("TEMP", home_.mkdir("temp"));
        env.insert("XDG_STATE_HOME", home_.mkdir("state"));
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // The start-up's rare visit to the maker's home page must not open a browser here.
        env.insert("PATH", bin_.path() + ":" + env.value("PATH"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(REPLICANTO_BINARY), args);
        if (!p->waitForStarted(60000))
            qFatal("replicanto did not start");
        return p;
    }

    static void finish(QProcess& p) {
        if (!p.waitForFinished(60000))
            qFatal("replicanto did not finish");
    }

    // Waits until the window holds its lock, then until it answers a later start.
    bool windowAnswers() {
        SingleInstance probe(configFile(), runtime_.path());
        QDeadlineTimer deadline(60s);
        while (!QFileInfo::exists(probe.lockFileName()) && !deadline.hasExpired())
            QThread::msleep(20);
        return probe.claim(60s) == SingleInstance::Claim::Raised;
    }

    // Ends the window the way a logout does, then checks that it saved its lists and left
    // nothing behind in the runtime folder.
    void endTheWindow(QProcess& window) {
        QFile::remove(configFile());
        QCOMPARE(::kill(pid_t(window.processId()), SIGTERM), 0);
        finish(window);
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        const QSettings saved(configFile(), QSettings::IniFormat);
        QCOMPARE(saved.value("Listview1").toString(), sourceFiles());
        QCOMPARE(saved.value("Listview2").toString(), destinations());
        QCOMPARE(TempDir::entries(runtime_.path()), QStringList());
    }

    QString sourceFiles() const { return testing::fileEntries({data_.path("src/a.txt")}); }
    QString destinations() const { return data_.path("dst") + "/;"; }

private Q_SLOTS:
    void init() {
        bin_.write("xdg-open", "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(bin_.path("xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
        data_.write("src/a.txt", "a");
        data_.mkdir("dst");
        QSettings store(configFile(), QSettings::IniFormat);
        store.setValue("Listview1", sourceFiles());
        store.setValue("Listview2", destinations());
    }

    void secondStartBringsTheFirstForward() {
        auto first = start();
        QVERIFY2(windowAnswers(), "no window answered");

        auto second = start();
        finish(*second);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(second->readAllStandardError()), QString());

        // The command line is never kept out by a window.
        auto plan = start({"--plan"});
        finish(*plan);
        QCOMPARE(plan->exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(plan->readAllStandardOutput()),
                 data_.path("src/a.txt") + " will be copied to " + data_.path("dst/a.txt") + "\n");

        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY2(windowAnswers(), "the first window is gone");

        endTheWindow(*first);
    }

    // Two starts at the same moment: whichever takes the lock opens the window, the other one
    // brings it forward and ends.
    void twoStartsAtOnceOpenOneWindow() {
        auto one = start();
        auto other = start();
        QTRY_VERIFY_WITH_TIMEOUT(
            one->state() == QProcess::NotRunning || other->state() == QProcess::NotRunning, 60000);
        QProcess& ended = one->state() == QProcess::NotRunning ? *one : *other;
        QProcess& window = &ended == one.get() ? *other : *one;
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(ended.readAllStandardError()), QString());
        QVERIFY2(windowAnswers(), "no window answered");
        QCOMPARE(window.state(), QProcess::Running);
        endTheWindow(window);
    }
};

QTEST_GUILESS_MAIN(TestSingleWindow)
#include "tst_single_window.moc"
