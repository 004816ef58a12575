#!/usr/bin/env python3
"""Draws the three program icons and encodes them as the program's RLE files.

    tools/skin_art/draw_icons.py --cli build/lyravox-cli [--out resources/icons] [--png DIR] [NAME ...]

APPICON is the player itself (desktop entry, windows, tray), AUDIO and PLAYLIST
mark the file types associated with it. Each resource is one sheet of 304 x 256
pixels: the icon drawn for 256 x 256 at (0, 0) and drawn again for 48 x 48 at
(256, 0), so the small one stays sharp (config/association_icons.h reads them).
Same rasteriser and style as the skin images; standard library only.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import (Image, blur, box, circle, clamp, coverage, draw, encode_main, fill, intersect,  # noqa: E402
                    outline, polygon, rgb, segment, union, vertical_gradient)

SIZES = (256, 48)
SHEET_W, SHEET_H = 256 + 48, 256

BLUE_TOP = rgb(0x3D8BF0)[:3]
BLUE_BOTTOM = rgb(0x173C86)[:3]
GLYPH_TOP = (1.0, 1.0, 1.0)
GLYPH_BOTTOM = (0.84, 0.88, 0.94)
PAGE_TOP = (1.0, 1.0, 1.0)
PAGE_BOTTOM = (0.89, 0.91, 0.95)
PAGE_EDGE = (0.42, 0.46, 0.54)
INK = rgb(0x3C5578)[:3]


def ellipse(cx, cy, a, b, angle=0.0):
    """An ellipse with half axes a and b, turned by angle (radians); the distance is
    scaled so that edges stay antialiased at about one pixel."""
    c, s = math.cos(angle), math.sin(angle)
    k = min(a, b)

    def f(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (math.hypot(u / a, v / b) - 1.0) * k
    return f


def soft_shadow(img, f, size, strength, dy_ratio=1 / 48):
    radius = max(1, round(size / 64))
    m = blur(coverage(f, img.w, img.h), img.w, img.h, radius)
    fill(img, m, (0, 0, 0), 0, max(1, round(size * dy_ratio)), strength)


def beamed_notes(s, ox, oy, scale):
    """Two eighth notes joined by a beam, in a unit box of `scale` pixels at (ox, oy)."""
    def P(x, y):
        return (ox + x * scale, oy + y * scale)

    heads = [(0.24, 0.80), (0.74, 0.70)]
    stem_w = 0.075
    parts = []
    tops = []
    for hx, hy in heads:
        cx, cy = P(hx, hy)
        parts.append(ellipse(cx, cy, 0.17 * scale, 0.125 * scale, -0.38))
        x1 = cx + 0.145 * scale
        top = hy - 0.62
        parts.append(box(x1 - stem_w * scale, oy + top * scale, x1, cy - 0.02 * scale))
        tops.append((x1, oy + top * scale))
    (ax, ay), (bx, by) = tops
    beam = 0.16 * scale
    parts.append(polygon([(ax - stem_w * scale, ay), (bx, by), (bx, by + beam), (ax - stem_w * scale, ay + beam)]))
    return union(*parts)


def single_note(ox, oy, scale):
    """An eighth note with a flag, in a unit box of `scale` pixels at (ox, oy)."""
    cx, cy = ox + 0.38 * scale, oy + 0.78 * scale
    head = ellipse(cx, cy, 0.22 * scale, 0.16 * scale, -0.38)
    x1 = cx + 0.19 * scale
    stem = box(x1 - 0.1 * scale, oy + 0.08 * scale, x1, cy - 0.02 * scale)
    flag = union(segment(x1 - 0.05 * scale, oy + 0.12 * scale, x1 + 0.26 * scale, oy + 0.36 * scale, 0.06 * scale),
                 segment(x1 + 0.26 * scale, oy + 0.36 * scale, x1 + 0.18 * scale, oy + 0.56 * scale, 0.05 * scale))
    return union(head, stem, flag)


def draw_app(size):
    """A blue glass tile with a pair of white notes and three lyric lines."""
    img = Image(size, size)
    s = size
    m = s * 0.06
    tile = box(m, m, s - m, s - m, s * 0.2)
    soft_shadow(img, tile, s, 0.45)
    draw(img, tile, vertical_gradient(BLUE_TOP, BLUE_BOTTOM, m, s - m))
    # The sheen: the top of a large circle, fading downwards.
    sheen = intersect(tile, circle(s * 0.5, -s * 0.62, s * 1.08))

    def sheen_colour(x, y):
        return (1.0, 1.0, 1.0, 0.26 * (1.0 - clamp((y - m) / (s * 0.5))) + 0.04)
    draw(img, sheen, sheen_colour)
    draw(img, outline(tile, max(1.0, s / 128)), (1, 1, 1, 0.30))
    notes = beamed_notes(s, s * 0.15, s * 0.16, s * 0.50)
    soft_shadow(img, notes, s, 0.55)
    draw(img, notes, vertical_gradient(GLYPH_TOP, GLYPH_BOTTOM, s * 0.2, s * 0.6))
    # Lyric lines to the right of the notes, the current one brightest.
    lines = [(0.58, 0.25, 0.95), (0.58, 0.17, 0.55), (0.58, 0.21, 0.55)]
    for i, (x0, length, alpha) in enumerate(lines):
        y = s * (0.66 + 0.08 * i)
        h = max(1.6, s * 0.034)
        bar = box(s * x0, y - h / 2, s * (x0 + length), y + h / 2, h / 2)
        draw(img, bar, (1, 1, 1, alpha))
    return img


def page(s):
    """A sheet with its top right corner folded; the sheet and the fold."""
    l, r, t, b = s * 0.19, s * 0.81, s * 0.06, s * 0.94
    fold = s * 0.2
    sheet = polygon([(l, t), (r - fold, t), (r, t + fold), (r, b), (l, b)])
    corner = polygon([(r - fold, t), (r - fold, t + fold), (r, t + fold)])
    return sheet, corner


def draw_page(img, s):
    sheet, corner = page(s)
    soft_shadow(img, sheet, s, 0.35)
    draw(img, sheet, vertical_gradient(PAGE_TOP, PAGE_BOTTOM, s * 0.06, s * 0.94))
    draw(img, outline(sheet, max(1.0, s / 96)), PAGE_EDGE + (0.9,))
    draw(img, corner, vertical_gradient((0.80, 0.84, 0.90), (0.93, 0.95, 0.98), s * 0.06, s * 0.26))
    draw(img, outline(corner, max(1.0, s / 128)), PAGE_EDGE + (0.8,))


def badge(img, s, cx, cy, r):
    """A round blue badge with a white note."""
    disc = circle(cx, cy, r)
    soft_shadow(img, disc, s, 0.35)
    draw(img, disc, vertical_gradient(BLUE_TOP, BLUE_BOTTOM, cy - r, cy + r))
    draw(img, intersect(disc, circle(cx, cy - r * 1.25, r * 1.3)), (1, 1, 1, 0.18))
    draw(img, outline(disc, max(1.0, s / 128)), (1, 1, 1, 0.35))
    note = single_note(cx - r * 0.58, cy - r * 0.62, r * 1.2)
    draw(img, note, vertical_gradient(GLYPH_TOP, GLYPH_BOTTOM, cy - r * 0.6, cy + r * 0.6))


def draw_audio(size):
    img = Image(size, size)
    s = size
    draw_page(img, s)
    badge(img, s, s * 0.5, s * 0.6, s * 0.23)
    return img


def draw_playlist(size):
    img = Image(size, size)
    s = size
    draw_page(img, s)
    h = max(1.6, s * 0.045)
    for i, length in enumerate([0.40, 0.32, 0.40, 0.18]):
        y = s * (0.34 + 0.135 * i)
        draw(img, circle(s * 0.31, y, h * 0.75), INK + (1.0,))
        draw(img, box(s * 0.38, y - h / 2, s * (0.38 + length), y + h / 2, h / 2), INK + (0.85,))
    badge(img, s, s * 0.66, s * 0.74, s * 0.17)
    return img


DRAWINGS = {"APPICON": draw_app, "AUDIO": draw_audio, "PLAYLIST": draw_playlist}


def sheet(make):
    out = Image(SHEET_W, SHEET_H)
    x = 0
    for size in SIZES:
        out.paste(make(size), x, 0)
        x += size
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sheets = {name: (lambda make=make: sheet(make)) for name, make in DRAWINGS.items()}
    encode_main(sheets, "--out", os.path.join(here, "..", "..", "resources", "icons"))


if __name__ == "__main__":
    main()
