#!/usr/bin/env bash
# Builds Replicanto into build/ and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
mapfile -t packages < tools/packages.txt
tools/ensure-deps.sh "${packages[@]}"
tools/build.sh build -DREPLICANTO_TESTS=OFF >&2
exec build/replicanto "$@"
