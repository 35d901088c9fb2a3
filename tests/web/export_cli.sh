#!/usr/bin/env bash
# The export command's edges, without a browser: a target this build lacks,
# a folder that is someone else's, a second export over the first, a
# brochure with a problem.
#   export_cli.sh TOOL BROCHURE
set -uo pipefail
tool=$1 brochure=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
id=$(basename "$brochure")

out=$("$tool" export "$brochure" --out "$work/a" --targets web,player 2>&1); rc=$?
[ $rc -eq 2 ] || fail "a target not in this build: exit $rc"
grep -qE "export target 'player' is not in this build \(it has: .*\bweb\b" <<<"$out" || fail "no clear message: $out"
[ ! -e "$work/a" ] || fail "a refused export wrote something"

mkdir -p "$work/b/$id-web"
echo mine > "$work/b/$id-web/notes.txt"
"$tool" export "$brochure" --out "$work/b" --targets web >/dev/null 2>&1 && fail "wrote over a folder it did not make"
[ "$(cat "$work/b/$id-web/notes.txt")" = mine ] || fail "someone's file was touched"
[ ! -e "$work/b/$id-web/index.html" ] || fail "wrote into someone's folder"

"$tool" export "$brochure" --out "$work/c" --targets web >/dev/null || fail "export failed"
"$tool" export "$brochure" --out "$work/c" --targets web >/dev/null || fail "a second export over the first failed"
for f in index.html infofile.js infofile-data.js first.png THIRD-PARTY-NOTICES.txt; do [ -s "$work/c/$id-web/$f" ] || fail "no $f"; done
[ "$(LC_ALL=C ls -A "$work/c")" = "$(printf '.%s.infofile-export\n%s' "$id-web" "$id-web")" ] || fail "left more than its folder and its mark: $(ls -A "$work/c")"

cp -r "$brochure" "$work/broken"
sed -i 's/"title": "[^"]*"/"title": ""/' "$work/broken/brochure.json"
"$tool" export "$work/broken" --out "$work/d" --targets web >/dev/null 2>"$work/err"; rc=$?
[ $rc -eq 1 ] || fail "a brochure with a problem: exit $rc"
[ -s "$work/err" ] || fail "the problem was not told"
[ ! -e "$work/d/$id-web" ] || fail "a brochure with a problem was exported"
echo "export command: all cases passed"
