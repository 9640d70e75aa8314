#!/bin/bash
# Builds the Windows test suites (build.sh --tests) and runs each under Wine, headless:
#
#   tools/windows/test.sh             every suite built
#   tools/windows/test.sh REGEX       the suites whose name matches
#
# One line per suite: its passed, failed and skipped checks. Exits non-zero when a suite fails,
# crashes or runs out of time. Each suite's full report is left in $BUILD_DIR/test-results/.
# The Wine prefix lives in the build tree ($BUILD_DIR/wine-prefix), made on first use: the
# suites never touch the user's own ~/.wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$repo/build-windows}
build=$BUILD_DIR
filter=${1:-.}
# Far beyond what any suite takes under Wine; a hung one fails instead of holding the run up.
limit=${REPLICANTO_WINE_TEST_LIMIT:-300}
started=$(date +%s)

say() { echo "test.sh: $*" >&2; }

"$here/packages.sh" test
"$here/build.sh" --tests
qt=$("$here/qt.sh")

# The Windows folders the suites load from: the Qt DLLs and MinGW's runtime DLLs where they lie,
# found through WINEPATH.
winpath() { echo "Z:${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The registry the suites write (the settings store is HKEY_CURRENT_USER\Software\Quillmere
# on Windows) is this prefix's: tests/support/settings_home.h empties it only when told so.
export REPLICANTO_TEST_OWN_REGISTRY=1
# Qt Test's watchdog ends a stuck test function, as on Linux (tests/CMakeLists.txt).
export QTEST_FUNCTION_TIMEOUT=120000

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
# Wine hands a Windows program no QT_* variable of the Unix environment (they are the host Qt's),
# so the suites' Qt settings are the prefix's user environment: the offscreen platform, and
# Qt's plugins where they lie.
qt_env() { wine reg add 'HKCU\Environment' /f /v "$1" /d "$2" >/dev/null 2>&1; }
qt_env QT_QPA_PLATFORM offscreen
qt_env QT_PLUGIN_PATH "$(winpath "$qt/plugins")"

results=$build/test-results
rm -rf "$results"
mkdir -p "$results"

# Runs one suite: NAME EXE [VAR=VALUE...]; prints its line, answers 0 when it passed.
run_suite() {
    local name=$1 exe=$2
    shift 2
    local out=$results/$name.txt code=0
    (cd "$(dirname "$exe")" && env "$@" timeout -k 10 "$limit" wine "$exe" -o "$out,txt" \
        >"$results/$name.console" 2>&1) || code=$?
    local totals
    totals=$(grep -E '^Totals: ' "$out" 2>/dev/null | tail -1)
    if [ "$code" = 124 ] || [ "$code" = 137 ]; then
        printf '%-40s TIMED OUT after %ss %s\n' "$name" "$limit" "$totals"
        return 1
    fi
    if [ -z "$totals" ]; then
        printf '%-40s CRASHED (exit %s, no totals; see %s)\n' "$name" "$code" "$out"
        return 1
    fi
    local passed failed skipped
    passed=$(sed -E 's/.* ([0-9]+) passed.*/\1/' <<<"$totals")
    failed=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$totals")
    skipped=$(sed -E 's/.* ([0-9]+) skipped.*/\1/' <<<"$totals")
    local verdict=ok
    [ "$code" != 0 ] || [ "$failed" != 0 ] && verdict=FAILED
    printf '%-40s %-6s %3s passed, %2s failed, %2s skipped\n' "$name" "$verdict" "$passed" \
        "$failed" "$skipped"
    [ "$verdict" = ok ]
}

failures=0
while IFS= read -r exe; do
    name=$(basename "$exe" .exe)
    [[ "$name" =~ $filter ]] || continue
    case "$name" in
    tst_app_window)
        # The window on the two small laptop screens at 150 %, and on a roomy screen unscaled,
        # as tests/app/CMakeLists.txt runs it.
        run_suite tst_app_window "$exe" REPLICANTO_TEST_SCREEN=1280x800 || failures=$((failures + 1))
        run_suite tst_app_window_1366 "$exe" REPLICANTO_TEST_SCREEN=1366x768 ||
            failures=$((failures + 1))
        run_suite tst_app_window_1600 "$exe" REPLICANTO_TEST_SCREEN=1600x1000 \
            REPLICANTO_TEST_SCALE=1 || failures=$((failures + 1))
        ;;
    *) run_suite "$name" "$exe" || failures=$((failures + 1)) ;;
    esac
done < <(find "$build/tests" -name 'tst_*.exe' | sort)
wineserver -k 2>/dev/null || true

say "$failures suite(s) failed; took $(($(date +%s) - started)) s (reports in $results)"
[ "$failures" = 0 ]
