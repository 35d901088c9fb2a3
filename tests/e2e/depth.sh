# On 16- and 8-bit X displays the window shows what it shows on a 24-bit
# one, to the precision of the display: the competitions page's text where
# it belongs, the background emblem once, the scroll bar on the page's
# right edge. The 24-bit run of the same steps, whose drawing the other
# tests judge, is what the shallower displays are held to: each pixel may
# differ only by what the display's fewer bits per channel lose.
source "$(dirname "$0")/lib.sh"

CONCURSOS_BUTTON=(75 462)

# Shows the competitions page on a display of the given depth, at scale 1 on
# 1024 x 768 or at a larger one on a screen with room for it, and saves the
# whole window as $E2E_WORK/depth-DEPTH.png (depth-DEPTH-xSCALE.png).
shoot_at_depth() {
    local depth=$1 scale=${2:-1} screen=1024x768 name=depth-$1
    if ((scale > 1)); then screen=1920x1440 name=depth-$depth-x$scale; fi
    xs_start "$screen"x"$depth" || fatal "cannot start a ${depth}-bit virtual X display"
    e2e_launch INFOFILE_SCALE="$scale"
    xs_click "$WID" $((CONCURSOS_BUTTON[0] * scale)) $((CONCURSOS_BUTTON[1] * scale))
    xs_move "$WID" $((BACKGROUND_POINT[0] * scale)) $((BACKGROUND_POINT[1] * scale))
    # The page and the button's rest state are drawn once two pictures in a
    # row agree and the page's text is there.
    SHOT=$E2E_WORK/$name.png
    xs_retry 20 settled "$scale" || fail "$depth-bit: the window never settled on the competitions page"
    kill -TERM "$PROGRAM_PID"
    if e2e_wait_exit 20; then
        check "$depth-bit: exit code 0 after SIGTERM (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
    else
        fail "$depth-bit: still running 20 s after SIGTERM"
        xs_stop_pid "$PROGRAM_PID"
    fi
    PROGRAM_PID=
    xs_stop
}

# Takes the window into $SHOT; true when it matches the previous picture and
# the frame holds a page's worth of dark text. Through the window's own
# visual: on an 8-bit screen the root window's is a colour-mapped one, which
# would misread the window's pixels.
settled() {
    local scale=$1
    import -silent -window "$WID" "$SHOT.next.png" || return 1
    if [[ -f $SHOT ]] && xs_same_image "$SHOT" "$SHOT.next.png"; then
        convert "$SHOT" -crop "$((FRAME_AREA[2] * scale))x$((FRAME_AREA[3] * scale))+$((FRAME_AREA[0] * scale))+$((FRAME_AREA[1] * scale))" \
            +repage "$SHOT.frame.png"
        (($(xs_count_dark "$SHOT.frame.png" 50) >= 200)) && return 0
    fi
    mv "$SHOT.next.png" "$SHOT"
    return 1
}

# Pixels of two pictures further apart than PERCENT of the colour range.
pixels_apart() {
    compare -metric AE -fuzz "$3%" "$1" "$2" null: 2>&1 || true
}

e2e_require_tools Xvfb openbox xdotool xprop xwininfo import convert compare
shoot_at_depth 24
# A page's worth of dark text in the frame, or the comparisons mean nothing.
convert "$E2E_WORK/depth-24.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" \
    +repage "$E2E_WORK/depth-24-frame.png"
check "24-bit: the competitions page shows" \
    test "$(xs_count_dark "$E2E_WORK/depth-24-frame.png")" -ge 200

# 5 bits a channel lose up to 8 of 256 levels, and the screenshot tool's
# widening back to 8 bits adds a few more. With 3 bits (2 for blue) the
# loss is up to a quarter of the range and the tool's widening of 2-bit blue
# is coarse, so there the comparison only holds the window's shapes (dark
# text on a light page, every control where it belongs): a flat window, or
# text or a scroll bar out of place, is still a whole colour range apart.
for row in "16 6" "8 50"; do
    read -r depth tolerance <<<"$row"
    shoot_at_depth "$depth"
    apart=$(pixels_apart "$E2E_WORK/depth-24.png" "$E2E_WORK/depth-$depth.png" "$tolerance")
    check "$depth-bit: every pixel within $tolerance% of the 24-bit window's (apart: $apart)" test "$apart" == 0
    colours=$(convert "$E2E_WORK/depth-$depth.png" -unique-colors -format '%w' info:)
    check "$depth-bit: the window shows the colours the display has, not a few (got $colours)" test "$colours" -ge 24
done

# At twice the size every window pixel is a square of four equal screen
# pixels, and taking one of each gives the 1 x window of the same depth.
for depth in 16 8; do
    shoot_at_depth "$depth" 2
    convert "$E2E_WORK/depth-$depth-x2.png" -sample 802x633! "$E2E_WORK/depth-$depth-x2-reduced.png"
    convert "$E2E_WORK/depth-$depth-x2-reduced.png" -sample 200% "$E2E_WORK/depth-$depth-x2-squares.png"
    check "$depth-bit at 2 x: every 2 x 2 square is one colour" \
        xs_same_image "$E2E_WORK/depth-$depth-x2.png" "$E2E_WORK/depth-$depth-x2-squares.png"
    check "$depth-bit at 2 x: one pixel of each square is the 1 x window" \
        xs_same_image "$E2E_WORK/depth-$depth-x2-reduced.png" "$E2E_WORK/depth-$depth.png"
done

e2e_done
