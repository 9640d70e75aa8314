#!/bin/bash
# Cross-builds Replicanto for 64-bit Windows into build-windows/ and gathers beside
# replicanto.exe what it needs to run on a Windows machine with nothing installed: the Qt DLLs
# it links, Qt's plugins (platforms, styles, image formats) and MinGW's runtime DLLs.
#
#   tools/windows/build.sh                      the program, ready to run, in build-windows/
#   tools/windows/build.sh --target NAME ...    only the named targets (no gathering)
#   tools/windows/build.sh --tests              the test suites as well (REPLICANTO_TESTS)
#   tools/windows/build.sh --configure-only     configure the tree and stop
#
# BUILD_DIR names another tree. Qt for Windows is found or made by qt.sh; an archive of it in
# ../shared/windows/ beside the repository is used when there is one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$repo/build-windows}
tests=OFF
configure_only=0
targets=()

while [ $# -gt 0 ]; do
    case "$1" in
    --tests) tests=ON ;;
    --configure-only) configure_only=1 ;;
    --target)
        [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
        targets+=("$2")
        shift
        ;;
    *) echo "build.sh: unknown option $1 (--target NAME, --tests, --configure-only)" >&2; exit 2 ;;
    esac
    shift
done

say() { echo "build.sh: $*" >&2; }

# 1. The cross tools and the host Qt's moc, rcc and uic.
"$here/packages.sh" build

# 2. Qt built for Windows.
archive=$repo/../shared/windows/qt6-mingw-6.4.2.tar.xz
if [ -z "${REPLICANTO_QT_WINDOWS_ARCHIVE:-}" ] && [ -f "$archive" ]; then
    export REPLICANTO_QT_WINDOWS_ARCHIVE=$archive
fi
qt=$("$here/qt.sh")
export QT_WIN=$qt
say "Qt for Windows: $qt"

# 3. Configure (through ccache when it is installed, as tools/build.sh does).
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S "$repo" -B "$build" "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release \
    -DREPLICANTO_TESTS="$tests"
[ "$configure_only" = 1 ] && exit 0

# 4. Build.
if [ ${#targets[@]} -gt 0 ]; then
    for t in "${targets[@]}"; do
        cmake --build "$build" --target "$t"
    done
    exit 0
fi
cmake --build "$build" --target replicanto
# The suites too, when asked for (every target of the tree).
[ "$tests" = ON ] && cmake --build "$build"

# 5. Gather what the program loads beside it.
gcc_dlls=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_dlls=/usr/x86_64-w64-mingw32/lib
search=("$qt/bin" "$gcc_dlls" "$mingw_dlls")
objdump=x86_64-w64-mingw32-objdump

# The DLLs a program or DLL imports, by name.
imports() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Copies into $build each DLL that `file` imports and that one of the search folders holds, and
# what those import in turn. The system's own DLLs are in no search folder and stay out.
declare -A gathered=()
gather() {
    local name dir
    for name in $(imports "$1"); do
        [ -n "${gathered[${name,,}]:-}" ] && continue
        for dir in "${search[@]}"; do
            if [ -f "$dir/$name" ]; then
                gathered[${name,,}]=1
                cp -f "$dir/$name" "$build/"
                gather "$dir/$name"
                break
            fi
        done
    done
}

plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
for p in "${plugins[@]}"; do
    mkdir -p "$build/$(dirname "$p")"
    cp -f "$qt/plugins/$p" "$build/$p"
done
gather "$build/replicanto.exe"
for p in "${plugins[@]}"; do
    gather "$build/$p"
done
# Run-time DLLs loaded by name rather than imported would be missed above; these three every
# MinGW program of ours needs.
for dll in "$gcc_dlls/libstdc++-6.dll" "$gcc_dlls/libgcc_s_seh-1.dll" \
    "$mingw_dlls/libwinpthread-1.dll"; do
    cp -f "$dll" "$build/"
done
say "ready to run: $build/replicanto.exe ($(ls "$build"/*.dll | wc -l) DLLs beside it)"
