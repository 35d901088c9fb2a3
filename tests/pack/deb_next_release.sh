#!/usr/bin/env bash
# The exported .deb on the next Debian release (13, trixie): a minimal
# system made by debootstrap, kept once made under
# /var/cache/infofile-debian13 (outside the source tree, as the Windows
# libraries are) and used through an overlay, so each run starts from it
# clean. There, apt installs the package with what its Depends names on
# that release (the renamed 64-bit-time packages among them), and the
# program started by its command under a virtual X display on this machine
# shows every section's page as the brochure tool's preview draws it, plays
# its music, and quits with 0.
# Skipped (77) when not root, without debootstrap, or where no overlay can
# be mounted; a failure when the release's packages cannot be fetched.
#   deb_next_release.sh <build dir> <brochure folder>
build=$(realpath "${1:?usage: $0 <build dir> <brochure>}")
brochure=$(realpath "${2:?}")
here=$(dirname "$(realpath "$0")")
if [ "$(id -u)" != 0 ]; then echo "SKIP: needs root (chroot, mounts)"; exit 77; fi
command -v debootstrap >/dev/null || { echo "SKIP: debootstrap not found (bash scripts/install-deps.sh installs it)"; exit 77; }
release=trixie
cache=/var/cache/infofile-debian13
tool=$build/bin/infofile-brochure
set -- "$tool"
source "$here/../e2e/lib.sh"
field_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$brochure/brochure.json" "$1"; }

# The base system, made whole beside its place and renamed, so a run cut
# short never leaves half a system that looks made.
if [ ! -e "$cache/base/etc/debian_version" ]; then
    mkdir -p "$cache"
    rm -rf "$cache/base.part"
    debootstrap --variant=minbase "$release" "$cache/base.part" >"$E2E_WORK/debootstrap.log" 2>&1 ||
        { tail -n 20 "$E2E_WORK/debootstrap.log"; fatal "debootstrap $release failed"; }
    mv "$cache/base.part" "$cache/base"
fi
# The package lists and the packages fetched are kept too, so a later run
# fetches only what changed on the release since.
mkdir -p "$cache/archives/partial" "$cache/lists/partial"

root=$E2E_WORK/root
mounted=()
# The work folder holds binds of /dev and the X sockets: it is deleted only
# when nothing is mounted under it any more (e2e_cleanup keeps it on a
# failure).
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
    mounted=()
    if findmnt -rn -o TARGET | grep -q "^$E2E_WORK/"; then
        echo "FAIL: still mounted under $E2E_WORK; it is left as it is" >&2
        E2E_FAILURES=$((E2E_FAILURES + 1))
    fi
}
trap 'unmount_all; e2e_cleanup' EXIT
mount_at() { # target mount-arguments...
    local target=$1
    shift
    mount "$@" "$target" || fatal "cannot mount $target"
    mounted+=("$target")
}
mkdir -p "$E2E_WORK/upper" "$E2E_WORK/overlay-work" "$root"
# (A container may not let even root mount: that is no fault of the package.)
if ! mount -t overlay overlay -o "lowerdir=$cache/base,upperdir=$E2E_WORK/upper,workdir=$E2E_WORK/overlay-work" "$root"; then
    echo "SKIP: this machine does not let an overlay be mounted here"
    exit 77
fi
mounted+=("$root")
mount_at "$root/proc" -t proc proc
mount_at "$root/dev" --bind /dev
mount_at "$root/var/cache/apt/archives" --bind "$cache/archives"
mount_at "$root/var/lib/apt/lists" --bind "$cache/lists"
cp /etc/resolv.conf "$root/etc/resolv.conf"

p=$(field_of package) id=$(field_of id)
"$tool" export "$brochure" --out "$E2E_WORK/out" --targets linux-deb >"$E2E_WORK/export.log" 2>&1 ||
    { cat "$E2E_WORK/export.log"; fatal "export failed"; }
deb=$(echo "$E2E_WORK/out/$id-linux-deb/"*.deb)
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$E2E_WORK/apt.log" 2>&1 || { tail -n 20 "$E2E_WORK/apt.log"; fatal "apt-get update failed in $release"; }
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >>"$E2E_WORK/apt.log" 2>&1
rc=$?
check "apt installs $(basename "$deb") on Debian 13 with its dependencies (exit $rc)" test $rc = 0
((rc == 0)) || { tail -n 30 "$E2E_WORK/apt.log"; fatal "not installed"; }
# Debian 13 has only the new names of the libraries renamed for 64-bit time.
for renamed in libopenmpt0t64 libpng16-16t64; do
    check "$renamed came in for its library" eval "in_root dpkg-query -W -f '\${Status}' $renamed | grep -q 'install ok installed'"
done

"$tool" preview "$brochure" --out "$E2E_WORK/preview" >/dev/null || fatal "the preview failed"
e2e_start_x
# The X server's socket, where the program in the system looks for it.
mkdir -p "$root/tmp/.X11-unix"
mount_at "$root/tmp/.X11-unix" --bind /tmp/.X11-unix
echo "--- /usr/bin/$p in Debian 13" >>"$E2E_WORK/program.log"
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$DISPLAY" SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=/tmp/music.f32 "/usr/bin/$p" >>"$E2E_WORK/program.log" 2>&1 &
PROGRAM_PID=$!
WID=$(xs_wait_window "$p" 30 "$PROGRAM_PID") || fatal "$p: no window appeared: the program ended first, or 30 s passed"

section=0
for centre_y in 158 255 355 462; do
    section=$((section + 1))
    convert "$E2E_WORK/preview/$section-page.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" \
        +repage "$E2E_WORK/expected-$section.png"
    xs_click "$WID" 75 "$centre_y"
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    frame_is() {
        e2e_shot "frame-$section" "${FRAME_AREA[@]}"
        xs_same_image "$E2E_WORK/expected-$section.png" "$E2E_WORK/frame-$section.png"
    }
    check "section $section's page shows as the preview draws it" xs_retry 10 frame_is
done
playing() { [ -s "$root/tmp/music.f32" ] && [ "$(e2e_peak "$root/tmp/music.f32")" != 0.0000 ]; }
check "its music plays" xs_retry 10 playing
xs_click "$WID" "${QUIT_POINT[@]}"
e2e_wait_exit 20 || fatal "the quit button did not end it"
check "it exits with 0" test "$PROGRAM_RC" = 0
e2e_done
