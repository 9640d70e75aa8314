#pragma once

#include "core/schedule_math.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}

namespace core {

// Weekly, Daily, or "Copy every".
enum class ScheduleKind { Weekly, Daily, Interval };

// What a schedule asks for: a copy at a time of day, every day or on one day of the week, or a
// copy every so many seconds.
struct Schedule {
    ScheduleKind kind = ScheduleKind::Interval;
    // Weekly (its weekday) and Daily (weekday 0).
    Calendar calendar;
    // Whether the time of day, and the day of a Weekly copy, were chosen or read from the store;
    // until then the calendar holds what the window shows before it has any.
    bool timeKnown = false;
    bool dayKnown = false;
    // Copy every: the seconds from one copy to the next.
    double periodSeconds = 5;
    // A Weekly or Daily copy that could not run at its moment is made once, soon after.
    bool catchUp = false;

    bool byCalendar() const { return kind != ScheduleKind::Interval; }
    // Whether the schedule says when its copies fall due: Weekly or Daily, its time (and day)
    // known.
    bool statesMoments() const;
    // The latest due moment at or before `now` that a timer last seen ticking at `seen`
    // (invalid: never) did not reach, and can no longer reach on time: its copy was missed
    // unless one ran since. Invalid when there is none, or the schedule states no moments.
    QDateTime missedSince(const QDateTime& seen, const QDateTime& now) const;
};

// Why a due moment went by without its copy.
enum class MissedWhile { Asleep, NotRunning, ClockSet };

// The auto-copy timer's reckoning, without widgets. Fed the clock at each tick (and at a
// wake-up), it tells whether a copy is due, which Weekly or Daily moment was missed and why, and
// how the countdown to the next copy stands. The schedule is asked for at every look, so a
// change counts from the next one.
class Scheduler {
public:
    // How long after a missed copy is noticed it is made (network drives and USB sticks need a
    // moment after waking), and how long the miss's line stays.
    static constexpr int kCatchUpDelaySeconds = 30;

    struct Miss {
        QDateTime due;
        MissedWhile why = MissedWhile::Asleep;
        // In how many seconds one copy makes up for it, when one will.
        std::optional<std::int64_t> catchUpInSeconds;
    };
    struct Countdown {
        // The seconds the progress bar stands for, and those of them gone (none once the span
        // is over).
        double span = 0;
        std::optional<double> elapsed;
        // Whole seconds until the next copy.
        std::int64_t left = 0;
        // A miss's line stands in the countdown's place.
        bool lineHeld = false;
    };
    // What one look at the clock found.
    struct Look {
        QDateTime now;
        // The last `takenBack` misses told, the latest due at `takenBackDue`, were not: the clock
        // had been set over their moments and is set back before them, so they come again.
        int takenBack = 0;
        QDateTime takenBackDue;
        std::optional<Miss> missed;
        // At a tick.
        std::optional<Countdown> countdown;
        // A copy is due: on time, to catch up, or at the end of a period.
        bool copy = false;
        // The moment to record that the timer ran: at least once a minute, and whenever a due
        // moment has been dealt with.
        bool noteTimer = false;
    };

    Scheduler(const platform::Clock& clock, std::function<Schedule()> schedule);

    // Auto copy is turned on: the looks start afresh, and a Weekly or Daily countdown's span
    // runs from now.
    void start();
    // Auto copy was on when the program last ran, its timer last seen at `seen`: the first look
    // goes back to then, so that a Weekly or Daily moment in between is told as missed while
    // Replicanto was not running.
    void resume(const QDateTime& seen);
    // Auto copy is turned off: a missed copy waiting to be made is not made, and the miss's line
    // no longer holds.
    void stop();

    // The schedule was chosen (again): a Weekly or Daily countdown's span runs from now, once
    // its time is known; Copy every starts its period over.
    void scheduleChosen();
    // A time of day was chosen: a Daily countdown's span runs from now. A Weekly one waits until
    // Weekly is chosen again or auto copy is turned on.
    void timeChosen();

    // The one-second tick.
    Look tick();
    // The machine has woken from sleep: Weekly and Daily moments are looked at now.
    Look wokeUp();

    // When a missed copy will be made (invalid: none waits).
    QDateTime catchUpAt() const;
    // The countdown's span and its seconds gone, as the last look or choice left them.
    double span() const { return span_; }
    std::int32_t elapsed() const { return elapsed_; }

private:
    // The wall clock at one look, against the clock that nobody sets.
    struct Reading {
        QDateTime previous; // the look before (invalid: none)
        QDateTime now;
        // How much further the wall clock moved than the time that passed since the previous
        // look: how far it was set, forward above zero.
        std::int64_t stepMs = 0;
        // Where the wall clock would stand had nobody set it.
        QDateTime unset() const { return now.addMSecs(-stepMs); }
    };

    Reading read(bool wokeUp, Look& look);
    void measureSpan(const Schedule& schedule);
    QDateTime nextCopy(const Schedule& schedule, const QDateTime& second) const;
    Countdown calendarCountdown(const Schedule& schedule, const QDateTime& now);
    Countdown periodCountdown(const Schedule& schedule);
    // Copies when a due moment passed since the previous look, on time; tells of it when late.
    void checkDue(const Schedule& schedule, const Reading& reading, Look& look);
    void missed(const Schedule& schedule, const QDateTime& due, MissedWhile why, Look& look);
    bool catchUpIfDue();
    void noteTimer(const QDateTime& now, bool always, Look& look);
    bool holdingLine() const;

    const platform::Clock& clock_;
    std::function<Schedule()> schedule_;
    QDateTime previousTick_;
    std::optional<std::int64_t> previousElapsed_; // elapsedMs() at previousTick_
    // The latest due moment dealt with: copied at its time, or missed and told. A moment the
    // clock was set over is not dealt with: it is copied when the clock reaches it again.
    QDateTime lastCopiedMoment_;
    QDateTime spanTarget_; // the due moment the span was measured to
    double span_ = 0;
    std::int32_t elapsed_ = 0;
    // Times on the clock's elapsedMs(), which setting the wall clock does not move.
    std::optional<std::int64_t> catchUpAtMs_;     // a missed copy is made then
    std::optional<std::int64_t> holdLineUntilMs_; // the miss's line stays until then
    QDateTime lastMissed_;             // the latest miss the held line or a waiting catch-up is for
    bool missedOnlyBySetting_ = false; // ... each of them a moment the clock was set over
    int missesToldBySetting_ = 0;      // ... told, not taken back yet
    QDateTime lastNoted_;              // when noteTimer was last asked for
    bool fromStart_ = false;           // the previous look is the one recorded before this start
};

} // namespace core
