#include "app/command_line.h"

#include "app/app_identity.h"
#include "app/error_report.h"
#include "app/settings_store.h"
#include "core/copy_run.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace app {

namespace {

const char* const kUsage =
    "Usage: replicanto [--copy-now | --plan | --help | --version]\n"
    "\n"
    "Copies chosen files and folders into several destination folders, on demand or on a\n"
    "schedule. Without arguments the window opens.\n"
    "\n"
    "  --copy-now  copy every source into every destination of the stored lists, once,\n"
    "              without a window; lines go to the history log as usual, each copy not\n"
    "              made is named on stderr, then a summary\n"
    "  --plan      print the copy plan of the stored lists\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit codes:\n"
    "  0  every planned copy was made and logged (--plan: the plan was printed)\n"
    "  1  a copy was not made or a history line could not be written (--plan: the\n"
    "     plan could not be written)\n"
    "  2  the arguments were not understood\n"
    "  3  nothing to copy: the settings store is missing, cannot be read, or holds no\n"
    "     source or no destination\n"
    "  128+N  stopped by signal N (SIGINT, SIGTERM, SIGHUP): the file being written was\n"
    "     removed and the run said so in the history log\n"
    "\n"
    "Files:\n"
    "  settings     $XDG_CONFIG_HOME/Quillmere/Replicanto.conf (default ~/.config)\n"
    "  history log  $TEMP/Replicanto.txt when TEMP is set, else\n"
    "               $XDG_STATE_HOME/Quillmere/Replicanto.txt (default ~/.local/state)\n";

enum ExitCode { kAllDone = 0, kNotAllDone = 1, kUsageError = 2, kNothingToDo = 3 };

void printErr(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Thrown when the store gives nothing to copy, with the reason to print.
struct NothingToDo {
    QString why;
};

// The stored lists as a plan. Reading never writes to the store. A store that is missing or
// unreadable, or that lacks sources or destinations, is nothing to do: an unattended run must
// not look like a good one because the lists it should copy were never read.
core::CopyPlan storedPlan() {
    SettingsStore store(SettingsStore::Mode::ReadOnly);
    const QString file = store.fileName();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        throw NothingToDo{QStringLiteral("the settings store %1 does not exist").arg(file)};
    if (!store.openProblem().isEmpty())
        throw NothingToDo{store.openProblem()};
    if (!info.isFile())
        throw NothingToDo{QStringLiteral("the settings store %1 is not a file").arg(file)};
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
    core::CopyPlan plan;
    core::CorrelateListviewsWrapper(files, folders, destinations, plan);
    return plan;
}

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

int copyNow() {
    const core::CopyPlan plan = storedPlan();
    stopOnSignals();
    platform::SystemClock clock;
    core::CopyEnv env;
    env.historyLogPath = core::historyLogPath(historyLogBaseName());
    env.clock = &clock;
    env.cancel = &stopRequested;
    env.reportError = [](const core::AppError& e) {
        printErr(QStringLiteral("replicanto: ") + errorReportText(e));
    };
    env.reportFailure = [](const QString& source, const QString& why) {
        printErr(QStringLiteral("not copied: %1: %2")
                     .arg(core::escapeControls(source), core::escapeControls(why)));
    };
    // Said once, as soon as it happens: the lines that follow may be lost as well.
    env.reportLogProblem = [](const QString& problem) {
        printErr(QStringLiteral("replicanto: history lines are being lost: %1").arg(problem));
    };
    const core::CopyTally tally = core::walkPlan(plan, env);
    printErr(QStringLiteral("replicanto: %1 copied, %2 not copied; history log: %3")
                 .arg(tally.copied)
                 .arg(tally.failed)
                 .arg(env.historyLogPath));
    if (const int sig = stopSignal; sig != 0) {
        printErr(QStringLiteral("replicanto: stopped by %1")
                     .arg(QString::fromLocal8Bit(strsignal(sig))));
        return 128 + sig; // as a shell reports a program ended by that signal
    }
    return tally.failed == 0 && tally.logProblem.isEmpty() ? kAllDone : kNotAllDone;
}

} // namespace

std::optional<int> runCommandLine(const QStringList& arguments) {
    const QStringList args = arguments.mid(1);
    if (args.isEmpty())
        return std::nullopt;
    const QString arg = args.first();
    if (args.size() == 1 && arg == QLatin1String("--version")) {
        std::printf("Replicanto %s\n", REPLICANTO_VERSION);
        return kAllDone;
    }
    if (args.size() == 1 && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return kAllDone;
    }
    try {
        if (args.size() == 1 && arg == QLatin1String("--plan"))
            return printPlan();
        if (args.size() == 1 && arg == QLatin1String("--copy-now"))
            return copyNow();
    } catch (const NothingToDo& nothing) {
        printErr(QStringLiteral("replicanto: nothing to copy: %1").arg(nothing.why));
        return kNothingToDo;
    } catch (const core::AppException& e) {
        printErr(QStringLiteral("replicanto: ") + e.description());
        return kNotAllDone;
    }
    std::fputs(kUsage, stderr);
    return kUsageError;
}

} // namespace app
