#!/usr/bin/env bash
# Any brochure, built into the real program, clicked through under a private
# X session: each section's page, and a page longer than its frame at each
# screenful, shows in the frame exactly what the brochure tool's preview
# laid out (where the check has found every line inside its page), a link
# in a page's text opens its address as the logo's does, and the quit
# button ends it with 0.
#   click_through.sh <build dir built with -DINFOFILE_BROCHURE=...>
# or, for a program made from a brochure elsewhere (a kit's export, started
# by $EXPORTED_STARTER), with that brochure, the tool that made it and the
# pictures the art tool drew for what the brochure leaves out:
#   BROCHURE_DIR=<folder> BROCHURE_TOOL=<infofile-brochure> BROCHURE_DRAWN=<folder> \
#       click_through.sh <folder of the program>
if [ -n "${BROCHURE_DIR:-}" ]; then
    set -- "$(realpath "${1:?usage: $0 <folder of the program>}")/InfoFile"
    source "$(dirname "$0")/../e2e/lib.sh"
    tool=${BROCHURE_TOOL:?}
    brochure=$BROCHURE_DIR
    drawn=(--drawn "${BROCHURE_DRAWN:?}")
    form=$E2E_WORK/InfofileForm.json
    "$tool" build "$brochure" "${drawn[@]}" --out "$form" >/dev/null || fatal "the tool cannot build $brochure's window"
else
    build=$(realpath "${1:?usage: $0 <build dir>}")
    set -- "$build/bin/InfoFile"
    source "$(dirname "$0")/../e2e/lib.sh"
    tool=$build/bin/infofile-brochure
    brochure=$(sed -n 's/^INFOFILE_BROCHURE:PATH=//p' "$build/CMakeCache.txt")
    drawn=(--drawn "$build/brochure/drawn")
    form=$build/brochure/InfofileForm.json
fi
[ -x "$tool" ] && [ -n "$brochure" ] || fatal "no brochure tool ($tool) or no brochure named"
"$tool" preview "$brochure" "${drawn[@]}" --out "$E2E_WORK/preview" >/dev/null ||
    fatal "the preview of $brochure failed"

# The title strip shows the brochure's own colour.
strip=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["colours"]["strip"].lstrip("#").upper())' "$brochure/brochure.json")
ACTIVE_STRIP=$strip

# The first link in a page's text that shows without scrolling, as the
# build put it into the program: its section, window position and address.
link=$(python3 - "$form" <<'PY'
import json, sys
pages = ["LocalizacionScrollBox", "QueTraerScrollBox", "ProgramaScrollBox", "ConcursosScrollBox"]
def walk(c):
    yield c
    for k in c.get("children", []) if isinstance(c.get("children"), list) else []:
        yield from walk(k)
form = json.load(open(sys.argv[1]))["form"]
for box in walk(form):
    if box.get("name") not in pages:
        continue
    for line in box.get("children", []):
        p = line["properties"]
        if p.get("OnClick") == "PageLinkClick" and p["Top"] + 16 <= 423:
            # The page's frame starts at window x 202, y 129.
            print(pages.index(box["name"]), 202 + p["Left"] + 3, 129 + p["Top"] + 6, p["Hint"])
            sys.exit(0)
PY
)

# A stand-in opener, first on PATH: it records how it was called.
mkdir -p "$E2E_WORK/stub"
cat >"$E2E_WORK/stub/xdg-open" <<STUB
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do echo "\$a"; done; } >>"$E2E_WORK/opened"
STUB
chmod +x "$E2E_WORK/stub/xdg-open"

e2e_start_x
e2e_launch_active PATH="$E2E_WORK/stub:$PATH"

# Button tops in window coordinates, top to bottom: the manifest's sections in order.
tops=(134 231 331 438)

if [ -n "$link" ]; then
    read -r section link_x link_y address <<<"$link"
    xs_click "$WID" 75 $((tops[section] + 24))
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    xs_click "$WID" "$link_x" "$link_y"
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    check "a click on the page's link started the opener" xs_retry 10 test -s "$E2E_WORK/opened"
    opened_is_link() { test "$(cat "$E2E_WORK/opened" 2>/dev/null)" == $'1\n'"$address"; }
    check "the opener got exactly one argument, the link's address $address" xs_retry 5 opened_is_link
    opened_is_link || echo "  it got: $(tr '\n' ' ' <"$E2E_WORK/opened" 2>/dev/null)"
else
    echo "note: no page of $brochure has a link in its first screenful"
fi

# The frame as the preview drew it in one of its pictures.
expected() { convert "$E2E_WORK/preview/$1.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" +repage "$E2E_WORK/expected-$1.png"; }
frame_is() { # preview picture name
    e2e_shot "frame-$1" "${FRAME_AREA[@]}"
    xs_same_image "$E2E_WORK/expected-$1.png" "$E2E_WORK/frame-$1.png"
}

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
