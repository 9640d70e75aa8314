#include "core/scheduler.h"

#include "platform/clock.h"

#include <algorithm>
#include <limits>

namespace core {

namespace {

constexpr qint64 kNoteEverySeconds = 60;
constexpr std::int64_t kCatchUpDelayMs = std::int64_t(Scheduler::kCatchUpDelaySeconds) * 1000;

QDateTime toWholeSecond(const QDateTime& t) {
    return t.addMSecs(-t.time().msec());
}

} // namespace

bool Schedule::statesMoments() const {
    return byCalendar() && timeKnown && (kind != ScheduleKind::Weekly || dayKnown);
}

QDateTime Schedule::missedSince(const QDateTime& seen, const QDateTime& now) const {
    if (!statesMoments())
        return {};
    QDateTime due = calendar.lastDue(now);
    // A timer that ticked at or after the moment met it; one that runs may take a moment more to
    // reach it.
    if (!due.isValid() || (seen.isValid() && seen >= due) || due.msecsTo(now) <= kOnTimeMs)
        return {};
    return due;
}

Scheduler::Scheduler(const platform::Clock& clock, std::function<Schedule()> schedule)
    : clock_(clock)
    , schedule_(std::move(schedule)) {}

void Scheduler::start() {
    previousTick_ = {};
    previousElapsed_.reset();
    const Schedule schedule = schedule_();
    if (schedule.byCalendar())
        measureSpan(schedule);
}

void Scheduler::resume(const QDateTime& seen) {
    if (seen.isValid() && seen < clock_.now()) {
        previousTick_ = seen;
        previousElapsed_.reset();
        fromStart_ = true;
    }
}

void Scheduler::stop() {
    // A copy missed while on is not made once auto copy is off.
    catchUpAtMs_.reset();
    holdLineUntilMs_.reset();
}

void Scheduler::scheduleChosen() {
    const Schedule schedule = schedule_();
    if (!schedule.byCalendar())
        elapsed_ = 0; // the countdown starts again from the full period
    else if (schedule.timeKnown)
        measureSpan(schedule);
}

void Scheduler::timeChosen() {
    const Schedule schedule = schedule_();
    if (schedule.kind == ScheduleKind::Daily && schedule.timeKnown)
        measureSpan(schedule);
}

void Scheduler::measureSpan(const Schedule& schedule) {
    // To the copy that will really run: later today, or on the next day (of the week) that has
    // one, whatever the clocks do in between.
    const QDateTime second = toWholeSecond(clock_.now());
    span_ = double(second.secsTo(schedule.calendar.nextDue(second)));
}

QDateTime Scheduler::catchUpAt() const {
    if (!catchUpAtMs_)
        return {};
    return clock_.now().addMSecs(*catchUpAtMs_ - clock_.elapsedMs());
}

bool Scheduler::holdingLine() const {
    return holdLineUntilMs_ && clock_.elapsedMs() < *holdLineUntilMs_;
}

Scheduler::Reading Scheduler::read(bool wokeUp, Look& look) {
    Reading r;
    r.previous = previousTick_;
    r.now = clock_.now();
    const std::int64_t elapsed = clock_.elapsedMs();
    if (r.previous.isValid() && previousElapsed_) {
        r.stepMs = r.previous.msecsTo(r.now) - (elapsed - *previousElapsed_);
        // After a wake-up, a wall clock that ran ahead of the other one is put down to the
        // sleep: not every clock that nobody sets counts sleeps.
        if (wokeUp && r.stepMs > 0)
            r.stepMs = 0;
    }
    previousTick_ = r.now;
    previousElapsed_ = elapsed;
    look.now = r.now;
    // Set back before the misses told of, when the clock had been set over them: they come
    // again and are copied then, so no catch-up waits for them and their line goes.
    if (missedOnlyBySetting_ && r.now < lastMissed_) {
        catchUpAtMs_.reset();
        holdLineUntilMs_.reset();
        if (missesToldBySetting_ > 0) {
            look.takenBack = missesToldBySetting_;
            look.takenBackDue = lastMissed_;
        }
        missesToldBySetting_ = 0;
    }
    return r;
}

void Scheduler::noteTimer(const QDateTime& now, bool always, Look& look) {
    if (always || !lastNoted_.isValid() || now < lastNoted_ ||
        lastNoted_.secsTo(now) >= kNoteEverySeconds) {
        lastNoted_ = now;
        look.noteTimer = true;
    }
}

bool Scheduler::catchUpIfDue() {
    if (!catchUpAtMs_ || clock_.elapsedMs() < *catchUpAtMs_)
        return false;
    catchUpAtMs_.reset();
    holdLineUntilMs_.reset();
    return true;
}

void Scheduler::missed(const Schedule& schedule, const QDateTime& due, MissedWhile why,
                       Look& look) {
    const std::int64_t elapsed = clock_.elapsedMs();
    if (!catchUpAtMs_ && !holdingLine()) {
        missedOnlyBySetting_ = true; // the first of the misses the line and a catch-up are for
        missesToldBySetting_ = 0;
    }
    missedOnlyBySetting_ = missedOnlyBySetting_ && why == MissedWhile::ClockSet;
    ++missesToldBySetting_;
    lastMissed_ = due;
    // However many moments were missed, one copy makes up for them.
    if (!catchUpAtMs_ && schedule.catchUp)
        catchUpAtMs_ = elapsed + kCatchUpDelayMs;
    Miss miss{due, why, std::nullopt};
    if (catchUpAtMs_)
        miss.catchUpInSeconds = (*catchUpAtMs_ - elapsed) / 1000;
    holdLineUntilMs_ = elapsed + kCatchUpDelayMs;
    look.missed = miss;
}

void Scheduler::checkDue(const Schedule& schedule, const Reading& r, Look& look) {
    const QDateTime& now = r.now;
    // Without an earlier look, or with the clock set back since, the current second is the one
    // to look at.
    const QDateTime since =
        r.previous.isValid() && r.previous < now ? r.previous : toWholeSecond(now).addMSecs(-1);
    const QDateTime due = schedule.calendar.lastDue(now);
    const bool fresh = due.isValid() && due > since && due != lastCopiedMoment_;
    if (fresh) {
        // The wall clock reached the moment by being set forward, not by time passing.
        const bool setOver = due > r.unset();
        const bool onTime =
            due.msecsTo(now) <= kOnTimeMs || (!setOver && due.msecsTo(r.unset()) <= kOnTimeMs);
        // One moment is dealt with once, however the looks and the clock fall around it.
        if (onTime) {
            lastCopiedMoment_ = due;
            catchUpAtMs_.reset(); // the copy on time makes up for one missed before
            look.copy = true;
        } else if (setOver) {
            // The clock may come back before it: it is not dealt with, and runs then.
            missed(schedule, due, MissedWhile::ClockSet, look);
        } else {
            lastCopiedMoment_ = due;
            missed(schedule, due, fromStart_ ? MissedWhile::NotRunning : MissedWhile::Asleep, look);
        }
    }
    fromStart_ = false;
    const bool caughtUp = catchUpIfDue();
    look.copy = look.copy || caughtUp;
    noteTimer(now, fresh || caughtUp, look);
}

QDateTime Scheduler::nextCopy(const Schedule& schedule, const QDateTime& second) const {
    QDateTime next = schedule.calendar.nextDue(second);
    // A moment already dealt with, which the clock set back reaches again, does not run twice.
    if (next.isValid() && next == lastCopiedMoment_)
        return schedule.calendar.nextDue(next.addSecs(1));
    return next;
}

Scheduler::Countdown Scheduler::calendarCountdown(const Schedule& schedule, const QDateTime& now) {
    // The countdown runs to the copy that will really run: later today, or on the next day (of
    // the week) that has one. The bar fills over the same time, from when that copy became the
    // next one.
    const QDateTime second = toWholeSecond(now);
    const QDateTime next = nextCopy(schedule, second);
    const std::int64_t until = second.secsTo(next);
    if (next != spanTarget_ || span_ < double(until)) {
        span_ = double(until);
        spanTarget_ = next;
    }
    elapsed_ = std::int32_t(roundHalfEven(span_ - double(until)));
    return {span_, double(elapsed_), until, holdingLine()};
}

Scheduler::Countdown Scheduler::periodCountdown(const Schedule& schedule) {
    span_ = schedule.periodSeconds;
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    Countdown c;
    c.span = span_;
    if (double(elapsed_) <= span_)
        c.elapsed = double(elapsed_);
    c.left = roundHalfEven(std::clamp(span_ - double(elapsed_), kLow, kHigh));
    return c;
}

Scheduler::Look Scheduler::tick() {
    Look look;
    const Reading r = read(false, look);
    if (elapsed_ < std::numeric_limits<std::int32_t>::max())
        ++elapsed_;
    const Schedule schedule = schedule_();
    if (schedule.byCalendar()) {
        look.countdown = calendarCountdown(schedule, r.now);
        checkDue(schedule, r, look);
        return look;
    }
    fromStart_ = false; // Copy every looks at no moments
    const bool caughtUp = catchUpIfDue();
    noteTimer(r.now, caughtUp, look);
    look.countdown = periodCountdown(schedule);
    look.copy = caughtUp;
    if (span_ <= double(elapsed_)) {
        elapsed_ = 0;
        // A catch-up copy that has just started is this copy too.
        look.copy = true;
    }
    return look;
}

Scheduler::Look Scheduler::wokeUp() {
    Look look;
    const Reading r = read(true, look);
    const Schedule schedule = schedule_();
    if (schedule.byCalendar())
        checkDue(schedule, r, look);
    return look;
}

} // namespace core
