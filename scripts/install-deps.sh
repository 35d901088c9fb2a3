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
  # export's Windows installers; the exported .exe's icon and version read back
  nsis python3-pefile
)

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
