#!/usr/bin/env bash
# Whether the Windows tests run the 32-bit build is decided by asking a
# loader, and only the kernel's refusal to start it means "cannot": the
# same machine gets both answers from different loaders, a loader that
# starts never leads to a skip whatever it answers, and the verdict on a
# real 32-bit program is the kernel's own (seen here through execve).
#   bash runs_32bit_test.sh runs-32bit.sh
set -uo pipefail
detect=${1:?usage: $0 runs-32bit.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-runs32.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

python3 - "$work" <<'PY'
import struct, sys, os
work = sys.argv[1]
def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
# An x86-64 ELF header naming a machine no kernel knows.
write("alien", b"\x7fELF\x02\x01\x01" + bytes(9) + struct.pack("<HHI", 2, 0xFFFF, 1) + bytes(48))
# A complete 32-bit i386 program: exit(0) through int 0x80.
code = bytes.fromhex("b801000000bb00000000cd80")
base, hdr = 0x08048000, 52 + 32
ehdr = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack(
    "<HHIIIIIHHHHHH", 2, 3, 1, base + hdr, 52, 0, 0, 52, 32, 1, 0, 0, 0)
phdr = struct.pack("<IIIIIIII", 1, 0, base, base, hdr + len(code), hdr + len(code), 5, 0x1000)
write("i386", ehdr + phdr + code)
PY
printf '#!/bin/sh\necho "wine-8.0 (Debian 8.0~repack-4)"\n' >"$work/answers"
printf '#!/bin/sh\necho "wine: could not load ntdll.so" >&2\nexit 1\n' >"$work/fails"
printf 'not a program\n' >"$work/plain"
chmod +x "$work/answers" "$work/fails"

# loader | exit status | what it prints
cases=(
  "$work/alien|1|Exec format error from the kernel"
  "$work/answers|0|"
  "$work/fails|0|"
  "$work/missing|2|"
  "$work/plain|2|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r loader want_status want_out <<<"$row"
  out=$(bash "$detect" "$loader" 2>/dev/null)
  status=$?
  [ "$status" = "$want_status" ] || fail "$(basename "$loader"): exit $status, expected $want_status"
  [ "$out" = "$want_out" ] || fail "$(basename "$loader"): printed '$out', expected '$want_out'"
done

# A real 32-bit program: the detection refuses it exactly when the kernel does.
kernel=$(python3 -c '
import os, sys, errno
pid = os.fork()
if pid == 0:
    try:
        os.execv(sys.argv[1], [sys.argv[1]])
    except OSError as e:
        os._exit(100 + e.errno)
_, status = os.waitpid(pid, 0)
print("refused" if os.WEXITSTATUS(status) == 100 + errno.ENOEXEC else "runs")' "$work/i386")
bash "$detect" "$work/i386" >/dev/null 2>&1
case $?:$kernel in
  0:runs | 1:refused) echo "ok: this machine's kernel $kernel a 32-bit program, and the detection agrees" ;;
  *) fail "the kernel $kernel the 32-bit program, the detection answered otherwise" ;;
esac

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ok: every loader got the expected verdict"
