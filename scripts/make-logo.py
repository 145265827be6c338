#!/usr/bin/env python3
"""Draws the maker's logo (resources/logo/FenwarLogo.png) with nothing but the standard library.

A pearl ring around a slanted "F" built from three rounded strokes, on a transparent ground,
4x4 supersampled. Run again only when the design changes; the PNG is checked in."""
import math
import os
import struct
import zlib

WIDTH, HEIGHT, SAMPLES = 96, 84, 4


def segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def coverage(x, y):
    """Returns (alpha, shade) of the design at a point in logo pixels."""
    cx, cy = WIDTH / 2, HEIGHT / 2
    radius = math.hypot(x - cx, y - cy)
    ring = abs(radius - 36.0) <= 3.2
    # The F leans 12 degrees like the brand lettering.
    lean = math.tan(math.radians(12.0))
    sx = x + (y - cy) * lean
    strokes = [(38, 20, 38, 64), (38, 20, 62, 20), (38, 41, 56, 41)]
    letter = min(segment_distance(sx, y, *s) for s in strokes) <= 4.6
    if letter:
        return 1.0, 1.0
    if ring:
        # Brushed look: brightness rises toward the top-left.
        angle = math.atan2(y - cy, x - cx)
        return 1.0, 0.78 + 0.22 * math.cos(angle + 2.3)
    return 0.0, 0.0


def render():
    rows = []
    for py in range(HEIGHT):
        row = bytearray([0])
        for px in range(WIDTH):
            alpha = shade = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    a, s = coverage(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    alpha += a
                    shade += a * s
            n = SAMPLES * SAMPLES
            a = alpha / n
            s = shade / alpha if alpha > 0 else 0.0
            # Pearl (EE EE F1) shaded toward lilac (D8 CC FF).
            r = int(round(0xD8 + (0xEE - 0xD8) * s))
            g = int(round(0xCC + (0xEE - 0xCC) * s))
            b = int(round(0xFF + (0xF1 - 0xFF) * s))
            row += bytes([r, g, b, int(round(a * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "resources", "logo", "FenwarLogo.png")
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
