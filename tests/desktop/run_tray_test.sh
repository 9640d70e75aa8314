#!/usr/bin/env bash
# Runs a test binary on a desktop of its own: an Xvfb display, openbox as the window manager and
# trayer as the notification area.
# Usage: run_tray_test.sh [--screen WIDTHxHEIGHT] [--no-tray] TEST_BINARY [TEST ARGUMENTS...]
set -euo pipefail
screen=1280x800
if [[ ${1:-} == --screen ]]; then
    screen=$2
    shift 2
fi
tray=1
if [[ ${1:-} == --no-tray ]]; then
    tray=0
    shift
fi
test_binary=$1
shift

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a check ten times a second for up to 60 seconds: a loaded machine can be slow to start
# an X server, but one that never comes up should fail the run rather than hang it.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 600); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "run_tray_test.sh: $what did not come up" >&2
    return 1
}

# Xvfb picks a free display itself and writes its number once it accepts connections. It must
# not reset when its last client leaves, or the display would vanish between steps.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=:$(head -n1 "$work/display")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for "openbox" wm_ready

if ((tray)); then
    trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 \
        >"$work/trayer.log" 2>&1 &
    pids+=($!)
    wait_for "trayer" xdotool search --classname trayer
fi

QT_QPA_PLATFORM=xcb "$test_binary" "$@"
