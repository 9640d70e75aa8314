/*
 * Carries one copy run through its RunRecordFile. begin records the run as under way and keeps the
 * hold it gets; walk lends the run's disk guard to the walk of the plan. end gathers what the
 * guard saw and builds the record from the tally. It then hands the hold back as the run is
 * recorded. A run is meant to be begun once and ended once.
 */
#include "store/recorded_run.h"

#include "core/copy_run.h"
#include "platform/clock.h"

namespace store {

RecordedRun::RecordedRun(RunRecordFile file, RunRecord::How how, const platform::Clock& clock,
                         bool wholePlan)
    : file_(std::move(file))
    , how_(how)
    , clock_(clock)
    , wholePlan_(wholePlan) {}

QString RecordedRun::begin(const QDateTime& started) {
    // Kept for end, which stamps the record with the same start that begin recorded.
    started_ = started;
    return file_.beginRun(how_, started_, hold_);
}

void RecordedRun::prepare(core::CopyEnv& env) const {
    env.shared.disks = disks_;
}

core::CopyTally RecordedRun::walk(const core::CopyPlan& plan, core::CopyEnv env) const {
    prepare(env);
    return core::walkPlan(plan, env);
}

RecordedRun::End RecordedRun::end(const core::CopyTally& tally, bool stopped) {
    End end;
    end.how = how_;
    end.stopped = stopped;
    end.wholePlan = wholePlan_;
    end.started = started_;
    end.ended = clock_.now();
    end.tally = tally;
    // The guard's problem is only reported in End; the run is recorded after it either way.
    end.disksProblem = disks_->keep();
    end.otherDisks = disks_->refusals();
    end.movedDisks = disks_->moves();
    end.record = RunRecord::ofRun(how_, started_, end.ended, tally, stopped, wholePlan_);
    end.recordProblem = file_.recordRun(end.record, &hold_);
    return end;
}

} // namespace store
