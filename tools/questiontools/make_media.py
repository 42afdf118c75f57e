#!/usr/bin/env python3
"""Makes the media the questions name: the film clips of the media and film-clip puzzles, their templates, the
voice lines of "Who Said This", and the host's lines that the screens' scripts play (HOST_LINES), in every language.

    tools/questiontools/make_media.py [--jobs N] BUILD_DIR DISC_DIR [NAME...]

With names (clip, voice or host line names), only those are made again (the templates are written whole every
time). --jobs N makes N clips or lines at the same time, each in a process and a work folder of its own.
Pictures are drawn by drawing.py; Debian's ffmpeg encodes the clips (VP8 video, 320 x 240, 10 frames a second,
and five Vorbis tracks, one per language in the order English, French, Spanish, German, Italian, which the
language switch selects) into "data/art/media/<kind>/<key>.usm"; Debian's espeak-ng speaks the lines (one voice
per creature, its variant and pitch in world.tsv), and BUILD_DIR's korvan_soundbank packs each voice line, as
16 kHz PCM, into "data/sound/<language>/vo_<name>_<suffix>.fsb", the name the voice-over masters are made from. The
host speaks in one voice of its own in each language, its lines' silence at either end cut off (sox) to keep the
banks small. Every output is the same bytes on every run (bit-exact encoders, no time stamps, one encoder thread).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import drawing  # noqa: E402
import lexicon  # noqa: E402
import make_questions  # noqa: E402
from lexicon import COLOUR_RGB, LANGUAGES, SHAPES  # noqa: E402

WIDTH, HEIGHT = 320, 240
# The Sequentials picture: three cells of 160 x 123 where the question screen cuts its frames from a 320 x 368
# texture (left, top, right, bottom 0, 0.087, 0.5, 0.421; 0.5, 0.087, 1, 0.421; 0, 0.587, 0.5, 0.921).
SEQUENCE_SIZE = (320, 368)
SEQUENCE_CELLS = [(0, 32), (160, 32), (0, 216)]
VOICE_CODES = {'english': 'en', 'french': 'fr', 'spanish': 'es', 'german': 'de', 'italian': 'it'}
# The voice-over files' endings: 7 characters for English, 8 for the other languages.
VO_SUFFIX = {'english': '_en.fsb', 'french': '_fre.fsb', 'spanish': '_spa.fsb', 'german': '_ger.fsb',
             'italian': '_ita.fsb'}
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'
# The host: its espeak-ng variant and pitch, the same in every language.
HOST = {'voice': 'm3', 'pitch': 50}
NB = lexicon.NBSP
# The host's lines by voice-over name: the round intros, the puzzle tutorial, right and wrong answers, a buzz-in
# answer out of time and the winner, as each language writes them (French with its no-break spaces).
HOST_LINES = [
    ('round_1', {'english': 'Round one!', 'french': 'Première manche' + NB + '!', 'spanish': '¡Primera ronda!',
                 'german': 'Runde eins!', 'italian': 'Primo turno!'}),
    ('round_2', {'english': 'Round two!', 'french': 'Deuxième manche' + NB + '!', 'spanish': '¡Segunda ronda!',
                 'german': 'Runde zwei!', 'italian': 'Secondo turno!'}),
    ('round_3', {'english': 'Round three!', 'french': 'Troisième manche' + NB + '!', 'spanish': '¡Tercera ronda!',
                 'german': 'Runde drei!', 'italian': 'Terzo turno!'}),
    ('round_final', {'english': 'Final round!', 'french': 'Dernière manche' + NB + '!', 'spanish': '¡Ronda final!',
                     'german': 'Letzte Runde!', 'italian': 'Turno finale!'}),
    ('tutorial', {'english': "Here's how it works.", 'french': 'Voici comment ça marche.',
                  'spanish': 'Así es como funciona.', 'german': 'So funktioniert es.',
                  'italian': 'Ecco come funziona.'}),
    ('right_01', {'english': 'Correct!', 'french': 'Exact' + NB + '!', 'spanish': '¡Correcto!',
                  'german': 'Richtig!', 'italian': 'Esatto!'}),
    ('right_02', {'english': 'Well done!', 'french': 'Bravo' + NB + '!', 'spanish': '¡Muy bien!',
                  'german': 'Gut gemacht!', 'italian': 'Ben fatto!'}),
    ('right_03', {'english': "That's right!", 'french': "C'est juste" + NB + '!', 'spanish': '¡Así es!',
                  'german': 'Genau!', 'italian': 'Giusto!'}),
    ('wrong_01', {'english': 'Wrong!', 'french': 'Faux' + NB + '!', 'spanish': '¡Incorrecto!',
                  'german': 'Falsch!', 'italian': 'Sbagliato!'}),
    ('wrong_02', {'english': 'Not quite!', 'french': 'Pas tout à fait' + NB + '!', 'spanish': '¡Casi!',
                  'german': 'Leider nicht!', 'italian': 'Non proprio!'}),
    ('timeup_01', {'english': "Time's up!", 'french': 'Temps écoulé' + NB + '!', 'spanish': '¡Se acabó el tiempo!',
                   'german': 'Die Zeit ist um!', 'italian': 'Tempo scaduto!'}),
    ('timeup_02', {'english': 'Too slow!', 'french': 'Trop tard' + NB + '!', 'spanish': '¡Demasiado tarde!',
                   'german': 'Zu langsam!', 'italian': 'Troppo tardi!'}),
    ('win_01', {'english': 'We have a winner!', 'french': 'Nous avons un gagnant' + NB + '!',
                'spanish': '¡Tenemos un ganador!', 'german': 'Wir haben einen Sieger!',
                'italian': 'Abbiamo un vincitore!'}),
    ('win_02', {'english': 'Congratulations, champion!', 'french': 'Félicitations, champion' + NB + '!',
                'spanish': '¡Enhorabuena, campeón!', 'german': 'Herzlichen Glückwunsch, Champion!',
                'italian': 'Congratulazioni, campione!'}),
]
# The host's lines lose their silence at either end: sound below 0.2 % of full scale for 10 ms.
TRIM = ['silence', '1', '0.01', '0.2%', 'reverse', 'silence', '1', '0.01', '0.2%', 'reverse']
SKY = (150, 200, 235)
PAPER = (235, 230, 215)


def creatures():
    return {c['name']: c for c in lexicon.read_world()[0]}


def scene_creature(canvas, c, cx, cy, s):
    drawing.creature(canvas, cx, cy, s, COLOUR_RGB[c['colour']], c['legs'])


def frames_of(clip):
    """The clip's pictures, each shown for half a second."""
    kind = clip['kind']
    if kind == 'silhouette':
        canvas = drawing.Canvas(WIDTH, HEIGHT, PAPER)
        drawing.object_(canvas, clip['object'], 160, 120, 80, (20, 20, 25))
        return [canvas] * 6
    if kind == 'haze':
        canvas = drawing.Canvas(WIDTH, HEIGHT, SKY)
        colour = COLOUR_RGB[clip['colour']]
        if 'object' in clip:
            drawing.object_(canvas, clip['object'], 160, 120, 85, colour)
        else:
            drawing.shape(canvas, 160, 120, 90, SHAPES[clip['shape']]['sides'], colour)
        return [canvas.pixelated(b) for b in (64, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2)] + [canvas] * 3
    if kind == 'mirror':
        c = creatures()[clip['creature']]
        canvas = drawing.Canvas(WIDTH, HEIGHT, SKY)
        canvas.rect(0, 190, WIDTH, HEIGHT, (90, 160, 70))
        if clip['sign']:
            canvas.rect(196, 120, 206, 200, (110, 70, 40))
            canvas.rect(150, 80, 300, 125, (250, 245, 225))
        scene_creature(canvas, c, 90, 140, 45)
        return [canvas] * 8
    if kind == 'count':
        pictures, canvas = [], drawing.Canvas(WIDTH, HEIGHT, PAPER)
        sides = SHAPES[clip['shape']]['sides']
        spots = [(60 + 100 * (i % 3), 60 + 110 * (i // 3 % 2)) for i in range(6)] + [(160, 120)]
        for i in range(clip['count']):
            x, y = spots[i]
            drawing.shape(canvas, x, y, 38, sides, COLOUR_RGB[list(COLOUR_RGB)[i % 12]])
            pictures.append(drawing.Canvas(WIDTH, HEIGHT, PAPER))
            pictures[-1].pixels[:] = canvas.pixels
        return pictures + [pictures[-1]] * 2
    if kind == 'ball':
        pictures = []
        for i in range(10):
            canvas = drawing.Canvas(WIDTH, HEIGHT, SKY)
            canvas.rect(0, 200, WIDTH, HEIGHT, (90, 160, 70))
            x, y = 20 + i * 31, 180 - abs((i % 4) - 2) * 50
            canvas.circle(x, y, 20, COLOUR_RGB[clip['colour']])
            pictures.append(canvas)
        return pictures
    if kind == 'bridge':
        c, pictures = creatures()[clip['creature']], []
        for i in range(10):
            canvas = drawing.Canvas(WIDTH, HEIGHT, SKY)
            canvas.rect(0, 200, WIDTH, HEIGHT, (50, 90, 180))
            canvas.rect(0, 170, WIDTH, 182, (130, 85, 45))
            scene_creature(canvas, c, 10 + i * 33, 130, 30)
            pictures.append(canvas)
        return pictures
    if kind == 'sequence':
        canvas = drawing.Canvas(SEQUENCE_SIZE[0], SEQUENCE_SIZE[1], (30, 30, 40))
        for (x, y), shape in zip(SEQUENCE_CELLS, clip['cells']):
            canvas.rect(x + 2, y + 2, x + 158, y + 121, PAPER)
            drawing.shape(canvas, x + 80, y + 62, 50, SHAPES[shape]['sides'], COLOUR_RGB['Blue'])
        return [canvas] * 4
    if kind == 'missing':
        pictures = []
        for gone in (None, clip['gone']):
            canvas = drawing.Canvas(WIDTH, HEIGHT, PAPER)
            canvas.rect(0, 170, WIDTH, 185, (130, 85, 45))
            for i, key in enumerate(clip['objects']):
                if key != gone:
                    drawing.object_(canvas, key, 45 + i * 77, 120, 30, COLOUR_RGB[('Red', 'Blue', 'Green', 'Purple')[i]])
            pictures += [canvas] * 4
        return pictures
    if kind == 'line':
        canvas = drawing.Canvas(WIDTH, HEIGHT, SKY)
        canvas.rect(0, 190, WIDTH, HEIGHT, (90, 160, 70))
        scene_creature(canvas, creatures()[clip['creature']], 160, 120, 60)
        return [canvas] * 2
    raise KeyError(kind)


def run(arguments):
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def speak(creature, language, text, path):
    run(['espeak-ng', '-v', '%s+%s' % (VOICE_CODES[language], creature['voice']), '-p', str(creature['pitch']),
         '-s', '150', '-w', path, text.replace(lexicon.NBSP, ' ')])


def encode_clip(clip, work, out_path):
    frames = frames_of(clip)
    for i, canvas in enumerate(frames):
        with open(os.path.join(work, 'f%03d.png' % i), 'wb') as out:
            out.write(canvas.png())
    seconds = len(frames) / 2.0
    arguments = ['ffmpeg', '-y', '-loglevel', 'error', '-framerate', '2', '-i', os.path.join(work, 'f%03d.png')]
    if clip['kind'] == 'line':
        c = creatures()[clip['creature']]
        for language in LANGUAGES:
            wav = os.path.join(work, language + '.wav')
            speak(c, language, clip['line'][language], wav)
            arguments += ['-i', wav]
        audio = list(range(1, 6))
        # The picture holds until the longest line has been said.
        arguments[6:6] = ['-loop', '1', '-t', '%.1f' % max(seconds, line_seconds(work) + 0.5)]
    else:
        arguments += ['-f', 'lavfi', '-i', 'sine=frequency=%d:sample_rate=22050:duration=%g' %
                      (330 + 110 * (len(clip['name']) % 4), seconds)]
        audio = [1] * 5
    arguments += ['-map', '0:v']
    for track in audio:
        arguments += ['-map', '%d:a' % track]
    filters = 'fps=10,format=yuv420p' + (',' + sign_filter(clip) if clip['kind'] == 'mirror' else '')
    arguments += ['-vf', filters, '-c:v', 'libvpx', '-b:v', '120k', '-crf', '20', '-qmin', '4', '-qmax', '40',
                  '-g', '30', '-auto-alt-ref', '0', '-threads', '1', '-c:a', 'libvorbis', '-q:a', '0', '-ar',
                  '22050', '-ac', '1'] + ([] if clip['kind'] == 'line' else ['-shortest']) + ['-fflags', '+bitexact', '-flags', '+bitexact',
                  '-map_metadata', '-1', '-f', 'webm', out_path]
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    run(arguments)


def line_seconds(work):
    longest = 0.0
    for language in LANGUAGES:
        size = os.path.getsize(os.path.join(work, language + '.wav')) - 44
        longest = max(longest, size / (22050 * 2.0))  # espeak-ng writes 22,050 Hz 16-bit mono
    return longest


def sign_filter(clip):
    """Upon Reflection: the sign's place name written, then the whole picture mirrored."""
    text = ''
    if clip['sign']:
        text = "drawtext=fontfile=%s:text='%s':fontsize=26:fontcolor=0x302010:x=225-tw/2:y=90," % (FONT, clip['sign'])
    return text + 'hflip'


# The sample disc's own film screens beside the map's monitor (their clips made by
# tools/clipstools/make_sample_clips.sh): kept first in the same template file.
DISC_CLIPS = [
    ('discclip', [('FileName', 'discclip.usm'), ('Width', 160), ('Height', 120), ('Stream', 1),
                  ('EndingScript', 'filmend'), ('EndingState', 'LASTFRAME')]),
    ('bars', [('FileName', 'bars.usm'), ('Width', 160), ('Height', 120), ('Stream', 1),
              ('EndingState', 'LASTFRAME')]),
]


def clip_templates(clips):
    objects = list(DISC_CLIPS)
    for clip in clips:
        size = SEQUENCE_SIZE if clip['kind'] == 'sequence' else (WIDTH, HEIGHT)
        objects.append((clip['name'], [('FileName', clip['name'] + '.usm'), ('Width', size[0]),
                                       ('Height', size[1]), ('Stream', 1)]))
    return make_questions.entity_file('VIDEOMASTER', objects, 'utf-8')


# The gain of every voice line against espeak-ng's own level.
VOICE_GAIN = 0.7


def make_voice(build, disc, voice, work, speaker, effects=()):
    """Speaks the voice line in every language and packs each into its language's folder."""
    tool = os.path.join(build, 'tools', 'soundtools', 'korvan_soundbank')
    for language in LANGUAGES:
        folder = os.path.join(disc, 'data', 'sound', language)
        os.makedirs(folder, exist_ok=True)
        said, wav = os.path.join(work, 'said.wav'), os.path.join(work, 'line.wav')
        speak(speaker, language, voice['line'][language], said)
        # At 0.7 of the speech's level: the game plays its voice-overs at full volume, and a line over an
        # answer's click and the music must stay below full scale.
        run(['sox', '-R', said, '-r', '16000', wav] + list(effects) + ['vol', str(VOICE_GAIN)])
        run([tool, '--pcm', os.path.join(folder, 'vo_%s%s' % (voice['voice'], VO_SUFFIX[language])), wav])


def host_lines():
    return [{'voice': name, 'line': line} for name, line in HOST_LINES]


def media_name(clip):
    """The name a clip or a line is asked for by: a clip's file below data/art, a line's voice-over name."""
    return clip.get('name', clip.get('voice'))


def make_one(build, disc, clip):
    """One clip, voice line or host line, in a work folder of its own."""
    work = tempfile.mkdtemp(prefix='korvan_media_')
    try:
        if 'kind' in clip:
            encode_clip(clip, work, os.path.join(disc, 'data', 'art', clip['name'] + '.usm'))
        elif 'creature' in clip:
            make_voice(build, disc, clip, work, creatures()[clip['creature']])
        else:
            make_voice(build, disc, clip, work, HOST, TRIM)
    finally:
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser(description='Makes the clips, voice lines and host lines of the questions.')
    parser.add_argument('build', help="the build folder (its korvan_soundbank packs the lines)")
    parser.add_argument('disc', help='the disc root written into')
    parser.add_argument('names', nargs='*', help='make only these clips or lines again')
    parser.add_argument('--jobs', type=int, default=1,
                        help='clips and lines made at the same time (each file is the same bytes whatever the number)')
    arguments = parser.parse_args()
    everything = make_questions.clips()
    films = [clip for clip in everything if 'kind' in clip]
    wanted = set(arguments.names)
    todo = [clip for clip in everything + host_lines() if not wanted or media_name(clip) in wanted]
    unknown = wanted - {media_name(clip) for clip in todo}
    if unknown:
        parser.error('no clip or line named ' + ', '.join(sorted(unknown)))
    make_questions.write(os.path.join(arguments.disc, 'data', 'templates', 'video.kxr'), clip_templates(films))
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        for made in [pool.submit(make_one, arguments.build, arguments.disc, clip) for clip in todo]:
            made.result()


if __name__ == '__main__':
    main()
