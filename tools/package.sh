#!/usr/bin/env bash
# Builds the Debian package of Replicanto: an optimised build into build-package/, installed
# under /usr, packed by CPack with the dependencies dpkg-shlibdeps finds. Prints the package's
# path. Usage: tools/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t packages < "$root/tools/packages.txt"
"$root/tools/ensure-deps.sh" "${packages[@]}"
"$root/tools/build.sh" build-package -DREPLICANTO_TESTS=OFF -DREPLICANTO_SANITIZE=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >&2
cd "$root/build-package"
rm -f replicanto_*.deb
cpack -G DEB >&2
ls "$root"/build-package/replicanto_*.deb
