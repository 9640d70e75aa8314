#pragma once

#include "core/app_error.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QGroupBox;
class QProgressBar;

namespace platform {
class Clock;
class Settings;
} // namespace platform

namespace schedule {

class SchedulePanel;

// The auto-copy toggle and the one-second tick: the countdown in the status line and the
// progress bar, and the automatic copy when the schedule falls due.
class AutoCopy : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        SchedulePanel& panel;
        QGroupBox* statusFrame;    // Frame2
        QProgressBar* progressBar; // ProgressBar1
        platform::Settings& settings;
        const platform::Clock& clock;
        // Runs an automatic copy; calls back when it is over.
        std::function<void(std::function<void()> done)> doCopy;
        std::function<void()> resetPointer;
        core::ErrorSink reportError;
        // Whether a manual copy run is on: until it ends, the status line and the bar are its.
        std::function<bool()> manualRunOn;
    };

    explicit AutoCopy(Wiring wiring, QObject* parent = nullptr);

    void PushButton13_Click();
    void Timer1_Timer();

    // Start-up: the state stored in StartStopState.
    void restoreState(core::Trap& trap);

    // A copy run has put back the status line it saved when it began. A countdown saved before
    // auto copy was turned off would otherwise stay for good: it gives way to the off line.
    void runEnded();

    // 1000 while auto copy runs, 0 while it is off or copying.
    int interval() const { return interval_; }
    bool isCopying() const { return copying_; }
    // The toggle reads "Turn Off Auto Copy".
    bool isOn() const;

Q_SIGNALS:
    // The toggle was turned on or off, by a click or at start-up.
    void switched(bool on);

private:
    void setInterval(int ms);
    void showProgress(double maximum, std::optional<double> value);
    void copySequence();
    bool runHasTheStatus() const;

    Wiring w_;
    int interval_ = 0;
    bool copying_ = false;
    QDateTime previousTick_;
    QDateTime lastCopiedMoment_;
};

} // namespace schedule
