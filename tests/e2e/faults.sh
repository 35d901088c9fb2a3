# The faults found by trying the program as a careless user and as an
# attacker would, one row each: how the program must end (its exit code) and
# whether a window (the main window, or the error box) shows on the way.
# Every row runs a private copy of the program in a fresh X session of its
# own, so a row that kills the server or leaves a window behind cannot
# spoil the next.
#
#   bash faults.sh InfoFile recording-libfmod.so decoy-libfmod.so hide_file.so
#
# The recording library writes down each call it gets; the decoy ends any
# process that loads it with code 97; hide_file.so, preloaded, makes the
# file named by $HIDE_FILE look missing.
source "$(dirname "$0")/lib.sh"
recording_library=$(realpath "${2:?usage: $0 InfoFile recording-libfmod.so decoy-libfmod.so hide_file.so}")
decoy_library=$(realpath "${3:?}")
hide_file=$(realpath "${4:?}")
wayland_peer=$(realpath "$(dirname "$0")/../environment/wayland_peer.py")
real_library=$E2E_BIN_DIR/libfmod.so
e2e_require_tools Xvfb openbox xdotool xprop xwininfo import convert compare fc-list prlimit dpkg python3 unshare ldconfig

# name | expected exit code | a window shows
FAULTS=(
    "library cut to 1 KB|0|no"
    "library cut to 4 KB|0|no"
    "library cut to 8 KB|0|no"
    "library in the current folder, LD_LIBRARY_PATH with an empty first entry|0|no"
    "library in the current folder, LD_LIBRARY_PATH with an empty last entry|0|no"
    "another library first on LD_LIBRARY_PATH|0|yes"
    "argv[0] naming a folder that holds another library|0|no"
    "stderr a pipe nobody reads, no sound output|0|no"
    "stderr a pipe nobody reads, no music|0|yes"
    "16-bit display|0|yes"
    "8-bit display|0|yes"
    "SIGHUP|0|yes"
    "X server gone|0|yes"
    "error box, then SIGTERM|0|yes"
    "error box, then SIGKILL|137|yes"
    "DISPLAY naming a display nobody serves|0|no"
    "the competitions page hidden while its down arrow is held|0|yes"
    "a 640 x 480 screen|0|yes"
    "a 1024 x 600 screen|0|yes"
    "JPEG decoder cut to 1 KB first on LD_LIBRARY_PATH|0|yes"
    "JPEG decoder cut to 4 KB first on LD_LIBRARY_PATH|0|yes"
    "JPEG decoder cut to 8 KB first on LD_LIBRARY_PATH|0|yes"
    "JPEG decoder cut to 64 KB first on LD_LIBRARY_PATH|0|yes"
    "JPEG decoder cut to 300 KB first on LD_LIBRARY_PATH|0|yes"
    "WAYLAND_DISPLAY naming the X server's socket, no DISPLAY|0|no"
    "WAYLAND_DISPLAY naming the X server's socket inside XDG_RUNTIME_DIR, Wayland asked for|0|no"
    "no font cache yet, a run with 6 file descriptors, then a normal run|0|yes"
    "no font cache yet, a run with 7 file descriptors, then a normal run|0|yes"
    "no font cache yet, a run in 60 MB of address space, then a normal run|0|yes"
    "font caches left empty by another program's starved run (fc-list with 4 file descriptors)|0|yes"
    "another window activated while the down arrow is held|0|yes"
    "error box, then X server gone|0|yes"
    "WAYLAND_DISPLAY naming a peer that says a byte every 9 s, an X display there too|0|yes"
    "the JPEG decoder moved to a folder only the loader's cache names|0|yes"
    "error box, the sound output stuck on a pipe nobody reads, then SIGTERM|0|yes"
    "the window up, the sound output stuck on a pipe nobody reads, then SIGTERM|0|yes"
    "the brochure pack at the program's end damaged: its reason in the error box, then SIGTERM|0|yes"
)

