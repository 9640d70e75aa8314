#include "cli/schedule_status.h"

#include "core/app_identity.h"
#include "core/schedule_math.h"
#include "core/scheduler.h"
#include "store/run_record.h"
#include "store/schedule_settings.h"

namespace cli {

std::optional<QString> scheduledCopyNotRun(const platform::Settings& settings,
                                           const store::RunRecord& record, const QDateTime& now) {
    store::ScheduleSettings schedule(settings);
    schedule.load();
    return scheduledCopyNotRun(schedule, record, now);
}

std::optional<QString> scheduledCopyNotRun(const store::ScheduleSettings& schedule,
                                           const store::RunRecord& record, const QDateTime& now) {
    if (!schedule.autoCopyOn())
        return std::nullopt;
    // While auto copy is on, the window's timer ticks every second, and the tick that reaches a
    // due moment records that the timer ran then (timerSeen). From then on the moment is the
    // window's to deal with: by a copy, recorded when it ends however long it takes, or by
    // recording the moment as missed. So the copy did not run, for want of a running Replicanto,
    // when the timer was last seen before the moment (or never) while the moment is further back
    // than a running timer may take to reach it, no run started at or after the moment (one
    // under way counts), and the window did not record it as missed.
    const QDateTime due = schedule.schedule().missedSince(record.timerSeen, now);
    if (!due.isValid())
        return std::nullopt;
    const bool ranSince = (record.hasRun() && record.started >= due) ||
                          (record.runningSince.isValid() && record.runningSince >= due);
    const bool recordedMissed = record.missedDue.isValid() && record.missedDue >= due;
    if (ranSince || recordedMissed)
        return std::nullopt;
    return QStringLiteral("the copy due at %1 did not run: %2 was not running")
        .arg(core::dueText(due, now), core::kProductName);
}

} // namespace cli
