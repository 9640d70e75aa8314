// The copy plan: building it for 1,000 x 1,000 and 100,000 x 100,000 lists against the earlier
// plan that listed every pairing (which cannot be built for 10^10 entries: 80 GB), the heap each
// holds beside the lists' own, and how soon rows of a built plan can be read.
#include "bench/plan_lists.h"
#include "core/paths.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>

namespace {

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double mib(size_t bytes) {
    return double(bytes) / (1 << 20);
}

struct Lists {
    core::Pane files, destinations;
    size_t bytes = 0; // heap the two lists hold
};

const Lists& lists(qsizetype side) {
    static std::map<qsizetype, Lists> made;
    auto it = made.find(side);
    if (it == made.end()) {
        const size_t before = heapInUse();
        Lists l{bench::sourceFiles(side), bench::destinations(side)};
        l.bytes = heapInUse() - before;
        it = made.emplace(side, std::move(l)).first;
    }
    return it->second;
}

template <typename Build>
void measureBuild(benchmark::State& state, Build build) {
    const Lists& l = lists(state.range(0));
    // The heap a built plan holds, taken once outside the timed loop.
    const size_t before = heapInUse();
    size_t bytes;
    {
        const auto plan = build(l);
        bytes = heapInUse() - before;
    }
    for (auto _ : state) {
        auto plan = build(l);
        benchmark::DoNotOptimize(plan);
        state.PauseTiming(); // freeing the earlier plan's pairings is not part of its build
        plan = {};
        state.ResumeTiming();
    }
    state.counters["plan_MiB"] = mib(bytes);
    state.counters["lists_MiB"] = mib(l.bytes);
    state.counters["entries"] = double(state.range(0)) * double(state.range(0));
}

void BM_ListedPairings(benchmark::State& state) {
    measureBuild(state, [](const Lists& l) {
        bench::ListedPlan plan;
        plan.build(l.files, {}, l.destinations);
        return plan;
    });
}

void BM_buildCopyPlan(benchmark::State& state) {
    measureBuild(state, [](const Lists& l) {
        core::CopyPlan plan;
        core::buildCopyPlan(l.files, {}, l.destinations, plan);
        return plan;
    });
}

// Rebuilding and reading the first ten entries: what `replicanto --plan | head` waits for.
void BM_FirstTenTexts(benchmark::State& state) {
    const Lists& l = lists(state.range(0));
    for (auto _ : state) {
        core::CopyPlan plan;
        core::buildCopyPlan(l.files, {}, l.destinations, plan);
        for (qsizetype row = 0; row < 10; ++row)
            benchmark::DoNotOptimize(plan.text(row));
    }
}

// One entry's text, anywhere in a plan that has had 1,000 entries removed by hand.
void BM_TextAfterRemovals(benchmark::State& state) {
    const Lists& l = lists(state.range(0));
    core::CopyPlan plan;
    core::buildCopyPlan(l.files, {}, l.destinations, plan);
    const qsizetype step = plan.size() / 1000;
    for (qsizetype i = 0; i < 1000; ++i)
        plan.removeAt(i * (step - 1));
    qsizetype row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plan.text(row));
        row = (row + step / 7 + 1) % plan.size();
    }
}

void BM_PlainConcatenation(benchmark::State& state) {
    const Lists& l = lists(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        QStringList texts;
        texts.reserve(l.files.size() * l.destinations.size());
        for (const core::PaneEntry& f : l.files.entries)
            for (const core::PaneEntry& d : l.destinations.entries)
                texts.append(f.text + QLatin1String(" will be copied to ") + d.text +
                             core::LastPathPart(f.text));
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(texts);
    }
    state.counters["MiB"] = mib(bytes);
}

// What the plan's entries weigh as text, the yardstick for its memory.
void BM_PlanTextSize(benchmark::State& state) {
    const Lists& l = lists(state.range(0));
    core::CopyPlan plan;
    core::buildCopyPlan(l.files, {}, l.destinations, plan);
    size_t chars = 0;
    for (auto _ : state) {
        const QString text = plan.toText();
        chars = size_t(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["MiB"] = mib(chars * sizeof(QChar));
}

} // namespace

BENCHMARK(BM_ListedPairings)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000)->Arg(10000);
BENCHMARK(BM_buildCopyPlan)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FirstTenTexts)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(100000);
BENCHMARK(BM_TextAfterRemovals)->Unit(benchmark::kNanosecond)->Arg(100000);
BENCHMARK(BM_PlainConcatenation)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000);
BENCHMARK(BM_PlanTextSize)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000);
BENCHMARK_MAIN();
