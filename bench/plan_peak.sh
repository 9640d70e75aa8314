#!/usr/bin/env bash
# Peak memory and build time of the plan against the earlier listed pairings, each case in a
# process of its own (bench/plan_peak). The listed plan is left out at 100,000 x 100,000: its
# 10^10 pairings would need 80 GB, and the build ends in std::bad_alloc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
driver=$build/bench/plan_peak
[[ -x $driver ]] || { echo "build $driver first (a non-sanitized build with Google Benchmark)" >&2; exit 1; }
printf '| plan | sources x destinations | entries | lists (peak RSS) | peak RSS with the plan | plan alone | build |\n'
printf '|---|---|---|---|---|---|---|\n'
for c in "listed 1000" "rows 1000" "listed 10000" "rows 10000" "rows 100000"; do
    read -r mode side <<<"$c"
    read -r _ entries lists peak ms _ < <("$driver" "$mode" "$side")
    printf '| %s | %s x %s | %s | %.1f MiB | %.1f MiB | %.1f MiB | %s ms |\n' "$mode" "$side" "$side" \
        "$entries" "$(echo "$lists / 1024" | bc -l)" "$(echo "$peak / 1024" | bc -l)" \
        "$(echo "($peak - $lists) / 1024" | bc -l)" "$ms"
done
