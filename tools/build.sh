#!/usr/bin/env bash
# Configures and builds one build tree.
# Usage: tools/build.sh BUILD_DIR [extra cmake args...] [-- --tests CTEST_REGEX]
# With --tests, only the targets of the tests that match are built. ccache is used when it is
# installed (never required).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
cmake_args=()
while [[ $# -gt 0 && $1 != -- ]]; do
    cmake_args+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift
tests=${2:-}
[[ -z $tests || $1 == --tests ]] || { echo "usage: $0 BUILD_DIR [cmake args] [-- --tests REGEX]" >&2; exit 2; }
if command -v ccache >/dev/null; then
    cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Precompiled headers are cached only with these.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >/dev/null
targets=()
if [[ -n $tests ]]; then
    mapfile -t targets < <(ctest --test-dir "$root/$dir" -N -R "$tests" | awk '/Test +#/ {print $3}')
    targets=(--target "${targets[@]}")
fi
cmake --build "$root/$dir" --parallel "$(nproc)" "${targets[@]}"
