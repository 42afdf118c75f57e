"""The words and sentences of the sample disc's questions in its five languages.

Every entry lists English, French, Spanish, German and Italian in that order. Sentences are format strings over
named fields; French puts a no-break space before "?", "!", ":" and inside its guillemets. Every letter is in
Latin-1, which the disc's fonts cover (make_questions.py checks it).
"""
import os

LANGUAGES = ['english', 'french', 'spanish', 'german', 'italian']
NBSP = '\u00a0'


def five(*texts):
    assert len(texts) == 5
    return dict(zip(LANGUAGES, texts))


def fr(text):
    """French typography: a no-break space before the high punctuation marks and inside guillemets."""
    for mark in '?!:':
        text = text.replace(' ' + mark, NBSP + mark)
    return text.replace('« ', '«' + NBSP).replace(' »', NBSP + '»')


def sentence(en, fr_text, es, de, it):
    return five(en, fr(fr_text), es, de, it)


# Colours as nouns (the answer to "what colour").
COLOURS = {
    'Red': five('Red', 'Rouge', 'Rojo', 'Rot', 'Rosso'),
    'Blue': five('Blue', 'Bleu', 'Azul', 'Blau', 'Blu'),
    'Green': five('Green', 'Vert', 'Verde', 'Grün', 'Verde'),
    'Yellow': five('Yellow', 'Jaune', 'Amarillo', 'Gelb', 'Giallo'),
    'Orange': five('Orange', 'Orange', 'Naranja', 'Orange', 'Arancione'),
    'Purple': five('Purple', 'Violet', 'Morado', 'Lila', 'Viola'),
    'White': five('White', 'Blanc', 'Blanco', 'Weiß', 'Bianco'),
    'Black': five('Black', 'Noir', 'Negro', 'Schwarz', 'Nero'),
    'Pink': five('Pink', 'Rose', 'Rosa', 'Rosa', 'Rosa'),
    'Brown': five('Brown', 'Marron', 'Marrón', 'Braun', 'Marrone'),
    'Grey': five('Grey', 'Gris', 'Gris', 'Grau', 'Grigio'),
    'Gold': five('Gold', 'Or', 'Oro', 'Gold', 'Oro'),
}
# The colours' pixels in the pictures.
COLOUR_RGB = {
    'Red': (220, 40, 40), 'Blue': (40, 80, 220), 'Green': (40, 170, 60), 'Yellow': (240, 220, 40),
    'Orange': (245, 140, 30), 'Purple': (140, 60, 190), 'White': (245, 245, 245), 'Black': (25, 25, 30),
    'Pink': (245, 150, 190), 'Brown': (130, 80, 40), 'Grey': (140, 140, 150), 'Gold': (212, 175, 55),
}

