#!/usr/bin/env bash
# Soak: the real program with its music, under a private X display, clicked,
# hovered, scrolled and dragged in a loop for N minutes, its resident memory
# sampled every 10 s. By hand, not in CI:
#
#   bash scripts/soak.sh [MINUTES] [PROGRAM]      # 10, build/bin/InfoFile
#
# Writes soak-<date>.csv (seconds,rss_kb) in the current folder and ends with
# a summary: resident memory at the end of the first minute, the highest
# after it, the trend over the rest of the run, and whether the music was
# still playing at the end. Exit code 0 when memory did not grow after the
# first minute (by more than SOAK_TOLERANCE_KB, 512 by default: the
# allocator's own breathing) and the program ended cleanly with code 0.
set -uo pipefail

MINUTES=${1:-10}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=$(realpath "${2:-$ROOT/build/bin/InfoFile}")
TOLERANCE_KB=${SOAK_TOLERANCE_KB:-512}
CSV=$PWD/soak-$(date +%Y%m%d-%H%M%S).csv
# Display numbers from :110 up, clear of the end-to-end tests' :90 and up.
XS_FIRST_DISPLAY=${XS_FIRST_DISPLAY:-110}
source "$ROOT/scripts/lib/xsession.sh"

[[ -x $PROGRAM ]] || { echo "no program at $PROGRAM (build it first)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/infofile-soak.XXXXXX")
PID=""
SAMPLER=""
cleanup() {
    [[ -n $SAMPLER ]] && kill "$SAMPLER" 2>/dev/null
    if [[ -n $PID ]] && xs_alive "$PID"; then xs_stop_pid "$PID"; fi
    xs_stop
    rm -rf "$WORK"
}
trap cleanup EXIT

xs_start || exit 1
echo "soak: $MINUTES min of $PROGRAM on $DISPLAY, samples in $CSV"

(cd "$(dirname "$PROGRAM")" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.f32" \
    "./$(basename "$PROGRAM")") >"$WORK/program.log" 2>&1 &
PID=$!
START=$(date +%s)
WID=$(xs_wait_window InfoFile 30) || { echo "no window" >&2; exit 1; }

echo "seconds,rss_kb" >"$CSV"
(
    while xs_alive "$PID"; do
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null) || break
        [[ -n $rss ]] && echo "$(($(date +%s) - START)),$rss" >>"$CSV"
        sleep 10
    done
) &
SAMPLER=$!

# Window coordinates.
BUTTONS=("76 158" "76 255" "76 355" "76 462")  # Localizacion, Que traer, Programa, Concursos
PAGE=(470 340)
DOWN_ARROW=(737 544)
TRACK_LOW=(737 450)
THUMB_AT_TOP=(737 154)
STRIP=(300 15)
QUIT=(789 14)
LINK=(772 620)

drag() {  # drag ID X Y DX DY: press at (X, Y), move there in steps, release
    xs_move "$1" "$2" "$3"
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        xdotool mousemove_relative -- $(($4 / 5)) $(($5 / 5))
        sleep 0.05
    done
    xdotool mouseup 1
}

round=0
while (($(date +%s) - START < MINUTES * 60)); do
    round=$((round + 1))
    for b in "${BUTTONS[@]}"; do
        # shellcheck disable=SC2086 # "x y"
        xs_move "$WID" $b
        sleep 0.7 # long enough for the hint
    done
    for b in "${BUTTONS[@]}"; do
        # shellcheck disable=SC2086
        xs_click "$WID" $b
        sleep 0.2
    done
    # The competitions page is showing: wheel, the held arrow, the track, the thumb.
    xs_move "$WID" "${PAGE[@]}"
    xdotool click --repeat 10 --delay 30 5
    xs_move "$WID" "${DOWN_ARROW[@]}"
    xdotool mousedown 1
    sleep 1
    xdotool mouseup 1
    xs_click "$WID" "${TRACK_LOW[@]}"
    xs_move "$WID" "${PAGE[@]}"
    xdotool click --repeat 40 --delay 20 4
    drag "$WID" "${THUMB_AT_TOP[@]}" 0 250
    drag "$WID" "${THUMB_AT_TOP[@]}" 0 -250
    xs_move "$WID" "${PAGE[@]}"
    xdotool click --repeat 40 --delay 20 4
    # The title strip moves the window and back.
    drag "$WID" "${STRIP[@]}" 60 40
    drag "$WID" "${STRIP[@]}" -60 -40
    # Hints of the quit button and the link, then the pointer leaves the window.
    xs_move "$WID" "${QUIT[@]}"
    sleep 0.8
    xs_move "$WID" "${LINK[@]}"
    sleep 0.8
    xdotool mousemove 5 5
    sleep 0.5
    xs_alive "$PID" || break
done

xs_alive "$PID" || { echo "the program died during the soak" >&2; cat "$WORK/program.log" >&2; exit 1; }
# Still playing at the end: the last two seconds written are not silent.
peak=$(tail -c $((2 * 44100 * 8)) "$WORK/music.f32" | od -An -v -f |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { printf "%.3f", m + 0 }')
music_mb=$(($(stat -c %s "$WORK/music.f32") / 1048576))
xs_click "$WID" "${QUIT[@]}"
xs_retry 20 eval '! xs_alive "$PID"' || { echo "the quit button did not end the program" >&2; exit 1; }
wait "$PID"
rc=$?
kill "$SAMPLER" 2>/dev/null
SAMPLER=""

awk -F, -v tol="$TOLERANCE_KB" -v rounds="$round" -v rc="$rc" -v peak="$peak" -v mb="$music_mb" '
    NR == 1 { next }
    { t[++n] = $1; r[n] = $2 }
    END {
        for (i = 1; i <= n; i++) if (t[i] >= 60) { base = r[i]; from = i; break }
        if (!from) { print "soak: run shorter than a minute, nothing to judge"; exit 1 }
        hi = base; sx = sy = sxx = sxy = 0; m = 0
        for (i = from; i <= n; i++) {
            if (r[i] > hi) hi = r[i]
            x = t[i] / 60; sx += x; sy += r[i]; sxx += x * x; sxy += x * r[i]; m++
        }
        slope = (m > 1 && m * sxx - sx * sx != 0) ? (m * sxy - sx * sy) / (m * sxx - sx * sx) : 0
        printf "soak: %d rounds of interaction in %d s, %d samples\n", rounds, t[n], n
        printf "soak: RSS %d KB at %d s (start), %d KB at %d s (end of the first minute), highest after it %d KB, last %d KB at %d s\n",
            r[1], t[1], base, t[from], hi, r[n], t[n]
        printf "soak: growth after the first minute %+d KB (tolerance %d KB), trend %+.1f KB/min\n", hi - base, tol, slope
        printf "soak: music at the end: peak %s over the last 2 s (%d MB written); exit code %d\n", peak, mb, rc
        ok = hi - base <= tol && rc == 0 && peak + 0 > 0.01
        print ok ? "soak: PASS" : "soak: FAIL"
        exit ok ? 0 : 1
    }' "$CSV"
