#!/usr/bin/env python3
"""Writes the sample disc's questions, puzzle types, players and bonus packs, and the language banks.

    tools/questiontools/make_questions.py DISC_DIR

Every question is made from the world of world.tsv and the words of lexicon.py, so its right answer is right by
construction and its wrong answers are other values of the same kind. The templates ("data/templates/trivia.kxr",
"puzzletype.kxr", "player.kxr", "lockedcontent.kxr") carry the English texts; the five language banks
(written by tools/fonttools/make_text_banks.py, which this calls) hold every text of them in each language.
The film clips the questions name are described here too (`clips()`), and make_media.py draws them. The output is
the same bytes on every run.
"""
import os
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'fonttools'))
import lexicon  # noqa: E402
from lexicon import ASK, CLUE, COLOURS, LANGUAGES, OBJECTS, SHAPES, five, fr  # noqa: E402

# The puzzle types in PUZZLE_TYPE order: type word, group, input type, score, question time, short code.
PUZZLE_TYPES = [
    ('Text', 'Text Puzzle', 'Multiple Choice', 1000, 15.0, 'TXT'),
    ('Silhouette', 'Media Puzzle', 'Buzz In', 2000, 20.0, 'SILH'),
    ('Upon Reflection', 'Movie Clip', 'Buzz In', 2000, 20.0, 'UPON'),
    ('Who Am I', 'Movie Clip', 'Buzz In', 2000, 20.0, 'WHOA'),
    ('My Play', 'Media Puzzle', 'Multiple Choice', 2000, 15.0, 'PLAY'),
    ('Sequentials', 'Media Puzzle', 'Sequential', 2000, 20.0, 'SEQU'),
    ('Who Said This', 'Movie Clip', 'Multiple Choice', 2000, 15.0, 'SAID'),
    ("What's Missing", 'Movie Clip', 'Multiple Choice', 2000, 15.0, 'MISS'),
    ('Mavris Vision', 'Media Puzzle', 'Buzz In', 2000, 20.0, 'MVIS'),
    ('Finish The Line', 'Media Puzzle', 'Multiple Choice', 2000, 15.0, 'LINE'),
]
# The least number of questions of each type: the capacity of its asked list.
ASKED_CAPACITY = {'Text': 480, 'Silhouette': 12, 'Upon Reflection': 28, 'Who Am I': 17, 'My Play': 61,
                  'Sequentials': 15, 'Who Said This': 21, "What's Missing": 15, 'Mavris Vision': 20,
                  'Finish The Line': 14}
