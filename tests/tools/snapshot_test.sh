#!/usr/bin/env bash
# The snapshot tool: renders after input, writes the picture and the tree,
# and refuses what it does not understand.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

# A click on the schedule button shows the schedule page.
"$tool" --out shot.png --tree tree.json activate click:75,355 move:400,620 wait:100
[ -s shot.png ] || fail "no picture written"
python3 - <<'PY' || fail "tree does not show the clicked page"
import json
tree = json.load(open("tree.json"))
found = {}
def walk(c):
    found[c["name"]] = c
    for k in c.get("children", []):
        walk(k)
walk(tree)
assert tree["rect"] == [0, 0, 802, 633], tree["rect"]
assert found["ProgramaScrollBox"]["visible"] is True
for other in ("LocalizacionScrollBox", "QueTraerScrollBox", "ConcursosScrollBox"):
    assert found[other]["visible"] is False, other
assert found["kpTitleBar"]["active"] is True
assert found["Label1"]["caption"] == "Jueves, 4 de Abril "
assert found["Label1"]["font"]["style"] == ["fsBold"]
assert found["Label1"]["class"] == "TLabel"
PY
head -c 8 shot.png | od -An -c | grep -q "P   N   G" || fail "not a PNG"

# Scrolling with the wheel reaches the end of the competitions page.
"$tool" --out end.png --tree end.json click:75,462 wheel:400,300,-40
python3 -c "
import json
t = json.load(open('end.json'))
def find(c, n):
    if c['name'] == n: return c
    for k in c.get('children', []):
        r = find(k, n)
        if r: return r
assert find(t, 'Label176')['rect'][1] == 129 + 356, find(t, 'Label176')['rect']
" || fail "wheel did not scroll to the end"

# With no arguments the picture goes to the current folder, and the tool says where.
"$tool" >said.txt
[ -s infofile.png ] || fail "no infofile.png in the current folder"
grep -qxF "wrote $(pwd -P)/infofile.png" said.txt || fail "did not say where it wrote: $(cat said.txt)"

# Every scale shows the same picture: reduced by taking every N-th pixel it
# is the 1 x picture, and every N x N square is one colour (the 1 x picture
# enlarged). A scrolled competitions page keeps text, bar and thumb in view.
walk=(activate click:75,462 key:pagedown key:down move:400,620)
"$tool" --out one.png "${walk[@]}"
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
for n in 2 3; do
    "$tool" --scale $n --out big$n.png "${walk[@]}"
    [ "$(identify -format '%wx%h' big$n.png)" = "$((802 * n))x$((633 * n))" ] || fail "scale $n: wrong size"
    convert big$n.png -sample 802x633! reduced$n.png
    same reduced$n.png one.png || fail "scale $n reduced is not the 1 x picture"
    convert one.png -sample "$((100 * n))%" enlarged$n.png
    same big$n.png enlarged$n.png || fail "scale $n is not the 1 x picture in squares"
done
if "$tool" --scale 4 --out bad.png 2>err.txt; then fail "accepted scale 4"; fi
grep -q "scale takes 1, 2 or 3" err.txt || fail "no clear message: $(cat err.txt)"

# Bad events are refused with a usage message.
if "$tool" --out bad.png jump:1,2 2>err.txt; then fail "accepted an unknown event"; fi
grep -q "unknown event 'jump:1,2'" err.txt || fail "no clear message: $(cat err.txt)"
if "$tool" --out bad.png click:1 2>err.txt; then fail "accepted a click without y"; fi
echo "snapshot tool OK"
