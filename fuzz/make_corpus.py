#!/usr/bin/env python3
"""Writes the module fuzzer's seed corpus into fuzz/corpus/.

Small inputs mutate faster than our 150 KB module, so besides pieces of it
the corpus holds tiny modules built here from scratch, each valid or broken
in one way the loaders must survive: cut short, counts that promise more
than the file holds, offsets pointing outside, an order list naming
patterns that do not exist, samples longer than the file, compressed sample
data that is noise, instruments with envelopes. A few tiny modules of the
other tracker formats the decoder reads make it try those loaders too.

Run from anywhere: python3 fuzz/make_corpus.py
The output is the same every time; the files are committed.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "corpus")
MUSIC = os.path.join(ROOT, "brochures", "kelvora-party-3", "invkp3.it")


def pad(data, size, fill=b"\0"):
    return data[:size] + fill * (size - len(data[:size]))


def sine_sample(length, period=32, amplitude=100):
    return bytes((int(amplitude * math.sin(2 * math.pi * i / period)) & 0xFF) for i in range(length))


# ---------------------------------------------------------------- Impulse Tracker

def it_pattern(rows, events):
    """events: {row: [(channel, note, instrument, volume, command, value)]}"""
    packed = bytearray()
    for row in range(rows):
        for channel, note, instrument, volume, command, value in events.get(row, []):
            packed.append((channel + 1) | 0x80)
            mask = 0
            fields = bytearray()
            if note is not None:
                mask |= 1
                fields.append(note)
            if instrument is not None:
                mask |= 2
                fields.append(instrument)
            if volume is not None:
                mask |= 4
                fields.append(volume)
            if command is not None:
                mask |= 8
                fields += bytes((command, value))
            packed.append(mask)
            packed += fields
        packed.append(0)
    return struct.pack("<HH4x", len(packed), rows) + packed


def it_sample(name, data_offset, length, flags=0x01, loop=None, c5speed=8363):
    loop_begin, loop_end = loop if loop else (0, 0)
    if loop:
        flags |= 0x10
    return (b"IMPS" + pad(b"SEED.RAW", 12) + bytes((0, 64, flags, 64)) + pad(name, 26) +
            bytes((0x01, 32)) + struct.pack("<IIIIIII", length, loop_begin, loop_end, c5speed, 0, 0,
                                            data_offset) + bytes((0, 0, 0, 0)))


def it_envelope(flags, nodes):
    body = bytes((flags, len(nodes), 0, len(nodes) - 1, 0, 0))
    for value, tick in nodes:
        body += struct.pack("<bH", value, tick)
    return pad(body, 81) + b"\0"


def it_instrument(name, sample):
    head = (b"IMPI" + pad(b"SEED.INS", 12) + bytes((0, 0, 0, 0)) + struct.pack("<H", 256) +
            bytes((0, 60, 128, 32 | 0x80, 0, 0)) + struct.pack("<H", 0x0214) + bytes((1, 0)) +
            pad(name, 26) + bytes((0, 0, 0, 0)) + struct.pack("<H", 0))
    keyboard = b"".join(bytes((note, sample)) for note in range(120))
    volume = it_envelope(0x01 | 0x02, [(64, 0), (32, 10), (48, 20), (0, 40)])
    panning = it_envelope(0x01, [(-32, 0), (32, 16)])
    pitch = it_envelope(0x01 | 0x80, [(0, 0), (16, 8), (-16, 16)])  # 0x80: a filter envelope
    return pad(head + keyboard + volume + panning + pitch, 554)


def it_module(orders, patterns, samples, instruments=(), flags=0x09, title=b"Seed", counts=None,
              message=b""):
    """samples: [(header_fields, data)], the header built once offsets are known."""
    order_count = len(orders)
    counts = counts or (order_count, len(instruments), len(samples), len(patterns))
    head_size = 0xC0 + order_count + 4 * (len(instruments) + len(samples) + len(patterns))
    offset = head_size
    message_offset = offset if message else 0
    offset += len(message)
    instrument_offsets = []
    for ins in instruments:
        instrument_offsets.append(offset)
        offset += len(ins)
    sample_offsets = []
    offset_after_headers = offset + 0x50 * len(samples)
    data_offset = offset_after_headers
    sample_headers = []
    for make, data in samples:
        sample_offsets.append(offset)
        offset += 0x50
        sample_headers.append(make(data_offset))
        data_offset += len(data)
    pattern_offsets = []
    for p in patterns:
        pattern_offsets.append(data_offset)
        data_offset += len(p)
    special = 0x01 if message else 0
    header = (b"IMPM" + pad(title, 26) + struct.pack("<H", 0x1004) + struct.pack("<HHHH", *counts) +
              struct.pack("<HHHH", 0x0214, 0x0214, flags, special) + bytes((128, 48, 6, 125, 128, 0)) +
              struct.pack("<HII", len(message), message_offset, 0) + bytes([32] * 4 + [0xA0] * 60) +
              bytes([64] * 4 + [64] * 60))
    assert len(header) == 0xC0
    out = bytearray(header)
    out += bytes(orders)
    for o in instrument_offsets + sample_offsets + pattern_offsets:
        out += struct.pack("<I", o)
    out += message
    for ins in instruments:
        out += ins
    out += b"".join(sample_headers)
    out += b"".join(data for _, data in samples)
    out += b"".join(patterns)
    return bytes(out)


def tiny_it(**changes):
    data = sine_sample(256)
    sample = (lambda at: it_sample(b"sine", at, len(data), loop=(0, len(data))), data)
    events = {0: [(0, 60, 1, 64, None, 0)], 8: [(0, 67, 1, None, 0x08, 0x44)], 16: [(1, 64, 1, 32, 0x0D, 0)],
              24: [(0, 255, None, None, None, 0)], 31: [(0, None, None, None, 0x02, 0)]}
    args = dict(orders=[0, 1, 0xFE, 0, 0xFF], patterns=[it_pattern(32, events), it_pattern(16, {})],
                samples=[sample])
    args.update(changes)
    return it_module(**args)


def tiny_it_with_instrument():
    data = sine_sample(512, period=20)
    sample = (lambda at: it_sample(b"sine", at, len(data), loop=(32, 512)), data)
    events = {0: [(0, 60, 1, 64, 0x07, 0x10)], 4: [(0, 62, 1, None, 0x13, 0x71)], 12: [(0, 254, None, None, None, 0)]}
    return it_module(orders=[0, 0xFF], patterns=[it_pattern(16, events)], samples=[sample],
                     instruments=[it_instrument(b"enveloped", 1)], flags=0x0D)


def it_variants(full):
    tiny = tiny_it()
    yield "it_tiny.it", tiny
    yield "it_tiny_with_message.it", tiny_it(message=b"Seed module for the fuzzer\r\0")
    yield "it_instrument_envelopes.it", tiny_it_with_instrument()
    yield "it_header_only.it", tiny[:0xC0]
    yield "it_cut_in_orders.it", tiny[:0xC2]
    yield "it_cut_in_sample_header.it", tiny[:0xC0 + 5 + 12 + 0x20]
    yield "it_cut_in_sample_data.it", tiny[:len(tiny) - 200]
    yield "it_orders_name_missing_patterns.it", tiny_it(orders=[0, 7, 200, 0xFE, 253, 1])
    yield "it_orders_without_end.it", tiny_it(orders=[1, 0, 1, 0])
    yield "it_counts_promise_more.it", tiny_it(counts=(5, 300, 4000, 200))
    broken_sample = sine_sample(64)
    yield "it_sample_longer_than_file.it", tiny_it(samples=[(lambda at: it_sample(b"long", at, 1 << 20), broken_sample)])
    yield "it_sample_offset_outside.it", tiny_it(samples=[(lambda at: it_sample(b"far", 0x7FFFFFF0, 64), broken_sample)])
    yield "it_sample_loop_outside.it", tiny_it(samples=[(lambda at: it_sample(b"loop", at, 64, loop=(60, 5000)), broken_sample)])
    noise = bytes((i * 37 + 11) & 0xFF for i in range(300))
    yield "it_compressed_sample_noise.it", tiny_it(
        samples=[(lambda at: it_sample(b"packed", at, 2000, flags=0x01 | 0x02 | 0x08), noise)])
    yield "it_pattern_longer_than_file.it", tiny_it(
        patterns=[struct.pack("<HH4x", 0xFFFF, 200) + bytes((0x81, 0xFF, 60, 1, 64, 1, 1, 0))])
    yield "it_pattern_bad_channels.it", tiny_it(
        patterns=[struct.pack("<HH4x", 12, 4) + bytes((0xFF, 0x0F, 60, 1, 64, 1, 1, 0x7F, 0x80, 0, 0, 0))])
    # Pieces of our own module.
    yield "invkp3_head_192.it", full[:192]
    yield "invkp3_head_1k.it", full[:1024]
    yield "invkp3_head_8k.it", full[:8192]
    corrupt = bytearray(full[:16384])
    order_count = struct.unpack_from("<H", corrupt, 0x20)[0]
    for i in range(order_count):
        corrupt[0xC0 + i] = (corrupt[0xC0 + i] * 7 + 3) & 0xFF
    yield "invkp3_16k_orders_scrambled.it", bytes(corrupt)


# ---------------------------------------------------------------- other formats

def tiny_mod():
    sample = sine_sample(128)
    header = pad(b"seed mod", 20)
    header += pad(b"sine", 22) + struct.pack(">HBBHH", len(sample) // 2, 0, 64, 0, len(sample) // 2)
    for _ in range(30):
        header += pad(b"", 22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    header += bytes((2, 127)) + pad(bytes((0, 0)), 128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    period = 428  # C-2
    # Sample 1 (its high nibble in the first byte, its low one in the third), set volume, then speed.
    struct.pack_into(">BBBB", pattern, 0, (period >> 8) & 0x0F, period & 0xFF, 0x10 | 0x0C, 0x40)
    struct.pack_into(">BBBB", pattern, 16 * 16, (period >> 8) & 0x0F, period & 0xFF, 0x10 | 0x0F, 0x06)
    return header + bytes(pattern) + sample


def tiny_s3m():
    sample = sine_sample(128, amplitude=100)
    sample = bytes((b + 128) & 0xFF for b in sample)  # S3M samples are unsigned
    orders = bytes((0, 0xFF))
    header_size = 0x60 + len(orders) + 2 + 2
    instrument_at = (header_size + 15) // 16 * 16
    pattern_at = instrument_at + 0x50
    pattern_at = (pattern_at + 15) // 16 * 16
    packed = bytearray()
    packed += bytes((0x20 | 0x40 | 0, 0x50, 1, 64))  # C-5 on channel 0 with instrument 1, volume 64
    packed.append(0)
    packed += bytes(63)
    pattern = struct.pack("<H", len(packed) + 2) + packed
    sample_at = (pattern_at + len(pattern) + 15) // 16 * 16
    head = pad(b"seed s3m", 28) + bytes((0x1A, 16, 0, 0))
    head += struct.pack("<HHHHHH", len(orders), 1, 1, 0, 0x1320, 2)
    head += b"SCRM" + bytes((64, 6, 125, 48, 16, 0)) + bytes(8) + struct.pack("<H", 0)
    head += bytes([0] + [255] * 31)
    assert len(head) == 0x60
    head += orders + struct.pack("<H", instrument_at // 16) + struct.pack("<H", pattern_at // 16)
    out = bytearray(pad(head, instrument_at))
    segment = sample_at >> 4  # where the data lies, in 16-byte paragraphs: high byte first, then the low word
    instrument = bytes((1,)) + pad(b"SINE.RAW", 12) + bytes((segment >> 16 & 0xFF,)) + struct.pack("<H", segment & 0xFFFF)
    instrument += struct.pack("<III", len(sample), 0, len(sample)) + bytes((64, 0, 0, 1))
    instrument += struct.pack("<I", 8363) + bytes(12) + pad(b"sine", 28) + b"SCRS"
    assert len(instrument) == 0x50
    out += instrument
    out = pad(bytes(out), pattern_at) + pattern
    out = pad(out, sample_at) + sample
    return out


def tiny_xm():
    head = b"Extended Module: " + pad(b"seed xm", 20) + b"\x1a" + pad(b"seed", 20) + struct.pack("<H", 0x0104)
    orders = pad(bytes((0,)), 256)
    head += struct.pack("<IHHHHHHHH", 20 + 256, 1, 0, 2, 1, 1, 1, 6, 125) + orders
    rows = bytearray()
    rows += bytes((0x80 | 0x01 | 0x02 | 0x04, 49, 1, 0x50))  # C-4, instrument 1, volume
    rows += bytes((0x80,))
    for _ in range(15):
        rows += bytes((0x80, 0x80))
    pattern = struct.pack("<IBHH", 9, 0, 16, len(rows)) + rows
    sample = sine_sample(128)
    delta = bytearray()
    last = 0
    for b in sample:
        delta.append((b - last) & 0xFF)
        last = b
    instrument = struct.pack("<I", 263) + pad(b"sine", 22) + bytes((0,)) + struct.pack("<H", 1)
    volume_points = pad(struct.pack("<HHHH", 0, 64, 16, 32), 48)
    instrument += struct.pack("<I", 40) + bytes(96) + volume_points + bytes(48)
    instrument += bytes((2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)) + struct.pack("<H", 0) + bytes(22)
    assert len(instrument) == 263
    sample_header = struct.pack("<III", len(delta), 0, len(delta)) + bytes((64, 0, 0x01, 128, 0, 0)) + pad(b"sine", 22)
    return head + pattern + instrument + sample_header + bytes(delta)


def main():
    with open(MUSIC, "rb") as f:
        full = f.read()
    os.makedirs(OUT, exist_ok=True)
    files = list(it_variants(full))
    files += [("mod_tiny.mod", tiny_mod()), ("s3m_tiny.s3m", tiny_s3m()), ("xm_tiny.xm", tiny_xm())]
    for name, data in files:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
