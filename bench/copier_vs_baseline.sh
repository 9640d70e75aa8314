#!/usr/bin/env bash
# Times a change of the copier against the copier before it (a copy_driver built from an older
# commit) and cp -p, runs interleaved: one folder of 20,000 files of 4 KiB into 3 destinations
# with the targets in place, where the cost per file shows most.
#   bench/copier_vs_baseline.sh BASELINE_DRIVER [WORKDIR] [ROUNDS]
# Build the baseline with, for example:
#   git worktree add /tmp/base REV && cmake -S /tmp/base -B /tmp/base/build \
#       -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREPLICANTO_TESTS=OFF && \
#       cmake --build /tmp/base/build --target copy_driver
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$1
work=${2:-/var/tmp/replicanto-bench-baseline}
rounds=${3:-7}
"$root/tools/ensure-deps.sh" bc
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
if [[ ! -f src/file19999.dat ]]; then
    mkdir -p src
    head -c 4096 /dev/urandom >block
    for i in $(seq -w 0 19999); do cp block src/file$i.dat; done
fi
for d in b1 b2 b3 n1 n2 n3 w1 w2 w3 c1 c2 c3; do
    [[ -f $d/file19999.dat ]] || { mkdir -p $d && cp -p src/* $d/; }
done

cases=(cp baseline new watched)
cmd_cp() { for d in c1 c2 c3; do cp -p -r "$1"/. $d/; done; }
cmd_baseline() { "$base" folder b1 b2 b3 -- "$1" 2>/dev/null; }
cmd_new() { "$driver" folder n1 n2 n3 -- "$1" 2>/dev/null; }
cmd_watched() { "$driver" --watch folder w1 w2 w3 -- "$1" 2>/dev/null; }
source "$root/bench/rounds.sh"
run_rounds "$rounds" src
print_table "cp -p" src
