#!/usr/bin/env python3
"""Renders the skin images onto the default body colour as a PNG contact sheet:
each image at 1x (as the program shows it) and enlarged 4x with its sprite grid.

    tools/skin_art/contact_sheet.py [--skin resources/skin] [--out sheet.png] [NAME ...]

Reads the committed RLE files directly, so it also checks them. Standard library only.
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import png_bytes  # noqa: E402

BODY = (0x20, 0x20, 0x20)
GRID = (0x36, 0x36, 0x36)
# Name, cell width and height of the sprite grid (0 for a single picture).
IMAGES = [
    ("MAINCONTROL", 32, 32), ("MINICONTROL", 16, 16), ("ICONBUTTON", 15, 15), ("MINIFONT", 4, 5),
    ("QUADFONT", 5, 5), ("TIMEFONT", 6, 7), ("HINTGLASS", 0, 0), ("MENUGLASS", 0, 0), ("MENUICON", 14, 14),
    ("WINDOWGLASS", 15, 20), ("WINDOWGLASSFOCUS", 15, 20), ("WINDOWBUTTON", 13, 13), ("PACKHINT", 40, 40),
    ("RATING", 10, 12),
]


def decode_rle(data):
    """(width, height, rows of (r, g, b, a)); raises ValueError on a damaged file."""
    if len(data) < 16 or data[:4] != b"RLE\xf1":
        raise ValueError("not an RLE image")
    w, h, _ = struct.unpack("<III", data[4:16])
    pixels = []
    pos = 16
    while True:
        if pos >= len(data):
            raise ValueError("no end byte")
        c = data[pos]
        pos += 1
        if c == 0xFF:
            break
        n = (c & 0x3F) + 1
        kind = c >> 6
        if kind == 0:
            pixels += [(0, 0, 0, 0)] * n
        elif kind == 1:
            for i in range(n):
                b, g, r, a = data[pos + 4 * i:pos + 4 * i + 4]
                pixels.append((r, g, b, a))
            pos += 4 * n
        elif kind == 2:
            for i in range(n):
                b, g, r = data[pos + 3 * i:pos + 3 * i + 3]
                pixels.append((r, g, b, 255))
            pos += 3 * n
        else:
            b, g, r, a = data[pos:pos + 4]
            pixels += [(r, g, b, a)] * n
            pos += 4
    if pos != len(data):
        raise ValueError("bytes after the end byte")
    if len(pixels) != w * h:
        raise ValueError("%d pixels for %d x %d" % (len(pixels), w, h))
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]


class Sheet:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rows = [[BODY for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, r, g, b, a):
        if 0 <= x < self.w and 0 <= y < self.h and a:
            d = self.rows[y][x]
            self.rows[y][x] = tuple((s * a + dc * (255 - a) + 127) // 255 for s, dc in zip((r, g, b), d))

    def image(self, pix, x0, y0, scale):
        for y, row in enumerate(pix):
            for x, p in enumerate(row):
                for dy in range(scale):
                    for dx in range(scale):
                        self.blend(x0 + x * scale + dx, y0 + y * scale + dy, *p)

    def line(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if 0 <= x < self.w and 0 <= y < self.h:
                    self.rows[y][x] = colour

    def png(self):
        raw = bytearray()
        for row in self.rows:
            for r, g, b in row:
                raw += bytes((r, g, b, 255))
        return png_bytes(self.w, self.h, bytes(raw))


# --- previews: the images put together the way the windows use them -------------------------

class Canvas:
    """Straight-alpha RGBA canvas, composed like the program's surfaces."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]

    def copy(self, pix, sx, sy, sw, sh, dx, dy):
        for y in range(sh):
            for x in range(sw):
                if 0 <= dx + x < self.w and 0 <= dy + y < self.h:
                    self.px[dy + y][dx + x] = pix[sy + y][sx + x]

    def blend(self, pix, sx, sy, sw, sh, dx, dy, opacity=255):
        for y in range(sh):
            for x in range(sw):
                tx, ty = dx + x, dy + y
                if not (0 <= tx < self.w and 0 <= ty < self.h):
                    continue
                r, g, b, a = pix[sy + y][sx + x]
                a = a * opacity // 255
                if not a:
                    continue
                dr, dg, db, da = self.px[ty][tx]
                out_a = a + da * (255 - a) // 255
                if out_a == 0:
                    continue
                mix = [(c * a + dc * da * (255 - a) // 255) // out_a for c, dc in zip((r, g, b), (dr, dg, db))]
                self.px[ty][tx] = (mix[0], mix[1], mix[2], out_a)

    def rect(self, x, y, w, h, colour):
        self.blend([[colour] * w for _ in range(h)], 0, 0, w, h, x, y)

    def text(self, font, s, x, y, advance, cell_w, cell_h, rows_of, opacity=255):
        for i, ch in enumerate(s):
            cell = rows_of(ch)
            if cell is not None:
                self.blend(font, cell[0], cell[1], cell_w, cell_h, x + i * advance, y, opacity)


def quad_cell(ch):
    if "A" <= ch <= "Z":
        return (5 * (ord(ch) - 65), 0)
    if "0" <= ch <= "9":
        return (5 * (ord(ch) - 48), 5)
    if "a" <= ch <= "z":
        return (5 * (ord(ch) - 97), 10)
    return None


def time_cell(ch):
    i = "0123456789:-.".find(ch)
    return None if i < 0 else (6 * i, 0)


def mini_cell(ch):
    return (4 * (ord(ch) - 48), 0) if "0" <= ch <= "9" else None


def frame_window(glass, w, h):
    """The window frame of the glass image: corners, stretched edges, side borders."""
    c = Canvas(w, h)
    gw, gh = 30, 40
    hw, hh = 15, 20
    c.copy(glass, 0, 0, hw, hh, 0, 0)
    c.copy(glass, hw, 0, hw, hh, w - hw, 0)
    c.copy(glass, 0, hh, hw, hh, 0, h - hh)
    c.copy(glass, hw, hh, hw, hh, w - hw, h - hh)
    for x in range(hw, w - hw):
        c.copy(glass, 15, 0, 1, hh, x, 0)
        c.copy(glass, 15, hh, 1, hh, x, h - hh)
    for y in range(hh, h - hh):
        c.copy(glass, 0, 20, 6, 1, 0, y)
        c.copy(glass, gw - 6, 20, 6, 1, w - 6, y)
    return c


def nine_slice(glass, w, h, corner=20):
    c = Canvas(w, h)
    for (sx, dx) in ((0, 0), (40 - corner, w - corner)):
        for (sy, dy) in ((0, 0), (40 - corner, h - corner)):
            c.copy(glass, sx, sy, corner, corner, dx, dy)
    for x in range(corner, w - corner):
        c.copy(glass, 20, 0, 1, corner, x, 0)
        c.copy(glass, 20, 40 - corner, 1, corner, x, h - corner)
    for y in range(corner, h - corner):
        c.copy(glass, 0, 20, corner, 1, 0, y)
        c.copy(glass, 40 - corner, 20, corner, 1, w - corner, y)
    return c


def previews(img):
    """A desktop-like backdrop with a main window (active and inactive), a menu and
    a tool-tip, at 1x."""
    W, H = 640, 300
    desk = Canvas(W, H)
    for y in range(H):
        for x in range(W):
            t = (x + y) / (W + H)
            desk.px[y][x] = (int(40 + 60 * t), int(70 + 40 * t), int(110 + 50 * (1 - t)), 255)
    for k in range(6):  # some light shapes behind the glass
        desk.rect(30 + 100 * k, 40 + 30 * (k % 3), 50, 160, (230, 230, 235, 255))
    body = (0x20, 0x20, 0x20, 255)

    def window(glass, x0, y0, w, h, active):
        win = frame_window(glass, w, h)
        win.rect(6, 20, w - 12, h - 40, body)
        sep = (255, 255, 255, 0x98 if active else 0x78)
        win.rect(6, 19, w - 12, 1, sep)
        win.rect(6, h - 20, w - 12, 1, sep)
        # Frame buttons: minimise, mini mode, topmost, close with their dark boxes.
        ids = [0, 9, 7, 2]
        for i, k in enumerate(ids):
            bx = w - 14 * (len(ids) - i) - 32
            win.rect(bx, 6, 14, 13, (0x40, 0x40, 0x40, 160))
            win.blend(img["WINDOWBUTTON"], 13 * k, 0, 13, 13, bx, 6, 200)
        win.blend(img["WINDOWBUTTON"], 13 * 3, 0, 13, 13, 32, h - 19, 200)
        for i in range(5):
            cell = [0, 1, 2, 4, 5][i]
            win.blend(img["MAINCONTROL"], 32 * cell, 0, 32, 32, 14 + 34 * i, 26, 192 if active else 150)
        win.text(img["TIMEFONT"], "3:07", w - 40, 30, 7, 6, 7, time_cell)
        win.text(img["QUADFONT"], "FLAC", w - 75, 45, 5, 5, 5, quad_cell, 120)
        win.text(img["QUADFONT"], "Lyravox", 14, 6, 5, 5, 6, quad_cell, 200)
        win.blend(img["ICONBUTTON"], 0, 0, 165, 15, 190, 62)
        for k in range(4):
            win.blend(img["RATING"], 0, 0, 10, 12, w - 76 + 11 * k, 46)
        win.blend(img["RATING"], 10, 0, 10, 12, w - 76 + 44, 46)
        desk.blend(win.px, 0, 0, w, h, x0, y0)

    window(img["WINDOWGLASSFOCUS"], 20, 20, 370, 100, True)
    window(img["WINDOWGLASS"], 20, 140, 370, 100, False)
    # A menu: content 100 x 84 in a window 22 wider and 36 taller.
    cw, ch = 110, 12 + 18 * 4
    menu = nine_slice(img["MENUGLASS"], cw + 22, ch + 36)
    menu.rect(11, 18, cw, ch, (0x50, 0x50, 0x50, 255))
    for i, cell in enumerate([2, 4, 5, 6]):
        menu.blend(img["MENUICON"], 14 * cell, 0, 14, 14, 17, 18 + 6 + 18 * i + 2)
        menu.text(img["QUADFONT"], ["Play", "Stop", "Previous", "Next"][i], 40, 18 + 6 + 18 * i + 6, 5, 5, 6, quad_cell)
    menu.rect(11, 18 + 6 + 18 * 0 + 17, cw, 1, (0, 0, 0, 0x10))
    desk.blend(menu.px, 0, 0, menu.w, menu.h, 420, 20)
    # A tool-tip: a 60-pixel box in a window 20 larger.
    tip = Canvas(80, 38)
    g = img["HINTGLASS"]
    tip.copy(g, 0, 0, 20, 38, 0, 0)
    for x in range(20, 60):
        tip.copy(g, 20, 0, 1, 38, x, 0)
    tip.copy(g, 20, 0, 20, 38, 60, 0)
    tip.text(img["QUADFONT"], "Rating", 22, 16, 5, 5, 6, quad_cell)
    desk.blend(tip.px, 0, 0, tip.w, tip.h, 430, 160)
    # Busy animations, big and small, and the digit fonts.
    for f in range(4):
        desk.blend(img["PACKHINT"], 40 * f, 0, 40, 40, 420 + 44 * f, 215)
    desk.text(img["MINIFONT"], "0123456789", 420, 265, 5, 4, 5, mini_cell)
    desk.text(img["TIMEFONT"], "12:34 -0:56", 480, 263, 7, 6, 7, time_cell)
    desk.text(img["QUADFONT"], "MP3 WMA APE OGG", 420, 280, 5, 5, 5, quad_cell)
    desk.text(img["QUADFONT"], "quick brown fox", 510, 280, 5, 5, 6, quad_cell)
    return desk


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--skin", default=os.path.join(here, "..", "..", "resources", "skin"))
    ap.add_argument("--out", default="skin_sheet.png")
    ap.add_argument("--scale", type=int, default=4)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    SCALE = args.scale

    entries = []
    for name, cw, ch in IMAGES:
        if args.names and name not in args.names:
            continue
        with open(os.path.join(args.skin, name.lower() + ".rle"), "rb") as f:
            w, h, pix = decode_rle(f.read())
        entries.append((name, cw, ch, w, h, pix))

    # Labels in the skin's own QUADFONT capitals, at 2x.
    font = None
    try:
        with open(os.path.join(args.skin, "quadfont.rle"), "rb") as f:
            font = decode_rle(f.read())[2]
    except (OSError, ValueError):
        pass

    margin = 16
    width = max(margin * 3 + w + w * SCALE for _, _, _, w, _, _ in entries)
    height = margin + sum(max(h * SCALE, 12 + h) + 12 + margin for _, _, _, _, h, _ in entries)
    sheet = Sheet(width, height)
    y = margin
    for name, cw, ch, w, h, pix in entries:
        if font:
            for i, letter in enumerate(name):
                k = ord(letter) - ord("A")
                glyph = [row[5 * k:5 * k + 5] for row in font[0:5]]
                sheet.image(glyph, margin + i * 10, y, 2)
        y += 14
        sheet.image(pix, margin, y, 1)
        x4 = margin * 2 + w
        sheet.image(pix, x4, y, SCALE)
        if cw and ch:
            for gx in range(cw, w, cw):
                sheet.line(x4 + gx * SCALE, y - 2, x4 + gx * SCALE, y - 1, GRID)
                sheet.line(x4 + gx * SCALE, y + h * SCALE, x4 + gx * SCALE, y + h * SCALE + 1, GRID)
            for gy in range(ch, h, ch):
                sheet.line(x4 - 3, y + gy * SCALE, x4 - 2, y + gy * SCALE, GRID)
        y += max(h * SCALE, h) + margin
    if not args.names:
        images = {name: pix for name, _, _, _, _, pix in entries}
        desk = previews(images)
        y = height
        grown = Sheet(max(width, desk.w + 2 * margin), height + desk.h + margin)
        for yy in range(height):
            grown.rows[yy][:width] = sheet.rows[yy]
        for yy in range(desk.h):
            for xx in range(desk.w):
                r, g, b, _ = desk.px[yy][xx]
                grown.rows[y + yy][margin + xx] = (r, g, b)
        sheet = grown
    with open(args.out, "wb") as f:
        f.write(sheet.png())


if __name__ == "__main__":
    main()