# Objects: the bare noun (an answer), the definite form (a subject) and the indefinite form (an object; German
# in the accusative).
OBJECTS = {
    'Lantern': {'bare': five('Lantern', 'Lanterne', 'Farol', 'Laterne', 'Lanterna'),
                'def': five('the lantern', 'la lanterne', 'el farol', 'die Laterne', 'la lanterna'),
                'indef': five('a lantern', 'une lanterne', 'un farol', 'eine Laterne', 'una lanterna')},
    'Key': {'bare': five('Key', 'Clé', 'Llave', 'Schlüssel', 'Chiave'),
            'def': five('the key', 'la clé', 'la llave', 'der Schlüssel', 'la chiave'),
            'indef': five('a key', 'une clé', 'una llave', 'einen Schlüssel', 'una chiave')},
    'Bell': {'bare': five('Bell', 'Cloche', 'Campana', 'Glocke', 'Campana'),
             'def': five('the bell', 'la cloche', 'la campana', 'die Glocke', 'la campana'),
             'indef': five('a bell', 'une cloche', 'una campana', 'eine Glocke', 'una campana')},
    'Cup': {'bare': five('Cup', 'Tasse', 'Taza', 'Tasse', 'Tazza'),
            'def': five('the cup', 'la tasse', 'la taza', 'die Tasse', 'la tazza'),
            'indef': five('a cup', 'une tasse', 'una taza', 'eine Tasse', 'una tazza')},
    'Boot': {'bare': five('Boot', 'Botte', 'Bota', 'Stiefel', 'Stivale'),
             'def': five('the boot', 'la botte', 'la bota', 'der Stiefel', 'lo stivale'),
             'indef': five('a boot', 'une botte', 'una bota', 'einen Stiefel', 'uno stivale')},
    'Umbrella': {'bare': five('Umbrella', 'Parapluie', 'Paraguas', 'Regenschirm', 'Ombrello'),
                 'def': five('the umbrella', 'le parapluie', 'el paraguas', 'der Regenschirm', "l'ombrello"),
                 'indef': five('an umbrella', 'un parapluie', 'un paraguas', 'einen Regenschirm', 'un ombrello')},
    'Anchor': {'bare': five('Anchor', 'Ancre', 'Ancla', 'Anker', 'Ancora'),
               'def': five('the anchor', "l'ancre", 'el ancla', 'der Anker', "l'ancora"),
               'indef': five('an anchor', 'une ancre', 'un ancla', 'einen Anker', "un'ancora")},
    'Star': {'bare': five('Star', 'Étoile', 'Estrella', 'Stern', 'Stella'),
             'def': five('the star', "l'étoile", 'la estrella', 'der Stern', 'la stella'),
             'indef': five('a star', 'une étoile', 'una estrella', 'einen Stern', 'una stella')},
    'Mushroom': {'bare': five('Mushroom', 'Champignon', 'Seta', 'Pilz', 'Fungo'),
                 'def': five('the mushroom', 'le champignon', 'la seta', 'der Pilz', 'il fungo'),
                 'indef': five('a mushroom', 'un champignon', 'una seta', 'einen Pilz', 'un fungo')},
    'Feather': {'bare': five('Feather', 'Plume', 'Pluma', 'Feder', 'Piuma'),
                'def': five('the feather', 'la plume', 'la pluma', 'die Feder', 'la piuma'),
                'indef': five('a feather', 'une plume', 'una pluma', 'eine Feder', 'una piuma')},
    'Crown': {'bare': five('Crown', 'Couronne', 'Corona', 'Krone', 'Corona'),
              'def': five('the crown', 'la couronne', 'la corona', 'die Krone', 'la corona'),
              'indef': five('a crown', 'une couronne', 'una corona', 'eine Krone', 'una corona')},
    'Hourglass': {'bare': five('Hourglass', 'Sablier', 'Reloj de arena', 'Sanduhr', 'Clessidra'),
                  'def': five('the hourglass', 'le sablier', 'el reloj de arena', 'die Sanduhr', 'la clessidra'),
                  'indef': five('an hourglass', 'un sablier', 'un reloj de arena', 'eine Sanduhr',
                                'una clessidra')},
    'Kite': {'bare': five('Kite', 'Cerf-volant', 'Cometa', 'Drachen', 'Aquilone'),
             'def': five('the kite', 'le cerf-volant', 'la cometa', 'der Drachen', "l'aquilone"),
             'indef': five('a kite', 'un cerf-volant', 'una cometa', 'einen Drachen', 'un aquilone')},
    'Fish': {'bare': five('Fish', 'Poisson', 'Pez', 'Fisch', 'Pesce'),
             'def': five('the fish', 'le poisson', 'el pez', 'der Fisch', 'il pesce'),
             'indef': five('a fish', 'un poisson', 'un pez', 'einen Fisch', 'un pesce')},
    'Teapot': {'bare': five('Teapot', 'Théière', 'Tetera', 'Teekanne', 'Teiera'),
               'def': five('the teapot', 'la théière', 'la tetera', 'die Teekanne', 'la teiera'),
               'indef': five('a teapot', 'une théière', 'una tetera', 'eine Teekanne', 'una teiera')},
    'Drum': {'bare': five('Drum', 'Tambour', 'Tambor', 'Trommel', 'Tamburo'),
             'def': five('the drum', 'le tambour', 'el tambor', 'die Trommel', 'il tamburo'),
             'indef': five('a drum', 'un tambour', 'un tambor', 'eine Trommel', 'un tamburo')},
}

