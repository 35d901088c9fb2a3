# The title strip follows the window's activation: another window taking the
# focus turns it inactive, coming back turns it active again.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_require_tools xmessage
e2e_launch_active

# A second, ordinary client in the top-left corner, clear of our window.
xmessage -geometry +10+10 "another window" >/dev/null 2>&1 &
OTHER_PID=$!
other=$(xs_wait_window xmessage 20) || fatal "the second window (xmessage) did not appear"

for round in 1 2; do
    xdotool windowactivate --sync "$other"
    check "round $round: another window active: strip #$INACTIVE_STRIP, caption #$INACTIVE_CAPTION" \
        xs_retry 10 e2e_strip_shows inactive
    xdotool windowactivate --sync "$WID"
    check "round $round: back to the window: strip #$ACTIVE_STRIP, white caption" \
        xs_retry 10 e2e_strip_shows active
done

xs_stop_pid "$OTHER_PID"
e2e_done
