# shellcheck shell=bash
# SC2086: the times of a case are one string of words, split on purpose.
# SC2154: `cases` is the caller's.
# shellcheck disable=SC2086,SC2154

# Shared by the copying benchmarks that compare several commands on the same work: sourced, not
# run. The caller sets `cases` (names of its cmd_NAME functions, the baseline first) and calls
# make_sources, run_rounds and print_table from its work folder.

# start_work ROOT WORKDIR: the copy driver built (in `driver`), WORKDIR made and entered, the
# sources made there.
start_work() {
    "$1/tools/ensure-deps.sh" bc
    driver=$1/build/bench/copy_driver
    [[ -x $driver ]] || "$1/tools/build.sh" build >/dev/null
    mkdir -p "$2"
    cd "$2" || exit
    make_sources
}

now() { date +%s.%N; }
# CPU seconds the whole machine has spent busy so far (user, nice, system, irq, softirq, steal):
# the kernel's flusher threads work for `sync` outside the process that asked, so a process's
# own CPU time would flatter `cp` + `sync` beside a copier that flushes its own files.
busy() { awk '/^cpu / {printf "%.2f\n", ($2 + $3 + $4 + $7 + $8 + $9) / 100}' /proc/stat; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# small/: 20,000 files of 4 KiB; big/: 4 files of 256 MiB.
make_sources() {
    if [[ ! -f small/file19999.dat ]]; then
        mkdir -p small
        head -c 4096 /dev/urandom >block
        for i in $(seq -w 0 19999); do cp block "small/file$i.dat"; done
    fi
    if [[ ! -f big/f4.bin ]]; then
        mkdir -p big
        for i in 1 2 3 4; do head -c 256M /dev/urandom >big/f$i.bin; done
    fi
}

# make_files DIR COUNT MIB: DIR/f1.bin ... DIR/fCOUNT.bin, each MIB MiB of random data.
make_files() {
    local dir=$1 count=$2 mib=$3 i
    for ((i = 1; i <= count; i++)); do
        [[ $(stat -c %s "$dir/f$i.bin" 2>/dev/null) == $((mib << 20)) ]] && continue
        mkdir -p "$dir"
        head -c "${mib}M" /dev/urandom >"$dir/f$i.bin"
    done
}

declare -A times cpu
# run_rounds ROUNDS KIND...: every case on every kind of work, ROUNDS times, with sync and a
# second's pause before each timing (and the caller's before_each KIND and before_case CASE KIND,
# if it has them, before those; after_case CASE KIND after it); who goes first rotates, so drift
# in the machine hits all alike.
run_rounds() {
    local rounds=$1 kind r i c start end busy0
    shift
    for kind in "$@"; do
        for ((r = 0; r < rounds; r++)); do
            for ((i = 0; i < ${#cases[@]}; i++)); do
                c=${cases[$(((i + r) % ${#cases[@]}))]}
                ! declare -F before_each >/dev/null || before_each "$kind"
                ! declare -F before_case >/dev/null || before_case "$c" "$kind"
                sync
                sleep 1
                busy0=$(busy)
                start=$(now)
                "cmd_$c" "$kind"
                end=$(now)
                times[$kind-$c]+="$(echo "$end - $start" | bc) "
                cpu[$kind-$c]+="$(echo "$(busy) - $busy0" | bc) "
                ! declare -F after_case >/dev/null || after_case "$c" "$kind"
            done
        done
    done
}

# print_table BASELINE_LABEL KIND...: medians and bests, each beside the first case's median,
# and the median of the machine's busy CPU time, beside the first case's too.
print_table() {
    local label=$1 kind c m b base u ubase
    shift
    printf '| work | copier | median | best | median / (%s) | CPU | CPU / (%s) |\n' "$label" "$label"
    printf '|---|---|---|---|---|---|---|\n'
    for kind in "$@"; do
        base=$(printf '%s\n' ${times[$kind-${cases[0]}]} | median)
        ubase=$(printf '%s\n' ${cpu[$kind-${cases[0]}]} | median)
        for c in "${cases[@]}"; do
            m=$(printf '%s\n' ${times[$kind-$c]} | median)
            b=$(printf '%s\n' ${times[$kind-$c]} | sort -g | head -1)
            u=$(printf '%s\n' ${cpu[$kind-$c]} | median)
            printf '| %s | %s | %.3f s | %.3f s | %.2fx | %.2f s | %.2fx |\n' "$kind" "$c" "$m" \
                "$b" "$(echo "$m / $base" | bc -l)" "$u" "$(echo "$u / $ubase" | bc -l)"
        done
    done
}
