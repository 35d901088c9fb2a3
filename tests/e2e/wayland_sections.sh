# Under Wayland, each section button clicked for real shows its page, and
# the content frame shows exactly the pixels the snapshot tool renders for
# the same clicks without any display.
source "$(dirname "$0")/wayland_lib.sh"
snapshot=$(realpath "${2:?usage: $0 InfoFile infofile-snapshot}")

ws_start
ws_launch
xs_retry 10 ws_strip_shows active || fatal "the window never turned active"

# name, middle of the button in window coordinates
SECTIONS=(
    "start -"
    "localizacion 158"
    "quetraer 255"
    "programa 355"
    "concursos 462"
)
BUTTON_X=75
read -r fx fy fw fh <<<"${FRAME_AREA[*]}"

frame_is() { # name
    ws_shot "$E2E_WORK/frame-$1.png" "${FRAME_AREA[@]}" &&
        xs_same_image "$E2E_WORK/frame-$1.png" "$E2E_WORK/expected-$1.png"
}

for s in "${SECTIONS[@]}"; do
    read -r name middle <<<"$s"
    events=()
    [[ $middle != - ]] && events=("move:$BUTTON_X,$middle" "click:$BUTTON_X,$middle" "move:${BACKGROUND_POINT[0]},${BACKGROUND_POINT[1]}")
    "$snapshot" --out "$E2E_WORK/snapshot-$name.png" "${events[@]}" >/dev/null || fatal "the snapshot tool failed"
    convert "$E2E_WORK/snapshot-$name.png" -alpha off -crop "${fw}x${fh}+${fx}+${fy}" +repage "$E2E_WORK/expected-$name.png"

    if [[ $middle != - ]]; then
        ws_click "$BUTTON_X" "$middle"
        what="a click on its button shows the $name page"
    else
        what="at start no page shows"
    fi
    check "$what: the frame equals the snapshot tool's, pixel for pixel" xs_retry 5 frame_is "$name"
done

e2e_done
