#!/usr/bin/env bash
# Adding a folder tree of 5,000 folders and 100,000 files against find on the same tree:
# "Add All Files In Folder" and a folder drop against `find TREE -type f`, "Add All Subfolders
# In Folder" against `find TREE -type d`. Interleaved rounds, warm cache, medians.
#   bench/adding_vs_find.sh [WORKDIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/replicanto-adding-bench}
rounds=${2:-7}
[[ -x $root/build/bench/bench_adding ]] || "$root/tools/build.sh" build >/dev/null
tree=$work/tree
if [[ ! -f $tree/d49/d99/f19.txt ]]; then
    python3 - "$tree" <<'PY'
import os, sys
tree = sys.argv[1]
for top in range(50):
    for sub in range(100):
        folder = os.path.join(tree, f"d{top}", f"d{sub}")
        os.makedirs(folder, exist_ok=True)
        for f in range(20):
            open(os.path.join(folder, f"f{f}.txt"), "w").close()
PY
fi
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms_of() { local s e; s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N); echo $(((e - s) / 1000000)); }
find "$tree" >/dev/null # warm the cache
declare -A t counts
for ((r = 0; r < rounds; r++)); do
    t[find_f]+="$(ms_of find "$tree" -type f) "
    t[find_d]+="$(ms_of find "$tree" -type d) "
    for mode in files drop folders; do
        rm -rf "$XDG_CONFIG_HOME"
        read -r ms count _ < <("$root/build/bench/bench_adding" $mode "$tree" 2>/dev/null)
        t[$mode]+="$ms "
        counts[$mode]=$count
    done
done
m() { printf '%s\n' ${t[$1]} | median; }
echo "| case | entries | find | Replicanto | ratio |"
echo "|---|---|---|---|---|"
for pair in "files:find_f:Add All Files In Folder" "drop:find_f:drop of the folder" \
            "folders:find_d:Add All Subfolders In Folder"; do
    IFS=: read -r mode base name <<<"$pair"
    printf '| %s | %s | %s ms | %s ms | %.2fx |\n' "$name" "${counts[$mode]}" "$(m "$base")" \
        "$(m "$mode")" "$(echo "$(m "$mode") / $(m "$base")" | bc -l)"
done
