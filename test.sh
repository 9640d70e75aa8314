#!/usr/bin/env bash
# Builds Replicanto with AddressSanitizer and UndefinedBehaviorSanitizer into build-test/ and runs
# the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
mapfile -t packages < <(cat tools/packages.txt tools/packages-test.txt)
tools/ensure-deps.sh "${packages[@]}"
tools/build.sh build-test -DREPLICANTO_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" "$@"
