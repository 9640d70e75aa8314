#!/usr/bin/env bash
# Peak memory of `replicanto --copy-now` over two source folders whose FILES files (100,000 unless
# given) have the same names, into 3 empty destinations: every file of the second folder is
# refused for the same name, in each destination. One source folder alone, and two folders of
# other names (no refusal, as many targets), are run beside it; each program given (an older
# build first, say) is run in turn on the same data.
#   bench/refusals_memory.sh [WORKDIR] [FILES] PROGRAM...
# With no PROGRAM, build/replicanto. Peak RSS from /usr/bin/time -v.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-bench-refusals}
files=${2:-100000}
shift $(($# >= 2 ? 2 : $#))
programs=("$@")
if ((${#programs[@]} == 0)); then
    [[ -x $root/build/replicanto ]] || "$root/tools/build.sh" build >/dev/null
    programs=("$root/build/replicanto")
fi
"$root/tools/ensure-deps.sh" time

mkdir -p "$work"
cd "$work"
for s in a b c; do
    prefix=f
    [[ $s == c ]] && prefix=g # other names than a's and b's
    last=$(printf '%s%06d.txt' $prefix $((files - 1)))
    if [[ ! -f $s/$last || -f $s/$(printf '%s%06d.txt' $prefix "$files") ]]; then
        rm -rf "$s"
        mkdir -p "$s"
        (cd "$s" && seq -f "$prefix%06g.txt" 0 $((files - 1)) | xargs -n 1000 touch)
    fi
done

# The store of a run: the folders given, into d1, d2 and d3.
store() {
    local folders=""
    for s in "$@"; do folders+="$work/$s/||MySeparator123||Is Folder;"; done
    mkdir -p config/Quillmere
    printf '[General]\nListview5="%s"\nListview2="%s/d1/;%s/d2/;%s/d3/;"\n' \
        "$folders" "$work" "$work" "$work" >config/Quillmere/Replicanto.conf
}

run() { # PROGRAM LABEL
    rm -rf d1 d2 d3 state temp
    mkdir -p d1 d2 d3 state temp
    sync
    XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state TEMP=$work/temp \
        /usr/bin/time -v "$1" --copy-now 2>time.txt >/dev/null || true
    local kib secs
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' time.txt)
    printf '| %s | %s | %d MiB | %s |\n' "$1" "$2" $((kib / 1024)) "$secs"
}

echo "| program | sources | peak RSS | wall clock |"
echo "|---|---|---|---|"
for p in "${programs[@]}"; do
    store a
    run "$p" "one folder of $files"
    store a c
    run "$p" "two folders of $files, other names"
    store a b
    run "$p" "two folders of $files, same names"
done
