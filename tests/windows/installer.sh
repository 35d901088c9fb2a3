# An installer (64- or 32-bit) under Wine, silently: it puts the shipped
# folder in Program Files, one Start-menu shortcut and the uninstall entry,
# and writes nothing else; the uninstaller takes all of it away again. Run
# alone (CTest's RUN_SERIAL): the check is that nothing else changes on
# drive C:. The prefix is 64-bit, so a 32-bit program goes where 64-bit
# Windows puts one: "Program Files (x86)", its uninstall entry in the
# registry's 32-bit view.
#   bash installer.sh SETUP.exe FOLDER 64|32
set -uo pipefail
usage="usage: $0 SETUP.exe FOLDER 64|32"
SETUP=$(realpath "${1:?$usage}")
FOLDER=$(realpath "${2:?$usage}")
BITS=${3:-64}
case $BITS in
    64) program_files="Program Files" view=/reg:64 ;;
    32) program_files="Program Files (x86)" view=/reg:32 ;;
    *) echo "$usage" >&2; exit 2 ;;
esac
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
expected=$( (echo "./$program_files/InfoFile"
             for f in "$FOLDER"/* Uninstall.exe; do echo "./$program_files/InfoFile/$(basename "$f")"; done
             echo "./ProgramData/Microsoft/Windows/Start Menu/Programs/InfoFile.lnk") | sort)
check "installed exactly the folder and the shortcut" test "$added" == "$expected" ||
    diff <(echo "$expected") <(echo "$added") >&2
check "nothing was removed or replaced" test -z "$(comm -23 "$work/before.txt" "$work/installed.txt")"
check "the installed program is the shipped one" \
    cmp -s "$FOLDER/InfoFile.exe" "$drive/$program_files/InfoFile/InfoFile.exe"
for f in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    check "$f is installed as it ships" cmp -s "$FOLDER/$f" "$drive/$program_files/InfoFile/$f"
done
entry=$("$WINE_RUN" reg query "$key" "$view" 2>/dev/null | tr -d '\r')
value() { sed -n "s/^ *$1 *REG_SZ *//p" <<<"$entry"; }
check "the uninstall entry names InfoFile ($(value DisplayName))" test "$(value DisplayName)" == InfoFile
check "the uninstall entry names its uninstaller ($(value UninstallString))" \
    test "$(value UninstallString)" == "\"C:\\$program_files\\InfoFile\\Uninstall.exe\""

"$WINE_RUN" "C:\\$program_files\\InfoFile\\Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
files >"$work/after.txt"
check "uninstalling leaves drive C: as it was" diff "$work/before.txt" "$work/after.txt"
check "the uninstall entry is gone" eval '! "$WINE_RUN" reg query "$key" "$view" >/dev/null 2>&1'

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
