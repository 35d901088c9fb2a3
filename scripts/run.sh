#!/usr/bin/env bash
# Installs what is missing, builds InfoFile in Release and starts it.
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the program simply runs.
# Without one it still runs for real, under a virtual X display with a
# window manager: the pointer clicks through every section, screenshots of
# each page and the music it played (out/music.wav) land in out/ (or
# $INFOFILE_OUT).
#
# Another brochure: bash scripts/run.sh -DINFOFILE_BROCHURE=<folder>
# (default brochures/kelvora-party-3), the same option CMake takes.
set -euo pipefail
brochure=brochures/kelvora-party-3
for arg in "$@"; do
    case $arg in
        -DINFOFILE_BROCHURE=*) brochure=${arg#-DINFOFILE_BROCHURE=} ;;
        *) echo "usage: bash scripts/run.sh [-DINFOFILE_BROCHURE=<folder>]" >&2; exit 2 ;;
    esac
done
# A folder given from where the script was started.
[[ $brochure == /* || -d $brochure ]] && brochure=$(cd "$brochure" && pwd)
cd "$(dirname "$0")/.."
repo=$PWD
[ -f "$brochure/brochure.json" ] || { echo "run.sh: no brochure.json in $brochure" >&2; exit 2; }

bash scripts/install-deps.sh

# Named every time: the build folder would otherwise keep the last one.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=OFF -DINFOFILE_BENCH=OFF \
    -DINFOFILE_BROCHURE="$brochure"
cmake --build build -j"$(nproc)"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    cd build/bin
    exec ./InfoFile
fi

# ---------------------------------------------------------------- no display

out=${INFOFILE_OUT:-$repo/out}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# SDL's disk driver records raw samples; they become a WAV file at the end.
music=$out/music.wav
raw=$(mktemp "${TMPDIR:-/tmp}/infofile-music.XXXXXX")
rm -f "$out"/*.png "$music" "$out/music.f32"

echo
echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set)."
echo "Running InfoFile under a virtual X display (Xvfb + openbox) and clicking through it."
echo "There is no sound device either: SDL's disk audio driver records the music"
echo "(in real time), and it is saved as $music at the end."
echo

source scripts/lib/xsession.sh

program_pid=""
finish() {
    local status=$?
    if [[ -n $program_pid ]] && xs_alive "$program_pid"; then
        echo "Stopping InfoFile (it did not end by itself)." >&2
        xs_stop_pid "$program_pid"
    fi
    xs_stop
    rm -f "$raw"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

problem() {
    echo "run.sh: $*" >&2
    if [[ -s $out/program.log ]]; then
        echo "--- InfoFile's output ---" >&2
        cat "$out/program.log" >&2
    fi
    exit 1
}

xs_start 1280x1024x24 || problem "cannot start the virtual X display"
echo "Virtual display: $DISPLAY"

(cd build/bin && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" ./InfoFile) >"$out/program.log" 2>&1 &
program_pid=$!

wid=$(xs_wait_window InfoFile 30 "$program_pid") || problem "no InfoFile window appeared: the program ended first, or 30 s passed"
read -r wx wy ww wh < <(xs_geometry "$wid")
echo "Window $wid: ${ww}x${wh} at ($wx,$wy)"

# Window coordinates of what gets clicked.
background=(170 80) # plain background: no control, no hint
quit=(789 14)
down_arrow=(737 544) # the competitions page's scroll-down arrow

# The window manager activates the new window; give it a moment to paint that.
xs_wait_pixel "$wid" 10 10 FEB453 5 || true
sleep 0.3

shot() {
    # Pointer on the background so no button shows its highlight.
    xs_move "$wid" "${background[@]}"
    sleep 0.3
    xs_window_shot "$wid" "$out/$1.png"
    echo "  $out/$1.png"
}

echo "Screenshots:"
shot start

# name, top of its button in window coordinates
for section in "programa 331" "localizacion 134" "quetraer 231" "concursos 438"; do
    read -r name top <<<"$section"
    xs_move "$wid" 75 $((top + 24))
    sleep 0.1
    xdotool click 1
    shot "$name"
done

# Hold the scroll-down arrow until the competitions page reaches its end.
xs_move "$wid" "${down_arrow[@]}"
sleep 0.1
xdotool mousedown 1
sleep 1.5
xdotool mouseup 1
shot concursos-end

# End it the way a user does, and make sure it ended well.
xs_click "$wid" "${quit[@]}"
xs_retry 20 eval '! xs_alive "$program_pid"' || problem "InfoFile did not end after a click on its quit button"
status=0
wait "$program_pid" || status=$?
program_pid=""
((status == 0)) || problem "InfoFile ended with exit code $status"
echo "InfoFile ended normally (exit code 0) after a click on its quit button."

[[ -s $raw ]] || problem "no music was recorded"
seconds=$(($(stat -c %s "$raw") / (44100 * 2 * 4)))
peak=$(od -An -v -f "$raw" | awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } }
                                  END { printf "%.3f\n", m + 0 }')
echo "Music: about $seconds s recorded, peak level $peak (1.000 is full scale)."
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || problem "the recorded music is silent"
# float32 stereo at 44100 Hz, as the disk driver writes it, to 16-bit PCM.
sox -t raw -r 44100 -e floating-point -b 32 -c 2 "$raw" -b 16 "$music" ||
    problem "sox could not turn the recording into $music"

echo
echo "Done. Screenshots: $out/*.png"
echo "      Music:       $music (16-bit stereo WAV, 44100 Hz)"
echo "      Program log: $out/program.log"
