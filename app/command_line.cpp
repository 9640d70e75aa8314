#include "app/command_line.h"

#include "app/app_identity.h"
#include "app/error_report.h"
#include "app/settings_store.h"
#include "core/copy_run.h"
#include "core/history_log.h"
#include "platform/clock.h"

#include <QByteArray>

#include <cstdio>

namespace app {

namespace {

const char* const kUsage =
    "Usage: replicanto [--copy-now | --plan | --help | --version]\n"
    "\n"
    "Copies chosen files and folders into several destination folders, on demand or on a\n"
    "schedule. Without arguments the window opens.\n"
    "\n"
    "  --copy-now  copy every source into every destination of the stored lists, once,\n"
    "              without a window; lines go to the history log as usual. Exits 0 when\n"
    "              every copy was made, 1 when any was not.\n"
    "  --plan      print the copy plan of the stored lists\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

void printErr(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The stored lists as a plan. Reading never writes to the store.
core::CopyPlan storedPlan() {
    SettingsStore store(SettingsStore::Mode::ReadOnly);
    auto badPiece = [](const QString& piece) {
        printErr(QStringLiteral("replicanto: stored entry without its kind: %1").arg(piece));
    };
    const core::Pane files =
        paneFromListValue(store.ReadSetting(key::kSourceFiles), true, badPiece);
    const core::Pane folders =
        paneFromListValue(store.ReadSetting(key::kSourceFolders), true, badPiece);
    const core::Pane destinations = paneFromListValue(store.ReadSetting(key::kDestinations), false);
    core::CopyPlan plan;
    core::CorrelateListviewsWrapper(files, folders, destinations, plan);
    return plan;
}

int printPlan() {
    const core::CopyPlan plan = storedPlan();
    QByteArray chunk;
    for (qsizetype row = 0; row < plan.size(); ++row) {
        chunk += plan.text(row).toUtf8();
        chunk += '\n';
        if (chunk.size() > (1 << 16)) {
            std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
            chunk.clear();
        }
    }
    std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int copyNow() {
    const core::CopyPlan plan = storedPlan();
    platform::SystemClock clock;
    core::CopyEnv env;
    env.historyLogPath = core::historyLogPath(historyLogBaseName());
    env.clock = &clock;
    env.reportError = [](const core::AppError& e) {
        printErr(QStringLiteral("replicanto: ") + errorReportText(e));
    };
    env.reportFailure = [](const QString& source, const QString& why) {
        printErr(QStringLiteral("not copied: %1: %2").arg(source, why));
    };
    const core::CopyTally tally = core::walkPlan(plan, env);
    printErr(QStringLiteral("replicanto: %1 copied, %2 not copied; history log: %3")
                 .arg(tally.copied)
                 .arg(tally.failed)
                 .arg(env.historyLogPath));
    return tally.failed == 0 ? 0 : 1;
}

} // namespace

std::optional<int> runCommandLine(const QStringList& arguments) {
    const QStringList args = arguments.mid(1);
    if (args.isEmpty())
        return std::nullopt;
    const QString arg = args.first();
    if (args.size() == 1 && arg == QLatin1String("--version")) {
        std::printf("Replicanto %s\n", REPLICANTO_VERSION);
        return 0;
    }
    if (args.size() == 1 && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (args.size() == 1 && arg == QLatin1String("--plan"))
            return printPlan();
        if (args.size() == 1 && arg == QLatin1String("--copy-now"))
            return copyNow();
    } catch (const core::AppException& e) {
        printErr(QStringLiteral("replicanto: ") + e.description());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace app
