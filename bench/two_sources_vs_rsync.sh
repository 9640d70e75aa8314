#!/usr/bin/env bash
# Times a copy-only-changed run with nothing changed over TWO source folders of FILES files of
# 4 KiB each (30,000 unless given; the folders' names differ) into 3 destinations, against
# `rsync -a` of both folders into each destination, side by side, order rotated. A folder entry's
# files go into the destination itself, so both folders' files meet there, as with `rsync -a
# one/ two/ DEST/`. Given an older copy_driver as BASELINE_DRIVER,
# it is timed beside them. Medians and bests of ROUNDS rounds; peak RSS of the last round.
#   bench/two_sources_vs_rsync.sh [WORKDIR] [ROUNDS] [FILES] [BASELINE_DRIVER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-two-sources}
rounds=${2:-5}
files=${3:-30000}
base=${4:-}
"$root/tools/ensure-deps.sh" rsync bc time
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
for s in one two; do
    last=$(printf '%s%05d.dat' $s $((files - 1)))
    if [[ ! -f $s/$last || -f $s/$(printf '%s%05d.dat' $s "$files") ]]; then
        rm -rf "$s"
        mkdir -p "$s"
        head -c 4096 /dev/urandom >block
        for i in $(seq -f '%05g' 0 $((files - 1))); do cp block "$s/$s$i.dat"; done
    fi
done
for d in o1 o2 o3 r1 r2 r3 b1 b2 b3; do
    rm -rf $d
    mkdir -p $d
    rsync -a --no-inc-recursive one/ two/ $d/
done

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ours() { /usr/bin/time -f %M -o ours.rss "$driver" --only-changed folder o1 o2 o3 -- one two 2>/dev/null; }
theirs() { for d in r1 r2 r3; do rsync -a --no-inc-recursive one/ two/ $d/; done; }
older() { /usr/bin/time -f %M -o older.rss "$base" --only-changed folder b1 b2 b3 -- one two 2>/dev/null; }
sides=(ours theirs)
[[ -n $base ]] && sides+=(older)
declare -A times
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < ${#sides[@]}; k++)); do
        side=${sides[$(((k + r) % ${#sides[@]}))]}
        sync
        sleep 1
        t0=$(now)
        $side
        times[$side]+="$(echo "$(now) - $t0" | bc) "
    done
done
ref=$(printf '%s\n' ${times[theirs]} | median)
echo "| side | best | median | median / rsync | peak RSS |"
echo "|---|---|---|---|---|"
for side in "${sides[@]}"; do
    best=$(printf '%s\n' ${times[$side]} | sort -g | head -1)
    med=$(printf '%s\n' ${times[$side]} | median)
    rss=-
    [[ -f $side.rss ]] && rss="$(($(cat $side.rss) / 1024)) MiB"
    printf '| %s | %.3f s | %.3f s | %.2fx | %s |\n' "$side" "$best" "$med" "$(echo "$med / $ref" | bc -l)" "$rss"
done
