#!/usr/bin/env python3
"""Makes the screenshot of the AppStream data from the gallery: the pictures
that `lyravox-cli gallery` writes (the program's own windows, drawn off-screen)
laid out on a plain desktop backdrop at their real size.

    tools/skin_art/screenshot.py --cli build/lyravox-cli [--out packaging/screenshot/lyravox.png]

Standard library only; the committed PNG is what the package's metainfo names.
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import png_bytes  # noqa: E402

WIDTH, HEIGHT = 1024, 576  # 16:9, as software centres show screenshots
TOP, BOTTOM = (0x2E, 0x4A, 0x6B), (0x14, 0x22, 0x36)
# Gallery picture and where its top left corner goes, back to front.
LAYOUT = [
    ("widgets", 420, 236),
    ("list_view", 620, 28),
    ("main_playing", 36, 28),
    ("main_hovered", 36, 190),
    ("main_menu", 300, 260),
    ("tray_menu", 860, 318),
]


def read_png(path):
    """(width, height, straight RGBA bytes) of an 8-bit RGBA PNG without interlace."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG file")
    pos, packed, header = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace:
        raise ValueError(path + ": only 8-bit RGBA without interlace is read here")
    raw, stride, out, prev, p = zlib.decompress(packed), w * 4, bytearray(), bytearray(w * 4), 0
    for _ in range(h):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, h, out


def backdrop():
    rows = bytearray()
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        pixel = bytes(int(TOP[c] + (BOTTOM[c] - TOP[c]) * t) for c in range(3)) + b"\xff"
        rows += pixel * WIDTH
    return rows


def paste(canvas, picture, ox, oy):
    """Straight-alpha source over an opaque canvas."""
    w, h, px = picture
    for y in range(h):
        ty = oy + y
        if not 0 <= ty < HEIGHT:
            continue
        for x in range(w):
            tx = ox + x
            s = (y * w + x) * 4
            a = px[s + 3]
            if a == 0 or not 0 <= tx < WIDTH:
                continue
            d = (ty * WIDTH + tx) * 4
            for c in range(3):
                canvas[d + c] = (px[s + c] * a + canvas[d + c] * (255 - a) + 127) // 255


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True, help="lyravox-cli, whose gallery draws the windows")
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "packaging", "screenshot", "lyravox.png"))
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        listing = subprocess.run([args.cli, "gallery", "--out", tmp], check=True, capture_output=True, text=True)
        drawn = {f["name"] for f in json.loads(listing.stdout)["files"]}
        canvas = backdrop()
        for name, x, y in LAYOUT:
            if name + ".png" not in drawn:
                sys.exit(f"the gallery drew no {name}.png")
            paste(canvas, read_png(os.path.join(tmp, name + ".png")), x, y)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(png_bytes(WIDTH, HEIGHT, bytes(canvas)))
    print(os.path.relpath(args.out), WIDTH, "x", HEIGHT)


if __name__ == "__main__":
    main()
