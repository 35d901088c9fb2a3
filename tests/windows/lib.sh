# Shared by the Windows tests: the end-to-end helpers of the Linux tests,
# with the program started under Wine instead (its 64- or 32-bit loader,
# as the program is). Each test is run as
#   bash <test>.sh FOLDER FAKES_DIR [LINUX_SNAPSHOT]
# where FOLDER holds InfoFile.exe as it ships (or WIN_PROGRAM, the name an
# exported folder gives it). Without WINEPREFIX a fresh prefix is made in
# the test's own temporary folder.
WIN_FOLDER=$(realpath "${1:?usage: $0 FOLDER FAKES_DIR [LINUX_SNAPSHOT]}")
WIN_FAKES=${2:-}
WIN_SNAPSHOT=${3:-}
WIN_PROGRAM=${WIN_PROGRAM:-InfoFile.exe}
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh" "$WIN_FOLDER/$WIN_PROGRAM"
WINE_RUN=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine-run.sh")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$E2E_WORK/wineprefix
fi

win_require_wine() {
    command -v wine64 >/dev/null || [[ -x /usr/lib/wine/wine64 ]] || {
        echo "SKIP: no wine64 (bash scripts/test-windows.sh installs it)"
        exit 77
    }
}

# Starts InfoFile.exe from FOLDER (its working folder) under Wine, music to
# $E2E_WORK/music.f32, and waits for its window. Arguments: VAR=value pairs.
e2e_launch() {
    win_start "$E2E_BIN_DIR" "$E2E_BIN_DIR/$WIN_PROGRAM" "$@"
    WID=$(xs_wait_window InfoFile 60 "$PROGRAM_PID") ||
        fatal "no InfoFile window appeared: the program ended first, or 60 s passed"
}

# win_start WORKDIR EXE [VAR=value...]: start a program under Wine in the
# background; PROGRAM_PID is the Windows process itself.
win_start() {
    local dir=$1 exe=$2
    shift 2
    (cd "$dir" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" "$@" "$WINE_RUN" "$exe") \
        >>"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}
