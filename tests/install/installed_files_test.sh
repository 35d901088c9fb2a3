#!/usr/bin/env bash
# The menu entry a desktop reads after installing: a valid .desktop file
# whose program and icon are the ones installed beside it, the icon in the
# hicolor theme at the sizes its folders promise.
#   installed_files_test.sh <cmake> <build dir> <desktop-file-validate or empty>
source "$(dirname "$0")/common.sh"
cmake=$1 build=$2 validator=${3:-}

prefix=$scratch/prefix
install_into "$cmake" "$build" "$prefix"
entry=$prefix/share/applications/$desktop_id.desktop
[ -f "$entry" ] || fail "no menu entry at $entry"

# value <key>: the untranslated value of a key in the [Desktop Entry] group.
value() {
    awk -F= -v key="$1" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$entry"
}

# Exec names the program without a path: it has to be what bin/ holds.
exec_line=$(value Exec)
program=${exec_line%% *}
case $program in */*) fail "Exec=$exec_line has a path; the menu finds the program on PATH" ;; esac
[ -x "$prefix/bin/$program" ] || fail "Exec=$exec_line, but bin/ has no program '$program'"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() {
    local signature
    signature=$(od -An -t x1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || return 1
    od -An -t u1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

icon=$(value Icon)
case $icon in */* | *.png) fail "Icon=$icon should be a theme name, not a file" ;; esac
for size in 32x32 256x256; do
    file=$prefix/share/icons/hicolor/$size/apps/$icon.png
    [ -f "$file" ] || fail "Icon=$icon, but there is no $file"
    actual=$(png_size "$file") || fail "$file is not a PNG"
    [ "$actual" = "$size" ] || fail "$file is $actual, in the folder for $size"
done

# Last, as it is the one part that needs a tool from outside the build.
[ -n "$validator" ] || skip "desktop-file-validate not found (Debian package desktop-file-utils)"
# Warnings count too: desktops skip or misfile entries that only warn.
status=0
report=$("$validator" "$entry" 2>&1) || status=$?
if [ $status -ne 0 ] || grep -qE '(error|warning):' <<<"$report"; then
    echo "$report" >&2
    fail "desktop-file-validate does not accept $entry"
fi
echo "ok: menu entry, program and icons"
