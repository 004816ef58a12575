#!/usr/bin/env python3
"""Draws the program's three icons for the freedesktop hicolor theme that the
installed program uses: PNG files at the theme's usual sizes, drawn for each
size by draw_icons.py (the same art as the embedded resources), and a scalable
SVG of each with the same shapes, gradients and soft shadows.

    tools/skin_art/hicolor_icons.py [--out packaging/icons/hicolor]

Writes <out>/<N>x<N>/apps/lyravox.png, <out>/<N>x<N>/mimetypes/lyravox-audio.png
and lyravox-playlist.png, and the same names under <out>/scalable/ as .svg.
Standard library only; the build installs the committed files and never runs this.
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_icons as art  # noqa: E402
from raster import png_bytes  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICONS = (("apps", "lyravox", art.draw_app), ("mimetypes", "lyravox-audio", art.draw_audio),
         ("mimetypes", "lyravox-playlist", art.draw_playlist))
S = 256  # the SVGs are laid out on the 256-pixel drawing


def colour(c):
    return "#%02x%02x%02x" % tuple(int(round(v * 255)) for v in c[:3])


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


class Svg:
    """Collects definitions and drawing elements; shapes are SVG element strings."""

    def __init__(self):
        self.defs, self.body, self.ids = [], [], 0

    def new_id(self, kind):
        self.ids += 1
        return "%s%d" % (kind, self.ids)

    def gradient(self, top, bottom, y0, y1, top_alpha=1.0, bottom_alpha=1.0):
        gid = self.new_id("g")
        self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
                         '<stop offset="0" stop-color="%s" stop-opacity="%s"/>'
                         '<stop offset="1" stop-color="%s" stop-opacity="%s"/></linearGradient>'
                         % (gid, num(y0), num(y1), colour(top), num(top_alpha), colour(bottom), num(bottom_alpha)))
        return "url(#%s)" % gid

    def clip(self, shapes):
        cid = self.new_id("c")
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, "".join(shapes)))
        return "url(#%s)" % cid

    def fill(self, shapes, paint, opacity=1.0, clip=None):
        attrs = ' fill="%s"' % paint
        if opacity < 1.0:
            attrs += ' opacity="%s"' % num(opacity)
        if clip:
            attrs += ' clip-path="%s"' % clip
        self.body.append("<g%s>%s</g>" % (attrs, "".join(shapes)))

    def shadow(self, shapes, size, strength, dy_ratio=1 / 48):
        """draw_icons.soft_shadow: three box blurs of radius size/64 are close to a
        Gaussian of 1.12 times that radius; moved down by size * dy_ratio."""
        fid = self.new_id("f")
        sigma = max(1, round(size / 64)) * 1.12
        self.defs.append('<filter id="%s" x="-0.2" y="-0.2" width="1.4" height="1.4">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, num(sigma)))
        dy = max(1, round(size * dy_ratio))
        self.body.append('<g filter="url(#%s)" opacity="%s"><g transform="translate(0 %s)" fill="#000">%s</g></g>'
                         % (fid, num(strength), num(dy), "".join(shapes)))

    def inner_outline(self, shapes, width, rgba):
        """raster.outline: the band of the given width just inside the shape."""
        stroke = ('<g fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s" stroke-linejoin="round">%s</g>'
                  % (colour(rgba), num(rgba[3]), num(2 * width), "".join(shapes)))
        self.body.append('<g clip-path="%s">%s</g>' % (self.clip(shapes), stroke))

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                '<defs>%s</defs>\n%s\n</svg>\n' % (S, S, S, S, "".join(self.defs), "\n".join(self.body)))


def rect(x0, y0, x1, y1, radius=0.0):
    r = ' rx="%s"' % num(radius) if radius else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s/>' % (num(x0), num(y0), num(x1 - x0), num(y1 - y0), r)


def circle(cx, cy, r):
    return '<circle cx="%s" cy="%s" r="%s"/>' % (num(cx), num(cy), num(r))


def ellipse(cx, cy, a, b, angle):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)"/>'
            % (num(cx), num(cy), num(a), num(b), num(math.degrees(angle)), num(cx), num(cy)))


def polygon(points):
    return '<polygon points="%s"/>' % " ".join("%s,%s" % (num(x), num(y)) for x, y in points)


def capsule(ax, ay, bx, by, r):
    return ('<path d="M%s %sL%s %s" fill="none" stroke="#000" stroke-width="%s" stroke-linecap="round"/>'
            % (num(ax), num(ay), num(bx), num(by), num(2 * r)))


def beamed_notes(ox, oy, scale):
    """draw_icons.beamed_notes."""
    heads = [(0.24, 0.80), (0.74, 0.70)]
    stem_w = 0.075
    parts, tops = [], []
    for hx, hy in heads:
        cx, cy = ox + hx * scale, oy + hy * scale
        parts.append(ellipse(cx, cy, 0.17 * scale, 0.125 * scale, -0.38))
        x1 = cx + 0.145 * scale
        top = oy + (hy - 0.62) * scale
        parts.append(rect(x1 - stem_w * scale, top, x1, cy - 0.02 * scale))
        tops.append((x1, top))
    (ax, ay), (bx, by) = tops
    beam = 0.16 * scale
    parts.append(polygon([(ax - stem_w * scale, ay), (bx, by), (bx, by + beam), (ax - stem_w * scale, ay + beam)]))
    return parts


def single_note(ox, oy, scale, paint):
    """draw_icons.single_note; the flag is two capsules, drawn as round-capped strokes."""
    cx, cy = ox + 0.38 * scale, oy + 0.78 * scale
    x1 = cx + 0.19 * scale
    solid = [ellipse(cx, cy, 0.22 * scale, 0.16 * scale, -0.38), rect(x1 - 0.1 * scale, oy + 0.08 * scale, x1, cy - 0.02 * scale)]
    flag = [capsule(x1 - 0.05 * scale, oy + 0.12 * scale, x1 + 0.26 * scale, oy + 0.36 * scale, 0.06 * scale),
            capsule(x1 + 0.26 * scale, oy + 0.36 * scale, x1 + 0.18 * scale, oy + 0.56 * scale, 0.05 * scale)]
    return solid, [f.replace('stroke="#000"', 'stroke="%s"' % paint) for f in flag]


def app_svg():
    svg, s = Svg(), S
    m = s * 0.06
    tile = [rect(m, m, s - m, s - m, s * 0.2)]
    svg.shadow(tile, s, 0.45)
    svg.fill(tile, svg.gradient(art.BLUE_TOP, art.BLUE_BOTTOM, m, s - m))
    # The sheen: white fading from 0.30 at the top to 0.04 half-way down.
    svg.fill([circle(s * 0.5, -s * 0.62, s * 1.08)], svg.gradient((1, 1, 1), (1, 1, 1), m, m + s * 0.5, 0.30, 0.04),
             clip=svg.clip(tile))
    svg.inner_outline(tile, max(1.0, s / 128), (1, 1, 1, 0.30))
    notes = beamed_notes(s * 0.15, s * 0.16, s * 0.50)
    svg.shadow(notes, s, 0.55)
    svg.fill(notes, svg.gradient(art.GLYPH_TOP, art.GLYPH_BOTTOM, s * 0.2, s * 0.6))
    for i, (x0, length, alpha) in enumerate([(0.58, 0.25, 0.95), (0.58, 0.17, 0.55), (0.58, 0.21, 0.55)]):
        y, h = s * (0.66 + 0.08 * i), max(1.6, s * 0.034)
        svg.fill([rect(s * x0, y - h / 2, s * (x0 + length), y + h / 2, h / 2)], "#ffffff", alpha)
    return svg.text()


def page(svg, s):
    l, r, t, b = s * 0.19, s * 0.81, s * 0.06, s * 0.94
    fold = s * 0.2
    sheet = [polygon([(l, t), (r - fold, t), (r, t + fold), (r, b), (l, b)])]
    corner = [polygon([(r - fold, t), (r - fold, t + fold), (r, t + fold)])]
    svg.shadow(sheet, s, 0.35)
    svg.fill(sheet, svg.gradient(art.PAGE_TOP, art.PAGE_BOTTOM, s * 0.06, s * 0.94))
    svg.inner_outline(sheet, max(1.0, s / 96), art.PAGE_EDGE + (0.9,))
    svg.fill(corner, svg.gradient((0.80, 0.84, 0.90), (0.93, 0.95, 0.98), s * 0.06, s * 0.26))
    svg.inner_outline(corner, max(1.0, s / 128), art.PAGE_EDGE + (0.8,))


def badge(svg, s, cx, cy, r):
    disc = [circle(cx, cy, r)]
    svg.shadow(disc, s, 0.35)
    svg.fill(disc, svg.gradient(art.BLUE_TOP, art.BLUE_BOTTOM, cy - r, cy + r))
    svg.fill([circle(cx, cy - r * 1.25, r * 1.3)], "#ffffff", 0.18, clip=svg.clip(disc))
    svg.inner_outline(disc, max(1.0, s / 128), (1, 1, 1, 0.35))
    paint = svg.gradient(art.GLYPH_TOP, art.GLYPH_BOTTOM, cy - r * 0.6, cy + r * 0.6)
    solid, flag = single_note(cx - r * 0.58, cy - r * 0.62, r * 1.2, paint)
    svg.fill(solid, paint)
    svg.body.append("<g>%s</g>" % "".join(flag))


def audio_svg():
    svg, s = Svg(), S
    page(svg, s)
    badge(svg, s, s * 0.5, s * 0.6, s * 0.23)
    return svg.text()


def playlist_svg():
    svg, s = Svg(), S
    page(svg, s)
    h = max(1.6, s * 0.045)
    for i, length in enumerate([0.40, 0.32, 0.40, 0.18]):
        y = s * (0.34 + 0.135 * i)
        svg.fill([circle(s * 0.31, y, h * 0.75)], colour(art.INK))
        svg.fill([rect(s * 0.38, y - h / 2, s * (0.38 + length), y + h / 2, h / 2)], colour(art.INK), 0.85)
    badge(svg, s, s * 0.66, s * 0.74, s * 0.17)
    return svg.text()


SVGS = {"lyravox": app_svg, "lyravox-audio": audio_svg, "lyravox-playlist": playlist_svg}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "packaging", "icons", "hicolor"))
    args = ap.parse_args()
    for context, name, make in ICONS:
        for size in SIZES:
            img = make(size)
            write(os.path.join(args.out, "%dx%d" % (size, size), context, name + ".png"),
                  png_bytes(img.w, img.h, img.to_rgba8()))
        write(os.path.join(args.out, "scalable", context, name + ".svg"), SVGS[name]().encode())
        print(name, "->", os.path.relpath(args.out))


if __name__ == "__main__":
    main()
