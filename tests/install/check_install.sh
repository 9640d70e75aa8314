#!/usr/bin/env bash
# Installs a build tree into a fresh folder (as DESTDIR) and checks what lands there: the
# program, its data folder, the launcher, the icons, the metainfo and the manual page, each
# valid for the tools that desktops and software centres use.
# Usage: check_install.sh BUILD_DIR DESTDIR BINDIR DATADIR MANDIR APP_ID VERSION
# (BINDIR, DATADIR and MANDIR are the absolute install folders of the build.)
set -euo pipefail
build=$1 dest=$2 bindir=$3 datadir=$4 mandir=$5 id=$6 version=$7
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$dest"
DESTDIR="$dest" cmake --install "$build" >/dev/null

# Exactly these files, no more and no fewer.
expected=(
    "$bindir/replicanto"
    "$datadir/replicanto/Question Mark Button/sample.txt"
    "$datadir/replicanto/Samples/sample1/meeting-notes.txt"
    "$datadir/replicanto/Samples/sample1/shopping-list.txt"
    "$datadir/replicanto/Samples/sample2/budget.csv"
    "$datadir/replicanto/Samples/sample2/sunrise.svg"
    "$datadir/replicanto/help/index.html"
    "$datadir/doc/replicanto/copyright"
    "$datadir/doc/replicanto/changelog.gz"
    "$datadir/applications/$id.desktop"
    "$datadir/metainfo/$id.metainfo.xml"
    "$datadir/icons/hicolor/scalable/apps/$id.svg"
    "$mandir/man1/replicanto.1.gz"
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("$datadir/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff -u <(printf '%s\n' "${expected[@]}" | sort) \
    <(cd "$dest" && find . -type f -o -type l | sed 's/^\.//' | sort) ||
    fail "the installed files differ from the list above (- expected, + installed)"

program=$dest$bindir/replicanto
[[ -x $program ]] || fail "$program is not executable"
[[ $("$program" --version) == "Replicanto $version" ]] || fail "$program --version"

# The launcher: valid, starting the installed program by name, showing our icon.
launcher=$dest$datadir/applications/$id.desktop
out=$(desktop-file-validate "$launcher" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
grep -qx "Exec=replicanto" "$launcher" || fail "the launcher's Exec= is not the program"
grep -qx "Icon=$id" "$launcher" || fail "the launcher's Icon= is not $id"

# The metainfo: valid, naming the launcher by the same id.
metainfo=$dest$datadir/metainfo/$id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not name the launcher $id.desktop"
# The release date is that of the changelog's entry for this version.
changelog=$dest$datadir/doc/replicanto/changelog.gz
zcat "$changelog" | head -n1 | grep -qF "replicanto ($version)" ||
    fail "the changelog's newest entry is not $version"
released=$(date -u -d "$(zcat "$changelog" | sed -n 's/^ -- .*  //p' | head -n1)" +%F)
grep -q "<release version=\"$version\" date=\"$released\"" "$metainfo" ||
    fail "the metainfo has no release $version dated $released"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
    fail "the metainfo names no project licence"
# The licence, in the machine-readable form Debian reads.
copyright=$dest$datadir/doc/replicanto/copyright
head -n1 "$copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not machine-readable"
grep -qx "License: GPL-3+" "$copyright" || fail "the copyright file names no GPL-3+"

# The icons: PNG files of their folder's size, and the scalable one an SVG image.
for size in "${sizes[@]}"; do
    png=$dest$datadir/icons/hicolor/${size}x${size}/apps/$id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "$png: $(file -b "$png")"
done
svg=$dest$datadir/icons/hicolor/scalable/apps/$id.svg
file -b "$svg" | grep -q "SVG Scalable Vector Graphics image" || fail "$svg: $(file -b "$svg")"

# The manual page: formats without a warning and covers what a user looks for.
manpage=$dest$mandir/man1/replicanto.1.gz
# Justified lines hold runs of spaces; one is enough to find a phrase.
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" \
    2>"$dest.man-warnings" | tr -s " ")
[[ ! -s "$dest.man-warnings" ]] || fail "man: $(cat "$dest.man-warnings")"
for wanted in "SYNOPSIS" "--copy-now" "--plan" "--help" "--version" "--progress" \
    "--only-changed" "--all" "--status" "EXIT STATUS" "128+N" "help/index.html" \
    "Quillmere/Replicanto.conf" "\$TEMP/Replicanto.txt" "XDG_STATE_HOME" "crontab -e" \
    "$bindir/replicanto --copy-now" "OnCalendar=" "systemctl --user enable --now replicanto.timer" \
    "Replicanto $version"; do
    grep -qF -- "$wanted" <<<"$text" || fail "the manual page does not say: $wanted"
done
echo "installed tree in $dest checked"
