#!/usr/bin/env python3
"""Writes the built-in demo's input file: two players play a whole match on the sample disc.

    tools/demo/make_demo_input.py > tools/demo/match.txt

Remote 1 skips the boot screens with A and opens the main menu with + on the first screen; A chooses Play.
In the lobby remote 2 connects; each remote joins with A, remote 1 steps to the next name, both are ready
with A, and remote 1 starts the match with A. Then, until the end, every 45 frames remote 1 presses Up,
Right, Down in turn and shakes every other time; remote 2 holds A while it shakes (every third time), then
presses Down, Right, Up in turn (without A in the final round). So the multiple-choice questions are answered at once, right or wrong by
chance, the buzz-in questions are buzzed and answered, and the sequences are tried in two orders.
The output is the same on every run.
"""
import sys

# The demo's input ends here; the run goes on to the final score, which it reaches at about frame 20,000.
FRAMES = 20000
# The final round (from about frame 17,000) has only multiple-choice questions: no more A, so that the final
# score screen is not left for the main menu.
FINAL_ROUND = 16500


def events():
    yield 0, '1 connect'
    yield 100, '1 press A'
    yield 101, '1 release A'
    for frame, event in [(450, '1 press plus'), (452, '1 release plus'), (520, '1 press A'), (522, '1 release A'),
                         (540, '2 connect'), (560, '1 press A'), (562, '1 release A'), (580, '2 press A'),
                         (582, '2 release A'), (600, '1 press right'), (602, '1 release right'),
                         (620, '1 press A'), (622, '1 release A'), (640, '2 press A'), (642, '2 release A'),
                         (660, '1 press A'), (662, '1 release A')]:
        yield frame, event
    first = ['up', 'right', 'down']
    second = ['down', 'right', 'up']
    frame, i = 720, 0
    while frame < FRAMES:
        batch = [(frame, '1 press ' + first[i % 3]), (frame + 2, '1 release ' + first[i % 3])]
        if i % 3 == 0 and frame < FINAL_ROUND:
            batch += [(frame + 10, '2 press A'), (frame + 11, '2 shake 6'), (frame + 20, '2 release A')]
        batch += [(frame + 24, '2 press ' + second[i % 3]), (frame + 26, '2 release ' + second[i % 3])]
        if i % 2 == 0:
            batch.append((frame + 32, '1 shake 6'))
        for item in sorted(batch):
            yield item
        frame += 45
        i += 1


def main():
    out = sys.stdout
    out.write('# The built-in demo: two players play a whole match (tools/demo/make_demo_input.py writes it).\n')
    for frame, event in events():
        out.write('%d %s\n' % (frame, event))


if __name__ == '__main__':
    main()
