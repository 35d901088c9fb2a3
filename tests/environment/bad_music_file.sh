#!/usr/bin/env bash
# A music file that cannot be played is no reason to stop: with invkp3.it a
# directory, unreadable, or a named pipe nobody writes to, the program says
# "no music" on stderr and goes on to its window (it is still running two
# seconds later, not stuck reading). It runs from a copy of its folder with
# the bad file in place of the music, under the headless drivers; it has no
# way to end by itself there, so the test ends it.
#
#   bash tests/environment/bad_music_file.sh build/bin/InfoFile
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/xsession.sh"  # for xs_alive

PROGRAM=$(realpath "${1:?usage: $0 /path/to/InfoFile}")
BIN_DIR=$(dirname "$PROGRAM")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-badmusic.XXXXXX")
PID=""
FAILURES=0
n=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
stop() {
    [[ -n $PID ]] || return 0
    kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    PID=""
}
trap 'stop; rm -rf "$WORK"' EXIT

# what | how the music file is made bad (run inside the copy's folder)
CASES=(
    "a directory|mkdir invkp3.it"
    "unreadable (reading fails even for root)|ln -s /proc/self/mem invkp3.it"
    "a named pipe without a writer|mkfifo invkp3.it"
)

for c in "${CASES[@]}"; do
    what=${c%%|*}
    dir="$WORK/case$((++n))"
    mkdir -p "$dir"
    cp "$PROGRAM" "$BIN_DIR/libfmod.so" "$dir/"
    (cd "$dir" && eval "${c#*|}") || { fail "$what: cannot set up"; continue; }

    (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "./$(basename "$PROGRAM")") >"$dir/stdout" 2>"$dir/stderr" &
    PID=$!
    for ((i = 0; i < 100; i++)); do
        grep -q "no music" "$dir/stderr" && break
        xs_alive "$PID" || break
        sleep 0.1
    done
    if ! grep -qx "InfoFile: no music: cannot load invkp3.it" "$dir/stderr"; then
        fail "$what: stderr does not say 'InfoFile: no music: cannot load invkp3.it': $(cat "$dir/stderr")"
    fi
    sleep 2
    if xs_alive "$PID"; then
        echo "ok: $what: no music, the window runs"
    else
        wait "$PID"
        fail "$what: the program ended (exit code $?) instead of running its window: $(cat "$dir/stderr")"
        PID=""
    fi
    stop
done

if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed" >&2
    exit 1
fi
