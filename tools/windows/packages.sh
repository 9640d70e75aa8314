#!/bin/bash
# Installs what the Windows build needs from Debian's packages (as root; nothing when present).
#   packages.sh build   MinGW-w64, CMake, Ninja, the host Qt's tools (moc, rcc, uic)
#   packages.sh source  the same, and a deb-src entry so that Qt's source can be fetched
#   packages.sh test    the same as build, and Wine
set -euo pipefail
need=(g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev qt6-base-dev-tools xz-utils)
case "${1:-build}" in
build) ;;
source) need+=(dpkg-dev patch) ;;
test) need+=(wine wine64) ;;
*) echo "packages.sh: build, source or test" >&2; exit 2 ;;
esac
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ "${1:-}" = source ] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The same archive and suites as the machine's own deb entries, for sources.
    [ "$(id -u)" = 0 ] || { echo "packages.sh: run as root to add a deb-src entry" >&2; exit 1; }
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q '^Types: deb$' "$f" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" > "/etc/apt/sources.list.d/replicanto-src-$(basename "$f")"
    done
    [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list \
        > /etc/apt/sources.list.d/replicanto-src.list
    apt-get update -qq
fi
[ ${#missing[@]} -eq 0 ] && exit 0
[ "$(id -u)" = 0 ] || { echo "packages.sh: missing ${missing[*]}; run as root" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "${missing[@]}" >&2
