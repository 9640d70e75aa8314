#!/usr/bin/env bash
# Times the copier with the only-changed choice against rsync's quick check, side by side, runs
# interleaved: one folder of FILES files of 4 KiB (20,000 unless given) into 3 destinations,
# first with nothing changed, then with 1 % of the files changed before each round. The copier
# with the choice off (every file copied) is timed on the no-change case too. Given an older
# copy_driver as BASELINE_DRIVER, that one's no-change run is timed beside them as well.
#   bench/only_changed_vs_rsync.sh [WORKDIR] [ROUNDS] [FILES] [BASELINE_DRIVER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-changed}
rounds=${2:-7}
files=${3:-20000}
base=${4:-}
"$root/tools/ensure-deps.sh" rsync bc
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
last=$(printf 'file%05d.dat' $((files - 1)))
if [[ ! -f src/$last || -f src/$(printf 'file%05d.dat' "$files") ]]; then
    rm -rf src
    mkdir -p src
    head -c 4096 /dev/urandom >block
    for i in $(seq -f '%05g' 0 $((files - 1))); do cp block src/file$i.dat; done
fi
for d in o1 o2 o3 r1 r2 r3 b1 b2 b3; do
    mkdir -p $d
    rsync -a --no-inc-recursive --delete src/ $d/
done

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ours_changed() { "$driver" --only-changed folder o1 o2 o3 -- src 2>/dev/null; }
ours_all() { "$driver" folder o1 o2 o3 -- src 2>/dev/null; }
theirs() { for d in r1 r2 r3; do rsync -a --no-inc-recursive src/ $d/; done; }
older_changed() { "$base" --only-changed folder b1 b2 b3 -- src 2>/dev/null; }
touch_some() { # one file in a hundred gets new content and a new time
    for i in $(seq -f '%05g' 0 100 $((files - 1))); do head -c 4096 /dev/urandom >src/file$i.dat; done
}

declare -A times
run() { # run NAME COMMAND
    local start end
    sync
    start=$(now)
    $2
    end=$(now)
    times[$1]+="$(echo "$end - $start" | bc) "
}
for ((r = 0; r < rounds; r++)); do
    if ((r % 2)); then run rsync theirs; run ours ours_changed; else run ours ours_changed; run rsync theirs; fi
    [[ -z $base ]] || run older older_changed
done
for ((r = 0; r < rounds; r++)); do
    run all ours_all
done
for ((r = 0; r < rounds; r++)); do
    touch_some
    if ((r % 2)); then run rsync1 theirs; run ours1 ours_changed; else run ours1 ours_changed; run rsync1 theirs; fi
done
med() { printf '%s\n' ${times[$1]} | median; }
best() { printf '%s\n' ${times[$1]} | sort -g | head -1; }
printf '| case | rsync median (best) | Replicanto median (best) | ratio of medians |\n|---|---|---|---|\n'
printf '| nothing changed | %.3f s (%.3f) | %.3f s (%.3f) | %.2fx |\n' "$(med rsync)" "$(best rsync)" \
    "$(med ours)" "$(best ours)" "$(echo "$(med ours) / $(med rsync)" | bc -l)"
printf '| 1 %% changed | %.3f s (%.3f) | %.3f s (%.3f) | %.2fx |\n' "$(med rsync1)" "$(best rsync1)" \
    "$(med ours1)" "$(best ours1)" "$(echo "$(med ours1) / $(med rsync1)" | bc -l)"
printf '| nothing changed, choice off (every file copied) | | %.3f s (%.3f) | %.1fx the choice on |\n' \
    "$(med all)" "$(best all)" "$(echo "$(med all) / $(med ours)" | bc -l)"
[[ -z $base ]] || printf '| nothing changed, older copier | | %.3f s (%.3f) | %.2fx |\n' "$(med older)" \
    "$(best older)" "$(echo "$(med older) / $(med rsync)" | bc -l)"
