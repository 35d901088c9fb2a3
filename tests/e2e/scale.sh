# On a desktop that says 192 dpi (Xft.dpi in the X resource database) the
# window is twice the size: every window pixel a square of 2 x 2 screen
# pixels, the same picture as at 1 x on every page and after scrolling from
# the keyboard; clicks land where their screen pixel lies, and a drag moves
# the window by exactly the screen pixels the pointer travels.
source "$(dirname "$0")/lib.sh"

e2e_require_tools xrdb
SCREEN_W=1920 SCREEN_H=1440
e2e_start_x "${SCREEN_W}x${SCREEN_H}x24"
printf 'Xft.dpi: 192\n' | xrdb -merge || fatal "cannot set Xft.dpi"

REST=(170 80)                # background: no control, no hint
EDGE=(60 438)                # top row of the competitions button, clear of the decorative panels
QUIT=(789 14)

# A step of the walk through the window, in window pixels at 1 x:
# "click X Y" or "key NAME...". After each, the pointer rests and a picture is taken.
STEPS=(
    "start:"
    "localizacion:click 75 158"
    "quetraer:click 75 255"
    "programa:click 75 355"
    "concursos:click ${EDGE[*]}"
    "concursos-31:key Next Next Next Down"
    "concursos-100:key End"
    "concursos-90:key Prior"
)

# Where a window pixel's square starts, plus one: inside it, not on its corner.
device() { echo $(($1 * SCALE + SCALE - 1)); }

do_step() { # action words...
    case ${1:-} in
        click) xs_click "$WID" "$(device "$2")" "$(device "$3")" ;;
        key) shift; xdotool key --delay 50 "$@" ;;
        "") ;;
    esac
    xs_move "$WID" "$(device "${REST[0]}")" "$(device "${REST[1]}")"
}

# A picture once the window has stopped changing.
settled_shot() { # file
    local previous="$E2E_WORK/previous.png" i
    e2e_shot previous
    for ((i = 0; i < 50; i++)); do
        sleep 0.1
        xs_window_shot "$WID" "$1"
        xs_same_image "$1" "$previous" && return 0
        cp "$1" "$previous"
    done
    return 1
}

quit_now() {
    xs_click "$WID" "$(device "${QUIT[0]}")" "$(device "${QUIT[1]}")"
    e2e_wait_exit 20 && [[ $PROGRAM_RC == 0 ]]
}

# --- 1 x, asked for by name although the desktop says 192 dpi
SCALE=1
e2e_launch_active INFOFILE_SCALE=1
read -r _ _ w h < <(xs_geometry "$WID")
check "INFOFILE_SCALE=1 wins over Xft.dpi: ${w}x${h}" test "$w $h" == "802 633"
for step in "${STEPS[@]}"; do
    name=${step%%:*} action=${step#*:}
    # shellcheck disable=SC2086
    do_step $action
    settled_shot "$E2E_WORK/one-$name.png" || fail "$name at 1 x never settled"
done
check "the 1 x window quits with code 0" quit_now

# --- 2 x, from Xft.dpi alone
SCALE=2
e2e_launch_active
read -r x y w h < <(xs_geometry "$WID")
check "Xft.dpi 192: the window is 1604 x 1266 (${w}x${h})" test "$w $h" == "1604 1266"
near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }
check "centred on the screen at its doubled size: at ($x,$y)" \
    eval 'near "$x" $(((SCREEN_W - 1604) / 2)) && near "$y" $(((SCREEN_H - 1266) / 2))'

same_as_one() { # name
    xs_window_shot "$WID" "$E2E_WORK/two-$1.png"
    convert "$E2E_WORK/two-$1.png" -sample 50% "$E2E_WORK/two-$1-reduced.png"
    convert "$E2E_WORK/one-$1.png" -sample 200% "$E2E_WORK/one-$1-doubled.png"
    xs_same_image "$E2E_WORK/two-$1-reduced.png" "$E2E_WORK/one-$1.png" &&
        xs_same_image "$E2E_WORK/two-$1.png" "$E2E_WORK/one-$1-doubled.png"
}

for step in "${STEPS[@]}"; do
    name=${step%%:*} action=${step#*:}
    if [[ $name == concursos ]]; then
        # One screen pixel above the button's square is the background: nothing happens.
        xs_click "$WID" "$(device "${EDGE[0]}")" $((EDGE[1] * 2 - 1))
        xs_move "$WID" "$(device "${REST[0]}")" "$(device "${REST[1]}")"
        check "a click one screen pixel above the button does nothing" xs_retry 5 same_as_one programa
    fi
    # shellcheck disable=SC2086
    do_step $action
    check "$name: every second pixel is the 1 x picture, every 2 x 2 square one pixel of it" \
        xs_retry 10 same_as_one "$name"
done

# Drags by odd numbers of screen pixels, grabbed in the second screen pixel of a square.
GRAB=(201 31)
for travel in "21 11" "-3 5" "1 -1"; do
    read -r dx dy <<<"$travel"
    read -r x0 y0 _ _ < <(xs_geometry "$WID")
    xdotool mousemove --sync $((x0 + GRAB[0])) $((y0 + GRAB[1]))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mousemove --sync $((x0 + GRAB[0] + dx / 2)) $((y0 + GRAB[1] + dy / 2))
    sleep 0.1
    xdotool mousemove --sync $((x0 + GRAB[0] + dx)) $((y0 + GRAB[1] + dy))
    sleep 0.1
    xdotool mouseup 1
    at() { read -r x y _ _ < <(xs_geometry "$WID") && ((x == x0 + dx && y == y0 + dy)); }
    xs_retry 5 at
    read -r x1 y1 _ _ < <(xs_geometry "$WID")
    check "a drag of ($dx,$dy) screen pixels moves the window from ($x0,$y0) by exactly that: at ($x1,$y1)" at
done
check "the 2 x window quits with code 0" quit_now

# --- 3 x asked for, but a 1920 x 1440 screen only has room for 2 x
e2e_launch_active INFOFILE_SCALE=3
read -r _ _ w h < <(xs_geometry "$WID")
check "INFOFILE_SCALE=3 on a screen too small for it gives 2 x: ${w}x${h}" test "$w $h" == "1604 1266"
check "the fallen-back window quits with code 0" quit_now

e2e_done
