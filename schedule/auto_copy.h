#pragma once

#include "core/app_error.h"
#include "core/scheduler.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace platform {
class Clock;
}
namespace store {
class ScheduleSettings;
}

namespace schedule {

class SchedulePanel;
class StatusLine;

// The auto-copy toggle and the one-second tick that drives the schedule's reckoning
// (core::Scheduler): the countdown in the status line and the progress bar, the automatic copy
// when the schedule falls due, and the missed copies.
class AutoCopy : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        SchedulePanel& panel; // its toggle and its timer
        StatusLine& status;   // told the countdown, the off line and missed copies
        store::ScheduleSettings& schedule;
        const platform::Clock& clock;
        // Runs an automatic copy; calls back when it is over.
        std::function<void(std::function<void()> done)> doCopy;
        core::ErrorSink reportError;
    };

    // What the timer keeps beyond one run of the program, and whom it tells of copies missed.
    struct Memory {
        // When the timer last ran, as recorded by timerSeen (invalid: never).
        std::function<QDateTime()> lastTimerSeen;
        // Records that the timer ran at this moment: at least once a minute while auto copy is
        // on, and whenever a due moment has been dealt with.
        std::function<void(const QDateTime&)> timerSeen;
        // A Weekly or Daily copy did not run at its moment; `line` says so.
        std::function<void(const QDateTime& due, const QString& line)> missed;
        // The last `count` misses told, the latest due at `due`, were not: the clock had been
        // set over their moments and is set back before them, so they come again.
        std::function<void(const QDateTime& due, int count)> missesTakenBack;
    };

    explicit AutoCopy(Wiring wiring, QObject* parent = nullptr);
    void setMemory(Memory memory) { m_ = std::move(memory); }

    // The toggle ("PushButton13_Click") and the tick ("Timer1_Timer").
    void onAutoCopyToggled();
    void onTimerTick();

    // Start-up: auto copy as stored.
    void restoreState(core::Trap& trap);

    // The machine has woken from sleep: the schedule is looked at now, not at the next tick.
    void wokeUp();

    // Whether a missed copy is waiting to be made, and when.
    QDateTime catchUpAt() const { return scheduler_.catchUpAt(); }

    // 1000 while auto copy runs, 0 while it is off or copying.
    int interval() const { return interval_; }
    bool isCopying() const { return copying_; }
    // As the stored schedule says.
    bool isOn() const;
    const core::Scheduler& scheduler() const { return scheduler_; }

Q_SIGNALS:
    // The toggle was turned on or off, by a click or at start-up.
    void switched(bool on);

private:
    void setInterval(int ms);
    void showProgress(double maximum, std::optional<double> value);
    void copySequence();
    // A number of the period that is none gets its default back, stored so.
    void repairPeriod();
    // Does what a look at the clock found.
    void act(const core::Scheduler::Look& look, const core::Schedule& current);
    void showCountdown(const core::Scheduler::Countdown& countdown, const core::Schedule& current);
    void tellMissed(const core::Scheduler::Miss& miss, const QDateTime& now);
    // The miss's line, with the seconds until its copy is made while one waits.
    QString missedLine(std::optional<std::int64_t> catchUpInSeconds) const;

    Wiring w_;
    Memory m_;
    core::Scheduler scheduler_;
    int interval_ = 0;
    bool copying_ = false;
    QString missed_; // the last miss told, without when its copy is made
};

} // namespace schedule
