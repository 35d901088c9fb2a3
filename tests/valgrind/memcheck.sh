#!/usr/bin/env bash
# The real program under valgrind's memcheck, on a private X display with a
# window manager, its music going to a file: it starts, every page is
# visited, the competitions page is scrolled to its end (the down arrow held,
# then the wheel) and back to the top, and the quit button ends it. It must
# exit with code 0, with no memcheck error and no definite leak outside the
# system libraries listed in infofile.supp.
#
#   bash tests/valgrind/memcheck.sh build/bin/InfoFile
#
# Exit code 0: clean; 1: a check failed (the memcheck log is printed);
# 77: a tool is missing (CTest reports the test as skipped). The summary
# lines are printed either way; docs/RELIABILITY.md keeps the last ones.
set -uo pipefail

PROGRAM=$(realpath "${1:?usage: $0 /path/to/InfoFile}")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Display numbers from :110 up, clear of the end-to-end tests' :90 and up.
XS_FIRST_DISPLAY=${XS_FIRST_DISPLAY:-110}
source "$HERE/../../scripts/lib/xsession.sh"

for tool in valgrind Xvfb openbox xdotool xprop import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: missing $tool (bash scripts/install-deps.sh installs it)"
        exit 77
    fi
done

# Window coordinates of what the run touches.
SECTION_BUTTONS=("76 158" "76 255" "76 355")  # Localizacion, Que traer, Programa
CONCURSOS_BUTTON=(76 462)
PAGE_POINT=(470 340)    # on the competitions page's text, away from the bar
DOWN_ARROW=(737 544)
THUMB_AT_TOP=(737 154)  # middle of the thumb at position 0
THUMB_AT_END=(737 526)  # middle of the thumb at position 100
THUMB_COLOUR=FEB453
ACTIVE_STRIP=FEB453
QUIT_BUTTON=(789 14)
# Everything takes tens of times longer under memcheck.
SLOW=120

WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-memcheck.XXXXXX")
PID=""
FAILURES=0

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
fatal() {
    fail "$*"
    exit 1
}

cleanup() {
    local status=$?
    if [[ -n $PID ]] && xs_alive "$PID"; then xs_stop_pid "$PID"; fi
    xs_stop
    if ((status != 0 || FAILURES > 0)); then
        echo "--- memcheck log ---" >&2
        cat "$WORK/memcheck.log" >&2 2>/dev/null
        echo "--- program output ---" >&2
        cat "$WORK/program.log" >&2 2>/dev/null
        echo "logs kept in $WORK" >&2
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

xs_start || fatal "cannot start a virtual X display"

# From its own folder, where its sound library and its music are. Children
# that SDL's libraries fork (the D-Bus launcher) log to files of their own.
cd "$(dirname "$PROGRAM")" || fatal "cannot enter the program's folder"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.f32" \
    valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
    --num-callers=40 --suppressions="$HERE/infofile.supp" --log-file="$WORK/memcheck.%p.log" \
    "./$(basename "$PROGRAM")" >"$WORK/program.log" 2>&1 &
PID=$!

WID=$(xs_wait_window InfoFile $SLOW) || fatal "no InfoFile window within $SLOW s"
xs_wait_pixel "$WID" 10 10 "$ACTIVE_STRIP" $SLOW || fatal "the window never painted its active title strip"

for button in "${SECTION_BUTTONS[@]}"; do
    # shellcheck disable=SC2086 # "x y"
    xs_click "$WID" $button
    sleep 1
done
xs_click "$WID" "${CONCURSOS_BUTTON[@]}"
xs_wait_pixel "$WID" "${THUMB_AT_TOP[@]}" "$THUMB_COLOUR" $SLOW || fatal "the competitions page did not show its scroll bar"

# Held, the arrow steps on its timer; the wheel then takes the page the rest
# of the way (3 steps a notch, 100 steps in all), however slowly the held
# arrow went.
xs_move "$WID" "${DOWN_ARROW[@]}"
xdotool mousedown 1
sleep 3
xdotool mouseup 1
xs_move "$WID" "${PAGE_POINT[@]}"
xdotool click --repeat 40 --delay 50 5
xs_wait_pixel "$WID" "${THUMB_AT_END[@]}" "$THUMB_COLOUR" $SLOW || fail "the page never reached its end"
xdotool click --repeat 40 --delay 50 4
xs_wait_pixel "$WID" "${THUMB_AT_TOP[@]}" "$THUMB_COLOUR" $SLOW || fail "the page never came back to the top"

xs_click "$WID" "${QUIT_BUTTON[@]}"
# The leak check at exit takes a while too.
if ! xs_retry 300 eval '! xs_alive "$PID"'; then
    fatal "the program did not end after the quit button"
fi
wait "$PID"
RC=$?
mv "$WORK/memcheck.$PID.log" "$WORK/memcheck.log" 2>/dev/null

echo "--- memcheck summary ---"
grep -E "in use at exit|total heap usage|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:|ERROR SUMMARY" \
    "$WORK/memcheck.log" | sed 's/^==[0-9]*== *//'
case $RC in
    0) ;;
    99) fail "memcheck reported errors or definite leaks (exit code 99)" ;;
    *) fail "the program ended with exit code $RC" ;;
esac
grep -q "ERROR SUMMARY: 0 errors" "$WORK/memcheck.log" || fail "the error summary is not 0 errors"
if grep -q "definitely lost: [1-9]" "$WORK/memcheck.log"; then fail "memory definitely lost"; fi

if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed" >&2
    exit 1
fi
echo "ok: clean under memcheck"
