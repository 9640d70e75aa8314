#include "core/destination_writers.h"

#include "core/destination_folder.h"
#include "core/folder_run.h"
#include "core/history_log.h"
#include "core/paths.h"
#include "core/shared_listings.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace core {

namespace {

// Past this many, destinations wait in a queue for a free writer: a plan may name a thousand,
// and a thread each would cost more than it gives.
constexpr qsizetype kMostWriters = 16;

// Where the writers stand together: rows finished by any writer, and the file the latest report
// was about, told on through the run's own report. A writer the run gave up on is heard no more.
class SharedProgress {
public:
    SharedProgress(std::shared_ptr<ProgressReport> out, qsizetype rows)
        : out_(std::move(out))
        , rows_(rows) {}

    std::shared_ptr<ProgressReport> forWriter(std::shared_ptr<const std::atomic<bool>> muted) {
        if (!out_)
            return nullptr;
        return std::make_shared<ProgressReport>(
            [this, muted = std::move(muted)](const CopyProgress& at, bool forced) {
                std::lock_guard lock(mutex_);
                if (!muted->load())
                    heard(at, forced);
            });
    }
    void rowDone() {
        std::lock_guard lock(mutex_);
        ++done_;
    }
    std::mutex& mutex() { return mutex_; }

private:
    void heard(const CopyProgress& at, bool forced) {
        CopyProgress& out = out_->state;
        out.entry = std::min<qint64>(done_, rows_ - 1);
        out.entries = rows_;
        out.file = at.file;
        out.files = at.files;
        out.inFolder = at.inFolder;
        out.bytesDone = at.bytesDone;
        out.bytes = at.bytes;
        // The name's bytes are copied, not shared with the writer's own report.
        out.name = QByteArray(at.name.constData(), at.name.size());
        out_->changed(forced);
    }

    std::mutex mutex_;
    std::shared_ptr<ProgressReport> out_;
    qsizetype rows_;
    qsizetype done_ = 0;
};

// One writer as the run sees it: the destination it is on, how far, and what it finished.
struct Writer {
    qsizetype destination = -1;
    qsizetype nextSource = 0; // the first source of that destination not finished
    bool finished = false;
    CopyTally tally;
    std::shared_ptr<std::atomic<bool>> muted = std::make_shared<std::atomic<bool>>(false);
};

// What the run and its writers share. The writers hold it too, so that one the run stopped
// waiting for finds it still there whenever its write comes back.
struct Walk {
    Walk(const CopyPlan& walked, std::shared_ptr<ProgressReport> out, qsizetype writerCount)
        : plan(walked)
        , progress(std::move(out), walked.size())
        , writers(size_t(writerCount)) {}

    const CopyPlan& plan; // read by a writer only while the run waits for it
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype nextDestination = 0;
    std::mutex said; // what writers tell goes out one at a time
    SharedProgress progress;
    std::vector<Writer> writers;

