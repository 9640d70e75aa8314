#include "core/copy_run.h"

#include "core/file_system.h"
#include "core/paths.h"

#include <chrono>

namespace core {

CopyTally walkPlan(const CopyPlan& plan, const CopyEnv& env,
                   const std::function<void(qsizetype, qsizetype)>& progress) {
    CopyTally tally;
    const qsizetype total = plan.size();
    const QChar sep = separatorOf();
    for (qsizetype row = 0; row < total; ++row) {
        if (env.cancel && env.cancel->load())
            break;
        // Source and target come from the plan itself, never by splitting the entry's text, so
        // a path that happens to contain " will be copied to " goes where it should.
        QString source = plan.source(row);
        const QString target = plan.target(row);
        if (IsExistingFolder(source)) {
            if (source.size() > 1 && source.endsWith(sep))
                source.chop(1);
            tally += CopyFolder(env, source, target);
        } else if (IsExistingFile(source)) {
            if (CopyFileAndLog(env, source, target))
                ++tally.copied;
            else
                ++tally.failed;
        }
        if (progress)
            progress(row + 1, total);
    }
    return tally;
}

CopyWalk::CopyWalk(QObject* parent)
    : QObject(parent) {}

CopyWalk::~CopyWalk() {
    cancel();
    wait();
}

void CopyWalk::wait() {
    if (thread_.joinable())
        thread_.join();
}

bool CopyWalk::start(const CopyPlan& plan, CopyEnv env) {
    if (running_.exchange(true))
        return false;
    wait(); // the previous walk has signalled its end; its thread is on the way out
    cancel_.store(false);
    env.cancel = &cancel_;
    env.reportError = [this](const AppError& e) {
        Q_EMIT errorReported(e);
    };
    thread_ = std::thread([this, plan, env = std::move(env)] {
        // Progress is worth a signal a few times a second, not once per entry of a long plan.
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        const CopyTally tally = walkPlan(plan, env, [&](qsizetype done, qsizetype total) {
            const auto now = Clock::now();
            if (done == total || now - last >= std::chrono::milliseconds(100)) {
                last = now;
                Q_EMIT progressed(done, total);
            }
        });
        running_.store(false);
        Q_EMIT finished(tally);
    });
    return true;
}

} // namespace core
