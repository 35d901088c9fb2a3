#!/usr/bin/env bash
# Builds the Windows versions (through the library cache) and tests them
# under 64-bit Wine in a fresh prefix, on a virtual X display: the
# cross-built unit tests, the shipped InfoFile.exe end to end with its
# pictures compared with the Linux build's, and the start-up contract. The
# 32-bit build is checked by its export table (and runs its tests too where
# a 32-bit Wine is installed).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=$(nproc)

bash scripts/build-windows.sh

# The Linux snapshot tool draws the pictures the Windows build must match.
bash scripts/install-deps.sh >/dev/null
if [ ! -x build/bin/infofile-snapshot ]; then
  echo "== Building the Linux snapshot tool"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=ON >/dev/null
fi
cmake --build build -j"$jobs" --target infofile-snapshot >/dev/null

unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-windows-test.XXXXXX")
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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

status=0
run_ctest() { # folder label ctest-args...
  local dir=$1 label=$2
  shift 2
  echo "== Windows $label tests"
  set +e
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@") 2>&1 | tee "$dir/ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  set -e
}

cmake -S . -B build-windows/win64 -DINFOFILE_LINUX_SNAPSHOT="$repo/build/bin/infofile-snapshot" >/dev/null
run_ctest build-windows/win64 64-bit

# 32-bit programs need Wine's 32-bit half, which Debian 12 only has through
# multiarch; without it the 32-bit build is checked by what it is made of.
if [ -d /usr/lib/i386-linux-gnu/wine ]; then
  run_ctest build-windows/win32 32-bit
else
  run_ctest build-windows/win32 "32-bit (its export table: no 32-bit Wine here)"
fi

summary() { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1; }
echo "Windows 64-bit: $(summary build-windows/win64/ctest.log); 32-bit: $(summary build-windows/win32/ctest.log)"
exit $status
