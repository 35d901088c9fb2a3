# Under a Wayland compositor, started with nothing but WAYLAND_DISPLAY to
# go on: the window maps at 802 x 633, the compositor adds no decoration,
# and what shows is exactly the active window as the snapshot tool renders it
# without any display. A request from the environment for software
# presentation, which the Wayland driver cannot do, must not leave the
# window empty. Nor may a DISPLAY that names no X server keep it off the
# compositor: the X11 driver is tried first and must be let go of after.
source "$(dirname "$0")/wayland_lib.sh"
snapshot=$(realpath "${2:?usage: $0 InfoFile infofile-snapshot}")

ws_start
"$snapshot" --out "$E2E_WORK/expected.png" activate >/dev/null || fatal "the snapshot tool failed"

for how in plain software-asked no-x-server; do
    extra=()
    [[ $how == software-asked ]] && extra=(SDL_FRAMEBUFFER_ACCELERATION=0)
    # (Far above the numbers the tests' X servers take; checked unserved.)
    [[ $how == no-x-server ]] && { [ ! -e /tmp/.X11-unix/X4711 ] || fatal "display :4711 exists"; extra=(DISPLAY=:4711); }
    ws_launch "${extra[@]}"

    read -r x y w h < <(ws_geometry)
    check "$how: the window is 802 x 633 (got ${w}x${h})" test "$w" -eq 802 -a "$h" -eq 633
    check "$how: the window is named InfoFile" test "$(ws_window_field name)" = InfoFile
    check "$how: the window floats" test "$(ws_window_field type)" = floating_con
    check "$how: its app_id is its menu entry's StartupWMClass, $WS_APP_ID (got $(ws_window_field app_id))" \
        test "$(ws_window_field app_id)" = "$WS_APP_ID"
    read -r _ _ dw dh < <(ws_window_field deco_rect)
    check "$how: the compositor gives it no title bar (${dw}x${dh})" test "$dw" -eq 0 -a "$dh" -eq 0
    check "$how: the whole window is the program's own surface ($(ws_window_field window_rect))" \
        test "$(ws_window_field window_rect)" = "0 0 802 633"

    check "$how: the strip turns active: #$ACTIVE_STRIP strip, white caption" xs_retry 10 ws_strip_shows active

    # One pixel beyond the window on every side.
    ws_shot "$E2E_WORK/edge-$how.png" -1 -1 804 635
    desktop=$(xs_pixel "$E2E_WORK/edge-$how.png" 0 0)
    convert "$E2E_WORK/edge-$how.png" -fill "#$desktop" -draw "rectangle 1,1 802,633" "$E2E_WORK/ring-$how.png"
    check "$how: no frame: every pixel round the window is the desktop's #$desktop" \
        test "$(xs_count_colour "$E2E_WORK/ring-$how.png" "$desktop")" -eq $((804 * 635))
    convert "$E2E_WORK/edge-$how.png" -crop 802x633+1+1 +repage "$E2E_WORK/window-$how.png"
    check "$how: the window shows the snapshot tool's picture, pixel for pixel" \
        xs_same_image "$E2E_WORK/window-$how.png" "$E2E_WORK/expected.png"

    xs_stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
done

e2e_done
