#!/usr/bin/env bash
# The brochure tool's figures, against what an author should wait:
#   the check of the default brochure               <= 100 ms
#   the preview of all its pages                    <= 1 s
#   preview --watch, from a save to the pictures    <= 200 ms
#   the check of a 256 KB page of "*a"              <= 1 s
#   rebuilding the program after one edited line    <= 20 s (2 cores)
#   export of every native target, installers included  <= 5 s (2 cores)
#
#   bash bench/brochure_bench.sh <build dir> [runs] [--no-rebuild]
#
# The first two run the built tool as an author does (a whole process,
# fonts found through fontconfig); the medians and the slowest run are
# printed. The third configures a build folder of its own (<build dir>-
# rebuild-bench) on a copy of the second brochure, builds it once, then
# edits one line of a page and times the rebuild of the program.
set -euo pipefail
build=$(realpath "${1:?usage: $0 <build dir> [runs]}")
runs=${2:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/bin/infofile-brochure
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-brochure-bench.XXXXXX")
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# median and max of the numbers on stdin
stats() { sort -n | awk '{ a[NR] = $1 } END { printf "median %d ms, slowest %d ms (%d runs)", a[int((NR + 1) / 2)], a[NR], NR }'; }

judge() { # name value limit
    if (($2 <= $3)); then echo "  $1: $2 ms <= $3 ms: met"; else echo "  $1: $2 ms > $3 ms: NOT met"; fi
}

echo "== check of brochures/kelvora-party-3"
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    /usr/bin/time -f '%U %S' -a -o "$work/check-cpu" "$tool" check "$repo/brochures/kelvora-party-3"
    echo $(($(now_ms) - t0))
done >"$work/check"
echo "  $(stats <"$work/check")"
# On a machine shared with other builds the wall clock waits for a core;
# the processor time says what the check itself costs.
echo "  processor time: $(awk '{ print int(($1 + $2) * 1000) }' "$work/check-cpu" | stats)"
judge "check, median" "$(sort -n "$work/check" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" 100

echo "== preview of every page of brochures/kelvora-party-3"
for _ in $(seq $((runs / 4 + 1))); do
    t0=$(now_ms)
    /usr/bin/time -f '%U %S' -a -o "$work/preview-cpu" "$tool" preview "$repo/brochures/kelvora-party-3" --out "$work/preview" >/dev/null
    echo $(($(now_ms) - t0))
done >"$work/preview-times"
echo "  $(stats <"$work/preview-times") for $(ls "$work/preview" | wc -l) pictures"
echo "  processor time: $(awk '{ print int(($1 + $2) * 1000) }' "$work/preview-cpu" | stats)"
judge "preview, median" "$(sort -n "$work/preview-times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" 1000

echo "== preview --watch: from a saved line to the pictures written again"
cp -r "$repo/brochures/kelvora-party-3" "$work/watched"
: >"$work/watch-log"
"$tool" preview "$work/watched" --out "$work/watch-out" --watch >>"$work/watch-log" 2>&1 &
watcher=$!
writes() { grep -c '^wrote ' "$work/watch-log" || true; }
until [ "$(writes)" -ge 1 ]; do sleep 0.01; done
: >"$work/watch-times"
for n in 2 3 4 5 6; do
    sleep 0.3
    if [ $((n % 2)) = 0 ]; then word=enchufarlo; else word=enchufar; fi
    sed -i "s/para poder enchufar\(lo\)\?\"/para poder $word\"/" "$work/watched/pages/quetraer.json"
    t0=$(now_ms)
    until [ "$(writes)" -ge $n ]; do sleep 0.005; done
    echo $(($(now_ms) - t0)) >>"$work/watch-times"
done
kill "$watcher" 2>/dev/null || true
watcher=""
echo "  $(stats <"$work/watch-times")"
judge "watch, median" "$(sort -n "$work/watch-times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" 200

echo "== check of a 256 KB page of *a (one row of 131072 pieces)"
cp -r "$repo/brochures/kelvora-party-3" "$work/stars"
python3 - "$work/stars" <<'PY'
import json, sys
folder = sys.argv[1]
manifest = json.load(open(folder + "/brochure.json"))
manifest["sections"][3]["page"] = "pages/stars.txt"
json.dump(manifest, open(folder + "/brochure.json", "w"))
open(folder + "/pages/stars.txt", "w").write("*a" * (128 * 1024))
PY
for _ in $(seq $((runs / 4 + 1))); do
    t0=$(now_ms)
    /usr/bin/time -f '%U %S' -a -o "$work/stars-cpu" "$tool" check "$work/stars" >/dev/null 2>&1 || true
    echo $(($(now_ms) - t0))
done >"$work/stars-times"
echo "  $(stats <"$work/stars-times")"
# The check fails (the page is too wide), and time says so on a line of its own.
echo "  processor time: $(grep -E '^[0-9]' "$work/stars-cpu" | awk '{ print int(($1 + $2) * 1000) }' | stats)"
judge "pathological page, median" "$(sort -n "$work/stars-times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" 1000

echo "== export of brochures/kelvora-party-3 to every native target"
echo "   (linux-x64 and its .tar.gz, linux-deb, windows-x64 and windows-x86 with their installers)"
if [ ! -f "$build/bin/windows-x64/infofile-player.exe" ] || [ ! -f "$build/bin/windows-x86/infofile-player.exe" ]; then
    echo "  not measured: no Windows players beside the tool (bash scripts/build-windows.sh makes them)"
else
    # At least five runs, each into a folder of its own (a first export,
    # not a replacement), the machine's load average taken before each.
    export_runs=$((runs / 4 + 1))
    ((export_runs >= 5)) || export_runs=5
    for i in $(seq "$export_runs"); do
        cut -d' ' -f1 /proc/loadavg >>"$work/export-load"
        t0=$(now_ms)
        /usr/bin/time -f '%U %S' -a -o "$work/export-cpu" "$tool" export "$repo/brochures/kelvora-party-3" \
            --out "$work/export-$i" --targets linux-x64,linux-deb,windows-x64,windows-x86 >/dev/null
        echo $(($(now_ms) - t0)) >>"$work/export-times"
        rm -rf "$work/export-$i"
    done
    echo "  $(stats <"$work/export-times")"
    # The processor time of the tool and every program it started (tar,
    # gzip, dpkg-deb, makensis): what the export costs, whatever the load.
    echo "  processor time: $(awk '{ print int(($1 + $2) * 1000) }' "$work/export-cpu" | stats)"
    echo "  load average before the runs: $(sort -n "$work/export-load" | tr '\n' ' ')"
    judge "export, median" "$(sort -n "$work/export-times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" 5000
fi

[ "${3:-}" = --no-rebuild ] && exit 0
echo "== rebuild after one edited line (brochures/faro-pixel-2027, -j2)"
copy=$work/brochure
cp -r "$repo/brochures/faro-pixel-2027" "$copy"
rebuild=$build-rebuild-bench
cmake -S "$repo" -B "$rebuild" -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=OFF -DINFOFILE_BENCH=OFF \
    -DINFOFILE_BROCHURE="$copy" >/dev/null
cmake --build "$rebuild" -j2 --target InfoFile >/dev/null
sed -i '0,/^Every entry/s//Each and every entry/' "$copy/pages/compos.txt"
t0=$(now_ms)
cmake --build "$rebuild" -j2 --target InfoFile >/dev/null
elapsed=$(($(now_ms) - t0))
judge "rebuild" "$elapsed" 20000
# The build folder points at the deleted copy: gone with it.
rm -rf "$rebuild"
