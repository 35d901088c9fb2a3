#!/usr/bin/env bash
# Whole-process figures of the real program under a virtual X display:
# process start to first presented frame (with and without music), CPU use
# over 10 s with music playing and with the window idle and silent, and peak
# resident memory. Needs the Release build in build/ and Xvfb + openbox.
#
#   bash bench/whole_process.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=$build/bin
work=$(mktemp -d)
display=:130
while [ -e /tmp/.X11-unix/X${display#:} ]; do display=:$(( ${display#:} + 1 )); done

cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -shared -fPIC -O2 -o "$work/probe.so" bench/first_frame_probe.c -ldl
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 0.5
DISPLAY=$display openbox >/dev/null 2>&1 & wm=$!
sleep 0.5

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The user-interface thread alone: it should sleep until an event or a timer.
ui_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }

# run <label> <folder>: starts InfoFile from the folder, reports its figures.
run() {
  local label=$1 dir=$2
  rm -f "$work/err"
  (cd "$dir" && INFOFILE_BENCH_T0_NS=$(date +%s%N) DISPLAY=$display LD_PRELOAD=$work/probe.so \
     SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw exec ./InfoFile) 2>"$work/err" &
  app=$!
  for _ in $(seq 100); do grep -q first-frame-ms "$work/err" 2>/dev/null && break; sleep 0.05; done
  local first; first=$(grep -o 'first-frame-ms [0-9.]*' "$work/err" | cut -d' ' -f2)
  sleep 1
  local c0 u0; c0=$(cpu_ticks "$app"); u0=$(ui_ticks "$app")
  sleep 10
  local c1 u1; c1=$(cpu_ticks "$app"); u1=$(ui_ticks "$app")
  local hwm; hwm=$(awk '/VmHWM/ {print $2}' "/proc/$app/status")
  kill "$app"; wait "$app" 2>/dev/null || true; app=
  awk -v l="$label" -v f="$first" -v c=$((c1 - c0)) -v u=$((u1 - u0)) -v t="$ticks" -v m="$hwm" 'BEGIN {
    printf "%-16s first frame %6.1f ms   CPU over 10 s %5.2f %% of a core (UI thread %4.2f %%)   peak RSS %5.1f MB\n",
           l, f, 100 * c / t / 10, 100 * u / t / 10, m / 1024 }'
}

run "with music:" "$bin"
# The same program without its music file: silent, the loop only waits.
mkdir "$work/silent"
cp "$bin/InfoFile" "$bin/libfmod.so" "$work/silent/"
run "idle, no music:" "$work/silent"
