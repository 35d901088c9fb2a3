# A request to close from outside — the window manager's close, Ctrl+C or
# SIGTERM in a terminal — ends the program through its normal shutdown:
# the music is freed, the sound output closed, and the exit code is 0.
# The program runs here with a stand-in sound library that writes down
# every call it gets.
source "$(dirname "$0")/lib.sh"
recording_library=$(realpath "${2:?usage: $0 InfoFile recording-libfmod.so}")

e2e_start_x
e2e_use_library "$recording_library"

expected_end=$'FMUSIC_FreeSong(song)\nFSOUND_Close'

for how in SIGTERM SIGINT window-manager; do
    log=$E2E_WORK/calls-$how.log
    rm -f "$log"
    e2e_launch_active FAKE_SOUND_LOG="$log"
    case $how in
        SIGTERM) kill -TERM "$PROGRAM_PID" ;;
        SIGINT) kill -INT "$PROGRAM_PID" ;;
        # openbox closes the active window on Alt+F4, as desktops do.
        window-manager) xdotool windowactivate --sync "$WID" key --clearmodifiers alt+F4 ;;
    esac
    if e2e_wait_exit 20; then
        check "$how: exit code 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
    else
        fail "$how: the program was still running 20 s later"
        xs_stop_pid "$PROGRAM_PID"
    fi
    PROGRAM_PID=
    calls=$(cat "$log" 2>/dev/null)
    check "$how: the song was loaded and played" grep -qx 'FMUSIC_PlaySong(song)' <<<"$calls"
    check "$how: the music was freed, then the output closed, last of all" \
        test "$(tail -n 2 <<<"$calls")" = "$expected_end"
done

e2e_done
