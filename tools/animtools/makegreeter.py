#!/usr/bin/env python3
"""makegreeter.py > greeter.json: the source of the sample disc's greeter for animtool.py.

A figure of boxes standing along +z (the skeleton files' up axis), like makefigure.py's but of 15 bones: pelvis
(the only root), chest, head, a left arm of two bones, a right arm of three (upper arm, forearm, hand: the hand
is the tag that holds the prop), both legs in two, and a tail of three bones straight out from the pelvis
along +x, which no animation moves (a rope controller swings it; the idle holds every other bone). Two cycles, neither moving the pelvis: "idle"
(2 s, the chest swaying and the head nodding, the arms swinging a little) and "wave" (1.5 s, the right arm
raised and its forearm waving twice; flags 1). The model's configuration arms the rope whenever either starts,
plays the menu's mouse-over sound at the top of each wave and blends back into the idle when the wave ends.
"""
import json
import math

from makefigure import mesh, rotation, skeleton, track

BONES = [
    # name, parent, local translation
    ("pelvis", None, (0.0, 0.0, 1.0)),
    ("chest", "pelvis", (0.0, 0.0, 0.25)),
    ("head", "chest", (0.0, 0.0, 0.45)),
    ("upperarm_l", "chest", (0.25, 0.0, 0.3)),
    ("forearm_l", "upperarm_l", (0.0, 0.0, -0.3)),
    ("upperarm_r", "chest", (-0.25, 0.0, 0.3)),
    ("forearm_r", "upperarm_r", (0.0, 0.0, -0.3)),
    ("hand_r", "forearm_r", (0.0, 0.0, -0.3)),
    ("thigh_l", "pelvis", (0.12, 0.0, -0.05)),
    ("shin_l", "thigh_l", (0.0, 0.0, -0.45)),
    ("thigh_r", "pelvis", (-0.12, 0.0, -0.05)),
    ("shin_r", "thigh_r", (0.0, 0.0, -0.45)),
    ("tail_1", "pelvis", (0.18, 0.0, 0.0)),
    ("tail_2", "tail_1", (0.22, 0.0, 0.0)),
    ("tail_3", "tail_2", (0.22, 0.0, 0.0)),
]
HELD = ["pelvis", "forearm_l", "forearm_r", "hand_r", "thigh_l", "shin_l", "thigh_r", "shin_r"]
# Boxes: bone, half sizes across, signed length along the bone, material, axis (default z).
BOXES = [
    ("pelvis", (0.17, 0.1), 0.25, 1), ("chest", (0.22, 0.11), 0.4, 1), ("head", (0.13, 0.12), 0.3, 0),
    ("upperarm_l", (0.05, 0.05), -0.3, 1), ("forearm_l", (0.045, 0.045), -0.35, 0),
    ("upperarm_r", (0.05, 0.05), -0.3, 1), ("forearm_r", (0.045, 0.045), -0.3, 0),
    ("hand_r", (0.05, 0.035), -0.12, 0),
    ("thigh_l", (0.07, 0.07), -0.45, 1), ("shin_l", (0.06, 0.06), -0.5, 1),
    ("thigh_r", (0.07, 0.07), -0.45, 1), ("shin_r", (0.06, 0.06), -0.5, 1),
    ("tail_1", (0.04, 0.04), 0.22, 0, 0), ("tail_2", (0.035, 0.035), 0.22, 0, 0),
    ("tail_3", (0.03, 0.03), 0.2, 0, 0),
]


def animations():
    def bone_track(bone, duration, count, angle_of, axis):
        return track(bone, duration, count, angle_of, axis, BONES)

    sway = lambda amount, phase: (lambda t: amount * math.sin(math.pi * t + phase))
    idle = {"name": "idle", "version": 1000, "duration": 2.0, "tracks": [
        bone_track("chest", 2.0, 9, sway(0.08, 0.0), (0, 1, 0)),
        bone_track("head", 2.0, 9, sway(0.12, math.pi / 2), (1, 0, 0)),
        bone_track("upperarm_l", 2.0, 9, sway(0.15, 0.0), (1, 0, 0)),
        bone_track("upperarm_r", 2.0, 9, sway(-0.15, 0.0), (1, 0, 0))] +
        # Every other bone but the tail's is held where it is: the rope moves only the bones no animation has.
        [bone_track(bone, 2.0, 2, lambda t: 0.0, (1, 0, 0)) for bone in HELD]}
    wave = {"name": "wave", "version": 1010, "flags": 1, "duration": 1.5, "end_flag": 1, "tracks": [
        bone_track("chest", 1.5, 7, lambda t: 0.0, (0, 1, 0)),
        bone_track("upperarm_r", 1.5, 7, lambda t: -2.5, (0, 1, 0)),
        bone_track("forearm_r", 1.5, 13, lambda t: 0.6 * math.sin(4 * math.pi * t / 1.5), (0, 1, 0))]}
    return [idle, wave]


def main():
    rope = 'me.res0.SetMotionController("MCRope")'
    source = {"name": "greeter", "skeleton": {"version": 1000, "bones": skeleton(BONES)},
              "mesh": mesh(BONES, BOXES), "materials": ["greeter/skin", "greeter/cloth"],
              "animations": animations(),
              "config": ["OnStart = idle " + rope, "OnStart = wave " + rope,
                         'OnTime = wave 0.375 PlaySound("menu_mouseover"); Log("Greeter: wave sound")',
                         'OnTime = wave 1.125 PlaySound("menu_mouseover"); Log("Greeter: wave sound")',
                         'OnEnd = wave me.res0.BlendAnimation("idle", 0.5, true, 1, 0, 0)']}
    print(json.dumps(source, indent=1, sort_keys=True))


if __name__ == "__main__":
    main()