# Shapes: sides, singular (an answer) and plural (after a count of 2 or more).
SHAPES = {
    'Triangle': {'sides': 3, 'one': five('Triangle', 'Triangle', 'Triángulo', 'Dreieck', 'Triangolo'),
                 'many': five('triangles', 'triangles', 'triángulos', 'Dreiecke', 'triangoli')},
    'Square': {'sides': 4, 'one': five('Square', 'Carré', 'Cuadrado', 'Quadrat', 'Quadrato'),
               'many': five('squares', 'carrés', 'cuadrados', 'Quadrate', 'quadrati')},
    'Pentagon': {'sides': 5, 'one': five('Pentagon', 'Pentagone', 'Pentágono', 'Fünfeck', 'Pentagono'),
                 'many': five('pentagons', 'pentagones', 'pentágonos', 'Fünfecke', 'pentagoni')},
    'Hexagon': {'sides': 6, 'one': five('Hexagon', 'Hexagone', 'Hexágono', 'Sechseck', 'Esagono'),
                'many': five('hexagons', 'hexagones', 'hexágonos', 'Sechsecke', 'esagoni')},
    'Heptagon': {'sides': 7, 'one': five('Heptagon', 'Heptagone', 'Heptágono', 'Siebeneck', 'Ettagono'),
                 'many': five('heptagons', 'heptagones', 'heptágonos', 'Siebenecke', 'ettagoni')},
    'Octagon': {'sides': 8, 'one': five('Octagon', 'Octogone', 'Octógono', 'Achteck', 'Ottagono'),
                'many': five('octagons', 'octogones', 'octógonos', 'Achtecke', 'ottagoni')},
}

