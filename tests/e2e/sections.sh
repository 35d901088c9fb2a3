# The four section buttons, clicked for real: hovering lights a button and
# leaving puts it back; a click shows that section's page in the content
# frame, different from the empty start and from every other page.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_launch_active

# name, top of the button in window coordinates (FondoPanel is 32 below the window's top)
SECTIONS=(
    "localizacion 134"
    "quetraer 231"
    "programa 331"
    "concursos 438"
)
BUTTON_LEFT=1 BUTTON_WIDTH=150 BUTTON_HEIGHT=48
TEXT_PIXELS=200 # a page shows at least a few words of dark text

xs_move "$WID" "${BACKGROUND_POINT[@]}"
sleep 0.3
e2e_shot frame-start "${FRAME_AREA[@]}"
check "no page shows at start: no dark pixels in the frame" \
    test "$(xs_count_dark "$E2E_WORK/frame-start.png")" -eq 0
for s in "${SECTIONS[@]}"; do
    read -r name top <<<"$s"
    e2e_shot "button-$name-rest" $BUTTON_LEFT "$top" $BUTTON_WIDTH $BUTTON_HEIGHT
done

button_is() { # name top rest|lit
    e2e_shot "button-$1-now" $BUTTON_LEFT "$2" $BUTTON_WIDTH $BUTTON_HEIGHT
    if [[ $3 == rest ]]; then
        xs_same_image "$E2E_WORK/button-$1-rest.png" "$E2E_WORK/button-$1-now.png"
    else
        ! xs_same_image "$E2E_WORK/button-$1-rest.png" "$E2E_WORK/button-$1-now.png"
    fi
}

page_shows() { # name
    e2e_shot "frame-$1" "${FRAME_AREA[@]}"
    ! xs_same_image "$E2E_WORK/frame-start.png" "$E2E_WORK/frame-$1.png" &&
        (($(xs_count_dark "$E2E_WORK/frame-$1.png") >= TEXT_PIXELS))
}

shown=()
for s in "${SECTIONS[@]}"; do
    read -r name top <<<"$s"
    middle=$((top + BUTTON_HEIGHT / 2))

    xs_move "$WID" 75 "$middle"
    check "$name: hovering lights the button" xs_retry 5 button_is "$name" "$top" lit
    xdotool click 1
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    check "$name: the button rests again once the pointer is on the background" \
        xs_retry 5 button_is "$name" "$top" rest
    check "$name: its page shows dark text in the frame" xs_retry 5 page_shows "$name"
    sleep 0.3
    e2e_shot "frame-$name" "${FRAME_AREA[@]}"
    for other in "${shown[@]}"; do
        check "$name: its page differs from the $other page" \
            eval '! xs_same_image "$E2E_WORK/frame-$name.png" "$E2E_WORK/frame-$other.png"'
    done
    shown+=("$name")
done

e2e_done
