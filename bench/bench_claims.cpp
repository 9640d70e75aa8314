// What the same-name rule costs a run: every copy first claims its target in one set per run.
// Measured for 100,000 files into one destination, beside the loop without the claims, so the
// difference is the claims' share of a run (a copy itself costs tens of microseconds).
#include "core/copier.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<QByteArray> targets(int count) {
    std::vector<QByteArray> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back("/media/usb/backup/Pictures 2024/IMG_" + QByteArray::number(i) + ".JPG");
    return out;
}

void ClaimsOfARun(benchmark::State& state) {
    const std::vector<QByteArray> names = targets(int(state.range(0)));
    const QString source = QStringLiteral("/home/user/Pictures/2024/IMG_0001.JPG");
    for (auto _ : state) {
        core::TargetClaims claims;
        for (const QByteArray& name : names)
            benchmark::DoNotOptimize(claims.claim(name, source));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ClaimsOfARun)->Arg(100000)->Unit(benchmark::kMillisecond);

void WithoutClaims(benchmark::State& state) {
    const std::vector<QByteArray> names = targets(int(state.range(0)));
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QByteArray& name : names)
            benchmark::DoNotOptimize(total += name.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WithoutClaims)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
