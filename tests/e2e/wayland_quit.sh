# Under Wayland the quit button ends the program through its normal
# shutdown: exit code 0, the music freed and then the sound output closed,
# last of all, as a stand-in sound library that writes down its calls sees.
source "$(dirname "$0")/wayland_lib.sh"
recording_library=$(realpath "${2:?usage: $0 InfoFile recording-libfmod.so}")

ws_start
e2e_use_library "$recording_library"
log=$E2E_WORK/calls.log

ws_launch FAKE_SOUND_LOG="$log"
xs_retry 10 ws_strip_shows active || fatal "the window never turned active"
ws_click "${QUIT_POINT[@]}"
if e2e_wait_exit 20; then
    pass "the program ended after the click on the quit button"
    check "its exit code is 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
    PROGRAM_PID=
else
    fail "the program was still running 20 s after the click on the quit button"
fi
check "its window is gone" eval '! "${WS_SWAYMSG[@]}" -t get_tree | grep -qF "\"app_id\": \"$WS_APP_ID\""'

calls=$(cat "$log" 2>/dev/null)
check "the song was loaded and played" grep -qx 'FMUSIC_PlaySong(song)' <<<"$calls"
check "the music was freed, then the output closed, last of all" \
    test "$(tail -n 2 <<<"$calls")" = $'FMUSIC_FreeSong(song)\nFSOUND_Close'

e2e_done
