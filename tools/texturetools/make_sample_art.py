#!/usr/bin/env python3
"""Makes the sample disc's art: palette files in several GX formats, a JPEG picture and the texture index.

    tools/texturetools/make_sample_art.py BUILD_DIR DISC_DIR

Pictures are drawn here as raw RGBA (the save banner's come from art/*.ppm); korvan_tpl and korvan_texidx (from
BUILD_DIR) and Debian's cjpeg write them.
"""
import math
import os
import subprocess
import sys
import tempfile


def picture(width, height, pixel):
    return bytes(c for y in range(height) for x in range(width) for c in pixel(x, y))


def checker(x, y):
    on = (x // 8 + y // 8) % 2
    return (230, 200, 40, 255) if on else (40, 60, 170, 255)


def sky(x, y):
    return (60 + y, 120 + y, 255 - y // 2, 255)


def glow(x, y):
    d = math.hypot(x - 15.5, y - 15.5) / 16
    level = max(0, 255 - int(d * 255))
    return (level, level, level, level)


def stripes(x, y):
    return [(255, 64, 64, 255), (64, 255, 64, 255), (64, 64, 255, 255), (255, 255, 255, 128)][(x + y) // 4 % 4]


def frames(x, y):
    # A 2 x 2 flip-book of digits-like blocks: one colour per cell with a bright border.
    cell = (x // 32) + 2 * (y // 32)
    border = x % 32 in (0, 31) or y % 32 in (0, 31)
    colours = [(200, 40, 40, 255), (40, 200, 40, 255), (40, 40, 200, 255), (200, 200, 40, 255)]
    return (255, 255, 255, 255) if border else colours[cell]


def moon(x, y):
    d = math.hypot(x - 48, y - 40)
    shade = 230 - int(d * 2) if d < 36 else 20 + y // 4
    return (max(0, shade), max(0, shade), max(0, min(255, shade + 10)))


def ppm_as_raw(path, work):
    """A binary PPM (P6, 8 bits a channel) as an opaque RAW:WxH:FILE source."""
    with open(path, 'rb') as source:
        data = source.read()
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(int(data[start:at]))
    width, height = fields[0], fields[1]
    rgb = data[at + 1:at + 1 + width * height * 3]
    out = os.path.join(work, os.path.basename(path) + '.rgba')
    with open(out, 'wb') as target:
        target.write(b''.join(rgb[i:i + 3] + b'\xff' for i in range(0, len(rgb), 3)))
    return 'RAW:%dx%d:%s' % (width, height, out)


def main():
    build, disc = sys.argv[1], sys.argv[2]
    art = os.path.join(disc, 'data', 'art')
    os.makedirs(os.path.join(art, 'ui'), exist_ok=True)
    tpl = os.path.join(build, 'tools', 'texturetools', 'korvan_tpl')
    idx = os.path.join(build, 'tools', 'texturetools', 'korvan_texidx')
    with tempfile.TemporaryDirectory() as work:
        def raw(name, width, height, pixel):
            path = os.path.join(work, name)
            with open(path, 'wb') as out:
                out.write(picture(width, height, pixel))
            return 'RAW:%dx%d:%s' % (width, height, path)

        subprocess.check_call([tpl, os.path.join(art, 'ui', 'pack.tpl'),
                               'RGBA8:' + raw('checker', 64, 64, checker),
                               'IA8:' + raw('glow', 32, 32, glow),
                               'C8/RGB5A3:' + raw('stripes', 32, 32, stripes),
                               'RGB565:' + raw('frames', 64, 64, frames)])
        subprocess.check_call([tpl, os.path.join(art, 'sky.tpl'), 'CMPR@2:' + raw('sky', 64, 64, sky)])
        pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'art')
        for name in ('banner', 'icon'):
            subprocess.check_call([tpl, os.path.join(art, 'Wii_SaveContent_%s.tpl' % name),
                                   'RGB5A3:' + ppm_as_raw(os.path.join(pictures, name + '.ppm'), work)])
        ppm = os.path.join(work, 'moon.ppm')
        with open(ppm, 'wb') as out:
            out.write(b'P6\n96 80\n255\n' + picture(96, 80, moon))
        with open(os.path.join(art, 'moon.jpg'), 'wb') as out:
            subprocess.check_call(['cjpeg', '-quality', '90', ppm], stdout=out)
    subprocess.check_call([idx, os.path.join(art, 'textures.idx'),
                           'ui/checker=ui/pack:0', 'ui/glow=ui/pack:1', 'ui/stripes=ui/pack:2',
                           'ui/frames=ui/pack:3', 'sky=sky:0'])


if __name__ == '__main__':
    main()
