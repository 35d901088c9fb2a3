#!/usr/bin/env bash
# Builds InfoFile for Windows (64- and 32-bit) on Debian, from Debian's own
# packages and sources, and packs each build into an installer.
#   out/windows/win64/, out/windows/win32/   folders that run as they are,
#       with LICENSE.txt and THIRD-PARTY-NOTICES.txt
#   out/windows/InfoFile-<version>-win64-setup.exe, ...-win32-setup.exe
#   out/windows/players/windows-x64/, windows-x86/   the players that
#       infofile-brochure export makes any brochure's Windows folders from
# Another brochure: bash scripts/build-windows.sh -DINFOFILE_BROCHURE=<folder>
# (default brochures/kelvora-party-3), the option CMake takes; its builds go
# to build-windows/<id>/ and out/windows/<id>/, its installers are named
# after its package and install under its name.
# The cross-built libraries are cached outside the repo (INFOFILE_WINDOWS_CACHE,
# default /var/cache/infofile-windows, or ~/.cache/infofile-windows for a
# user other than root), keyed by their Debian source versions
# and a hash of their recipe, so later runs only build the program.
# Set INFOFILE_WINDOWS_ONLY_DEPS=1 to stop after the libraries, and
# INFOFILE_WINDOWS_TESTS=OFF to build the programs without their tests (the
# kit, scripts/build-kit.sh, needs only the players).
set -euo pipefail
brochure=
for arg in "$@"; do
  case $arg in
    -DINFOFILE_BROCHURE=*) brochure=${arg#-DINFOFILE_BROCHURE=} ;;
    *) echo "usage: bash scripts/build-windows.sh [-DINFOFILE_BROCHURE=<folder>]" >&2; exit 2 ;;
  esac
done
# A folder given from where the script was started.
[ -n "$brochure" ] && brochure=$(cd "$brochure" && pwd)
cd "$(dirname "$0")/.."
repo=$PWD
default_brochure=$repo/brochures/kelvora-party-3
brochure=${brochure:-$default_brochure}
[ -f "$brochure/brochure.json" ] || { echo "build-windows.sh: no brochure.json in $brochure" >&2; exit 2; }
if [ "$(id -u)" -eq 0 ]; then default_cache=/var/cache/infofile-windows
else default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/infofile-windows; fi
cache=${INFOFILE_WINDOWS_CACHE:-$default_cache}
sources=(libsdl2 libopenmpt freetype libjpeg-turbo libpng1.6)
t_start=$SECONDS

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_locked() { as_root flock /tmp/apt.lock apt-get "$@"; }

# --- Tools -----------------------------------------------------------------
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
          libz-mingw-w64-dev nsis cmake make pkg-config dpkg-dev googletest
          nlohmann-json3-dev xz-utils
          # the brochure tool, built for this machine, encodes the web export's music
          libvorbis-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== Installing: ${missing[*]}"
  apt_locked update
  DEBIAN_FRONTEND=noninteractive apt_locked install -y --no-install-recommends "${missing[@]}"
fi

