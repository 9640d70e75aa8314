// Runs the copier over sources x destinations, so whole-program timings can be compared with cp.
//   copy_driver files DEST... -- FILE...     a run of the plan: every file into every destination
//   copy_driver folder DEST... -- FOLDER     a run of the plan: the folder into every destination
//   copy_driver --only-changed files|folder ...   the same, leaving targets that match alone
//   copy_driver --watch files|folder ...          the same, with progress followed as the window
//   does
#include "core/copier.h"
#include "core/copy_run.h"
#include "core/paths.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[]) {
    core::prepareProcessForCopying();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool onlyChanged = !args.isEmpty() && args.first() == QLatin1String("--only-changed");
    if (onlyChanged)
        args.removeFirst();
    const bool watch = !args.isEmpty() && args.first() == QLatin1String("--watch");
    if (watch)
        args.removeFirst();
    const qsizetype split = args.indexOf(QStringLiteral("--"));
    if (args.size() < 4 || split < 2) {
        std::fputs("usage: copy_driver files|folder DEST... -- SOURCE...\n", stderr);
        return 2;
    }
    const QString mode = args[0];
    const QStringList destinations = args.mid(1, split - 1);
    const QStringList sources = args.mid(split + 1);

    platform::SystemClock clock;
    core::CopyEnv env;
    env.shared.folders = std::make_shared<core::MetFolders>();
    env.options.onlyChanged = onlyChanged;
    qint64 reports = 0;
    if (watch) // as the window's walk does: a report every 100 ms at most
        env.observer.progress = std::make_shared<core::ProgressReport>(
            [&reports](const core::CopyProgress& at) { reports += at.file >= 0; },
            std::chrono::milliseconds(100));
    env.options.historyLogPath = QDir::temp().filePath(QStringLiteral("copy_driver.log"));
    env.options.clock = &clock;
    // The run's own walk over a plan of these lists, as the window and --copy-now make it:
    // every destination has its own writer.
    core::Pane files;
    core::Pane folders;
    core::Pane targets;
    for (const QString& source : sources) {
        if (mode == QLatin1String("folder"))
            folders.append(core::joinPath(source, {}), core::kIsFolder);
        else
            files.append(source, core::kIsFile);
    }
    for (const QString& destination : destinations)
        targets.append(core::joinPath(destination, {}));
    core::CopyPlan plan;
    core::buildCopyPlan(files, folders, targets, plan);
    const core::CopyTally tally = core::walkPlan(plan, env);
    std::fprintf(stderr, "copied %lld, unchanged %lld, failed %lld\n",
                 static_cast<long long>(tally.copied), static_cast<long long>(tally.unchanged),
                 static_cast<long long>(tally.failed));
    return tally.failed == 0 ? 0 : 1;
}
