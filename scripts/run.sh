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

# Each section by its place and title, top to bottom: the top of its button
# in window coordinates, and how many steps of its scroll bar (15 pixels
# each, as the window scrolls) bring the page's last line into the frame,
# 0 for a page that fits, read from the resource the build made of it.
sections=$(python3 - "$brochure/brochure.json" build/brochure/InfofileForm.json <<'PY'
import json, re, sys, unicodedata
manifest = json.load(open(sys.argv[1], encoding="utf-8"))
resource = json.load(open(sys.argv[2], encoding="utf-8"))
boxes = {}
def walk(control):
    if isinstance(control, dict):
        if str(control.get("name", "")).endswith("ScrollBox"):
            bottom = max((c["properties"].get("Top", 0) + 13 for c in control.get("children", [])), default=0)
            boxes[control["name"]] = min(100, (bottom - 423 + 14) // 15) if bottom > 423 else 0
        for value in control.values():
            walk(value)
    elif isinstance(control, list):
        for value in control:
            walk(value)
walk(resource)
pages = ["LocalizacionScrollBox", "QueTraerScrollBox", "ProgramaScrollBox", "ConcursosScrollBox"]
for i, (section, top) in enumerate(zip(manifest["sections"], [134, 231, 331, 438])):
    plain = unicodedata.normalize("NFKD", section["title"]).encode("ascii", "ignore").decode().lower()
    name = re.sub(r"[^a-z0-9]+", "-", plain).strip("-") or "section"
    print(f"{i + 1}-{name} {top} {boxes.get(pages[i], 0)}")
PY
) || problem "cannot read the sections from $brochure/brochure.json and the built resource"
while read -r name top steps; do
    xs_move "$wid" 75 $((top + 24))
    sleep 0.1
    xdotool click 1
    shot "$name"
    ((steps > 0)) || continue
    # A long page also at its end, a line at a time from the keyboard (End
    # goes to the bar's end, past a page shorter than the bar reaches).
    xs_move "$wid" "${background[@]}"
    xdotool key --repeat "$steps" --delay 20 Down
    shot "$name-end"
done <<<"$sections"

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
