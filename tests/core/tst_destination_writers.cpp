#include "core/copy_run.h"
#include "core/destination_disks.h"
#include "core/destination_writers.h"
#include "core/history_log.h"
#include "core/shared_listings.h"
#include "platform/fake_clock.h"
#include "tests/support/hung_mount.h"
#include "tests/support/private_mounts.h"
#include "tests/support/temp_dir.h"

#include <QElapsedTimer>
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
    core::Pane sourceFiles;
    core::Pane folders;
    core::Pane destinations;

    Fixture() {
        env.options.historyLogPath = tmp.path("Replicanto.txt");
        env.options.clock = &clock;
        env.options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.observer.reportError = [](const core::AppError&) {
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
    core::CopyTally run() { return core::walkPlan(plan(), env); }
    core::CopyPlan plan() const {
        core::CopyPlan built;
        core::buildCopyPlan(sourceFiles, folders, destinations, built);
        return built;
    }
    QStringList logLines() const {
        QString text = QString::fromUtf8(TempDir::read(env.options.historyLogPath));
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

    bool ownMounts_ = false;
    TempDir state_;

private Q_SLOTS:
    void initTestCase() {
        ownMounts_ = testing::privateMounts();
        qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
    }

    // A destination whose file system answers nothing at all (a share whose server went away),
    // listed first or second, holds up neither the other destination, which gets every file
    // counted as copied, nor the stop, which ends the run within its bound.
    void hungDestinationHoldsNothingUp_data() {
        QTest::addColumn<bool>("hungFirst");
        QTest::newRow("listed first") << true;
        QTest::newRow("listed second") << false;
    }
    void hungDestinationHoldsNothingUp() {
        QFETCH(bool, hungFirst);
        if (!ownMounts_)
            QSKIP("no mount namespace of our own here");
        Fixture f;
        const QString src = f.folder("src", 6, "x");
        const QString at = f.tmp.mkdir("share");
        testing::HungMount hung(at);
        if (!hung.problem().isEmpty())
            QSKIP(qPrintable(hung.problem()));
        if (hungFirst)
            f.destinations.append(at + "/");
        const QString good = f.destination("good");
        if (!hungFirst)
            f.destinations.append(at + "/");
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        f.env.shared.cancel = cancel;
        f.env.options.stopWait = std::chrono::milliseconds(2000);
        f.env.shared.disks = std::make_shared<core::DiskGuard>();
        const core::CopyPlan plan = f.plan();
        core::CopyTally tally;
        std::atomic<bool> ended{false};
        std::thread run([&] {
            tally = core::walkPlan(plan, f.env);
            ended = true;
        });
        const bool goodDone = QTest::qWaitFor(
            [&] {
                return TempDir::read(f.env.options.historyLogPath)
                    .contains(QFile::encodeName(src + " folder was copied at "));
            },
            20000);
        QElapsedTimer sinceStop;
        sinceStop.start();
        cancel->store(true);
        const bool stopped = QTest::qWaitFor([&] { return ended.load(); }, 20000);
        const qint64 stopMs = sinceStop.elapsed();
        hung.release();
        run.join();
        QVERIFY2(goodDone, "the good destination waited for the hung one");
        QVERIFY2(stopped && stopMs < 5000, qPrintable(QString("stopped after %1 ms").arg(stopMs)));
        QCOMPARE(TempDir::entries(good).size(), 6);
        QCOMPARE(tally.copied, 6);
        QVERIFY(tally.failed >= 1);
        QCOMPARE(tally.troubles[at][core::kNoResponse].count, tally.failed);
        QCOMPARE(tally.destinations[good + "/"].failed, 0);
    }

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
        f.env.observer.reportFailure = [&](const QString&, const QString&, const QString&) {
            ++told;
            gate.wait();
        };
        core::CopyTally tally;
        std::thread run([&] { tally = f.run(); });
        const bool goodDone =
            QTest::qWaitFor([&] { return TempDir::entries(good).size() == 50; }, 20000);
        const bool goodLogged = QTest::qWaitFor(
            [&] {
                return TempDir::read(f.env.options.historyLogPath)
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
        // Each destination's own end, by its entry.
        QCOMPARE(tally.destinations.size(), size_t(2));
        QCOMPARE(tally.destinations[f.tmp.path("gone") + "/"].failed, 50);
        QCOMPARE(tally.destinations[f.tmp.path("gone") + "/"].reason,
                 core::reason::kDestinationMissing);
        QCOMPARE(tally.destinations[good + "/"].failed, 0);
    }

    // A destination that is there, but without the folder a source folder goes into, ends
    // with that folder named: the destination itself is not what is missing.
    void aMissingFolderInsideIsNamed() {
        Fixture f;
        f.tmp.write("src/a.txt", "a");
        f.tmp.write("src/b.txt", "b");
        f.folders.append(f.tmp.path("src"), core::kIsFolder); // into its namesake there
        f.sourceFiles.append(f.tmp.write("one.txt", "1"), core::kIsFile);
        const QString there = f.destination("there");
        const core::CopyTally tally = f.run();
        QCOMPARE(tally.copied, 1);
        QCOMPARE(tally.failed, 2);
        QCOMPARE(tally.destinations.at(there + "/").reason,
                 "src: " + core::reason::kDestinationMissing);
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
        // The tally keeps what a "Done." needs, not a reason per refusal: one kind per
        // destination, with its count and one example.
        QCOMPARE(tally.troubles.size(), size_t(3));
        for (const QString& d : destinations) {
            const auto& reasons = tally.troubles.at(d);
            QCOMPARE(reasons.size(), size_t(1));
            QCOMPARE(reasons.begin()->first, core::kSameNameKind);
            QCOMPARE(reasons.begin()->second.count, 20);
        }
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

    // Destinations wait in one queue for a free writer: with more destinations than writers, a
    // stuck one ties up its own writer only, and every other destination is done meanwhile.
    void stuckDestinationTiesUpOneWriter() {
        Fixture f;
        for (int s = 0; s < 2; ++s)
            f.sourceFiles.append(f.tmp.write(QStringLiteral("src/f%1").arg(s), "x"), core::kIsFile);
        constexpr int kDestinations = 20;
        for (int d = 0; d < kDestinations; ++d)
            f.destination(QStringLiteral("d%1").arg(d));
        const core::CopyPlan plan = f.plan();
        Gate gate;
        std::atomic<int> walked{0};
        core::CopyTally tally;
        std::thread run([&] {
            tally = core::walkByDestination(plan, f.env, [&](qsizetype row, const core::CopyEnv&) {
                if (plan.destinationOf(row) == 0)
                    gate.wait();
                ++walked;
                return core::CopyTally{1, 0, 0, {}, {}, {}};
            });
        });
        const bool othersDone =
            QTest::qWaitFor([&] { return walked.load() == 2 * (kDestinations - 1); }, 10000);
        gate.release();
        run.join();
        QVERIFY2(
            othersDone,
            qPrintable(QString("%1 rows walked beside the stuck destination").arg(walked.load())));
        QCOMPARE(tally.copied, 2 * kDestinations);
    }

    // Once stopped, the run waits stopWait for a writer stuck in a write, then returns: the
    // stuck destination's rows from the one it was on count as not copied, with one line; the
    // rest of the run is whole. Whatever the writer does once its write comes back is not told.
    void stopGivesUpOnAStuckWriter() {
        Fixture f;
        for (int s = 0; s < 3; ++s)
            f.sourceFiles.append(f.tmp.write(QStringLiteral("src/f%1").arg(s), "x"), core::kIsFile);
        QStringList destinations;
        for (const char* d : {"d0", "d1", "d2"})
            destinations << f.destination(d);
        const core::CopyPlan plan = f.plan();
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        f.env.shared.cancel = cancel;
        f.env.options.stopWait = std::chrono::milliseconds(300);
        std::atomic<int> told{0};
        f.env.observer.reportFailure = [&](const QString&, const QString&, const QString&) {
            ++told;
        };
        Gate gate;
        std::atomic<int> walked{0};
        std::atomic<bool> stuck{false};
        std::atomic<bool> cameBack{false};
        std::atomic<bool> returned{false};
        core::CopyTally tally;
        std::thread run([&] {
            tally =
                core::walkByDestination(plan, f.env, [&](qsizetype row, const core::CopyEnv& env) {
                    if (plan.destinationOf(row) == 1 && row == plan.rowOf(1, 1)) {
                        stuck = true;
                        gate.wait();
                        // Back long after the run gave up: nothing of this may be heard.
                        core::logLine(env, "a line from a writer left behind");
                        env.observer.reportFailure("late", "late", "late");
                        cameBack = true;
                        return core::CopyTally{};
                    }
                    ++walked;
                    return core::CopyTally{1, 0, 0, {}, {}, {}};
                });
            returned = true;
        });
        const bool othersDone = QTest::qWaitFor([&] { return stuck && walked == 7; }, 10000);
        cancel->store(true);
        const bool gaveUp = QTest::qWaitFor([&] { return returned.load(); }, 10000);
        gate.release();
        QVERIFY(QTest::qWaitFor([&] { return cameBack.load(); }, 10000));
        run.join();
        QVERIFY(othersDone);
        QVERIFY2(gaveUp, "the stopped run waited for the stuck writer");
        QCOMPARE(tally.copied, 7);
        QCOMPARE(tally.failed, 2); // the stuck row and the one after it
        QCOMPARE(tally.troubles[destinations[1]][core::kNoResponse].count, 2);
        const QStringList lines = f.logLines();
        QCOMPARE(lines,
                 (QStringList{f.tmp.path("src/f1") + " file was not copied to " + destinations[1] +
                                  "/f1 at " + f.env.stamp() + ": the destination did not respond",
                              "... and 1 more not copied to " + destinations[1] + " at " +
                                  f.env.stamp() + ": the destination did not respond"}));
        QCOMPARE(told.load(), 0);
        QCOMPARE(tally.destinations.size(), size_t(3));
        QCOMPARE(tally.destinations[destinations[0] + "/"].failed, 0);
        QCOMPARE(tally.destinations[destinations[1] + "/"].failed, 2);
        QCOMPARE(tally.destinations[destinations[1] + "/"].reason, core::kNoResponse);
        QCOMPARE(tally.destinations[destinations[2] + "/"].failed, 0);
    }

    // A folder entry whose writer a stop gave up on counts each of its files where its listing
    // is known, and one where the folder itself may be what hangs; its line names it.
    void stuckFolderCountsItsFiles_data() {
        QTest::addColumn<bool>("listed");
        QTest::newRow("listing known") << true;
        QTest::newRow("stuck before listing") << false;
    }
    void stuckFolderCountsItsFiles() {
        QFETCH(bool, listed);
        Fixture f;
        const QString src = f.folder("src", 6, "x");
        const QString dst = f.destination("d");
        const core::CopyPlan plan = f.plan();
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        f.env.shared.cancel = cancel;
        f.env.options.stopWait = std::chrono::milliseconds(200);
        f.env.shared.listings = std::make_shared<core::SharedListings>();
        Gate gate;
        std::atomic<bool> stuck{false};
        core::CopyTally tally;
        std::thread run([&] {
            tally = core::walkByDestination(plan, f.env, [&](qsizetype, const core::CopyEnv& env) {
                std::shared_ptr<const core::Listing> held;
                if (listed)
                    held = env.shared.listings->list(QFile::encodeName(src + "/"));
                stuck = true;
                gate.wait();
                return core::CopyTally{};
            });
        });
        QVERIFY(QTest::qWaitFor([&] { return stuck.load(); }, 10000));
        cancel->store(true);
        const bool returned = QTest::qWaitFor([&] { return tally.failed > 0; }, 10000);
        gate.release();
        run.join();
        QVERIFY(returned);
        QCOMPARE(tally.failed, listed ? 6 : 1);
        QCOMPARE(tally.troubles[dst][core::kNoResponse].count, listed ? 6 : 1);
        QCOMPARE(f.logLines(), QStringList{src + " folder was not copied to " + dst + " at " +
                                           f.env.stamp() + ": the destination did not respond"});
    }

    // One destination inside another: a folder entry's file in the inner one lands where
    // another folder entry's file lands in the outer one. One of the two sources has that
    // target, the other is refused, whichever writer comes first.
    void nestedDestinationsShareTargets() {
        Fixture f;
        f.tmp.write("x/sub/a", "x");
        f.tmp.write("z/a", "z");
        f.folders.append(f.tmp.path("x/sub"), core::kIsFolder);   // into <destination>/sub/
        f.folders.append(f.tmp.path("z") + "/", core::kIsFolder); // into <destination>/
        const QString outer = f.destination("dst");
        f.destination("dst/sub");
        f.tmp.mkdir("dst/sub/sub");
        const core::CopyTally tally = f.run();
        QCOMPARE(tally.failed, 1);
        QCOMPARE(tally.copied, 3);
        QCOMPARE(tally.troubles.size(), size_t(1));
        QCOMPARE(tally.troubles.begin()->second.begin()->first, core::kSameNameKind);
        QCOMPARE(TempDir::read(outer + "/a"), QByteArray("z"));
        QVERIFY(QList<QByteArray>({"x", "z"}).contains(TempDir::read(outer + "/sub/a")));
    }

    // Writers in one source folder share its listing while one of them holds it; a writer that
    // comes after all have left reads it anew.
    void listingsAreSharedWhileHeld() {
        TempDir tmp;
        tmp.write("src/a", "a");
        const QByteArray folder = QFile::encodeName(tmp.path("src") + "/");
        core::SharedListings listings;
        std::shared_ptr<const core::Listing> first = listings.list(folder);
        tmp.write("src/b", "b");
        std::shared_ptr<const core::Listing> second = listings.list(folder);
        QCOMPARE(second.get(), first.get());
        QCOMPARE(first->entries->size(), size_t(1));
        first.reset();
        second.reset();
        const std::shared_ptr<const core::Listing> third = listings.list(folder);
        QCOMPARE(third->entries->size(), size_t(2));
        const auto missing = listings.list(QFile::encodeName(tmp.path("missing") + "/"));
        QVERIFY(!missing->entries);
        QCOMPARE(missing->error, ENOENT);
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
        f.env.shared.cancel = cancelFlag;
        std::atomic<int> made{0};
        f.env.observer.progress = std::make_shared<core::ProgressReport>(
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
            // A destination the stop cut short is never told as one that went well.
            const auto end = tally.destinations.find(d + "/");
            if (end != tally.destinations.end() && end->second.failed == 0)
                QCOMPARE(TempDir::entries(d).size(), 200);
        }
        QVERIFY(tally.destinations.size() < 3);
    }
};

QTEST_APPLESS_MAIN(TestDestinationWriters)
#include "tst_destination_writers.moc"
