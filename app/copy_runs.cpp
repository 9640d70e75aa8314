#include "app/copy_runs.h"

#include "core/trouble_text.h"

#include "app/busy_state.h"
#include "core/history_log.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/power.h"
#include "platform/prompts.h"
#include "platform/thread_priority.h"

#include <QGroupBox>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace app {

namespace {

const QString kStopCaption = QStringLiteral("Stop Copying");
const QString kWhyAwake = QStringLiteral("Replicanto is copying files");
constexpr int kBarSteps = 10000; // fine enough to move within one large file

} // namespace

CopyRuns::CopyRuns(platform::Platform& platform, BusyState& busy, Wiring wiring, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , busy_(busy)
    , w_(std::move(wiring))
    , politeStart_(platform::startPolitely) {
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &CopyRuns::endManualRun);
    connect(&walk_, &core::CopyWalk::finished, this, &CopyRuns::walkEnded);
    connect(&walk_, &core::CopyWalk::errorReported, this,
            [this](const core::AppError& e) { w_.reportError(e); });
    connect(&walk_, &core::CopyWalk::progressed, this, [this](const core::CopyProgress& at) {
        // Only the manual run shows its progress; the automatic one leaves the bar to the timer.
        // A stopped walk still says it reached its end: the bar stays where the stop left it.
        if (!manualWalk_ || stopping_)
            return;
        // What is being copied, once a file is under way, in the bar's own text; the status
        // line keeps "Copying up files...". A "%" in a name is no placeholder of the bar's.
        const QString text = at.entry < at.entries && !at.name.isEmpty()
                                 ? at.text().replace(QLatin1Char('%'), QLatin1String("%%"))
                                 : QString();
        w_.status.setManualBar(int(at.fraction() * kBarSteps), kBarSteps, text);
    });
}

QString CopyRuns::doneText(const core::CopyTally& tally, bool stopped, bool onlyChanged) {
    QString text = QStringLiteral("Done.");
    // "Done." alone says every copy was made; anything else is told with the counts.
    const bool leftAlone = onlyChanged && tally.unchanged > 0;
    if (tally.failed == 0 && !stopped && !leftAlone && tally.logProblem.isEmpty())
        return text;
    if (stopped)
        text += QStringLiteral("\nCopying was stopped before the end.");
    const QLocale locale;
    const QString made =
        locale.toString(tally.copied) +
        (tally.copied == 1 ? QStringLiteral(" copy made") : QStringLiteral(" copies made"));
    if (onlyChanged)
        text += QStringLiteral("\n%1, %2 left alone as unchanged.")
                    .arg(made, locale.toString(tally.unchanged));
    else
        text += QStringLiteral("\n%1.").arg(made);
    for (const QString& line : core::troubleLines(tally))
        text += QLatin1Char('\n') + line;
    for (const QString& line : core::troublesByDestination(tally))
        text += QLatin1Char('\n') + line;
    return text;
}

core::CopyEnv CopyRuns::environment() const {
    core::CopyEnv env;
    env.options.stopWait = stopWait_;
    env.options.beforeChunk = beforeChunk_;
    env.options.historyLogPath = w_.historyLogPath();
    env.options.clock = &platform_.clock;
    env.options.onlyChanged = onlyChanged_ && onlyChanged_();
    return env;
}

void CopyRuns::startWalk(OnWalkEnd onEnd, const QDateTime& started, bool automatic,
                         const core::CopyPlan* plan) {
    const bool wholePlan = plan == nullptr;
    if (!plan)
        plan = &w_.plan();
    onEnd_ = std::move(onEnd);
    walkAutomatic_ = automatic;
    // An idle suspend would cut the copy short; the hold goes the moment the walk ends.
    stopping_ = false;
    // While a walk runs, the button that starts one stops it instead.
    idleCaption_ = w_.copyNowButton->text();
    w_.copyNowButton->setText(kStopCaption);
    w_.copyNowButton->setEnabled(true);
    platform_.power.inhibitSleep(kWhyAwake);
    run_ = std::make_unique<store::RecordedRun>(
        recordFile_, automatic ? store::RunRecord::How::Automatic : store::RunRecord::How::Window,
        platform_.clock, wholePlan);
    const QString recordProblem = run_->begin(started);
    core::CopyEnv env = environment();
    run_->prepare(env);
    if (automatic && politeStart_)
        politeStart_([&] { walk_.start(*plan, env); });
    else
        walk_.start(*plan, env);
    Q_EMIT walkingChanged(true);
    Q_EMIT recordWritten(recordProblem);
}

