#!/usr/bin/env python3
"""Writes the smallest TrueType font the face fuzzer starts from: two square-ish glyphs, for 'A'
and U+4E00, an OS/2 table claiming Latin, GB2312 and Big5, and a name."""
import struct
import sys


def table_dir(tables):
    tags = sorted(tables)
    n = len(tags)
    search = 1
    while search * 2 <= n:
        search *= 2
    entry = search.bit_length() - 1
    out = struct.pack(">IHHHH", 0x00010000, n, search * 16, entry, n * 16 - search * 16)
    offset = 12 + 16 * n
    body = b""
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag.encode(), 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def glyph(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    data = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    data += struct.pack(">HH", len(points) - 1, 0) + bytes([1] * len(points))
    last = (0, 0)
    dx, dy = b"", b""
    for x, y in points:
        dx += struct.pack(">h", x - last[0])
        dy += struct.pack(">h", y - last[1])
        last = (x, y)
    data += dx + dy
    return data + b"\0" * (len(data) % 2)


def cmap(mapping):
    segments = sorted(mapping.items()) + [(0xFFFF, 0)]
    n = len(segments)
    ends = b"".join(struct.pack(">H", c) for c, _ in segments)
    starts = b"".join(struct.pack(">H", c) for c, _ in segments)
    deltas = b"".join(struct.pack(">H", (g - c) & 0xFFFF if c != 0xFFFF else 1)
                      for c, g in segments)
    ranges = b"\0\0" * n
    search = 1
    while search * 2 <= n:
        search *= 2
    sub = struct.pack(">HHHH", n * 2, search * 2, search.bit_length() - 1, 2 * n - 2 * search)
    sub = sub + ends + b"\0\0" + starts + deltas + ranges
    sub = struct.pack(">HHH", 4, 6 + len(sub), 0) + sub
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name(strings):
    records, pool = b"", b""
    for name_id, text in strings:
        data = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(data), len(pool))
        pool += data
    return struct.pack(">HHH", 0, len(strings), 6 + 12 * len(strings)) + records + pool


glyphs = [b"", glyph([(100, 0), (100, 700), (900, 700), (900, 0)]),
          glyph([(50, -100), (500, 750), (950, -100)])]
loca = b""
glyf = b""
for g in glyphs:
    loca += struct.pack(">H", len(glyf) // 2)
    glyf += g
loca += struct.pack(">H", len(glyf) // 2)

tables = {
    "head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                        1000, 0, 0, -100, -100, 1000, 800, 0, 8, 2, 0, 0),
    "hhea": struct.pack(">Ihhh H hhh hhh hhhhh H", 0x00010000, 800, -200, 0, 1000, 0, 0, 1000,
                        1, 0, 0, 0, 0, 0, 0, 0, len(glyphs)),
    "maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 4, 1, 0, 0, 2, 0, 0, 0,
                        0, 0, 0, 0, 0),
    "hmtx": struct.pack(">" + "Hh" * len(glyphs), *sum(([1000, 100] for _ in glyphs), [])),
    "loca": loca,
    "glyf": glyf,
    "cmap": cmap({0x41: 1, 0x4E00: 2}),
    "OS/2": struct.pack(">HhHHH hhhhhhhhhh h 10s IIII 4s HHH hhh HH II", 1, 1000, 400, 5, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b"\0" * 10, 1, 0, 0, 0, b"SEED",
                        0x40, 0x41, 0x4E00, 800, -200, 0, 800, 200,
                        (1 << 0) | (1 << 18) | (1 << 20), 0),
    "name": name([(1, "Seed"), (2, "Regular")]),
    "post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
}
sys.stdout.buffer.write(table_dir(tables))
