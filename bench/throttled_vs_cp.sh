#!/usr/bin/env bash
# Slow destinations side by side: the copier into three mounts of bench/throttlefs capped at
# 20, 60 and 150 MB/s (a USB stick, a network share, a disk) against cp into the slowest of
# them alone. With one writer per destination a run should take about as long as its slowest
# destination; a copier that walks the destinations one after another takes their sum.
#   bench/throttled_vs_cp.sh [BASELINE_DRIVER] [WORKDIR] [ROUNDS]
# Work: 8 files of 128 MiB, targets in place (each case replaces the files its own earlier
# rounds left). Cases, order rotated each round, sync and a second's pause before each:
#   cp      cp into the 20 MB/s mount alone (the baseline)
#   cpsync  the same followed by sync (the copier flushes before it says copied)
#   base    BASELINE_DRIVER (an older copy_driver) into the three mounts; "" or - for none
#   new     this tree's copy_driver into the three mounts, its peak RSS taken by /usr/bin/time
# Needs root or a user allowed to mount FUSE; every mount is undone on exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-}
[[ $base == - ]] && base=
work=${2:-/var/tmp/replicanto-bench-throttled}
rounds=${3:-5}
rates=(20 60 150)
"$root/tools/ensure-deps.sh" bc time gcc pkg-config fuse3 libfuse3-dev
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
# shellcheck disable=SC2046 # pkg-config's flags are words
gcc -O2 -Wall -Wextra -o throttlefs "$root/bench/throttlefs.c" $(pkg-config --cflags --libs fuse3)

unmount_all() {
    local r
    for r in "${rates[@]}"; do
        if mountpoint -q "$work/mnt$r"; then
            fusermount3 -u "$work/mnt$r" || fusermount3 -u -z "$work/mnt$r"
        fi
    done
}
trap unmount_all EXIT
unmount_all # left by an interrupted run

source "$root/bench/rounds.sh"
make_files big8 8 128
cases=(cp cpsync new)
[[ -n $base ]] && cases=(cp cpsync base new)
# Targets in place, written straight into the backing folders.
for c in "${cases[@]}"; do
    for r in "${rates[@]}"; do
        [[ $c == cp* && $r != "${rates[0]}" ]] && continue
        [[ -f back$r/$c/f8.bin ]] || { mkdir -p "back$r/$c" && cp big8/* "back$r/$c/"; }
    done
done
for r in "${rates[@]}"; do
    mkdir -p "mnt$r"
    ./throttlefs "$work/back$r" "$work/mnt$r" -o "rate=$r"
done
rm -f rss-new.txt rss-base.txt
sync

slow=mnt${rates[0]}
cmd_cp() { cp big8/* "$slow/cp/"; }
cmd_cpsync() { cp big8/* "$slow/cpsync/" && sync; }
dests() { # dests CASE: the case's folder on every mount
    local r
    for r in "${rates[@]}"; do printf '%s\n' "mnt$r/$1"; done
}
mapfile -t base_dests < <(dests base)
mapfile -t new_dests < <(dests new)
cmd_base() {
    /usr/bin/time -f %M -a -o rss-base.txt "$base" files "${base_dests[@]}" -- big8/* 2>/dev/null
}
cmd_new() {
    /usr/bin/time -f %M -a -o rss-new.txt "$driver" files "${new_dests[@]}" -- big8/* 2>/dev/null
}
run_rounds "$rounds" 8x128MiB
print_table "cp into the ${rates[0]} MB/s mount" 8x128MiB

for f in rss-*.txt; do
    printf '%s peak RSS: median %s KiB, most %s KiB\n' "${f:4:-4}" "$(median <"$f")" \
        "$(sort -g "$f" | tail -1)"
done
for r in "${rates[@]}"; do
    for i in 1 8; do cmp big8/f$i.bin "mnt$r/new/f$i.bin"; done
done
echo "copies checked"
