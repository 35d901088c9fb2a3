#!/usr/bin/env bash
# `infofile-brochure export --targets linux-x64` on this build's brochure:
#   - it runs with no compiler on its PATH, and every program it starts is
#     recorded (strace): only the tool itself and the archiver (tar, which
#     starts gzip through sh);
#   - the folder and its .tar.gz hold the same files;
#   - a brochure with a problem stops it with the problem's place, and
#     nothing is written;
#   - the folder's own starter, in a mount namespace where the system's
#     SDL2, libopenmpt, FreeType, libpng, libjpeg and the window's faces are
#     empty files, is clicked through page by page against the tool's
#     preview (tests/brochure/click_through.sh), and quits with 0.
#   export_linux.sh <build dir>       (as root: the namespace needs it)
set -uo pipefail
build=$(realpath "${1:?usage: $0 <build dir>}")
here=$(dirname "$(realpath "$0")")
if [ "$(id -u)" != 0 ] || ! command -v strace >/dev/null; then
    echo "SKIP: needs root (for a private mount namespace) and strace"
    exit 77
fi
tool=$build/bin/infofile-brochure
brochure=$(sed -n 's/^INFOFILE_BROCHURE:PATH=//p' "$build/CMakeCache.txt")
[[ $brochure = /* ]] || brochure=$(realpath "$build/../$brochure" 2>/dev/null || realpath "$brochure")
id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$brochure/brochure.json")
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # what command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A PATH with the archiver and nothing else: no compiler, linker, CMake or Wine to find.
mkdir -p "$work/path"
for program in tar gzip; do ln -s "$(command -v $program)" "$work/path/$program"; done
strace=$(command -v strace)
PATH=$work/path "$strace" -f -qq -e trace=execve -e signal=none -o "$work/execve.log" \
    "$tool" export "$brochure" --out "$work/out" --targets linux-x64 --drawn "$build/brochure/drawn" \
    >"$work/export.log" 2>&1
rc=$?
check "export succeeds ($(tail -n 1 "$work/export.log"))" test $rc = 0
started=$(sed -n 's/.*execve("\([^"]*\)".*= 0$/\1/p' "$work/execve.log" | xargs -n1 basename | sort -u | tr '\n' ' ')
# (tar starts gzip through sh.)
check "it starts only itself, tar and gzip (started: $started)" test "$started" = "gzip infofile-brochure sh tar "

folder=$work/out/$id-linux-x64
check "the folder is there, with its starter" test -x "$folder/$id"
check "no half-written file or folder is left" test -z "$(find "$work/out" -name '*.part' -o -name '.*.part')"
check "the licences are there" test -s "$folder/LICENSE" -a -s "$folder/notices/libsdl2-2.0-0.copyright" \
    -a -s "$folder/notices/fonts-wine.copyright"
(cd "$work/out" && find "$id-linux-x64" | sort) >"$work/folder.list"
tar -tzf "$work/out/$id-linux-x64.tar.gz" | sed 's,/$,,' | sort >"$work/archive.list"
check "the archive holds the folder" cmp -s "$work/folder.list" "$work/archive.list"

# A problem the check finds stops the export with its place, and nothing is written.
cp -r "$brochure" "$work/broken"
python3 - "$work/broken/brochure.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
m["colours"]["strip"] = "#GG0000"
json.dump(m, open(sys.argv[1], "w"), indent=2)
PY
"$tool" export "$work/broken" --out "$work/broken-out" --targets linux-x64 --drawn "$build/brochure/drawn" \
    >"$work/broken.log" 2>&1
rc=$?
check "a brochure with a problem is not exported (exit $rc)" test $rc = 1
check "the problem is told at its line and column" grep -q '/brochure.json:[0-9]*:[0-9]*: colour "strip"' "$work/broken.log"
check "nothing is written" test -z "$(ls -A "$work/broken-out" 2>/dev/null)"

EXPORTED_STARTER=$folder/$id E2E_START=$here/hidden_run.sh bash "$here/../brochure/click_through.sh" "$build"
rc=$?
check "the exported folder, its libraries and faces hidden from it, clicked through" test $rc = 0

echo "$failures checks failed"
[ "$failures" = 0 ]
