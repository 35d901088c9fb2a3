# The 64-bit installer under Wine, silently: it puts the shipped folder in
# Program Files, one Start-menu shortcut and the uninstall entry, and writes
# nothing else; the uninstaller takes all of it away again. Run alone (CTest's
# RUN_SERIAL): the check is that nothing else changes on drive C:.
#   bash installer.sh SETUP.exe FOLDER
set -uo pipefail
SETUP=$(realpath "${1:?usage: $0 SETUP.exe FOLDER}")
FOLDER=$(realpath "${2:?usage: $0 SETUP.exe FOLDER}")
WINE_RUN=$(realpath "$(dirname "$0")/../../scripts/lib/wine-run.sh")
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-installer.XXXXXX")
# A prefix of its own: the waits below (wineserver -w) end only when its
# Wine server does, which a shared, persistent server never would.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\InfoFile'
drive=$WINEPREFIX/drive_c
# Every file and folder of drive C:, but the temporary folders, which the
# uninstaller's own copy runs from (Windows removes it at the next start).
files() { (cd "$drive" && find . | grep -v '^\./users/[^/]*/Temp/' | sort); }

"$WINE_RUN" wineboot.exe --init >/dev/null 2>&1
wineserver -w
files >"$work/before.txt"

"$WINE_RUN" "$SETUP" /S >/dev/null 2>&1
wineserver -w
files >"$work/installed.txt"
added=$(comm -13 "$work/before.txt" "$work/installed.txt")
expected=$( (echo "./Program Files/InfoFile"
             for f in "$FOLDER"/* Uninstall.exe; do echo "./Program Files/InfoFile/$(basename "$f")"; done
             echo "./ProgramData/Microsoft/Windows/Start Menu/Programs/InfoFile.lnk") | sort)
check "installed exactly the folder and the shortcut" test "$added" == "$expected" ||
    diff <(echo "$expected") <(echo "$added") >&2
check "nothing was removed or replaced" test -z "$(comm -23 "$work/before.txt" "$work/installed.txt")"
check "the installed program is the shipped one" \
    cmp -s "$FOLDER/InfoFile.exe" "$drive/Program Files/InfoFile/InfoFile.exe"
entry=$("$WINE_RUN" reg query "$key" 2>/dev/null | tr -d '\r')
check "the uninstall entry names InfoFile and its uninstaller" eval \
    'grep -q "DisplayName *REG_SZ *InfoFile$" <<<"$entry" &&
     grep -q "UninstallString *REG_SZ *\"C:\\\\Program Files\\\\InfoFile\\\\Uninstall.exe\"$" <<<"$entry"'

"$WINE_RUN" "C:\\Program Files\\InfoFile\\Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
files >"$work/after.txt"
check "uninstalling leaves drive C: as it was" diff "$work/before.txt" "$work/after.txt"
check "the uninstall entry is gone" eval '! "$WINE_RUN" reg query "$key" >/dev/null 2>&1'

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
