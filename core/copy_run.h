#pragma once

#include "core/copier.h"
#include "core/copy_plan.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace core {

// Walks the plan from first entry to last: a source that is a folder now (whatever its tag)
// goes to CopyFolder, minus one trailing separator; a file to CopyFileAndLog; a source that has
// vanished since the plan was built is skipped without a line. `progress` hears (done, total)
// after each entry.
CopyTally walkPlan(const CopyPlan& plan, const CopyEnv& env,
                   const std::function<void(qsizetype done, qsizetype total)>& progress = {});

// Runs one walk at a time on a worker thread over a snapshot of the plan, so the window keeps
// working while files are copied. Signals arrive on the thread that owns this object.
class CopyWalk : public QObject {
    Q_OBJECT

public:
    explicit CopyWalk(QObject* parent = nullptr);
    ~CopyWalk() override; // cancels a running walk and waits for it

    bool isRunning() const { return running_.load(); }
    // False, and nothing started, while another walk runs.
    bool start(const CopyPlan& plan, CopyEnv env);
    // Stops the running walk soon; the file being copied is abandoned and its old target kept.
    void cancel() { cancel_.store(true); }
    void wait();

Q_SIGNALS:
    void progressed(qsizetype done, qsizetype total);
    void finished(core::CopyTally tally);
    void errorReported(const core::AppError& error);

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
};

} // namespace core
