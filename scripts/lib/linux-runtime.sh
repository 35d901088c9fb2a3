#!/usr/bin/env bash
# What a Linux folder made by `infofile-brochure export` carries besides the
# player: the shared libraries the player, its sound library and its JPEG
# decoder load that a desktop may lack, the two faces the window draws with,
# and the licence notice of each, gathered once when the kit is built (here,
# from the build machine's own Debian packages) so that export only copies.
#
#   linux-runtime.sh PLAYER LIBFMOD JPEG_LIBRARY LICENSE OUT
#
# OUT/LICENSE   the program's own licence
# OUT/lib/      the libraries, under their sonames
# OUT/fonts/    sserife.fon ("MS Sans Serif"), DejaVuSans.ttf, fonts.conf
# OUT/notices/  <package>.copyright for every Debian package taken from
# OUT/debian-depends  the Depends line of an exported .deb
# OUT/stripped/ the player and libfmod.so stripped, for the .deb
set -euo pipefail
player=${1:?usage: $0 PLAYER LIBFMOD JPEG_LIBRARY LICENSE OUT} libfmod=${2:?} jpeg=${3:?} licence=${4:?} out=${5:?}

# What every desktop the folder is for already has, and must keep its own
# of: the C and C++ runtimes, the window systems, the sound servers, and
# the few libraries everything on a desktop is built on.
base='^(linux-vdso|ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libstdc\+\+|libgcc_s|libX[A-Za-z0-9-]*|libxcb[a-z0-9-]*|libwayland-[a-z]+|libxkbcommon|libdrm|libgbm|libGL[A-Za-z]*|libEGL|libasound|libpulse|libpulsecommon-[0-9.]+|libsndfile|libFLAC|libopus|libvorbisenc|libmp3lame|libasyncns|libdbus-1|libsystemd|libcap|libgcrypt|libgpg-error|liblzma|libzstd|liblz4|libbsd|libmd|libffi|libz|libexpat)\.so'

rm -rf "$out.part"
mkdir -p "$out.part/lib" "$out.part/fonts" "$out.part/notices"
declare -A packages=()
notice() { # file
    local package
    package=$(dpkg -S "$(readlink -f "$1")" 2>/dev/null | head -n1 | cut -d: -f1) || true
    [ -n "$package" ] || { echo "linux-runtime: no Debian package owns $1" >&2; exit 1; }
    packages[$package]=1
}
while read -r soname path; do
    [[ $soname =~ $base ]] && continue
    [ -f "$path" ] || { echo "linux-runtime: $soname is not found ($path)" >&2; exit 1; }
    cp -L "$path" "$out.part/lib/$soname"
    notice "$path"
done < <(ldd "$player" "$libfmod" "$jpeg" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u)
# The decoder itself: loaded by the player while pictures are decoded.
cp -L "$jpeg" "$out.part/lib/$(basename "$jpeg")"
notice "$jpeg"

for face in /usr/share/wine/fonts/sserife.fon /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    cp "$face" "$out.part/fonts/"
    notice "$face"
done
# The faces beside this file, and the desktop's own configuration where it
# has one; the cache goes where the user's caches go.
cat >"$out.part/fonts/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir prefix="relative">.</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
CONF
# The exported .deb depends on the system's libraries rather than carrying
# them: the packages dpkg-shlibdeps names for what the player and its sound
# library link, at the versions they need, and those no scan of the
# binaries sees (packaging/depends.in).
shlibs=$(mktemp -d)
mkdir "$shlibs/debian"
printf 'Source: infofile\n\nPackage: infofile\nArchitecture: any\n' >"$shlibs/debian/control"
# (Its warnings about a build tree that is no package's are shown only if it fails.)
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$(realpath "$player")" "$(realpath "$libfmod")" 2>"$shlibs/log" |
    sed -n 's/^shlibs:Depends=//p') || true
[ -n "$depends" ] || { cat "$shlibs/log" >&2; echo "linux-runtime: dpkg-shlibdeps named no package" >&2; exit 1; }
rm -rf "$shlibs"
# Each clause then names, as alternatives, the packages holding the same
# library under another name on Ubuntu and later Debian releases
# (packaging/depends-alternatives), so one package installs on all of them.
alternatives=$(dirname "$0")/../../packaging/depends-alternatives
echo "$depends, $(cat "$(dirname "$0")/../../packaging/depends.in")" | tr -d '\n' |
    awk -v table="$alternatives" '
        BEGIN { while ((getline line <table) > 0) if (line !~ /^#/ && split(line, f, " ") >= 2)
                    for (i = 2; i in f; i++) other[f[1]] = other[f[1]] " | " f[i] }
        { n = split($0, clause, / *, */)
          for (i = 1; i <= n; i++) {
              name = clause[i]; sub(/ .*/, "", name)
              bound = clause[i]; if (!sub(/^[^ ]+ /, "", bound)) bound = ""
              out = clause[i]
              if (name in other) { k = split(substr(other[name], 4), alt, / \| /)
                  for (j = 1; j <= k; j++) out = out " | " alt[j] (bound == "" ? "" : " " bound) }
              printf "%s%s", (i > 1 ? ", " : ""), out
          }
          print "" }' >"$out.part/debian-depends"
# The .deb's player and sound library stripped, as Debian installs programs
# (the pack goes on after the strip, at export).
mkdir "$out.part/stripped"
strip --strip-unneeded -o "$out.part/stripped/infofile-player" "$player"
strip --strip-unneeded -o "$out.part/stripped/libfmod.so" "$libfmod"
cp "$licence" "$out.part/LICENSE"
for package in "${!packages[@]}"; do
    cp "/usr/share/doc/$package/copyright" "$out.part/notices/$package.copyright"
done
rm -rf "$out"
mv "$out.part" "$out"
