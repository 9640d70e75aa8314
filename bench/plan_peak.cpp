// Peak memory of building a plan of SIDE source files x SIDE destinations, one plan per process
// so getrusage's high-water mark belongs to it alone.
//   plan_peak rows|listed SIDE
// rows: the plan as Replicanto builds it; listed: the earlier plan with every pairing listed.
// Prints: side, entries, peak RSS after the lists (KiB), peak RSS after the plan (KiB), build ms,
// and the last entry's text as a check that the plan is whole.
#include "bench/plan_lists.h"
#include "core/paths.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 || (std::strcmp(argv[1], "rows") != 0 && std::strcmp(argv[1], "listed") != 0)) {
        std::fputs("usage: plan_peak rows|listed SIDE\n", stderr);
        return 2;
    }
    const bool listed = std::strcmp(argv[1], "listed") == 0;
    const qsizetype side = std::atoll(argv[2]);
    const core::Pane files = bench::sourceFiles(side);
    const core::Pane destinations = bench::destinations(side);
    const long listsPeak = peakKiB();

    QElapsedTimer timer;
    timer.start();
    qsizetype entries = 0;
    QString last;
    double ms = 0;
    if (listed) {
        bench::ListedPlan plan;
        plan.build(files, {}, destinations);
        ms = double(timer.nsecsElapsed()) / 1e6;
        entries = qsizetype(plan.rows.size());
        const auto p = plan.rows.back();
        last = plan.files[p.source].text + QLatin1String(" will be copied to ") +
               core::joinPath(plan.destinations[p.destination].text,
                              core::LastPathPart(plan.files[p.source].text));
    } else {
        core::CopyPlan plan;
        core::buildCopyPlan(files, {}, destinations, plan);
        ms = double(timer.nsecsElapsed()) / 1e6;
        entries = plan.size();
        last = plan.text(plan.size() - 1);
    }
    // A high-water mark: it still holds the plan's peak now that the plan is gone.
    std::printf("%lld %lld %ld %ld %.3f %s\n", static_cast<long long>(side),
                static_cast<long long>(entries), listsPeak, peakKiB(), ms, qPrintable(last));
    return 0;
}
