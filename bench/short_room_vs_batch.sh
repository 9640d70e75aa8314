#!/usr/bin/env bash
# A refresh on a disk with little room left beside the same refresh with room to spare, on the
# same file system: 20,000 files of 4 KiB into one destination, targets in place. Short of room,
# a folder copy puts what it holds back in place and goes on in batches no larger than half the
# room left (the copier before, a copy_driver built from an older commit, went one file at a
# time: a flush of each file's data, its rename, and a flush of the folder shared by a batch).
# The room is taken by a file made with fallocate before each short case and removed after it.
#   bench/short_room_vs_batch.sh BASELINE_DRIVER WORKDIR [ROUNDS] [ROOM_KIB]
# WORKDIR should lie on the disk to measure (a loop-mounted journaled ext4 made with `-m 0`, so
# that root has no more room than anyone; 1 GiB is enough); ROOM_KIB is the
# room left in the short cases (1024 unless given). BENCH_RAW=1: every round's figures too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$1
work=$2
rounds=${3:-5}
room=$((${4:-1024} * 1024))
source "$root/bench/rounds.sh"
start_work "$root" "$work"
for d in roomy short base_roomy base_short; do
    [[ -d small-$d ]] || { mkdir -p "small-$d" && cp -p small/* "small-$d/"; }
done
rm -f filler* outcomes.log
sync

before_each() { cat "$1"/* >/dev/null; }
# All but `room` bytes of what users may still use go to fillers (the file system needs some
# blocks of its own for a large one, so they are made smaller until they fit).
free_now() { stat -f -c '%a * %S' . | bc; }
before_case() {
    [[ $1 == *short ]] || return 0
    local n=0 want
    while want=$(($(free_now) - room)) && ((want > 65536 && n < 50)); do
        fallocate -l "$want" "filler$n" 2>/dev/null || fallocate -l $((want / 2)) "filler$n" || break
        n=$((n + 1))
    done
    sync
    echo "room left: $(($(free_now) / 1024)) KiB" >&2
}
after_case() { rm -f filler*; }
cases=(roomy short base_roomy base_short)
cmd_roomy() { "$driver" folder "$1-roomy" -- "$1" 2>>outcomes.log; }
cmd_short() { "$driver" folder "$1-short" -- "$1" 2>>outcomes.log; }
cmd_base_roomy() { "$base" folder "$1-base_roomy" -- "$1" 2>>outcomes.log; }
cmd_base_short() { "$base" folder "$1-base_short" -- "$1" 2>>outcomes.log; }
run_rounds "$rounds" small
print_table "roomy" small
[[ -z ${BENCH_RAW:-} ]] || declare -p times cpu >&2
# Every copy must have been made, short of room or not.
if grep -v '^copied 20000, unchanged 0, failed 0$' outcomes.log; then
    echo "some runs did not copy everything" >&2
    exit 1
fi
