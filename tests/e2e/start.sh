# The window as the window manager sees it at start: mapped, undecorated,
# 802 x 633, centred on the 1280 x 1024 screen, named InfoFile, and active.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_launch

check "the window is mapped" eval 'xwininfo -id "$WID" | grep -q "Map State: IsViewable"'

read -r x y w h < <(xs_geometry "$WID")
check "the window is 802 x 633 (got ${w}x${h})" test "$w" -eq 802 -a "$h" -eq 633
centred() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }
check "the window is centred horizontally (left $x)" centred "$x" $(((1280 - 802) / 2))
check "the window is centred vertically (top $y)" centred "$y" $(((1024 - 633) / 2))

# Motif hints: flags bit 2 says the decorations field counts, and it is 0.
motif=$(xprop -id "$WID" _MOTIF_WM_HINTS)
read -r flags _ decorations _ < <(echo "${motif#*= }" | tr -d ,)
check "the window asks for no decorations ($motif)" eval '(( (flags & 2) != 0 && decorations == 0 ))'
check "the window manager drew no frame" eval \
    'xprop -id "$WID" _NET_FRAME_EXTENTS | grep -q "= 0, 0, 0, 0$"'

check "the title is InfoFile" eval 'xprop -id "$WID" WM_NAME | grep -q "= \"InfoFile\"$"'
# Its class is what its menu entry says (the brochure's id), for the desktop
# to show the window under that entry's icon and apart from other brochures'.
class=$(sed -n 's/^StartupWMClass=//p' "${INFOFILE_DESKTOP_FILE:-/nonexistent}" 2>/dev/null)
check "the menu entry names a class ($class)" test -n "$class"
check "the class is the menu entry's $class ($(xprop -id "$WID" WM_CLASS))" \
    test "$(xprop -id "$WID" WM_CLASS)" = "WM_CLASS(STRING) = \"$class\", \"$class\""
check "the window carries an icon" eval 'xprop -id "$WID" _NET_WM_ICON | grep "Icon (" >/dev/null'

check "the strip turns active: #$ACTIVE_STRIP strip, white caption" xs_retry 10 e2e_strip_shows active

e2e_done
