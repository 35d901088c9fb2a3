# A private X session for machines without a display: Xvfb with openbox as
# the window manager (without one, focus does not follow clicks and nothing
# is ever activated), plus the few questions the run script and the
# end-to-end tests ask of it. Source this file; it sets no shell options and
# works with or without set -e.
#
#   xs_start [WxHxD]              start Xvfb + openbox on the first free display from :90
#                                 and export DISPLAY; XS_DIR holds their logs
#   xs_stop                       stop exactly the two processes xs_start started
#   xs_wait_window NAME [SECS [PID]]
#                                 print the id of the first mapped window titled NAME; fails
#                                 when none shows up in time (20 s) or process PID ends first
#   xs_geometry ID                print "X Y W H" of a window, in screen pixels
#   xs_window_shot ID FILE [X Y W H]
#                                 PNG of a window, or of a rectangle in window coordinates
#   xs_pixel FILE X Y             print a pixel of a PNG as RRGGBB
#   xs_count_colour FILE RRGGBB   print how many pixels of a PNG have exactly that colour
#   xs_count_dark FILE [PERCENT]  print how many pixels are darker than PERCENT grey (25)
#   xs_same_image A B             succeed when two PNGs are pixel for pixel equal
#   xs_move ID X Y                move the pointer to a point in window coordinates
#   xs_click ID X Y [BUTTON]      move there, then press and release (left by default)
#   xs_retry SECS CMD...          run CMD every 0.1 s until it succeeds or SECS pass
#   xs_pixel_is ID X Y RRGGBB     succeed when a window pixel has that colour (seen: XS_LAST_PIXEL)
#   xs_wait_pixel ID X Y RRGGBB [SECS]
#                                 wait until a window pixel has that colour (10 s)
#   xs_alive PID, xs_stop_pid PID is a process still running; end one of our own

XS_FIRST_DISPLAY=${XS_FIRST_DISPLAY:-90}
XS_DIR=""
XS_XVFB_PID=""
XS_WM_PID=""

xs_log() { echo "xsession: $*" >&2; }

# True while the process is alive and not a zombie waiting to be reaped.
xs_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The state letter follows the command name, which may hold anything but ends at the last ')'.
    stat=${stat##*) }
    [[ $stat != Z* && $stat != X* ]]
}

