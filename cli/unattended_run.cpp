#include "cli/unattended_run.h"

#include "cli/progress_line.h"
#include "cli/schedule_status.h"
#include "core/app_identity.h"
#include "core/copy_run.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/desktop_notices.h"
#include "platform/interrupts.h"
#include "platform/thread_priority.h"
#include "store/keys.h"
#include "store/left_notice_file.h"
#include "store/recorded_run.h"
#include "store/run_notice.h"
#include "store/settings_store.h"
#include "store/window_lock.h"

#include <QByteArray>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

namespace cli {

namespace {

// The first error that writing to stderr met (a closed pipe, a full disk), or 0. After one,
// nothing more is tried: a run whose reader has gone away goes on copying in silence.
std::atomic<int> stderrError{0};

bool writeErr(const QByteArray& bytes) {
    if (stderrError.load() != 0)
        return false;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr) == size_t(bytes.size()) &&
        std::fflush(stderr) == 0)
        return true;
    stderrError.store(errno != 0 ? errno : EIO);
    return false;
}

} // namespace

void printErr(const QString& text) {
    writeErr(text.toLocal8Bit() + '\n');
}

namespace {

// The stored lists as a plan. Reading never writes to the store. A store that is missing or
// unreadable, or that lacks sources or destinations, is nothing to do: an unattended run must
// not look like a good one because the lists it should copy were never read.
core::CopyPlan storedPlan(bool* onlyChanged = nullptr) {
    store::SettingsStore store(store::SettingsStore::Mode::ReadOnly);
    const QString file = store.fileName();
    if (store.missing())
        throw NothingToDo{QStringLiteral("the settings store %1 does not exist").arg(file)};
    if (!store.openProblem().isEmpty())
        throw NothingToDo{store.openProblem()};
    auto badPiece = [](const QString& piece) {
        printErr(QStringLiteral("replicanto: stored entry without its kind: %1")
                     .arg(core::escapeControls(piece)));
    };
    const store::StoredLists lists = store::readStoredLists(store, badPiece);
    if (const qsizetype more = lists.untoldBadPieces)
        printErr(QStringLiteral("replicanto: %1 more stored entries without their kind").arg(more));
    const core::Pane& files = lists.files;
    const core::Pane& folders = lists.folders;
    const core::Pane& destinations = lists.destinations;
    if (files.isEmpty() && folders.isEmpty())
        throw NothingToDo{
            QStringLiteral("the settings store %1 holds no source files or folders").arg(file)};
    if (destinations.isEmpty())
        throw NothingToDo{
            QStringLiteral("the settings store %1 holds no destination folders").arg(file)};
    if (onlyChanged)
        *onlyChanged = store::readFlag(store, store::key::kOnlyChanged).value.value_or(false);
    core::CopyPlan plan;
    core::buildCopyPlan(files, folders, destinations, plan);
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

// Says on stderr what kept the run record from telling of this run; whether it was written.
bool recorded(const QString& problem) {
    for (const QString& line : problem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        printErr(QStringLiteral("replicanto: --status will not tell of this run: ") + line);
    return problem.isEmpty();
}

} // namespace

int printStatus() {
    const store::RunRecordFile file;
    const store::RunRecord record = file.read();
    // The schedule, to tell a copy that fell due while nothing was running: read only, so a
    // store that is missing or cannot be read is no schedule.
    const store::SettingsStore settings(store::SettingsStore::Mode::ReadOnly);
    const std::optional<QString> notRun =
        scheduledCopyNotRun(settings, record, platform::SystemClock().now());
    QString text = record.statusText();
    if (!record.unreadable.isEmpty())
        text += QStringLiteral("\nThe record is %1; the next copy run writes it anew.")
                    .arg(file.path());
    if (notRun)
        text += QLatin1Char('\n') + *notRun;
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return notRun ? kNotAllDone : record.statusCode();
}

namespace {

// A run from cron fails where nobody reads its output: the user hears of it by a notice on the
// desktop, unless the window is open, which tells of it itself. Each run's notice takes the place
// of the one the run before left, and a run that went well takes that one down: a service that
// never lets notices expire would otherwise gather one for every run.
void tellTheDesktop(const store::RunRecord& run, bool recorded, const QString& historyLog) {
    const store::LeftNoticeFile left;
    const platform::LeftNotice before = left.read();
    const bool windowTells =
        store::windowIsOpen(store::SettingsStore(store::SettingsStore::Mode::ReadOnly).fileName());
    QStringList lines = store::copyNowTroubleLines(run);
    if (!recorded)
        lines << (lines.isEmpty() ? QStringLiteral("replicanto --copy-now: its run was not "
                                                   "recorded; --status cannot tell of it.")
                                  : QStringLiteral("Its run was not recorded; --status cannot "
                                                   "tell of it."));
    if ((lines.isEmpty() || windowTells) && before.id == 0)
        return;
    platform::DesktopNotices notices(core::kProductName,
                                     platform::DesktopNotices::userSessionBus());
    if (lines.isEmpty() || windowTells) {
        notices.closeLeft(before);
        left.remove();
        return;
    }
    if (!notices.isAvailable())
        return;
    // The program is gone before anyone could click: no action, the log's place in the text.
    lines << QStringLiteral("History log: ") + core::escapeControls(historyLog);
    if (const auto shown =
            notices.showAndWait(core::kProductName, lines.join(QLatin1Char('\n')), before))
        left.write(*shown);
}

} // namespace

int copyNow(const CopyNowOptions& options) {
    bool storedOnlyChanged = false;
    const core::CopyPlan plan = storedPlan(&storedOnlyChanged);
    // Interrupting a run (Ctrl+C, a shutdown, a closed terminal) stops it like a cancel: the
    // file being written goes, its line says "copy cancelled", nothing more starts.
    platform::catchInterrupts();
    // Before any copying thread starts: they inherit it.
    if (options.nice)
        platform::lowerThisThreadPriority();
    platform::SystemClock clock;
    // From here to the record of its end the run is recorded as under way, and holds the lock
    // that shows it is alive: a run killed meanwhile is seen as one that did not finish.
    store::RecordedRun run(store::RunRecordFile(), store::RunRecord::How::CommandLine, clock);
    const bool begun = recorded(run.begin(clock.now()));
    core::CopyEnv env;
    env.options.historyLogPath = core::historyLogPath(core::historyLogBaseName());
    env.options.clock = &clock;
    // The flag lives as long as the program: no owner to share.
    env.shared.cancel = std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>(),
                                                                 &platform::interruptRequested());
    env.options.onlyChanged = options.onlyChanged.value_or(storedOnlyChanged);
    env.options.beforeChunk = options.beforeChunk;
    env.options.stopWait = options.stopWait;
    env.observer.reportError = [](const core::AppError& e) {
        printErr(QStringLiteral("replicanto: ") + core::errorReportText(e));
    };
    // The terminal's width is asked again for every update: it can be resized during a run.
    ProgressLine progressLine(stderr, platform::isTerminal(stderr),
                              [] { return platform::terminalColumns(stderr); });
    if (options.progress)
        env.observer.progress = progressLine.report();
    env.observer.reportFailure = [&progressLine](const QString& source, const QString& target,
                                                 const QString& why) {
        progressLine.clear();
        printErr(QStringLiteral("not copied: %1 to %2: %3")
                     .arg(core::escapeControls(source), core::escapeControls(target),
                          core::escapeControls(why)));
    };
    // Said once, as soon as it happens: the lines that follow may be lost as well.
    env.observer.reportLogProblem = [&progressLine](const QString& problem) {
        progressLine.clear();
        printErr(QStringLiteral("replicanto: history lines are being lost: %1").arg(problem));
    };
    const core::CopyTally walked = run.walk(plan, env);
    progressLine.clear();
    const int interrupted = platform::interruptExitCode();
    const store::RecordedRun::End end = run.end(walked, interrupted != 0);
    const core::CopyTally& tally = end.tally;
    if (!end.disksProblem.isEmpty())
        printErr(QStringLiteral("replicanto: the disks of new destinations are not remembered: ") +
                 end.disksProblem);
    const bool ended = recorded(end.recordProblem);
    // Counted in the user's own form, as --status and the window count them.
    const QLocale locale;
    const QString unchanged =
        env.options.onlyChanged
            ? QStringLiteral("%1 unchanged, ").arg(locale.toString(tally.unchanged))
            : QString();
    printErr(QStringLiteral("replicanto: %1 copied, %2%3 not copied; history log: %4")
                 .arg(locale.toString(tally.copied), unchanged, locale.toString(tally.failed),
                      env.options.historyLogPath));
    if (const int error = stderrError.exchange(0); error != 0) {
        // Once, in case only part of the way out was lost; the copies and their lines are whole.
        printErr(QStringLiteral("replicanto: some messages of this run could not be written: %1")
                     .arg(core::systemMessage(error)));
    }
    if (interrupted != 0) {
        printErr(QStringLiteral("replicanto: stopped by %1").arg(platform::interruptName()));
        return interrupted; // as a shell reports a program ended that way
    }
    // A run --status cannot tell of is no run that went well.
    const bool well = tally.failed == 0 && tally.logProblem.isEmpty() && begun && ended;
    tellTheDesktop(end.record, begun && ended, env.options.historyLogPath);
    return well ? kAllDone : kNotAllDone;
}

} // namespace cli
