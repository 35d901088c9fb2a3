# A click on the link hot spot hands the web address to the desktop's opener
# as exactly one argument, and nothing else of the program's: the window
# carries on as it was, and the opener inherits none of its open files.
source "$(dirname "$0")/lib.sh"

e2e_start_x

# A stand-in opener, first on PATH: it records how it was called.
mkdir -p "$E2E_WORK/stub"
cat >"$E2E_WORK/stub/xdg-open" <<STUB
#!/bin/sh
for f in /proc/\$\$/fd/*; do readlink "\$f"; done >"$E2E_WORK/opener-files"
echo "\${XCOMPOSEFILE-unset}" >"$E2E_WORK/opener-compose"
{ echo "\$#"; for a in "\$@"; do echo "\$a"; done; } >>"$E2E_WORK/opened"
STUB
chmod +x "$E2E_WORK/stub/xdg-open"

# The user's own Compose table: the program reads none itself, the
# programs it starts get the user's.
e2e_launch_active PATH="$E2E_WORK/stub:$PATH" XCOMPOSEFILE="$E2E_WORK/my-compose"

# The pointer leaves whatever it was over: the window settles once two
# pictures of it in a row agree.
xs_move "$WID" "${BACKGROUND_POINT[@]}"
settled() {
    e2e_shot before
    xs_same_image "$E2E_WORK/before.png" "$E2E_WORK/before-last.png" && return 0
    cp "$E2E_WORK/before.png" "$E2E_WORK/before-last.png"
    return 1
}
xs_retry 10 settled
xs_click "$WID" "${LINK_POINT[@]}"
xs_move "$WID" "${BACKGROUND_POINT[@]}"

check "the opener was started" xs_retry 10 test -s "$E2E_WORK/opened"
# The program has started every opener it is going to before it goes on to
# the next input (it waits for the child that starts one), and the window
# looking as before shows it went on; then the openers only have to end.
same_as_before() {
    e2e_shot after
    xs_same_image "$E2E_WORK/before.png" "$E2E_WORK/after.png"
}
check "the window looks as before the click" xs_retry 5 same_as_before
openers_done() { ! pgrep -f "$E2E_WORK/stub/xdg-open" >/dev/null; }
check "the openers ended" xs_retry 10 openers_done
opened=$(cat "$E2E_WORK/opened" 2>/dev/null)
expected=$'1\nhttps://www.kelvoraparty.example'
check "the opener got exactly one argument, the address (got: ${opened//$'\n'/ | })" \
    test "$opened" == "$expected"

# Whatever the opener starts (a browser) would otherwise keep the program's
# files open, the sound output's among them, for as long as it runs.
check "the opener holds none of the program's files (it has: $(tr '\n' ' ' <"$E2E_WORK/opener-files"))" \
    eval '! grep -q "music.f32" "$E2E_WORK/opener-files"'

check "the opener got the user's own Compose table (got: $(cat "$E2E_WORK/opener-compose" 2>/dev/null))" \
    test "$(cat "$E2E_WORK/opener-compose" 2>/dev/null)" == "$E2E_WORK/my-compose"

check "the program is still running" xs_alive "$PROGRAM_PID"

e2e_done
