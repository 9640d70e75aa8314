#include "app/unattended_run.h"

#include "app/app_identity.h"
#include "app/error_report.h"
#include "app/progress_line.h"
#include "app/settings_store.h"
#include "core/copy_run.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "platform/clock.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace app {

void printErr(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

namespace {

// The stored lists as a plan. Reading never writes to the store. A store that is missing or
// unreadable, or that lacks sources or destinations, is nothing to do: an unattended run must
// not look like a good one because the lists it should copy were never read.
core::CopyPlan storedPlan(bool* onlyChanged = nullptr) {
    SettingsStore store(SettingsStore::Mode::ReadOnly);
    const QString file = store.fileName();
    if (store.missing())
        throw NothingToDo{QStringLiteral("the settings store %1 does not exist").arg(file)};
    if (!store.openProblem().isEmpty())
        throw NothingToDo{store.openProblem()};
    auto badPiece = [](const QString& piece) {
        printErr(QStringLiteral("replicanto: stored entry without its kind: %1")
                     .arg(core::escapeControls(piece)));
    };
    const core::Pane files =
        paneFromListValue(store.ReadSetting(key::kSourceFiles), true, badPiece);
    const core::Pane folders =
        paneFromListValue(store.ReadSetting(key::kSourceFolders), true, badPiece);
    const core::Pane destinations = paneFromListValue(store.ReadSetting(key::kDestinations), false);
    if (files.isEmpty() && folders.isEmpty())
        throw NothingToDo{
            QStringLiteral("the settings store %1 holds no source files or folders").arg(file)};
    if (destinations.isEmpty())
        throw NothingToDo{
            QStringLiteral("the settings store %1 holds no destination folders").arg(file)};
    if (onlyChanged)
        *onlyChanged = store.ReadSetting(key::kOnlyChanged) == QLatin1String("On");
    core::CopyPlan plan;
    core::CorrelateListviewsWrapper(files, folders, destinations, plan);
    return plan;
}

} // namespace

int printPlan() {
    const core::CopyPlan plan = storedPlan();
    QByteArray chunk;
    bool written = true;
    auto flush = [&] {
        written =
            std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout) == size_t(chunk.size());
        chunk.clear();
    };
    // One entry per line, whatever characters its names hold.
    for (qsizetype row = 0; row < plan.size() && written; ++row) {
        chunk += core::escapeControls(plan.text(row)).toUtf8();
        chunk += '\n';
        if (chunk.size() > (1 << 16))
            flush();
    }
    if (written)
        flush();
    if (written && std::fflush(stdout) == 0)
        return kAllDone;
    printErr(QStringLiteral("replicanto: the plan could not be written: %1")
                 .arg(core::systemMessage(errno)));
    return kNotAllDone;
}

namespace {

// Set from a signal handler: only lock-free atomics and sig_atomic_t belong there.
std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int sig) {
    stopSignal = sig;
    stopRequested.store(true);
}

// Interrupting a run (Ctrl+C, a shutdown, a closed terminal) stops it like a cancel: the file
// being written goes, its line says "copy cancelled", nothing more starts. A second signal
// while that happens changes nothing.
void stopOnSignals() {
    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a long system call ends early and the copy looks again
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

int copyNow(const CopyNowOptions& options) {
    bool storedOnlyChanged = false;
    const core::CopyPlan plan = storedPlan(&storedOnlyChanged);
    stopOnSignals();
    platform::SystemClock clock;
    core::CopyEnv env;
    env.historyLogPath = core::historyLogPath(historyLogBaseName());
    env.clock = &clock;
    env.cancel = &stopRequested;
    env.onlyChanged = options.onlyChanged.value_or(storedOnlyChanged);
    env.reportError = [](const core::AppError& e) {
        printErr(QStringLiteral("replicanto: ") + errorReportText(e));
    };
    // The terminal's width is asked again for every update: it can be resized during a run.
    ProgressLine progressLine(stderr, ::isatty(STDERR_FILENO) == 1,
                              [] { return terminalColumns(STDERR_FILENO); });
    if (options.progress)
        env.progress = progressLine.report();
    env.reportFailure = [&progressLine](const QString& source, const QString& why) {
        progressLine.clear();
        printErr(QStringLiteral("not copied: %1: %2")
                     .arg(core::escapeControls(source), core::escapeControls(why)));
    };
    // Said once, as soon as it happens: the lines that follow may be lost as well.
    env.reportLogProblem = [&progressLine](const QString& problem) {
        progressLine.clear();
        printErr(QStringLiteral("replicanto: history lines are being lost: %1").arg(problem));
    };
    const core::CopyTally tally = core::walkPlan(plan, env);
    progressLine.clear();
    const QString unchanged =
        env.onlyChanged ? QStringLiteral("%1 unchanged, ").arg(tally.unchanged) : QString();
    printErr(QStringLiteral("replicanto: %1 copied, %2%3 not copied; history log: %4")
                 .arg(QString::number(tally.copied), unchanged, QString::number(tally.failed),
                      env.historyLogPath));
    if (const int sig = stopSignal; sig != 0) {
        printErr(QStringLiteral("replicanto: stopped by %1")
                     .arg(QString::fromLocal8Bit(strsignal(sig))));
        return 128 + sig; // as a shell reports a program ended by that signal
    }
    return tally.failed == 0 && tally.logProblem.isEmpty() ? kAllDone : kNotAllDone;
}

} // namespace app
