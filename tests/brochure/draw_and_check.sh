#!/usr/bin/env bash
# A brochure whose manifest names no pictures: the art tool draws them and
# the check passes with them; without --drawn the check and the preview
# draw them themselves, and leave nothing of that behind.
#   draw_and_check.sh <make_art> <infofile-brochure> <brochure folder>
set -euo pipefail
make_art=$1 tool=$2 brochure=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-drawn.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$make_art" --brochure "$brochure" "$work/drawn"
"$tool" check "$brochure" --drawn "$work/drawn"

mkdir "$work/tmp"
TMPDIR=$work/tmp "$tool" check "$brochure" || fail "the check without --drawn failed"
TMPDIR=$work/tmp "$tool" preview "$brochure" --out "$work/preview" >/dev/null || fail "the preview without --drawn failed"
[ -f "$work/preview/1-page.png" ] || fail "the preview without --drawn wrote no pages"
[ -z "$(ls -A "$work/tmp")" ] || fail "the pictures drawn for the check were left behind: $(ls -A "$work/tmp")"
