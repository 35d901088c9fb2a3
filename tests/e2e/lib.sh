# Shared by the end-to-end tests: each test script is run by CTest as
#   bash <test>.sh /path/to/InfoFile
# and sources this file. It starts the real program under a private X
# session, records its music to a file, and collects failures so that one
# run reports every broken check, not only the first.
set -uo pipefail

E2E_PROGRAM=$(realpath "${1:?usage: $0 /path/to/InfoFile}")
E2E_BIN_DIR=$(dirname "$E2E_PROGRAM")
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-e2e.XXXXXX")
E2E_FAILURES=0
PROGRAM_PID=""
PROGRAM_RC=""
WID=""

# Window coordinates of what the tests touch.
STRIP_POINT=(10 10)          # a pixel of the title strip away from the caption
CAPTION_AREA=(100 2 600 28)  # x y w h: the caption, clear of the quit button
QUIT_POINT=(789 14)          # middle of the quit button
BACKGROUND_POINT=(170 80)    # plain background: no control, no hint
FRAME_AREA=(202 129 544 423) # inside the content frame, where the pages show
LINK_POINT=(772 620)         # middle of the visible part of the link hot spot
ACTIVE_STRIP=FEB453
INACTIVE_STRIP=FDA039
ACTIVE_CAPTION=FFFFFF
INACTIVE_CAPTION=FFDCAE

pass() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
}
# A failure the rest of the test cannot go on from.
fatal() {
    echo "FAIL: $*" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
    exit 1
}
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

e2e_cleanup() {
    local status=$?
    if [[ -n $PROGRAM_PID ]] && xs_alive "$PROGRAM_PID"; then
        xs_stop_pid "$PROGRAM_PID"
    fi
    xs_stop
    if ((status != 0 || E2E_FAILURES > 0)); then
        echo "--- program output ---" >&2
        cat "$E2E_WORK/program.log" 2>/dev/null >&2
        echo "screenshots and logs kept in $E2E_WORK" >&2
    else
        rm -rf "$E2E_WORK"
    fi
}
trap e2e_cleanup EXIT

e2e_done() {
    if ((E2E_FAILURES > 0)); then
        echo "$E2E_FAILURES check(s) failed" >&2
        exit 1
    fi
    exit 0
}

# CTest reports exit code 77 as skipped: say plainly what is missing.
e2e_require_tools() {
    local missing=() t
    for t in "$@"; do command -v "$t" >/dev/null || missing+=("$t"); done
    if ((${#missing[@]} > 0)); then
        echo "SKIP: missing ${missing[*]} (bash scripts/install-deps.sh installs them)"
        exit 77
    fi
}

# An optional WxHxD sets the screen's size.
e2e_start_x() {
    e2e_require_tools Xvfb openbox xdotool xprop xwininfo import convert compare
    xs_start "$@" || fatal "cannot start a virtual X display"
}

# e2e_use_library LIBRARY: from now on the program runs from a folder of
# its own, beside LIBRARY as its libfmod.so (a stand-in that writes down
# its calls, say) instead of the built one.
e2e_use_library() {
    E2E_BIN_DIR=$E2E_WORK/bin
    mkdir -p "$E2E_BIN_DIR"
    cp "$E2E_PROGRAM" "$E2E_BIN_DIR/InfoFile"
    cp "$1" "$E2E_BIN_DIR/libfmod.so"
}

# Starts InfoFile from its own folder (where its sound library and music
# are) with the music going to $E2E_WORK/music.f32, and waits for its window.
# Extra arguments are VAR=value pairs for the program's environment.
# $E2E_START, when set, is what starts it instead (a folder's own starter).
# The log keeps every start of a test, so a failure late in one still shows
# what an earlier window said as it went.
e2e_launch() {
    echo "--- InfoFile $*" >>"$E2E_WORK/program.log"
    (cd "$E2E_BIN_DIR" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" "$@" "${E2E_START:-./InfoFile}") \
        >>"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    WID=$(xs_wait_window InfoFile 30 "$PROGRAM_PID") || {
        e2e_stacks
        fatal "no InfoFile window appeared: the program ended first, or 30 s passed"
    }
}

# Where each of the program's threads is, into the program's log, when it
# seems stuck (with gdb, where it is installed).
e2e_stacks() {
    [[ -n $PROGRAM_PID ]] && xs_alive "$PROGRAM_PID" && command -v gdb >/dev/null || return 0
    gdb -p "$PROGRAM_PID" -batch -ex "thread apply all bt" >>"$E2E_WORK/program.log" 2>&1
}

# The window manager activates a new window on its own; wait for the strip to
# show it. The first frame already has the active strip's colour, so the
# activation itself is the caption turning white.
e2e_launch_active() {
    e2e_launch "$@"
    xs_retry 10 e2e_strip_shows active ||
        fatal "the title strip never showed the window active (strip last seen #$XS_LAST_PIXEL)"
}

# Waits for the program to end; PROGRAM_RC gets its exit code.
e2e_wait_exit() {
    local secs=${1:-20}
    if ! xs_retry "$secs" eval '! xs_alive "$PROGRAM_PID"'; then
        return 1
    fi
    wait "$PROGRAM_PID"
    PROGRAM_RC=$?
    return 0
}

e2e_shot() { xs_window_shot "$WID" "$E2E_WORK/$1.png" "${@:2}"; }

# Number of pixels of the caption area with exactly this colour.
e2e_caption_pixels() {
    e2e_shot caption "${CAPTION_AREA[@]}"
    xs_count_colour "$E2E_WORK/caption.png" "$1"
}

# True when the strip and the caption both show the given state. The
# caption is smoothed, so the edges of white letters on the active strip
# may hit the inactive caption colour; white, though, is only ever the
# active caption.
e2e_strip_shows() {
    if [[ $1 == active ]]; then
        xs_pixel_is "$WID" "${STRIP_POINT[@]}" "$ACTIVE_STRIP" &&
            (($(e2e_caption_pixels "$ACTIVE_CAPTION") > 20))
    else
        xs_pixel_is "$WID" "${STRIP_POINT[@]}" "$INACTIVE_STRIP" &&
            (($(e2e_caption_pixels "$INACTIVE_CAPTION") > 20)) &&
            (($(e2e_caption_pixels "$ACTIVE_CAPTION") == 0))
    fi
}

# Peak of the absolute float32 sample values in a file, e.g. 0.4471.
e2e_peak() {
    od -An -v -f "$1" | awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } }
                             END { printf "%.4f\n", m + 0 }'
}
