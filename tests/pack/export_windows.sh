#!/usr/bin/env bash
# `infofile-brochure export --targets windows-x64,windows-x86`, from the
# Windows players scripts/build-windows.sh leaves for the kit (skipped, with
# the reason, where they are not built):
#   - it runs with no compiler on its PATH, and every program it starts is
#     recorded (strace): only the tool itself and the installer compiler;
#   - for this build's brochure (its icons its own pictures) and another
#     (its icons drawn): each folder holds the program named after the
#     party and what it needs; the program's version strings, icon,
#     checksum and pack read back with pefile (pe_readback.py) against the
#     manifest; its installer is a program of its architecture carrying
#     its data, named after the brochure;
#   - a kit without the Windows players stops the export naming the missing
#     player, and writes nothing;
#   - the 64-bit folder runs under Wine on a virtual X display, every page
#     compared with the Linux build's (tests/windows/e2e.sh), and quits with
#     0; the 32-bit one too where the machine runs 32-bit programs; the
#     64-bit installer installs and uninstalls (tests/windows/installer.sh);
#     both brochures' 64-bit installers install side by side, each program
#     showing its own brochure, and removing one leaves the other whole
#     (tests/windows/installers_side_by_side.sh).
#   export_windows.sh <build dir>
set -uo pipefail
build=$(realpath "${1:?usage: $0 <build dir>}")
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
tool=$build/bin/infofile-brochure
for target in windows-x64 windows-x86; do
    if [ ! -f "$build/bin/$target/infofile-player.exe" ]; then
        echo "SKIP: no $target player in $build/bin/$target (scripts/build-windows.sh makes the kit's Windows players)"
        exit 77
    fi
done
for need in strace makensis; do
    command -v $need >/dev/null || { echo "SKIP: no $need (scripts/install-deps.sh installs it)"; exit 77; }
done
# Debian's Python, which has Debian's pefile, whatever python3 comes first on the PATH.
pe_python=/usr/bin/python3
"$pe_python" -c 'import pefile' 2>/dev/null || { echo "SKIP: no python3-pefile (scripts/install-deps.sh installs it)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-export-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # what command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1/brochure.json" "$2"; }
# The program's name: the party's (InfoFile for the default brochure's package).
program() { if [ "$(field "$1" package)" = infofile ]; then echo InfoFile.exe; else echo "$(field "$1" name).exe"; fi; }

# A PATH with the installer compiler and nothing else.
mkdir -p "$work/path"
ln -s "$(command -v makensis)" "$work/path/makensis"
strace=$(command -v strace)

