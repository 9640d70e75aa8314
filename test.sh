#!/usr/bin/env bash
# Builds Replicanto with AddressSanitizer and UndefinedBehaviorSanitizer into build-test/ and runs
# the whole test suite, then the copying code's suites under ThreadSanitizer in build-tsan/.
# Arguments go to the first ctest run. Each step says how long it took.
set -euo pipefail
cd "$(dirname "$0")"
step_start=$SECONDS
step() {
    echo "test.sh: $1 took $((SECONDS - step_start)) s" >&2
    step_start=$SECONDS
}
mapfile -t packages < <(cat tools/packages.txt tools/packages-test.txt)
tools/ensure-deps.sh "${packages[@]}"
step "installing packages"
tools/build.sh build-test -DREPLICANTO_SANITIZE=ON
step "building the ASan/UBSan tree"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" "$@"
step "the ASan/UBSan suites"

# A race detector over the copying code, whose writers run side by side: the core suites and the
# copy runs (from the window and from the command line) in a ThreadSanitizer tree of their own,
# built for these suites only. Debian's Qt is not built with it, so races inside Qt's own code are
# left out (tests/tsan.supp). Checks that need a process of their own start the test program
# again rather than fork it, so a child starts with one thread.
tsan_filter='^(tst_core_.*|tst_app_copy_runs|tst_app_run_lines|tst_cli_interrupted_run)$'
tools/build.sh build-tsan -DREPLICANTO_TSAN=ON -- --tests "$tsan_filter"
step "building the TSan tree"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" ctest --test-dir build-tsan -R "$tsan_filter" \
    --output-on-failure --parallel "$(nproc)"
step "the TSan suites"