BIN=$E2E_WORK/bin     # the program's folder
HERE=$E2E_WORK/here   # the folder it is started from
PLANT=$E2E_WORK/plant # somewhere else that holds a library
CALLS=$E2E_WORK/calls.log
STDERR=$E2E_WORK/program.log

# A fresh program folder with the program, its music and the library given.
program_folder() {
    rm -rf "$BIN" "$HERE" "$PLANT" "$CALLS"
    mkdir -p "$BIN" "$HERE" "$PLANT"
    cp "$E2E_PROGRAM" "$BIN/InfoFile"
    cp "$E2E_BIN_DIR/invkp3.it" "$BIN/"
    if [[ -n ${1:-} ]]; then cp "$1" "$BIN/libfmod.so"; fi
}

# Starts the program from $HERE; arguments are VAR=value pairs. $ARGV0, when
# set, is what the program is told its name is; $STDERR_FD, when set, is the
# descriptor its standard error goes to. SIGPIPE is put back to its default
# for it, in case whoever runs the tests ignores it.
launch() {
    local name=${ARGV0:-$BIN/InfoFile}
    (
        cd "$HERE" || exit 1
        if [[ -n ${STDERR_FD:-} ]]; then exec 2>&"$STDERR_FD"; else exec 2>"$STDERR"; fi
        exec -a "$name" env --default-signal=PIPE SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" \
            FAKE_SOUND_LOG="$CALLS" "$@" "$BIN/InfoFile"
    ) >/dev/null &
    PROGRAM_PID=$!
}

window_gone() { ! xs_window_showing; }

# Sets SHOWN to yes once a window shows, to no when the program ends first or
# 15 s pass.
watch_for_window() {
    local end=$(($(date +%s) + 15))
    SHOWN=no
    while (($(date +%s) < end)); do
        if xs_window_showing; then
            SHOWN=yes
            return
        fi
        xs_alive "$PROGRAM_PID" || return
        sleep 0.1
    done
}

LOST="the connection to the display was lost"

calls_end_with_shutdown() {
    [[ $(tail -n 2 "$CALLS" 2>/dev/null) == $'FMUSIC_FreeSong(song)\nFSOUND_Close' ]]
}

# One function per row, in the table's order. Each starts the program and
# does what the row does to it; the harness then waits for the end.
cut_library() {
    program_folder
    head -c "$1" "$real_library" >"$BIN/libfmod.so"
    launch
    watch_for_window
}
row_1() { cut_library 1024; }
row_2() { cut_library 4096; }
row_3() { cut_library 8192; }

planted_here() {
    program_folder # no library beside the program: only the decoy could be found
    cp "$decoy_library" "$HERE/libfmod.so"
    launch LD_LIBRARY_PATH="$1"
    watch_for_window
}
row_4() { planted_here ":$PLANT"; }
row_5() { planted_here "$PLANT:"; }

row_6() {
    program_folder "$recording_library"
    cp "$decoy_library" "$PLANT/libfmod.so"
    launch LD_LIBRARY_PATH="$PLANT"
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}

row_7() {
    program_folder
    cp "$decoy_library" "$PLANT/libfmod.so"
    ARGV0=$PLANT/InfoFile launch
    watch_for_window
}

# Standard error is the write end of a pipe whose reader has already gone.
launch_with_dead_stderr() {
    local dead
    exec {dead}> >(exit 0)
    wait $! 2>/dev/null || sleep 0.5
    STDERR_FD=$dead launch "$@"
    exec {dead}>&-
}
row_8() {
    program_folder "$real_library"
    launch_with_dead_stderr SDL_AUDIODRIVER=nonexistent
    watch_for_window
}
row_9() {
    program_folder "$real_library"
    rm "$BIN/invkp3.it"
    launch_with_dead_stderr
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}

