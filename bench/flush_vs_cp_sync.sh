#!/usr/bin/env bash
# What flushing every copy to the disk before calling it copied costs: the copier beside
# `cp -p` followed by `sync` (the pair a careful user would type), and beside the copier before
# it flushed (a copy_driver built from an older commit), runs interleaved, targets in place.
#   bench/flush_vs_cp_sync.sh BASELINE_DRIVER [WORKDIR] [ROUNDS] [KINDS]   (BENCH_RAW=1: every
# round's figures too, on stderr)
# Two kinds of work: 20,000 files of 4 KiB (one folder), and 4 files of 256 MiB; KINDS picks
# ("small big" unless given, e.g. "big").
# Build the baseline as bench/copier_vs_baseline.sh says.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$1
work=${2:-/var/tmp/replicanto-bench-flush}
rounds=${3:-5}
read -ra kinds <<<"${4:-small big}"
source "$root/bench/rounds.sh"
start_work "$root" "$work"
for kind in "${kinds[@]}"; do
    for d in cp base new; do
        [[ -d $kind-$d ]] || { mkdir -p "$kind-$d" && cp -p "$kind"/* "$kind-$d/"; }
    done
done
sync

# Every case starts with the sources read: left to chance, whether the kernel still holds them
# decides more than the copier does.
before_each() { cat "$1"/* >/dev/null; }
cases=(cp base new)
cmd_cp() { cp -p "$1"/* "$1-cp/" && sync; }
cmd_base() { "$base" folder "$1-base" -- "$1" 2>/dev/null && sync; }
cmd_new() { "$driver" folder "$1-new" -- "$1" 2>/dev/null; }
run_rounds "$rounds" "${kinds[@]}"
print_table "cp -p + sync" "${kinds[@]}"
[[ -z ${BENCH_RAW:-} ]] || declare -p times cpu >&2
