#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# once as released, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
# Tests never need a display or a sound card; they ask for the headless drivers themselves.
unset DISPLAY WAYLAND_DISPLAY

status=0

echo "== Build and test (Release) =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600) || status=1

echo "== Build and test (AddressSanitizer + UndefinedBehaviorSanitizer) =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINFOFILE_SANITIZE=ON -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE no-sanitize) || status=1

if [ $status -eq 0 ]; then
  echo "All test runs passed."
else
  echo "Some tests FAILED (see above)."
fi
exit $status
