"""Flat pictures of the sample disc's world: the objects, shapes and creatures, drawn as filled polygons, circles
and rectangles into RGB pixels, and written as PNG (zlib, no time stamp) for ffmpeg to encode."""
import math
import struct
import zlib


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def span(self, y, x0, x1, colour):
        x0, x1 = max(0, int(math.ceil(x0))), min(self.width - 1, int(math.floor(x1)))
        if 0 <= y < self.height and x0 <= x1:
            start = (y * self.width + x0) * 3
            self.pixels[start:start + (x1 - x0 + 1) * 3] = bytes(colour) * (x1 - x0 + 1)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            self.span(y, x0, x1 - 1, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            t = (y + 0.5 - cy) / ry
            if abs(t) <= 1:
                half = rx * math.sqrt(1 - t * t)
                self.span(y, cx - half, cx + half, colour)

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx, cy, r, r, colour)

    def polygon(self, points, colour):
        """Even-odd scanline fill."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                self.span(y, a, b, colour)

    def line(self, xa, ya, xb, yb, thickness, colour):
        dx, dy = xb - xa, yb - ya
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * thickness / 2, dx / length * thickness / 2
        self.polygon([(xa + nx, ya + ny), (xb + nx, yb + ny), (xb - nx, yb - ny), (xa - nx, ya - ny)], colour)

    def pixelated(self, block):
        """A copy seen through square blocks of `block` pixels (each the colour of its centre)."""
        out = Canvas(self.width, self.height, (0, 0, 0))
        for y in range(self.height):
            sy = min(self.height - 1, y // block * block + block // 2)
            row = self.pixels[sy * self.width * 3:(sy + 1) * self.width * 3]
            line = bytearray()
            for x0 in range(0, self.width, block):
                sx = min(self.width - 1, x0 + block // 2)
                line += row[sx * 3:sx * 3 + 3] * min(block, self.width - x0)
            out.pixels[y * self.width * 3:(y + 1) * self.width * 3] = line
        return out

    def png(self):
        raw = b''.join(b'\x00' + bytes(self.pixels[y * self.width * 3:(y + 1) * self.width * 3])
                       for y in range(self.height))

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def regular(cx, cy, r, sides, turn=-math.pi / 2):
    return [(cx + r * math.cos(turn + 2 * math.pi * i / sides), cy + r * math.sin(turn + 2 * math.pi * i / sides))
            for i in range(sides)]


def shape(canvas, cx, cy, r, sides, colour):
    canvas.polygon(regular(cx, cy, r, sides), colour)


def object_(canvas, key, cx, cy, s, colour):
    """One of the world's objects, about 2s across, centred on (cx, cy)."""
    c, P = canvas, lambda pts: c.polygon([(cx + x * s, cy + y * s) for x, y in pts], colour)
    if key == 'Lantern':
        c.rect(cx - 0.5 * s, cy - 0.6 * s, cx + 0.5 * s, cy + 0.8 * s, colour)
        P([(-0.7, -0.6), (0.7, -0.6), (0, -1.0)])
        c.ellipse(cx, cy - 1.05 * s, 0.2 * s, 0.15 * s, colour)
        c.rect(cx - 0.7 * s, cy + 0.8 * s, cx + 0.7 * s, cy + 1.0 * s, colour)
    elif key == 'Key':
        c.circle(cx - 0.6 * s, cy, 0.45 * s, colour)
        c.rect(cx - 0.3 * s, cy - 0.12 * s, cx + 1.0 * s, cy + 0.12 * s, colour)
        c.rect(cx + 0.6 * s, cy, cx + 0.75 * s, cy + 0.4 * s, colour)
        c.rect(cx + 0.85 * s, cy, cx + 1.0 * s, cy + 0.3 * s, colour)
    elif key == 'Bell':
        P([(-0.4, -0.7), (0.4, -0.7), (0.6, 0.3), (0.9, 0.7), (-0.9, 0.7), (-0.6, 0.3)])
        c.circle(cx, cy - 0.7 * s, 0.4 * s, colour)
        c.circle(cx, cy + 0.85 * s, 0.2 * s, colour)
    elif key == 'Cup':
        P([(-0.7, -0.6), (0.5, -0.6), (0.4, 0.6), (-0.6, 0.6)])
        c.ellipse(cx + 0.65 * s, cy - 0.05 * s, 0.35 * s, 0.35 * s, colour)
        c.rect(cx - 0.9 * s, cy + 0.6 * s, cx + 0.7 * s, cy + 0.75 * s, colour)
    elif key == 'Boot':
        P([(-0.5, -1.0), (0.1, -1.0), (0.1, 0.2), (0.9, 0.4), (0.9, 0.9), (-0.5, 0.9)])
    elif key == 'Umbrella':
        P([(-1.0, 0.0)] + [(math.cos(math.pi + a * math.pi / 12), math.sin(math.pi + a * math.pi / 12) * 0.8)
                           for a in range(13)])
        c.rect(cx - 0.06 * s, cy, cx + 0.06 * s, cy + 0.9 * s, colour)
        c.rect(cx - 0.3 * s, cy + 0.8 * s, cx + 0.06 * s, cy + 0.95 * s, colour)
    elif key == 'Anchor':
        c.rect(cx - 0.1 * s, cy - 0.8 * s, cx + 0.1 * s, cy + 0.8 * s, colour)
        c.rect(cx - 0.5 * s, cy - 0.55 * s, cx + 0.5 * s, cy - 0.4 * s, colour)
        c.circle(cx, cy - 0.9 * s, 0.18 * s, colour)
        P([(-0.9, 0.3), (-0.7, 0.3), (0, 0.85), (0.7, 0.3), (0.9, 0.3), (0, 1.05)])
    elif key == 'Star':
        P([(math.cos(-math.pi / 2 + i * math.pi / 5) * (1.0 if i % 2 == 0 else 0.42),
            math.sin(-math.pi / 2 + i * math.pi / 5) * (1.0 if i % 2 == 0 else 0.42)) for i in range(10)])
    elif key == 'Mushroom':
        c.ellipse(cx, cy - 0.2 * s, 1.0 * s, 0.6 * s, colour)
        c.rect(cx - 0.3 * s, cy - 0.2 * s, cx + 0.3 * s, cy + 0.9 * s, colour)
    elif key == 'Feather':
        P([(0.0, -1.0), (0.35, -0.4), (0.3, 0.4), (0.0, 0.8), (-0.3, 0.4), (-0.35, -0.4)])
        c.line(cx, cy + 0.6 * s, cx - 0.15 * s, cy + 1.05 * s, 0.08 * s, colour)
    elif key == 'Crown':
        P([(-0.9, 0.6), (-0.9, -0.5), (-0.45, 0.0), (0.0, -0.7), (0.45, 0.0), (0.9, -0.5), (0.9, 0.6)])
    elif key == 'Hourglass':
        c.rect(cx - 0.7 * s, cy - 1.0 * s, cx + 0.7 * s, cy - 0.85 * s, colour)
        c.rect(cx - 0.7 * s, cy + 0.85 * s, cx + 0.7 * s, cy + 1.0 * s, colour)
        P([(-0.55, -0.85), (0.55, -0.85), (0.08, 0.0), (0.55, 0.85), (-0.55, 0.85), (-0.08, 0.0)])
    elif key == 'Kite':
        P([(0.0, -1.0), (0.6, -0.2), (0.0, 0.6), (-0.6, -0.2)])
        c.line(cx, cy + 0.6 * s, cx + 0.3 * s, cy + 1.0 * s, 0.06 * s, colour)
    elif key == 'Fish':
        c.ellipse(cx - 0.15 * s, cy, 0.7 * s, 0.4 * s, colour)
        P([(0.45, 0.0), (1.0, -0.45), (1.0, 0.45)])
    elif key == 'Teapot':
        c.ellipse(cx, cy + 0.1 * s, 0.65 * s, 0.55 * s, colour)
        c.circle(cx, cy - 0.55 * s, 0.15 * s, colour)
        P([(0.5, 0.0), (1.0, -0.45), (1.05, -0.35), (0.6, 0.3)])
        c.ellipse(cx - 0.75 * s, cy + 0.05 * s, 0.25 * s, 0.3 * s, colour)
    elif key == 'Drum':
        c.rect(cx - 0.8 * s, cy - 0.5 * s, cx + 0.8 * s, cy + 0.6 * s, colour)
        c.ellipse(cx, cy - 0.5 * s, 0.8 * s, 0.22 * s, colour)
        c.line(cx - 0.2 * s, cy - 0.7 * s, cx - 0.9 * s, cy - 1.1 * s, 0.08 * s, colour)
        c.line(cx + 0.2 * s, cy - 0.7 * s, cx + 0.9 * s, cy - 1.1 * s, 0.08 * s, colour)
    else:
        raise KeyError(key)


def shade(colour, factor):
    return tuple(max(0, min(255, int(v * factor))) for v in colour)


def creature(canvas, cx, cy, s, colour, legs):
    """A round creature of its colour with its number of legs (spread under the body) and two eyes."""
    dark = shade(colour, 0.55) if sum(colour) > 150 else (200, 200, 210)
    for i in range(legs):
        x = cx + (i - (legs - 1) / 2) * (1.5 * s / max(1, legs - 1) if legs > 1 else 0)
        canvas.line(x, cy + 0.4 * s, x + (x - cx) * 0.25, cy + 1.2 * s, 0.12 * s, dark)
    canvas.ellipse(cx, cy, 0.95 * s, 0.75 * s, colour)
    for side in (-1, 1):
        canvas.circle(cx + side * 0.35 * s, cy - 0.2 * s, 0.2 * s, (255, 255, 255))
        canvas.circle(cx + side * 0.35 * s, cy - 0.15 * s, 0.09 * s, (10, 10, 10))