# --- Debian sources --------------------------------------------------------
# apt-get source needs a deb-src entry; mirror the machine's own Debian entry.
src_list=/etc/apt/sources.list.d/infofile-debian-src.sources
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
  # The first Debian (not security) archive the machine already uses, from
  # either the deb822 or the one-line format.
  uri=$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' ' '\n'
           sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
             /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
         } | grep -E '/debian/?$' | head -n 1 || true)
  uri=${uri:-http://deb.debian.org/debian}
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "== Adding deb-src entry for $uri bookworm"
  as_root tee "$src_list" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: $keyring
SRC
  apt_locked update
fi

srcdir=$cache/src
mkdir -p "$srcdir"
for s in "${sources[@]}"; do
  ls "$srcdir"/"${s}"_*.dsc >/dev/null 2>&1 && continue
  echo "== Fetching the Debian source of $s"
  # Ask for the bookworm suite by name: some security-suite files are refused.
  if ! (cd "$srcdir" && apt-get source --download-only "$s/bookworm" >"$srcdir/apt-source.log" 2>&1); then
    cat "$srcdir/apt-source.log" >&2
    exit 1
  fi
done

# --- Libraries, cached -----------------------------------------------------
versions=$(cd "$srcdir" && ls ./*.dsc | sed 's|^\./||' | sort | tr '\n' ' ')
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
compiler=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion)-$(i686-w64-mingw32-gcc-posix -dumpfullversion)
key=$(printf '%s\n' "$versions" "googletest $gtest_version" "gcc $compiler" \
        "$(sha256sum scripts/lib/windows-deps.sh)" | sha256sum | cut -c1-16)
libs=$cache/$key
for arch in x86_64 i686; do
  if [ -f "$libs/$arch/.complete" ]; then
    echo "== Windows libraries for $arch: cached in $libs/$arch"
    continue
  fi
  echo "== Building the Windows libraries for $arch into $libs/$arch"
  t0=$SECONDS
  # Built where it stays (the libraries' .pc and CMake files name their
  # folder); only the marker written last makes it count as done.
  rm -rf "$libs/$arch"
  bash scripts/lib/windows-deps.sh "$srcdir" "$arch" "$libs/$arch"
  touch "$libs/$arch/.complete"
  echo "== $arch libraries took $((SECONDS - t0)) s"
done
[ "${INFOFILE_WINDOWS_ONLY_DEPS:-0}" = 1 ] && exit 0

# --- The program -----------------------------------------------------------
# The default brochure keeps the places the tests and the README name.
if [ "$brochure" = "$default_brochure" ]; then
  out=$repo/out/windows builds=$repo/build-windows
else
  id=$(basename "$brochure")
  out=$repo/out/windows/$id builds=$repo/build-windows/$id
fi
mkdir -p "$out" "$builds"
for arch in x86_64 i686; do
  case $arch in x86_64) folder=win64 ;; i686) folder=win32 ;; esac
  host=$arch-w64-mingw32
  build=$builds/$folder
  echo "== Building InfoFile ($(basename "$brochure")) for $folder"
  t0=$SECONDS
  # The brochure is named every time: the build folder would keep the last one.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows-toolchain.cmake" \
    -DINFOFILE_WINDOWS_ARCH=$arch -DINFOFILE_WINDOWS_PREFIX="$libs/$arch" \
    -DINFOFILE_TESTS="${INFOFILE_WINDOWS_TESTS:-ON}" -DINFOFILE_BENCH=OFF -DINFOFILE_BROCHURE="$brochure" \
    -DINFOFILE_WINDOWS_FOLDER="$out/$folder" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
  cmake --build "$build" -j"$(nproc)"
  # The manifest's names, as the build read them.
  source "$build/brochure/brochure.env"
  version=$INFOFILE_BROCHURE_VERSION

  # The folder that runs as it is: the program, its sound library and
  # music, the faces it falls back on, and every DLL they load that
  # Windows does not have.
  dest=$out/$folder
  rm -rf "$dest"
  mkdir -p "$dest"
  # The player without its brochure is what is stripped (stripping would
  # drop anything after the program's last section); the pack goes on after.
  cp "$build/bin/infofile-player.exe" "$dest/InfoFile.exe"
  cp "$build/bin/fmod.dll" "$build/bin/$INFOFILE_BROCHURE_MUSIC" \
     "$build/bin/sserife.fon" "$build/bin/DejaVuSans.ttf" \
     "$libs/$arch/bin/SDL2.dll" /usr/$host/lib/zlib1.dll /usr/$host/lib/libwinpthread-1.dll "$dest/"
  $host-strip --strip-unneeded "$dest"/*.exe "$dest"/*.dll
  cat "$build/brochure/brochure.pack" >>"$dest/InfoFile.exe"
  bash scripts/lib/windows-notices.sh "$srcdir" "$host" "$version" "$dest" "$INFOFILE_BROCHURE_MUSIC"
  # Any DLL named by the program or its libraries must be here or be Windows' own.
  for f in "$dest"/*.exe "$dest"/*.dll; do
    for dll in $($host-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      [ -e "$dest/$dll" ] && continue
      case ${dll,,} in
        kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|oleaut32.dll|advapi32.dll|imm32.dll|\
        winmm.dll|version.dll|setupapi.dll|msvcrt.dll|api-ms-win-*) ;;
        *) echo "$folder: $(basename "$f") needs $dll, which is neither Windows' own nor in the folder" >&2; exit 1 ;;
      esac
    done
  done
  # The player as the kit ships it, for infofile-brochure export: without a
  # pack, what goes beside it, notices naming the music to come as @MUSIC@,
  # and the installer script (tools/brochure/export_windows.h).
  case $folder in win64) target=windows-x64 ;; win32) target=windows-x86 ;; esac
  players=$repo/out/windows/players/$target
  rm -rf "$players.part"
  mkdir -p "$players.part"
  cp "$build/bin/infofile-player.exe" "$players.part/"
  $host-strip --strip-unneeded "$players.part/infofile-player.exe"
  for f in "$dest"/*; do
    case $(basename "$f") in InfoFile.exe|"$INFOFILE_BROCHURE_MUSIC"|THIRD-PARTY-NOTICES.txt) ;; *) cp "$f" "$players.part/" ;; esac
  done
  cp packaging/windows/installer.nsi "$players.part/"
  bash scripts/lib/windows-notices.sh "$srcdir" "$host" "$version" "$players.part" @MUSIC@
  rm -rf "$players"
  mv "$players.part" "$players"
  echo "== $folder built in $((SECONDS - t0)) s: $dest"
done

# --- The installers ----------------------------------------------------------
# Named after the brochure's package (InfoFile for the default one), and
# installed under the brochure's name, so two brochures live side by side.
if [ "$INFOFILE_BROCHURE_PACKAGE" = infofile ]; then app=InfoFile; else app=$INFOFILE_BROCHURE_NAME; fi
if [ "$app" = InfoFile ]; then setup_name=InfoFile; else setup_name=$INFOFILE_BROCHURE_PACKAGE; fi
for folder in win64 win32; do
  echo "== Making the $folder installer"
  # The uninstaller removes exactly the files the folder ships.
  for f in "$out/$folder"/*; do printf 'Delete "$INSTDIR\\%s"\n' "$(basename "$f")"; done \
    >"$builds/$folder/uninstall-files.nsh"
  makensis -V2 -DVERSION="$version" -DARCH=$folder -DSOURCE="$out/$folder" -DAPP="$app" \
    -DPUBLISHER="$INFOFILE_BROCHURE_NAME" -DUNINSTALL_FILES="$builds/$folder/uninstall-files.nsh" \
    -DOUTFILE="$out/$setup_name-$version-$folder-setup.exe" \
    -DICON="$builds/$folder/app/InfoFile.ico" packaging/windows/installer.nsi
done
echo "== Done in $((SECONDS - t_start)) s: $out"
ls -l "$out"
