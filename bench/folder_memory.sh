#!/usr/bin/env bash
# Peak memory of `replicanto --copy-now`, first copy of one folder of SMALL and of LARGE files
# of 1 KiB (20,000 and 200,000 unless given) into 3 empty destinations, for each program given
# (an older build first, say), by /usr/bin/time -v.
#   bench/folder_memory.sh [WORKDIR] [SMALL] [LARGE] PROGRAM...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-folder-memory}
small=${2:-20000}
large=${3:-200000}
shift $(($# >= 3 ? 3 : $#))
programs=("$@")
if ((${#programs[@]} == 0)); then
    [[ -x $root/build/replicanto ]] || "$root/tools/build.sh" build >/dev/null
    programs=("$root/build/replicanto")
fi
"$root/tools/ensure-deps.sh" time

mkdir -p "$work"
cd "$work"
head -c 1024 /dev/urandom >block
for n in "$small" "$large"; do
    last=$(printf 'f%07d' $((n - 1)))
    if [[ ! -f src$n/$last || -f src$n/$(printf 'f%07d' "$n") ]]; then
        rm -rf "src$n"
        mkdir -p "src$n"
        (cd "src$n" && seq -f 'f%07g' 0 $((n - 1)) | xargs -n 500 sh -c 'for f; do cp ../block "$f"; done' _)
    fi
done

echo "| program | files | peak RSS | wall clock |"
echo "|---|---|---|---|"
for p in "${programs[@]}"; do
    for n in "$small" "$large"; do
        mkdir -p config/Quillmere
        printf '[General]\nListview5="%s/src%s/||MySeparator123||Is Folder;"\nListview2="%s/d1/;%s/d2/;%s/d3/;"\n' \
            "$work" "$n" "$work" "$work" "$work" >config/Quillmere/Replicanto.conf
        rm -rf d1 d2 d3 state temp
        mkdir -p d1 d2 d3 state temp
        sync
        XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state TEMP=$work/temp \
            /usr/bin/time -v "$p" --copy-now 2>time.txt >/dev/null || true
        kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
        secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' time.txt)
        printf '| %s | %s | %d MiB | %s |\n' "$p" "$n" $((kib / 1024)) "$secs"
    done
done
