# InfoFile.exe as it ships, under Wine on a virtual X display: the window,
# the four pages, scrolling to the end of the competitions, the quit
# button and the music; and every picture equal to the Linux build's.
source "$(dirname "$0")/lib.sh"
win_require_wine
[[ -x $WIN_SNAPSHOT ]] || { echo "SKIP: no Linux infofile-snapshot given to compare with"; exit 77; }

e2e_start_x
e2e_launch_active

read -r x y w h < <(xs_geometry "$WID")
check "the window is 802 x 633 (got ${w}x${h})" test "$w" -eq 802 -a "$h" -eq 633
check "the taskbar title is InfoFile" eval 'xprop -id "$WID" WM_NAME | grep -q "= \"InfoFile\"$"'

# The Linux build's picture after the same input, with the title text
# blacked out in both: the title's face is Windows' own where it has it.
MASK=(-fill black -draw "rectangle ${CAPTION_AREA[0]},${CAPTION_AREA[1]} $((CAPTION_AREA[0] + CAPTION_AREA[2] - 1)),$((CAPTION_AREA[1] + CAPTION_AREA[3] - 1))")
linux_picture() { # name event...
    local name=$1
    shift
    "$WIN_SNAPSHOT" --out "$E2E_WORK/linux-$name.png" activate "$@" >/dev/null &&
        convert "$E2E_WORK/linux-$name.png" "${MASK[@]}" "$E2E_WORK/linux-$name-masked.png"
}
same_as_linux() { # name
    e2e_shot "wine-$1"
    convert "$E2E_WORK/wine-$1.png" "${MASK[@]}" "$E2E_WORK/wine-$1-masked.png"
    xs_same_image "$E2E_WORK/wine-$1-masked.png" "$E2E_WORK/linux-$1-masked.png"
}
frame_same_as_linux() { # name
    convert "$E2E_WORK/wine-$1.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" +repage "$E2E_WORK/wine-$1-frame.png"
    convert "$E2E_WORK/linux-$1.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" +repage "$E2E_WORK/linux-$1-frame.png"
    xs_same_image "$E2E_WORK/wine-$1-frame.png" "$E2E_WORK/linux-$1-frame.png"
}
differing() { compare -metric AE "$E2E_WORK/wine-$1-masked.png" "$E2E_WORK/linux-$1-masked.png" null: 2>&1; }
check_same() { # name what [seconds]
    if xs_retry "${3:-5}" same_as_linux "$1"; then
        pass "$2"
    else
        fail "$2: $(differing "$1") pixels differ (wine-$1.png, linux-$1.png)"
    fi
}

xs_move "$WID" "${BACKGROUND_POINT[@]}"
linux_picture start move:"${BACKGROUND_POINT[0]},${BACKGROUND_POINT[1]}" || fatal "the Linux snapshot tool failed"
check_same start "at start the window equals the Linux build's outside the title"

# name, the middle of its button in window coordinates
SECTIONS=("localizacion 158" "quetraer 255" "programa 355" "concursos 462")
for s in "${SECTIONS[@]}"; do
    read -r name middle <<<"$s"
    xs_click "$WID" 75 "$middle"
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    linux_picture "$name" "click:75,$middle" "move:${BACKGROUND_POINT[0]},${BACKGROUND_POINT[1]}" ||
        fatal "the Linux snapshot tool failed"
    check_same "$name" "$name: the window equals the Linux build's outside the title"
    check "$name: its page in the content frame equals the Linux build's" frame_same_as_linux "$name"
    check "$name: the page shows text" eval '(( $(xs_count_dark "$E2E_WORK/wine-$name-frame.png") >= 200 ))'
done

# Forty notches of the wheel are more than the competitions page holds.
xs_move "$WID" 400 300
for _ in $(seq 40); do xdotool click 5; done
xs_move "$WID" "${BACKGROUND_POINT[@]}"
linux_picture end "click:75,462" "move:400,300" "wheel:400,300,-40" \
    "move:${BACKGROUND_POINT[0]},${BACKGROUND_POINT[1]}" || fatal "the Linux snapshot tool failed"
check_same end "competitions: scrolled to its end, the window equals the Linux build's" 10
check "competitions: the end differs from the top of the page" \
    eval '! xs_same_image "$E2E_WORK/wine-end.png" "$E2E_WORK/wine-concursos.png"'

check "the music is being recorded" xs_retry 30 eval \
    '(( $(stat -c %s "$E2E_WORK/music.f32" 2>/dev/null || echo 0) >= 44100 * 2 * 4 ))'
xs_click "$WID" "${QUIT_POINT[@]}"
if e2e_wait_exit 30; then
    pass "the program ended after the click on the quit button"
    check "its exit code is 0 (got $PROGRAM_RC)" test "$PROGRAM_RC" -eq 0
else
    fail "the program was still running 30 s after the click on the quit button"
fi
peak=$(e2e_peak "$E2E_WORK/music.f32")
check "the recorded music is not silent (peak $peak)" awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }'

e2e_done
