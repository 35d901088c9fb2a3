# A click on the link hot spot hands the web address to the desktop's opener
# as exactly one argument, and the window carries on as it was.
source "$(dirname "$0")/lib.sh"

e2e_start_x

# A stand-in opener, first on PATH: it records how it was called.
mkdir -p "$E2E_WORK/stub"
cat >"$E2E_WORK/stub/xdg-open" <<STUB
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do echo "\$a"; done; } >>"$E2E_WORK/opened"
STUB
chmod +x "$E2E_WORK/stub/xdg-open"

e2e_launch_active PATH="$E2E_WORK/stub:$PATH"

xs_move "$WID" "${BACKGROUND_POINT[@]}"
sleep 0.3
e2e_shot before
xs_click "$WID" "${LINK_POINT[@]}"
xs_move "$WID" "${BACKGROUND_POINT[@]}"

check "the opener was started" xs_retry 10 test -s "$E2E_WORK/opened"
sleep 0.5 # a second call, if any, would show up by now
opened=$(cat "$E2E_WORK/opened" 2>/dev/null)
expected=$'1\nhttps://www.kelvoraparty.example'
check "the opener got exactly one argument, the address (got: ${opened//$'\n'/ | })" \
    test "$opened" == "$expected"

same_as_before() {
    e2e_shot after
    xs_same_image "$E2E_WORK/before.png" "$E2E_WORK/after.png"
}
check "the window looks as before the click" xs_retry 5 same_as_before
check "the program is still running" xs_alive "$PROGRAM_PID"

e2e_done
