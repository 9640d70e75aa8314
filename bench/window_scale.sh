#!/usr/bin/env bash
# A store of 100,000 source files, 100,000 source folders and 3 destinations (600,000 plan
# entries): `replicanto --plan > /dev/null`, the window shown and responsive, and the lists saved
# at close. Runs each 5 times and prints the medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-window-bench}
[[ -x $root/build/bench/bench_window ]] || "$root/tools/build.sh" build >/dev/null
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
plan=() shown=() saved=()
for _ in 1 2 3 4 5; do
    python3 "$root/bench/make_big_store.py" "$XDG_CONFIG_HOME"
    start=$(date +%s.%N)
    "$root/build/replicanto" --plan >/dev/null
    plan+=("$(echo "($(date +%s.%N) - $start) * 1000" | bc)")
    read -r _ entries _ rows _ s _ w _ m < <("$root/build/bench/bench_window" 2>/dev/null)
    shown+=("$s")
    saved+=("$w")
done
printf '| entries | plan entries | --plan > /dev/null | window shown | lists saved |\n'
printf '|---|---|---|---|---|\n'
printf '| %s | %s | %.0f ms | %s ms | %s ms |\n' "$entries" "$rows" \
    "$(printf '%s\n' "${plan[@]}" | median)" "$(printf '%s\n' "${shown[@]}" | median)" \
    "$(printf '%s\n' "${saved[@]}" | median)"
