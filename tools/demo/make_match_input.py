#!/usr/bin/env python3
"""Writes an input file in which players play one match on the sample disc, for the match tests.

    tools/demo/make_match_input.py --questions 5 --players 2 --answer-frames 7400 > tools/demo/party5.txt
    tools/demo/make_match_input.py --play --players 3 --late 3 > play3.txt

Remote 1 skips the boot screens with A and opens the main menu with + on the first screen. For party play
it steps down to the party item, presses Right until the item shows the question count (5, 10, 15, 20) and
chooses it with A; --play chooses Play (a whole match of four rounds). In the lobby the other remotes
connect; each remote joins with A and steps to its next name with Right, all are ready with A, and remote 1
starts the match with A. Then, for --answer-frames frames, every 45 frames each remote presses one
direction of its own turn and some of them shake; remotes 2 and 4 hold A down all the while, so that they
buzz in on the puzzles that ask for A with the shake, and no press of A leaves the final score for the main
menu however soon the match ends. So the multiple-choice questions are answered at once, right or wrong by
chance, the buzz-in questions are buzzed and answered, and the sequences are tried. A remote named with
--late takes only every LATE_EVERY-th turn, so its answers come up to some six seconds into a question, many
of them after its points have begun to fall. After that no remote does anything, and the final score stays
on the screen.
The output is the same on every run.
"""
import argparse
import sys

COUNTS = [5, 10, 15, 20]
# Each remote's turn of directions, and every how many presses it shakes (0: never) and whether it holds
# A down through the answers (so that it buzzes in on the puzzles that ask for A with the shake).
TURNS = {
    1: (['up', 'right', 'down'], 2, False),
    2: (['down', 'right', 'up'], 3, True),
    3: (['left', 'up', 'right'], 4, False),
    4: (['right', 'down', 'left'], 5, True),
}
# About how long a party question and a whole match last (frames), by the answers given.
PARTY_QUESTION_FRAMES = 1480
PLAY_FRAMES = 19300
# Frames of one press of the turn; the remotes press one after the other within it.
STEP = 45
# Every how many turns a late remote takes its turn.
LATE_EVERY = 8


def tap(frame, remote, button):
    return [(frame, '%d press %s' % (remote, button)), (frame + 2, '%d release %s' % (remote, button))]


def menu_and_lobby(start, players, questions, play):
    """The events from the first screen to the start of a match; the frame after them."""
    events = tap(start, 1, 'plus')
    frame = start + 70
    if not play:
        events += tap(frame, 1, 'down')
        frame += 20
        for _ in range(COUNTS.index(questions)):
            events += tap(frame, 1, 'right')
            frame += 20
    events += tap(frame, 1, 'A')
    frame += 20
    for remote in range(2, players + 1):
        events.append((frame, '%d connect' % remote))
        frame += 10
    frame += 10
    for remote in range(1, players + 1):
        events += tap(frame, remote, 'A')
        frame += 20
        events += tap(frame, remote, 'right')
        frame += 20
    for remote in range(1, players + 1):
        events += tap(frame, remote, 'A')
        frame += 20
    events += tap(frame, 1, 'A')
    return events, frame + 58


def answers(start, players, answer_frames, late):
    events = []
    end = start + answer_frames
    # The remotes that buzz in with A hold it down through all the answers: a press of A on the final score
    # would leave it for the main menu, and the answers end at about the final score, sooner or later by the
    # answers given.
    for remote in range(1, players + 1):
        if TURNS[remote][2]:
            events += [(start, '%d press A' % remote), (end + 60, '%d release A' % remote)]
    frame, i = start, 0
    while frame < end:
        for remote in range(1, players + 1):
            if remote == late and i % LATE_EVERY:
                continue
            directions, shake_every, _ = TURNS[remote]
            offset = (remote - 1) * 6
            if shake_every and i % shake_every == 0:
                events.append((frame + offset + 2, '%d shake 6' % remote))
            events += tap(frame + offset + 14, remote, directions[i % len(directions)])
        frame += STEP
        i += 1
    return events


def events(players, questions, play, answer_frames, late):
    result = [(0, '1 connect')] + tap(100, 1, 'A')
    lobby, frame = menu_and_lobby(450, players, questions, play)
    result += lobby + answers(frame, players, answer_frames, late)
    return sorted(result, key=lambda item: item[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--players', type=int, default=2, choices=[1, 2, 3, 4])
    parser.add_argument('--questions', type=int, default=5, choices=COUNTS, help='party play of this many')
    parser.add_argument('--play', action='store_true', help='a whole match of four rounds instead of party play')
    parser.add_argument('--answer-frames', type=int, default=0,
                        help='how long the remotes answer after the match starts (frames; default: about '
                        'as long as the match lasts, %d a party question or %d a whole match)' %
                        (PARTY_QUESTION_FRAMES, PLAY_FRAMES))
    parser.add_argument('--late', type=int, default=0, choices=[0, 1, 2, 3, 4],
                        help='the remote that takes only every %d-th turn (0: none)' % LATE_EVERY)
    options = parser.parse_args()
    if options.answer_frames <= 0:
        options.answer_frames = PLAY_FRAMES if options.play else PARTY_QUESTION_FRAMES * options.questions
    out = sys.stdout
    kind = 'a whole match' if options.play else 'party play of %d questions' % options.questions
    out.write('# %d players, %s (tools/demo/make_match_input.py --players %d%s --answer-frames %d%s).\n' %
              (options.players, kind, options.players,
               ' --play' if options.play else ' --questions %d' % options.questions, options.answer_frames,
               ' --late %d' % options.late if options.late else ''))
    previous = 0
    for frame, event in events(options.players, options.questions, options.play, options.answer_frames,
                               options.late):
        assert frame >= previous
        previous = frame
        out.write('%d %s\n' % (frame, event))


if __name__ == '__main__':
    main()
