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
    # The first screen: + (or 1) opens the main menu; A there clicks what the pointer is on.
    'disc/body': {
        'english': 'Press + to start. Every answer counts!',
        'french': 'Appuyez sur + pour commencer. Chaque réponse compte' + NBSP + '!',
        'spanish': 'Pulsa + para empezar. ¡Cada respuesta cuenta!',
        'german': 'Drücke +, um zu beginnen. Jede Antwort zählt!',
        'italian': 'Premi + per iniziare. Ogni risposta conta!',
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

# The messages of the message system (data/templates/guimessage.kxr) and the options screen. The storage texts
# the game replaces on European discs have their French and UK variants ("_FRENCH", "_UK"), the same in every
# language's bank.
NOT_ENOUGH_BLOCKS = ui('There is not enough free space in the console\'s memory to save your progress (1 block '
                       'is needed). Free some space in data management, or play on without saving.',
                       fr('Il n\'y a pas assez d\'espace libre dans la mémoire de la console pour sauvegarder '
                          'votre progression (1 bloc nécessaire). Libérez de l\'espace dans la gestion des '
                          'données, ou jouez sans sauvegarder.'),
                       'No hay suficiente espacio libre en la memoria de la consola para guardar tu progreso '
                       '(se necesita 1 bloque). Libera espacio en la gestión de datos o sigue sin guardar.',
                       'Im Speicher der Konsole ist nicht genug Platz frei, um deinen Fortschritt zu speichern '
                       '(1 Block wird benötigt). Schaffe Platz in der Datenverwaltung oder spiele ohne '
                       'Speichern weiter.',
                       'Nella memoria della console non c\'è spazio libero sufficiente per salvare i progressi '
                       '(serve 1 blocco). Libera spazio nella gestione dati o continua senza salvare.')
NOT_ENOUGH_INODES = ui('There are too many files in the console\'s memory to save your progress. Delete some '
                       'in data management, or play on without saving.',
                       fr('La mémoire de la console contient trop de fichiers pour sauvegarder votre '
                          'progression. Supprimez-en dans la gestion des données, ou jouez sans sauvegarder.'),
                       'Hay demasiados archivos en la memoria de la consola para guardar tu progreso. Borra '
                       'algunos en la gestión de datos o sigue sin guardar.',
                       'Im Speicher der Konsole sind zu viele Dateien, um deinen Fortschritt zu speichern. '
                       'Lösche einige in der Datenverwaltung oder spiele ohne Speichern weiter.',
                       'Nella memoria della console ci sono troppi file per salvare i progressi. Cancellane '
                       'qualcuno nella gestione dati o continua senza salvare.')
FILE_IS_CORRUPT = ui('The save data is damaged and cannot be read. It will be replaced by new data the next '
                     'time the game saves.',
                     fr('Les données de sauvegarde sont endommagées et ne peuvent pas être lues. Elles seront '
                        'remplacées par de nouvelles données à la prochaine sauvegarde.'),
                     'Los datos guardados están dañados y no se pueden leer. Se sustituirán por datos nuevos '
                     'la próxima vez que se guarde la partida.',
                     'Die gespeicherten Daten sind beschädigt und können nicht gelesen werden. Beim nächsten '
                     'Speichern werden sie durch neue Daten ersetzt.',
                     'I dati di salvataggio sono danneggiati e non possono essere letti. Saranno sostituiti da '
                     'nuovi dati al prossimo salvataggio.')
DATA_MANAGEMENT = ui('Data management', 'Gestion des données', 'Gestión de datos', 'Datenverwaltung',
                     'Gestione dati')
REMOTE_INTERRUPTED = ui('The connection to this remote was lost. Connect it again to go on with the match.',
                        fr('La connexion avec cette télécommande a été perdue. Reconnectez-la pour continuer '
                           'la partie.'),
                        'Se ha perdido la conexión con este mando. Vuelve a conectarlo para seguir con la '
                        'partida.',
                        'Die Verbindung zu dieser Fernbedienung wurde unterbrochen. Verbinde sie wieder, um '
                        'das Spiel fortzusetzen.',
                        'Il collegamento con questo telecomando si è interrotto. Ricollegalo per continuare '
                        'la partita.')


def same_text(texts, language):
    """One language's text in every bank."""
    return ui(*[texts[language]] * len(LANGUAGES))


MESSAGE_STRINGS = {
    'messages/remotetitle': ui('Remote not connected', 'Télécommande déconnectée', 'Mando desconectado',
                               'Fernbedienung nicht verbunden', 'Telecomando scollegato'),
    'messages/wiiRemoteInterrupted': REMOTE_INTERRUPTED,
    'messages/wiiRemoteInterrupted_FRENCH': same_text(REMOTE_INTERRUPTED, 'french'),
    'messages/lowbatterytitle': ui('Low battery', 'Piles faibles', 'Batería baja', 'Batterien fast leer',
                                   'Batterie scariche'),
    'messages/lowbattery': ui('The batteries of a remote are nearly flat. Replace them soon.',
                              fr('Les piles d\'une télécommande sont presque vides. Remplacez-les bientôt.'),
                              'Las pilas de un mando están casi gastadas. Cámbialas pronto.',
                              'Die Batterien einer Fernbedienung sind fast leer. Tausche sie bald aus.',
                              'Le batterie di un telecomando sono quasi scariche. Sostituiscile presto.'),
    'messages/nospacetitle': ui('Not enough space', 'Espace insuffisant', 'Espacio insuficiente',
                                'Nicht genug Platz', 'Spazio insufficiente'),
    'messages/notenoughmemoryblock': NOT_ENOUGH_BLOCKS,
    'messages/notenoughmemoryblock_FRENCH': same_text(NOT_ENOUGH_BLOCKS, 'french'),
    'messages/notenoughmemoryblock_UK': same_text(NOT_ENOUGH_BLOCKS, 'english'),
    'messages/notenoughmemoryinode': NOT_ENOUGH_INODES,
    'messages/notenoughmemoryinode_FRENCH': same_text(NOT_ENOUGH_INODES, 'french'),
    'messages/notenoughmemoryinode_UK': same_text(NOT_ENOUGH_INODES, 'english'),
    'messages/corrupttitle': ui('Damaged save data', 'Sauvegarde endommagée', 'Datos guardados dañados',
                                'Beschädigte Speicherdaten', 'Dati di salvataggio danneggiati'),
    'messages/fileiscorrupt': FILE_IS_CORRUPT,
    'messages/fileiscorrupt_FRENCH': same_text(FILE_IS_CORRUPT, 'french'),
    'messages/fileiscorrupt_UK': same_text(FILE_IS_CORRUPT, 'english'),
    'buttons/ok': ui('OK', 'OK', 'Aceptar', 'OK', 'OK'),
    'buttons/gotodatamanagement': DATA_MANAGEMENT,
    'buttons/gotodatamanagement_FRENCH': same_text(DATA_MANAGEMENT, 'french'),
    'buttons/gotodatamanagement_UK': same_text(DATA_MANAGEMENT, 'english'),
    'buttons/continuewithoutsaving': ui('Play without saving', 'Jouer sans sauvegarder', 'Jugar sin guardar',
                                        'Ohne Speichern spielen', 'Gioca senza salvare'),
    'messages/waitremote': ui('The match goes on when it is back.', fr('La partie reprendra à son retour.'),
                              'La partida seguirá cuando vuelva.', 'Das Spiel geht weiter, sobald sie zurück ist.',
                              'La partita riprenderà al suo ritorno.'),
    'ui/options': ui('Options', 'Options', 'Opciones', 'Optionen', 'Opzioni'),
    'ui/soundvolume': ui('Sound effects', 'Effets sonores', 'Efectos de sonido', 'Soundeffekte',
                         'Effetti sonori'),
    'ui/music': ui('Music', 'Musique', 'Música', 'Musik', 'Musica'),
    'ui/skipintro': ui('Skip the intro', fr('Passer l\'intro'), 'Saltar la intro', 'Intro überspringen',
                       'Salta l\'intro'),
    'ui/on': ui('On', 'Oui', 'Sí', 'An', 'Sì'),
    'ui/off': ui('Off', 'Non', 'No', 'Aus', 'No'),
    'ui/skipintro_yes': ui('Yes', 'Oui', 'Sí', 'Ja', 'Sì'),
    'ui/skipintro_no': ui('After the first save', 'Après la 1re sauvegarde', 'Tras el primer guardado',
                          'Nach dem ersten Speichern', 'Dopo il primo salvataggio'),
    'ui/optionshint': ui('Up and Down to choose, Left and Right to change, B to save and go back',
                         fr('Haut et Bas pour choisir, Gauche et Droite pour régler, B pour sauvegarder et revenir'),
                         'Arriba y Abajo para elegir, Izquierda y Derecha para cambiar, B para guardar y volver',
                         'Oben und Unten zum Wählen, Links und Rechts zum Ändern, B zum Speichern und Zurück',
                         'Su e Giù per scegliere, Sinistra e Destra per cambiare, B per salvare e tornare'),
}
STRINGS.update(MESSAGE_STRINGS)

# The bonus screen: the packs with their icons, the score each needs, and the pictures of an open pack.
BONUS_STRINGS = {
    'ui/bonus': ui('Bonus packs', 'Bonus', 'Extras', 'Bonuspakete', 'Extra'),
    'ui/bonuspack': ui('Pack', 'Pack', 'Pack', 'Paket', 'Pacchetto'),
    'ui/pictures': ui('pictures', 'images', 'imágenes', 'Bilder', 'immagini'),
    'ui/new': ui('new!', fr('nouveau !'), '¡nuevo!', 'neu!', 'nuovo!'),
    'ui/locked': ui('Locked: needs', fr('Verrouillé : il faut'), 'Bloqueado: necesita', 'Gesperrt: braucht',
                    'Bloccato: servono'),
    'ui/totalscore': ui('Your total score:', fr('Votre score total :'), 'Tu puntuación total:',
                        'Deine Gesamtpunktzahl:', 'Il tuo punteggio totale:'),
    'ui/picture': ui('Picture', 'Image', 'Imagen', 'Bild', 'Immagine'),
    'ui/of': ui('of', 'sur', 'de', 'von', 'di'),
    'ui/bonushint': ui('Up and Down to choose, A to look at the pictures, B to go back',
                       fr('Haut et Bas pour choisir, A pour voir les images, B pour revenir'),
                       'Arriba y Abajo para elegir, A para ver las imágenes, B para volver',
                       'Oben und Unten zum Wählen, A für die Bilder, B zum Zurückgehen',
                       'Su e Giù per scegliere, A per vedere le immagini, B per tornare'),
    'ui/viewhint': ui('Left and Right for the other pictures, B to go back',
                      fr('Gauche et Droite pour les autres images, B pour revenir'),
                      'Izquierda y Derecha para las otras imágenes, B para volver',
                      'Links und Rechts für die anderen Bilder, B zum Zurückgehen',
                      'Sinistra e Destra per le altre immagini, B per tornare'),
}
STRINGS.update(BONUS_STRINGS)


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
    templates = os.path.join(disc, 'data', 'templates')
    os.makedirs(templates, exist_ok=True)
    with open(os.path.join(templates, 'unistrings.kxr'), 'wb') as out:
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
