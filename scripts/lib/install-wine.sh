#!/usr/bin/env bash
# Installs, from Debian's archive, the Wine that runs the Windows builds'
# tests, if it is missing: the 64-bit loader (wine64) and, through the i386
# architecture, the 32-bit one (wine32:i386), since Debian 12 ships 32-bit
# Wine only through multiarch. Safe to run again: nothing is done when both
# loaders are there. Needs root (or sudo).
set -euo pipefail

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# Other installs may run at the same moment (the test command's own): take
# turns rather than fail on dpkg's lock.
apt_locked() { as_root flock /tmp/apt.lock apt-get -o DPkg::Lock::Timeout=600 "$@"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in wine wine64 wine32:i386; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "== Installing Wine (${missing[*]}): the Windows tests run the 64- and 32-bit programs under it; the 32-bit loader needs the i386 architecture"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
apt_locked update -qq
DEBIAN_FRONTEND=noninteractive apt_locked install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
for loader in /usr/lib/wine/wine64 /usr/lib/wine/wine; do
  [ -x "$loader" ] || { echo "install-wine: $loader is missing after the install" >&2; exit 1; }
done
