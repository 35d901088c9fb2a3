#!/usr/bin/env bash
# The figures of docs/RELIABILITY.md on how the program ends, measured from
# outside on the built program. Not a test: it takes half an hour, most of
# it the end-to-end tests under load, and prints one line per figure.
#
#   bash scripts/measure-endings.sh [build] [figure...]
#
# Figures: display-wm display-startup idle-term stuck memory e2e-load
# (all of them when none is named). The build folder defaults to build/.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath "${1:-build}")
shift || true
FIGURES=("$@")
((${#FIGURES[@]} > 0)) || FIGURES=(display-wm display-startup idle-term stuck memory e2e-load)
PROGRAM=$BUILD/bin/InfoFile
[[ -x $PROGRAM ]] || { echo "no program at $PROGRAM: build first" >&2; exit 1; }
source "$ROOT/scripts/lib/xsession.sh"
unset DISPLAY WAYLAND_DISPLAY

WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-endings.XXXXXX")
PID=""
cleanup() {
    [[ -n $PID ]] && xs_alive "$PID" && kill -KILL "$PID" 2>/dev/null
    xs_stop >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

# Kills this session's X server the hard way, as a crash would, and clears
# the lock and socket it leaves behind (or the display numbers run out).
kill_server() {
    local n=${DISPLAY#:}
    kill -KILL "$XS_XVFB_PID"
    while xs_alive "$XS_XVFB_PID"; do sleep 0.01; done
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
random_ms() { echo $((RANDOM % $1)); }
sleep_ms() { sleep "$(printf '0.%03d' "$1")"; }
LOST="the connection to the display was lost"

# Starts the program from its folder with the music going to a file.
launch() {
    (cd "$BUILD/bin" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.f32" "$@" ./InfoFile) \
        >"$WORK/out.log" 2>&1 &
    PID=$!
    STARTED=$(now_ms)
}
# Waits up to $1 ms for the program to end: RC gets its exit code
# ("hang" if it did not), TOOK the ms from $2 to its end.
wait_end() {
    local limit=$1 from=$2
    while xs_alive "$PID"; do
        if (($(now_ms) - from > limit)); then
            kill -KILL "$PID" 2>/dev/null
            wait "$PID" 2>/dev/null
            RC=hang
            TOOK=$limit
            PID=""
            return
        fi
        sleep 0.01
    done
    TOOK=$(($(now_ms) - from))
    wait "$PID"
    RC=$?
    PID=""
}
# The window shows and is active: the strip and its white caption.
wait_active() {
    WID=$(xs_wait_window InfoFile 30 "$PID") || return 1
    xs_retry 10 active_caption
}
active_caption() {
    xs_window_shot "$WID" "$WORK/caption.png" 100 2 600 28 &&
        (($(xs_count_colour "$WORK/caption.png" FFFFFF) > 20))
}
tally() { sort | uniq -c | awk '{n = $1; $1 = ""; printf "%s%s x %s", (NR > 1 ? ", " : ""), substr($0, 2), n} END {print ""}'; }
# Waits up to 20 s for a window; fails at once when the program ends first.
wait_for_a_window() {
    local i
    for ((i = 0; i < 200; i++)); do
        xs_window_showing && return 0
        xs_alive "$PID" || return 1
        sleep 0.1
    done
    return 1
}

# The display killed with a page shown, under a window manager.
figure_display_wm() {
    local runs=20 i results=() told=()
    for ((i = 0; i < runs; i++)); do
        xs_start >/dev/null 2>&1 || { echo "cannot start X" >&2; return 1; }
        launch
        wait_active || echo "run $i: no active window" >&2
        kill_server
        wait_end 10000 "$(now_ms)"
        results+=("rc=$RC")
        told+=("told=$(grep -c "$LOST" "$WORK/out.log")")
        xs_stop >/dev/null 2>&1
    done
    echo "display killed with a page shown under openbox, $runs runs: $(printf '%s\n' "${results[@]}" | tally); the loss told: $(printf '%s\n' "${told[@]}" | tally)"
}

# The display killed at a random moment of the first 400 ms.
figure_display_startup() {
    local runs=100 i results=() slowest=0 at
    for ((i = 0; i < runs; i++)); do
        xs_start >/dev/null 2>&1 || { echo "cannot start X" >&2; return 1; }
        at=$(random_ms 400)
        launch
        sleep_ms "$at"
        local killed=$(now_ms)
        kill_server
        wait_end 5000 "$killed"
        results+=("rc=$RC")
        ((TOOK > slowest)) && slowest=$TOOK
        [[ $RC != 0 ]] && echo "run $i: killed at ${at} ms: rc=$RC after $TOOK ms: $(tr '\n' ' ' <"$WORK/out.log")" >&2
        xs_stop >/dev/null 2>&1
    done
    echo "display killed 0-400 ms after start, $runs runs: $(printf '%s\n' "${results[@]}" | tally); slowest end after the kill: $slowest ms"
}

# SIGTERM at a random moment to an idle window.
figure_idle_term() {
    local runs=200 i results=() slowest=0 over=0
    xs_start >/dev/null 2>&1 || return 1
    for ((i = 0; i < runs; i++)); do
        launch
        wait_active || echo "run $i: no active window" >&2
        sleep_ms "$(random_ms 500)"
        local sent=$(now_ms)
        kill -TERM "$PID"
        wait_end 5000 "$sent"
        results+=("rc=$RC")
        ((TOOK > slowest)) && slowest=$TOOK
        ((TOOK > 1000)) && over=$((over + 1))
    done
    xs_stop >/dev/null 2>&1
    echo "SIGTERM to an idle window, $runs runs: $(printf '%s\n' "${results[@]}" | tally); slowest: $slowest ms; over 1 s: $over"
}

# Each start-up step that could wait for ever: SIGTERM once it waits.
figure_stuck() {
    mkfifo "$WORK/fifo"
    mkdir -p "$WORK/libs"
    mkfifo "$WORK/libs/libjpeg.so.62"
    printf '<?xml version="1.0"?>\n<fontconfig><include>%s</include></fontconfig>\n' "$WORK/fifo" >"$WORK/include.conf"
    sleep 1000000 3<>"$WORK/fifo" &
    local holder=$!
    python3 - "$WORK/wayland-0" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(4)
held = []
while True:
    held.append(s.accept()[0])
PY
    local server=$!
    xs_start >/dev/null 2>&1 || return 1
    local c what vars
    for c in "FONTCONFIG_FILE a named pipe|FONTCONFIG_FILE=$WORK/fifo" \
        "FONTCONFIG_FILE /dev/urandom|FONTCONFIG_FILE=/dev/urandom" \
        "libjpeg.so.62 a named pipe first on LD_LIBRARY_PATH|LD_LIBRARY_PATH=$WORK/libs" \
        "fontconfig told to include a named pipe|FONTCONFIG_FILE=$WORK/include.conf" \
        "a Wayland compositor that never answers|SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=wayland-0"; do
        what=${c%%|*}
        read -r -a vars <<<"${c#*|}"
        launch "${vars[@]}"
        # Stuck, or ended by itself with a message, well within this.
        sleep 1.5
        if xs_alive "$PID"; then
            local sent=$(now_ms) state=stuck
            # Refused: the message is on stderr and in the box, which is up.
            grep -qE "^InfoFile: " "$WORK/out.log" && state="refused, the box up ($(grep -E "^InfoFile: " "$WORK/out.log" | head -1))"
            kill -TERM "$PID"
            wait_end 5000 "$sent"
            echo "$what: $state; SIGTERM: rc=$RC after $TOOK ms"
        else
            wait_end 0 "$STARTED"
            echo "$what: ended by itself: rc=$RC: $(grep -v CRITICAL "$WORK/out.log" | head -1)"
        fi
    done
    xs_stop >/dev/null 2>&1
    kill "$holder" "$server" 2>/dev/null
}

# Short of memory: a message and exit 0, or the window.
figure_memory() {
    local mb outcomes=()
    xs_start >/dev/null 2>&1 || return 1
    for ((mb = 30; mb <= 120; mb += 2)); do
        (cd "$BUILD/bin" && ulimit -v $((mb * 1024)) &&
            exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.f32" ./InfoFile) >"$WORK/out.log" 2>&1 &
        PID=$!
        STARTED=$(now_ms)
        local outcome
        if wait_for_a_window; then
            # The main window, or the error box, whose text goes to stderr too.
            kill -TERM "$PID"
            wait_end 5000 "$(now_ms)"
            if grep -qE "^InfoFile: " "$WORK/out.log"; then outcome="box rc=$RC"; else outcome="window rc=$RC"; fi
        else
            wait_end 5000 "$STARTED"
            if grep -qE "^InfoFile: " "$WORK/out.log"; then outcome="message rc=$RC"; else outcome="silent rc=$RC"; fi
        fi
        outcomes+=("$outcome")
        echo "ulimit -v ${mb} MB: $outcome: $(grep -v CRITICAL "$WORK/out.log" | head -2 | tr '\n' ' ')" >&2
    done
    xs_stop >/dev/null 2>&1
    echo "ulimit -v 30-120 MB in steps of 2: $(printf '%s\n' "${outcomes[@]}" | tally)"
}

# The end-to-end tests with both cores kept busy by another process. The
# names of the tests that failed are kept: a count alone cannot be followed up.
figure_e2e_load() {
    if ! command -v stress-ng >/dev/null; then
        echo "== Installing stress-ng: it keeps the cores busy while the end-to-end tests run" >&2
        apt-get install -y --no-install-recommends stress-ng >/dev/null || return 1
    fi
    stress-ng --cpu "$(nproc)" --timeout 0 >/dev/null 2>&1 &
    local stress=$! i failed=0 total=0 line names=()
    for ((i = 1; i <= 5; i++)); do
        (cd "$BUILD" && ctest -L e2e --output-on-failure) >"$WORK/e2e-$i.log" 2>&1
        line=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$WORK/e2e-$i.log")
        echo "e2e under load, run $i: $line" >&2
        failed=$((failed + ${line%% *}))
        total=$((total + ${line##* }))
        if ((${line%% *} > 0)); then
            names+=($(sed -n '/The following tests FAILED/,$p' "$WORK/e2e-$i.log" | grep -Eo '[a-z0-9_]+\.[a-z0-9_]+' | sort -u))
            cp "$WORK/e2e-$i.log" "${TMPDIR:-/tmp}/infofile-e2e-load-$i.log"
            echo "  failed: ${names[*]}; the log: ${TMPDIR:-/tmp}/infofile-e2e-load-$i.log" >&2
        fi
    done
    kill "$stress"
    wait "$stress" 2>/dev/null
    echo "end-to-end tests (X11 and Wayland) 5 times with $(nproc) cores busy: $failed failures in $total${names:+ (${names[*]})}"
}

for f in "${FIGURES[@]}"; do
    "figure_${f//-/_}"
done
