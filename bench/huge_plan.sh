#!/usr/bin/env bash
# A store of 100,000 source files and 100,000 destinations (10^10 plan entries):
# `replicanto --plan | head`, and the window shown and responsive (bench_window), each with its
# wall time and peak RSS from /usr/bin/time. Medians of 5 rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-bench}
work=${1:-/var/tmp/replicanto-huge-plan}
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Prints "<wall ms> <peak KiB>" of the command.
timed() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    read -r secs kib <"$work/time"
    echo "$(echo "$secs * 1000" | bc) $kib"
}
mkdir -p "$work"
head_ms=() head_kib=() win_ms=() win_kib=()
for _ in 1 2 3 4 5; do
    python3 "$root/bench/make_big_store.py" "$XDG_CONFIG_HOME" 100000 0 100000
    read -r ms kib < <(timed bash -c "'$build/replicanto' --plan | head -n 3")
    head_ms+=("$ms") head_kib+=("$kib")
    read -r ms kib < <(timed "$build/bench/bench_window")
    win_ms+=("$ms") win_kib+=("$kib")
done
("$build/replicanto" --plan || true) | head -n 1
"$build/bench/bench_window" 2>/dev/null
printf '| | wall | peak RSS |\n|---|---|---|\n'
printf '| `replicanto --plan | head -n 3` | %.0f ms | %.0f MiB |\n' \
    "$(printf '%s\n' "${head_ms[@]}" | median)" \
    "$(echo "$(printf '%s\n' "${head_kib[@]}" | median) / 1024" | bc -l)"
printf '| window shown and responsive, then closed (bench_window) | %.0f ms | %.0f MiB |\n' \
    "$(printf '%s\n' "${win_ms[@]}" | median)" \
    "$(echo "$(printf '%s\n' "${win_kib[@]}" | median) / 1024" | bc -l)"
