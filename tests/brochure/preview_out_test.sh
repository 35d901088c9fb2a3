#!/usr/bin/env bash
# preview --out writes only into a folder of its own: a new or empty one, or
# one holding nothing but an earlier preview's pictures. A folder with
# anything else in it is left exactly as it was, and the preview fails.
#   preview_out_test.sh <infofile-brochure> <default brochure folder>
set -euo pipefail
tool=$1 brochure=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-brochure-out.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every file below a folder with its kind and contents, to see it untouched.
snapshot() { (cd "$1" && find . -printf '%p %y %l\n' | sort && find . -type f -exec md5sum {} + | sort); }
preview() { "$tool" preview "$brochure" --out "$1" >"$work/log" 2>&1; }

# A folder of someone's pictures and notes.
mkdir "$work/pictures"
printf 'holiday' >"$work/pictures/holiday.png"
printf 'notes' >"$work/pictures/notes.txt"
printf 'page' >"$work/pictures/1-page.png"  # a name the preview would use
before=$(snapshot "$work/pictures")
preview "$work/pictures" && fail "the preview wrote into a folder of someone else's files"
grep -q "holds files the preview did not write" "$work/log" || fail "no reason given: $(cat "$work/log")"
[ "$(snapshot "$work/pictures")" = "$before" ] || fail "the folder of someone else's files was changed"

# A new folder, then the same one again: its own pictures are replaced.
preview "$work/new" || fail "a new folder was refused: $(cat "$work/log")"
[ -f "$work/new/1-page.png" ] && [ -f "$work/new/contact-sheet.png" ] || fail "no pictures in the new folder"
preview "$work/new" || fail "the preview refused its own pictures: $(cat "$work/log")"
# A picture an earlier preview listed and this one does not make goes.
printf '9-page-at-99.png\n' >>"$work/new/.infofile-preview"
printf 'old' >"$work/new/9-page-at-99.png"
preview "$work/new" || fail "the preview refused a picture it listed: $(cat "$work/log")"
[ ! -e "$work/new/9-page-at-99.png" ] || fail "a picture no page has any more was kept"

# Anything put beside its pictures makes the folder someone's again.
for planted in "notes.txt:file" "1-page.png:link"; do
    name=${planted%%:*}
    rm -rf "$work/own" && cp -a "$work/new" "$work/own"
    printf 'mine' >"$work/victim.png"
    if [ "${planted#*:}" = link ]; then
        rm "$work/own/$name" && ln -s "$work/victim.png" "$work/own/$name"
    else
        printf 'mine' >"$work/own/$name"
    fi
    before=$(snapshot "$work/own")
    preview "$work/own" && fail "$name: the preview wrote into a folder holding a $planted"
    [ "$(snapshot "$work/own")" = "$before" ] || fail "$name: the folder was changed"
    [ "$(cat "$work/victim.png")" = mine ] || fail "$name: a file outside the folder was written"
done

# Not a folder at all.
printf 'x' >"$work/file.png"
preview "$work/file.png" && fail "the preview took a file for its folder"
[ "$(cat "$work/file.png")" = x ] || fail "the file given as the folder was changed"
echo "preview --out: only its own folder"
