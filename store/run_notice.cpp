#include "store/run_notice.h"

#include "core/history_log.h"
#include "core/trouble_text.h"

#include <QLocale>

#include <algorithm>

namespace store {

QStringList copyNowTroubleLines(const RunRecord& run) {
    if (!run.hasRun() || run.wentWell())
        return {};
    QStringList said = core::troubleLines(run.notCopied, run.logProblem);
    if (run.stopped)
        said.prepend(QStringLiteral("It was stopped before the end."));
    QStringList lines;
    if (run.notCopied > 0 || run.stopped)
        lines << QStringLiteral("replicanto --copy-now did not make every copy.") << said;
    else
        lines << QStringLiteral("replicanto --copy-now: ") + said.join(QLatin1Char(' '));
    // The destinations this run failed in; one an earlier run failed in and this one did not
    // reach is not its news. A handful read at a glance: the log has the rest.
    constexpr qsizetype kMostNamed = 8;
    qsizetype named = 0;
    qsizetype left = 0;
    for (const auto& [path, d] : run.destinations) {
        if (!d.behind() || d.failed.toSecsSinceEpoch() != run.started.toSecsSinceEpoch())
            continue;
        if (named == kMostNamed) {
            ++left;
            continue;
        }
        ++named;
        lines << QStringLiteral("%1: %2").arg(core::escapeControls(path),
                                              d.why.isEmpty() ? QStringLiteral("copies not made")
                                                              : core::escapeControls(d.why));
    }
    if (left > 0)
        lines << QStringLiteral("(%1 more in the history log)").arg(QLocale().toString(left));
    return lines;
}

std::map<QString, QDateTime> failedRuns(const RunRecord& record) {
    std::map<QString, QDateTime> failed;
    for (const auto& [path, d] : record.destinations)
        if (d.behind())
            failed[path] = d.failed;
    return failed;
}

bool goneWellSince(const RunRecord& record, const std::map<QString, QDateTime>& failures) {
    if (failures.empty() || !record.unreadable.isEmpty())
        return false;
    // Stamps keep whole seconds; a run in the same second as the failure is not known to be later.
    auto later = [](const QDateTime& t, const QDateTime& than) {
        return t.isValid() && than.isValid() && t.toSecsSinceEpoch() > than.toSecsSinceEpoch();
    };
    return std::all_of(failures.begin(), failures.end(), [&](const auto& failure) {
        const auto it = record.destinations.find(failure.first);
        return it != record.destinations.end() && !it->second.behind() &&
               later(it->second.lastGood, failure.second);
    });
}

} // namespace store
