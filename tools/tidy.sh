#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every tracked C++ source, using the
# compile commands of a built tree (build-test/ unless given; it must be built, since the tests
# include the moc output). Fails on any finding.
#   tools/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
tools/ensure-deps.sh clang-tidy
mapfile -t sources < <(git ls-files '*.cpp')
# The compile commands without the precompiled headers: clang cannot read GCC's, and each source
# includes what it uses anyway.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
sed -E 's# -Winvalid-pch( -x c\+\+-header)? -include [^ ]*/cmake_pch\.hxx##g' \
    "$build/compile_commands.json" >"$commands/compile_commands.json"
rc=0
out=$(run-clang-tidy -quiet -p "$commands" -j "$(nproc)" "${sources[@]/#/$PWD/}" 2>&1) || rc=$?
# Each file's command line is noise; the findings and the summary are not.
printf '%s\n' "$out" | grep -v '^clang-tidy-[0-9]* ' || true
exit "$rc"
