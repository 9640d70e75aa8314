// The copy plan of 1,000 sources x 1,000 destinations (1M entries): building it against a plain
// loop that concatenates the same entry texts, and the memory each holds.
#include "core/copy_plan.h"
#include "core/paths.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int kSide = 1000;

struct Lists {
    core::Pane files, destinations;
    Lists() {
        for (int i = 0; i < kSide; ++i) {
            files.append(QStringLiteral("/home/user/documents/source-file-%1.txt").arg(i),
                         core::kIsFile);
            destinations.append(QStringLiteral("/mnt/backup/destination-%1/").arg(i));
        }
    }
};

const Lists& lists() {
    static const Lists l;
    return l;
}

size_t heapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

void BM_PlainConcatenation(benchmark::State& state) {
    const Lists& l = lists();
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        QStringList texts;
        texts.reserve(qsizetype(kSide) * kSide);
        for (const core::PaneEntry& f : l.files.entries)
            for (const core::PaneEntry& d : l.destinations.entries)
                texts.append(f.text + QLatin1String(" will be copied to ") + d.text +
                             core::LastPathPart(f.text));
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(texts);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

void BM_CorrelateListviewsWrapper(benchmark::State& state) {
    const Lists& l = lists();
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper(l.files, {}, l.destinations, plan);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(plan);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

// What the plan's entries weigh as text, the yardstick for its memory.
void BM_PlanTextSize(benchmark::State& state) {
    const Lists& l = lists();
    core::CopyPlan plan;
    core::CorrelateListviewsWrapper(l.files, {}, l.destinations, plan);
    size_t chars = 0;
    for (auto _ : state) {
        const QString text = plan.toText();
        chars = size_t(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["MiB"] = double(chars * sizeof(QChar)) / (1 << 20);
}

} // namespace

BENCHMARK(BM_PlainConcatenation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CorrelateListviewsWrapper)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanTextSize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