TITLES = {
    'TXT': five('Quick Questions', 'Questions éclair', 'Preguntas rápidas', 'Schnelle Fragen', 'Domande lampo'),
    'SILH': five('Silhouette', 'Silhouette', 'Silueta', 'Schattenriss', 'Sagoma'),
    'UPON': five('Upon Reflection', 'Reflet', 'Reflejo', 'Spiegelbild', 'Riflesso'),
    'WHOA': five('Who Am I?', fr('Qui suis-je ?'), '¿Quién soy?', 'Wer bin ich?', 'Chi sono?'),
    'PLAY': five('My Play', 'Ma scène', 'Mi escena', 'Meine Szene', 'La mia scena'),
    'SEQU': five('Sequences', 'Séquences', 'Secuencias', 'Reihenfolgen', 'Sequenze'),
    'SAID': five('Who Said This?', fr('Qui a dit ça ?'), '¿Quién lo dijo?', 'Wer hat das gesagt?',
                 "Chi l'ha detto?"),
    'MISS': five("What's Missing?", fr('Que manque-t-il ?'), '¿Qué falta?', 'Was fehlt?', 'Che cosa manca?'),
    'MVIS': five('Mavris Vision', 'Vision Mavris', 'Visión Mavris', 'Mavris-Blick', 'Visione Mavris'),
    'LINE': five('Finish The Line', 'Finis la phrase', 'Termina la frase', 'Beende den Satz', 'Finisci la frase'),
}
TUTORIALS = {
    'TXT': lexicon.sentence('Read the question and press the direction of the right answer.',
                            'Lisez la question et appuyez sur la direction de la bonne réponse.',
                            'Lee la pregunta y pulsa la dirección de la respuesta correcta.',
                            'Lies die Frage und drücke die Richtung der richtigen Antwort.',
                            'Leggi la domanda e premi la direzione della risposta giusta.'),
    'SILH': lexicon.sentence('Shake your remote as soon as you know what the silhouette shows.',
                             'Secouez votre télécommande dès que vous reconnaissez la silhouette.',
                             'Agita el mando en cuanto reconozcas la silueta.',
                             'Schüttle deine Fernbedienung, sobald du den Umriss erkennst.',
                             'Scuoti il telecomando appena riconosci la sagoma.'),
    'UPON': lexicon.sentence('The clip is mirrored. Hold A and shake to answer; shaking speeds it up.',
                             "Le film est inversé. Maintenez A et secouez pour répondre ; secouer l'accélère.",
                             'El vídeo está invertido. Mantén A y agita para responder; agitar lo acelera.',
                             'Der Film ist gespiegelt. Halte A und schüttle, um zu antworten; Schütteln '
                             'macht ihn schneller.',
                             'Il filmato è a specchio. Tieni premuto A e scuoti per rispondere; scuotere lo '
                             'accelera.'),
    'WHOA': lexicon.sentence('Three clues, one creature. Shake your remote to answer first.',
                             'Trois indices, une créature. Secouez votre télécommande pour répondre le premier.',
                             'Tres pistas, una criatura. Agita el mando para responder primero.',
                             'Drei Hinweise, ein Wesen. Schüttle deine Fernbedienung, um zuerst zu antworten.',
                             'Tre indizi, una creatura. Scuoti il telecomando per rispondere per primo.'),
    'PLAY': lexicon.sentence('Watch the clip closely, then answer the question about it.',
                             'Regardez bien le film, puis répondez à la question.',
                             'Mira bien el vídeo y luego responde a la pregunta.',
                             'Sieh dir den Film genau an und beantworte dann die Frage.',
                             'Guarda bene il filmato, poi rispondi alla domanda.'),
    'SEQU': lexicon.sentence('Put the three pictures in order with Up, Right and Down. B starts again.',
                             "Mettez les trois images dans l'ordre avec Haut, Droite et Bas. B recommence.",
                             'Ordena las tres imágenes con Arriba, Derecha y Abajo. B empieza de nuevo.',
                             'Bring die drei Bilder mit Oben, Rechts und Unten in Reihenfolge. B fängt neu an.',
                             'Metti in ordine le tre immagini con Su, Destra e Giù. B ricomincia.'),
    'SAID': lexicon.sentence('Listen to the voice and find who is speaking.',
                             'Écoutez la voix et trouvez qui parle.', 'Escucha la voz y descubre quién habla.',
                             'Hör auf die Stimme und finde heraus, wer spricht.',
                             'Ascolta la voce e scopri chi parla.'),
    'MISS': lexicon.sentence('Remember everything you see: something will disappear.',
                             'Retenez tout ce que vous voyez : quelque chose va disparaître.',
                             'Recuerda todo lo que ves: algo va a desaparecer.',
                             'Merk dir alles, was du siehst: Etwas wird verschwinden.',
                             'Ricorda tutto ciò che vedi: qualcosa sparirà.'),
    'MVIS': lexicon.sentence('The picture hides in a haze. Hold A and shake to answer; shaking clears it faster.',
                             "L'image se cache dans la brume. Maintenez A et secouez pour répondre ; secouer "
                             'la dévoile plus vite.',
                             'La imagen se esconde en la bruma. Mantén A y agita para responder; agitar la '
                             'aclara antes.',
                             'Das Bild verbirgt sich im Dunst. Halte A und schüttle, um zu antworten; Schütteln '
                             'klärt es schneller.',
                             "L'immagine si nasconde nella foschia. Tieni premuto A e scuoti per rispondere; "
                             'scuotere la schiarisce prima.'),
    'LINE': lexicon.sentence('Listen to the start of the line and choose how it ends.',
                             'Écoutez le début de la phrase et choisissez sa fin.',
                             'Escucha el principio de la frase y elige cómo termina.',
                             'Hör dir den Anfang des Satzes an und wähle sein Ende.',
                             "Ascolta l'inizio della frase e scegli come finisce."),
}
# The tutorials that the match swaps for their French variants on French consoles of the European region.
FRENCH_VARIANTS = ['TXT', 'MVIS', 'MISS', 'SAID', 'SILH', 'UPON', 'WHOA']
SHAKE_FRENCH = {'hud/buzzin/text_shake_FRENCH': fr('Secouez pour buzzer !'),
                'hud/buzzin/text_shakeA_FRENCH': fr('Maintenez A et secouez !')}
