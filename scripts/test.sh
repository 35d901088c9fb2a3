#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests in two passes: every
# test in a Release build (build/), then under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) all but those labelled no-sanitize
# (end-to-end, install and package, memcheck); then the program built with
# the second brochure (build-faro/), clicked through and packaged.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
# Tests never need a display or a sound card; they ask for the headless drivers themselves.
unset DISPLAY WAYLAND_DISPLAY

status=0

echo "== Build and test (Release) =="
# The tests look at the default brochure: named, as a build folder keeps the last one it was given.
brochure=-DINFOFILE_BROCHURE=$PWD/brochures/kelvora-party-3
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=ON "$brochure" >/dev/null
cmake --build build -j"$jobs"
set +e  # a failing test must not stop the sanitizer run
# (The kit's test is scripts/test-windows.sh's: it needs the Windows players.)
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600 -LE '^kit$') 2>&1 | tee build/ctest.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
set -e

echo "== Build and test (AddressSanitizer + UndefinedBehaviorSanitizer) =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINFOFILE_SANITIZE=ON -DINFOFILE_TESTS=ON -DINFOFILE_BENCH=OFF "$brochure" >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
set +e
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE no-sanitize) 2>&1 | tee build-asan/ctest.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
set -e

echo "== The second brochure (brochures/faro-pixel-2027): built, clicked through, packaged =="
cmake -S . -B build-faro -DCMAKE_BUILD_TYPE=Release -DINFOFILE_TESTS=OFF -DINFOFILE_BENCH=OFF \
    -DINFOFILE_BROCHURE="$PWD/brochures/faro-pixel-2027" >/dev/null
second=passed
if ! cmake --build build-faro -j"$jobs"; then
    second=failed
elif ! bash tests/brochure/click_through.sh build-faro; then
    second=failed
elif ! INFOFILE_PACKAGE=infofile-faro-pixel INFOFILE_DESKTOP_ID=example.faropixel.InfoFile \
        bash tests/install/package_test.sh cmake cpack readelf build-faro 1.0.0; then
    second=failed
fi
[ $second = passed ] || status=1

# One closing line with the counts of both runs, from CTest's own summaries.
summary() { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1; }
echo "Release: $(summary build/ctest.log); sanitizers: $(summary build-asan/ctest.log); second brochure: $second"
exit $status
