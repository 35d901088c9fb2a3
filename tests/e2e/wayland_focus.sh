# Under Wayland the title strip follows the compositor's focus: a click on
# another window turns it inactive, a click back on the window turns it
# active again. The other window is a second InfoFile, moved down so that
# the first one's strip stays in sight.
source "$(dirname "$0")/wayland_lib.sh"

ws_start
ws_launch
xs_retry 10 ws_strip_shows active || fatal "the window never turned active"
first=$PROGRAM_PID

(cd "$E2E_BIN_DIR" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ./InfoFile) >"$E2E_WORK/other.log" 2>&1 &
other=$!
ws_wait_window "$other" || fatal "the second window did not appear"
read -r x y _ _ < <(ws_geometry "$first")
"${WS_SWAYMSG[@]}" "[pid=$other] move position $x $((y + 300))" >/dev/null ||
    fatal "cannot move the second window out of the way"
xs_retry 5 eval '[[ $(ws_geometry "$other") == "$x $((y + 300)) 802 633" ]]' ||
    fatal "the second window is not where it was put: $(ws_geometry "$other")"

# Below the first window, which comes to the top whenever it has the focus.
OTHER_POINT=(170 400)
for round in 1 2; do
    ws_click "${OTHER_POINT[@]}" "$other"
    check "round $round: the other window has the focus" test "$(ws_window_field focused "$other")" = true
    check "round $round: another window active: strip #$INACTIVE_STRIP, caption #$INACTIVE_CAPTION" \
        xs_retry 10 ws_strip_shows inactive
    ws_click "${BACKGROUND_POINT[@]}" "$first"
    check "round $round: the window has the focus back" test "$(ws_window_field focused "$first")" = true
    check "round $round: back to the window: strip #$ACTIVE_STRIP, white caption" \
        xs_retry 10 ws_strip_shows active
done

xs_stop_pid "$other"
e2e_done
