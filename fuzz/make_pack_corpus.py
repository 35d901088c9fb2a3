#!/usr/bin/env python3
"""Writes the pack fuzzer's seed corpus into fuzz/corpus-pack/.

Written from the layout in brochure/pack.h by a second hand, so a seed the
reader refuses shows the two disagree. Small packs mutate fast: the pictures
are their headers alone (all the reader looks at), the resource a few bytes.
Besides a good pack, one per way of being broken that needs several bytes
to agree before the fuzzer could find it by chance.

Run from anywhere: python3 fuzz/make_pack_corpus.py
The output is the same every time; the files are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus-pack")

MAGIC = b"IFPK\r\n\x1a\n"
TRAILER = b"IFPKEND\n"
RESOURCE, BACKGROUND, BUTTONS, CREDITS, ICON, NAMES, LINK = range(1, 8)


def png(w, h):
    return b"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR" + struct.pack(">II", w, h) + b"\x08\x06\0\0\0"


def jpeg(w, h):
    return b"\xFF\xD8\xFF\xE0\x00\x04..\xFF\xC0\x00\x0B\x08" + struct.pack(">HH", h, w) + b"\x01\x01\x11\x00"


def pack(entries, version=1, joined=b""):
    start = 24 + 56 * len(entries)
    size = start + sum(len(data) for _, _, data in entries) + 16
    table, offset = b"", start
    for name, kind, data in entries:
        table += name.encode().ljust(40, b"\0") + struct.pack("<IIQ", kind, len(data), offset)
        offset += len(data)
    body = MAGIC + struct.pack("<IIQ", version, len(entries), size) + table
    body += b"".join(data for _, _, data in entries)
    return joined + body + TRAILER + struct.pack("<Q", size)


GOOD = [
    ("InfofileForm.json", RESOURCE, b'{"settings": {}, "children": [[{"a": "]["}]]}'),
    ("fondo.jpg", BACKGROUND, jpeg(800, 600)),
    ("botones.png", BUTTONS, png(600, 96)),
    ("credits.png", CREDITS, png(32, 32)),
    ("infofile.png", ICON, png(32, 32)),
    ("enlace.png", LINK, png(56, 24)),
    ("names", NAMES, b"id=kp3\nname=Kelvora Party 3\nversion=1.0.0\nmusic=invkp3.it\n"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "good.pack": pack(GOOD),
        "good_after_a_program.bin": pack(GOOD, joined=b"\x7fELF" + b"\0" * 60),
        "background_png_wrong_size.pack": pack([GOOD[0], ("fondo.png", BACKGROUND, png(800, 601))] + GOOD[2:]),
        "name_leaving.pack": pack([GOOD[0], ("../fondo.jpg", BACKGROUND, GOOD[1][2])] + GOOD[2:]),
        "no_music.pack": pack(GOOD[:-1] + [("names", NAMES, b"id=kp3\n")]),
        "deep_resource.pack": pack([("r.json", RESOURCE, b"[" * 70 + b"]" * 70)] + GOOD[1:]),
        "version_2.pack": pack(GOOD, version=2),
        # Each kind's bytes last before the trailer once: a size grown by
        # one mutation then reaches past the pack instead of into a neighbour.
        **{"%s_last.pack" % GOOD[i][0].split(".")[0]: pack(GOOD[:i] + GOOD[i + 1:] + [GOOD[i]]) for i in range(5)},
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


main()
