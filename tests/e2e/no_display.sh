# Without any display the program says so on stderr and ends at once with
# exit code 0, rather than running invisibly.
source "$(dirname "$0")/lib.sh"

cd "$E2E_BIN_DIR" || fatal "cannot enter $E2E_BIN_DIR"
# The sound part must pass for the window part to be reached at all.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= SDL_AUDIODRIVER=dummy \
    timeout 30 ./InfoFile >"$E2E_WORK/stdout.log" 2>"$E2E_WORK/program.log"
rc=$?

check "it ends by itself with exit code 0 (got $rc)" test "$rc" -eq 0
check "stderr tells about the missing display" grep -qi "display" "$E2E_WORK/program.log"
check "nothing goes to stdout" test ! -s "$E2E_WORK/stdout.log"

e2e_done
