#!/usr/bin/env bash
# Times the copier against cp making the same copies, runs interleaved, medians compared.
#   bench/copy_vs_cp.sh [WORKDIR] [ROUNDS]
# Cases: 4 files totalling 1 GiB into 3 destinations (targets existing, then empty), and one
# folder of 20,000 files of 4 KiB into 3 destinations with targets existing (against cp -p).
# This machine is a virtual one whose memory bandwidth swings by 2x or more from run to run, so
# both the best and the median of the rounds are shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench}
rounds=${2:-7}
driver=$root/build/bench/copy_driver
[[ -x $driver ]] || "$root/tools/build.sh" build >/dev/null

mkdir -p "$work"
cd "$work"
if [[ ! -f big/src/f4.bin ]]; then
    mkdir -p big/src
    for i in 1 2 3 4; do head -c 268435456 /dev/urandom >big/src/f$i.bin; done
fi
if [[ ! -f small/src/file19999.dat ]]; then
    mkdir -p small/src
    head -c 4096 /dev/urandom >small/block
    for i in $(seq -w 0 19999); do cp small/block small/src/file$i.dat; done
fi

now() { date +%s.%N; }
# run_case NAME SETUP_FN OURS_CMD CP_CMD
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
run_case() {
    local name=$1 setup=$2 ours=$3 theirs=$4
    local -a t_ours=() t_cp=()
    for ((r = 0; r < rounds; r++)); do
        for who in ours cp; do
            # Alternate who goes first, so drift in the machine hits both alike.
            [[ $((r % 2)) -eq 1 ]] && who=$([[ $who == ours ]] && echo cp || echo ours)
            $setup
            sync
            sleep 1
            local start end
            start=$(now)
            if [[ $who == ours ]]; then eval "$ours" 2>/dev/null; else eval "$theirs"; fi
            end=$(now)
            local t
            t=$(echo "$end - $start" | bc)
            if [[ $who == ours ]]; then t_ours+=("$t"); else t_cp+=("$t"); fi
        done
    done
    local mo mc bo bc
    mo=$(printf '%s\n' "${t_ours[@]}" | median)
    mc=$(printf '%s\n' "${t_cp[@]}" | median)
    bo=$(printf '%s\n' "${t_ours[@]}" | sort -g | head -1)
    bc=$(printf '%s\n' "${t_cp[@]}" | sort -g | head -1)
    printf '| %s | %.3f s | %.3f s | %.2fx | %.3f s | %.3f s | %.2fx |\n' "$name" \
        "$bc" "$bo" "$(echo "$bo / $bc" | bc -l)" "$mc" "$mo" "$(echo "$mo / $mc" | bc -l)"
}

dests() { # dests PREFIX SOURCE_DIR: three destination folders, optionally pre-filled
    rm -rf "$1"1 "$1"2 "$1"3
    mkdir -p "$1"1 "$1"2 "$1"3
}
big_existing() {
    for d in big/o1 big/o2 big/o3 big/c1 big/c2 big/c3; do
        [[ -f $d/f4.bin ]] || { mkdir -p $d && cp big/src/* $d/; }
    done
}
big_empty() { dests big/o; dests big/c; }
small_existing() {
    for d in small/o1 small/o2 small/o3 small/c1 small/c2 small/c3; do
        [[ -f $d/file19999.dat ]] || { mkdir -p $d && cp -p small/src/* $d/; }
    done
}

bigfiles="big/src/f1.bin big/src/f2.bin big/src/f3.bin big/src/f4.bin"
echo "| case | cp best | Replicanto best | ratio | cp median | Replicanto median | ratio |"
echo "|---|---|---|---|---|---|---|"
run_case "4 files, 1 GiB, 3 destinations, targets existing" big_existing \
    "$driver files big/o1 big/o2 big/o3 -- $bigfiles" \
    "cp $bigfiles big/c1/ && cp $bigfiles big/c2/ && cp $bigfiles big/c3/"
run_case "4 files, 1 GiB, 3 empty destinations" big_empty \
    "$driver files big/o1 big/o2 big/o3 -- $bigfiles" \
    "cp $bigfiles big/c1/ && cp $bigfiles big/c2/ && cp $bigfiles big/c3/"
run_case "folder of 20,000 x 4 KiB, 3 destinations, targets existing (cp -p)" small_existing \
    "$driver folder small/o1 small/o2 small/o3 -- small/src" \
    "cp -p -r small/src/. small/c1/ && cp -p -r small/src/. small/c2/ && cp -p -r small/src/. small/c3/"
