# Two brochures' 64-bit installers (made by `infofile-brochure export`) in
# one Wine prefix: both install, each under its own name (its Program Files
# folder, Start-menu shortcut and uninstall entry in the registry), and each
# installed program shows its own brochure (its first page as the brochure
# tool's preview draws it). The first is then uninstalled: its folder,
# shortcut and entry go, while every file, the shortcut and the entry of
# the second stay, and the second still starts and shows its brochure.
#   bash installers_side_by_side.sh TOOL SETUP FOLDER BROCHURE DRAWN SETUP FOLDER BROCHURE DRAWN
# where each FOLDER is the exported folder the SETUP installs, BROCHURE the
# brochure it was exported from and DRAWN the pictures drawn for it.
usage="usage: $0 TOOL SETUP FOLDER BROCHURE DRAWN SETUP FOLDER BROCHURE DRAWN"
TOOL=$(realpath "${1:?$usage}")
SETUPS=("$(realpath "${2:?$usage}")" "$(realpath "${6:?$usage}")")
FOLDERS=("$(realpath "${3:?$usage}")" "$(realpath "${7:?$usage}")")
BROCHURES=("$(realpath "${4:?$usage}")" "$(realpath "${8:?$usage}")")
DRAWN=("$(realpath "${5:?$usage}")" "$(realpath "${9:?$usage}")")
# The program each folder holds is the one .exe that is not a library.
programs=()
for f in "${FOLDERS[@]}"; do
    exe=$(cd "$f" && ls -- *.exe)
    [[ $(wc -l <<<"$exe") == 1 ]] || { echo "FAIL: $f holds not one program but: $exe" >&2; exit 1; }
    programs+=("$exe")
done
source "$(dirname "$0")/../e2e/lib.sh" "${FOLDERS[0]}/${programs[0]}"
command -v wine64 >/dev/null || [[ -x /usr/lib/wine/wine64 ]] || { echo "SKIP: no wine64"; exit 77; }
WINE_RUN=$(realpath "$(dirname "$0")/../../scripts/lib/wine-run.sh")
# A prefix of its own: the waits below (wineserver -w) end only when its
# Wine server does, which a shared, persistent one never would.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$E2E_WORK/prefix
trap 'wineserver -k 2>/dev/null; e2e_cleanup' EXIT
drive=$WINEPREFIX/drive_c
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# What each installs under: the program's name without .exe.
names=("${programs[0]%.exe}" "${programs[1]%.exe}")
[[ ${names[0]} != "${names[1]}" ]] || fatal "the two brochures' programs have one name, ${names[0]}"
for i in 0 1; do
    "$TOOL" preview "${BROCHURES[i]}" --out "$E2E_WORK/preview-$i" --drawn "${DRAWN[i]}" >/dev/null ||
        fatal "the preview of ${BROCHURES[i]} failed"
    convert "$E2E_WORK/preview-$i/1-page.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" \
        +repage "$E2E_WORK/expected-$i.png"
done

# The display first: a Wine server started without one (by wineboot, the
# installers or `reg`) keeps its desktop driverless, and every window the
# programs then ask for is refused.
e2e_start_x
"$WINE_RUN" wineboot.exe --init >/dev/null 2>&1
wineserver -w
for i in 0 1; do
    "$WINE_RUN" "${SETUPS[i]}" /S >/dev/null 2>&1
    wineserver -w
done

# installed_whole <index>: its folder holds exactly what it ships and its
# uninstaller, its shortcut is there, and its uninstall entry names it.
installed_whole() {
    local i=$1 name=${names[$1]} got want entry
    got=$(cd "$drive/Program Files/$name" 2>/dev/null && ls | sort)
    want=$( (cd "${FOLDERS[i]}" && ls; echo Uninstall.exe) | sort)
    check "$name: its folder holds every file it ships, and its uninstaller" test "$got" == "$want"
    for f in "${FOLDERS[i]}"/*; do
        cmp -s "$f" "$drive/Program Files/$name/$(basename "$f")" || { fail "$name: $(basename "$f") is not as it ships"; return; }
    done
    check "$name: its Start-menu shortcut is there" \
        test -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
    entry=$("$WINE_RUN" reg query "$uninstall_key\\$name" /reg:64 2>/dev/null | tr -d '\r')
    check "$name: its own uninstall entry names it and its folder" eval \
        'grep -qx " *DisplayName *REG_SZ *$name" <<<"$entry" &&
         grep -qxF "    InstallLocation    REG_SZ    C:\\Program Files\\$name" <<<"$entry"'
}

# shows_its_brochure <index>: started from its Start-menu folder's target,
# the installed program's first page is its own brochure's, and it quits
# with 0.
shows_its_brochure() {
    local i=$1 name=${names[$1]} dir
    dir="$drive/Program Files/$name"
    rm -f "$E2E_WORK/music.f32"
    (cd "$dir" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" \
        "$WINE_RUN" "C:\\Program Files\\$name\\${programs[i]}") >>"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    WID=$(xs_wait_window "$name" 60 "$PROGRAM_PID") || fatal "$name: no window appeared: it ended first, or 60 s passed"
    xs_click "$WID" 75 158
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    frame_is() {
        e2e_shot "frame-$i"
        convert "$E2E_WORK/frame-$i.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" \
            +repage "$E2E_WORK/frame-$i-page.png"
        xs_same_image "$E2E_WORK/expected-$i.png" "$E2E_WORK/frame-$i-page.png"
    }
    check "$name: installed, it shows its own brochure's first page as the preview draws it" xs_retry 10 frame_is
    xs_click "$WID" "${QUIT_POINT[@]}"
    e2e_wait_exit 30 || fatal "$name: the quit button did not end it"
    check "$name: it exits with 0" test "$PROGRAM_RC" = 0
}

installed_whole 0
installed_whole 1
shows_its_brochure 0
shows_its_brochure 1

# The first uninstalled; its uninstaller's copy runs from the temporary
# folder, and this prefix's Wine server ends when it has.
"$WINE_RUN" "C:\\Program Files\\${names[0]}\\Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
check "${names[0]}: uninstalled, its folder is gone" test ! -e "$drive/Program Files/${names[0]}"
check "${names[0]}: its shortcut is gone" \
    test ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/${names[0]}.lnk"
check "${names[0]}: its uninstall entry is gone" \
    eval '! "$WINE_RUN" reg query "$uninstall_key\\${names[0]}" /reg:64 >/dev/null 2>&1'
installed_whole 1
shows_its_brochure 1
e2e_done
