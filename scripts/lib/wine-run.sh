#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, quietly: CTest's emulator
# for the Windows builds. The 64-bit loader hands a 32-bit program to Wine's
# 32-bit one, so one prefix runs both. scripts/test-windows.sh sets WINEPREFIX to
# a fresh prefix of its own; without one a private prefix in TMPDIR is used
# (made on first use, which takes a few seconds).
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or browser engine: a prefix without them needs no download dialogs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/infofile-wine-$(id -u)}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
