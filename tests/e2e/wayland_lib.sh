# Shared by the end-to-end tests under Wayland: each runs the real program
# in a private headless sway session, with no video driver named, so the
# program itself has to find the compositor through WAYLAND_DISPLAY.
#
# The headless seat has no input devices of its own: wayvnc, attached on a
# Unix socket, gives it a virtual pointer and keyboard, driven by rfb.py.
# sway refuses to run as root, so as root it runs as nobody; root can still
# reach its sockets.
#
#   ws_start                  start sway and wayvnc; WS_SWAYMSG talks to sway
#   ws_launch [VAR=value...]  start InfoFile (music to $E2E_WORK/music.f32) and wait for its window
#   ws_geometry [PID]         "X Y W H" of a program's window (InfoFile's by default)
#   ws_window_field FIELD [PID]
#                             one property of its node in sway's tree (e.g. type, name)
#   ws_input STEP...          pointer and keyboard steps, in output coordinates (see rfb.py)
#   ws_click X Y [PID]        move to a point in window coordinates, then press and release
#   ws_shot FILE X Y W H [PID]
#                             PNG of a rectangle in window coordinates, pointer out of the way
#   ws_pixel_is X Y RRGGBB    succeed when a window pixel has that colour (seen: XS_LAST_PIXEL)
#   ws_strip_shows active|inactive
#                             the title strip and caption show that activation state
E2E_WAYLAND_DIR=$(dirname "${BASH_SOURCE[0]}")
source "$E2E_WAYLAND_DIR/lib.sh"

# Debian's own interpreter when there is one: a version manager's shim in
# PATH can take seconds to start on a loaded machine. -S: no site packages.
WS_PYTHON=(python3 -S)
[[ -x /usr/bin/python3 ]] && WS_PYTHON=(/usr/bin/python3 -S)
OUTPUT_SIZE=(1280 1024)
AWAY_POINT=(1279 1023) # the output's last pixel: the pointer is parked there for screenshots
WS_DIR=""
WS_SWAY_PID=""
WS_VNC_PID=""
WS_SWAYMSG=()
# The app_id the program's window has: its menu entry's StartupWMClass,
# which is the brochure's id, for the desktop to match the two.
WS_APP_ID=$(sed -n 's/^StartupWMClass=//p' "${INFOFILE_DESKTOP_FILE:-/nonexistent}" 2>/dev/null)

ws_cleanup() {
    local status=$?
    if [[ -n $PROGRAM_PID ]] && xs_alive "$PROGRAM_PID"; then
        xs_stop_pid "$PROGRAM_PID"
    fi
    # The compositor's and the VNC server's logs stay with the screenshots.
    if ((status != 0 || E2E_FAILURES > 0)) && [[ -n $WS_DIR ]]; then
        cp "$WS_DIR"/*.log "$E2E_WORK/" 2>/dev/null
    fi
    ws_stop
    (exit "$status")
    e2e_cleanup
}
trap ws_cleanup EXIT

ws_start() {
    e2e_require_tools sway swaymsg wayvnc grim setpriv python3 convert compare
    [[ -n $WS_APP_ID ]] || fatal "no StartupWMClass in the menu entry INFOFILE_DESKTOP_FILE=${INFOFILE_DESKTOP_FILE-}"
    # Both sway (as nobody) and root reach what is in here.
    WS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/waysession.XXXXXX") || fatal "cannot make a session folder"
    chmod 0755 "$WS_DIR"
    mkdir -m 0700 "$WS_DIR/runtime"
    cat >"$WS_DIR/sway.conf" <<CONF
xwayland disable
output * resolution ${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]} position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
# Only a floating window can be moved; a tiled one would fill the output.
# Only the program's own app_id floats.
for_window [app_id="$WS_APP_ID"] floating enable
CONF
    chmod 0644 "$WS_DIR/sway.conf"

    local as_user=()
    if (($(id -u) == 0)); then
        chown 65534:65534 "$WS_DIR/runtime"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$WS_DIR" XDG_RUNTIME_DIR="$WS_DIR/runtime" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        "${as_user[@]}" sway -c "$WS_DIR/sway.conf" >"$WS_DIR/sway.log" 2>&1 &
    WS_SWAY_PID=$!

    local ipc="" display="" tries f
    for ((tries = 0; tries < 200; tries++)); do
        xs_alive "$WS_SWAY_PID" || break
        for f in "$WS_DIR"/runtime/sway-ipc.*.sock; do [[ -S $f ]] && ipc=$f; done
        for f in "$WS_DIR"/runtime/wayland-*; do [[ -S $f ]] && display=${f##*/}; done
        if [[ -n $ipc && -n $display ]] && swaymsg -s "$ipc" -t get_version >/dev/null 2>&1; then break; fi
        sleep 0.05
    done
    if [[ -z $ipc || -z $display ]] || ! swaymsg -s "$ipc" -t get_version >/dev/null 2>&1; then
        cat "$WS_DIR/sway.log" >&2
        fatal "cannot start a headless sway session"
    fi
    export XDG_RUNTIME_DIR=$WS_DIR/runtime WAYLAND_DISPLAY=$display
    unset DISPLAY
    WS_SWAYMSG=(swaymsg -s "$ipc")

    # wayvnc does not ignore SIGPIPE: one client leaving at the wrong moment
    # would end it.
    (trap '' PIPE && exec wayvnc -u "$WS_DIR/vnc.sock") >"$WS_DIR/wayvnc.log" 2>&1 &
    WS_VNC_PID=$!
    for ((tries = 0; tries < 200; tries++)); do
        [[ -S $WS_DIR/vnc.sock ]] && ws_input move "${AWAY_POINT[@]}" 2>/dev/null && return 0
        xs_alive "$WS_VNC_PID" || break
        sleep 0.05
    done
    cat "$WS_DIR/wayvnc.log" >&2
    fatal "wayvnc did not start on the sway session"
}

