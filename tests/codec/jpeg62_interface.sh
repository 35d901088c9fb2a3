#!/usr/bin/env bash
# The window's JPEG decoder against a libjpeg.so.62 that has only what the
# version 6b library has (jpeg62_only.c): every picture decodes to the same
# pixels as with libjpeg-turbo, and what turbo alone would refuse is
# refused alike.
#
#   jpeg62_interface.sh JPEG_DUMP SHIM_FOLDER PICTURE...
set -euo pipefail
dump=${1:?usage: $0 JPEG_DUMP SHIM_FOLDER PICTURE...} shim=${2:?}
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # what command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

# Beside the committed pictures: grey, progressive, restart markers, the
# smallest picture there is, and a CMYK one that neither can show as RGB.
convert -size 37x23 gradient:white-black "$work/grey.jpg"
convert -size 64x48 plasma:fractal -seed 7 -interlace Plane "$work/progressive.jpg"
convert -size 40x40 gradient:yellow-navy -define jpeg:restart-interval=1 "$work/restarts.jpg"
convert -size 1x1 xc:'#fe8040' "$work/one.jpg"
convert -size 8x8 xc:'#fe8040' -colorspace CMYK "$work/cmyk.jpg"
decodable=("$@" "$work/grey.jpg" "$work/progressive.jpg" "$work/restarts.jpg" "$work/one.jpg")
pictures=("${decodable[@]}" "$work/cmyk.jpg")

(cd "$work" && "$dump" "${pictures[@]}") >"$work/turbo.txt"
(cd "$work" && JPEG62_ONLY_LOG="$work/calls.txt" LD_LIBRARY_PATH="$shim" "$dump" "${pictures[@]}") >"$work/6b.txt"
cat "$work/turbo.txt"

check "the stand-in library was the one loaded" test -s "$work/calls.txt"
check "every picture comes out the same through 6b's interface" diff "$work/turbo.txt" "$work/6b.txt"
for p in "${decodable[@]}"; do
    check "$(basename "$p") decodes" grep -q "^$p: [0-9]* x [0-9]* " "$work/turbo.txt"
done
check "grey comes out grey: its first pixel is white" grep -q "^$work/grey.jpg: 37 x 23 .* first ffffffff$" "$work/turbo.txt"
check "a CMYK picture is refused, not shown in false colours" grep -q "^$work/cmyk.jpg: refused: " "$work/turbo.txt"
exit "$failed"
