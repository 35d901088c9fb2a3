# The start-up contract of InfoFile.exe under Wine, with recording stand-ins
# for fmod.dll: no usable library beside the program means exit 0 and no
# window; a library in the current folder is never loaded; and closing the
# window from outside (Alt+F4, as the taskbar's Close) frees the music and
# closes the output before exit 0.
source "$(dirname "$0")/lib.sh"
win_require_wine
e2e_start_x

# A copy of the shipped folder with `fmod.dll` replaced (or removed, for "none").
program_with() { # variant|none|real -> prints the folder
    local dir=$E2E_WORK/program-$1
    rm -rf "$dir"
    cp -r "$WIN_FOLDER" "$dir"
    case $1 in
        none) rm "$dir/fmod.dll" ;;
        real) ;;
        *) cp "$WIN_FAKES/libfake_sound_$1.dll" "$dir/fmod.dll" ;;
    esac
    echo "$dir"
}

calls() { { tr -d '\r' <"$E2E_WORK/calls.log"; } 2>/dev/null | paste -sd, -; }

# run_without_window WHAT PROGRAM_DIR WORK_DIR EXPECTED_CALLS
run_without_window() {
    local what=$1 dir=$2 cwd=$3 expected=$4
    rm -f "$E2E_WORK/calls.log"
    win_start "$cwd" "$dir/InfoFile.exe" FAKE_SOUND_LOG="$E2E_WORK/calls.log"
    if WID=$(xs_wait_window InfoFile 60 "$PROGRAM_PID"); then
        fail "$what: a window appeared"
        xs_stop_pid "$PROGRAM_PID"
        return
    fi
    pass "$what: no window"
    e2e_wait_exit 30 || fatal "$what: still running"
    check "$what: exit code 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
    check "$what: calls [$(calls)], expected [$expected]" test "$(calls)" == "$expected"
}

dir=$(program_with none)
run_without_window "no fmod.dll beside the program" "$dir" "$dir" ""

# The working stand-in sits in the folder the program is started from, and
# the real library is nowhere: it must not be picked up from there.
cwd=$E2E_WORK/current-folder
mkdir -p "$cwd"
cp "$WIN_FOLDER"/*.dll "$WIN_FOLDER/invkp3.it" "$cwd/" 2>/dev/null
cp "$WIN_FAKES/libfake_sound_complete.dll" "$cwd/fmod.dll"
run_without_window "a working fmod.dll only in the current folder" "$dir" "$cwd" ""

dir=$(program_with lacks_FSOUND_Close)
run_without_window "fmod.dll without FSOUND_Close" "$dir" "$dir" ""
dir=$(program_with version_3_3)
run_without_window "fmod.dll reporting version 3.3" "$dir" "$dir" "FSOUND_GetVersion"

# Closed from outside, the program shuts down as after its quit button.
dir=$(program_with complete)
rm -f "$E2E_WORK/calls.log"
win_start "$dir" "$dir/InfoFile.exe" FAKE_SOUND_LOG="$E2E_WORK/calls.log"
WID=$(xs_wait_window InfoFile 60 "$PROGRAM_PID") || fatal "no window with a working stand-in"
xs_wait_pixel "$WID" "${STRIP_POINT[@]}" "$ACTIVE_STRIP" 10 || fail "the window never became active"
xdotool key --window "$WID" alt+F4
if e2e_wait_exit 30; then
    check "Alt+F4: exit code 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
    check "Alt+F4: the music is freed, then the output closed [$(calls)]" test "$(calls)" == \
        "FSOUND_GetVersion,FSOUND_Init(44100, 32, 2),FMUSIC_LoadSong(invkp3.it),FMUSIC_PlaySong(song),FMUSIC_FreeSong(song),FSOUND_Close"
else
    fail "Alt+F4: the program was still running 30 s later"
fi

e2e_done
