#include "core/copy_run.h"
#include "core/history_log.h"
#include "platform/fake_clock.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using testing::TempDir;

namespace {

// A plan of source folders and destinations, with a log and a fixed clock.
struct Fixture {
    TempDir tmp;
    platform::FakeClock clock;
    core::CopyEnv env;
    core::Pane folders;
    core::Pane destinations;

    Fixture() {
        env.historyLogPath = tmp.path("Replicanto.txt");
        env.clock = &clock;
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.reportError = [](const core::AppError&) {
        };
    }
    QString folder(const QString& name, int files, const QByteArray& content) {
        for (int i = 0; i < files; ++i)
            tmp.write(QStringLiteral("%1/f%2.txt").arg(name).arg(i, 3, 10, QLatin1Char('0')),
                      content);
        folders.append(tmp.path(name) + "/", core::kIsFolder);
        return tmp.path(name);
    }
    QString destination(const QString& name, bool exists = true) {
        QString path = exists ? tmp.mkdir(name) : tmp.path(name);
        destinations.append(path + "/");
        return path;
    }
    core::CopyTally run() {
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper({}, folders, destinations, plan);
        return core::walkPlan(plan, env);
    }
    QStringList logLines() const {
        QString text = QString::fromUtf8(TempDir::read(env.historyLogPath));
        text.chop(2);
        return text.split("\r\n");
    }
};

// A gate the test opens once it has seen what it waits for.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

class TestDestinationWriters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A destination that is stuck (here: its first copy not made is told to a listener that
    // does not answer) holds nothing else up: the good destination is copied whole meanwhile,
    // and its line is in the log.
    void stuckDestinationHoldsNoOtherUp() {
        Fixture f;
        const QString src = f.folder("src", 50, "x");
        f.destination("gone", false);
        const QString good = f.destination("good");
        Gate gate;
        std::atomic<int> told{0};
        f.env.reportFailure = [&](const QString&, const QString&, const QString&) {
            ++told;
            gate.wait();
        };
        core::CopyTally tally;
        std::thread run([&] { tally = f.run(); });
        const bool goodDone =
            QTest::qWaitFor([&] { return TempDir::entries(good).size() == 50; }, 20000);
        const bool goodLogged = QTest::qWaitFor(
            [&] {
                return TempDir::read(f.env.historyLogPath)
                    .contains(QFile::encodeName(src + " folder was copied at "));
            },
            20000);
        gate.release();
        run.join();
        QVERIFY2(goodDone, "the good destination waited for the stuck one");
        QVERIFY2(goodLogged, "the good destination's line waited for the stuck one");
        QCOMPARE(told.load(), 1);
        QCOMPARE(tally.copied, 50);
        QCOMPARE(tally.failed, 50); // each file the missing destination would have had
        QCOMPARE(tally.troubles.size(), size_t(1));
        QCOMPARE(tally.troubles.begin()->first, f.tmp.path("gone"));
    }

    // With two sources of the same names and three destinations, each destination's copies
    // belong to the first source, the second source's lines say so, and each destination's
    // lines keep plan order.
    void firstSourceKeepsEachTargetWhateverTheTiming() {
        Fixture f;
        const QString first = f.folder("first", 20, "first");
        const QString second = f.folder("second", 20, "second");
        QStringList destinations;
        for (const char* d : {"d1", "d2", "d3"})
            destinations << f.destination(d);
        const core::CopyTally tally = f.run();
        QCOMPARE(tally.copied, 60);
        QCOMPARE(tally.failed, 60);
        for (const QString& d : destinations)
            for (const QString& name : TempDir::entries(d))
                QCOMPARE(TempDir::read(d + "/" + name), QByteArray("first"));
        const QStringList lines = f.logLines();
        QCOMPARE(lines.size(), 3 + 3 * 21);
        for (const QString& d : destinations) {
            QStringList mine;
            for (const QString& line : lines)
                if (line.contains(" to " + d + "/") || line.contains(" to " + d + " at "))
                    mine << line;
            QCOMPARE(mine.size(), 21);
            QVERIFY2(mine[0].startsWith(second + "/f000.txt file was not copied to " + d +
                                        "/f000.txt at ") &&
                         mine[0].endsWith(": " + first + "/f000.txt is copied to the same name"),
                     qPrintable(mine[0]));
            QVERIFY2(mine[19].startsWith(second + "/f019.txt"), qPrintable(mine[19]));
            QVERIFY2(mine[20].startsWith(second + " folder was not fully copied to " + d),
                     qPrintable(mine[20]));
        }
    }

    // A stop ends every writer at its current file: nothing half-written anywhere, the run
    // returns, and what was not copied is counted.
    void stopEndsEveryWriter() {
        Fixture f;
        f.folder("src", 200, QByteArray(64 << 10, 's'));
        QStringList destinations;
        for (const char* d : {"d1", "d2", "d3"})
            destinations << f.destination(d);
        auto cancelFlag = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool>& cancel = *cancelFlag;
        f.env.cancel = cancelFlag;
        std::atomic<int> made{0};
        f.env.progress = std::make_shared<core::ProgressReport>(
            [&](const core::CopyProgress&) {
                if (++made == 30)
                    cancel.store(true);
            },
            std::chrono::milliseconds(0));
        const core::CopyTally tally = f.run();
        QVERIFY(tally.copied < 600);
        QVERIFY(tally.failed >= 1);
        for (const QString& d : destinations) {
            QCOMPARE(TempDir::entries(d).filter(QRegularExpression("^~")), QStringList());
            for (const QString& name : TempDir::entries(d))
                QCOMPARE(QFile(d + "/" + name).size(), qint64(64 << 10));
        }
    }
};

QTEST_APPLESS_MAIN(TestDestinationWriters)
#include "tst_destination_writers.moc"
