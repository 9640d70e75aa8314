#pragma once

#include "core/copier.h"
#include "core/copy_plan.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace core {

// Walks the plan from first entry to last: a source that is a folder now (whatever its tag)
// goes to CopyFolder, minus one trailing separator; a file to CopyFileAndLog; a source that has
// vanished since the plan was built, or is neither a file nor a folder, is a copy not made, with
// its line. The tally names the first history line that could not be written.
// env.observer.progress, when set, hears where the run stands.
CopyTally walkPlan(const CopyPlan& plan, const CopyEnv& env);

// Runs one walk at a time on a worker thread over a snapshot of the plan, so the window keeps
// working while files are copied. Signals arrive on the thread that owns this object.
class CopyWalk : public QObject {
    Q_OBJECT

public:
    explicit CopyWalk(QObject* parent = nullptr);
    ~CopyWalk() override; // cancels a running walk and waits for it

    // From start() until `finished` has been delivered on this object's thread.
    bool isRunning() const { return running_; }
    // False, and nothing started, while another walk runs.
    bool start(const CopyPlan& plan, CopyEnv env);
    // Stops the running walk soon; the file being copied is abandoned and its old target kept.
    void cancel() { cancel_->store(true); }
    // Cancels the running walk and waits for its worker; its `finished` never comes. Answers
    // what that walk did up to then, when one was running.
    std::optional<CopyTally> stop();
    void wait();

Q_SIGNALS:
    void progressed(const core::CopyProgress& at);
    void finished(core::CopyTally tally);
    void errorReported(const core::AppError& error);
    // From the worker, when its walk is over.
    void walked(core::CopyTally tally, quint64 walkNumber);

private:
    std::thread thread_;
    bool running_ = false;
    quint64 walkNumber_ = 0;
    // Each walk has its own: a writer a stopped walk left behind stays stopped whatever follows.
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    CopyTally walkedTally_; // the worker's last, written before it ends, read once it is joined
};

} // namespace core
