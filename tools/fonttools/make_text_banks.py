#!/usr/bin/env python3
"""Writes the sample disc's named strings and language text banks from the table below.

    tools/fonttools/make_text_banks.py DISC_DIR

The named strings' template file "data/templates/unistrings.kxr" carries the English texts (Latin-1: the entity
reader widens each byte); "data/languages/<language>.xml" holds the same strings in each of the five languages,
UTF-16LE with a byte-order mark, one "textfield" per named string ("UNIS:<name>:Text:0"). French puts a no-break
space before "!", "?" and ":". Every letter is in Latin-1, which the disc's fonts cover.

The question tool (tools/questiontools/make_questions.py) adds the puzzle types' named strings and, after the
named strings, a "textfield" for every text of every question ("TRIV:<question>:<attribute>:0").
"""
import os
import sys
from xml.sax.saxutils import escape

NBSP = '\u00a0'
LANGUAGES = ['english', 'french', 'spanish', 'german', 'italian']
STRINGS = {
    'disc/title': {
        'english': 'Welcome to Moonvale',
        'french': 'Bienvenue à Moonvale',
        'spanish': 'Bienvenido a Moonvale',
        'german': 'Willkommen in Moonvale',
        'italian': 'Benvenuti a Moonvale',
    },
    'disc/body': {
        'english': 'Press A to start. Every answer counts!',
        'french': 'Appuyez sur A pour commencer. Chaque réponse compte' + NBSP + '!',
        'spanish': 'Pulsa A para empezar. ¡Cada respuesta cuenta!',
        'german': 'Drücke A, um zu beginnen. Jede Antwort zählt!',
        'italian': 'Premi A per iniziare. Ogni risposta conta!',
    },
    'disc/question': {
        'english': 'Which river flows through Paris?',
        'french': 'Quel fleuve traverse Paris' + NBSP + '?',
        'spanish': '¿Qué río atraviesa París?',
        'german': 'Welcher Fluss fließt durch Paris?',
        'italian': 'Quale fiume attraversa Parigi?',
    },
    'disc/letters': {
        'english': 'Borrowed words: café, naïve, façade, résumé',
        'french': 'Lettres' + NBSP + ': à â ç é è ê ë î ï ô ù û ü ÿ',
        'spanish': 'Letras: á é í ó ú ü ñ ¿ ¡',
        'german': 'Buchstaben: ä ö ü Ä Ö Ü ß',
        'italian': 'Lettere: à è é ì ò ù',
    },
    'disc/language': {
        'english': 'English',
        'french': 'Français',
        'spanish': 'Español',
        'german': 'Deutsch',
        'italian': 'Italiano',
    },
}


def question_texts():
    """The question tool's named strings and bank entries."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'questiontools'))
    import make_questions
    return make_questions.named_strings(), make_questions.bank_fields()


def write_all(disc):
    extra_strings, fields = question_texts()
    strings = dict(STRINGS)
    strings.update(extra_strings)
    kxr = ['<?xml version="1.0" encoding="ISO-8859-1"?>', '<Korvan>']
    for name, texts in strings.items():
        kxr += ['  <object type="UNISTRINGSMASTER" name="%s" version="1">' % name, '    <properties>',
                '      <p n="Text" k="_text">%s</p>' % escape(texts['english']), '    </properties>', '  </object>']
    kxr.append('</Korvan>')
    with open(os.path.join(disc, 'data', 'templates', 'unistrings.kxr'), 'wb') as out:
        out.write(('\n'.join(kxr) + '\n').encode('latin-1'))
    fields = [('UNIS:%s:Text:0' % name, texts) for name, texts in strings.items()] + fields
    folder = os.path.join(disc, 'data', 'languages')
    os.makedirs(folder, exist_ok=True)
    for language in LANGUAGES:
        lines = ['<?xml version="1.0" encoding="UTF-16"?>', '<textbank>']
        for field, texts in fields:
            texts[language].encode('latin-1')  # the fonts cover Latin-1 only
            lines += ['  <textfield>', '    <id>%s</id>' % field,
                      '    <text>%s</text>' % escape(texts[language]), '  </textfield>']
        lines.append('</textbank>')
        with open(os.path.join(folder, language + '.xml'), 'wb') as out:
            out.write(('\n'.join(lines) + '\n').encode('utf-16'))  # little-endian with its byte-order mark


def main():
    write_all(sys.argv[1])


if __name__ == '__main__':
    main()
