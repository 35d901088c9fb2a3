#!/usr/bin/env bash
# CTest's Wine wrapper: a test program that printed nothing and failed never
# reached its own code, so it is run once more with what Wine said shown and
# noted for the run's summary; a program that failed having printed anything
# is a test's failure and is reported as it is, once. Wine itself is a
# stand-in here (first on PATH), answering from a script of outcomes.
#   bash wine_test_wrapper_test.sh wine-test.sh
set -uo pipefail
wrapper=${1:?usage: $0 wine-test.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-wine-test-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/bin"
# Each start takes the next line of $work/outcomes: "silent STATUS" (Wine's
# own line on stderr, nothing else) or "prints STATUS".
cat >"$work/bin/wine64" <<'W'
#!/usr/bin/env bash
n=$(($(cat "$OUTCOMES.count" 2>/dev/null || echo 0) + 1))
echo $n >"$OUTCOMES.count"
read -r kind status < <(sed -n "${n}p" "$OUTCOMES")
case $kind in
  silent) echo "0024:err:module:loader_init failed" >&2 ;;
  prints) echo "Running main() from the test program"; echo "the program's own complaint" >&2 ;;
esac
exit "$status"
W
chmod +x "$work/bin/wine64"

# outcomes | wrapper's exit status | starts | a note for the summary | Wine's line shown
cases=(
  "prints 0|0|1|no|no"
  "prints 1|1|1|no|no"
  "silent 5,prints 0|0|2|yes|yes"
  "silent 5,silent 6|6|2|yes|yes"
)
for row in "${cases[@]}"; do
  IFS='|' read -r outcomes want_status want_starts want_note want_wine <<<"$row"
  tr ',' '\n' <<<"$outcomes" >"$work/outcomes"
  rm -f "$work/outcomes.count" "$work/notes"
  PATH="$work/bin:$PATH" OUTCOMES=$work/outcomes INFOFILE_WINE_NOTES=$work/notes \
    bash "$wrapper" prog.exe --gtest_list_tests >"$work/stdout" 2>"$work/stderr"
  status=$?
  starts=$(cat "$work/outcomes.count")
  note=no; [ -s "$work/notes" ] && note=yes
  wine=no; grep -q "loader_init failed" "$work/stderr" && wine=yes
  got="$status|$starts|$note|$wine"
  [ "$got" = "$want_status|$want_starts|$want_note|$want_wine" ] ||
    fail "$outcomes: got $got, expected $want_status|$want_starts|$want_note|$want_wine"
  # The program's own output always passes through, its stderr included.
  if [[ $outcomes == prints* ]]; then
    grep -q "Running main()" "$work/stdout" && grep -q "own complaint" "$work/stderr" ||
      fail "$outcomes: the program's own output did not pass through"
  fi
done

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ok: each outcome handled as expected"
