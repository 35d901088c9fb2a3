# The licence files of a Windows folder that ships: LICENSE.txt is the
# repository's LICENSE, THIRD-PARTY-NOTICES.txt gives every file of the
# folder an entry (its "In this folder:" line), and both are in CRLF line endings.
# The check is tried on a copy with one file more, which must fail naming
# it, so a check that passes everything is caught too.
#   bash notices.sh FOLDER
set -uo pipefail
FOLDER=$(realpath "${1:?usage: $0 FOLDER}")
REPO=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-notices-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

# The entries' lists: each "In this folder:" line is a comma-separated list,
# a name possibly followed by words in brackets saying how it is in there; a
# name may have spaces (an exported program is named after its brochure).
# Each line is given here as ", a, b (how), c,".
entry_lists() { sed -n 's/\r$//; s/^In this folder: \(.*\)$/, \1,/p' "$1/THIRD-PARTY-NOTICES.txt"; }
# Prints the files of FOLDER that no entry names.
unnamed() {
    local lists f
    lists=$(entry_lists "$1")
    (cd "$1" && ls -1 | sort) | while IFS= read -r f; do
        grep -qF -e ", $f," -e ", $f (" <<<"$lists" || echo "$f"
    done
}
only_crlf() { [ "$(grep -c -v $'\r$' "$1")" -eq 0 ]; }

for f in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    check "$f is there" test -s "$FOLDER/$f"
    check "$f has CRLF line endings only" only_crlf "$FOLDER/$f"
done
check "LICENSE.txt is the repository's LICENSE" cmp -s <(tr -d '\r' <"$FOLDER/LICENSE.txt") "$REPO/LICENSE"
check "LICENSE.txt is the MIT licence of the InfoFile developers" \
    grep -q "Copyright (c) [0-9]* The InfoFile developers" "$FOLDER/LICENSE.txt"
missing=$(unnamed "$FOLDER")
check "every file of the folder has an entry${missing:+ (none for: $(echo $missing))}" test -z "$missing"
entries=$(grep -c "^In this folder: " "$FOLDER/THIRD-PARTY-NOTICES.txt")
check "every entry names its licence" test "$(grep -c '^Licence: ' "$FOLDER/THIRD-PARTY-NOTICES.txt")" -eq "$entries"
check "the IJG credit is given" grep -q "based in part on the work of the Independent JPEG Group" "$FOLDER/THIRD-PARTY-NOTICES.txt"
check "the FreeType credit line is given" grep -q "Portions of this software are copyright (C) [0-9]\{4\} The FreeType Project" "$FOLDER/THIRD-PARTY-NOTICES.txt"
check "the LGPL's text comes with the Wine font" grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$FOLDER/THIRD-PARTY-NOTICES.txt"

# The same check on a folder that ships one file more.
cp -r "$FOLDER" "$work/folder"
touch "$work/folder/extra.dll"
check "a file without an entry is found" test "$(unnamed "$work/folder")" == extra.dll

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
