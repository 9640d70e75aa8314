#pragma once

#include "core/copier.h"
#include "core/destination_disks.h"
#include "store/run_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace core {
class CopyPlan;
}
namespace platform {
class Clock;
}

namespace store {

// One copy run from its start to its end, whichever front end asked for it: the run is recorded
// as under way (holding the lock that shows it alive), its walk refuses destinations whose own
// disk is not there, the disks of new destinations are kept, and its end is recorded. The walk
// itself may run on any thread; beginning and ending belong to the thread that made the run.
class RecordedRun {
public:
    // How the run ended, and what it could not record.
    struct End {
        RunRecord::How how = RunRecord::How::Window;
        bool stopped = false;
        bool wholePlan = true; // of every destination, not of some
        QDateTime started;
        QDateTime ended;
        core::CopyTally tally;
        QList<core::DiskRefusal> otherDisks; // destinations refused for another disk there
        QList<core::DiskMove> movedDisks;    // destinations whose disk is mounted elsewhere
        // Why the record could not be written when the run ended (empty: it was); the run
        // record then cannot tell of this run.
        QString recordProblem;
        // Why the disks of new destinations could not be remembered (empty: they were).
        QString disksProblem;
        // The run as it went to the record.
        RunRecord record;
    };

    // `wholePlan`: the run copies every destination of the lists, not some of them.
    RecordedRun(RunRecordFile file, RunRecord::How how, const platform::Clock& clock,
                bool wholePlan = true);

    // Records the run as under way from `started`; answers why it could not be (empty: it was).
    QString begin(const QDateTime& started);
    // What the walk needs of this run, added to `env`: the guard of the destinations' disks.
    void prepare(core::CopyEnv& env) const;
    // prepare(), then the walk of `plan` on the calling thread.
    core::CopyTally walk(const core::CopyPlan& plan, core::CopyEnv env) const;
    // The walk is over (or was given up, `stopped`): keeps the disks of new destinations and
    // records the run's end, letting go of its hold.
    End end(const core::CopyTally& tally, bool stopped);

    const QDateTime& started() const { return started_; }
    RunRecord::How how() const { return how_; }

private:
    RunRecordFile file_;
    RunRecord::How how_;
    const platform::Clock& clock_;
    bool wholePlan_;
    QDateTime started_;
    RunHold hold_;
    std::shared_ptr<core::DiskGuard> disks_ = std::make_shared<core::DiskGuard>();
};

} // namespace store
