#!/usr/bin/env bash
# How much an idle Replicanto costs: Auto Copy on (Daily, 03:00), started in the tray, left
# alone. Counts the voluntary context switches of all its threads (each a wakeup), its CPU
# time and the disk flushes it asks for, from outside.
#   bench/idle.sh PROGRAM tray|notray [SECONDS]
# tray: Xvfb, openbox and trayer (an embedded tray); notray: no tray, so the window shows.
# Flushes are seen by strace filtered with seccomp, so that only flush calls stop the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(readlink -f "$1")
mode=$2
secs=${3:-600}
"$root/tools/ensure-deps.sh" xvfb openbox trayer strace bc
work=$(mktemp -d /tmp/replicanto-idle-XXXXXX)
mkdir -p "$work/config/Quillmere" "$work/tmp" "$work/run" "$work/dst" "$work/state"
chmod 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state TEMP=$work/tmp XDG_RUNTIME_DIR=$work/run
printf '[General]\nListview1="/etc/hostname||MySeparator123||Is File;"\nListview2="%s/dst/;"\nStartStopState=On\nOption1=False\nOption2=True\nOption3=False\nWeekly%%20Time=03:00:00\nMinimized=On\n' \
    "$work" >"$work/config/Quillmere/Replicanto.conf"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 &
pids=($!)
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
if [[ $mode == tray ]]; then
    trayer --edge top --align right --widthtype request >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi
strace -f -qq --seccomp-bpf -e trace=fsync,fdatasync,syncfs,sync_file_range,msync \
    -o "$work/strace.log" "$program" >"$work/app.log" 2>&1 &
pids+=($!)
sleep 20
pid=$(pgrep -f "^$program" | while read -r p; do
    grep -qz "XDG_CONFIG_HOME=$work/config" /proc/$p/environ 2>/dev/null && echo "$p"; done | head -1)
# Per thread: one that ends meanwhile takes its count with it, one that starts brings all of its.
switches() { for t in /proc/"$pid"/task/*; do echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"; done; }
ticks() { awk '{print $14+$15}' /proc/"$pid"/stat; }
flushes() { grep -cE 'fsync|fdatasync|syncfs|sync_file_range|msync' "$work/strace.log" || true; }
switches >"$work/before"
t0=$(ticks) f0=$(flushes)
sleep "$secs"
switches >"$work/after"
t1=$(ticks) f1=$(flushes)
woke=$(awk 'NR == FNR {was[$1] = $2; next} {n += $2 - ($1 in was ? was[$1] : 0)} END {print n}' \
    "$work/before" "$work/after")
echo "$mode, $secs s: $(echo "scale=2; $woke/$secs" | bc) wakeups/s," \
    "CPU $(echo "scale=3; ($t1-$t0)/$secs" | bc) %, $((f1 - f0)) flushes (at start-up: $f0)"
kill "$pid" 2>/dev/null || true
sleep 1
kill "${pids[@]}" 2>/dev/null || true
rm -rf "$work"
