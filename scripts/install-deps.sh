#!/usr/bin/env bash
# Installs, from Debian's archive, whatever of InfoFile's build and test
# needs is missing. Safe to run again: installed packages are skipped.
# Installing needs root (or sudo) and Debian's package archive.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev libpng-dev nlohmann-json3-dev
  fonts-wine fonts-dejavu-core
  # the art target draws with DejaVu's condensed and serif faces
  fonts-dejavu-extra
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool imagemagick x11-utils desktop-file-utils python3
  # the high-density end-to-end test sets Xft.dpi with xrdb
  x11-xserver-utils
  # the faults test starves fontconfig and asks its lister what it finds after
  fontconfig
  # the end-to-end tests under Wayland: a headless compositor, pointer input, screenshots
  sway wayvnc grim
  # the headless run turns the recorded music into a WAV file
  sox
  # the package: cpack finds shared objects with file; the checks
  file appstream lintian
  # the fuzzers (by hand); clang's runtime is added below, for whichever clang this is
  clang valgrind
  # the export test records every program `infofile-brochure export` starts
  strace
  # the brochure tool's web export: the music as Ogg Vorbis, its data gzip'd;
  # the window's code for the browser (wasm32-wasi, FreeType from its Debian
  # source, fetched with apt-get source); its tests in headless chromium
  libvorbis-dev zlib1g-dev
  clang-19 lld-19 libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 wasi-libc dpkg-dev
  chromium
  # export's Windows installers; the exported .exe's icon and version read back
  nsis python3-pefile
  # the exported .deb's md5sums
  libmd-dev
  # the exported .deb installed on the next Debian release, in a chroot
  debootstrap
  # the kit's manual page: rendered with every warning, and found by man
  man-db
)
# The web tests' driver comes from the npm registry (tests/web/package-lock.json);
# Debian's node and npm unless a node is already there.
command -v npm >/dev/null || packages+=(nodejs npm)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

updated=
install() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$updated" ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

mapfile -t missing < <(missing_of "${packages[@]}")
install "${missing[@]}"

# libFuzzer and the sanitizer runtimes for clang come in a package named
# after clang's major version.
clang_rt=libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev
mapfile -t missing < <(missing_of "$clang_rt")
install "${missing[@]}"

# The web module builds FreeType from its Debian source: apt-get source
# needs a deb-src entry; one mirroring the machine's own Debian entry.
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
  uri=$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' ' '\n'
           sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
             /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
         } | grep -E '/debian/?$' | head -n 1 || true)
  if [ -n "$uri" ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/infofile-debian-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
fi
