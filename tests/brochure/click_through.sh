#!/usr/bin/env bash
# Any brochure, built into the real program, clicked through under a private
# X session: each section's page, and a page longer than its frame at each
# screenful, shows in the frame exactly what the brochure tool's preview
# laid out (where the check has found every line inside its page), and the
# quit button ends it with 0.
#   click_through.sh <build dir built with -DINFOFILE_BROCHURE=...>
build=$(realpath "${1:?usage: $0 <build dir>}")
set -- "$build/bin/InfoFile"
source "$(dirname "$0")/../e2e/lib.sh"

tool=$build/bin/infofile-brochure
brochure=$(sed -n 's/^INFOFILE_BROCHURE:PATH=//p' "$build/CMakeCache.txt")
[ -x "$tool" ] && [ -n "$brochure" ] || fatal "$build has no brochure tool or names no brochure"
"$tool" preview "$brochure" --drawn "$build/brochure/drawn" --out "$E2E_WORK/preview" >/dev/null ||
    fatal "the preview of $brochure failed"

# The title strip shows the brochure's own colour.
strip=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["colours"]["strip"].lstrip("#").upper())' "$brochure/brochure.json")
ACTIVE_STRIP=$strip

e2e_start_x
e2e_launch_active

# The frame as the preview drew it in one of its pictures.
expected() { convert "$E2E_WORK/preview/$1.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" +repage "$E2E_WORK/expected-$1.png"; }
frame_is() { # preview picture name
    e2e_shot "frame-$1" "${FRAME_AREA[@]}"
    xs_same_image "$E2E_WORK/expected-$1.png" "$E2E_WORK/frame-$1.png"
}

# Button tops in window coordinates, top to bottom: the manifest's sections in order.
tops=(134 231 331 438)
for i in 0 1 2 3; do
    page=$((i + 1))-page
    expected "$page"
    xs_click "$WID" 75 $((tops[i] + 24))
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    check "section $((i + 1)): its page shows as laid out" xs_retry 10 frame_is "$page"
    (($(xs_count_dark "$E2E_WORK/frame-$page.png") >= 200)) || fail "section $((i + 1)): hardly any text in the frame"
    # Each further screenful of a long page, reached with the Down key.
    position=0
    for shot in "$E2E_WORK"/preview/"$page"-at-*.png; do
        [ -e "$shot" ] || continue
        name=$(basename "$shot" .png)
        target=${name##*-at-}
        expected "$name"
        xdotool key --repeat $((target - position)) --delay 20 Down
        position=$target
        check "section $((i + 1)): scrolled to $target, the page shows as laid out" xs_retry 10 frame_is "$name"
    done
done

xs_click "$WID" "${QUIT_POINT[@]}"
e2e_wait_exit 20 || fatal "the quit button did not end the program"
check "the program exits with 0" test "$PROGRAM_RC" = 0
e2e_done
