#!/usr/bin/env bash
# Starts $EXPORTED_STARTER in a mount namespace of its own in which the
# system's SDL2, libopenmpt, FreeType, libpng and libjpeg and the window's
# faces are empty files (/dev/null bound over each): what it shows, it shows
# from what its folder carries. Needs root. The process stays the same one
# from here to the program (each step execs the next), so whoever started
# this script waits on the program itself.
set -euo pipefail
[ -n "${HIDDEN_INNER:-}" ] || HIDDEN_INNER=1 exec unshare --mount --propagation private -- "$0" "$@"
for name in libSDL2-2.0.so.0 libopenmpt.so.0 libfreetype.so.6 libpng16.so.16 libjpeg.so.62; do
    for file in $(ldconfig -p | awk -v n="$name" '$1 == n { print $NF }'); do
        mount --bind /dev/null "$(readlink -f "$file")"
    done
done
for face in /usr/share/wine/fonts/sserife.fon /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    [ -e "$face" ] && mount --bind /dev/null "$face"
done
exec "${EXPORTED_STARTER:?}" "$@"