ws_stop() {
    xs_stop_pid "$WS_VNC_PID"
    xs_stop_pid "$WS_SWAY_PID"
    WS_VNC_PID=""
    WS_SWAY_PID=""
    [[ -n $WS_DIR ]] && rm -rf "$WS_DIR"
    WS_DIR=""
    return 0
}

ws_input() { "${WS_PYTHON[@]}" "$E2E_WAYLAND_DIR/rfb.py" "$WS_DIR/vnc.sock" "$@"; }

# Prints FIELD of the node of process PID in sway's tree: a JSON value as
# text, or x y w h for the rectangles (rect, window_rect, deco_rect).
ws_window_field() {
    local field=$1 pid=${2:-$PROGRAM_PID}
    "${WS_SWAYMSG[@]}" -r -t get_tree | "${WS_PYTHON[@]}" -c '
import json, sys
field, pid = sys.argv[1], int(sys.argv[2])
def find(node):
    if node.get("pid") == pid:
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find(child)
        if found:
            return found
node = find(json.load(sys.stdin))
if node is None:
    sys.exit(1)
value = node.get(field)
if isinstance(value, dict) and "width" in value:
    print(value["x"], value["y"], value["width"], value["height"])
elif isinstance(value, str):
    print(value)
else:
    print(json.dumps(value))
' "$field" "$pid"
}

ws_geometry() { ws_window_field rect "${1:-$PROGRAM_PID}"; }

# Starts InfoFile from its folder like e2e_launch, naming no video driver,
# and waits for sway to map a window of that process.
ws_launch() {
    (cd "$E2E_BIN_DIR" && exec env -u SDL_VIDEODRIVER -u DISPLAY SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" "$@" ./InfoFile) >"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    ws_wait_window "$PROGRAM_PID" || fatal "no InfoFile window appeared: the program ended first, or 30 s passed"
}

# A window is there once it has its full size.
ws_wait_window() {
    local pid=$1
    mapped() {
        xs_alive "$pid" || return 2
        local x y w h
        read -r x y w h < <(ws_geometry "$pid") && ((w > 0 && h > 0))
    }
    xs_retry 30 eval 'mapped; (($? != 1))' && xs_alive "$pid"
}

ws_click() {
    local wx wy w h
    read -r wx wy w h < <(ws_geometry "${3:-$PROGRAM_PID}") || return 1
    # Time between the steps, as a hand would leave: the program hears of
    # the pointer before the button, and the button before its release.
    ws_input move $((wx + $1)) $((wy + $2)) sleep 0.1 down sleep 0.1 up
}

ws_shot() {
    local file=$1 wx wy w h
    read -r wx wy w h < <(ws_geometry "${7:-$PROGRAM_PID}") || return 1
    ws_input move "${AWAY_POINT[@]}" || return 1
    grim -g "$((wx + $2)),$((wy + $3)) $4x$5" "$file"
}

ws_pixel_is() {
    local file
    file=$(mktemp "${TMPDIR:-/tmp}/ws_pixel.XXXXXX.png")
    ws_shot "$file" "$1" "$2" 1 1
    XS_LAST_PIXEL=$(xs_pixel "$file" 0 0)
    rm -f "$file"
    [[ $XS_LAST_PIXEL == "$3" ]]
}

ws_caption_pixels() {
    ws_shot "$E2E_WORK/caption.png" "${CAPTION_AREA[@]}"
    xs_count_colour "$E2E_WORK/caption.png" "$1"
}

# As e2e_strip_shows: white is only ever the active caption.
ws_strip_shows() {
    if [[ $1 == active ]]; then
        ws_pixel_is "${STRIP_POINT[@]}" "$ACTIVE_STRIP" &&
            (($(ws_caption_pixels "$ACTIVE_CAPTION") > 20))
    else
        ws_pixel_is "${STRIP_POINT[@]}" "$INACTIVE_STRIP" &&
            (($(ws_caption_pixels "$INACTIVE_CAPTION") > 20)) &&
            (($(ws_caption_pixels "$ACTIVE_CAPTION") == 0))
    fi
}
