#!/bin/bash
# Finds or makes Qt 6.4.2 built for Windows (x86_64, MinGW-w64) and prints its folder.
#   1. $REPLICANTO_QT_WINDOWS, when set;
#   2. the cache, ~/.cache/replicanto/qt6-mingw-6.4.2 (or $XDG_CACHE_HOME/replicanto/...);
#   3. a prebuilt archive named by $REPLICANTO_QT_WINDOWS_ARCHIVE, unpacked into the cache;
#   4. else built from Debian's own source package of qtbase into the cache (about an hour on
#      two cores; needs root for apt-get).
# Everything said goes to stderr; stdout is the folder only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=6.4.2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/replicanto
prefix=$cache/qt6-mingw-$version

usable() { [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/bin/Qt6Core.dll" ]; }

if [ -n "${REPLICANTO_QT_WINDOWS:-}" ]; then
    usable "$REPLICANTO_QT_WINDOWS" || {
        echo "qt.sh: REPLICANTO_QT_WINDOWS=$REPLICANTO_QT_WINDOWS holds no Qt for Windows" >&2
        exit 1
    }
    echo "$REPLICANTO_QT_WINDOWS"
    exit 0
fi
if usable "$prefix"; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
if [ -n "${REPLICANTO_QT_WINDOWS_ARCHIVE:-}" ]; then
    echo "qt.sh: unpacking $REPLICANTO_QT_WINDOWS_ARCHIVE into $cache" >&2
    tar -xJf "$REPLICANTO_QT_WINDOWS_ARCHIVE" -C "$cache"
    usable "$prefix" || { echo "qt.sh: the archive holds no qt6-mingw-$version/" >&2; exit 1; }
    echo "$prefix"
    exit 0
fi

echo "qt.sh: building Qt $version for Windows from Debian's source (about an hour)" >&2
"$here/packages.sh" source
work=$cache/qtbase-build
rm -rf "$work"
mkdir -p "$work"
(
    cd "$work"
    # The archive's own version of qtbase, which must be this one.
    apt-get source -qq qt6-base >&2
    src=$(find . -maxdepth 1 -type d -name "qt6-base-$version*" | head -1)
    [ -n "$src" ] || { echo "qt.sh: the archive's qt6-base is not $version" >&2; exit 1; }
    patch -d "$src" -p1 < "$here/qtbase-$version-mingw.patch" >&2
    cmake -G Ninja -S "$src" -B build -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_network=ON \
        -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=ON -DFEATURE_testlib=ON -DBUILD_SHARED_LIBS=ON >&2
    ninja -C build >&2
    ninja -C build install >&2
)
rm -rf "$work"
usable "$prefix" || { echo "qt.sh: the build installed no usable Qt" >&2; exit 1; }
echo "$prefix"
