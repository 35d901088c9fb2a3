# Under Wayland the program cannot place its window: a left drag on the
# title strip asks the compositor to move it, which must follow the pointer
# exactly; a right drag leaves it where it is, and so does a drag on the
# background.
source "$(dirname "$0")/wayland_lib.sh"

ws_start
ws_launch
xs_retry 10 ws_strip_shows active || fatal "the window never turned active"

GRAB=(100 15) # on the strip, left of the caption
STEP=(20 10)
STEPS=5

# Presses BUTTON at a window point and moves the pointer STEPS times by
# STEP, the way a hand would, then lets go.
drag() {
    local button=$1 gx=$2 gy=$3 x0 y0 i steps=()
    read -r x0 y0 _ _ < <(ws_geometry) || return 1
    # The compositor starts the move when the program asks, from wherever
    # the pointer is then: give the program time to hear of the press.
    steps=(move $((x0 + gx)) $((y0 + gy)) sleep 0.2 down "$button" sleep 1)
    for ((i = 1; i <= STEPS; i++)); do
        steps+=(move $((x0 + gx + i * STEP[0])) $((y0 + gy + i * STEP[1])) sleep 0.05)
    done
    ws_input "${steps[@]}" sleep 0.2 up "$button" sleep 0.2 move "${AWAY_POINT[@]}"
}

at() { [[ $(ws_geometry) == "$1 $2 802 633" ]]; }

cases=(
    # button, grab point, moves?
    "1 ${GRAB[*]} yes left drag on the strip"
    "3 ${GRAB[*]} no right drag on the strip"
    "1 ${BACKGROUND_POINT[*]} no left drag on the background"
    "1 ${GRAB[*]} yes second left drag on the strip"
)
for c in "${cases[@]}"; do
    read -r button gx gy moves what <<<"$c"
    read -r x0 y0 _ _ < <(ws_geometry)
    want_x=$x0 want_y=$y0
    [[ $moves == yes ]] && want_x=$((x0 + STEPS * STEP[0])) want_y=$((y0 + STEPS * STEP[1]))
    drag "$button" "$gx" "$gy"
    xs_retry 3 at "$want_x" "$want_y"
    check "$what: from ($x0,$y0) to ($want_x,$want_y): at ($(ws_geometry))" at "$want_x" "$want_y"
    # What shows moved with it: the strip is where the window now is.
    check "$what: the strip shows at the window's place" ws_pixel_is "${STRIP_POINT[@]}" "$ACTIVE_STRIP"
done

e2e_done
