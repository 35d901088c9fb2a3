#!/usr/bin/env bash
# A brochure whose manifest names no pictures: the art tool draws them and
# the check passes with them.
#   draw_and_check.sh <make_art> <infofile-brochure> <brochure folder>
set -euo pipefail
make_art=$1 tool=$2 brochure=$3
drawn=$(mktemp -d "${TMPDIR:-/tmp}/infofile-drawn.XXXXXX")
trap 'rm -rf "$drawn"' EXIT
"$make_art" --brochure "$brochure" "$drawn"
"$tool" check "$brochure" --drawn "$drawn"
