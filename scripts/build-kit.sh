#!/usr/bin/env bash
# Builds the organizers' kit: the brochure tool with the three players it
# exports from, in one package that needs no compiler, CMake, linker or Wine.
#   out/kit/infofile-kit_<version>_amd64.deb      installs `infofile-brochure`
#       on the PATH and the rest under /usr/lib/infofile-kit/
#   out/kit/infofile-kit-<version>-linux-x64.tar.gz   the same, in one folder
#       that runs from wherever it is unpacked
# What both hold, beside the tool (it looks for them in its own folder):
#   infofile-player, libfmod.so, runtime-linux-x64/   the Linux player and
#       what an exported Linux folder carries
#   windows-x64/, windows-x86/   the Windows players, fmod.dll and notices
#   web/                         the window built for the browser
# and the organizers' guide (docs/BROCHURE.md) with the tool's manual page
# (tools/brochure/infofile-brochure.1) and the example brochure
# `infofile-brochure new` starts from (the build's bin/example,
# brochures/faro-pixel-2027).
#
#   bash scripts/build-kit.sh [--windows-built]
#
# It builds the Linux tool and player in build/ (Release) and the Windows
# players through scripts/build-windows.sh and its library cache;
# --windows-built takes the Windows players as they are in out/windows/players
# (for a caller that has just built them).
set -euo pipefail
windows_built=no
for arg in "$@"; do
  case $arg in
    --windows-built) windows_built=yes ;;
    *) echo "usage: bash scripts/build-kit.sh [--windows-built]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
