#!/usr/bin/env bash
# Whole-process figures of the real program under a private virtual X
# display with a window manager (Xvfb + openbox):
#
#  1. Launch to first painted pixel, in one run and alternating, for
#     InfoFile, the same player with the same brochure compiled in rather
#     than appended (what reading the pack from the program's end costs), a
#     bare SDL window (the floor any SDL program pays) and a plain Xlib
#     window (what the display itself needs); medians, quartiles and the
#     ratios between them.
#  2. CPU use over 10 s with the music playing, and with no music file
#     (the window idle and silent: it should be 0.0 %).
#  3. Peak PSS while every page is shown in turn, with the biggest parts.
#
#   bash bench/whole_process.sh [build-dir [rounds]]
#   bash bench/whole_process.sh [build-dir [rounds]] --hints
#   bash bench/whole_process.sh [build-dir [rounds]] --memory
#   bash bench/whole_process.sh [build-dir [rounds]] --pack
#
# --hints measures instead what each of the program's SDL hints saves: it
# alternates the program as built with runs that give one hint back its
# SDL default through the environment (which SDL lets override a hint).
# --memory measures only the memory (part 3). --pack alternates only
# InfoFile and its compiled-in twin (part 1's ratio, with more rounds for
# the same time).
#
# Needs the Release build (default build/, with INFOFILE_BENCH=ON) and
# Xvfb, openbox, xdotool (bash scripts/install-deps.sh). The machine's load
# moves every figure: compare ratios from the same run, not times across runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
rounds=${2:-15}
mode=${3:-all}
bin=$(realpath "$build/bin")
for tool in InfoFile bench_compiled_in_infofile libfmod.so bench_launch bench_first_frame_probe.so bench_bare_sdl_window bench_bare_xlib_window; do
    [[ -e $bin/$tool ]] || { echo "missing $bin/$tool: build with -DINFOFILE_BENCH=ON" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-bench.XXXXXX")
source "$root/scripts/lib/xsession.sh"
pid=""
cleanup() {
    [[ -n $pid ]] && xs_alive "$pid" && xs_stop_pid "$pid"
    xs_stop
    rm -rf "$work"
}
trap cleanup EXIT
xs_start >/dev/null || { echo "cannot start a virtual X display" >&2; exit 1; }

# The same program without its music: the library finds no module in the
# current folder nor beside itself.
mkdir "$work/silent"
cp "$bin/InfoFile" "$bin/libfmod.so" "$work/silent/"

audio=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/audio.f32")
probe=LD_PRELOAD=$bin/bench_first_frame_probe.so

# start <folder> <program> [VAR=value...]: runs it in the background from
# the folder, through the launcher that stamps the start; pid gets its id.
start() {
    local dir=$1 program=$2
    shift 2
    (cd "$dir" && exec env "$@" "$bin/bench_launch" "$program") 2>"$work/stderr" >/dev/null &
    pid=$!
}
stop() {
    xs_stop_pid "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# first_frame <folder> <program> [VAR=value...]: one launch; prints the
# milliseconds from launch to the first frame on the display, and the CPU
# time the process had used by then (all its threads). The program ends at
# its first frame: waiting for that costs nothing, where polling for the
# line would take CPU from the very start being measured (two cores here).
first_frame() {
    start "$@" "$probe" INFOFILE_BENCH_EXIT_AT_FIRST_FRAME=1
    (sleep 20 && kill "$pid" 2>/dev/null) &
    local watchdog=$!
    wait "$pid" 2>/dev/null || true
    pid=""
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    sleep 0.2 # let the window manager forget the window
    local line
    line=$(grep -o -m1 'first-frame-ms [0-9.]* cpu-ms [0-9.]*' "$work/stderr") ||
        { echo "no first frame from $2: $(cat "$work/stderr")" >&2; exit 1; }
    echo "$line" | cut -d' ' -f2,4
}

# stats <file> [column]: "median p25 p75" of a column of numbers.
stats() {
    cut -d' ' -f"${2:-1}" "$1" | sort -g | awk '{ v[NR] = $1 } END {
        n = NR
        printf "%.1f %.1f %.1f\n", v[int((n + 1) / 2)], v[int((n + 3) / 4)], v[int((3 * n + 3) / 4)] }'
}

# compare <label>=<folder>|<program>|<env...> ...: alternates the variants
# for $rounds rounds, rotating which goes first, and prints their figures.
compare() {
    local variants=("$@") n=${#@} i r label rest dir program env
    for ((i = 0; i < n; i++)); do : >"$work/times.$i"; done
    for ((r = 0; r < rounds; r++)); do
        for ((i = 0; i < n; i++)); do
            local k=$(((i + r) % n))
            IFS='|' read -r label dir program env <<<"${variants[k]}"
            read -r -a env <<<"$env"
            first_frame "$dir" "$program" "${env[@]}" >>"$work/times.$k"
        done
    done
    local base_median=""
    for ((i = 0; i < n; i++)); do
        IFS='|' read -r label rest <<<"${variants[i]}"
        read -r median p25 p75 <<<"$(stats "$work/times.$i")"
        read -r cpu _ <<<"$(stats "$work/times.$i" 2)"
        [[ -z $base_median ]] && base_median=$median
        printf "%-52s median %7.1f ms  (quartiles %6.1f - %6.1f)  CPU %6.1f ms" "$label" "$median" "$p25" "$p75" "$cpu"
        if ((i > 0)); then awk -v a="$median" -v b="$base_median" 'BEGIN { printf "   %+6.1f ms against the first", a - b }'; fi
        echo
        echo "$median $cpu" >"$work/median.$i"
    done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

if [[ $mode == --hints ]]; then
    echo "== What SDL hints save ($rounds alternating rounds, load $(load)) =="
    variants=("InfoFile as built|$bin|./InfoFile|${audio[*]}")
    # Each hint the program sets for speed, given back its SDL default.
    for h in SDL_VIDEO_ALLOW_SCREENSAVER=0 SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR=1; do
        variants+=("without ours: $h|$bin|./InfoFile|${audio[*]} $h")
    done
    # The documented hints that SDL 2.26 reads while it starts on X11 and
    # could switch off more, which the program does not set: XRandR's
    # display and mode lists (without it a multi-monitor desktop is one
    # screen to centre on), the window manager's hang check, SDL's own
    # SIGINT/SIGTERM handlers (which turn them into a clean quit).
    for h in SDL_VIDEO_X11_XRANDR=0 SDL_VIDEO_X11_NET_WM_PING=0 SDL_NO_SIGNAL_HANDLERS=1; do
        variants+=("with also: $h|$bin|./InfoFile|${audio[*]} $h")
    done
    compare "${variants[@]}"
    echo "(against the first: positive means slower than the program as built)"
    # Not a hint: the program names an empty Compose table (it takes no typed
    # text), which no SDL switch does. What that saves a bare SDL window:
    echo
    echo "== What an empty Compose table saves a bare SDL window =="
    compare "bare SDL window|$bin|./bench_bare_sdl_window|" \
        "bare SDL window, XCOMPOSEFILE=/dev/null|$bin|./bench_bare_sdl_window|XCOMPOSEFILE=/dev/null"
    # Times move with the machine's load; what a hint saves in requests to
    # the X server does not. Each request that waits for its answer is a
    # round trip, paid again whenever the server is not on a core.
    if command -v strace >/dev/null; then
        echo
        echo "== Requests to the X server until the first frame (strace; replies read, requests written) =="
        for v in "${variants[@]}"; do
            IFS='|' read -r label dir program env <<<"$v"
            read -r -a env <<<"$env"
            (cd "$dir" && env "${env[@]}" INFOFILE_BENCH_EXIT_AT_FIRST_FRAME=1 INFOFILE_BENCH_T0_NS=0 "$probe" \
                strace -f -e trace=recvmsg,writev -o "$work/strace" "$program") >/dev/null 2>&1 || true
            awk -v l="$label" '/recvmsg\(/ && !/EAGAIN|unfinished/ { r++ } /writev\(/ { w++ }
                END { printf "%-52s %4d replies  %4d writes\n", l, r, w }' "$work/strace"
        done
    fi
    exit 0
fi

# pack_ratio <pack median> <compiled-in median> <CPU> <CPU>: the ratio the
# pack is held to (within 5 % of the brochure compiled in).
pack_ratio() {
    awk -v p="$1" -v c="$2" -v pc="$3" -v cc="$4" 'BEGIN {
        printf "pack: InfoFile / compiled in %.3f x in time, %.3f x in CPU\n", p / c, pc / cc }'
}

if [[ $mode == --pack ]]; then
    echo "== Launch to first painted pixel, pack against compiled in ($rounds alternating rounds, load at start $(load)) =="
    compare "InfoFile (its pack at its end)|$bin|./InfoFile|${audio[*]}" \
        "InfoFile, brochure compiled in|$bin|./bench_compiled_in_infofile|${audio[*]}"
    read -r info info_cpu <"$work/median.0"
    read -r inside inside_cpu <"$work/median.1"
    pack_ratio "$info" "$inside" "$info_cpu" "$inside_cpu"
    echo "(load at end $(load))"
    exit 0
fi

if [[ $mode != --memory ]]; then
echo "== Launch to first painted pixel ($rounds alternating rounds, load at start $(load)) =="
compare \
    "InfoFile|$bin|./InfoFile|${audio[*]}" \
    "InfoFile, brochure compiled in|$bin|./bench_compiled_in_infofile|${audio[*]}" \
    "bare SDL window|$bin|./bench_bare_sdl_window|" \
    "plain Xlib window|$bin|./bench_bare_xlib_window|"
read -r info info_cpu <"$work/median.0"
read -r inside inside_cpu <"$work/median.1"
read -r sdl sdl_cpu <"$work/median.2"
read -r xlib xlib_cpu <"$work/median.3"
pack_ratio "$info" "$inside" "$info_cpu" "$inside_cpu"
awk -v i="$info" -v s="$sdl" -v x="$xlib" 'BEGIN {
    printf "time: InfoFile / bare SDL %.2f x   InfoFile / Xlib %.1f x   bare SDL / Xlib %.1f x\n", i / s, i / x, s / x }'
awk -v i="$info_cpu" -v s="$sdl_cpu" -v x="$xlib_cpu" 'BEGIN {
    printf "CPU:  InfoFile / bare SDL %.2f x   InfoFile / Xlib %.1f x   bare SDL / Xlib %.1f x\n", i / s, i / x, s / x }'
