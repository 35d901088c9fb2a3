#!/usr/bin/env bash
# preview --watch: a saved change is in the pictures without asking again,
# a page the change did not touch is not written again, a broken save is
# reported and the watcher carries on to the next good one.
#   watch_test.sh <infofile-brochure> <default brochure folder>
set -uo pipefail
tool=$1 source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-brochure-watch.XXXXXX")
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; echo "--- watcher's output ---" >&2; cat "$work/log" >&2; exit 1; }
# until <seconds> <command...>: waits for a state, not for a time.
until_true() {
    local end=$(($(date +%s) + $1))
    shift
    until "$@"; do
        (($(date +%s) < end)) || return 1
        sleep 0.05
    done
}
written_at_least() { [ "$(grep -c '^wrote ' "$work/log")" -ge "$1" ]; }
changed() { [ "$(md5sum <"$work/out/$1")" != "$2" ]; }

cp -r "$source" "$work/b"
"$tool" preview "$work/b" --out "$work/out" --watch >"$work/log" 2>&1 &
pid=$!
until_true 60 written_at_least 1 || fail "the first preview was never written"
[ -s "$work/out/contact-sheet.png" ] || fail "no contact sheet"
page=$(md5sum <"$work/out/2-page.png")
sheet=$(md5sum <"$work/out/contact-sheet.png")
untouched=$(stat -c %Y.%y "$work/out/3-page.png")

sed -i 's/sus ladrones para poder enchufar/sus regletas para poder enchufar/' "$work/b/pages/quetraer.json"
# Waited for as the pictures themselves: sed writes a temporary file beside
# the page first, and the watcher may preview the folder once before the
# new page is in place.
until_true 60 changed 2-page.png "$page" || fail "the edited page's picture did not change"
until_true 60 changed contact-sheet.png "$sheet" || fail "the contact sheet did not change"
[ "$(stat -c %Y.%y "$work/out/3-page.png")" = "$untouched" ] || fail "a page the change did not touch was written again"

# A broken save: reported where it is, and the watcher goes on.
sed -i 's/"Caption"/"Captoin"/' "$work/b/pages/quetraer.json"
until_true 60 grep -q 'quetraer.json:[0-9]*:[0-9]*: unknown property' "$work/log" || fail "the broken save was not reported"
kill -0 "$pid" 2>/dev/null || fail "the watcher ended on a broken save"
before=$(grep -c '^wrote ' "$work/log")
sed -i 's/"Captoin"/"Caption"/' "$work/b/pages/quetraer.json"
until_true 60 written_at_least $((before + 1)) || fail "the repaired save was never previewed"
echo "preview --watch: edits previewed, untouched pages left alone, a broken save reported"
