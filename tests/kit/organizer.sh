#!/usr/bin/env bash
# The organizer's path, from the kit scripts/build-kit.sh makes, as
# docs/BROCHURE.md tells it: with no compiler, linker, CMake or Wine on the
# PATH and every program started recorded (strace),
#   - the kit's .deb installed with apt-get (its dependencies with it), its
#     manual page where man finds it: a brochure started in an empty folder
#     with `infofile-brochure new`, made the organizer's own, checked, and
#     exported to every target; none of the programs started is a compiler,
#     linker, CMake or Wine;
#   - the Linux folder, its system libraries and faces hidden from it,
#     clicked through page by page against the tool's preview, and quit
#     with 0; the .deb's name, version and command; both .exe's version
#     strings, icon and pack read back against the manifest, and their
#     installers there; the web folder's page, data, music and first picture;
#   - the package removed, with whatever apt-get brought in for it;
#   - the .tar.gz unpacked elsewhere starts a brochure and exports Linux and
#     Windows 64-bit from its own folder, the same files, to the byte, as
#     the package's kit; its manual page is beside the guide.
#   organizer.sh <kit folder (out/kit)> <build dir (its make_art draws the icons read back)>
# As root (it installs a package); skipped where no kit is built.
set -uo pipefail
kit=$(realpath "${1:?usage: $0 <kit folder> <build dir>}")
build=$(realpath "${2:?usage: $0 <kit folder> <build dir>}")
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
deb=$(ls "$kit"/infofile-kit_*_amd64.deb 2>/dev/null | head -n 1)
tarball=$(ls "$kit"/infofile-kit-*-linux-x64.tar.gz 2>/dev/null | head -n 1)
if [ -z "$deb" ] || [ -z "$tarball" ]; then
    echo "SKIP: no kit in $kit (bash scripts/build-kit.sh makes it)"
    exit 77
fi
if [ "$(id -u)" != 0 ] || ! command -v strace >/dev/null || ! command -v apt-get >/dev/null; then
    echo "SKIP: needs root (it installs the kit's package), apt-get and strace"
    exit 77
fi
if dpkg-query -W -f='${db:Status-Abbrev}' infofile-kit 2>/dev/null | grep -q '^.i'; then
    echo "SKIP: infofile-kit is installed already: this test installs it and removes it"
    exit 77
