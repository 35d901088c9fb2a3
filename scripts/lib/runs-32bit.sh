#!/usr/bin/env bash
# Tells whether this machine runs 32-bit programs, by asking Wine's 32-bit
# loader for its version, once. Some virtual machines have a kernel that
# refuses every 32-bit program (execve fails with "Exec format error"); there
# the 32-bit Windows build can be built and read, but nothing of it can run.
# Only the kernel's refusal counts as "cannot": a loader that starts at all,
# whatever it answers, means the machine runs 32-bit code, and a broken Wine
# must then fail the tests that use it rather than have them skipped.
#   bash runs-32bit.sh [LOADER]     (default /usr/lib/wine/wine)
# Exit 0: it runs. Exit 1: the kernel refuses it; the reason is printed, as
# in "Exec format error from the kernel". Exit 2: no loader to try.
set -uo pipefail
loader=${1:-/usr/lib/wine/wine}

if [ ! -f "$loader" ] || [ ! -x "$loader" ]; then
  echo "no 32-bit loader at $loader (is Wine's 32-bit part installed?)" >&2
  exit 2
fi
# bash reports a file the kernel would not execute as "cannot execute binary
# file: <the kernel's error>", with status 126; a loader that ran never
# produces that line itself.
answer=$(LC_ALL=C "$loader" --version 2>&1 </dev/null)
status=$?
if [ $status -eq 126 ] && [[ $answer =~ cannot\ execute\ binary\ file:\ ([^$'\n']*) ]]; then
  echo "${BASH_REMATCH[1]} from the kernel"
  exit 1
fi
exit 0
