#!/usr/bin/env bash
# The brochure check: every planted fault is reported at its file, line and
# column, all of them in one run, and a brochure with any fault is refused
# by the build command too.
#   check_test.sh <infofile-brochure> <default brochure folder>
set -euo pipefail
tool=$1 source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-brochure-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh copy of the default brochure for each case.
fresh() {
    rm -rf "$work/b"
    cp -r "$source" "$work/b"
}
# edit <file> <python expression over s>: rewrites a file of the copy.
edit() {
    python3 - "$work/b/$1" "$2" <<'PY'
import sys
path, expr = sys.argv[1], sys.argv[2]
s = open(path, encoding="utf-8", errors="surrogateescape").read()
new = eval(expr)
assert new != s, "the edit changed nothing"
open(path, "w", encoding="utf-8", errors="surrogateescape").write(new)
PY
}

fresh
"$tool" check "$work/b" >"$work/out" 2>&1 || { cat "$work/out"; fail "the default brochure does not pass its check"; }
[ ! -s "$work/out" ] || fail "the default brochure's check printed: $(cat "$work/out")"

# name | file | edit | expected line of the report (a grep -E pattern)
cases=(
  "missing picture|brochure.json|s.replace('pictures/credits.png', 'pictures/gone.png')|brochure.json:[0-9]+:[0-9]+: picture 'pictures/gone.png': missing"
  "picture of the wrong size|brochure.json|s.replace('pictures/credits.png', 'pictures/infofile-256.png')|brochure.json:[0-9]+:[0-9]+: picture 'pictures/infofile-256.png' is 256 x 256, the credits must be 32 x 32"
  "unreadable picture|pictures/credits.png|'not a picture'|brochure.json:[0-9]+:[0-9]+: picture 'pictures/credits.png': .*"
  "missing music|brochure.json|s.replace('\"invkp3.it\"', '\"gone.it\"')|brochure.json:[0-9]+:[0-9]+: music 'gone.it': missing"
  "music that is no module|invkp3.it|'x' * 1000|brochure.json:[0-9]+:[0-9]+: music 'invkp3.it': not a module the sound library can play"
  "character the font lacks|pages/programa.json|s.replace('Jueves, 4 de Abril', 'Jueves \u2713 4 de Abril')|pages/programa.json:2:[0-9]+: the window font cannot draw ✓ \(U\+2713\)"
  "hint the font cannot draw|brochure.json|s.replace('Scene rocks!!!', 'Scene rocks \u2713')|brochure.json:14:[0-9]+: the window font cannot draw ✓ \(U\+2713\)"
  "line wider than its page|pages/quetraer.json|s.replace('tendrás que traer,', 'tendrás que traer sin falta y con tiempo,')|pages/quetraer.json:2:[0-9]+: the line is [0-9]+ pixels wider than its page"
  "scrolling line under the bar|pages/concursos.json|s.replace('\"Demoscene\"', '\"Demoscene' + ' x' * 120 + '\"')|pages/concursos.json:2:[0-9]+: the line is [0-9]+ pixels wider than its page \(left of the scroll bar\)"
  "overlapping lines|pages/programa.json|s.replace('\"Top\": 24,', '\"Top\": 14,', 1)|pages/programa.json:3:[0-9]+: the line overlaps the one at 2:[0-9]+"
  "unknown control|pages/quetraer.json|s.replace('\"class\": \"TLabel\"', '\"class\": \"TButton\"', 1)|pages/quetraer.json:2:[0-9]+: unknown control 'TButton'"
  "unknown property|pages/quetraer.json|s.replace('\"Caption\"', '\"Captoin\"', 1)|pages/quetraer.json:2:[0-9]+: unknown property 'Captoin'"
  "unknown mark|pages/quetraer.json|s.replace('[]', '[]', 1).replace('\"Transparent\": true}}', '\"Transparent\": true, \"Font\": {\"Style\": [\"fsBlink\"]}}}', 1)|pages/quetraer.json:2:[0-9]+: unknown mark 'fsBlink'"
  "web address not http|brochure.json|s.replace('\"www.kelvoraparty.example\"', '\"ftp://kelvoraparty.example\"')|brochure.json:[0-9]+:[0-9]+: the web address must be http or https, not 'ftp'"
  "javascript address|brochure.json|s.replace('\"www.kelvoraparty.example\"', '\"javascript:alert(1)\"')|brochure.json:[0-9]+:[0-9]+: the web address must be http or https"
  "unknown manifest entry|brochure.json|s.replace('\"summary\"', '\"sumary\"')|brochure.json:[0-9]+:3: unknown entry 'sumary'"
  "huge PNG told by its header|pictures/credits.png|(b'\\x89PNG\\r\\n\\x1a\\n' + bytes.fromhex('0000000d494844520000200000002000080600000000000000')).decode('utf-8', 'surrogateescape')|brochure.json:[0-9]+:[0-9]+: picture 'pictures/credits.png' is 8192 x 8192, the credits must be 32 x 32"
  "huge JPEG told by its header|pictures/fondo.jpg|bytes.fromhex('ffd8ffe000104a46494600010100000100010000ffc000110820002000030122000211010311 01'.replace(' ', '')).decode('utf-8', 'surrogateescape')|brochure.json:[0-9]+:[0-9]+: picture 'pictures/fondo.jpg' is 8192 x 8192, the background must be 800 x 600"
  "page outside the folder|brochure.json|s.replace('pages/programa.json', '../secret.txt')|brochure.json:13:94: page '../secret.txt': a file is named by a plain path inside the brochure's folder"
  "page by absolute path|brochure.json|s.replace('pages/programa.json', '/etc/passwd')|brochure.json:13:94: page '/etc/passwd': a file is named by a plain path"
  "NUL escape in a page's name|brochure.json|s.replace('pages/programa.json', 'pages/programa.json\\\\u0000.txt')|brochure.json:13:94: page 'pages/programa.json\\\\u0000.txt': a file is named by a plain path"
  "NUL escape in the id|brochure.json|s.replace('\"kelvora-party-3\"', '\"kelvora\\\\u0000party\"')|brochure.json:2:9: \"id\" may hold only letters, digits and '-'"
  "picture outside the folder|brochure.json|s.replace('pictures/credits.png', 'pictures/../../secret.png')|brochure.json:[0-9]+:[0-9]+: picture 'pictures/../../secret.png': a file is named by a plain path"
  "quote and semicolon in the music's name|brochure.json|s.replace('\"invkp3.it\"', '\"inv\\\\\"k;p3.it\"')|brochure.json:[0-9]+:[0-9]+: \"music\" names a file in the brochure's own folder, not 'inv\"k;p3.it'"
  "music in another folder|brochure.json|s.replace('\"invkp3.it\"', '\"../invkp3.it\"')|brochure.json:[0-9]+:[0-9]+: \"music\" names a file in the brochure's own folder"
  "broken JSON|pages/programa.json|s.replace('\"Top\": 8,', '\"Top\": 8,,', 1)|pages/programa.json:2:[0-9]+: expected a member's name in double quotes"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name file change expected <<<"$row"
    fresh
    edit "$file" "$change"
    status=0
    "$tool" check "$work/b" >"$work/out" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "$name: exit $status, expected 1; output: $(cat "$work/out")"
    grep -qE "^$work/b/$expected" "$work/out" || fail "$name: no line like '$expected' in: $(cat "$work/out")"
    status=0
    "$tool" build "$work/b" --out "$work/built.json" >/dev/null 2>&1 || status=$?
    [ "$status" = 1 ] || fail "$name: the build command went on (exit $status)"
    [ ! -e "$work/built.json" ] || fail "$name: the build command wrote a resource"
done

# Links are followed only as far as the folder: one leading out is refused
# for a page, a picture and the music alike; one inside is fine.
echo "not for the brochure" >"$work/secret.txt"
cp "$source/pictures/credits.png" "$work/secret.png"
cp "$source/invkp3.it" "$work/secret.it"
# name | file in the copy that becomes a link | where it points | expected line
links=(
  "page linked out|pages/programa.json|../../secret.txt|brochure.json:13:94: page 'pages/programa.json': leads outside the brochure's folder"
  "picture linked out|pictures/credits.png|../../secret.png|brochure.json:[0-9]+:[0-9]+: picture 'pictures/credits.png': leads outside the brochure's folder"
  "music linked out|invkp3.it|../secret.it|brochure.json:[0-9]+:[0-9]+: music 'invkp3.it': leads outside the brochure's folder"
  "folder linked out|pictures|..|brochure.json:[0-9]+:[0-9]+: picture 'pictures/fondo.jpg': leads outside the brochure's folder"
)
for row in "${links[@]}"; do
    IFS='|' read -r name file target expected <<<"$row"
    fresh
    # The folder's pictures, one level up, where the link leads.
    if [ "$file" = pictures ]; then cp "$work/b/pictures"/* "$work/"; fi
    rm -rf "${work:?}/b/$file"
    ln -s "$target" "$work/b/$file"
    status=0
    "$tool" check "$work/b" >"$work/out" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "$name: exit $status, expected 1; output: $(cat "$work/out")"
    grep -qE "^$work/b/$expected" "$work/out" || fail "$name: no line like '$expected' in: $(cat "$work/out")"
done
fresh
mv "$work/b/pages/programa.json" "$work/b/programa-placed.json"
ln -s ../programa-placed.json "$work/b/pages/programa.json"
"$tool" check "$work/b" >"$work/out" 2>&1 || fail "a link inside the folder was refused: $(cat "$work/out")"

# Every problem at once: three faults in three files, three lines.
fresh
edit brochure.json "s.replace('\"www.kelvoraparty.example\"', '\"ftp://x.example\"')"
edit pages/quetraer.json "s.replace('\"Caption\"', '\"Captoin\"', 1)"
edit pages/programa.json "s.replace('Jueves, 4 de Abril', 'Jueves \u2713')"
"$tool" check "$work/b" >"$work/out" 2>&1 && fail "three faults passed the check"
[ "$(grep -c . "$work/out")" = 3 ] || fail "expected the three problems, got: $(cat "$work/out")"
sort -t: -k1,1 -k2,2n -k3,3n -c "$work/out" || fail "the problems are not in the order of file, line and column: $(cat "$work/out")"

# The page is read on the background's page area: one too dark for black
# text fails, with its worst place; a dark band outside the page is fine.
# png <file> <r,g,b> [x0 y0 x1 y1 r,g,b]: an 800 x 600 picture, one colour
# with an optional rectangle of another.
png() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
path, base = sys.argv[1], bytes(map(int, sys.argv[2].split(",")))
box = list(map(int, sys.argv[3:7])) + [bytes(map(int, sys.argv[7].split(",")))] if len(sys.argv) > 3 else None
rows = []
for y in range(600):
    row = bytearray(base * 800)
    if box and box[1] <= y < box[3]:
        row[box[0] * 3:box[2] * 3] = box[4] * (box[2] - box[0])
    rows.append(b"\0" + bytes(row))
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 800, 600, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))
PY
}
# name | colours for png | expected (empty: passes)
contrast=(
  "dark green page|20,60,30|brochure.json:[0-9]+:[0-9]+: picture 'pictures/own.png': the page's black text has a contrast of 1.[0-9] : 1 on it at x 201-216, y 97-112, less than 4.5 : 1"
  "light page with a dark patch|255,255,255 600 300 640 340 60,60,60|brochure.json:[0-9]+:[0-9]+: picture 'pictures/own.png': the page's black text has a contrast of [0-9.]+ : 1 on it at x 601-616, y 305-320"
  "dark band left of the page|255,255,255 0 0 200 600 0,0,0|"
  "just light enough|118,118,118|"
  "just too dark|116,116,116|brochure.json:[0-9]+:[0-9]+: picture 'pictures/own.png': the page's black text has a contrast of 4.4 : 1"
)
for row in "${contrast[@]}"; do
    IFS='|' read -r name colours expected <<<"$row"
    fresh
    # shellcheck disable=SC2086
    png "$work/b/pictures/own.png" $colours
    edit brochure.json "s.replace('pictures/fondo.jpg', 'pictures/own.png')"
    status=0
    "$tool" check "$work/b" >"$work/out" 2>&1 || status=$?
    if [ -z "$expected" ]; then
        [ "$status" = 0 ] || fail "$name: refused: $(cat "$work/out")"
    else
        [ "$status" = 1 ] || fail "$name: exit $status, expected 1; output: $(cat "$work/out")"
        grep -qE "^$work/b/$expected" "$work/out" || fail "$name: no line like '$expected' in: $(cat "$work/out")"
    fi
done

# The band's patches beside the buttons stay on the band, and only there:
# on a background of one's own they would be stray rectangles.
hidden_patches() {
    python3 - "$1" <<'PY'
import json, sys
found = []
def walk(j):
    if isinstance(j, dict):
        if j.get("class") == "TPanel" and j.get("properties", {}).get("Visible") is False:
            found.append(j["name"])
        for v in j.values():
            walk(v)
    elif isinstance(j, list):
        for v in j:
            walk(v)
walk(json.load(open(sys.argv[1])))
print(" ".join(sorted(found)))
PY
}
fresh
"$tool" build "$work/b" --out "$work/built.json" >"$work/out" 2>&1 || fail "the default brochure does not build: $(cat "$work/out")"
[ -z "$(hidden_patches "$work/built.json")" ] || fail "patches hidden on the default band: $(hidden_patches "$work/built.json")"
png "$work/b/pictures/own.png" 214,228,240
edit brochure.json "s.replace('pictures/fondo.jpg', 'pictures/own.png')"
"$tool" build "$work/b" --out "$work/built.json" >"$work/out" 2>&1 || fail "a light background of one's own does not build: $(cat "$work/out")"
[ "$(hidden_patches "$work/built.json")" = "Panel1 Panel10 Panel11 Panel12 Panel2 Panel3 Panel4 Panel5 Panel6 Panel7 Panel8 Panel9" ] ||
    fail "on a background of one's own, the hidden patches are: '$(hidden_patches "$work/built.json")'"
rm -f "$work/built.json"

# A wrong count of sections is one problem: the pages listed are still
# checked, a fifth one's too.
for count in 3 5; do
    fresh
    if [ "$count" = 3 ]; then
        edit brochure.json "__import__('re').sub(r',\n *[{]\"title\": \"Concursos\"[^\n]*', '', s)"
    else
        cp "$work/b/pages/quetraer.json" "$work/b/pages/extra.json"
        edit pages/extra.json "s.replace('\"Caption\"', '\"Captoin\"', 1)"
        edit brochure.json "s.replace('\"pages/concursos.json\"}', '\"pages/concursos.json\"},\n    {\"title\": \"Extra\", \"page\": \"pages/extra.json\"}')"
    fi
    edit pages/programa.json "s.replace('Jueves, 4 de Abril', 'Jueves \u2713 4 de Abril')"
    "$tool" check "$work/b" >"$work/out" 2>&1 && fail "$count sections passed the check"
    grep -qE "brochure.json:10:[0-9]+: \"sections\" must list exactly four sections, top to bottom, not $count" "$work/out" ||
        fail "$count sections: the count is not reported: $(cat "$work/out")"
    grep -qE "pages/programa.json:2:[0-9]+: the window font cannot draw" "$work/out" ||
        fail "$count sections: the pages were not checked: $(cat "$work/out")"
    if [ "$count" = 5 ]; then
        grep -qE "pages/extra.json:2:[0-9]+: unknown property 'Captoin'" "$work/out" ||
            fail "the fifth section's page was not checked: $(cat "$work/out")"
    fi
done

# A file above its limit is refused from its size alone: a sparse page of
# 1 GB would take a while to read, and is not read.
fresh
truncate -s 1G "$work/b/pages/programa.json"
"$tool" check "$work/b" >"$work/out" 2>&1 && fail "a 1 GB page passed the check"
grep -qE "brochure.json:[0-9]+:[0-9]+: page 'pages/programa.json': is 1073741824 bytes, more than the 262144 a brochure's file may have" "$work/out" ||
    fail "the oversized page is not reported as such: $(cat "$work/out")"

# A folder that is not there is said to be so, in words that read.
"$tool" check "$work/nowhere" >"$work/out" 2>&1 && fail "a folder that is not there passed the check"
grep -qxF "$work/nowhere/brochure.json:1:1: the manifest is missing: there is no folder $work/nowhere" "$work/out" ||
    fail "a missing folder is reported as: $(cat "$work/out")"

echo "brochure check: ${#cases[@]} planted faults reported at their place"
