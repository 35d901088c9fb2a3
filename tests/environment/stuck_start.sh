#!/usr/bin/env bash
# Start-up steps that could wait for ever. A file the program reads itself
# is read only when it is a regular file of a bounded size: otherwise the
# program ends at once, exit code 0, with a message naming the file. A step
# that still waits (on a display that never answers, on a file fontconfig
# reads on its own) ends on SIGTERM, through the normal shutdown, exit code
# 0; the program's own look at a Wayland socket ends by itself, within its
# bound, however the peer behaves. A headless video driver is asked for where no display is the point, so
# a program that got stuck fails here on the time limit.
#
#   bash tests/environment/stuck_start.sh build/bin/InfoFile
set -uo pipefail

PROGRAM=$(realpath "${1:?usage: $0 /path/to/InfoFile}")
PEER=$(realpath "$(dirname "$0")/wayland_peer.py")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-stuck.XXXXXX")
HOLDER_PID=""
PEER_PIDS=()
cleanup() {
    local peer
    for peer in "${PEER_PIDS[@]}"; do kill "$peer" 2>/dev/null; done
    [[ -n $HOLDER_PID ]] && kill "$HOLDER_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

alive() { [[ -e /proc/$1 ]] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
# Waits for a command to succeed; fails after 20 s.
wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

mkfifo "$WORK/fifo"
mkdir -p "$WORK/libs"
mkfifo "$WORK/libs/libjpeg.so.62"
head -c $((2 << 20)) /dev/zero >"$WORK/huge.conf"
# A configuration that is fine itself but has fontconfig read a pipe.
cat >"$WORK/includes-a-pipe.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><include>$WORK/fifo</include></fontconfig>
CONF

cd "$(dirname "$PROGRAM")" || exit 1
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.f32" \
        "$@" "./$(basename "$PROGRAM")" >"$WORK/stdout" 2>"$WORK/stderr" &
    PID=$!
}
finish() {
    local what=$1
    if ! wait_for eval '! alive $PID'; then
        fail "$what: still running 20 s later"
        kill -KILL "$PID"
    fi
    wait "$PID"
    RC=$?
}

# what | the environment | what the message says
REFUSED=(
    "FONTCONFIG_FILE a named pipe|FONTCONFIG_FILE=$WORK/fifo|FONTCONFIG_FILE=$WORK/fifo: it is not a regular file"
    "FONTCONFIG_FILE a device that never ends|FONTCONFIG_FILE=/dev/urandom|FONTCONFIG_FILE=/dev/urandom: it is not a regular file"
    "FONTCONFIG_FILE too large|FONTCONFIG_FILE=$WORK/huge.conf|FONTCONFIG_FILE=$WORK/huge.conf: it is larger than 1024 KB"
    "the JPEG decoder a named pipe on LD_LIBRARY_PATH|LD_LIBRARY_PATH=$WORK/libs|JPEG decoder $WORK/libs/libjpeg.so.62: not a regular file"
)
for c in "${REFUSED[@]}"; do
    IFS='|' read -r what variable message <<<"$c"
    run "$variable"
    finish "$what"
    ((RC == 0)) || fail "$what: exit code $RC, expected 0"
    if grep -qF "$message" "$WORK/stderr"; then
        echo "ok: $what"
    else
        fail "$what: expected '$message' on stderr, got: $(cat "$WORK/stderr")"
    fi
done

# Ends on SIGTERM once the program is seen waiting: `waiting` is the state.
ends_on_term() {
    local what=$1 waiting=$2
    shift 2
    run "$@"
    if ! wait_for eval "$waiting"; then
        fail "$what: never reached the step that waits"
    fi
    kill -TERM "$PID" 2>/dev/null
    finish "$what"
    if ((RC == 0)); then echo "ok: $what"; else fail "$what: exit code $RC after SIGTERM, expected 0"; fi
}

# fontconfig opens the pipe, and a writer that never writes (a process of
# its own, so the program does not inherit it) keeps it reading.
sleep 1000000 3<>"$WORK/fifo" &
HOLDER_PID=$!
reading_the_pipe() { [[ $(readlink "/proc/$PID/fd/"* 2>/dev/null) == *"$WORK/fifo"* ]]; }
ends_on_term "fontconfig reading a pipe it was told to include" reading_the_pipe \
    FONTCONFIG_FILE="$WORK/includes-a-pipe.conf"

# Sockets where a compositor would be that are none (wayland_peer.py).
start_peer() {
    local mode=$1
    rm -f "$WORK/$mode.log"
    python3 "$PEER" "$mode" "$WORK/$mode-0" "$WORK/$mode.log" &
    PEER_PIDS+=("$!")
    wait_for grep -qs listening "$WORK/$mode.log" || fail "the $mode peer did not start"
}
# A compositor that takes the connection and never answers.
start_peer silent
ends_on_term "a Wayland compositor that never answers" 'grep -q accepted "$WORK/silent.log"' \
    SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$WORK" WAYLAND_DISPLAY=silent-0

# The probe has one bound, connecting included: a peer that says a byte now
# and then, or never takes the connection, leaves no display to use, and
# the program ends on its own (it waited more than a minute on the first,
# and for ever on the second).
start_peer trickle
start_peer full
# what | the socket | whether the peer sees the connection
ENDS_ALONE=(
    "a Wayland peer that says a byte every 9 s|trickle-0|yes"
    "a Wayland peer that never takes the connection|full-0|no"
)
for c in "${ENDS_ALONE[@]}"; do
    IFS='|' read -r what socket accepted <<<"$c"
    before=$FAILURES
    run SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$WORK" WAYLAND_DISPLAY="$socket"
    finish "$what"
    ((RC == 0)) || fail "$what: exit code $RC, expected 0"
    grep -q "cannot reach the display.*WAYLAND_DISPLAY=$socket" "$WORK/stderr" ||
        fail "$what: expected the display named on stderr, got: $(cat "$WORK/stderr")"
    if [[ $accepted == yes ]] && ! grep -q accepted "$WORK/${socket%-0}.log"; then
        fail "$what: the peer never saw the program: the case proves nothing"
    fi
    ((FAILURES == before)) && echo "ok: $what"
done

if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed" >&2
    exit 1
fi
