#!/usr/bin/env bash
# The window's two faces come from fontconfig, wherever its configuration
# puts them: the schedule page (window font and title) renders to the same
# pixels from a private font folder as from the system's, INFOFILE_DEBUG_FONTS=1
# names the files chosen, and a face that is nowhere gives an error naming
# what was looked for; the program itself then still ends normally.
#
#   fonts_test.sh <infofile-snapshot> <InfoFile>
set -uo pipefail
tool=$(realpath "${1:?usage: $0 infofile-snapshot InfoFile}")
program=$(realpath "${2:?usage: $0 infofile-snapshot InfoFile}")
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-fonts.XXXXXX")
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

window_font=/usr/share/wine/fonts/sserife.fon
title_font=$(fc-match -f '%{file}' 'DejaVu Sans:style=Book' 2>/dev/null)
[[ -f $window_font && -f $title_font ]] || { echo "SKIP: fonts-wine or fonts-dejavu-core missing"; exit 77; }

# config <name> <font file>...: a fontconfig configuration whose only folder
# holds copies of the files, rejecting bitmap faces as Debian's default does.
config() {
    local name=$1
    shift
    mkdir -p "$name/fonts" "$name/cache"
    [[ $# -eq 0 ]] || cp "$@" "$name/fonts/"
    cat >"$name/fonts.conf" <<EOF
<?xml version="1.0"?>
<fontconfig>
  <dir>$work/$name/fonts</dir>
  <cachedir>$work/$name/cache</cachedir>
  <selectfont><rejectfont><pattern>
    <patelt name="scalable"><bool>false</bool></patelt>
  </pattern></rejectfont></selectfont>
</fontconfig>
EOF
}

# render <name> [FONTCONFIG_FILE]: the schedule page, with the chosen files on stderr.
render() {
    env -u FONTCONFIG_FILE -u FONTCONFIG_PATH INFOFILE_DEBUG_FONTS=1 ${2:+FONTCONFIG_FILE=$2} \
        "$tool" --out "$1.png" activate click:75,355 move:400,620 >/dev/null 2>"$1.err"
}

chosen() { # <name> <face>: the file the debug line names
    sed -n "s/^InfoFile: font '$2' [0-9]* px: \(.*\) (face [0-9]*)$/\1/p" "$1.err"
}

render system || fail "the system's configuration: $(cat system.err)"
[[ $(chosen system 'MS Sans Serif') == "$window_font" ]] ||
    fail "window font from the system: $(cat system.err)"

config moved "$window_font" "$title_font"
config window-font-elsewhere "$title_font"
config other-code-page-only /usr/share/wine/fonts/sserifer.fon "$title_font"

# name | expected window font file | expected title font file
cases=(
    "moved|$work/moved/fonts/sserife.fon|$work/moved/fonts/$(basename "$title_font")"
    "window-font-elsewhere|$window_font|$work/window-font-elsewhere/fonts/$(basename "$title_font")"
    "other-code-page-only|$window_font|$work/other-code-page-only/fonts/$(basename "$title_font")"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name window title <<<"$c"
    if ! render "$name" "$work/$name/fonts.conf"; then
        fail "$name: $(cat "$name.err")"
        continue
    fi
    [[ $(chosen "$name" 'MS Sans Serif') == "$window" ]] || fail "$name: window font not $window: $(cat "$name.err")"
    [[ $(chosen "$name" Verdana) == "$title" ]] || fail "$name: title font not $title: $(cat "$name.err")"
    cmp -s system.png "$name.png" || fail "$name: the page's pixels differ from the system fonts' (see $name.png)"
done

# No title face anywhere: the error says what was looked for, and where.
config no-title-face
if render no-title-face "$work/no-title-face/fonts.conf"; then
    fail "rendered without any title face"
else
    expected="font 'Verdana' is not available: looked for \"Verdana\" or \"DejaVu Sans\" through fontconfig (Debian package fonts-dejavu-core)"
    grep -q "^infofile-snapshot: .*$expected\$" no-title-face.err || fail "missing title face: expected '$expected', got: $(cat no-title-face.err)"
fi

# The program shows the same error and ends with exit code 0, its music
# playing until the end. Its mixing thread once outlived the sound
# library's globals there and crashed the exit about one time in five.
cd "$(dirname "$program")" || exit 1
# After an error the program ends with its song still loaded, as it leaves
# the sound library to the end of the process: that is not the leak this
# test is about, so the leak checker stays out of these runs.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
no_title_face() { # <what>: runs the program from the current folder
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        FONTCONFIG_FILE="$work/no-title-face/fonts.conf" timeout -k 5 20 "./$(basename "$program")" \
        >/dev/null 2>"$work/program.err"
    local status=$?
    if ((status != 0)); then
        fail "the program without a title face, $1: exit code $status, expected 0: $(cat "$work/program.err")"
        return 1
    fi
    grep -q "font 'Verdana' is not available" "$work/program.err" ||
        fail "the program without a title face, $1: no error naming the face: $(cat "$work/program.err")"
}
for run in 1 2 3 4 5 6; do
    no_title_face "music playing, run $run" || break
done
# Without its music file the output is open with nothing to play: the
# mixing thread sleeps, and the exit must still wake and stop it.
mkdir -p "$work/no-music"
cp "$program" "$(dirname "$program")/libfmod.so" "$work/no-music/"
cd "$work/no-music" || exit 1
no_title_face "no music file"
cd "$work" || exit 1

if ((failures > 0)); then
    # Keep the pictures to look at.
    mkdir -p "${TMPDIR:-/tmp}/infofile-fonts-failed" && cp ./*.png ./*.err "${TMPDIR:-/tmp}/infofile-fonts-failed/"
    echo "$failures check(s) failed; pictures in ${TMPDIR:-/tmp}/infofile-fonts-failed" >&2
    exit 1
fi
echo "ok: fonts found through fontconfig"