# The drawing itself on these displays is judged by depth.sh.
at_depth() {
    program_folder "$real_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}
row_10() { at_depth; }
row_11() { at_depth; }

row_12() {
    program_folder "$recording_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] && kill -HUP "$PROGRAM_PID"
}

row_13() {
    program_folder "$recording_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] && kill -KILL "$XS_XVFB_PID"
}

# The box comes while the music plays (it starts before the window is
# built); a signal at any moment of it ends the program.
error_box() {
    program_folder "$recording_library"
    launch LD_PRELOAD="$hide_file" HIDE_FILE=sserife.fon
    watch_for_window
    [[ $SHOWN == yes ]] && kill "-$1" "$PROGRAM_PID"
}
row_14() { error_box TERM; }
row_15() { error_box KILL; }

# The pack's trailer says it is a terabyte long: the box tells why the
# brochure cannot be shown, with the sound output open and no music.
row_37() {
    program_folder "$recording_library"
    truncate -s -8 "$BIN/InfoFile"
    printf '\377\377\377\377\377\000\000\000' >>"$BIN/InfoFile"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}

# A display number with no server behind it (this session's own, plus a
# hundred, which nothing here starts).
unserved_display() { echo ":$((${DISPLAY#:} + 100))"; }
row_16() {
    program_folder "$real_library"
    launch DISPLAY="$(unserved_display)"
    watch_for_window
}

# Space clicks the schedule button, which kept the focus after a press
# dragged off it, while the competitions page's down arrow is held: the page
# hides with the arrow pressed. The bar once went on stepping after the
# release, to the page's end, and could ignore its next press; the row's own
# checks judge that.
CONCURSOS_POINT=(75 462) PROGRAMA_POINT=(75 355) DOWN_ARROW_POINT=(737 543)
frame_shot() { xs_window_shot "$WID" "$E2E_WORK/$1.png" "${FRAME_AREA[@]}"; }
# The frame as it is once two pictures of it in a row agree, as NAME.png.
frame_settled() {
    local name=$1
    settled_once() {
        frame_shot "$name.next" || return 1
        if [[ -f $E2E_WORK/$name.png ]] && xs_same_image "$E2E_WORK/$name.png" "$E2E_WORK/$name.next.png"; then
            return 0
        fi
        mv "$E2E_WORK/$name.next.png" "$E2E_WORK/$name.png"
        return 1
    }
    rm -f "$E2E_WORK/$name.png"
    xs_retry 10 settled_once
}
frame_differs_from() {
    frame_shot now
    ! xs_same_image "$E2E_WORK/$1.png" "$E2E_WORK/now.png"
}
# Lets the program's own clock run on for a while, the pointer over the
# background: the link's hint shows only after the pointer rested on it for
# half a second of the program's time, and goes once it leaves. A timer
# that should have stopped would have fired meanwhile.
HINT_BACKGROUND=FFFFE1
hint_pixels() {
    xs_window_shot "$WID" "$E2E_WORK/hint.png"
    xs_count_colour "$E2E_WORK/hint.png" "$HINT_BACKGROUND"
}
program_time_passes() {
    xs_move "$WID" "${LINK_POINT[@]}"
    xs_retry 10 eval '(($(hint_pixels) > 100))' || return 1
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    xs_retry 10 eval '(($(hint_pixels) == 0))'
}
row_17() {
    program_folder "$real_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] || return
    WID=$(xs_wait_window InfoFile 10 "$PROGRAM_PID") || return
    xs_retry 10 e2e_strip_shows active || return
    xs_click "$WID" "${CONCURSOS_POINT[@]}"
    xs_move "$WID" "${PROGRAMA_POINT[@]}" && xdotool mousedown 1
    xs_move "$WID" "${BACKGROUND_POINT[@]}" && xdotool mouseup 1
    xs_move "$WID" "${DOWN_ARROW_POINT[@]}" && xdotool mousedown 1
    xdotool key space
    xdotool mouseup 1
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    program_time_passes || echo "the link's hint never came and went" >>"$E2E_WORK/row17.notes"
    xs_click "$WID" "${CONCURSOS_POINT[@]}"
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    frame_settled reopened
    xdotool key End
    xs_retry 10 frame_differs_from reopened
    frame_settled at-the-end
    xdotool key Home
    xs_retry 10 frame_differs_from at-the-end
    frame_settled arrow-before
    # The arrow steps while it is held (a click alone does not): it is let
    # go once it has.
    xs_move "$WID" "${DOWN_ARROW_POINT[@]}" && xdotool mousedown 1
    xs_retry 10 frame_differs_from arrow-before
    xdotool mouseup 1
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    frame_settled arrow-pressed
    program_time_passes || echo "the link's hint never came and went" >>"$E2E_WORK/row17.notes"
    frame_settled arrow-later
    kill -TERM "$PROGRAM_PID"
}

# On a screen smaller than the window, the title strip and the quit button
# must stay on it: the window is borderless, so nothing else moves or closes
# it. SDL centred it on the whole screen, at (-81, -76) and (111, -16).
at_screen_size() {
    program_folder "$real_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] || return
    WID=$(xs_wait_window InfoFile 10 "$PROGRAM_PID") || return
    read -r PLACED_X PLACED_Y _ < <(xs_geometry "$WID")
    kill -TERM "$PROGRAM_PID"
}
row_18() { at_screen_size; }
row_19() { at_screen_size; }

# The JPEG decoder is loaded only while the background is decoded: a copy
# cut short, first on LD_LIBRARY_PATH, ended the program with SIGBUS inside
# the loader. Now the error box names it; SIGTERM then closes the box.
real_jpeg=$(dpkg -L "libjpeg62-turbo:$(dpkg --print-architecture)" | grep -m1 '/libjpeg\.so\.62$')
cut_jpeg_decoder() {
    program_folder "$real_library"
    head -c "$1" "$real_jpeg" >"$PLANT/libjpeg.so.62"
    launch LD_LIBRARY_PATH="$PLANT"
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}
row_20() { cut_jpeg_decoder 1024; }
row_21() { cut_jpeg_decoder 4096; }
row_22() { cut_jpeg_decoder 8192; }
row_23() { cut_jpeg_decoder 65536; }
row_24() { cut_jpeg_decoder 307200; }

# A socket that is no Wayland compositor: SDL's Wayland start-up crashed on
# it (SIGSEGV). The program asks it on its own first and says there is no
# display to use.
x_socket() { echo "/tmp/.X11-unix/X${DISPLAY#:}"; }
row_25() {
    program_folder "$real_library"
    launch DISPLAY= WAYLAND_DISPLAY="$(x_socket)"
    watch_for_window
}
row_26() {
    program_folder "$real_library"
    launch DISPLAY= XDG_RUNTIME_DIR=/tmp/.X11-unix WAYLAND_DISPLAY="X${DISPLAY#:}" SDL_VIDEODRIVER=wayland
    watch_for_window
}

# A run starved of file descriptors or memory, with no font cache yet, made
# fontconfig write caches saying the font folders were empty, and every
# later run then found no window font. The font configuration here is a
# private one with a cache folder of its own, so the machine's caches are
# never at stake; the row's verdict is the normal run's.
FONTS_CONF=$E2E_WORK/fonts.conf
private_fonts_conf() {
    rm -rf "$E2E_WORK/font-cache"
    printf '<?xml version="1.0"?>\n<fontconfig><dir>/usr/share/fonts</dir><cachedir>%s</cachedir></fontconfig>\n' \
        "$E2E_WORK/font-cache" >"$FONTS_CONF"
}
# Runs a command with only standard input, output and error open: a limit
# of a few descriptors means what it says only when nothing else was
# inherited (a test runner's own descriptors would take every one).
ONLY_STANDARD_FDS=(python3 -c 'import os, sys; os.closerange(3, 65536); os.execvp(sys.argv[1], sys.argv[1:])')
starved_then_normal() {
    private_fonts_conf
    program_folder "$real_library"
    launch FONTCONFIG_FILE="$FONTS_CONF" "${ONLY_STANDARD_FDS[@]}" prlimit "$1"
    e2e_wait_exit 20 || { kill -TERM "$PROGRAM_PID"; e2e_wait_exit 10; }
    launch FONTCONFIG_FILE="$FONTS_CONF"
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}
row_27() { starved_then_normal --nofile=6:6; }
row_28() { starved_then_normal --nofile=7:7; }
row_29() { starved_then_normal --as=$((60 << 20)); }
# The same caches, written every time: fontconfig's own lister starved.
row_30() {
    private_fonts_conf
    program_folder "$real_library"
    FONTCONFIG_FILE="$FONTS_CONF" "${ONLY_STANDARD_FDS[@]}" prlimit --nofile=4:4 fc-list >/dev/null 2>&1
    if [[ -n $(FONTCONFIG_FILE="$FONTS_CONF" fc-list "DejaVu Sans") ]]; then
        fail "$what: the starved fc-list left good caches: the row proves nothing"
    fi
    launch FONTCONFIG_FILE="$FONTS_CONF"
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}

# Another window takes the focus while the competitions page's down arrow
# is held: the press ends there, as a desktop's own controls stop, instead
# of the page stepping on to its end.
row_31() {
    program_folder "$real_library"
    launch
    watch_for_window
    [[ $SHOWN == yes ]] || return
    WID=$(xs_wait_window InfoFile 10 "$PROGRAM_PID") || return
    xs_wait_pixel "$WID" "${STRIP_POINT[@]}" "$ACTIVE_STRIP" 10 || return
    xs_click "$WID" "${CONCURSOS_POINT[@]}"
    xs_move "$WID" "${DOWN_ARROW_POINT[@]}" && xdotool mousedown 1
    xmessage -geometry +0+0 "another window" &
    local other=$!
    # Deactivated: the strip shows it; then time for any stepping to show.
    xs_wait_pixel "$WID" "${STRIP_POINT[@]}" "$INACTIVE_STRIP" 10
    frame_shot deactivated
    sleep 1
    frame_shot later
    xdotool mouseup 1
    kill "$other" 2>/dev/null
    wait "$other" 2>/dev/null
    kill -TERM "$PROGRAM_PID"
}

# SDL shows the box from a child process of its own, which inherits the
# handler for a lost display: the child found the loss, and the program
# waited for the child for ever.
row_32() {
    program_folder "$recording_library"
    launch LD_PRELOAD="$hide_file" HIDE_FILE=sserife.fon
    watch_for_window
    [[ $SHOWN == yes ]] || return
    BOX_PROCESSES=$(pgrep -P "$PROGRAM_PID")
    kill -KILL "$XS_XVFB_PID"
}
processes_gone() {
    local pid
    for pid in $BOX_PROCESSES; do
        xs_alive "$pid" && return 1
    done
    return 0
}

# Left free to choose, SDL takes the X display when it answers and never
# looks at Wayland: asking the socket there changes nothing, and a peer
# that trickles held the window back for more than a minute.
PEER_LOG=$E2E_WORK/peer.log
row_33() {
    program_folder "$real_library"
    rm -f "$PEER_LOG" "$E2E_WORK/wayland-9"
    python3 "$wayland_peer" trickle "$E2E_WORK/wayland-9" "$PEER_LOG" &
    PEER_PID=$!
    xs_retry 10 grep -qs listening "$PEER_LOG"
    launch XDG_RUNTIME_DIR="$E2E_WORK" WAYLAND_DISPLAY=wayland-9
    watch_for_window
    [[ $SHOWN == yes ]] && kill -TERM "$PROGRAM_PID"
}

# Another system's decoder lives where only the loader's cache says. In a
# mount namespace of the program's own, the system's copy is covered by an
# empty device and the cache is one rebuilt with a folder holding the
# decoder: the loader would find it there, and so must the program. It
# showed the error box "cannot load the JPEG decoder".
row_34() {
    program_folder "$real_library"
    local moved=$E2E_WORK/moved
    mkdir -p "$moved"
    cp "$real_jpeg" "$moved/libjpeg.so.62"
    printf 'include /etc/ld.so.conf\n%s\n' "$moved" >"$E2E_WORK/ld.so.conf"
    # -X and -i: nothing written but the new cache (no links, no
    # auxiliary cache of the machine's own).
    local script='mount --bind /dev/null "$1" && ldconfig -X -i -C "$2/ld.so.cache" -f "$2/ld.so.conf" &&
        mount --bind "$2/ld.so.cache" /etc/ld.so.cache && shift 2 && exec "$@"'
    launch unshare -m sh -c "$script" sh "$real_jpeg" "$E2E_WORK"
    watch_for_window
    [[ $SHOWN == yes ]] || return
    WID=$(xs_wait_window InfoFile 10 "$PROGRAM_PID") || return
    read -r _ _ SHOWN_WIDTH SHOWN_HEIGHT < <(xs_geometry "$WID")
    kill -TERM "$PROGRAM_PID"
}

# SDL's disk audio writes into a pipe whose reader never reads: once the
# pipe is full, SDL's mixing thread waits in write() for ever, and closing
# the output waits for that thread. With the error box up, the watcher's
# shutdown never came back from the close, and only SIGKILL ended the
# program.
AUDIO_PIPE=$E2E_WORK/audio.pipe
mixer_stuck() {
    local task
    for task in /proc/"$PROGRAM_PID"/task/*; do
        [[ $(cat "$task/wchan" 2>/dev/null) == *pipe_write ]] && return 0
    done
    return 1
}
stuck_output() {
    program_folder "$real_library"
    rm -f "$AUDIO_PIPE"
    mkfifo "$AUDIO_PIPE"
    # Opened for reading (and writing, so that this open does not wait) and
    # never read.
    exec {PIPE_HOLDER}<>"$AUDIO_PIPE"
    launch SDL_DISKAUDIOFILE="$AUDIO_PIPE" "$@"
    watch_for_window
    [[ $SHOWN == yes ]] || return
    xs_retry 10 mixer_stuck || fail "SDL's mixing thread never waited on the pipe"
    kill -TERM "$PROGRAM_PID"
}
row_35() { stuck_output LD_PRELOAD="$hide_file" HIDE_FILE=sserife.fon; }
row_36() { stuck_output; }

# What each row must also have shown, beyond its exit code and window.
extra_checks() {
    local row=$1 what=$2
    case $row in
        4 | 5 | 6 | 7)
            check "$what: the other library was never loaded" eval '! grep -q "decoy libfmod.so" "$STDERR"'
            ;;
    esac
    case $row in
        6) check "$what: the library beside the program was used" grep -qx 'FSOUND_Init(44100, 32, 2)' "$CALLS" ;;
        12 | 13 | 14 | 32) check "$what: the music was freed, then the output closed" calls_end_with_shutdown ;;
    esac
    case $row in
        32)
            check "$what: the box was a process of its own (got '$BOX_PROCESSES')" test -n "$BOX_PROCESSES"
            check "$what: none of the program's processes is left" xs_retry 5 processes_gone
            ;&
        13) check "$what: the loss was told once (got: $(grep -c "$LOST" "$STDERR"))" test "$(grep -c "$LOST" "$STDERR")" -eq 1 ;;
        14 | 15 | 35) check "$what: the error box went with the program" xs_retry 5 window_gone ;;
        37)
            check "$what: the error box went with the program" xs_retry 5 window_gone
            check "$what: the reason on stderr" \
                grep -q "^InfoFile: the brochure in InfoFile is damaged: its end says the pack has 1099511627775 bytes" "$STDERR"
            check "$what: no music was asked for, the output was closed" \
                test "$(cat "$CALLS" 2>/dev/null)" == $'FSOUND_GetVersion\nFSOUND_Init(44100, 32, 2)\nFSOUND_Close'
            ;;
        17)
            check "$what: the program's clock ran on (the link's hint came and went)" \
                test ! -s "$E2E_WORK/row17.notes"
            check "$what: the page did not run on to its end after the release" \
                eval '! xs_same_image "$E2E_WORK/reopened.png" "$E2E_WORK/at-the-end.png"'
            check "$what: the next press on the arrow scrolls" \
                eval '! xs_same_image "$E2E_WORK/arrow-before.png" "$E2E_WORK/arrow-pressed.png"'
            check "$what: nothing scrolls once the mouse is up" \
                xs_same_image "$E2E_WORK/arrow-pressed.png" "$E2E_WORK/arrow-later.png"
            ;;
        18) check "$what: the window at the top-left corner (got ${PLACED_X:-?}, ${PLACED_Y:-?})" \
                test "${PLACED_X:-}" == 0 -a "${PLACED_Y:-}" == 0 ;;
        19) check "$what: the window centred across, at the top (got ${PLACED_X:-?}, ${PLACED_Y:-?})" \
                test "${PLACED_X:-}" == 111 -a "${PLACED_Y:-}" == 0 ;;
        20 | 21 | 22 | 23 | 24)
            check "$what: the message names the decoder" \
                grep -q "cannot load the JPEG decoder $PLANT/libjpeg.so.62: cut short" "$STDERR"
            ;;
        25 | 26)
            check "$what: one line says the display cannot be reached" \
                test "$(grep -c "cannot reach the display.*WAYLAND_DISPLAY=" "$STDERR")" -eq 1
            ;;
        27 | 28 | 29 | 30)
            check "$what: no font missing in the normal run" eval '! grep -q "is not available" "$STDERR"'
            check "$what: fontconfig itself still finds the faces" \
                eval '[[ -n $(FONTCONFIG_FILE="$FONTS_CONF" fc-list "DejaVu Sans") ]]'
            ;;
        33)
            check "$what: the peer never saw the program" eval '! grep -q accepted "$PEER_LOG"'
            kill "$PEER_PID"
            wait "$PEER_PID" 2>/dev/null
            ;;
        34)
            check "$what: no message" eval '! grep -q "JPEG decoder" "$STDERR"'
            check "$what: the main window, not the error box (got ${SHOWN_WIDTH:-?} x ${SHOWN_HEIGHT:-?})" \
                test "${SHOWN_WIDTH:-}" == 802 -a "${SHOWN_HEIGHT:-}" == 633
            ;;
        35 | 36) exec {PIPE_HOLDER}<&- ;;
        31) check "$what: the page stands still once the window is inactive" \
                xs_same_image "$E2E_WORK/deactivated.png" "$E2E_WORK/later.png" ;;
        16) check "$what: the message names the display" grep -q "cannot reach the display.*DISPLAY=$(unserved_display)" "$STDERR" ;;
    esac
}

row=0
for entry in "${FAULTS[@]}"; do
    row=$((row + 1))
    IFS='|' read -r what want_rc want_window <<<"$entry"
    # FAULT_ROWS="18 19" runs only those rows, while working on them.
    [[ -z ${FAULT_ROWS:-} || " $FAULT_ROWS " == *" $row "* ]] || continue
    case $row in
        10) xs_start 1024x768x16 ;;
        11) xs_start 1024x768x8 ;;
        18) xs_start 640x480x24 ;;
        19) xs_start 1024x600x24 ;;
        *) xs_start ;;
    esac || fatal "$what: cannot start a virtual X display"
    "row_$row"
    if e2e_wait_exit 20; then
        check "$what: exit code $want_rc (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq "$want_rc"
    else
        fail "$what: still running 20 s later"
        xs_stop_pid "$PROGRAM_PID"
    fi
    PROGRAM_PID=
    check "$what: a window shows: $want_window (got $SHOWN)" test "$SHOWN" == "$want_window"
    extra_checks "$row" "$what"
    xs_stop
done

e2e_done