echo "(load at end $(load))"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# cpu <label> <folder>: CPU use of the whole process over 10 s, after 1 s to settle.
cpu() {
    start "$2" ./InfoFile "${audio[@]}"
    xs_wait_window InfoFile 30 "$pid" >/dev/null || { echo "no window: $(cat "$work/stderr")" >&2; exit 1; }
    sleep 1
    local c0 c1
    c0=$(cpu_ticks "$pid")
    sleep 10
    c1=$(cpu_ticks "$pid")
    stop
    awk -v l="$1" -v c=$((c1 - c0)) -v t="$ticks" 'BEGIN { printf "%-34s %5.1f %% of a core over 10 s\n", l, 100 * c / t / 10 }'
}
echo
echo "== CPU =="
cpu "InfoFile, music playing" "$bin"
cpu "InfoFile, no music file" "$work/silent"
echo
fi

pss_kb() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }
# Memory no other process shares (USS): unlike PSS it does not move with
# what else happens to map the same libraries.
uss_kb() { awk '/^Private_(Clean|Dirty):/ { k += $2 } END { print k }' "/proc/$1/smaps_rollup"; }
# The biggest parts of a PSS, from a copy of smaps, by what is mapped.
pss_parts() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; sub(/.*\//, "", name) }
         /^Pss:/ { pss[name] += $2 }
         END { for (n in pss) printf "%8.1f MB  %s\n", pss[n] / 1024, n }' "$1" | sort -rn | head -10
}
echo "== Memory: PSS while every page is shown =="
start "$bin" ./InfoFile "${audio[@]}"
wid=$(xs_wait_window InfoFile 30 "$pid") || { echo "no window: $(cat "$work/stderr")" >&2; exit 1; }
sleep 0.5
peak=$(pss_kb "$pid")
uss=$(uss_kb "$pid")
cp "/proc/$pid/smaps" "$work/smaps.peak"
# The section buttons' middles, in window coordinates: each shows its page.
for y in 158 255 355 462; do
    xs_click "$wid" 75 "$y"
    sleep 0.5
    now=$(pss_kb "$pid")
    if ((now > peak)); then peak=$now; cp "/proc/$pid/smaps" "$work/smaps.peak"; fi
    now=$(uss_kb "$pid")
    if ((now > uss)); then uss=$now; fi
done
hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
stop
awk -v p="$peak" -v u="$uss" -v h="$hwm" 'BEGIN {
    printf "InfoFile: peak PSS %.1f MB (peak USS %.1f MB, peak RSS %.1f MB); biggest parts at the peak:\n", p / 1024, u / 1024, h / 1024 }'
pss_parts "$work/smaps.peak"
for p in bench_bare_sdl_window bench_bare_xlib_window; do
    start "$bin" "./$p"
    sleep 1.5
    awk -v l="$p" -v k="$(pss_kb "$pid")" -v u="$(uss_kb "$pid")" 'BEGIN { printf "%-24s PSS %.1f MB  USS %.1f MB\n", l, k / 1024, u / 1024 }'
    stop
done