# Questions and clues.
ASK = {
    'sides': sentence('How many sides do {a} {A} and {b} {B} have altogether?',
                      'Combien de côtés ont {a} {A} et {b} {B} au total ?',
                      '¿Cuántos lados tienen {a} {A} y {b} {B} en total?',
                      'Wie viele Seiten haben {a} {A} und {b} {B} zusammen?',
                      'Quanti lati hanno in tutto {a} {A} e {b} {B}?'),
    'colour': sentence('What colour is {name}?', 'De quelle couleur est {name} ?', '¿De qué color es {name}?',
                       'Welche Farbe hat {name}?', 'Di che colore è {name}?'),
    'home': sentence('Where does {name} live?', 'Où vit {name} ?', '¿Dónde vive {name}?', 'Wo wohnt {name}?',
                     'Dove vive {name}?'),
    'resident': sentence('Who lives in {place}?', 'Qui vit à {place} ?', '¿Quién vive en {place}?',
                         'Wer wohnt in {place}?', 'Chi vive a {place}?'),
    'legs': sentence('How many legs does {name} have?', 'Combien de pattes a {name} ?',
                     '¿Cuántas patas tiene {name}?', 'Wie viele Beine hat {name}?', 'Quante zampe ha {name}?'),
    'carries': sentence('What does {name} carry?', 'Que porte {name} ?', '¿Qué lleva {name}?',
                        'Was trägt {name}?', 'Che cosa porta {name}?'),
    'roofs': sentence('What colour are the roofs of {place}?', 'De quelle couleur sont les toits de {place} ?',
                      '¿De qué color son los tejados de {place}?', 'Welche Farbe haben die Dächer von {place}?',
                      'Di che colore sono i tetti di {place}?'),
    'moons': sentence('How many moons shine over {place}?', 'Combien de lunes brillent sur {place} ?',
                      '¿Cuántas lunas brillan sobre {place}?', 'Wie viele Monde scheinen über {place}?',
                      'Quante lune splendono su {place}?'),
    'whoami': sentence('Who am I?', 'Qui suis-je ?', '¿Quién soy?', 'Wer bin ich?', 'Chi sono?'),
    'said': sentence('Who said: "{quote}"?', 'Qui a dit : « {quote} » ?', '¿Quién dijo: «{quote}»?',
                     'Wer hat gesagt: »{quote}«?', 'Chi ha detto: «{quote}»?'),
    'silhouette': sentence('Which object has this silhouette?', 'Quel objet a cette silhouette ?',
                           '¿Qué objeto tiene esta silueta?', 'Welcher Gegenstand hat diesen Umriss?',
                           'Quale oggetto ha questa sagoma?'),
    'blurred': sentence('What is hidden in the haze?', 'Que cache la brume ?', '¿Qué se esconde en la bruma?',
                        'Was verbirgt sich im Dunst?', 'Che cosa si nasconde nella foschia?'),
    'sign': sentence('Which place is written on the sign?', 'Quel lieu est écrit sur le panneau ?',
                     '¿Qué lugar está escrito en el cartel?', 'Welcher Ort steht auf dem Schild?',
                     'Quale luogo è scritto sul cartello?'),
    'mirror_legs': sentence('How many legs does the creature in the mirror have?',
                            'Combien de pattes a la créature du miroir ?',
                            '¿Cuántas patas tiene la criatura del espejo?',
                            'Wie viele Beine hat das Wesen im Spiegel?',
                            'Quante zampe ha la creatura nello specchio?'),
    'count': sentence('How many {A} appeared?', 'Combien de {A} sont apparus ?', '¿Cuántos {A} aparecieron?',
                      'Wie viele {A} sind erschienen?', 'Quanti {A} sono apparsi?'),
    'ball': sentence('What colour was the ball?', 'De quelle couleur était la balle ?',
                     '¿De qué color era la pelota?', 'Welche Farbe hatte der Ball?', 'Di che colore era la palla?'),
    'crossed': sentence('Who crossed the bridge?', 'Qui a traversé le pont ?', '¿Quién cruzó el puente?',
                        'Wer ist über die Brücke gegangen?', 'Chi ha attraversato il ponte?'),
    'missing': sentence('What has disappeared?', "Qu'est-ce qui a disparu ?", '¿Qué ha desaparecido?',
                        'Was ist verschwunden?', 'Che cosa è sparito?'),
    'line_end': sentence('How does the line of {name} end?', 'Comment finit la phrase de {name} ?',
                         '¿Cómo termina la frase de {name}?', 'Wie endet der Satz von {name}?',
                         'Come finisce la frase di {name}?'),
    'order': sentence('Put the shapes in order: fewest sides first.',
                      'Rangez les formes : le moins de côtés en premier.',
                      'Ordena las formas: primero la de menos lados.',
                      'Ordne die Formen: die mit den wenigsten Seiten zuerst.',
                      'Metti in ordine le forme: prima quella con meno lati.'),
}
CLUE = {
    'home': sentence('I live in {place}.', 'Je vis à {place}.', 'Vivo en {place}.', 'Ich wohne in {place}.',
                     'Vivo a {place}.'),
    'carries': sentence('I carry {object}.', 'Je porte {object}.', 'Llevo {object}.', 'Ich trage {object}.',
                        'Porto {object}.'),
    'legs': sentence('I have {legs} legs.', "J'ai {legs} pattes.", 'Tengo {legs} patas.', 'Ich habe {legs} Beine.',
                     'Ho {legs} zampe.'),
    'home_carries': sentence('I live in {place} and I carry {object}.', 'Je vis à {place} et je porte {object}.',
                             'Vivo en {place} y llevo {object}.', 'Ich wohne in {place} und trage {object}.',
                             'Vivo a {place} e porto {object}.'),
    'legs_carries': sentence('I have {legs} legs and I carry {object}.',
                             "J'ai {legs} pattes et je porte {object}.", 'Tengo {legs} patas y llevo {object}.',
                             'Ich habe {legs} Beine und trage {object}.', 'Ho {legs} zampe e porto {object}.'),
    # The first half of a line of Finish The Line, and its end.
    'line_start': sentence('I live in {place} and I carry...', 'Je vis à {place} et je porte...',
                           'Vivo en {place} y llevo...', 'Ich wohne in {place} und trage...',
                           'Vivo a {place} e porto...'),
    'line_end': five('...{object}.', '...{object}.', '...{object}.', '...{object}.', '...{object}.'),
}


def read_world(path=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'world.tsv')):
    """The creatures and places of world.tsv, in file order."""
    creatures, places = [], []
    with open(path, encoding='utf-8') as source:
        for line in source:
            if line.startswith('#') or not line.strip():
                continue
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'creature':
                name, colour, home, legs, carried, voice, pitch = fields[1:]
                creatures.append({'name': name, 'colour': colour, 'home': home, 'legs': int(legs),
                                  'object': carried, 'voice': voice, 'pitch': int(pitch)})
            elif fields[0] == 'place':
                name, roofs, moons = fields[1:]
                places.append({'name': name, 'roofs': roofs, 'moons': int(moons)})
    return creatures, places
