#!/usr/bin/env python3
"""Draws the overlay's sprites (coin, star, round shapes, backdrop) into assets/textures/.

Plain Python, no image library: each sprite is a function of the pixel centre, supersampled 4x4
for smooth edges, written as an RGBA PNG. Run it again after changing a shape:

    python3 scripts/make-ui-textures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")
SS = 4  # supersamples per axis


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(name, width, height, shade):
    """shade(u, v) -> (r, g, b, a) in 0..1, u and v in 0..1 from the top left; premultiplied mix."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    u = (x + (sx + 0.5) / SS) / width
                    v = (y + (sy + 0.5) / SS) / height
                    r, g, b, a = shade(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a > 0:
                col = [acc[i] / acc[3] for i in range(3)]
            else:
                col = [1.0, 1.0, 1.0]
            row += [round(255 * max(0.0, min(1.0, c))) for c in col] + [round(255 * a)]
        rows.append(row)
    write_png(os.path.join(OUT, name), width, height, rows)


def hexcol(h, a=1.0):
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


def mix(c1, c2, t):
    return tuple(c1[i] * (1 - t) + c2[i] * t for i in range(4))


def star_distance(x, y, points=5, outer=1.0, inner=0.45):
    """Positive inside a star centred at 0 (pointing up), in the same units as x, y (rough)."""
    angle = math.atan2(x, y)  # 0 at the top
    r = math.hypot(x, y)
    sector = 2 * math.pi / points
    a = (angle % sector) - sector / 2
    # The star's edge between the tip (angle 0 in the sector frame: at +-sector/2 here) and the notch.
    t = abs(a) / (sector / 2)  # 0 at the notch, 1 at a tip
    # Edge radius along a straight line from notch to tip.
    notch = (inner * math.cos(0), inner * math.sin(0))
    tip_ang = sector / 2
    tip = (outer * math.cos(tip_ang), outer * math.sin(tip_ang))
    # Intersect the ray at angle |a| with the segment notch-tip.
    dx, dy = math.cos(abs(a)), math.sin(abs(a))
    ex, ey = tip[0] - notch[0], tip[1] - notch[1]
    det = dx * (-ey) - dy * (-ex)
    s = (notch[0] * (-ey) - notch[1] * (-ex)) / det if det else outer
    del t
    return s - r


def coin(u, v):
    x, y = u * 2 - 1, v * 2 - 1
    r = math.hypot(x, y)
    if r > 0.96:
        return (0, 0, 0, 0)
    rim = hexcol("C97A12")
    face = hexcol("FFC933")
    deep = hexcol("F2A81D")
    if r > 0.84:
        col = rim
    elif r > 0.70:
        col = mix(face, hexcol("FFE27A"), max(0.0, -(x + y) * 0.5))
    else:
        col = deep
        if star_distance(x / 0.55, -y / 0.55, inner=0.5) > 0:
            col = mix(face, hexcol("FFF3B0"), max(0.0, -(x + y) * 0.4))
    # A soft shine on the upper left.
    shine = math.hypot(x + 0.35, y + 0.4)
    if shine < 0.22 and r < 0.84:
        col = mix(col, (1, 1, 1, 1), 0.55 * (1 - shine / 0.22))
    return col


def star(u, v):
    x, y = u * 2 - 1, -(v * 2 - 1) + 0.06
    d = star_distance(x / 0.98, y / 0.98, inner=0.48)
    if d < 0:
        return (0, 0, 0, 0)
    if d < 0.09:
        return hexcol("D9770F")
    col = mix(hexcol("FFE45C"), hexcol("FFB31A"), max(0.0, min(1.0, 0.5 - y * 0.6)))
    return col


def rounded(width, height, radius, depth=0.16):
    """A white rounded rectangle of `width` x `height` with corners of `radius` (all in pixels of
    the sprite), tinted by the Image colour. Draw it at the sprite's aspect ratio so that the
    corners stay round. A lighter top and darker bottom give buttons depth under any tint."""

    def shade(u, v):
        x, y = abs(u - 0.5) * width, abs(v - 0.5) * height
        cx, cy = max(x - (width / 2 - radius), 0.0), max(y - (height / 2 - radius), 0.0)
        if math.hypot(cx, cy) > radius:
            return (0, 0, 0, 0)
        s = 1.0 - depth * max(0.0, v - 0.5) * 2
        return (s, s, s, 1)

    return shade


def cube(u, v):
    """An isometric voxel: three faces of one cube in the game's brick orange."""
    x, y = (u - 0.5) * 2, (0.5 - v) * 2  # y up
    s = 0.92
    h = s * 0.5  # half the height of the top rhombus
    top = abs(x) / s + abs(y - s * 0.5) / h <= 1.0
    if top:
        return hexcol("FFB74D")
    # Side faces: between the rhombus's lower edges and the same edges moved down by s.
    if -s <= x <= 0:
        upper = s * 0.5 - h * (1 + x / s)  # lower-left edge of the top face
        if upper - s <= y <= upper:
            return hexcol("F57C00")
    if 0 <= x <= s:
        upper = s * 0.5 - h * (1 - x / s)
        if upper - s <= y <= upper:
            return hexcol("BF5B00")
    return (0, 0, 0, 0)


def circle(u, v):
    x, y = u * 2 - 1, v * 2 - 1
    return (1, 1, 1, 1) if math.hypot(x, y) <= 0.98 else (0, 0, 0, 0)


def backdrop(u, v):
    top, bottom = hexcol("4FC3F7"), hexcol("7E57C2")
    col = mix(top, bottom, v)
    # Faint diagonal stripes, the playful touch of a casual game's loading screen.
    stripe = (u * 3 + v * 6) % 1.0
    if stripe < 0.5:
        col = mix(col, (1, 1, 1, 1), 0.06)
    return col


def main():
    os.makedirs(OUT, exist_ok=True)
    render("coin.png", 96, 96, coin)
    render("star.png", 96, 96, star)
    # Drawn at the aspect ratio of the overlay element that uses each one.
    render("panel.png", 110, 100, rounded(110, 100, 10, depth=0.0))
    render("button.png", 150, 48, rounded(150, 48, 24))
    render("pill.png", 95, 32, rounded(95, 32, 16, depth=0.0))
    render("barframe.png", 180, 22, rounded(180, 22, 11, depth=0.0))
    render("cube.png", 96, 96, cube)
    render("circle.png", 64, 64, circle)
    render("backdrop.png", 64, 128, backdrop)


if __name__ == "__main__":
    main()
