#!/usr/bin/env python3
"""Makes the sample disc's art: palette files in several GX formats, JPEG pictures, the texture index, the boot
screens (the strap screen of each language and the logo), the GUI's pointer, the Home menu's files and the static
models.

    tools/texturetools/make_sample_art.py BUILD_DIR DISC_DIR

Pictures are drawn here as raw RGBA (the save banner's come from art/*.ppm, the Spanish banner's from the same
with the moon a crescent); korvan_tpl and korvan_texidx (from
BUILD_DIR) and Debian's cjpeg write them. korvan_rvm (from BUILD_DIR) writes the models from
tools/modeltools/art/*.obj: the crate in the portable layout (vertex format ColorLighted3D) and the console-native
one, the floor native with its materials by name; korvan_colmesh writes the floor's collision mesh from the
same OBJ file (art/col/floor.kcm).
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


def pointer(x, y):
    """The GUI's pointer: a white arrow with a dark rim, its tip at the top-left corner, transparent around."""
    inside = x <= y and x + y // 2 < 24 and y < 28
    rim = inside and not (x + 2 <= y and x + y // 2 < 21 and y < 25 and x >= 1)
    if rim:
        return (20, 24, 40, 255)
    if inside:
        return (250, 250, 250, 255)
    return (0, 0, 0, 0)


def moon(x, y):
    d = math.hypot(x - 48, y - 40)
    shade = 230 - int(d * 2) if d < 36 else 20 + y // 4
    return (max(0, shade), max(0, shade), max(0, min(255, shade + 10)))


# The strap screen's languages: the suffix of each picture and its accent colour.
STRAP_LANGUAGES = [('English', (70, 120, 230)), ('German', (220, 170, 40)), ('French', (60, 170, 110)),
                   ('Spanish', (220, 80, 60)), ('Italian', (150, 90, 200))]
STRAP_WIDTH, STRAP_HEIGHT = 320, 224


def strap(accent, index):
    """A dark card with a framed panel; the language's accent on the frame and index + 1 dots below it."""
    def pixel(x, y):
        inside = 40 <= x < STRAP_WIDTH - 40 and 36 <= y < 150
        frame = inside and not (46 <= x < STRAP_WIDTH - 46 and 42 <= y < 144)
        dot_row = 176 <= y < 192
        dot = dot_row and any(abs(x - (STRAP_WIDTH // 2 + (i - index / 2) * 28)) < 8 for i in range(index + 1))
        if frame or dot:
            return accent
        if inside:
            # A remote's outline inside the panel: a rounded bar and its button.
            bar = 136 <= x < 184 and 56 <= y < 132
            button = (x - 160) ** 2 + (y - 74) ** 2 < 36
            return (250, 250, 250) if button else ((200, 205, 215) if bar else (235, 238, 244))
        return (24, 28, 44)
    return pixel


def logo(x, y):
    """A crescent moon over the publisher's bar on black."""
    outer = math.hypot(x - 64, y - 40) < 28
    inner = math.hypot(x - 76, y - 32) < 24
    if outer and not inner:
        return (240, 226, 170)
    if 20 <= x < 108 and 80 <= y < 88:
        return (200, 60, 60)
    return (0, 0, 0)


def ban_icon(x, y):
    """The no-entry icon: a red ring with a bar across it, transparent around."""
    d = math.hypot(x - 31.5, y - 31.5)
    across = abs((x - 31.5) + (y - 31.5)) < 5 and d < 24
    if 24 <= d < 30 or across:
        return (220, 30, 30, 255)
    if d < 24:
        return (255, 255, 255, 200)
    return (0, 0, 0, 0)


def write_jpeg(path, width, height, pixel, work):
    ppm = os.path.join(work, os.path.basename(path) + '.ppm')
    with open(ppm, 'wb') as out:
        out.write(b'P6\n%d %d\n255\n' % (width, height) + picture(width, height, pixel))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        subprocess.check_call(['cjpeg', '-quality', '90', ppm], stdout=out)


def home_menu_files(folder):
    """The Home menu's archives, sounds, message table and configuration: the host's menu keeps them as
    opaque blocks, so each holds a short text naming what it stands for."""
    os.makedirs(folder, exist_ok=True)
    files = {'homeBtn.arc': 'Home menu layout (default)\n', 'SpeakerSe.arc': 'Home menu speaker sounds\n',
             'HomeButtonSe.arc': 'Home menu sounds\n', 'config.txt': 'Home menu configuration\n',
             'home_nosave.csv': 'id,text\nback,Back\nmenu,System Menu\nreset,Reset\n'}
    for suffix in ('ENG', 'GER', 'FRA', 'SPA', 'ITA'):
        files['homeBtn_%s.arc' % suffix] = 'Home menu layout (%s)\n' % suffix
    for name, text in files.items():
        with open(os.path.join(folder, name), 'w') as out:
            out.write(text)


def read_ppm(path):
    """A binary PPM (P6, 8 bits a channel): width, height and its RGB bytes."""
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
    return width, height, data[at + 1:at + 1 + width * height * 3]


def crescent(width, height, rgb):
    """The picture's full moon (its bright pixels) in shadow but for a crescent on its left: the part of it
    under a disc a little smaller, moved right and up, takes the sky's colour of its row (the left edge)."""
    bright = [(i % width, i // width) for i in range(width * height) if sum(rgb[3 * i:3 * i + 3]) > 3 * 150]
    cx = sum(x for x, _ in bright) / len(bright)
    cy = sum(y for _, y in bright) / len(bright)
    radius = math.sqrt(len(bright) / math.pi)
    sx, sy, shadow = cx + 0.4 * radius, cy - 0.25 * radius, 1.05 * radius
    out = bytearray(rgb)
    for y in range(height):
        for x in range(width):
            if (x - sx) ** 2 + (y - sy) ** 2 < shadow ** 2:
                out[3 * (y * width + x):3 * (y * width + x) + 3] = rgb[3 * y * width:3 * y * width + 3]
    return bytes(out)


def ppm_as_raw(path, work, suffix='', change=None):
    """A binary PPM as an opaque RAW:WxH:FILE source, changed by `change(width, height, rgb)` when given."""
    width, height, rgb = read_ppm(path)
    if change:
        rgb = change(width, height, rgb)
    out = os.path.join(work, os.path.basename(path) + suffix + '.rgba')
    with open(out, 'wb') as target:
        target.write(b''.join(rgb[i:i + 3] + b'\xff' for i in range(0, len(rgb), 3)))
    return 'RAW:%dx%d:%s' % (width, height, out)


# The bonus packs' pictures (below "bonus/<folder>/", one of each pack named "icon") and the tutorial
# pictures of the puzzle types: the disc world's creatures and places, drawn at about the size the screens
# show them. Each picture has a ground colour of its own, so a frame tells which one shows.
BONUS_WIDTH, BONUS_HEIGHT = 128, 96
ICON_SIZE = 32
TUTORIAL_WIDTH, TUTORIAL_HEIGHT = 96, 64


def creature(ground, body, legs, scale=1.0):
    """A round creature with two eyes and its legs, standing on a ground colour."""
    def pixel(x, y):
        cx, cy, r = 64 * scale, 42 * scale, 26 * scale
        d = math.hypot(x - cx, y - cy)
        for side in (-1, 1):
            if math.hypot(x - (cx + side * 9 * scale), y - (cy - 6 * scale)) < 5 * scale:
                pupil = math.hypot(x - (cx + side * 9 * scale), y - (cy - 5 * scale)) < 2.2 * scale
                return (20, 20, 30, 255) if pupil else (250, 250, 250, 255)
        if d < r:
            return body + (255,)
        for leg in range(legs):
            lx = cx - r * 0.8 + leg * (1.6 * r / max(1, legs - 1))
            if abs(x - lx) < 2.5 * scale and cy + r * 0.6 <= y < cy + r + 12 * scale:
                return (40, 30, 30, 255)
        return ground + (255,)
    return pixel


def place(sky, roof, moons, scale=1.0):
    """A house with its roof colour under its moons, on a green hill."""
    def pixel(x, y):
        for moon in range(moons):
            if math.hypot(x - (20 + moon * 26) * scale, y - 16 * scale) < 7 * scale:
                return (240, 236, 200, 255)
        if y > 78 * scale:
            return (50, 120, 60, 255)
        if 42 * scale <= x < 86 * scale and 54 * scale <= y <= 78 * scale:
            door = 58 * scale <= x < 70 * scale and y > 64 * scale
            return (70, 40, 30, 255) if door else (230, 220, 190, 255)
        if 32 * scale <= y < 54 * scale and abs(x - 64 * scale) < (y - 30 * scale) * 1.2:
            return roof + (255,)
        return sky + (255,)
    return pixel


def scaled(pixel, factor):
    return lambda x, y: pixel(x * factor, y * factor)


# (folder, icon, pictures): each picture a drawing of the world's creatures or places.
BONUS_ART = [
    ('creatures', scaled(creature((250, 214, 120), (220, 40, 40), 2), 4),
     [creature((250, 214, 120), (220, 40, 40), 2), creature((150, 220, 200), (40, 80, 220), 4),
      creature((240, 170, 200), (40, 170, 60), 6)]),
    ('places', scaled(place((70, 40, 120), (40, 80, 220), 3), 4),
     [place((70, 40, 120), (40, 80, 220), 3), place((20, 90, 110), (40, 170, 60), 1),
      place((120, 50, 40), (220, 40, 40), 2)]),
]


def lock(x, y):
    """A locked pack's mark over its icon: a dark veil with a gold padlock."""
    shackle = 9 <= y < 17 and 5 <= math.hypot(x - 15.5, y - 15) < 8 and y < 15 or (9 <= y < 17 and (
        8 <= x < 11 or 21 <= x < 24) and y >= 15)
    body = 8 <= x < 24 and 16 <= y < 28
    hole = body and math.hypot(x - 15.5, y - 21) < 2
    if (shackle or body) and not hole:
        return (232, 188, 56, 255)
    return (0, 0, 0, 160)


def tutorial(code):
    """How a puzzle type is answered, as a small diagram on a ground colour of the type's own."""
    grounds = {'TXT': (40, 90, 160), 'SILH': (190, 220, 120), 'UPON': (90, 60, 140), 'WHOA': (200, 120, 40),
               'PLAY': (30, 110, 90), 'SEQU': (150, 40, 90), 'SAID': (60, 140, 200), 'MISS': (110, 110, 40),
               'MVIS': (70, 70, 80), 'LINE': (170, 70, 50)}
    ground = grounds[code] + (255,)
    white, gold, dark = (245, 245, 245, 255), (232, 188, 56, 255), (20, 20, 30, 255)

    def box(x, y, left, top, width, height):
        return left <= x < left + width and top <= y < top + height

    def pixel(x, y):
        if code == 'TXT':
            # The four answers on the pad's directions, the right one lit.
            for left, top, lit in ((38, 4, True), (66, 24, False), (10, 24, False), (38, 44, False)):
                if box(x, y, left, top, 20, 16):
                    return gold if lit else white
        elif code == 'SILH':
            # A black creature's outline and the remote shaken beside it.
            if math.hypot(x - 36, y - 32) < 18 or (abs(x - 28) < 2 or abs(x - 44) < 2) and 46 <= y < 58:
                return dark
            if box(x, y, 70 + (y // 6) % 2 * 3, 12, 8, 40):
                return white
        elif code == 'UPON':
            # An arrow and its mirror image about the middle line.
            if abs(x - 48) < 1:
                return white
            mx = x if x < 48 else 95 - x
            if box(mx, y, 12, 28, 22, 8) or (mx < 20 and abs(y - 32) < 20 - mx and mx >= 6):
                return gold if x < 48 else white
        elif code == 'WHOA':
            # Three clues, then who it is.
            for i in range(3):
                if math.hypot(x - (14 + i * 18), y - 32) < 6:
                    return white
            if math.hypot(x - 78, y - 32) < 12:
                return gold
        elif code == 'PLAY':
            # A film strip with its play mark.
            if box(x, y, 8, 8, 80, 48):
                if (y < 14 or y >= 50) and x % 8 < 4:
                    return ground
                if 38 <= x < 62 and abs(y - 32) < (62 - x) * 0.6:
                    return gold
                return dark
        elif code == 'SEQU':
            # Three pictures in order: one, two and three bars.
            for i in range(3):
                if box(x, y, 6 + i * 30, 12, 24, 40):
                    return gold if (x - 8 - i * 30) % 8 < 4 and x - 8 - i * 30 < 8 * (i + 1) and 20 <= y < 44 \
                        else white
        elif code == 'SAID':
            # A speech bubble with its tail.
            if ((x - 48) / 36) ** 2 + ((y - 26) / 18) ** 2 < 1 or (box(x, y, 30, 40, 12, 16) and x - 30 < 56 - y):
                return white
        elif code == 'MISS':
            # Four objects; the last one gone (its place dashed).
            for i in range(4):
                if box(x, y, 6 + i * 22, 22, 18, 18):
                    if i < 3:
                        return (white, gold, white)[i]
                    edge = x in (6 + i * 22, 23 + i * 22) or y in (22, 39)
                    return white if edge and (x + y) % 4 < 2 else ground
        elif code == 'MVIS':
            # A shape behind blocks, some already cleared.
            if (x // 12 + y // 12) % 3 == 0:
                return (40, 40, 46, 255)
            if math.hypot(x - 48, y - 32) < 20:
                return gold
        elif code == 'LINE':
            # The start of a line and the gap of its end.
            if 30 <= y < 34 and x < 52 and x % 10 < 7:
                return white
            if box(x, y, 58, 22, 30, 20):
                edge = x in (58, 87) or y in (22, 41)
                return gold if edge else ground
        return ground
    return pixel


TUTORIAL_CODES = ['TXT', 'SILH', 'UPON', 'WHOA', 'PLAY', 'SEQU', 'SAID', 'MISS', 'MVIS', 'LINE']


def make_pictures(raw, tpl, art):
    """The bonus packs' pictures (ui/bonus.tpl, with the locked mark) and the tutorial pictures
    (ui/tutorial.tpl); returns their texture index entries."""
    sources, entries = [], []
    for folder, icon, images in BONUS_ART:
        entries.append('bonus/%s/icon=ui/bonus:%d' % (folder, len(sources)))
        sources.append('RGBA8:' + raw('bonus_%s_icon' % folder, ICON_SIZE, ICON_SIZE, icon))
        for number, image in enumerate(images):
            entries.append('bonus/%s/picture%d=ui/bonus:%d' % (folder, number + 1, len(sources)))
            sources.append('RGBA8:' + raw('bonus_%s_%d' % (folder, number), BONUS_WIDTH, BONUS_HEIGHT, image))
    entries.append('hud/lock=ui/bonus:%d' % len(sources))
    sources.append('RGBA8:' + raw('lock', ICON_SIZE, ICON_SIZE, lock))
    subprocess.check_call([tpl, os.path.join(art, 'ui', 'bonus.tpl')] + sources)
    sources = []
    for code in TUTORIAL_CODES:
        entries.append('hud/tutorial/%s=ui/tutorial:%d' % (code.lower(), len(sources)))
        sources.append('RGBA8:' + raw('tutorial_' + code, TUTORIAL_WIDTH, TUTORIAL_HEIGHT, tutorial(code)))
    subprocess.check_call([tpl, os.path.join(art, 'ui', 'tutorial.tpl')] + sources)
    return entries


# The disc's fonts, made by korvan_font from Debian's DejaVu fonts: (name, outline font, mode, size). Each
# page n of font "fonts/NAME" is the texture "fonts/NAME_n", image n of "data/art/fonts/NAME.tpl".
DEJAVU = '/usr/share/fonts/truetype/dejavu'
FONTS = [('title', 'DejaVuSans-Bold.ttf', 'bmfont', 40), ('body', 'DejaVuSans.ttf', 'bmfont', 24),
         ('grid', 'DejaVuSansMono.ttf', 'grid', 32)]


def make_fonts(build, disc):
    """Writes the fonts' character data (data/fonts/) and pages (data/art/fonts/); the texture index entries."""
    tool = os.path.join(build, 'tools', 'fonttools', 'korvan_font')
    data = os.path.join(disc, 'data', 'fonts')
    pages_dir = os.path.join(disc, 'data', 'art', 'fonts')
    os.makedirs(data, exist_ok=True)
    os.makedirs(pages_dir, exist_ok=True)
    entries = []
    for name, face, mode, size in FONTS:
        tpl = os.path.join(pages_dir, name + '.tpl')
        if mode == 'bmfont':
            said = subprocess.check_output([tool, 'bmfont', os.path.join(DEJAVU, face), str(size), '256',
                                            'fonts/' + name, os.path.join(data, name + '.fnt'), tpl]).decode()
            pages = int(said.split(':')[1].split()[0])
        else:
            subprocess.check_call([tool, 'grid', os.path.join(DEJAVU, face), str(size),
                                   os.path.join(data, name + '.tbl'), tpl])
            pages = 1
        entries += ['fonts/%s_%d=fonts/%s:%d' % (name, n, name, n) for n in range(pages)]
    return entries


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
        os.makedirs(os.path.join(art, 'gui'), exist_ok=True)
        subprocess.check_call([tpl, os.path.join(art, 'gui', 'pointer.tpl'),
                               'RGBA8:' + raw('pointer', 32, 32, pointer)])
        pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'art')
        # The save banner's pictures, and the Spanish ones the language switch takes instead: the moon a crescent.
        for name in ('banner', 'icon'):
            source = os.path.join(pictures, name + '.ppm')
            subprocess.check_call([tpl, os.path.join(art, 'Wii_SaveContent_%s.tpl' % name),
                                   'RGB5A3:' + ppm_as_raw(source, work)])
            subprocess.check_call([tpl, os.path.join(art, 'Wii_SaveContent_%s_spanish.tpl' % name),
                                   'RGB5A3:' + ppm_as_raw(source, work, '_spanish', crescent)])
        for index, (suffix, accent) in enumerate(STRAP_LANGUAGES):
            write_jpeg(os.path.join(art, 'Wii', 'StrapScreen', 'strapA_%s.jpg' % suffix), STRAP_WIDTH,
                       STRAP_HEIGHT, strap(accent, index), work)
        write_jpeg(os.path.join(art, 'startup', 'lumeno.jpg'), 128, 96, logo, work)
        pictures_entries = make_pictures(raw, tpl, art)
        home = os.path.join(art, 'Wii', 'HomeButton')
        home_menu_files(home)
        subprocess.check_call([tpl, os.path.join(home, 'homeBtnIcon.tpl'),
                               'RGB5A3:' + raw('ban', 64, 64, ban_icon)])
        ppm = os.path.join(work, 'moon.ppm')
        with open(ppm, 'wb') as out:
            out.write(b'P6\n96 80\n255\n' + picture(96, 80, moon))
        with open(os.path.join(art, 'moon.jpg'), 'wb') as out:
            subprocess.check_call(['cjpeg', '-quality', '90', ppm], stdout=out)
    font_pages = make_fonts(build, disc)
    subprocess.check_call([idx, os.path.join(art, 'textures.idx'),
                           'ui/checker=ui/pack:0', 'ui/glow=ui/pack:1', 'ui/stripes=ui/pack:2',
                           'ui/frames=ui/pack:3', 'sky=sky:0', 'gui/pointer=gui/pointer:0']
                          + pictures_entries + font_pages)
    rvm = os.path.join(build, 'tools', 'modeltools', 'korvan_rvm')
    models = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'modeltools', 'art')
    os.makedirs(os.path.join(art, 'rvm'), exist_ok=True)
    # crate_gui.rvw: an unlit crate for the widget screen's actor view (the GUI's pass has no lights).
    for options, source, target in ((['--format', 'ColorLighted3D'], 'crate.obj', 'crate.rvw'),
                                    (['--format', 'NonLighted3D'], 'crate.obj', 'crate_gui.rvw'),
                                    (['--layout', 'native'], 'crate.obj', 'crate_native.rvw'),
                                    (['--layout', 'native', '--names'], 'floor.obj', 'floor.rvw')):
        subprocess.check_call([rvm] + options + [os.path.join(models, source), os.path.join(art, 'rvm', target)])
    colmesh = os.path.join(build, 'tools', 'modeltools', 'korvan_colmesh')
    os.makedirs(os.path.join(art, 'col'), exist_ok=True)
    subprocess.check_call([colmesh, os.path.join(models, 'floor.obj'), os.path.join(art, 'col', 'floor.kcm')])


if __name__ == '__main__':
    main()
