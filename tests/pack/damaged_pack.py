#!/usr/bin/env python3
"""The real player with a damaged brochure pack appended (or beside it).

    damaged_pack.py PLAYER PACK LIBFMOD MUSIC

PLAYER is the program without a brochure, PACK the default brochure's pack.
Each row makes a program folder (the player with what the row gives it, the
sound library, the music) and starts it without a display, with its sound
going to a file: the program must end by itself with exit code 0, and say
on stderr, in one line of its own, the reason the row expects. A crash, a hang (the
run is bounded), a second line or another reason fails the row.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

player_path, pack_path, library, music = sys.argv[1:5]
with open(player_path, "rb") as f:
    PLAYER = f.read()
with open(pack_path, "rb") as f:
    PACK = f.read()

HEADER, ROW, TRAILER = 24, 56, 16


def entries(pack):
    """The pack's table: [name, kind, bytes] in table order."""
    count = struct.unpack_from("<I", pack, 12)[0]
    out = []
    for i in range(count):
        at = HEADER + i * ROW
        name = pack[at:at + 40].rstrip(b"\0").decode()
        kind, size, offset = struct.unpack_from("<IIQ", pack, at + 40)
        out.append([name, kind, pack[offset:offset + size]])
    return out


def write(rows):
    """A pack of these rows, as brochure/pack.h lays one out."""
    start = HEADER + ROW * len(rows)
    size = start + sum(len(data) for _, _, data in rows) + TRAILER
    table, offset = b"", start
    for name, kind, data in rows:
        table += name.encode().ljust(40, b"\0") + struct.pack("<IIQ", kind, len(data), offset)
        offset += len(data)
    body = b"IFPK\r\n\x1a\n" + struct.pack("<IIQ", 1, len(rows), size) + table
    return body + b"".join(data for _, _, data in rows) + b"IFPKEND\n" + struct.pack("<Q", size)


def changed(kind, change):
    rows = entries(PACK)
    for row in rows:
        if row[1] == kind:
            change(row)
    return write(rows)


def row_at(pack, kind):
    for i, (_, k, _) in enumerate(entries(pack)):
        if k == kind:
            return HEADER + i * ROW
    raise SystemExit("no entry of kind %d in the pack" % kind)


RESOURCE, BACKGROUND, BUTTONS, CREDITS, ICON, NAMES = range(1, 7)


def renamed(row, name):
    row[0] = name


def jpeg_taller(row):
    data = bytearray(row[2])
    i = 2  # to the start of frame: the height follows its length and precision
    while not (data[i] == 0xFF and 0xC0 <= data[i + 1] <= 0xC2):
        i += 2 + struct.unpack_from(">H", data, i + 2)[0]
    struct.pack_into(">H", data, i + 5, struct.unpack_from(">H", data, i + 5)[0] + 1)
    row[2] = bytes(data)


def entry_size(pack, kind, size):
    out = bytearray(pack)
    struct.pack_into("<I", out, row_at(pack, kind) + 44, size)
    return bytes(out)


def trailer_size(pack, size):
    return pack[:-8] + struct.pack("<Q", size)


NONE = "no brochure: InfoFile carries none, and there is no InfoFile.pack beside it"
DAMAGED = "the brochure in InfoFile is damaged: "
BESIDE = "the brochure InfoFile.pack is damaged: "
NO_DISPLAY = "there is no display to show the window on"
half = len(PACK) // 2