repo=$PWD
version=$(sed -n 's/^project(InfoFile VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build-kit.sh: no version in CMakeLists.txt" >&2; exit 1; }
t_start=$SECONDS
# A kit that failed to build leaves nothing of an earlier one to be taken for it.
rm -rf out/kit

bash scripts/install-deps.sh >/dev/null

echo "== The brochure tool and the Linux player (build/, Release)"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' build/CMakeCache.txt ||
  { echo "build-kit.sh: build/ is not a Release build" >&2; exit 1; }
cmake --build build -j"$(nproc)" --target infofile-brochure infofile_linux_runtime infofile_web
bin=$repo/build/bin
for need in infofile-brochure infofile-player libfmod.so runtime-linux-x64/debian-depends web/infofile.wasm \
            web/THIRD-PARTY-NOTICES.txt; do
  [ -e "$bin/$need" ] || { echo "build-kit.sh: the build made no $bin/$need" >&2; exit 1; }
done

if [ $windows_built = no ]; then
  echo "== The Windows players"
  INFOFILE_WINDOWS_TESTS=OFF bash scripts/build-windows.sh
fi
players=$repo/out/windows/players
for target in windows-x64 windows-x86; do
  for need in infofile-player.exe fmod.dll installer.nsi THIRD-PARTY-NOTICES.txt; do
    [ -f "$players/$target/$need" ] ||
      { echo "build-kit.sh: no $players/$target/$need (scripts/build-windows.sh makes it)" >&2; exit 1; }
  done
done

echo "== The kit"
out=$repo/out/kit
name=infofile-kit-$version
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage/$name"
kit=$stage/$name
# The tool finds the players and what they carry beside itself
# (tools/brochure/export.cpp): the same layout in the package and the archive.
install -m 0755 "$bin/infofile-brochure" "$kit/infofile-brochure"
strip --strip-unneeded "$kit/infofile-brochure"
# The Linux player, stripped here: export appends the pack after it.
install -m 0755 "$bin/infofile-player" "$kit/infofile-player"
install -m 0644 "$bin/libfmod.so" "$kit/libfmod.so"
strip --strip-unneeded "$kit/infofile-player" "$kit/libfmod.so"
cp -rL "$bin/runtime-linux-x64" "$bin/web" "$kit/"
cp -rL "$players/windows-x64" "$players/windows-x86" "$kit/"
cp LICENSE "$kit/LICENSE"
cp docs/BROCHURE.md "$kit/BROCHURE.md"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(git log -1 --format=%cs 2>/dev/null || date +%F)/" \
  tools/brochure/infofile-brochure.1 >"$kit/infofile-brochure.1"
cp -rL "$bin/example" "$kit/example"
# Everything readable by all, nothing writable but by its owner; only the
# Linux programs runnable (Windows' files and the web module are data here).
chmod -R u+rwX,go+rX,go-w "$kit"
find "$kit" -type f \( -name '*.dll' -o -name '*.exe' -o -name '*.wasm' -o -name '*.so' \) -exec chmod 0644 {} +

# The package's dependencies: the libraries the tool links (as
# dpkg-shlibdeps names them), the programs export starts beyond Debian's
# essential ones (tar, gzip, dpkg-deb: makensis, from nsis) and the faces
# the check, the preview and the drawn pictures need.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: infofile-kit\n\nPackage: infofile-kit\nArchitecture: any\n' >"$shlibs/debian/control"
libs=$(cd "$shlibs" && dpkg-shlibdeps -O "$kit/infofile-brochure" 2>"$shlibs/log" | sed -n 's/^shlibs:Depends=//p') || true
[ -n "$libs" ] || { cat "$shlibs/log" >&2; echo "build-kit.sh: dpkg-shlibdeps named no package" >&2; exit 1; }
depends="$libs, nsis, fontconfig, fonts-wine, fonts-dejavu-core, fonts-dejavu-extra"
cat >"$kit/README" <<EOF
InfoFile kit $version: makes a party's brochure into its programs for
Linux, Windows and the web, with no compiler.

    ./infofile-brochure new my-party
    ./infofile-brochure check my-party
    ./infofile-brochure export my-party --out exported

BROCHURE.md says how, from an empty folder (\`new\` starts from example/),
and \`man -l infofile-brochure.1\` shows the tool's manual page. The tool
needs these Debian 12 packages (sudo apt-get install ...):
$(echo "$depends" | sed -E 's/ \([^)]*\)//g; s/,//g' | fold -s -w 72 | sed 's/^/    /')
EOF

# The archive: one folder, owner and times as a download's.
tarball=$out/$name-linux-x64.tar.gz
tar --create --gzip --file "$tarball.part" --directory "$stage" --owner=0 --group=0 --numeric-owner \
  --sort=name --mtime=@0 -- "$name"
mv "$tarball.part" "$tarball"

# The package: the kit under /usr/lib/infofile-kit, the tool on the PATH
# through a link (the tool still finds its kit: it asks where its own file is).
root=$stage/deb
lib=$root/usr/lib/infofile-kit
share=$root/usr/share/infofile-kit
doc=$root/usr/share/doc/infofile-kit
man=$root/usr/share/man/man1
mkdir -p "$lib" "$root/usr/bin" "$share" "$doc" "$man" "$root/DEBIAN"
for f in infofile-brochure infofile-player libfmod.so runtime-linux-x64 web windows-x64 windows-x86; do
  cp -a "$kit/$f" "$lib/"
done
ln -s ../lib/infofile-kit/infofile-brochure "$root/usr/bin/infofile-brochure"
cp -a "$kit/example" "$share/example"
# The example is data, under share/; the tool looks for it beside itself.
ln -s ../../share/infofile-kit/example "$lib/example"
cp -a "$kit/infofile-brochure.1" "$man/infofile-brochure.1"
gzip -9n "$man/infofile-brochure.1"
cp -a "$kit/BROCHURE.md" "$doc/BROCHURE.md"
gzip -9n "$doc/BROCHURE.md"
cat >"$doc/changelog" <<EOF
infofile-kit ($version) unstable; urgency=medium

  * The organizers' kit: the brochure tool with the Linux, Windows and web
    players it exports from.

 -- The InfoFile developers <dev@infofile.invalid>  $(git log -1 --format=%aD 2>/dev/null || date -R)
EOF
gzip -9n "$doc/changelog"
cat >"$doc/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: infofile-kit
Comment:
 The brochure tool and the players it exports from were written for
 InfoFile, under the MIT licence, which Debian calls Expat; so were the
 example brochure's texts and music. The players carry libraries and faces
 made by others, each with its licence beside it:
 /usr/lib/infofile-kit/runtime-linux-x64/notices/ for the Linux player's,
 /usr/lib/infofile-kit/windows-x64/THIRD-PARTY-NOTICES.txt and
 /usr/lib/infofile-kit/windows-x86/THIRD-PARTY-NOTICES.txt for the Windows
 players', /usr/lib/infofile-kit/web/THIRD-PARTY-NOTICES.txt for the web
 module's. Every program export writes carries them on.

Files: *
Copyright: 2026 The InfoFile developers
License: Expat

License: Expat
$(sed 's/^$/./; s/^/ /' LICENSE | sed -n '/Permission is hereby granted/,$p')
EOF
cat >"$root/DEBIAN/control" <<EOF
Package: infofile-kit
Version: $version
Architecture: amd64
Maintainer: The InfoFile developers <dev@infofile.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: makes a party's brochure into programs for every platform
 infofile-brochure checks and previews a brochure (a folder of text pages,
 pictures and music) and exports it, with no compiler, as a Linux folder
 and .tar.gz, a Debian package, Windows 64- and 32-bit folders with their
 installers, and a static web page. The guide is
 /usr/share/doc/infofile-kit/BROCHURE.md.gz and the manual page
 infofile-brochure(1); `infofile-brochure new` starts a brochure from the
 example in /usr/share/infofile-kit/example.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
deb=$out/infofile-kit_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb.part" >/dev/null
mv "$deb.part" "$deb"
rm -rf "$stage"
echo "== Kit built in $((SECONDS - t_start)) s:"
ls -l "$out"