store::RecordedRun::End CopyRuns::endRun(const core::CopyTally& tally, bool stopped) {
    const std::unique_ptr<store::RecordedRun> run = std::exchange(run_, nullptr);
    store::RecordedRun::End end = run->end(tally, stopped);
    if (!end.disksProblem.isEmpty())
        qWarning("The disks of new destinations are not remembered: %s",
                 qPrintable(end.disksProblem));
    Q_EMIT recordWritten(end.recordProblem);
    return end;
}

CopyRuns::RunEnd CopyRuns::runEnd(const store::RecordedRun::End& end, bool automatic, bool quiet) {
    RunEnd run;
    static_cast<store::RecordedRun::End&>(run) = end;
    run.automatic = automatic;
    run.quiet = quiet;
    return run;
}

void CopyRuns::walkEnded(const core::CopyTally& tally) {
    walk_.wait();
    platform_.power.releaseSleep();
    const bool stopped = stopping_;
    stopping_ = false;
    w_.copyNowButton->setText(idleCaption_);
    w_.copyNowButton->setEnabled(true);
    auto onEnd = std::move(onEnd_);
    onEnd_ = nullptr;
    // Recorded as soon as its walk is over, however long "Done." then stays open.
    const store::RecordedRun::End end = endRun(tally, stopped);
    // An automatic run that fell due meanwhile starts now, not after the user has read "Done.".
    if (!waitingAutoRuns_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!waitingAutoRuns_.isEmpty() && !walk_.isRunning())
                copyOnSchedule(waitingAutoRuns_.takeFirst());
        });
    Q_EMIT walkingChanged(false);
    if (onEnd)
        onEnd(end);
}

void CopyRuns::stopCopying() {
    if (!walk_.isRunning() || stopping_)
        return;
    stopping_ = true;
    walk_.cancel();
    // The walk stops within one chunk of data; until then a click has nothing more to stop.
    w_.copyNowButton->setEnabled(false);
}

void CopyRuns::onCopyNowClicked() {
    if (walk_.isRunning()) {
        stopCopying();
        return;
    }
    startManualRun(false);
}

void CopyRuns::copyNowQuietly() {
    if (!walk_.isRunning())
        startManualRun(true);
}

void CopyRuns::startManualRun(bool quiet) {
    // A run clicked during the pause of the one before takes over that pause; the line to go
    // back to stays the one from before any run.
    pause_.stop();
    started_ = platform_.clock.now();
    w_.status.manualRunBegan(QStringLiteral("Copying up files..."));
    busy_.begin();
    if (w_.plan().isEmpty()) {
        if (!quiet)
            platform_.prompts.message(QStringLiteral("No files added."), w_.appTitle());
        finishManualRun();
        RunEnd end;
        end.quiet = quiet;
        end.emptyPlan = true;
        end.started = started_;
        end.ended = platform_.clock.now();
        Q_EMIT runFinished(end);
        return;
    }
    w_.status.setManualBar(0, kBarSteps, QStringLiteral("%p%"));
    manualWalk_ = true;
    const bool onlyChanged = onlyChanged_ && onlyChanged_();
    const OnWalkEnd onEnd = [this, quiet, onlyChanged](const store::RecordedRun::End& walked) {
        manualWalk_ = false;
        const RunEnd end = runEnd(walked, false, quiet);
        const core::CopyTally& tally = end.tally;
        const bool stopped = end.stopped;
        Q_EMIT runEnded(end);
        // Nothing is being copied any more: behind "Done." the bar is idle again and the status
        // line reads "Copying up files..." (or says that history lines were lost); after the
        // pause that follows "Done.", the line from before the run comes back.
        w_.status.setManualBarIdle();
        if (!tally.logProblem.isEmpty())
            w_.status.setManualLine(tally.logProblem);
        if (!quiet)
            platform_.prompts.message(doneText(tally, stopped, onlyChanged), w_.appTitle(),
                                      tally.failed > 0 || !tally.logProblem.isEmpty()
                                          ? platform::MessageIcon::Exclamation
                                          : platform::MessageIcon::None);
        finishManualRun();
        Q_EMIT runFinished(end);
    };
    startWalk(onEnd, started_);
}

