#!/usr/bin/env bash
# Builds the Windows versions (through the library cache) and tests each
# under Wine in a fresh prefix, on a virtual X display: the cross-built unit
# tests, the shipped InfoFile.exe end to end with its pictures compared with
# the Linux build's, the start-up contract and the installer. The 64-bit
# build runs under Wine's 64-bit loader, the 32-bit one under its 32-bit
# loader; both are installed first where they are missing.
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

for folder in win64 win32; do
  cmake -S . -B build-windows/$folder -DINFOFILE_LINUX_SNAPSHOT="$repo/build/bin/infofile-snapshot" >/dev/null
done
run_ctest build-windows/win64 64-bit
run_ctest build-windows/win32 32-bit

summary() { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1; }
echo "Windows 64-bit: $(summary build-windows/win64/ctest.log); 32-bit: $(summary build-windows/win32/ctest.log)"
exit $status
