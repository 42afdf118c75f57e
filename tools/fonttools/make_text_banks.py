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

# The texts of the game's screens (data/templates/guigroup.kxr and data/scripts/config.lua), each language as
# it is written.
def ui(english, french, spanish, german, italian):
    return {'english': english, 'french': french, 'spanish': spanish, 'german': german, 'italian': italian}


def fr(text):
    """French: a no-break space before '!', '?' and ':'."""
    for mark in '!?:':
        text = text.replace(' ' + mark, NBSP + mark)
    return text


UI_STRINGS = {
    'ui/title': ui('Moonvale', 'Moonvale', 'Moonvale', 'Moonvale', 'Moonvale'),
    'ui/play': ui('Play', 'Jouer', 'Jugar', 'Spielen', 'Gioca'),
    'ui/party': ui('Party play', 'Partie express', 'Modo fiesta', 'Partyspiel', 'Modalità festa'),
    'ui/questions': ui('questions', 'questions', 'preguntas', 'Fragen', 'domande'),
    'ui/menuhint': ui('Up and Down to choose, Left and Right for the questions, A to go',
                      fr('Haut et Bas pour choisir, Gauche et Droite pour les questions, A pour valider'),
                      'Arriba y Abajo para elegir, Izquierda y Derecha para las preguntas, A para seguir',
                      'Oben und Unten zum Wählen, Links und Rechts für die Fragen, A zum Starten',
                      'Su e Giù per scegliere, Sinistra e Destra per le domande, A per iniziare'),
    'ui/loading': ui('Loading...', 'Chargement...', 'Cargando...', 'Wird geladen...', 'Caricamento...'),
    'ui/player': ui('Player', 'Joueur', 'Jugador', 'Spieler', 'Giocatore'),
    'ui/players': ui('Players', 'Joueurs', 'Jugadores', 'Spieler', 'Giocatori'),
    'ui/join': ui('Press A to join', fr('Appuyez sur A pour jouer'), 'Pulsa A para jugar', 'Drücke A zum Mitspielen',
                  'Premi A per giocare'),
    'ui/choose': ui('Left, Right: name. A: ready', fr('Gauche, Droite : nom. A : prêt'),
                    'Izquierda, Derecha: nombre. A: listo', 'Links, Rechts: Name. A: bereit',
                    'Sinistra, Destra: nome. A: pronto'),
    'ui/ready': ui('Ready!', fr('Prêt !'), '¡Listo!', 'Bereit!', 'Pronto!'),
    'ui/lobbyhint': ui('When everyone is ready, A starts the game. B leaves.',
                       fr('Quand tout le monde est prêt, A lance la partie. B quitte.'),
                       'Cuando todos estén listos, A empieza la partida. B sale.',
                       'Wenn alle bereit sind, startet A das Spiel. B geht.',
                       'Quando tutti sono pronti, A avvia la partita. B esce.'),
    'ui/round': ui('Round', 'Manche', 'Ronda', 'Runde', 'Round'),
    'ui/finalround': ui('Final round', 'Manche finale', 'Ronda final', 'Finalrunde', 'Round finale'),
    'ui/finalrule': ui('Every question is worth 5000 points, and a wrong answer loses them!',
                       fr('Chaque question vaut 5000 points, et une mauvaise réponse les fait perdre !'),
                       '¡Cada pregunta vale 5000 puntos, y un error los resta!',
                       'Jede Frage ist 5000 Punkte wert, und eine falsche Antwort kostet sie!',
                       'Ogni domanda vale 5000 punti, e una risposta sbagliata li toglie!'),
    'ui/getready': ui('Get ready!', fr('Préparez-vous !'), '¡Preparaos!', 'Macht euch bereit!', 'Preparatevi!'),
    'ui/hint_choice': ui('Press the direction of your answer', fr('Appuyez sur la direction de votre réponse'),
                         'Pulsa la dirección de tu respuesta', 'Drücke die Richtung deiner Antwort',
                         'Premi la direzione della tua risposta'),
    'ui/hint_shake': ui('Shake your remote to buzz in!', fr('Secouez pour buzzer !'), '¡Agita el mando para pulsar!',
                        'Schüttle die Fernbedienung zum Buzzern!', 'Scuoti il telecomando per prenotarti!'),
    'ui/hint_shakeA': ui('Hold A and shake to buzz in!', fr('Maintenez A et secouez !'), '¡Mantén A y agita!',
                         'Halte A und schüttle!', 'Tieni premuto A e scuoti!'),
    'ui/hint_sequence': ui('Up, Right, Down: the pictures in order. B starts again.',
                           fr('Haut, Droite, Bas : les images dans l\'ordre. B recommence.'),
                           'Arriba, Derecha, Abajo: las imágenes en orden. B vuelve a empezar.',
                           'Oben, Rechts, Unten: die Bilder der Reihe nach. B fängt neu an.',
                           'Su, Destra, Giù: le immagini in ordine. B ricomincia.'),
    'ui/buzzed': ui('buzzed in!', fr('a buzzé !'), '¡ha pulsado!', 'hat gebuzzert!', 'si è prenotato!'),
    'ui/right': ui('Correct!', fr('Juste !'), '¡Correcto!', 'Richtig!', 'Giusto!'),
    'ui/wrong': ui('Wrong', 'Faux', 'Incorrecto', 'Falsch', 'Sbagliato'),
    'ui/answered': ui('Answered', 'Répondu', 'Respondido', 'Geantwortet', 'Risposto'),
    'ui/timeup': ui("Time's up", 'Temps écoulé', 'Tiempo agotado', 'Zeit um', 'Tempo scaduto'),
    'ui/scores': ui('Scores', 'Scores', 'Puntuaciones', 'Punktestand', 'Punteggi'),
    'ui/final': ui('Final score', 'Score final', 'Puntuación final', 'Endstand', 'Punteggio finale'),
    'ui/wins': ui('wins!', fr('gagne !'), '¡gana!', 'gewinnt!', 'vince!'),
    'ui/total': ui('Accumulated score', 'Score cumulé', 'Puntuación acumulada', 'Gesamtpunktzahl',
                   'Punteggio accumulato'),
    'ui/paused': ui('Pause', 'Pause', 'Pausa', 'Pause', 'Pausa'),
    'ui/pausehint': ui('Press + to go on', fr('Appuyez sur + pour continuer'), 'Pulsa + para seguir',
                       'Drücke + zum Weiterspielen', 'Premi + per continuare'),
    'ui/tomenu': ui('Press A for the main menu', fr('Appuyez sur A pour le menu'), 'Pulsa A para el menú',
                    'Drücke A für das Hauptmenü', 'Premi A per il menu'),
    'ui/points': ui('points', 'points', 'puntos', 'Punkte', 'punti'),
    'ui/up': ui('Up', 'Haut', 'Arriba', 'Oben', 'Su'),
    'ui/rightdir': ui('Right', 'Droite', 'Derecha', 'Rechts', 'Destra'),
    'ui/down': ui('Down', 'Bas', 'Abajo', 'Unten', 'Giù'),
    'ui/left': ui('Left', 'Gauche', 'Izquierda', 'Links', 'Sinistra'),
    'ui/answer': ui('The answer', fr('La réponse'), 'La respuesta', 'Die Antwort', 'La risposta'),
}
STRINGS.update(UI_STRINGS)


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
