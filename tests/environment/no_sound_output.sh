#!/usr/bin/env bash
# Without a sound output that opens, the program shows nothing and ends at
# once with exit code 0, leaving one line on stderr that says why. A
# headless video driver is asked for, so a program that wrongly went on to
# its window would keep running and fail here on the time limit instead.
#
#   bash tests/environment/no_sound_output.sh build/bin/InfoFile
set -uo pipefail

PROGRAM=$(realpath "${1:?usage: $0 /path/to/InfoFile}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-nosound.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# what | the environment that makes it so
CASES=(
    "no audio driver of that name|SDL_AUDIODRIVER=nonexistent"
    "the driver starts, the sound card is not there|SDL_AUDIODRIVER=alsa AUDIODEV=hw:99"
    "the driver starts, the device does not open|SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent-folder/out.raw"
)

cd "$(dirname "$PROGRAM")" || exit 1
for c in "${CASES[@]}"; do
    what=${c%%|*}
    read -r -a vars <<<"${c#*|}"
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy "${vars[@]}" \
        timeout 20 "./$(basename "$PROGRAM")" >"$WORK/stdout" 2>"$WORK/stderr"
    rc=$?
    ((rc == 0)) || fail "$what: exit code $rc, expected 0 at once"
    [[ -s $WORK/stdout ]] && fail "$what: something went to stdout"
    # Exactly our line, about the output (the library itself loaded): ALSA's
    # own library would otherwise report the missing card in its own words
    # first, several lines of them.
    ours=$(cat "$WORK/stderr")
    if [[ $ours != "InfoFile: no sound: the sound output does not open" ]]; then
        fail "$what: expected the one line 'InfoFile: no sound: the sound output does not open' on stderr, got: $(cat "$WORK/stderr")"
    else
        echo "ok: $what: $ours"
    fi
done

if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed" >&2
    exit 1
fi