void CopyRuns::finishManualRun() {
    busy_.end();
    w_.status.setManualBarIdle();
    pause_.start(pauseMs_);
}

void CopyRuns::endManualRun() {
    w_.status.manualRunEnded();
    Q_EMIT manualRunEnded();
}

void CopyRuns::copyOnSchedule(std::function<void()> done) {
    if (walk_.isRunning()) {
        waitingAutoRuns_.append(std::move(done));
        return;
    }
    runInBackground(nullptr, [done = std::move(done)](const RunEnd&) {
        if (done)
            done();
    });
}

bool CopyRuns::copyInBackground(const core::CopyPlan& plan,
                                std::function<void(const RunEnd&)> after) {
    if (walk_.isRunning())
        return false;
    runInBackground(&plan, std::move(after));
    return true;
}

void CopyRuns::runInBackground(const core::CopyPlan* plan,
                               std::function<void(const RunEnd&)> after) {
    const QDateTime started = platform_.clock.now();
    w_.status.autoRunBegan(QStringLiteral("Copy is running in background..."));
    const bool emptyPlan = plan ? plan->isEmpty() : w_.plan().isEmpty();
    auto finish = [this, emptyPlan,
                   after = std::move(after)](const store::RecordedRun::End& walked) {
        QString complete =
            QStringLiteral("Auto Copy Complete at ") + core::generalDateTime(platform_.clock.now());
        if (!walked.tally.logProblem.isEmpty())
            complete += QStringLiteral(". ") + walked.tally.logProblem;
        w_.status.setAutoLine(complete);
        RunEnd end = runEnd(walked, true, false);
        end.emptyPlan = emptyPlan;
        if (!emptyPlan)
            Q_EMIT runEnded(end);
        Q_EMIT runFinished(end);
        // The completion shows for one pass of the event loop; then the line is the manual run's
        // still on, or the schedule's.
        QTimer::singleShot(0, this, [this, after, end] {
            w_.status.autoRunEnded();
            if (after)
                after(end);
        });
    };
    if (emptyPlan) {
        store::RecordedRun::End nothing;
        nothing.started = started;
        nothing.ended = platform_.clock.now();
        nothing.wholePlan = plan == nullptr;
        finish(nothing);
    } else {
        startWalk(std::move(finish), started, true, plan);
    }
}

void CopyRuns::shutdownThen(std::function<void(const std::optional<RunEnd>&)> then) {
    pause_.stop();
    waitingAutoRuns_.clear();
    if (!walk_.isRunning()) {
        platform_.power.releaseSleep();
        then(std::nullopt);
        return;
    }
    onEnd_ = [then = std::move(then),
              automatic = walkAutomatic_](const store::RecordedRun::End& walked) {
        then(runEnd(walked, automatic, true));
    };
    stopping_ = true;
    walk_.cancel();
}

std::optional<CopyRuns::RunEnd> CopyRuns::shutdown() {
    pause_.stop();
    waitingAutoRuns_.clear();
    onEnd_ = nullptr;
    const std::optional<core::CopyTally> tally = walk_.stop();
    platform_.power.releaseSleep();
    if (!tally)
        return std::nullopt;
    return runEnd(endRun(*tally, true), walkAutomatic_, true);
}

} // namespace app
