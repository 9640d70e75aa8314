#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks its metadata and contents, then runs
# the program it carries.
# Usage: check_package.sh BUILD_DIR OUT_DIR APP_ID VERSION
set -euo pipefail
build=$1 out=$2 id=$3 version=$4
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$out"
mkdir -p "$out"
# Packaged as a distribution installs it, into /usr; gzip is the quickest to build here.
cpack --config "$build/CPackConfig.cmake" -B "$out" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$out/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$out/replicanto_${version}_$arch.deb
[[ -f $deb ]] || fail "no $deb: $(cat "$out/cpack.log")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == replicanto ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
description=$(field Description)
[[ ${description%%$'\n'*} == "copy files and folders into several folders on a schedule" ]] ||
    fail "Description: $description"
# Dependencies found by dpkg-shlibdeps from the program's libraries, plus the platform plugins.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for pkg in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    grep -qx "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $(field Depends)"
done

# Contents: the program on the PATH, the launcher in the menu, icons, metainfo, manual page,
# the data folder; everything owned by root.
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/replicanto "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/share/man/man1/replicanto.1.gz \
    ./usr/share/replicanto/Samples/sample1/meeting-notes.txt ./usr/share/replicanto/help/index.html \
    ./usr/share/doc/replicanto/copyright ./usr/share/doc/replicanto/changelog.gz \
    "./usr/share/replicanto/Question Mark Button/sample.txt"; do
    grep -qF -- " $path" <<<"$listing" || fail "the package lacks $path"
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/replicanto$' <<<"$listing" ||
    fail "the program is not an executable owned by root: $(grep bin/replicanto <<<"$listing")"
others=$(awk '$2 != "root/root"' <<<"$listing")
[[ -z $others ]] || fail "not owned by root: $others"
grep -q ' \./usr/local' <<<"$listing" && fail "the package installs into /usr/local"

# Debian's own checker finds no error (its warnings are printed for the log).
if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$out/lintian.log" 2>&1 || true
    cat "$out/lintian.log"
    ! grep -q '^E: ' "$out/lintian.log" || fail "lintian reports errors: $(grep '^E: ' "$out/lintian.log")"
fi

dpkg-deb -x "$deb" "$out/root"
[[ $("$out/root/usr/bin/replicanto" --version) == "Replicanto $version" ]] ||
    fail "the packaged program's --version"
echo "package $deb checked"
