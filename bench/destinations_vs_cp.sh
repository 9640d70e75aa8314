#!/usr/bin/env bash
# Several destinations at once: the copier (one writer per destination, flushing before it says
# copied) beside cp -p into each destination one after another and all at once, each followed
# by sync, and beside the copier before it had writers per destination (a copy_driver built
# from an older commit, then sync). Targets in place, runs interleaved.
#   bench/destinations_vs_cp.sh BASELINE_DRIVER [WORKDIR] [ROUNDS]
# Two kinds of work: 20,000 files of 4 KiB (one folder) and 4 files of 256 MiB, each into 3
# destinations on one disk. Build the baseline as bench/copier_vs_baseline.sh says.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$1
work=${2:-/var/tmp/replicanto-bench-flush}
rounds=${3:-5}
source "$root/bench/rounds.sh"
start_work "$root" "$work"
for kind in small big; do
    for c in cp3 cppar base new; do
        for d in 1 2 3; do
            [[ -d $kind-$c$d ]] || { mkdir -p $kind-$c$d && cp -p $kind/* $kind-$c$d/; }
        done
    done
done
sync

cases=(cp3 cppar base new)
cmd_cp3() { for d in 1 2 3; do cp -p "$1"/* "$1-cp3$d/"; done && sync; }
cmd_cppar() {
    for d in 1 2 3; do cp -p "$1"/* "$1-cppar$d/" & done
    wait && sync
}
cmd_base() { "$base" folder "$1-base1" "$1-base2" "$1-base3" -- "$1" 2>/dev/null && sync; }
cmd_new() { "$driver" folder "$1-new1" "$1-new2" "$1-new3" -- "$1" 2>/dev/null; }
run_rounds "$rounds" small big
print_table "cp -p x3, then sync" small big
