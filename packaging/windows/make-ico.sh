#!/usr/bin/env bash
# Packs PNG pictures into one Windows icon file; each entry keeps its PNG
# data as it is (Windows Vista and later read PNG entries).
#   make-ico.sh OUT.ico PICTURE.png...
set -euo pipefail
out=$1
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
png_size() {  # width and height from the IHDR chunk, big-endian at bytes 16..23
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
{
    le16 0; le16 1; le16 $#          # reserved, type icon, count
    offset=$((6 + 16 * $#))
    for png in "$@"; do
        read -r w h < <(png_size "$png")
        size=$(stat -c %s "$png")
        # 256 is written as 0 in the one-byte width and height.
        printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((h & 255)))"
        le16 0; le16 1; le16 32      # no palette, reserved; one plane, 32 bits
        le32 "$size"; le32 "$offset"
        offset=$((offset + size))
    done
    cat "$@"
} >"$out"
