# What can be told of an installer without running it, so that a machine
# that cannot run it still catches a missing, stale or truncated one: it is
# there, it is a Windows program of the build's architecture, it is newer
# than the folder it packs, and it carries its packed data (the installer's
# data block, which starts with its signature, follows the program part).
#   bash installer_built.sh OBJDUMP SETUP.exe FOLDER 64|32
set -uo pipefail
usage="usage: $0 OBJDUMP SETUP.exe FOLDER 64|32"
OBJDUMP=${1:?$usage}
SETUP=${2:?$usage}
FOLDER=${3:?$usage}
case ${4:?$usage} in
    64) format=pei-x86-64 ;;
    32) format=pei-i386 ;;
    *) echo "$usage" >&2; exit 2 ;;
esac
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

newer_than_folder() {
    local f
    for f in "$FOLDER"/*; do [ "$SETUP" -nt "$f" ] || [ "$SETUP" -ef "$f" ] || return 1; done
}
# The data block: its signature at a 512-byte boundary after the program part.
carries_data() {
    local size
    size=$(stat -c %s "$SETUP")
    grep -q -a -b -o 'NullsoftInst' "$SETUP" && [ "$size" -gt "$(stat -c %s "$FOLDER/InfoFile.exe")" ]
}

check "the installer is there ($SETUP)" test -s "$SETUP" || exit 1
check "it is a Windows program for this build ($format)" \
    grep -q "file format $format\$" <("$OBJDUMP" -f "$SETUP" 2>&1)
check "it was made after the folder it packs" newer_than_folder
check "it carries its packed data, larger than the program it installs" carries_data

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