xs_start() {
    local screen=${1:-1280x1024x24}
    local n tries cmd
    for cmd in Xvfb openbox xdotool xprop xwininfo import convert compare; do
        command -v "$cmd" >/dev/null || { xs_log "missing tool: $cmd"; return 1; }
    done
    XS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX") || return 1

    # Other people's servers may hold any display number, and another of our
    # own sessions may be starting at the same moment: Xvfb's lock file
    # decides who gets a number, so on a clash just try the next one.
    for ((n = XS_FIRST_DISPLAY; n < XS_FIRST_DISPLAY + 100; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >"$XS_DIR/xvfb.log" 2>&1 &
        XS_XVFB_PID=$!
        # Ready once it answers, and it is ours once the lock holds our process id.
        for ((tries = 0; tries < 200; tries++)); do
            xs_alive "$XS_XVFB_PID" || break
            if [[ $(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock") == "$XS_XVFB_PID" ]] &&
                xprop -display ":$n" -root >/dev/null 2>&1; then
                break 2
            fi
            sleep 0.05
        done
        xs_stop_pid "$XS_XVFB_PID"
        XS_XVFB_PID=""
    done
    if [[ -z $XS_XVFB_PID ]]; then
        xs_log "could not start Xvfb on any display from :$XS_FIRST_DISPLAY (see $XS_DIR/xvfb.log)"
        return 1
    fi
    export DISPLAY=":$n"

    openbox --sm-disable >"$XS_DIR/openbox.log" 2>&1 &
    XS_WM_PID=$!
    xs_wm_manages && return 0
    xs_log "openbox did not start on $DISPLAY (see $XS_DIR/openbox.log)"
    cat "$XS_DIR/openbox.log" >&2
    xs_stop
    return 1
}

# The window manager is ready once it manages a window. Having announced
# itself on the root window is not enough: openbox takes over the map
# requests before it reads them, and one that comes in the meantime is lost,
# leaving that window unmapped for good (a program then waits forever in its
# call to show it). So a probe window is shown, again if its request was
# lost, until openbox frames it.
xs_wm_manages() {
    local tries probe attempt
    for ((tries = 0; tries < 200; tries++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        xs_alive "$XS_WM_PID" || return 1
        sleep 0.05
    done
    ((tries < 200)) || return 1
    for ((attempt = 0; attempt < 10; attempt++)); do
        xmessage -title xs-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
        probe=$!
        for ((tries = 0; tries < 40; tries++)); do
            xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id # 0x' && break
            xs_alive "$XS_WM_PID" && xs_alive "$probe" || break
            sleep 0.05
        done
        xs_stop_pid "$probe"
        ((tries < 40)) && xs_alive "$XS_WM_PID" && return 0
        xs_alive "$XS_WM_PID" || return 1
    done
    return 1
}

# Ends one of our own processes: politely first, then for good.
xs_stop_pid() {
    local pid=$1 i
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 40; i++)); do
        xs_alive "$pid" || break
        sleep 0.05
    done
    if xs_alive "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
}

xs_stop() {
    xs_stop_pid "$XS_WM_PID"
    xs_stop_pid "$XS_XVFB_PID"
    XS_WM_PID=""
    XS_XVFB_PID=""
    [[ -n $XS_DIR ]] && rm -rf "$XS_DIR"
    XS_DIR=""
    return 0
}

xs_wait_window() {
    local name=$1 secs=${2:-20} pid=${3:-} ids end
    end=$(($(date +%s%N) + secs * 1000000000))
    while (($(date +%s%N) < end)); do
        # xdotool's name match is a regular expression: match the whole title.
        ids=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null) || true
        if [[ -n $ids ]]; then
            echo "${ids%%$'\n'*}"
            return 0
        fi
        # A program that has already ended will not show a window any more.
        if [[ -n $pid ]] && ! xs_alive "$pid"; then return 1; fi
        sleep 0.1
    done
    return 1
}

# Whether a window titled InfoFile is on screen: the main window or the
# program's error box (which xdotool's search does not see).
xs_window_showing() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "InfoFile":/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

xs_geometry() {
    # A window that is gone gives nothing to read: fail, not an unset name.
    local X="" Y="" WIDTH="" HEIGHT="" WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
    [[ -n $X && -n $HEIGHT ]] || return 1
    echo "$X $Y $WIDTH $HEIGHT"
}

xs_window_shot() {
    local id=$1 file=$2 wx wy ww wh
    read -r wx wy ww wh < <(xs_geometry "$id") || return 1
    local x=${3:-0} y=${4:-0} w=${5:-$ww} h=${6:-$wh}
    # A crop of the root window rather than import -window: it sees exactly
    # what is on the screen, whoever drew it.
    import -silent -window root -crop "${w}x${h}+$((wx + x))+$((wy + y))" +repage "$file"
}

xs_pixel() {
    convert "$1" -format "%[hex:u.p{$2,$3}]" info:
}

xs_count_colour() {
    # Everything but the colour turns black, the colour white: the mean is the share.
    convert "$1" -alpha off -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

xs_count_dark() {
    local percent=${2:-25}
    convert "$1" -alpha off -colorspace gray -threshold "${percent}%" -negate \
        -format '%[fx:round(mean*w*h)]' info:
}

xs_same_image() {
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ $differing == 0 ]]
}

xs_move() {
    local wx wy ww wh
    read -r wx wy ww wh < <(xs_geometry "$1") || return 1
    xdotool mousemove --sync $((wx + $2)) $((wy + $3))
}

xs_click() {
    xs_move "$1" "$2" "$3" || return 1
    sleep 0.05
    xdotool click "${4:-1}"
}

xs_retry() {
    local secs=$1 end
    shift
    end=$(($(date +%s%N) + secs * 1000000000))
    until "$@"; do
        (($(date +%s%N) < end)) || return 1
        sleep 0.1
    done
}

xs_pixel_is() {
    local id=$1 x=$2 y=$3 want=$4 file
    file=$(mktemp "${TMPDIR:-/tmp}/xs_pixel.XXXXXX.png")
    xs_window_shot "$id" "$file" "$x" "$y" 1 1
    XS_LAST_PIXEL=$(xs_pixel "$file" 0 0)
    rm -f "$file"
    [[ $XS_LAST_PIXEL == "$want" ]]
}

xs_wait_pixel() {
    xs_retry "${5:-10}" xs_pixel_is "$1" "$2" "$3" "$4"
}