PLAYER_COLOURS = ['Red', 'Blue', 'Green', 'Yellow']
# Bonus packs: name, unlock score, image folder (below "bonus/"), what its pictures show.
BONUS_PACKS = [('pack_creatures', 10000, 'creatures'), ('pack_places', 25000, 'places')]


class Picker:
    """A small linear congruential generator, so that the choices never depend on Python's version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n

    def others(self, pool, right, count=3):
        """`count` distinct values of `pool` other than `right`, in a drawn order."""
        rest = [value for value in pool if value != right]
        chosen = []
        while len(chosen) < count:
            chosen.append(rest.pop(self.below(len(rest))))
        return chosen


def number_wrongs(picker, right):
    near = [n for n in (right - 2, right - 1, right + 1, right + 2, right + 3) if n > 0]
    return picker.others(near, right)


def plain(value):
    return five(*([str(value)] * 5))


def formatted(template, **fields):
    """A sentence of `template` with per-language fields (a five-language dict) or plain ones."""
    return {language: template[language].format(
        **{key: (value[language] if isinstance(value, dict) else value) for key, value in fields.items()})
        for language in LANGUAGES}


def question(name, puzzle_type, text, right, wrongs, media=(), tips=None, clips=()):
    texts = {'Question': text, 'RealAnswer': right, 'FalseAnswer1': wrongs[0], 'FalseAnswer2': wrongs[1],
             'FalseAnswer3': wrongs[2]}
    if tips:
        texts.update({'Tip1': tips[0], 'Tip2': tips[1], 'Tip3': tips[2]})
    return {'name': name, 'type': puzzle_type, 'texts': texts, 'media': list(media), 'clips': list(clips)}


def clip_name(kind, key):
    return 'media/%s/%s' % (kind, key.lower())


def text_questions(world, picker):
    creatures, places = world
    names = [c['name'] for c in creatures]
    place_names = [p['name'] for p in places]
    out = []
    shapes = list(SHAPES)
    for i, first in enumerate(shapes):
        for second in shapes[i + 1:]:
            for a in range(2, 7):
                for b in range(2, 7):
                    right = a * SHAPES[first]['sides'] + b * SHAPES[second]['sides']
                    text = formatted(ASK['sides'], a=a, A=SHAPES[first]['many'], b=b, B=SHAPES[second]['many'])
                    out.append(question('txt_sides_%s%d_%s%d' % (first.lower(), a, second.lower(), b), 'Text',
                                        text, plain(right), [plain(n) for n in number_wrongs(picker, right)]))
    for c in creatures:
        key = c['name'].lower()
        out.append(question('txt_colour_' + key, 'Text', formatted(ASK['colour'], name=c['name']),
                            COLOURS[c['colour']], [COLOURS[k] for k in picker.others(list(COLOURS), c['colour'])]))
        out.append(question('txt_home_' + key, 'Text', formatted(ASK['home'], name=c['name']), plain(c['home']),
                            [plain(p) for p in picker.others(place_names, c['home'])]))
        out.append(question('txt_legs_' + key, 'Text', formatted(ASK['legs'], name=c['name']), plain(c['legs']),
                            [plain(n) for n in number_wrongs(picker, c['legs'])]))
        out.append(question('txt_carries_' + key, 'Text', formatted(ASK['carries'], name=c['name']),
                            OBJECTS[c['object']]['bare'],
                            [OBJECTS[k]['bare'] for k in picker.others(list(OBJECTS), c['object'])]))
    residents = {c['home']: c['name'] for c in creatures}
    for p in places:
        key = p['name'].lower()
        if p['name'] in residents:
            out.append(question('txt_resident_' + key, 'Text', formatted(ASK['resident'], place=p['name']),
                                plain(residents[p['name']]),
                                [plain(n) for n in picker.others(names, residents[p['name']])]))
        out.append(question('txt_roofs_' + key, 'Text', formatted(ASK['roofs'], place=p['name']),
                            COLOURS[p['roofs']], [COLOURS[k] for k in picker.others(list(COLOURS), p['roofs'])]))
        out.append(question('txt_moons_' + key, 'Text', formatted(ASK['moons'], place=p['name']),
                            plain(p['moons']), [plain(n) for n in number_wrongs(picker, p['moons'])]))
    return out


def creature_wrongs(picker, creatures, right):
    return [plain(n) for n in picker.others([c['name'] for c in creatures], right)]


def media_questions(world, picker):
    creatures, places = world
    out = []
    objects = list(OBJECTS)
    for key in objects:
        name = clip_name('silhouette', key)
        out.append(question('silh_' + key.lower(), 'Silhouette', ASK['silhouette'], OBJECTS[key]['bare'],
                            [OBJECTS[k]['bare'] for k in picker.others(objects, key)], [('Silhouette', name)],
                            clips=[{'name': name, 'kind': 'silhouette', 'object': key}]))
    for i, key in enumerate(objects):
        name = clip_name('haze', key)
        colour = list(COLOURS)[i % len(COLOURS)]
        out.append(question('mvis_' + key.lower(), 'Mavris Vision', ASK['blurred'], OBJECTS[key]['bare'],
                            [OBJECTS[k]['bare'] for k in picker.others(objects, key)], [('VideoMavrisVision', name)],
                            clips=[{'name': name, 'kind': 'haze', 'object': key, 'colour': colour}]))
    for shape in SHAPES:
        name = clip_name('haze', shape)
        out.append(question('mvis_' + shape.lower(), 'Mavris Vision', ASK['blurred'], SHAPES[shape]['one'],
                            [SHAPES[k]['one'] for k in picker.others(list(SHAPES), shape)],
                            [('VideoMavrisVision', name)],
                            clips=[{'name': name, 'kind': 'haze', 'shape': shape, 'colour': 'Orange'}]))
    for c in creatures:
        name = clip_name('mirror', 'sign_' + c['name'])
        out.append(question('upon_sign_' + c['name'].lower(), 'Upon Reflection', ASK['sign'], plain(c['home']),
                            [plain(p) for p in picker.others([p['name'] for p in places], c['home'])],
                            [('VideoUponReflexion', name)],
                            clips=[{'name': name, 'kind': 'mirror', 'creature': c['name'], 'sign': c['home']}]))
    for c in creatures[:8]:
        name = clip_name('mirror', 'legs_' + c['name'])
        out.append(question('upon_legs_' + c['name'].lower(), 'Upon Reflection', ASK['mirror_legs'],
                            plain(c['legs']), [plain(n) for n in number_wrongs(picker, c['legs'])],
                            [('VideoUponReflexion', name)],
                            clips=[{'name': name, 'kind': 'mirror', 'creature': c['name'], 'sign': ''}]))
    for c in creatures:
        tips = [formatted(CLUE['home'], place=c['home']),
                formatted(CLUE['carries'], object=OBJECTS[c['object']]['indef']),
                formatted(CLUE['legs'], legs=c['legs'])]
        out.append(question('whoa_' + c['name'].lower(), 'Who Am I', ASK['whoami'], plain(c['name']),
                            creature_wrongs(picker, creatures, c['name']), tips=tips))
    for shape in SHAPES:
        for count in range(2, 8):
            name = clip_name('play', 'count_%s_%d' % (shape, count))
            out.append(question('play_count_%s_%d' % (shape.lower(), count), 'My Play',
                                formatted(ASK['count'], A=SHAPES[shape]['many']), plain(count),
                                [plain(n) for n in number_wrongs(picker, count)], [('Video', name)],
                                clips=[{'name': name, 'kind': 'count', 'shape': shape, 'count': count}]))
    for colour in COLOURS:
        name = clip_name('play', 'ball_' + colour)
        out.append(question('play_ball_' + colour.lower(), 'My Play', ASK['ball'], COLOURS[colour],
                            [COLOURS[k] for k in picker.others(list(COLOURS), colour)], [('Video', name)],
                            clips=[{'name': name, 'kind': 'ball', 'colour': colour}]))
    for c in creatures:
        name = clip_name('play', 'bridge_' + c['name'])
        out.append(question('play_bridge_' + c['name'].lower(), 'My Play', ASK['crossed'], plain(c['name']),
                            creature_wrongs(picker, creatures, c['name']), [('Video', name)],
                            clips=[{'name': name, 'kind': 'bridge', 'creature': c['name']}]))
    shapes = list(SHAPES)
    for i, first in enumerate(shapes):
        for j in range(i + 1, len(shapes)):
            for k in range(j + 1, len(shapes)):
                items = [first, shapes[j], shapes[k]]
                # The pictures in the clip's cells 1 to 3 in a drawn order; the right order is by sides.
                cells = [items.pop(picker.below(len(items))) for _ in range(3)]
                ordered = sorted(cells, key=lambda s: SHAPES[s]['sides'])
                orders = [cells.index(s) + 1 for s in ordered]
                key = '_'.join(s.lower() for s in ordered)
                name = clip_name('sequence', key)
                listing = [{language: ', '.join(SHAPES[s]['one'][language] for s in seq) for language in LANGUAGES}
                           for seq in (ordered, ordered[::-1], [ordered[1], ordered[0], ordered[2]],
                                       [ordered[0], ordered[2], ordered[1]])]
                out.append(question('sequ_' + key, 'Sequentials', ASK['order'], listing[0], listing[1:],
                                    [('VideoSEQ', name), ('Order1', orders[0]), ('Order2', orders[1]),
                                     ('Order3', orders[2])],
                                    clips=[{'name': name, 'kind': 'sequence', 'cells': cells}]))
    said = [(c, 'home', formatted(CLUE['home_carries'], place=c['home'], object=OBJECTS[c['object']]['indef']))
            for c in creatures]
    pairs = [(c['legs'], c['object']) for c in creatures]
    said += [(c, 'legs', formatted(CLUE['legs_carries'], legs=c['legs'], object=OBJECTS[c['object']]['indef']))
             for c in creatures if pairs.count((c['legs'], c['object'])) == 1][:4]
    for c, kind, quote in said:
        out.append(question('said_%s_%s' % (c['name'].lower(), kind), 'Who Said This',
                            formatted(ASK['said'], quote=quote), plain(c['name']),
                            creature_wrongs(picker, creatures, c['name']),
                            clips=[{'voice': 'said_%s_%s' % (c['name'].lower(), kind), 'creature': c['name'],
                                    'line': quote}]))
    for i in range(16):
        shown = [objects[(i + step * 5) % len(objects)] for step in range(4)]
        gone = shown[i % 4]
        name = clip_name('missing', '%02d' % (i + 1))
        out.append(question('miss_%02d' % (i + 1), "What's Missing", ASK['missing'], OBJECTS[gone]['bare'],
                            [OBJECTS[k]['bare'] for k in shown if k != gone], [('WhatsMissing', name)],
                            clips=[{'name': name, 'kind': 'missing', 'objects': shown, 'gone': gone}]))
    for c in creatures[:16]:
        first, second = clip_name('line', c['name'] + '_a'), clip_name('line', c['name'] + '_b')
        ending = lambda key: formatted(CLUE['line_end'], object=OBJECTS[key]['indef'])  # noqa: E731
        start = formatted(CLUE['line_start'], place=c['home'])
        out.append(question('line_' + c['name'].lower(), 'Finish The Line', formatted(ASK['line_end'],
                            name=c['name']), ending(c['object']),
                            [ending(k) for k in picker.others(objects, c['object'])],
                            [('FirstVideo', first), ('SecondVideo', second)],
                            clips=[{'name': first, 'kind': 'line', 'creature': c['name'], 'line': start},
                                   {'name': second, 'kind': 'line', 'creature': c['name'],
                                    'line': formatted(CLUE['home_carries'], place=c['home'],
                                                      object=OBJECTS[c['object']]['indef'])}]))
    return out


def build():
    world = lexicon.read_world()
    picker = Picker(20261217)
    questions = text_questions(world, picker) + media_questions(world, picker)
    for q in questions:
        for field, texts in q['texts'].items():
            for language, text in texts.items():
                text.encode('latin-1')  # the fonts cover Latin-1 only
        answers = [q['texts'][f]['english'] for f in ('RealAnswer', 'FalseAnswer1', 'FalseAnswer2', 'FalseAnswer3')]
        assert len(set(answers)) == 4, q['name']
    for puzzle_type, capacity in ASKED_CAPACITY.items():
        count = sum(1 for q in questions if q['type'] == puzzle_type)
        assert count >= capacity, (puzzle_type, count, capacity)
    assert len({q['name'] for q in questions}) == len(questions)
    return questions


def clips():
    """The film clips and voice lines the questions name, in question order."""
    return [clip for q in build() for clip in q['clips']]


def named_strings():
    """The named strings of the puzzle types: titles, tutorials and the French variants the match swaps in."""
    strings = {}
    for code, texts in TITLES.items():
        strings['puzzles/title/' + code] = texts
    for code, texts in TUTORIALS.items():
        strings['puzzles/tutorial/' + code] = texts
    for code in FRENCH_VARIANTS:
        strings['puzzles/tutorial/%s_FRENCH' % code] = five(*([TUTORIALS[code]['french']] * 5))
    for name, text in SHAKE_FRENCH.items():
        strings[name] = five(*([text] * 5))
    return strings


def bank_fields():
    """The language banks' entries of the questions: (id, texts by language), in template order."""
    return [('TRIV:%s:%s:0' % (q['name'], field), texts) for q in build() for field, texts in q['texts'].items()]


