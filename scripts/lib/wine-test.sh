#!/usr/bin/env bash
# CTest's emulator for the Windows builds: runs a cross-built test program
# under Wine (through wine-run.sh) and, when the program fails having
# printed nothing at all, says what Wine said and with which status it
# ended, so that a process that never reached its own main is told apart
# from a test that failed.
#
# Wine's error channel is on, but its lines are kept aside and shown only
# then: in a normal run they would be noise in every test's output. The
# program's own output passes through as it comes. A program that did not
# start is run once more, and the note goes to $INFOFILE_WINE_NOTES too, for
# the run's summary: otherwise CTest would show it only on a failure.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
export WINEDEBUG=err+all,fixme-all
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-wine-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# wine_line matches Wine's own channel lines: "0024:err:module:..." and the like.
wine_line='^[0-9a-f]{4,}:(err|fixme|warn|trace):'
run() { # attempt: runs the program once; sets status, elapsed
  local start
  start=$(date +%s%N)
  # stdout straight through (and kept); stderr sorted when the program ends.
  "$here/wine-run.sh" "$@" 2>"$work/err" | tee "$work/out"
  status=${PIPESTATUS[0]}
  elapsed=$((($(date +%s%N) - start) / 1000000))
  grep -v -E "$wine_line" "$work/err" >&2
}
# A test program prints its first line as soon as its main starts.
silent_failure() {
  [ "$status" -ne 0 ] && [ ! -s "$work/out" ] && ! grep -q -v -E "$wine_line" "$work/err"
}
tell() {
  echo "wine-test: $(basename "$1") ended with status $status after $elapsed ms and printed nothing, not even its first line."
  if grep -q -E "$wine_line" "$work/err"; then
    echo "wine-test: Wine said:"
    grep -E "$wine_line" "$work/err" | head -n 40
  else
    echo "wine-test: Wine said nothing either."
  fi
}

run "$@"
if silent_failure; then
  # Not a result of the test: it never ran. Once more; a program that
  # cannot start at all fails the same way again, and that is reported.
  { tell "$1"; echo "wine-test: this is Wine's or the machine's, not the test's: running it once more."; } |
    tee -a "${INFOFILE_WINE_NOTES:-/dev/null}" >&2
  run "$@"
  if silent_failure; then tell "$1" >&2; fi
fi
exit "$status"
