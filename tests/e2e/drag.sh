# Dragging the title strip with the left button moves the real window by
# the pointer's travel; the right button leaves it where it is.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_launch_active

GRAB=(100 15)        # on the strip, left of the caption
STEP=(20 10)
STEPS=5

at() {
    local x y
    read -r x y _ _ < <(xs_geometry "$WID")
    ((x - $1 <= 1 && $1 - x <= 1 && y - $2 <= 1 && $2 - y <= 1))
}

# Presses BUTTON on the strip and moves the pointer STEPS times by STEP, the
# way a hand would: several motion events, each after the window has moved
# as far as the one before took it (when BUTTON moves it at all).
drag() {
    local button=$1 x0 y0 i
    read -r x0 y0 _ _ < <(xs_geometry "$WID")
    xdotool mousemove --sync $((x0 + GRAB[0])) $((y0 + GRAB[1]))
    xdotool mousedown "$button"
    for ((i = 1; i <= STEPS; i++)); do
        xdotool mousemove --sync $((x0 + GRAB[0] + i * STEP[0])) $((y0 + GRAB[1] + i * STEP[1]))
        if ((button == 1)); then xs_retry 5 at $((x0 + i * STEP[0])) $((y0 + i * STEP[1])); fi
    done
    xdotool mouseup "$button"
}

read -r x0 y0 _ _ < <(xs_geometry "$WID")
drag 1
want_x=$((x0 + STEPS * STEP[0])) want_y=$((y0 + STEPS * STEP[1]))
xs_retry 5 at "$want_x" "$want_y"
read -r x1 y1 _ _ < <(xs_geometry "$WID")
check "a left drag moves the window from ($x0,$y0) by the pointer's travel to ($want_x,$want_y): at ($x1,$y1)" \
    at "$want_x" "$want_y"

# A right drag, then a left one: the program takes them in order, so the
# window ends one left drag's travel from where the first left one left it
# only if the right drag moved it not at all.
drag 3
drag 1
want_x=$((x1 + STEPS * STEP[0])) want_y=$((y1 + STEPS * STEP[1]))
xs_retry 5 at "$want_x" "$want_y"
read -r x3 y3 _ _ < <(xs_geometry "$WID")
check "a right drag leaves the window where it was, and the strip still drags after it: at ($x3,$y3), want ($want_x,$want_y)" \
    at "$want_x" "$want_y"

e2e_done
