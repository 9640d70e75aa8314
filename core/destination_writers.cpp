#include "core/destination_writers.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

namespace {

// Past this many, destinations share writers (each writer takes every n-th destination): a plan
// may name a thousand, and a thread each would cost more than it gives.
constexpr qsizetype kMostWriters = 16;

// Where the writers stand together: rows finished by any writer, and the file the latest report
// was about, told on through the run's own report.
class SharedProgress {
public:
    SharedProgress(std::shared_ptr<ProgressReport> out, qsizetype rows)
        : out_(std::move(out))
        , rows_(rows) {}

    std::shared_ptr<ProgressReport> forWriter() {
        if (!out_)
            return nullptr;
        return std::make_shared<ProgressReport>([this](const CopyProgress& at) { heard(at); },
                                                std::chrono::milliseconds(0));
    }
    void rowDone() {
        std::lock_guard lock(mutex_);
        ++done_;
    }

private:
    void heard(const CopyProgress& at) {
        std::lock_guard lock(mutex_);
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
        out_->changed(false);
    }

    std::mutex mutex_;
    std::shared_ptr<ProgressReport> out_;
    qsizetype rows_;
    qsizetype done_ = 0;
};

} // namespace

CopyTally walkByDestination(const CopyPlan& plan, const CopyEnv& env,
                            const std::function<CopyTally(qsizetype, const CopyEnv&)>& walkRow) {
    const qsizetype writers = std::min(plan.destinationCount(), kMostWriters);
    const qsizetype rows = plan.size();
    // What every writer tells goes out one at a time: the callers' callbacks need not be safe
    // to call from two threads.
    auto said = std::make_shared<std::mutex>();
    CopyEnv shared = env;
    if (env.reportFailure)
        shared.reportFailure = [said, tell = env.reportFailure](const QString& source,
                                                                const QString& target,
                                                                const QString& why) {
            std::lock_guard lock(*said);
            tell(source, target, why);
        };
    if (env.reportLogProblem)
        shared.reportLogProblem = [said, tell = env.reportLogProblem](const QString& problem) {
            std::lock_guard lock(*said);
            tell(problem);
        };
    if (env.reportError)
        shared.reportError = [said, tell = env.reportError](const AppError& error) {
            std::lock_guard lock(*said);
            tell(error);
        };
    SharedProgress progress(env.progress, rows);

    std::vector<CopyTally> tallies(static_cast<size_t>(writers));
    std::vector<std::thread> threads;
    threads.reserve(size_t(writers));
    for (qsizetype d = 0; d < writers; ++d) {
        threads.emplace_back([&, d] {
            CopyEnv mine = shared;
            // Each destination meets its own folders; nothing of it is shared but the claims,
            // whose targets lie in this writer's destination anyway.
            mine.folders = std::make_shared<std::map<QByteArray, qint64>>();
            mine.progress = progress.forWriter();
            for (qsizetype row = 0; row < rows; ++row) {
                if (cancelled(env.cancel))
                    break;
                if (plan.destinationOf(row) % writers != d)
                    continue;
                tallies[size_t(d)] += walkRow(row, mine);
                progress.rowDone();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    CopyTally tally;
    for (const CopyTally& t : tallies)
        tally += t;
    return tally;
}

} // namespace core
