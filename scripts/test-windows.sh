#!/usr/bin/env bash
# Builds the Windows versions (through the library cache) and tests each
# under Wine in a fresh prefix, on a virtual X display: the cross-built unit
# tests, the shipped InfoFile.exe end to end with its pictures compared with
# the Linux build's, the start-up contract and the installer. The 64-bit
# build runs under Wine's 64-bit loader, the 32-bit one under its 32-bit
# loader; both are installed first where they are missing.
# On a machine whose kernel refuses 32-bit programs, the 32-bit build, its
# installer and its notices are still made and checked as files, but not
# run: the run says so in one line, and CTest lists what it did not run.
# Then the organizers' kit (scripts/build-kit.sh) is built from those
# players and used as an organizer would (tests/kit/organizer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=$(nproc)

bash scripts/lib/install-wine.sh
bash scripts/build-windows.sh

# The Linux snapshot tool draws the pictures the Windows build must match.
bash scripts/install-deps.sh >/dev/null
if [ ! -x build/bin/infofile-snapshot ]; then
  echo "== Building the Linux snapshot tool"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=ON >/dev/null
fi
# The brochure tool and the art tool too: export's Windows test makes
# folders and installers from the players just built.
cmake --build build -j"$jobs" --target infofile-snapshot infofile-brochure make_art >/dev/null

unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-windows-test.XXXXXX")
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Test programs that Wine did not start on the first try (scripts/lib/wine-test.sh).
export INFOFILE_WINE_NOTES=$work/wine-notes
cleanup() {
  # Only this prefix's Wine server: other Wine sessions on the machine stay.
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== A fresh Wine prefix in $WINEPREFIX"
t0=$SECONDS
bash scripts/lib/wine-run.sh wineboot.exe --init >/dev/null 2>&1 || true
wineserver -w 2>/dev/null || true
# One Wine server for the whole run instead of one per test program.
wineserver -p 2>/dev/null || true
# The first program after the prefix is made starts Wine's services, and they
# keep that program's output pipes open: CTest, which lists each test
# program's cases through such a pipe, would wait on them until it gave up.
# Started here, they hold nothing of CTest's.
bash scripts/lib/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
echo "   ready in $((SECONDS - t0)) s"

# Asked once, of the 32-bit loader itself.
runs32=ON
rm -f build-windows/win32/ctest.skipped
set +e
refusal=$(bash scripts/lib/runs-32bit.sh)
answer=$?
set -e
case $answer in
  0) ;;
  1) runs32=OFF
     mkdir -p build-windows/win32
     echo "this machine cannot run 32-bit programs ($refusal): the 32-bit Windows program and its installer are built and their exports checked, but not run" |
       tee build-windows/win32/ctest.skipped ;;
  *) echo "cannot tell whether this machine runs 32-bit programs" >&2; exit 1 ;;
esac

status=0
run_ctest() { # folder label log ctest-args...
  local dir=$1 label=$2 log=$3
  shift 3
  echo "== Windows $label tests"
  set +e
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@") 2>&1 | tee "$dir/$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  set -e
}

cmake -S . -B build-windows/win64 -DINFOFILE_LINUX_SNAPSHOT="$repo/build/bin/infofile-snapshot" \
  -DINFOFILE_WINDOWS_RUN=ON >/dev/null
cmake -S . -B build-windows/win32 -DINFOFILE_LINUX_SNAPSHOT="$repo/build/bin/infofile-snapshot" \
  -DINFOFILE_WINDOWS_RUN=$runs32 >/dev/null
run_ctest build-windows/win64 64-bit ctest.log
run_ctest build-windows/win32 32-bit ctest.log
# infofile-brochure export's Windows folders and installers, made from the
# players above (out/windows/players) and run in the same Wine prefix.
# Its log is its own: build/ctest.log is the Linux run's.
run_ctest build "export" ctest-windows-export.log -R '^pack\.export_windows$'
# The organizers' kit, built from the players above, installed and used
# as docs/BROCHURE.md tells an organizer to (tests/kit/organizer.sh).
echo "== The organizers' kit"
bash scripts/build-kit.sh --windows-built || { echo "the kit was not built" >&2; status=1; }
run_ctest build "kit" ctest-kit.log -R '^kit\.'

summary() { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1; }
if [ -s "$INFOFILE_WINE_NOTES" ]; then
  echo "== Test programs Wine did not start on the first try (each was run once more):"
  cat "$INFOFILE_WINE_NOTES"
fi
note=
[ $runs32 = ON ] || note=" (read, not run: $refusal)"
echo "Windows 64-bit: $(summary build-windows/win64/ctest.log); 32-bit: $(summary build-windows/win32/ctest.log)$note; export: $(summary build/ctest-windows-export.log); kit: $(summary build/ctest-kit.log)"
exit $status
