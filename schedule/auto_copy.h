#pragma once

#include "core/app_error.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class Clock;
class Settings;
} // namespace platform

namespace schedule {

class SchedulePanel;
class StatusLine;

// The auto-copy toggle and the one-second tick: the countdown in the status line and the
// progress bar, and the automatic copy when the schedule falls due.
class AutoCopy : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        SchedulePanel& panel;
        StatusLine& status; // told the countdown, the off line and missed copies
        platform::Settings& settings;
        const platform::Clock& clock;
        // Runs an automatic copy; calls back when it is over.
        std::function<void(std::function<void()> done)> doCopy;
        core::ErrorSink reportError;
    };

    // What the timer keeps beyond one run of the program, and whom it tells of copies missed.
    struct Memory {
        // "Catch up missed copies" is ticked.
        std::function<bool()> catchUp;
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

    void PushButton13_Click();
    void Timer1_Timer();

    // Start-up: the state stored in StartStopState.
    void restoreState(core::Trap& trap);

    // The machine has woken from sleep: the schedule is looked at now, not at the next tick.
    void wokeUp();

    // Whether a missed copy is waiting to be made, and when.
    QDateTime catchUpAt() const;
    // How long after a missed copy is noticed it is made (network drives and USB sticks need a
    // moment after waking).
    static constexpr int kCatchUpDelaySeconds = 30;

    // 1000 while auto copy runs, 0 while it is off or copying.
    int interval() const { return interval_; }
    bool isCopying() const { return copying_; }
    // The toggle reads "Turn Off Auto Copy".
    bool isOn() const;

Q_SIGNALS:
    // The toggle was turned on or off, by a click or at start-up.
    void switched(bool on);

private:
    // One look of the timer at the clock: at a tick or at a wake-up.
    struct Look {
        QDateTime previous; // the look before (invalid: none)
        QDateTime now;
        // How much further the wall clock moved than the time that passed since the previous
        // look: how far it was set, forward above zero.
        std::int64_t stepMs = 0;
        // Where the wall clock would stand had nobody set it.
        QDateTime unset() const { return now.addMSecs(-stepMs); }
    };
    enum class MissedWhile { Asleep, NotRunning, ClockSet };

    Look look(bool wokeUp);
    void clockWasSet(const Look& l);
    QDateTime nextCopy(const QDateTime& second) const;
    void setInterval(int ms);
    void showProgress(double maximum, std::optional<double> value);
    void copySequence();
    void calendarTick(core::Trap& trap, const Look& l);
    // Copies when a due moment passed since the previous look, on time; reports it when late.
    void checkDue(const Look& l);
    void missed(const QDateTime& due, const QDateTime& now, MissedWhile why);
    bool catchUpIfDue();
    void noteTimer(const QDateTime& now, bool always);
    bool holdingLine() const;

    Wiring w_;
    Memory m_;
    int interval_ = 0;
    bool copying_ = false;
    QDateTime previousTick_;
    std::optional<std::int64_t> previousElapsed_; // elapsedMs() at previousTick_
    // The latest due moment dealt with: copied at its time, or missed and told. A moment the
    // clock was set over is not dealt with: it is copied when the clock reaches it again.
    QDateTime lastCopiedMoment_;
    QDateTime spanTarget_; // the due moment ScheduleSpan was measured to
    // Times on the clock's elapsedMs(), which setting the wall clock does not move.
    std::optional<std::int64_t> catchUpAtMs_;     // a missed copy is made then
    std::optional<std::int64_t> holdLineUntilMs_; // the status line keeps the miss's line
    QDateTime lastMissed_;             // the latest miss the held line or a waiting catch-up is for
    bool missedOnlyBySetting_ = false; // ... each of them a moment the clock was set over
    int missesToldBySetting_ = 0;      // ... told through Memory::missed, not taken back yet
    QDateTime lastNoted_;              // when timerSeen was last told
    bool fromStart_ = false;           // the previous tick is the one recorded before this start
};

} // namespace schedule
