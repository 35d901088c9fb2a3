# The quit button ends the program normally (exit code 0), and the music it
# played until then really made sound.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_launch_active

# Let a second or so of music reach the file: 44100 frames of two floats.
check "the music is being recorded" xs_retry 20 eval \
    '(( $(stat -c %s "$E2E_WORK/music.f32" 2>/dev/null || echo 0) >= 44100 * 2 * 4 ))'

xs_click "$WID" "${QUIT_POINT[@]}"
if e2e_wait_exit 20; then
    pass "the program ended after the click on the quit button"
    check "its exit code is 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
else
    fail "the program was still running 20 s after the click on the quit button"
fi
check "its window is gone" eval '! xwininfo -id "$WID" >/dev/null 2>&1'

peak=$(e2e_peak "$E2E_WORK/music.f32")
check "the recorded music is not silent (peak $peak)" awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }'

e2e_done