fi
[ -x "$build/bin/make_art" ] || { echo "SKIP: no $build/bin/make_art to draw the icons read back"; exit 77; }
pe_python=/usr/bin/python3
"$pe_python" -c 'import pefile' 2>/dev/null || { echo "SKIP: no python3-pefile (scripts/install-deps.sh installs it)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-kit.XXXXXX")
failures=0
check() { # what command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort; }
installed >"$work/before"
apt() {
    DEBIAN_FRONTEND=noninteractive flock /tmp/apt.lock apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" \
        >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }
}
# The kit out, and whatever came in with it.
came=infofile-kit
restore() {
    apt purge $came >/dev/null 2>&1 || true
}
trap 'restore; rm -rf "$work"' EXIT

# A PATH of what an organizer's machine has without build tools: the shell
# and file tools, and the programs export starts (tar, gzip, dpkg-deb,
# makensis). The kit's tool is found on it where the package put it.
path=$work/path
strace=$(command -v strace)
mkdir -p "$path"
for program in sh bash mkdir cp sed cat ls rm mv tar gzip dpkg-deb makensis infofile-brochure; do
    ln -s "/usr/bin/$program" "$path/$program"
done
# Any compiler, assembler, linker, build tool or Wine, under any target's prefix or version.
forbidden='^([a-z0-9_.+]+-)*(cc|c\+\+|gcc|g\+\+|cpp|clang|clang\+\+|ld|ld\.[a-z]+|lld|collect2|cc1|cc1plus|as|windres|cmake|ctest|cpack|make|ninja|wine|wine64|wineserver|wine-preloader|wine64-preloader)(-[0-9.]+|-posix|-win32)*$'
# strace -ff writes a log per process: no line of one is split by another's.
started() { cat "$1".* | sed -n 's/.*execve("\([^"]*\)".*= 0$/\1/p' | xargs -n1 basename | sort -u | tr '\n' ' '; }
none_forbidden() { ! tr ' ' '\n' <<<"$1" | grep -Eq "$forbidden"; }

check "the kit's package installs, with its dependencies (apt-get install ./$(basename "$deb"))" apt install "$deb"
installed >"$work/installed"
came=$(comm -13 "$work/before" "$work/installed" | tr '\n' ' ')
echo "installed: $came"
check "its tool is on the PATH" test -x /usr/bin/infofile-brochure
check "its copyright file is there" test -s /usr/share/doc/infofile-kit/copyright
check "man finds its manual page (man -w infofile-brochure: $(man -w infofile-brochure 2>&1))" \
    test "$(man -w infofile-brochure 2>&1)" = /usr/share/man/man1/infofile-brochure.1.gz
check "neither a compiler, a linker, CMake nor Wine is on the organizer's PATH" \
    eval '! PATH=$path command -v gcc cc c++ g++ clang ld cmake make wine wine64 x86_64-w64-mingw32-gcc >/dev/null'

# The organizer's steps (docs/BROCHURE.md, steps 1 to 3 and 12): in an
# empty folder, a brochure started with its id and name, the rest of the
# manifest made theirs, a line of a page too.
cat >"$work/organizer.sh" <<'STEPS'
set -e
infofile-brochure new my-party --id my-party-2027 --name "My Party 2027"
sed -i -e 's/"title": "Faro Pixel 2027 - the party guide"/"title": "My Party 2027 Infofile!"/' \
    -e 's/"package": "[^"]*"/"package": "infofile-my-party"/' \
    -e 's/"desktop_id": "[^"]*"/"desktop_id": "example.myparty.InfoFile"/' my-party/brochure.json
sed -i '1s/.*/# Getting to My Party/' my-party/pages/getting-there.txt
infofile-brochure check my-party
infofile-brochure export my-party --out exported
STEPS
mkdir "$work/home"
(cd "$work/home" && PATH=$path "$strace" -ff -qq -e trace=execve -e signal=none -o "$work/execve.log" \
    bash "$work/organizer.sh" >"$work/organizer.log" 2>&1)
rc=$?
check "from an empty folder, checked and exported to every target (exit $rc: $(tail -n 1 "$work/organizer.log"))" test $rc = 0
programs=$(started "$work/execve.log")
check "no compiler, linker, CMake or Wine was started (started: $programs)" none_forbidden "$programs"
check "the export ran the package's tool and started the installer compiler" \
    eval 'grep -q "execve(\"$path/infofile-brochure\".*= 0$" "$work/execve.log".* && [[ " $programs" == *" makensis "* ]]'

brochure=$work/home/my-party
out=$work/home/exported
id=my-party-2027
check "no half-written file or folder is left" test -z "$(find "$out" -name '*.part' -o -name '.*.part')"
check "the Linux folder and its archive" test -x "$out/$id-linux-x64/$id" -a -s "$out/$id-linux-x64.tar.gz"
package=$out/$id-linux-deb/infofile-my-party_1.0.0_amd64.deb
check "the Debian package is named after the brochure's package and version" \
    eval '[ "$(dpkg-deb -f "$package" Package Version | tr "\n" " ")" = "Package: infofile-my-party Version: 1.0.0 " ]'
check "the Debian package installs the brochure's command" \
    eval '[[ "$(dpkg-deb -c "$package")" == *" ./usr/bin/infofile-my-party -> "* ]]'
"$build/bin/make_art" --brochure "$brochure" "$work/drawn" >/dev/null
infofile-brochure pack "$brochure" --out "$work/my-party.pack" >/dev/null
for arch in x64 x86; do
    folder=$out/$id-windows-$arch
    "$pe_python" "$repo/tests/pack/pe_readback.py" "$folder/My Party 2027.exe" $arch "$brochure" "$work/drawn" \
        "$work/my-party.pack" | sed "s/^/windows $arch: /"
    check "windows $arch: the program's version strings, icon and pack read back as the manifest says" test "${PIPESTATUS[0]}" = 0
    check "windows $arch: its sound library, music and notices are there, and its installer" \
        test -s "$folder/fmod.dll" -a -s "$folder/lantern.it" -a -s "$folder/THIRD-PARTY-NOTICES.txt" \
        -a -s "$out/$id-windows-$arch-setup.exe"
done
web=$out/$id-web
check "the web page carries the brochure's title" grep -q '<title>My Party 2027 Infofile!</title>' "$web/index.html"
check "the web folder has the window's data, the music and the notices" \
    test -s "$web/infofile-data.js" -a -s "$web/infofile-music.js" -a -s "$web/infofile.js" -a -s "$web/THIRD-PARTY-NOTICES.txt"
check "its first picture is a PNG of the window's size" "$pe_python" -c '
import struct, sys
head = open(sys.argv[1], "rb").read(24)
sys.exit(not (head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (802, 633)))' "$web/first.png"

# The Linux folder as a visitor starts it, on a desktop without its libraries.
EXPORTED_STARTER=$out/$id-linux-x64/$id E2E_START=$repo/tests/pack/hidden_run.sh BROCHURE_DIR=$brochure \
    BROCHURE_TOOL=/usr/bin/infofile-brochure BROCHURE_DRAWN=$work/drawn bash "$repo/tests/brochure/click_through.sh" "$out/$id-linux-x64/lib" 2>&1 |
    sed 's/^/linux folder: /'
check "the Linux folder, its libraries and faces hidden, clicked through against the preview; quit exits 0" \
    test "${PIPESTATUS[0]}" = 0

# A brochure as the package's kit starts it, to hold the archive's to.
(cd "$work" && infofile-brochure new from-package >/dev/null)

restore
check "the kit's package is removed" test ! -e /usr/lib/infofile-kit -a ! -e /usr/bin/infofile-brochure
installed >"$work/after"
# (Only what came in is looked at: other work on the machine may install too.)
check "the kit and what came in with it are removed ($came)" \
    eval '[ -z "$(printf "%s\n" $came | sort | comm -12 - "$work/after")" ]'

# The archive, unpacked anywhere, exports from its own folder.
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
tool=$(ls -d "$work"/unpacked/infofile-kit-*/infofile-brochure)
check "the archive's manual page is beside its guide" \
    test -s "$(dirname "$tool")/infofile-brochure.1" -a -s "$(dirname "$tool")/BROCHURE.md"
(cd "$work" && "$tool" new from-archive >/dev/null)
check "the unpacked archive's tool starts the same brochure from its own example" \
    eval 'sed s/from-archive/from-package/ "$work/from-archive/brochure.json" | cmp -s - "$work/from-package/brochure.json" &&
          diff -r -x brochure.json "$work/from-package" "$work/from-archive"'
rm "$path/infofile-brochure"
(cd "$work/home" && PATH=$path "$strace" -ff -qq -e trace=execve -e signal=none -o "$work/execve-archive.log" \
    "$tool" export my-party --out from-archive --targets linux-x64,windows-x64 >"$work/archive.log" 2>&1)
rc=$?
check "the unpacked archive's tool exports Linux and Windows 64-bit (exit $rc: $(tail -n 1 "$work/archive.log"))" test $rc = 0
programs=$(started "$work/execve-archive.log")
check "no compiler, linker, CMake or Wine was started (started: $programs)" none_forbidden "$programs"
for target in linux-x64 windows-x64; do
    check "$target: the same files as the package's kit wrote" diff -r "$out/$id-$target" "$work/home/from-archive/$id-$target"
done
check "and the installer" test -s "$work/home/from-archive/$id-windows-x64-setup.exe"

echo "$failures checks failed"
[ "$failures" = 0 ]
