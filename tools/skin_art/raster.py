"""A small antialiased rasteriser for the skin artwork (standard library only).

Shapes are signed distance functions in pixel units (negative inside); a pixel's
coverage is clamp(0.5 - d) at its centre, which renders straight edges with box
filtering and keeps shapes placed on pixel boundaries crisp. Images hold
premultiplied floating-point RGBA and are composed with "over".
"""

import argparse
import math
import os
import struct
import subprocess
import tempfile
import zlib


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


# --- signed distance functions --------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    """Rectangle from (x0, y0) to (x1, y1) in pixel-edge coordinates, rounded corners."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return f


def segment(ax, ay, bx, by, r):
    """A capsule: the segment a-b thickened by r on each side."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / length2)
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return f


def polyline(points, r):
    parts = [segment(*points[i], *points[i + 1], r) for i in range(len(points) - 1)]
    return union(*parts)


def polygon(points):
    """Exact distance to a simple polygon (vertices in order)."""
    n = len(points)

    def f(x, y):
        d = (x - points[0][0]) ** 2 + (y - points[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = points[i]
            vjx, vjy = points[j]
            ex, ey = vjx - vix, vjy - viy
            wx, wy = x - vix, y - viy
            t = clamp((wx * ex + wy * ey) / ((ex * ex + ey * ey) or 1e-9))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= viy
            c2 = y < vjy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
            j = i
        return s * math.sqrt(d)
    return f


def star(cx, cy, r_outer, r_inner, points=5, rotation=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_outer if i % 2 == 0 else r_inner
        a = rotation + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def arc(cx, cy, r, width, a0, a1):
    """A ring segment of the given stroke width from angle a0 to a1 (radians in
    screen coordinates, so growing angles turn clockwise), with round ends."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]
    span = (a1 - a0) % (2 * math.pi)

    def f(x, y):
        a = math.atan2(y - cy, x - cx)
        rel = (a - a0) % (2 * math.pi)
        if rel <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def intersect(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def outline(f, width):
    """The band of the given width just inside the shape's edge."""
    return lambda x, y: abs(f(x, y) + width / 2) - width / 2


def offset(f, dx, dy):
    return lambda x, y: f(x - dx, y - dy)


def grow(f, r):
    return lambda x, y: f(x, y) - r


# --- images ---------------------------------------------------------------------------

class Image:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied r, g, b, a

    def over(self, x, y, r, g, b, a):
        """Composes a straight colour with alpha a over pixel (x, y)."""
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        k = 1.0 - a
        p[0] = r * a + p[0] * k
        p[1] = g * a + p[1] * k
        p[2] = b * a + p[2] * k
        p[3] = a + p[3] * k

    def paste(self, other, dx, dy):
        for y in range(other.h):
            for x in range(other.w):
                q = other.px[y * other.w + x]
                if q[3] <= 0:
                    continue
                tx, ty = x + dx, y + dy
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    p = self.px[ty * self.w + tx]
                    k = 1.0 - q[3]
                    for c in range(4):
                        p[c] = q[c] + p[c] * k

    def to_rgba8(self):
        """Straight 8-bit RGBA rows."""
        out = bytearray()
        for p in self.px:
            a = clamp(p[3])
            if a <= 0.0:
                out += b"\0\0\0\0"
                continue
            out += bytes(int(round(clamp(p[c] / a) * 255)) for c in range(3)) + bytes([int(round(a * 255))])
        return bytes(out)


def coverage(f, w, h, bounds=None):
    """A w x h mask of the shape's coverage."""
    x0, y0, x1, y1 = bounds or (0, 0, w, h)
    mask = [0.0] * (w * h)
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            mask[y * w + x] = clamp(0.5 - f(x + 0.5, y + 0.5))
    return mask


def blur(mask, w, h, radius, passes=3):
    """Repeated box blur (close to a Gaussian) of a mask; radius in pixels."""
    if radius <= 0:
        return mask[:]
    r = radius
    m = mask[:]
    for _ in range(passes):
        tmp = [0.0] * (w * h)
        for y in range(h):
            for x in range(w):
                s = 0.0
                for k in range(-r, r + 1):
                    xx = x + k
                    if 0 <= xx < w:
                        s += m[y * w + xx]
                tmp[y * w + x] = s / (2 * r + 1)
        out = [0.0] * (w * h)
        for y in range(h):
            for x in range(w):
                s = 0.0
                for k in range(-r, r + 1):
                    yy = y + k
                    if 0 <= yy < h:
                        s += tmp[yy * w + x]
                out[y * w + x] = s / (2 * r + 1)
        m = out
    return m


def fill(img, mask, colour, ox=0, oy=0, opacity=1.0):
    """Composes colour (r, g, b in 0..1, or a function of x, y giving (r, g, b, a))
    through the mask, shifted by (ox, oy)."""
    w, h = img.w, img.h
    for y in range(h):
        for x in range(w):
            sx, sy = x - ox, y - oy
            if not (0 <= sx < w and 0 <= sy < h):
                continue
            m = mask[sy * w + sx]
            if m <= 0:
                continue
            if callable(colour):
                r, g, b, a = colour(x + 0.5, y + 0.5)
            else:
                r, g, b = colour[:3]
                a = colour[3] if len(colour) > 3 else 1.0
            img.over(x, y, r, g, b, a * m * opacity)


def draw(img, f, colour, opacity=1.0):
    fill(img, coverage(f, img.w, img.h), colour, opacity=opacity)


def shadow(img, f, radius=1, dx=0, dy=1, strength=0.5, colour=(0, 0, 0)):
    m = blur(coverage(f, img.w, img.h), img.w, img.h, radius)
    fill(img, m, colour, dx, dy, strength)


def vertical_gradient(top, bottom, y0, y1, alpha=1.0):
    """(r, g, b) colours from y0 to y1."""
    def colour(x, y):
        t = clamp((y - y0) / ((y1 - y0) or 1))
        return tuple(top[c] + (bottom[c] - top[c]) * t for c in range(3)) + (alpha,)
    return colour


def grey(v, a=1.0):
    return (v / 255.0, v / 255.0, v / 255.0, a)


def rgb(hex_colour, a=1.0):
    return (((hex_colour >> 16) & 255) / 255.0, ((hex_colour >> 8) & 255) / 255.0, (hex_colour & 255) / 255.0, a)


# --- PNG --------------------------------------------------------------------------------

def png_bytes(w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# --- writing the resources --------------------------------------------------------------

def encode_main(drawings, out_flag, default_out):
    """The command line of the drawing scripts: draws the pictures of drawings (name ->
    function returning an Image; the names given, else all), writes each as a PNG and has
    `lyravox-cli rle encode` turn it into <out>/<name>.rle, so the committed files come
    from the program's own encoder."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True, help="lyravox-cli, whose rle encoder writes the files")
    ap.add_argument(out_flag, dest="out", metavar=out_flag.lstrip("-").upper(), default=default_out)
    ap.add_argument("--png", help="keep the drawn PNG files in this folder")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    width = max(len(name) for name in drawings) + 1
    with tempfile.TemporaryDirectory() as tmp:
        png_dir = args.png or tmp
        os.makedirs(png_dir, exist_ok=True)
        for name, make in drawings.items():
            if args.names and name not in args.names:
                continue
            img = make()
            png = os.path.join(png_dir, name.lower() + ".png")
            with open(png, "wb") as f:
                f.write(png_bytes(img.w, img.h, img.to_rgba8()))
            rle = os.path.join(args.out, name.lower() + ".rle")
            subprocess.run([args.cli, "rle", "encode", png, rle], check=True, stdout=subprocess.DEVNULL)
            print("%-*s %3d x %-3d -> %s" % (width, name, img.w, img.h, os.path.relpath(rle)))
