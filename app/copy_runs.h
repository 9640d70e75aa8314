#pragma once

#include "core/copy_run.h"
#include "core/destination_disks.h"
#include "schedule/status_line.h"
#include "store/recorded_run.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace platform {
struct Platform;
}

namespace app {

class BusyState;

// The two kinds of copy run: the manual one behind "Copy Files Now (Test)" and the automatic
// copy of the schedule. Both walk a snapshot of the plan on a worker; only one walk runs at a
// time, and an automatic run asked for meanwhile starts when the running walk ends. Each run is
// a store::RecordedRun, as a run of the command line is: recorded from its start to its end.
class CopyRuns : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        schedule::StatusLine& status; // the status line and the bar, told what the runs do
        QPushButton* copyNowButton;   // PushButton12
        std::function<const core::CopyPlan&()> plan;
        std::function<QString()> historyLogPath;
        std::function<QString()> appTitle;
        core::ErrorSink reportError;
    };

    CopyRuns(platform::Platform& platform, BusyState& busy, Wiring wiring,
             QObject* parent = nullptr);

    // Whether runs copy only changed files; asked when each run starts.
    void setOnlyChanged(std::function<bool()> onlyChanged) {
        onlyChanged_ = std::move(onlyChanged);
    }

    // Starts the manual run, or while a walk runs (manual or automatic), stops it.
    void onCopyNowClicked();
    // The manual run without its messages, for a start from the tray while the window is away:
    // there is nobody to read "Done.". Nothing while a walk runs.
    void copyNowQuietly();
    // Runs an automatic copy; `done` runs when it is over (at once for an empty plan).
    void copyOnSchedule(std::function<void()> done = {});
    // Stops the running walk soon: the file being written is abandoned (its old target kept)
    // and said so in the history log, and the run ends as any other, with its counts.
    void stopCopying();

    bool isWalking() const { return walk_.isRunning(); }
    // The walk itself, whose signals tell how a run goes.
    core::CopyWalk& walker() { return walk_; }
    // From the click of "Copy Files Now (Test)" until the pause after its "Done." is over:
    // meanwhile the status line and the bar are the run's.
    bool isManualRunOn() const { return w_.status.isManualRunOn(); }

    // "Done." alone when every copy was made; otherwise with the counts and what the run could
    // not do, was stopped before, or (with the only-changed choice) left alone.
    static QString doneText(const core::CopyTally& tally, bool stopped = false,
                            bool onlyChanged = false);

    // How an automatic walk is started so that its threads copy politely (nice 10, idle I/O
    // class) while the caller keeps its own priority; manual runs start at full priority.
    using Starter = std::function<void(const std::function<void()>& start)>;
    void setPoliteStart(Starter starter) { politeStart_ = std::move(starter); }

    // How long the manual run keeps its line ("Copying up files...", or lost history lines)
    // after "Done." or "No files added." (5 s).
    void setPauseAfterManualRun(int ms) { pauseMs_ = ms; }
    // How long a stopped walk waits for a destination that does not come back (5 s).
    void setStopWait(std::chrono::milliseconds wait) { stopWait_ = wait; }
    // Called before each chunk of data the runs' copies move (core::CopyOptions::beforeChunk).
    void setBeforeChunk(std::function<void()> call) { beforeChunk_ = std::move(call); }

    // Where runs are recorded (the default record unless set).
    void setRecordFile(store::RunRecordFile file) { recordFile_ = std::move(file); }

    // How a run ended, for whoever tells the user of it when the window is away. `stopped`: the
    // user stopped its walk; `wholePlan`: of every destination, not of some (copyInBackground).
    struct RunEnd : store::RecordedRun::End {
        bool automatic = false; // copyOnSchedule
        bool quiet = false;     // a manual run that showed no message
        bool emptyPlan = false; // there was nothing to copy
    };
    // An automatic copy of `plan` (such as one destination's rows), at the automatic runs'
    // priority; false while a walk runs. `after` hears how it ended.
    bool copyInBackground(const core::CopyPlan& plan, std::function<void(const RunEnd&)> after);
    // Stops a running walk without leaving a half-written target, and waits for it. Answers how
    // the run it stopped ended (stopped, with what it did), when a walk was running; no
    // `runEnded` or `runFinished` comes for that run.
    std::optional<RunEnd> shutdown();
    // The same without waiting: a running walk is stopped, and `then` hears how its run ended
    // once its writers have come back or been given up on (a few seconds at most); at once,
    // with nothing, when no walk runs.
    void shutdownThen(std::function<void(const std::optional<RunEnd>&)> then);

Q_SIGNALS:
    // The run record was written as a run began or ended: `problem` says why it could not be
    // (empty: it was).
    void recordWritten(const QString& problem);
    // The walk of a run that started is over, before anything is said of it ("Done.").
    void runEnded(const app::CopyRuns::RunEnd& end);
    // The manual run is over and has put back the status line it saved.
    void manualRunEnded();
    // A walk began or ended: meanwhile "Copy Files Now (Test)" reads "Stop Copying".
    void walkingChanged(bool walking);
    // A run has copied what it could (before the manual run's pause).
    void runFinished(const app::CopyRuns::RunEnd& end);

private:
    using OnWalkEnd = std::function<void(const store::RecordedRun::End& end)>;

    core::CopyEnv environment() const;
    void startManualRun(bool quiet);
    // Walks `plan`, or the window's plan when none is given, for the run that began at
    // `started`; an automatic run's walk copies politely.
    void startWalk(OnWalkEnd onEnd, const QDateTime& started, bool automatic = false,
                   const core::CopyPlan* plan = nullptr);
    void runInBackground(const core::CopyPlan* plan, std::function<void(const RunEnd&)> after);
    void walkEnded(const core::CopyTally& tally);
    // Ends the recorded run of the walk that ended with `tally`.
    store::RecordedRun::End endRun(const core::CopyTally& tally, bool stopped);
    static RunEnd runEnd(const store::RecordedRun::End& end, bool automatic, bool quiet);
    void finishManualRun();
    void endManualRun();

    platform::Platform& platform_;
    BusyState& busy_;
    Wiring w_;
    core::CopyWalk walk_;
    std::function<bool()> onlyChanged_;
    store::RunRecordFile recordFile_;
    std::unique_ptr<store::RecordedRun> run_; // of the walk under way
    bool manualWalk_ = false;
    int pauseMs_ = 5000;
    QTimer pause_;
    OnWalkEnd onEnd_;
    std::chrono::milliseconds stopWait_ = core::CopyOptions{}.stopWait;
    std::function<void()> beforeChunk_;
    bool stopping_ = false;
    QString idleCaption_; // of "Copy Files Now (Test)" while no walk runs
    QList<std::function<void()>> waitingAutoRuns_;
    Starter politeStart_;
    QDateTime started_; // when the manual run began
    bool walkAutomatic_ = false;
};

} // namespace app