def entity_file(type_name, objects, encoding='ISO-8859-1'):
    lines = ['<?xml version="1.0" encoding="%s"?>' % encoding, '<Korvan>']
    for name, properties in objects:
        lines += ['  <object type="%s" name="%s" version="1">' % (type_name, name), '    <properties>']
        lines += ['      <p n="%s" k="_%s">%s</p>' % (key, key.lower(), escape(str(value)))
                  for key, value in properties]
        lines += ['    </properties>', '  </object>']
    lines.append('</Korvan>')
    return ('\n'.join(lines) + '\n').encode('latin-1')


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        out.write(data)


def main():
    disc = sys.argv[1]
    templates = os.path.join(disc, 'data', 'templates')
    trivia = []
    for q in build():
        properties = [(f, t['english']) for f, t in q['texts'].items() if not f.startswith('Tip')]
        properties.append(('PuzzleType', q['type']))
        properties += q['media'] + [(f, t['english']) for f, t in q['texts'].items() if f.startswith('Tip')]
        trivia.append((q['name'], properties))
    write(os.path.join(templates, 'trivia.kxr'), entity_file('TRIVIAMASTER', trivia))
    types = []
    for word, group, input_type, score, seconds, code in PUZZLE_TYPES:
        layout = code.lower()
        types.append(('puzzle_' + layout, [
            ('PuzzleGroup', group), ('PuzzleType', word), ('InputType', input_type), ('Score', score),
            ('QuestionLayout', 'hud/question'), ('TutorialLayout', 'hud/tutorial'),
            ('TitleText', 'puzzles/title/' + code), ('TutorialText', 'puzzles/tutorial/' + code),
            ('Background', 'hud/background/' + layout), ('BackgroundGroup', 'hud/background'),
            ('QuestionTime', '%.1f' % seconds), ('DelayContent', '2.0'), ('DelayPointsDecrease', '3.0')]))
    write(os.path.join(templates, 'puzzletype.kxr'), entity_file('PUZZLETYPEMASTER', types, 'utf-8'))
    players = [('player_%d' % (i + 1), [('Color', '%d %d %d' % lexicon.COLOUR_RGB[colour]),
                                        ('GuiGroup', 'hud/player/%d' % (i + 1))])
               for i, colour in enumerate(PLAYER_COLOURS)]
    write(os.path.join(templates, 'player.kxr'), entity_file('PLAYERMASTER', players, 'utf-8'))
    packs = [(name, [('UnlockScore', score), ('ImageFolder', folder)]) for name, score, folder in BONUS_PACKS]
    write(os.path.join(templates, 'lockedcontent.kxr'), entity_file('LOCKEDCONTENTMASTER', packs, 'utf-8'))
    import make_text_banks
    make_text_banks.write_all(disc)


if __name__ == '__main__':
    main()