    bool allFinished() const {
        return std::all_of(writers.begin(), writers.end(),
                           [](const Writer& w) { return w.finished; });
    }
};

// The environment of writer `me`: its reports go out one at a time, and none once it is muted.
CopyEnv writerEnv(const std::shared_ptr<Walk>& walk, size_t me, const CopyEnv& env) {
    CopyEnv mine = env;
    const std::shared_ptr<const std::atomic<bool>> muted = walk->writers[me].muted;
    mine.writer.muted = muted;
    std::shared_ptr<std::mutex> said(walk, &walk->said);
    if (env.observer.reportFailure)
        mine.observer.reportFailure = [said, muted, tell = env.observer.reportFailure](
                                          const QString& source, const QString& target,
                                          const QString& why) {
            std::lock_guard lock(*said);
            if (!muted->load())
                tell(source, target, why);
        };
    if (env.observer.reportLogProblem)
        mine.observer.reportLogProblem =
            [said, muted, tell = env.observer.reportLogProblem](const QString& problem) {
                std::lock_guard lock(*said);
                if (!muted->load())
                    tell(problem);
            };
    if (env.observer.reportError)
        mine.observer.reportError = [said, muted,
                                     tell = env.observer.reportError](const AppError& error) {
            std::lock_guard lock(*said);
            if (!muted->load())
                tell(error);
        };
    mine.observer.progress = walk->progress.forWriter(muted);
    return mine;
}

// How the rows of one destination entry ended, from what they did. A reason met in a folder
// inside the destination (a source folder's own folder there) names that folder, as it is
// where the reason holds: "src: destination folder missing".
DestinationEnd endOf(const CopyTally& tally, const QString& destination) {
    DestinationEnd end{tally.failed, {}};
    const QString top = withoutTrailingSeparators(destination);
    const QString inside = top + separatorOf();
    qint64 most = 0;
    for (const auto& [folder, reasons] : tally.troubles)
        for (const auto& [why, trouble] : reasons)
            if (trouble.count > most) {
                most = trouble.count;
                end.reason = folder == top ? why
                             : folder.startsWith(inside)
                                 ? folder.mid(inside.size()) + QStringLiteral(": ") + why
                                 : folder + QStringLiteral(": ") + why;
            }
    return end;
}

// A writer: takes the next destination nobody has taken and copies its rows in plan order,
// until none is left or the run stops.
void writeDestinations(const std::shared_ptr<Walk>& walk, size_t me, CopyEnv mine,
                       const RowWalker& walkRow) {
    Writer& self = walk->writers[me];
    const qsizetype sources = walk->plan.sourceCount();
    for (;;) {
        qsizetype destination = 0;
        {
            std::lock_guard lock(walk->mutex);
            if (cancelled(mine.shared.cancel.get()) ||
                walk->nextDestination >= walk->plan.destinationCount()) {
                self.finished = true;
                walk->changed.notify_all();
                return;
            }
            destination = self.destination = walk->nextDestination++;
            self.nextSource = 0;
        }
        // Each destination meets its own folders; nothing of it is shared but the claims, whose
        // targets lie in this destination anyway.
        mine.shared.folders = std::make_shared<MetFolders>();
        const QString folder = joinPath(NormalizePath(walk->plan.destination(destination)), {});
        mine.writer.claimRoot = QFile::encodeName(folder);
        // Opened here, on the writer, once for all its rows: a folder that does not answer holds
        // up this writer alone, and a disk pulled midway never turns into the folder beneath.
        mine.writer.destination.reset();
        mine.writer.destination = std::make_shared<DestinationFolder>(folder);
        CopyTally ofThis;
        qsizetype source = 0;
        for (; source < sources && !cancelled(mine.shared.cancel.get()); ++source) {
            const qsizetype row = walk->plan.rowOf(source, destination);
            const CopyTally done = row < 0 ? CopyTally{} : walkRow(row, mine);
            ofThis += done;
            std::lock_guard lock(walk->mutex);
            self.tally += done;
            self.nextSource = source + 1;
            if (row >= 0)
                walk->progress.rowDone();
        }
        // One a stop cut short, even after its last row, is not told as finished.
        if (source == sources && !cancelled(mine.shared.cancel.get())) {
            std::lock_guard lock(walk->mutex);
            const QString& entry = walk->plan.destination(destination);
            self.tally.destinations[entry] = endOf(ofThis, entry);
        }
    }
}

// How many copies a row not made stands for: a folder entry's files where its listing is known
// (a writer holds it), else one, as the source itself may be what does not answer. Nothing here
// looks at the disk.
qsizetype filesOfRow(const CopyEnv& env, const CopyPlan& plan, qsizetype row) {
    if (plan.kindTag(row) == kIsFile || !env.shared.listings)
        return 1;
    const auto listing = env.shared.listings->known(sourceFolderRaw(plan.source(row)));
    return listing && listing->entries ? std::max<qsizetype>(1, filesTried(*listing->entries)) : 1;
}

// The rows of a destination whose writer did not come back, from the one it was on: not
// copied, counted as filesOfRow says. The row it was on gets a line naming it; one line counts
// the rest.
CopyTally notResponding(const CopyEnv& env, const CopyPlan& plan, const Writer& writer) {
    CopyTally tally;
    qsizetype first = -1;
    qsizetype firstFiles = 0;
    for (qsizetype source = writer.nextSource; source < plan.sourceCount(); ++source) {
        if (const qsizetype row = plan.rowOf(source, writer.destination); row >= 0) {
            const qsizetype files = filesOfRow(env, plan, row);
            tally.failed += files;
            if (first < 0) {
                first = row;
                firstFiles = files;
            }
        }
    }
    if (first < 0)
        return tally;
    // A file's target lies in the destination folder, and so does a folder's.
    const QString target = plan.target(first);
    const QString destination = withoutTrailingSeparators(PathFolderPart(NormalizePath(target)));
    tally.troubles[destination][kNoResponse].count = tally.failed;
    tally.destinations[plan.destination(writer.destination)] = {tally.failed, kNoResponse};
    const QString stamp = env.stamp();
    const QString source = withoutTrailingSeparators(plan.source(first));
    logLine(env, plan.kindTag(first) == kIsFile
                     ? fileNotCopiedLine(source, target, stamp, kNoResponse)
                     : folderNotCopiedLine(source, destination, stamp, kNoResponse));
    if (const qint64 rest = tally.failed - firstFiles; rest > 0)
        logLine(env,
                QStringLiteral("... and %1 more not copied to %2 at %3: %4")
                    .arg(QString::number(rest), escapeControls(destination), stamp, kNoResponse));
    return tally;
}

// Waits for the writers; once the run is cancelled, for env.options.stopWait at most. Answers the
// writers it stopped waiting for, muted.
std::vector<size_t> waitForWriters(Walk& walk, const CopyEnv& env) {
    std::unique_lock lock(walk.mutex);
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    while (!walk.allFinished()) {
        if (!giveUpAt && cancelled(env.shared.cancel.get())) {
            giveUpAt = std::chrono::steady_clock::now() + env.options.stopWait;
        }
        if (giveUpAt && std::chrono::steady_clock::now() >= *giveUpAt)
            break;
        // The cancel flag is the caller's and nobody wakes this wait for it: it is looked at
        // a few times a second.
        walk.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::vector<size_t> givenUp;
    for (size_t w = 0; w < walk.writers.size(); ++w) {
        if (walk.writers[w].finished)
            continue;
        // Nothing it says from here on reaches the caller, whose reports may be gone.
        const std::scoped_lock quiet(walk.said, walk.progress.mutex());
        walk.writers[w].muted->store(true);
        givenUp.push_back(w);
    }
    return givenUp;
}

} // namespace

CopyTally walkByDestination(const CopyPlan& plan, const CopyEnv& env, const RowWalker& walkRow) {
    const qsizetype writers = std::min(plan.destinationCount(), kMostWriters);
    if (writers <= 0)
        return {};
    auto walk = std::make_shared<Walk>(plan, env.observer.progress, writers);
    std::vector<std::thread> threads;
    threads.reserve(size_t(writers));
    for (size_t w = 0; w < size_t(writers); ++w)
        threads.emplace_back(writeDestinations, walk, w, writerEnv(walk, w, env), walkRow);
    const std::vector<size_t> givenUp = waitForWriters(*walk, env);
    CopyTally tally;
    for (size_t w = 0; w < threads.size(); ++w) {
        const bool abandoned = std::find(givenUp.begin(), givenUp.end(), w) != givenUp.end();
        if (abandoned) {
            // Stuck in a call that may never return: left to it, holding its share of the walk.
            threads[w].detach();
            std::lock_guard lock(walk->mutex);
            tally += walk->writers[w].tally;
            tally += notResponding(env, plan, walk->writers[w]);
        } else {
            threads[w].join();
            tally += walk->writers[w].tally;
        }
    }
    return tally;
}

} // namespace core
