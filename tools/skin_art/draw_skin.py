#!/usr/bin/env python3
"""Draws the fourteen skin images and encodes them as the program's RLE files.

    tools/skin_art/draw_skin.py --cli build/cli/lyravox-cli [--skin resources/skin] [--png DIR] [NAME ...]

Each picture is drawn with the antialiased shapes of raster.py, written as a PNG
and turned into resources/skin/<name>.rle by `lyravox-cli rle encode`, so the
committed files come from the program's own encoder. Standard library only.
The sizes and sprite grids are the contract with the code that draws them; see
gfx/skin_images.h for what each cell shows.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import (Image, arc, blur, box, circle, clamp, coverage, draw, encode_main, fill,  # noqa: E402
                    intersect, outline, polygon, polyline, rgb, segment, shadow, star, subtract, union,
                    vertical_gradient)
import pixel_fonts  # noqa: E402

# --- shared glyph style ------------------------------------------------------------------

GLYPH_TOP = (1.0, 1.0, 1.0)
GLYPH_BOTTOM = (0.80, 0.82, 0.86)


def glyph(img, f, top, bottom, shadow_radius=1, shadow_strength=0.55, dy=1, colours=None):
    """A light glyph with a vertical sheen from top to bottom and a soft shadow below."""
    if shadow_strength > 0:
        shadow(img, f, shadow_radius, 0, dy, shadow_strength)
    a, b = colours or (GLYPH_TOP, GLYPH_BOTTOM)
    draw(img, f, vertical_gradient(a, b, top, bottom))


def rounded_triangle(points, r):
    """A triangle with corners rounded by r, keeping its outer size."""
    cx = sum(p[0] for p in points) / 3
    cy = sum(p[1] for p in points) / 3
    # Pull the corners in so that growing by r ends on the original edges.
    inset = []
    for i, (px, py) in enumerate(points):
        ax, ay = points[i - 1]
        bx, by = points[(i + 1) % 3]
        # Half angle at the corner.
        v1 = (ax - px, ay - py)
        v2 = (bx - px, by - py)
        l1, l2 = math.hypot(*v1), math.hypot(*v2)
        cos_a = (v1[0] * v2[0] + v1[1] * v2[1]) / (l1 * l2)
        half = math.acos(max(-1.0, min(1.0, cos_a))) / 2
        d = r / math.sin(half)
        vx, vy = cx - px, cy - py
        lv = math.hypot(vx, vy)
        inset.append((px + vx / lv * d, py + vy / lv * d))
    f = polygon(inset)
    return lambda x, y: f(x, y) - r


# --- transport glyphs, in a unit cell scaled to the cell size -----------------------------

def transport_shapes(size, ox):
    """Stop, previous, play, pause, next, open for a square cell of `size` at x = ox."""
    s = size / 32.0

    def P(x, y):
        return (ox + x * s, y * s)

    def B(x0, y0, x1, y1, r):
        return box(ox + x0 * s, y0 * s, ox + x1 * s, y1 * s, r * s)

    stop = B(10, 10, 22, 22, 2.2)
    previous = union(B(8.5, 9.5, 11.5, 22.5, 1.0), rounded_triangle([P(23.5, 9.5), P(23.5, 22.5), P(12.0, 16)], 1.4 * s))
    play = rounded_triangle([P(11.5, 8), P(11.5, 24), P(25.5, 16)], 1.6 * s)
    pause = union(B(10, 9.5, 14, 22.5, 1.2), B(18, 9.5, 22, 22.5, 1.2))
    nxt = union(B(20.5, 9.5, 23.5, 22.5, 1.0), rounded_triangle([P(8.5, 9.5), P(8.5, 22.5), P(20.0, 16)], 1.4 * s))
    eject = union(rounded_triangle([P(16, 8), P(25, 17.5), P(7, 17.5)], 1.4 * s), B(7, 20, 25, 23, 1.0))
    return [stop, previous, play, pause, nxt, eject]


def draw_maincontrol():
    img = Image(192, 32)
    for i in range(6):
        f = transport_shapes(32, 32 * i)[i]
        # A faint ring makes each glyph a button; hover tints ring and glyph together.
        ring = outline(circle(32 * i + 16, 16, 14.5), 1.2)
        draw(img, ring, (1, 1, 1, 0.16))
        glyph(img, f, 8, 24, shadow_radius=1, shadow_strength=0.6)
    return img


def draw_minicontrol():
    img = Image(96, 16)
    shapes = []
    for i in range(6):
        ox = 16 * i
        shapes.append([
            box(ox + 4, 4, ox + 12, 12, 1.0),
            union(box(ox + 3, 3.5, ox + 5, 12.5), polygon([(ox + 12.5, 3.5), (ox + 12.5, 12.5), (ox + 5.5, 8)])),
            polygon([(ox + 5, 3), (ox + 5, 13), (ox + 13, 8)]),
            union(box(ox + 4, 3.5, ox + 7, 12.5, 0.5), box(ox + 9, 3.5, ox + 12, 12.5, 0.5)),
            union(box(ox + 11, 3.5, ox + 13, 12.5), polygon([(ox + 3.5, 3.5), (ox + 3.5, 12.5), (ox + 10.5, 8)])),
            union(polygon([(ox + 8, 3), (ox + 13, 8.5), (ox + 3, 8.5)]), box(ox + 3, 10, ox + 13, 12)),
        ][i])
    for f in shapes:
        glyph(img, f, 3, 13, shadow_radius=1, shadow_strength=0.5)
    return img


# --- glass panels ----------------------------------------------------------------------------

def glass_panel(w, h, rect, radius, fill_top, fill_bottom, fill_alpha, border_alpha, shadow_alpha,
                shadow_radius=2, gloss=0.10, gloss_rows=None, inner_line=0.0):
    """A rounded translucent panel with a soft shadow, a light rim and a sheen on top.
    rect: (x0, y0, x1, y1) in pixel edges."""
    img = Image(w, h)
    x0, y0, x1, y1 = rect
    panel = box(x0, y0, x1, y1, radius)
    # Shadow: the panel's silhouette blurred and pushed down a little.
    m = blur(coverage(grow_box(rect, radius, 0.5), w, h), w, h, shadow_radius)
    fill(img, m, (0, 0, 0), 0, 1, shadow_alpha)
    draw(img, panel, vertical_gradient(fill_top, fill_bottom, y0, y1, fill_alpha))
    if gloss > 0:
        g_rows = gloss_rows or (y1 - y0) / 2
        sheen = intersect(panel, box(x0, y0, x1, y0 + g_rows))

        def sheen_colour(x, y):
            t = clamp((y - y0) / g_rows)
            return (1.0, 1.0, 1.0, gloss * (1.0 - t) ** 1.5)
        draw(img, sheen, sheen_colour)
    if inner_line > 0:
        draw(img, outline(box(x0 + 1, y0 + 1, x1 - 1, y1 - 1, max(0.5, radius - 1)), 1.0), (0, 0, 0, inner_line))
    rim = outline(panel, 1.0)

    def rim_colour(x, y):
        t = clamp((y - y0) / ((y1 - y0) or 1))
        return (1.0, 1.0, 1.0, border_alpha * (1.0 - 0.45 * t))
    draw(img, rim, rim_colour)
    return img


def grow_box(rect, radius, by):
    x0, y0, x1, y1 = rect
    return box(x0 - by, y0 - by, x1 + by, y1 + by, radius + by)


def draw_hintglass():
    # The tool-tip window is the text box plus 10 pixels on every side; the box (18
    # rows) sits at (10, 10). The panel frames it with 3 pixels to spare.
    return glass_panel(40, 40, (7, 7, 33, 31), 4, rgb(0x4A4E56)[:3], rgb(0x2A2D33)[:3], 0.93, 0.55, 0.55,
                       shadow_radius=2, gloss=0.16, gloss_rows=11)


def draw_menuglass():
    # The menu window keeps 8 pixels around its visible part on every side; the
    # content (filled by the menu itself) starts 3 pixels inside the sides and 10
    # below the top.
    return glass_panel(40, 40, (8, 8, 32, 32), 5, rgb(0x5A5E66)[:3], rgb(0x3A3D44)[:3], 0.94, 0.50, 0.6,
                       shadow_radius=2, gloss=0.18, gloss_rows=10, inner_line=0.25)


def draw_windowglass(active):
    # Shadow margin 4 pixels, rim at 4 and at width/height - 5; the title bar fills
    # rows 5..18 and the status bar the last rows above the rim; the window paints
    # its client area itself.
    img = glass_panel(30, 40, (4, 4, 26, 36), 4,
                      rgb(0x3A3E46 if active else 0x33363C)[:3], rgb(0x24272C if active else 0x222428)[:3],
                      0.90 if active else 0.86, 0.62 if active else 0.30, 0.6 if active else 0.45,
                      shadow_radius=2, gloss=0.18 if active else 0.08, gloss_rows=15, inner_line=0.3)
    return img


# --- icons -----------------------------------------------------------------------------------

def arrow_head(tip_x, tip_y, direction, size):
    """A filled triangle pointing in direction (radians) with its tip at (tip_x, tip_y)."""
    back = (tip_x - size * math.cos(direction), tip_y - size * math.sin(direction))
    px, py = -math.sin(direction) * size * 0.75, math.cos(direction) * size * 0.75
    return polygon([(tip_x, tip_y), (back[0] + px, back[1] + py), (back[0] - px, back[1] - py)])


def speaker(ox, oy):
    body = polygon([(ox + 1.5, oy + 5.5), (ox + 4, oy + 5.5), (ox + 7.5, oy + 2.5), (ox + 7.5, oy + 12.5),
                    (ox + 4, oy + 9.5), (ox + 1.5, oy + 9.5)])
    return body


def waves(ox, oy, n, width=1.2):
    parts = []
    for k in range(n):
        r = 2.6 + 2.3 * k
        parts.append(arc(ox + 7.0, oy + 7.5, r, width, -math.pi / 3.2, math.pi / 3.2))
    return parts


def icon_shapes_row0():
    cells = []
    # 0 shuffle on: two crossing arrows.
    def shuffle_on(ox, oy):
        a = polyline([(ox + 1.5, oy + 4.5), (ox + 4.5, oy + 4.5), (ox + 9.0, oy + 10.5), (ox + 11.0, oy + 10.5)], 0.65)
        b = polyline([(ox + 1.5, oy + 10.5), (ox + 4.5, oy + 10.5), (ox + 9.0, oy + 4.5), (ox + 11.0, oy + 4.5)], 0.65)
        return union(a, b, arrow_head(ox + 14, oy + 4.5, 0, 3.5), arrow_head(ox + 14, oy + 10.5, 0, 3.5))
    cells.append(shuffle_on)

    # 1 shuffle off: two parallel arrows.
    def shuffle_off(ox, oy):
        a = segment(ox + 1.5, oy + 4.5, ox + 11, oy + 4.5, 0.65)
        b = segment(ox + 1.5, oy + 10.5, ox + 11, oy + 10.5, 0.65)
        return union(a, b, arrow_head(ox + 14, oy + 4.5, 0, 3.5), arrow_head(ox + 14, oy + 10.5, 0, 3.5))
    cells.append(shuffle_off)

    # 2 repeat off (play through): an arrow running into a stop bar.
    def repeat_none(ox, oy):
        return union(segment(ox + 1.5, oy + 7.5, ox + 9, oy + 7.5, 0.65), arrow_head(ox + 11.5, oy + 7.5, 0, 3.5),
                     box(ox + 12, oy + 3, ox + 13.5, oy + 12))
    cells.append(repeat_none)

    # 3 repeat the list: two arrows chasing each other round a loop.
    def loop(ox, oy):
        top = polyline([(ox + 2.5, oy + 9.0), (ox + 2.5, oy + 6.0), (ox + 3.5, oy + 4.5), (ox + 10.5, oy + 4.5)], 0.65)
        bottom = polyline([(ox + 12.5, oy + 6.0), (ox + 12.5, oy + 9.0), (ox + 11.5, oy + 10.5), (ox + 4.5, oy + 10.5)], 0.65)
        return union(top, bottom, arrow_head(ox + 13.5, oy + 4.5, 0, 3.4), arrow_head(ox + 1.5, oy + 10.5, math.pi, 3.4))
    cells.append(loop)

    # 4 repeat one track: the loop around a small "1".
    def loop_one(ox, oy):
        one = union(box(ox + 7.0, oy + 5.8, ox + 8.2, oy + 9.3), box(ox + 6.0, oy + 5.8, ox + 7.2, oy + 6.9))
        return union(loop(ox, oy), one)
    cells.append(loop_one)

    # 5 muted: speaker and a cross.
    def muted(ox, oy):
        return union(speaker(ox, oy), segment(ox + 9.5, oy + 5.5, ox + 13.5, oy + 9.5, 0.65),
                     segment(ox + 9.5, oy + 9.5, ox + 13.5, oy + 5.5, 0.65))
    cells.append(muted)

    # 6..10 volume levels 0..4.
    for level in range(5):
        def vol(ox, oy, level=level):
            n = min(level, 3)
            return union(speaker(ox, oy), *waves(ox, oy, n, 1.45 if level == 4 else 1.15))
        cells.append(vol)
    return cells


def icon_shapes_tools():
    """Rows 1 and 2 of ICONBUTTON: the small tool icons of the playlist and info views."""
    def play(ox, oy):
        return rounded_triangle([(ox + 4, oy + 2.5), (ox + 4, oy + 12.5), (ox + 12.5, oy + 7.5)], 0.8)

    def lst(ox, oy):
        parts = []
        for k in range(3):
            y = oy + 3.5 + 4 * k
            parts += [box(ox + 2, y, ox + 4, y + 2), box(ox + 5.5, y + 0.25, ox + 13, y + 1.75)]
        return union(*parts)

    def drive(ox, oy):
        body = outline(box(ox + 1.5, oy + 4.5, ox + 13.5, oy + 10.5, 1.5), 1.2)
        return union(body, circle(ox + 10.5, oy + 7.5, 1.0), box(ox + 4, oy + 7, ox + 7.5, oy + 8))

    def star_icon(ox, oy):
        return star(ox + 7.5, oy + 7.8, 6.3, 2.7)

    def search(ox, oy):
        return union(outline(circle(ox + 6.2, oy + 6.2, 4.3), 1.4), segment(ox + 9.4, oy + 9.4, ox + 12.8, oy + 12.8, 1.0))

    def left_right(ox, oy):
        return union(segment(ox + 4, oy + 7.5, ox + 11, oy + 7.5, 0.65), arrow_head(ox + 1, oy + 7.5, math.pi, 3.4),
                     arrow_head(ox + 14, oy + 7.5, 0, 3.4))

    def folder(ox, oy):
        return union(polygon([(ox + 1.5, oy + 3.5), (ox + 5.5, oy + 3.5), (ox + 7, oy + 5), (ox + 13.5, oy + 5),
                              (ox + 13.5, oy + 12), (ox + 1.5, oy + 12)]))

    def plus(ox, oy):
        return union(box(ox + 6.75, oy + 2.5, ox + 8.25, oy + 12.5), box(ox + 2.5, oy + 6.75, ox + 12.5, oy + 8.25))

    def minus(ox, oy):
        return box(ox + 2.5, oy + 6.75, ox + 12.5, oy + 8.25)

    def cross(ox, oy):
        return union(segment(ox + 3.5, oy + 3.5, ox + 11.5, oy + 11.5, 0.8), segment(ox + 3.5, oy + 11.5, ox + 11.5, oy + 3.5, 0.8))

    def package(ox, oy):
        lid = box(ox + 1.5, oy + 2.5, ox + 13.5, oy + 5.5, 0.8)
        body = outline(box(ox + 2.5, oy + 5, ox + 12.5, oy + 13, 1.0), 1.2)
        return union(lid, body, box(ox + 5.5, oy + 7, ox + 9.5, oy + 8.3, 0.5))

    def pencil(ox, oy):
        shaft = polygon([(ox + 10.2, oy + 1.8), (ox + 13.2, oy + 4.8), (ox + 5.2, oy + 12.8), (ox + 2.2, oy + 9.8)])
        tip = polygon([(ox + 1.8, oy + 10.6), (ox + 4.4, oy + 13.2), (ox + 1.2, oy + 13.8)])
        return union(shaft, tip)

    def device(ox, oy):
        body = outline(box(ox + 4, oy + 1.5, ox + 11, oy + 13.5, 1.5), 1.2)
        return union(body, outline(circle(ox + 7.5, oy + 9.5, 2.0), 1.1), box(ox + 5.5, oy + 3.5, ox + 9.5, oy + 6))

    def refresh(ox, oy):
        # A clockwise arc with its arrow at the top, pointing on round the circle.
        a0, a1, r = math.radians(-40), math.radians(235), 4.8
        end_x, end_y = ox + 7.5 + r * math.cos(a1), oy + 7.5 + r * math.sin(a1)
        direction = a1 + math.pi / 2
        tip = (end_x + 2.6 * math.cos(direction), end_y + 2.6 * math.sin(direction))
        return union(arc(ox + 7.5, oy + 7.5, r, 1.4, a0, a1), arrow_head(tip[0], tip[1], direction, 3.6))

    def document(ox, oy):
        page = outline(polygon([(ox + 2.5, oy + 1.5), (ox + 9, oy + 1.5), (ox + 12.5, oy + 5), (ox + 12.5, oy + 13.5),
                                (ox + 2.5, oy + 13.5)]), 1.2)
        fold = polygon([(ox + 8.5, oy + 1.5), (ox + 12.5, oy + 5.5), (ox + 8.5, oy + 5.5)])
        lines = [box(ox + 4.5, oy + y, ox + 10.5, oy + y + 1) for y in (7, 9.5)]
        return union(page, fold, *lines)

    def trash(ox, oy):
        can = outline(polygon([(ox + 3, oy + 4.5), (ox + 12, oy + 4.5), (ox + 11, oy + 13.5), (ox + 4, oy + 13.5)]), 1.2)
        return union(can, box(ox + 1.5, oy + 3, ox + 13.5, oy + 4.3), box(ox + 5.5, oy + 1.5, ox + 9.5, oy + 3),
                     box(ox + 7, oy + 6.5, ox + 8, oy + 11.5))

    def heart(ox, oy):
        return union(circle(ox + 5, oy + 5.8, 3.1), circle(ox + 10, oy + 5.8, 3.1),
                     polygon([(ox + 2.1, oy + 7.0), (ox + 12.9, oy + 7.0), (ox + 7.5, oy + 12.8)]))

    def info(ox, oy):
        return union(outline(circle(ox + 7.5, oy + 7.5, 6.0), 1.2), circle(ox + 7.5, oy + 4.6, 0.95),
                     box(ox + 6.8, oy + 6.5, ox + 8.2, oy + 11))

    def note(ox, oy):
        return union(circle(ox + 5, oy + 11.2, 2.2), box(ox + 6.2, oy + 2.5, ox + 7.4, oy + 11.2),
                     polygon([(ox + 6.2, oy + 2.5), (ox + 12, oy + 4.2), (ox + 12, oy + 6.2), (ox + 7.4, oy + 4.6)]))

    def gear(ox, oy):
        teeth = []
        for k in range(8):
            a = k * math.pi / 4
            teeth.append(segment(ox + 7.5 + 3.6 * math.cos(a), oy + 7.5 + 3.6 * math.sin(a),
                                 ox + 7.5 + 5.6 * math.cos(a), oy + 7.5 + 5.6 * math.sin(a), 1.05))
        return subtract(union(circle(ox + 7.5, oy + 7.5, 4.4), *teeth), circle(ox + 7.5, oy + 7.5, 1.9))

    def globe(ox, oy):
        c = circle(ox + 7.5, oy + 7.5, 5.8)
        lines = union(outline(c, 1.1), box(ox + 1.7, oy + 7, ox + 13.3, oy + 8),
                      intersect(c, outline(box(ox + 4.8, oy + 1.7, ox + 10.2, oy + 13.3, 2.7), 1.0)))
        return lines

    row1 = [play, lst, drive, star_icon, search, left_right, folder, plus, minus, cross, package]
    row2 = [pencil, device, refresh, document, trash, heart, info, note, gear, globe,
            lambda ox, oy: circle(ox + 7.5, oy + 7.5, 2.2)]
    return row1, row2


def draw_iconbutton():
    img = Image(165, 45)
    row1, row2 = icon_shapes_tools()
    for r, cells in enumerate([icon_shapes_row0(), row1, row2]):
        for i, make in enumerate(cells):
            ox, oy = 15 * i, 15 * r
            glyph(img, make(ox, oy), oy + 2, oy + 13, shadow_radius=1, shadow_strength=0.45)
    return img


def draw_menuicon():
    img = Image(210, 14)
    row1, row2 = icon_shapes_tools()

    def check(ox, oy):
        return polyline([(ox + 2.5, oy + 7.5), (ox + 5.5, oy + 10.5), (ox + 11.5, oy + 3.5)], 0.95)

    def cross(ox, oy):
        return union(segment(ox + 3.5, oy + 3.5, ox + 10.5, oy + 10.5, 0.85), segment(ox + 3.5, oy + 10.5, ox + 10.5, oy + 3.5, 0.85))

    # The transport glyphs drawn for a 19-pixel cell fill the 14-pixel icon.
    transport = transport_shapes(19, 0)

    def from_transport(k):
        return lambda ox, oy: (lambda x, y: transport[k](x - ox + 2.5, y - oy + 2.5))

    def volume_down(ox, oy):
        return union(speaker(ox - 0.5, oy - 0.5), box(ox + 8.5, oy + 6.3, ox + 13, oy + 7.7))

    def mute(ox, oy):
        return union(speaker(ox - 0.5, oy - 0.5), segment(ox + 9, oy + 5, ox + 12.5, oy + 8.5, 0.6),
                     segment(ox + 9, oy + 8.5, ox + 12.5, oy + 5, 0.6))

    def volume_up(ox, oy):
        return union(speaker(ox - 0.5, oy - 0.5), box(ox + 8.5, oy + 6.3, ox + 13, oy + 7.7), box(ox + 10.05, oy + 4.75, ox + 11.45, oy + 9.25))

    def power(ox, oy):
        return union(arc(ox + 7, oy + 7.5, 4.6, 1.4, -math.pi * 0.28, math.pi * 1.28 - 2 * math.pi + 2 * math.pi),
                     box(ox + 6.3, oy + 1.5, ox + 7.7, oy + 7))

    def scaled(make):
        return lambda ox, oy: make(ox - 0.5, oy - 0.5)

    cells = [check, cross] + [from_transport(k) for k in (2, 3, 0, 1, 4, 5)] + [
        volume_down, mute, volume_up, scaled(row1[1]), scaled(row2[3]), scaled(row2[8]), power]
    for i, make in enumerate(cells):
        ox = 14 * i
        glyph(img, make(ox, 0), 2, 12, shadow_radius=1, shadow_strength=0.5)
    return img


def draw_windowbutton():
    img = Image(130, 26)
    w = 1.3  # stroke

    def cell(i, row):
        return 13 * i, 13 * row

    shapes = {}
    ox, oy = cell(0, 0)
    shapes[(0, 0)] = box(ox + 3, oy + 8.5, ox + 10, oy + 10)
    ox, oy = cell(1, 0)
    shapes[(1, 0)] = union(outline(box(ox + 2.5, oy + 2.5, ox + 10.5, oy + 10.5), 1.2), box(ox + 2.5, oy + 2.5, ox + 10.5, oy + 4.2))
    ox, oy = cell(2, 0)
    shapes[(2, 0)] = union(segment(ox + 3.5, oy + 3.5, ox + 9.5, oy + 9.5, w / 2 + 0.1), segment(ox + 3.5, oy + 9.5, ox + 9.5, oy + 3.5, w / 2 + 0.1))

    def chevron(ox, oy, y, down, half=3.2, depth=2.6):
        if down:
            return polyline([(ox + 6.5 - half, oy + y), (ox + 6.5, oy + y + depth), (ox + 6.5 + half, oy + y)], 0.65)
        return polyline([(ox + 6.5 - half, oy + y + depth), (ox + 6.5, oy + y), (ox + 6.5 + half, oy + y + depth)], 0.65)
    ox, oy = cell(3, 0)
    shapes[(3, 0)] = union(chevron(ox, oy, 3, True), chevron(ox, oy, 7, True))
    ox, oy = cell(4, 0)
    shapes[(4, 0)] = union(chevron(ox, oy, 3.4, False), chevron(ox, oy, 7.4, False))
    ox, oy = cell(5, 0)
    flag_cloth = polygon([(ox + 4, oy + 2.5), (ox + 10.5, oy + 4.5), (ox + 4, oy + 6.8)])
    shapes[(5, 0)] = union(box(ox + 3, oy + 2, ox + 4.2, oy + 11), outline(flag_cloth, 1.1))
    ox, oy = cell(6, 0)
    head = circle(ox + 6.5, oy + 4.5, 2.6)
    shapes[(6, 0)] = union(head, polygon([(ox + 3.0, oy + 7.2), (ox + 10.0, oy + 7.2), (ox + 6.5, oy + 5.5)]),
                           box(ox + 6, oy + 7, ox + 7, oy + 11.5), box(ox + 3.0, oy + 6.6, ox + 10.0, oy + 7.8))
    ox, oy = cell(7, 0)
    # Topmost off: two stacked windows, both hollow; on: the front one solid.
    back = outline(box(ox + 1.5, oy + 1.5, ox + 8.5, oy + 7.5, 0.8), 1.1)
    front_box = box(ox + 4.5, oy + 4.5, ox + 11.5, oy + 11.5, 0.8)
    shapes[(7, 0)] = union(subtract(back, grow_box((ox + 4.5, oy + 4.5, ox + 11.5, oy + 11.5), 0.8, 1.0)),
                           outline(front_box, 1.1))
    ox, oy = cell(8, 0)
    back = outline(box(ox + 1.5, oy + 1.5, ox + 8.5, oy + 7.5, 0.8), 1.1)
    shapes[(8, 0)] = union(subtract(back, grow_box((ox + 4.5, oy + 4.5, ox + 11.5, oy + 11.5), 0.8, 1.0)),
                           box(ox + 4.5, oy + 4.5, ox + 11.5, oy + 11.5, 0.8))
    ox, oy = cell(9, 0)
    # Mini mode: a slim bar.
    shapes[(9, 0)] = union(outline(box(ox + 1.5, oy + 4.5, ox + 11.5, oy + 8.5, 1.0), 1.1), box(ox + 3, oy + 6, ox + 6.5, oy + 7))

    ox, oy = cell(0, 1)
    shapes[(0, 1)] = outline(circle(ox + 6.5, oy + 6.5, 4.0), 1.3)
    ox, oy = cell(1, 1)
    shapes[(1, 1)] = polygon([(ox + 2.5, oy + 4.5), (ox + 10.5, oy + 4.5), (ox + 6.5, oy + 9)])
    ox, oy = cell(2, 1)
    shapes[(2, 1)] = union(box(ox + 5.85, oy + 2.5, ox + 7.15, oy + 10.5), box(ox + 2.5, oy + 5.85, ox + 10.5, oy + 7.15))
    ox, oy = cell(3, 1)
    shapes[(3, 1)] = chevron(ox, oy, 4.7, False, 3.6, 3.0)
    ox, oy = cell(4, 1)
    shapes[(4, 1)] = chevron(ox, oy, 5.0, True, 3.6, 3.0)
    ox, oy = cell(5, 1)
    parts = []
    for k in range(3):
        y = oy + 3 + 3 * k
        parts += [box(ox + 2, y, ox + 3.5, y + 1.5), box(ox + 5, y + 0.2, ox + 11, y + 1.3)]
    shapes[(5, 1)] = union(*parts)
    ox, oy = cell(6, 1)
    shaft = polygon([(ox + 9, oy + 1.8), (ox + 11.2, oy + 4.0), (ox + 4.6, oy + 10.6), (ox + 2.4, oy + 8.4)])
    shapes[(6, 1)] = union(shaft, polygon([(ox + 2.0, oy + 9.2), (ox + 3.8, oy + 11.0), (ox + 1.4, oy + 11.6)]))
    ox, oy = cell(7, 1)
    shapes[(7, 1)] = polygon([(ox + 4.5, oy + 2.5), (ox + 9, oy + 6.5), (ox + 4.5, oy + 10.5)])
    ox, oy = cell(8, 1)
    shapes[(8, 1)] = polygon([(ox + 8.5, oy + 2.5), (ox + 4, oy + 6.5), (ox + 8.5, oy + 10.5)])
    ox, oy = cell(9, 1)
    shapes[(9, 1)] = union(*[circle(ox + 3 + 3.5 * k, oy + 6.5, 1.1) for k in range(3)])

    for (i, row), f in shapes.items():
        oy = 13 * row
        glyph(img, f, oy + 2, oy + 11, shadow_radius=1, shadow_strength=0.45)
    return img


# --- fonts -----------------------------------------------------------------------------------

FONT_TOP = (1.0, 1.0, 1.0)
FONT_BOTTOM = (0.84, 0.86, 0.90)


def bitmap(img, rows, ox, oy, top=FONT_TOP, bottom=FONT_BOTTOM):
    """Draws a glyph bitmap: '#' full, '+' two thirds, '-' one third, '.' nothing."""
    h = len(rows)
    for y, row in enumerate(rows):
        t = y / max(1, h - 1)
        colour = tuple(top[c] + (bottom[c] - top[c]) * t for c in range(3))
        for x, ch in enumerate(row):
            a = {"#": 1.0, "+": 0.66, "-": 0.33}.get(ch, 0.0)
            if a:
                img.over(ox + x, oy + y, *colour, a)


def draw_minifont():
    img = Image(40, 5)
    for d in range(10):
        bitmap(img, pixel_fonts.MINI_DIGITS[d], 4 * d, 0)
    return img


def draw_quadfont():
    img = Image(130, 16)
    for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
        bitmap(img, pixel_fonts.QUAD_UPPER[c], 5 * i, 0)
    for d in range(10):
        bitmap(img, pixel_fonts.QUAD_DIGITS[d], 5 * d, 5)
    for i, c in enumerate("abcdefghijklmnopqrstuvwxyz"):
        bitmap(img, pixel_fonts.QUAD_LOWER[c], 5 * i, 10)
    return img


def draw_timefont():
    img = Image(90, 14)
    for i, rows in enumerate(pixel_fonts.TIME_GLYPHS):
        bitmap(img, rows, 6 * i, 0)
    # Lower band: a slider knob (14 x 7) at x = 0 and a bar running on from it.
    track = box(15, 9.5, 89, 11.5, 1.0)
    draw(img, track, (1, 1, 1, 0.35))
    draw(img, box(15, 9.5, 89, 10.5, 0.5), (1, 1, 1, 0.25))
    knob = box(0.5, 7.5, 13.5, 13.5, 3.0)
    shadow(img, knob, 1, 0, 0, 0.5)
    draw(img, knob, vertical_gradient((1, 1, 1), (0.75, 0.78, 0.84), 7.5, 13.5))
    draw(img, box(4, 9.5, 10, 11.5, 1.0), (0.55, 0.58, 0.64, 0.8))
    return img


# --- busy animation and rating ---------------------------------------------------------------

def draw_packhint():
    img = Image(160, 40)
    bars = 12
    for frame in range(4):
        cx, cy = 40 * frame + 20, 20
        for k in range(bars):
            a = -math.pi / 2 + k * 2 * math.pi / bars
            # Three bright heads, a third of a turn apart; each frame moves them one bar on.
            age = (frame - k) % 4
            level = [1.0, 0.62, 0.40, 0.24][age]
            inner, outer = 8.5, 15.0
            bar = segment(cx + inner * math.cos(a), cy + inner * math.sin(a),
                          cx + outer * math.cos(a), cy + outer * math.sin(a), 1.9)
            shadow(img, bar, 1, 0, 1, 0.35 * level)
            draw(img, bar, (1, 1, 1, level))
    return img


def draw_rating():
    img = Image(30, 12)
    gold_top, gold_bottom = (1.0, 0.90, 0.45), (0.96, 0.66, 0.16)
    filled = star(5, 6.4, 5.3, 2.25)
    shadow(img, filled, 1, 0, 1, 0.5)
    draw(img, filled, vertical_gradient(gold_top, gold_bottom, 1, 11))
    hollow = star(15, 6.4, 5.3, 2.25)
    draw(img, outline(hollow, 1.1), (1, 1, 1, 0.55))
    small = star(25, 6.4, 3.2, 1.35)
    draw(img, small, (1, 1, 1, 0.45))
    return img


DRAWINGS = {
    "MAINCONTROL": draw_maincontrol,
    "MINICONTROL": draw_minicontrol,
    "ICONBUTTON": draw_iconbutton,
    "MINIFONT": draw_minifont,
    "QUADFONT": draw_quadfont,
    "TIMEFONT": draw_timefont,
    "HINTGLASS": draw_hintglass,
    "MENUGLASS": draw_menuglass,
    "MENUICON": draw_menuicon,
    "WINDOWGLASS": lambda: draw_windowglass(False),
    "WINDOWGLASSFOCUS": lambda: draw_windowglass(True),
    "WINDOWBUTTON": draw_windowbutton,
    "PACKHINT": draw_packhint,
    "RATING": draw_rating,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    encode_main(DRAWINGS, "--skin", os.path.join(here, "..", "..", "resources", "skin"))


if __name__ == "__main__":
    main()
