#!/usr/bin/env bash
# Times the copier against cp --sparse=auto on a sparse file: 2 GiB long, 4 KiB of data in the
# middle, copied into an empty folder. Prints time (median and best of the rounds) and the space
# each copy takes on disk.
#   bench/sparse_vs_cp.sh [WORKDIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-sparse}
rounds=${2:-7}
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
rm -rf src ours theirs
mkdir -p src ours theirs
truncate -s 2G src/sparse.img
head -c 4096 /dev/urandom | dd of=src/sparse.img bs=4096 seek=262144 conv=notrunc status=none

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
t_ours=()
t_cp=()
for ((r = 0; r < rounds; r++)); do
    for who in ours cp; do
        [[ $((r % 2)) -eq 1 ]] && who=$([[ $who == ours ]] && echo cp || echo ours)
        if [[ $who == ours ]]; then rm -f ours/sparse.img; else rm -f theirs/sparse.img; fi
        sync
        start=$(now)
        if [[ $who == ours ]]; then
            "$driver" files ours -- src/sparse.img 2>/dev/null
        else
            cp --sparse=auto src/sparse.img theirs/
        fi
        end=$(now)
        t=$(echo "$end - $start" | bc)
        if [[ $who == ours ]]; then t_ours+=("$t"); else t_cp+=("$t"); fi
    done
done
cmp src/sparse.img ours/sparse.img
used() { du -B1 "$1" | cut -f1; }
printf '| copy | median | best | size | on disk |\n|---|---|---|---|---|\n'
printf '| cp --sparse=auto | %.4f s | %.4f s | %s | %s bytes |\n' \
    "$(printf '%s\n' "${t_cp[@]}" | median)" "$(printf '%s\n' "${t_cp[@]}" | sort -g | head -1)" \
    "$(stat -c %s theirs/sparse.img)" "$(used theirs/sparse.img)"
printf '| Replicanto | %.4f s | %.4f s | %s | %s bytes |\n' \
    "$(printf '%s\n' "${t_ours[@]}" | median)" "$(printf '%s\n' "${t_ours[@]}" | sort -g | head -1)" \
    "$(stat -c %s ours/sparse.img)" "$(used ours/sparse.img)"
printf '(source on disk: %s bytes)\n' "$(used src/sparse.img)"