# name | appended to the player | InfoFile.pack beside it (None: none) | the reason
ROWS = [
    ("no pack anywhere", b"", None, NONE),
    ("cut 10 bytes into the pack", PACK[:10], None, DAMAGED + "it was cut short"),
    ("cut in the middle of the pack", PACK[:half], None, DAMAGED + "it was cut short"),
    ("cut one byte short", PACK[:-1], None, DAMAGED + "it was cut short"),
    # Cut short, with a good pack beside it: its own is still what it shows.
    ("cut in the middle, a good pack beside it", PACK[:half], PACK, DAMAGED + "it was cut short"),
    ("cut at its start: its end points into the program", PACK[40:], None, DAMAGED + "it is not a brochure pack"),
    ("a pack beside it cut at its start", b"", PACK[40:],
     BESIDE + "its end says the pack has %d bytes, and the file has %d" % (len(PACK), len(PACK) - 40)),
    ("the trailer's size past the end of the file", trailer_size(PACK, 1 << 40), None,
     DAMAGED + "its end says the pack has 1099511627776 bytes"),
    ("the background's size past the end", entry_size(PACK, BACKGROUND, 0x7FFFFF), None,
     DAMAGED + "'%s' lies outside the pack" % entries(PACK)[1][0]),
    ("a picture's size above any picture's", entry_size(PACK, BUTTONS, 0xFFFFFFF0), None,
     DAMAGED + "'%s' has 4294967280 bytes, more than the 8388608 its kind may have" % entries(PACK)[2][0]),
    ("a name leaving the pack", changed(BACKGROUND, lambda r: renamed(r, "../../etc/passwd")), None,
     DAMAGED + "entry 2 has a name that is not a plain file name"),
    ("the background one pixel too tall", changed(BACKGROUND, jpeg_taller), None,
     DAMAGED + "the background picture '%s' is 800 x 601, not 800 x 600" % entries(PACK)[1][0]),
    ("music named in another folder", changed(NAMES, lambda r: r.__setitem__(2, r[2].replace(b"music=", b"music=../"))),
     None, DAMAGED + "the music's name is not a plain file name"),
    ("a resource nested a thousand deep", changed(RESOURCE, lambda r: r.__setitem__(2, b"[" * 1000 + b"]" * 1000)),
     None, DAMAGED + "the pack's resource nests deeper than 64 levels"),
    ("a pack beside it cut in the middle", b"", PACK[:half], BESIDE + "it does not end as a pack does"),
    ("a pack beside it with a name leaving it", b"", changed(ICON, lambda r: renamed(r, "/x.png")),
     BESIDE + "entry 5 has a name that is not a plain file name"),
    ("a folder in the pack's place", b"", "folder", BESIDE + "it is not a regular file"),
    # The pack beside it is read whole: the window is built, and only the
    # missing display stops it.
    ("a good pack beside it", b"", PACK, NO_DISPLAY),
    # A damaged pack of its own is not passed over for another one.
    ("a damaged pack appended, a good one beside it", changed(BACKGROUND, jpeg_taller), PACK,
     DAMAGED + "the background picture"),
]

failures = 0
work = tempfile.mkdtemp(prefix="damaged-pack-")
try:
    for name, appended, beside, reason in ROWS:
        folder = os.path.join(work, "bin")
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
        program = os.path.join(folder, "InfoFile")
        with open(program, "wb") as f:
            f.write(PLAYER + appended)
        os.chmod(program, 0o755)
        shutil.copy(library, os.path.join(folder, "libfmod.so"))
        shutil.copy(music, folder)
        if beside == "folder":
            os.mkdir(os.path.join(folder, "InfoFile.pack"))
        elif beside is not None:
            with open(os.path.join(folder, "InfoFile.pack"), "wb") as f:
                f.write(beside)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(work, "sound.raw"), SDL_VIDEODRIVER="")
        try:
            run = subprocess.run([program], cwd=work, env=env, capture_output=True, timeout=60)
            code, err = run.returncode, run.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            code, err = "a hang", ""
        # SDL's own warnings (the disk audio driver, no runtime folder) are not the program's.
        lines = [line for line in err.splitlines() if line.startswith("InfoFile")]
        ok = code == 0 and len(lines) == 1 and lines[0].startswith("InfoFile: " + reason)
        print("%s: %s" % ("ok" if ok else "FAILED", name))
        if not ok:
            failures += 1
            print("    expected exit 0 and one line: InfoFile: %s..." % reason)
            print("    got exit %s and:\n%s" % (code, "\n".join("      " + l for l in lines)))
finally:
    shutil.rmtree(work, ignore_errors=True)
print("%d of %d rows failed" % (failures, len(ROWS)))
sys.exit(1 if failures else 0)
