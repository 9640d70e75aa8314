#pragma once

#include "core/copy_run.h"

#include <QObject>
#include <QString>

#include <functional>

class QGroupBox;
class QProgressBar;
class QPushButton;

namespace platform {
struct Platform;
}

namespace app {

class BusyState;

// The two kinds of copy run: the manual one behind "Copy Files Now (Test)" and the automatic
// DoCopy of the schedule. Both walk a snapshot of the plan on a worker; only one walk runs at a
// time, and an automatic run asked for meanwhile starts when the running walk ends.
class CopyRuns : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        QGroupBox* statusFrame;     // Frame2; its title is the status line
        QProgressBar* progressBar;  // ProgressBar1
        QPushButton* copyNowButton; // PushButton12
        std::function<const core::CopyPlan&()> plan;
        std::function<QString()> historyLogPath;
        std::function<QString()> appTitle;
        core::ErrorSink reportError;
    };

    CopyRuns(platform::Platform& platform, BusyState& busy, Wiring wiring,
             QObject* parent = nullptr);

    void PushButton12_Click();
    // Runs an automatic copy; `done` runs when it is over (at once for an empty plan).
    void DoCopy(std::function<void()> done = {});

    bool isWalking() const { return walk_.isRunning(); }
    // Stops a running walk without leaving a half-written target, and waits for it.
    void shutdown();

    // The status line saved by the latest run, put back at its end.
    QString savedStatusCaption() const { return savedStatusCaption_; }

    static QString doneText(const core::CopyTally& tally);

    // How long the manual run keeps its status line after it ends (5 s).
    void setPauseAfterManualRun(int ms) { pauseMs_ = ms; }

private:
    core::CopyEnv environment() const;
    void startWalk(std::function<void(const core::CopyTally&)> onEnd);
    void walkEnded(const core::CopyTally& tally);
    void finishManualRun();

    platform::Platform& platform_;
    BusyState& busy_;
    Wiring w_;
    core::CopyWalk walk_;
    QString savedStatusCaption_;
    bool manualWalk_ = false;
    int pauseMs_ = 5000;
    std::function<void(const core::CopyTally&)> onEnd_;
    QList<std::function<void()>> waitingAutoRuns_;
};

} // namespace app
