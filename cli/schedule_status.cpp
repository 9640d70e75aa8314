#include "cli/schedule_status.h"

#include "core/app_identity.h"
#include "core/schedule_math.h"
#include "platform/settings.h"
#include "store/keys.h"
#include "store/run_record.h"

#include <array>
#include <utility>

namespace cli {

namespace {

// The Weekly or Daily calendar the window runs with these settings, read as the window reads
// them when it starts; nothing when auto copy is off, "Copy every" is chosen, or the time (or,
// for Weekly, the day) is not stored.
std::optional<core::Calendar> storedCalendar(const platform::Settings& settings) {
    if (settings.ReadSetting(store::key::kStartStopState) != QLatin1String("On"))
        return std::nullopt;
    // The window turns on, in turn, each choice stored as true (a missing "Copy every" counts
    // as true): the last one stands. None leaves "Copy every", its choice as it opens.
    enum Choice { Weekly, Daily, CopyEvery };
    const std::array<std::pair<const QString*, const char*>, 3> stored{
        {{&store::key::kOption1, "0"}, {&store::key::kOption2, "0"}, {&store::key::kOption3, "1"}}};
    Choice chosen = CopyEvery;
    for (const Choice choice : {Weekly, Daily, CopyEvery}) {
        const auto& [key, fallback] = stored[choice];
        if (core::truthValue(settings.ReadSetting(*key, QLatin1String(fallback))).value_or(false))
            chosen = choice;
    }
    if (chosen == CopyEvery)
        return std::nullopt;
    const std::optional<QTime> time =
        core::parseTimeText(settings.ReadSetting(store::key::kWeeklyTime));
    if (!time)
        return std::nullopt;
    const int weekday =
        chosen == Weekly ? core::dayNumber(settings.ReadSetting(store::key::kWeekly)) : 0;
    if (chosen == Weekly && weekday == 0)
        return std::nullopt;
    return core::Calendar{*time, weekday};
}

} // namespace

std::optional<QString> scheduledCopyNotRun(const platform::Settings& settings,
                                           const store::RunRecord& record, const QDateTime& now) {
    const std::optional<core::Calendar> calendar = storedCalendar(settings);
    if (!calendar)
        return std::nullopt;
    const QDateTime due = calendar->lastDue(now);
    if (!due.isValid())
        return std::nullopt;
    // While auto copy is on, the window's timer ticks every second, and the tick that reaches a
    // due moment records that the timer ran then (timerSeen). From then on the moment is the
    // window's to deal with: by a copy, recorded when it ends however long it takes, or by
    // recording the moment as missed. So the copy did not run, for want of a running Replicanto,
    // when no run started at or after the moment (one under way counts), the window did not record
    // it as missed, and the timer was last seen before it (or never) while the moment is further
    // back than a running timer may take to reach it.
    const bool ranSince = (record.hasRun() && record.started >= due) ||
                          (record.runningSince.isValid() && record.runningSince >= due);
    const bool recordedMissed = record.missedDue.isValid() && record.missedDue >= due;
    const bool timerMetIt = record.timerSeen.isValid() && record.timerSeen >= due;
    const bool tickMayStillCome = due.msecsTo(now) <= core::kOnTimeMs;
    if (ranSince || recordedMissed || timerMetIt || tickMayStillCome)
        return std::nullopt;
    return QStringLiteral("the copy due at %1 did not run: %2 was not running")
        .arg(core::dueText(due, now), core::kProductName);
}

} // namespace cli
