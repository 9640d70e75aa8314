#!/usr/bin/env bash
# The lists written as they change, against the write at close, over a store of 100,000 source
# files, 100,000 source folders and 3 destinations: the longest event-loop stall of the window
# while the lists are written, the time from a change until it is stored, and the writes a burst
# of 100 additions makes. Usage: bench/lists_saving.sh [WORKDIR] [ROUNDS]; builds
# build-bench/bench/bench_lists_saving (release) when it is missing. Prints medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-lists-bench}
rounds=${2:-7}
bench=$root/build-bench/bench/bench_lists_saving
if [[ ! -x $bench ]]; then
    cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DREPLICANTO_TESTS=OFF >/dev/null
    cmake --build "$root/build-bench" --target bench_lists_saving --parallel "$(nproc)" >/dev/null
fi
export XDG_CONFIG_HOME=$work/config TEMP=$work/temp QT_QPA_PLATFORM=offscreen
mkdir -p "$TEMP"
rm -rf "$XDG_CONFIG_HOME"
python3 "$root/bench/make_big_store.py" "$XDG_CONFIG_HOME"
out=$("$bench" "$rounds" 2>/dev/null)
entries=$(awk '$1 == "entries" {print $2}' <<<"$out")
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
column() { awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' <<<"$out" | median; }
maximum() { awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' <<<"$out" | sort -g | tail -n 1; }
printf 'store file: %s bytes, %s entries, %s rounds\n\n' \
    "$(stat -c %s "$XDG_CONFIG_HOME/Quillmere/Replicanto.conf")" "$entries" "$rounds"
printf '| write | longest stall of the window, median (worst) | write took / change to stored |\n'
printf '|---|---|---|\n'
printf '| none (the loop left alone for 1.5 s) | %s ms (%s ms) | |\n' \
    "$(column stall_idle_ms)" "$(maximum stall_idle_ms)"
printf '| at close, on the window'"'"'s thread (as before) | %s ms (%s ms) | %s ms |\n' \
    "$(column stall_close_ms)" "$(maximum stall_close_ms)" "$(column close_ms)"
printf '| as the lists change, off the window'"'"'s thread: change to stored | %s ms (%s ms) | %s ms |\n' \
    "$(column stall_change_ms)" "$(maximum stall_change_ms)" "$(column change_to_stored_ms)"
printf '| the same, while the worker writes | %s ms (%s ms) | |\n' \
    "$(column stall_writing_ms)" "$(maximum stall_writing_ms)"
printf '\nwrites for a burst of 100 additions over 0.5 s, each round: %s\n' \
    "$(awk '{for (i = 1; i < NF; i++) if ($i == "burst_writes") printf "%s ", $(i + 1)}' <<<"$out")"