default=$(sed -n 's/^INFOFILE_BROCHURE:PATH=//p' "$build/CMakeCache.txt")
[[ $default = /* ]] || default=$(realpath "$build/../$default" 2>/dev/null || realpath "$default")
# brochure folder, the pictures drawn for it
BROCHURES=("$default $build/brochure/drawn")
# The second brochure's pictures are all drawn, by the art tool (built on demand: make_art).
if [ -x "$build/bin/make_art" ] &&
    "$build/bin/make_art" --brochure "$repo/brochures/faro-pixel-2027" "$work/faro-drawn" >/dev/null; then
    BROCHURES+=("$repo/brochures/faro-pixel-2027 $work/faro-drawn")
else
    echo "the second brochure is left out: no art tool in $build/bin to draw its pictures (cmake --build $build --target make_art)"
fi
for case in "${BROCHURES[@]}"; do
    read -r brochure drawn <<<"$case"
    id=$(field "$brochure" id)
    out=$work/out-$id
    PATH=$work/path "$strace" -ff -qq -e trace=execve -e signal=none -o "$work/execve-$id.log" \
        "$tool" export "$brochure" --out "$out" --targets windows-x64,windows-x86 --drawn "$drawn" \
        >"$work/export-$id.log" 2>&1
    rc=$?
    check "$id: export succeeds ($(tail -n 1 "$work/export-$id.log"))" test $rc = 0
    # A log per process (-ff): the two installer compilers run at once, and
    # one's line is never split by the other's.
    started=$(cat "$work/execve-$id.log".* | sed -n 's/.*execve("\([^"]*\)".*= 0$/\1/p' | xargs -n1 basename | sort -u | tr '\n' ' ')
    check "$id: it starts only itself and makensis (started: $started)" test "$started" = "infofile-brochure makensis "
    check "$id: no half-written file or folder is left" test -z "$(find "$out" -name '*.part' -o -name '.*.part')"
    "$tool" pack "$brochure" --out "$work/$id.pack" --drawn "$drawn" >/dev/null
    for arch in x64 x86; do
        folder=$out/$id-windows-$arch
        exe=$folder/$(program "$brochure")
        files=$(cd "$folder" 2>/dev/null && ls | tr '\n' ' ')
        check "$id $arch: the folder holds the program, its sound library, music, DLLs and notices ($files)" \
            test -s "$exe" -a -s "$folder/fmod.dll" -a -s "$folder/$(field "$brochure" music)" \
            -a -s "$folder/SDL2.dll" -a -s "$folder/zlib1.dll" -a -s "$folder/libwinpthread-1.dll" \
            -a -s "$folder/LICENSE.txt" -a -s "$folder/THIRD-PARTY-NOTICES.txt"
        check "$id $arch: nothing ships without a notice naming it" bash "$repo/tests/windows/notices.sh" "$folder"
        "$pe_python" "$here/pe_readback.py" "$exe" $arch "$brochure" "$drawn" "$work/$id.pack" |
            sed "s/^/$id $arch: /"
        check "$id $arch: the program reads back as the manifest says" test "${PIPESTATUS[0]}" = 0
        setup=$out/$id-windows-$arch-setup.exe
        case $arch in x64) machine=0x8664 ;; x86) machine=0x14c ;; esac
        check "$id $arch: its installer is a Windows program of its architecture" "$pe_python" -c '
import pefile, sys
sys.exit(pefile.PE(sys.argv[1], fast_load=True).FILE_HEADER.Machine != int(sys.argv[2], 16))' "$setup" $machine
        check "$id $arch: the installer carries its data, larger than the program" \
            eval 'grep -q -a NullsoftInst "$setup" && [ "$(stat -c %s "$setup")" -gt "$(stat -c %s "$exe")" ]'
    done
done

# A name with what the installer script or Windows would read as their own:
# the program and installer are still made, the file named with '-' for
# those characters, the version strings keeping the name as it is.
cp -r "$default" "$work/odd"
"$pe_python" - "$work/odd/brochure.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1], encoding="utf-8"))
m["name"], m["package"] = 'Say "$INSTDIR" ${APP} a/b\\c: Ñandú', "infofile-odd"
json.dump(m, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY
PATH=$work/path "$tool" export "$work/odd" --out "$work/odd-out" --targets windows-x64 --drawn "$build/brochure/drawn" \
    >"$work/odd.log" 2>&1
rc=$?
check "an odd name: export succeeds (exit $rc), makensis finding nothing of its own in it" \
    eval '[ $rc = 0 ] && ! grep -q "warning" "$work/odd.log"'
"$tool" pack "$work/odd" --out "$work/odd.pack" --drawn "$build/brochure/drawn" >/dev/null
odd_exe="$work/odd-out/$(field "$default" id)-windows-x64/Say --INSTDIR- --APP- a-b-c- Ñandú.exe"
"$pe_python" "$here/pe_readback.py" "$odd_exe" x64 "$work/odd" "$build/brochure/drawn" "$work/odd.pack" |
    sed "s/^/odd name: /"
check "an odd name: the program, named safely, reads back with the name as it is" test "${PIPESTATUS[0]}" = 0
check "an odd name: its installer is made" test -s "$work/odd-out/$(field "$default" id)-windows-x64-setup.exe"

# A kit without Windows players: the missing one named, nothing written.
mkdir -p "$work/empty-kit"
INFOFILE_KIT=$work/empty-kit "$tool" export "$default" --out "$work/no-kit" --targets windows-x86 \
    --drawn "$build/brochure/drawn" >"$work/no-kit.log" 2>&1
rc=$?
check "without the players, export fails (exit $rc)" test $rc != 0
check "the missing player is named ($(tail -n 1 "$work/no-kit.log"))" \
    grep -q "the kit has no Windows 32-bit player (looked for $work/empty-kit/windows-x86/infofile-player.exe" "$work/no-kit.log"
check "nothing that looks finished is written" test -z "$(ls "$work/no-kit" 2>/dev/null)"

# The default brochure's folders under Wine, against the Linux build's pictures.
id=$(field "$default" id)
if ! command -v wine64 >/dev/null && [ ! -x /usr/lib/wine/wine64 ]; then
    echo "not run under Wine: no wine64 (bash scripts/test-windows.sh installs it)"
else
    runs32=$(bash "$repo/scripts/lib/runs-32bit.sh" 2>&1)
    case $? in
        0) arches="x64 x86" ;;
        *) arches=x64; echo "the 32-bit folder is checked as files only: this machine cannot run 32-bit programs ($runs32)" ;;
    esac
    # A prefix of the test's own, made before the first window is waited for.
    if [ -z "${WINEPREFIX:-}" ]; then
        export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
        bash "$repo/scripts/lib/wine-run.sh" wineboot.exe --init >/dev/null 2>&1 || true
        wineserver -w 2>/dev/null || true
    fi
    for arch in $arches; do
        WIN_PROGRAM=$(program "$default") bash "$repo/tests/windows/e2e.sh" "$work/out-$id/$id-windows-$arch" "" \
            "$build/bin/infofile-snapshot" 2>&1 | sed "s/^/wine $arch: /"
        check "the $arch folder under Wine: every page as the Linux build's, quit exits 0" test "${PIPESTATUS[0]}" = 0
    done
    # Its installer, run: exactly the folder installed, and all of it uninstalled.
    bash "$repo/tests/windows/installer.sh" "$work/out-$id/$id-windows-x64-setup.exe" "$work/out-$id/$id-windows-x64" 64 2>&1 |
        sed "s/^/installer x64: /"
    check "the x64 installer under Wine installs the folder and uninstalls it" test "${PIPESTATUS[0]}" = 0
    # Both brochures' installers in one prefix, side by side.
    if ((${#BROCHURES[@]} > 1)); then
        read -r other other_drawn <<<"${BROCHURES[1]}"
        other_id=$(field "$other" id)
        bash "$repo/tests/windows/installers_side_by_side.sh" "$tool" \
            "$work/out-$id/$id-windows-x64-setup.exe" "$work/out-$id/$id-windows-x64" "$default" "$build/brochure/drawn" \
            "$work/out-$other_id/$other_id-windows-x64-setup.exe" "$work/out-$other_id/$other_id-windows-x64" \
            "$other" "$other_drawn" 2>&1 | sed "s/^/side by side: /"
        check "two brochures' x64 installers under Wine: both installed, each its own, one removed, the other whole" \
            test "${PIPESTATUS[0]}" = 0
    fi
fi

echo "$failures checks failed"
[ "$failures" = 0 ]
