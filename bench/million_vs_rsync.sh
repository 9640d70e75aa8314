#!/usr/bin/env bash
# Copy-only-changed with nothing changed over ONE folder of FILES files of 1 KiB (1,000,000
# unless given) into 3 destinations, against `rsync -a` into each, side by side, order rotated.
# All sides look at the same three up-to-date copies (rsync's quick check and ours both find
# nothing to do there, which the script checks first), so the work needs FILES x 4 inodes, not
# x 7. Given an older copy_driver as BASELINE_DRIVER, it is timed beside them. Medians and bests
# of ROUNDS rounds; the highest peak RSS of all rounds (`/usr/bin/time -v`).
#   bench/million_vs_rsync.sh [WORKDIR] [ROUNDS] [FILES] [BASELINE_DRIVER]
# shellcheck disable=SC2086 # the times of a side are one string of words, split on purpose
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-million}
rounds=${2:-5}
files=${3:-1000000}
base=${4:-}
"$root/tools/ensure-deps.sh" rsync bc time
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
name() { printf 'file%07d.dat' "$1"; }
if [[ ! -f src/$(name $((files - 1))) || -f src/$(name "$files") ]]; then
    rm -rf src d1 d2 d3
    mkdir -p src
    head -c 1024 /dev/urandom >block
    # one tee writes a thousand files: a million forks of cp would take the better part of an hour
    # shellcheck disable=SC2016 # the inner shell expands "$@"
    seq -f 'src/file%07g.dat' 0 $((files - 1)) | xargs -n 1000 sh -c 'tee "$@" <block >/dev/null' _
fi
for d in d1 d2 d3; do
    mkdir -p $d
    rsync -a --no-inc-recursive --delete src/ $d/
done
"$driver" --only-changed folder d1 d2 d3 -- src 2>/dev/null
for d in d1 d2 d3; do
    [[ -z $(rsync -ai --dry-run --no-inc-recursive src/ $d/ | head -3) ]] ||
        { echo "rsync would still copy into $d" >&2; exit 1; }
done

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
peak() { # peak SIDE: keeps the highest maximum resident set size of SIDE's runs, in KiB
    local kib
    kib=$(awk -F': ' '/Maximum resident/ {print $2}' "$1.time")
    [[ -f $1.peak && $(cat "$1.peak") -ge $kib ]] || echo "$kib" >"$1.peak"
}
ours() { /usr/bin/time -v -o ours.time "$driver" --only-changed folder d1 d2 d3 -- src 2>/dev/null; }
theirs() { for d in d1 d2 d3; do rsync -a --no-inc-recursive src/ $d/; done; }
older() { /usr/bin/time -v -o older.time "$base" --only-changed folder d1 d2 d3 -- src 2>/dev/null; }
sides=(ours theirs)
[[ -n $base ]] && sides+=(older)
rm -f ./*.peak
declare -A times
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < ${#sides[@]}; k++)); do
        side=${sides[$(((k + r) % ${#sides[@]}))]}
        sync
        sleep 1
        t0=$(now)
        $side
        times[$side]+="$(echo "$(now) - $t0" | bc) "
        [[ ! -f $side.time ]] || peak "$side"
    done
done
ref=$(printf '%s\n' ${times[theirs]} | median)
echo "| side | best | median | median / rsync | peak RSS |"
echo "|---|---|---|---|---|"
for side in "${sides[@]}"; do
    best=$(printf '%s\n' ${times[$side]} | sort -g | head -1)
    med=$(printf '%s\n' ${times[$side]} | median)
    rss=-
    [[ -f $side.peak ]] && rss="$(($(cat "$side.peak") / 1024)) MiB"
    printf '| %s | %.3f s | %.3f s | %.2fx | %s |\n' "$side" "$best" "$med" "$(echo "$med / $ref" | bc -l)" "$rss"
done
