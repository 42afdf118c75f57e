#!/usr/bin/env python3
"""makefigure.py > figure.json: the source of a small rigged figure for animtool.py.

A figure of boxes standing along +z (the skeleton files' up axis) with 16 bones: pelvis, spine, chest, neck,
head, both arms in three bones (upper arm, forearm, hand), both legs in two, and a chain of three bones hanging
from the right hand (for a rope controller). Every box follows one bone; the corners at a joint are shared half
and half with the parent bone. Three cycles: "idle" (2 s, the chest breathing), "walk" (1 s, legs and arms
swinging, the pelvis turning a little, root motion 1 unit along -y per cycle, flags 2) and "wave" (1.5 s, the right arm raised and its
forearm waving; flags 1, the end reported to the model's owner). Rotations are written as the library reads
them: a key's quaternion (x, y, z, w) = (axis * sin(a / 2), cos(a / 2)).
"""
import json
import math

BONES = [
    # name, parent, local translation
    ("pelvis", None, (0.0, 0.0, 1.0)),
    ("spine", "pelvis", (0.0, 0.0, 0.2)),
    ("chest", "spine", (0.0, 0.0, 0.3)),
    ("neck", "chest", (0.0, 0.0, 0.3)),
    ("head", "neck", (0.0, 0.0, 0.1)),
    ("upperarm_l", "chest", (0.25, 0.0, 0.25)),
    ("forearm_l", "upperarm_l", (0.0, 0.0, -0.3)),
    ("hand_l", "forearm_l", (0.0, 0.0, -0.3)),
    ("upperarm_r", "chest", (-0.25, 0.0, 0.25)),
    ("forearm_r", "upperarm_r", (0.0, 0.0, -0.3)),
    ("hand_r", "forearm_r", (0.0, 0.0, -0.3)),
    ("chain_1", "hand_r", (0.0, 0.0, -0.1)),
    ("chain_2", "chain_1", (0.0, 0.0, -0.1)),
    ("chain_3", "chain_2", (0.0, 0.0, -0.1)),
    ("thigh_l", "pelvis", (0.12, 0.0, -0.05)),
    ("shin_l", "thigh_l", (0.0, 0.0, -0.45)),
    ("thigh_r", "pelvis", (-0.12, 0.0, -0.05)),
    ("shin_r", "thigh_r", (0.0, 0.0, -0.45)),
]
# Boxes: bone, half sizes (x, y), length along the bone (from its origin, signed z), material.
BOXES = [
    ("pelvis", (0.16, 0.1), 0.2, 1), ("spine", (0.15, 0.09), 0.3, 1), ("chest", (0.2, 0.1), 0.3, 1),
    ("head", (0.1, 0.1), 0.25, 0),
    ("upperarm_l", (0.05, 0.05), -0.3, 1), ("forearm_l", (0.045, 0.045), -0.3, 1), ("hand_l", (0.04, 0.03), -0.1, 0),
    ("upperarm_r", (0.05, 0.05), -0.3, 1), ("forearm_r", (0.045, 0.045), -0.3, 1), ("hand_r", (0.04, 0.03), -0.1, 0),
    ("chain_1", (0.015, 0.015), -0.1, 1), ("chain_2", (0.015, 0.015), -0.1, 1), ("chain_3", (0.015, 0.015), -0.1, 1),
    ("thigh_l", (0.07, 0.07), -0.45, 1), ("shin_l", (0.06, 0.06), -0.5, 1),
    ("thigh_r", (0.07, 0.07), -0.45, 1), ("shin_r", (0.06, 0.06), -0.5, 1),
]


def r(value):
    return round(value, 6)


def absolute(name, bones=BONES):
    index = {bone[0]: i for i, bone in enumerate(bones)}
    x = y = z = 0.0
    while name is not None:
        _, parent, (dx, dy, dz) = bones[index[name]]
        x, y, z = x + dx, y + dy, z + dz
        name = parent
    return x, y, z


def rotation(axis, angle):
    s = math.sin(angle / 2.0)
    return [r(axis[0] * s), r(axis[1] * s), r(axis[2] * s), r(math.cos(angle / 2.0))]


def mesh(bones=BONES, boxes=BOXES):
    """The boxes' console mesh. A box runs from its bone's origin along the bone's axis (z unless the box
    names another: 0 x, 1 y, 2 z) for its signed length; the half sizes are across it, in axis order."""
    index = {bone[0]: i for i, bone in enumerate(bones)}
    positions, normals, influences = [], [], []
    uvs = [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]]
    submeshes = [{"material": 0, "triangles": []}, {"material": 1, "triangles": []}]
    for box in boxes:
        bone, (hx, hy), length, material = box[:4]
        axis = box[4] if len(box) > 4 else 2
        across = [a for a in (0, 1, 2) if a != axis]
        origin = absolute(bone, bones)
        parent = bones[index[bone]][1]
        first = len(positions)
        for end in (0, 1):
            for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                corner, n = list(origin), [0, 0, 0]
                corner[across[0]] += sx * hx
                corner[across[1]] += sy * hy
                corner[axis] += end * length
                n[across[0]], n[across[1]] = sx, sy
                n[axis] = 1 if (end == 1) == (length > 0) else -1
                positions.append([r(c) for c in corner])
                size = math.sqrt(3.0)
                normals.append([r(n[0] / size), r(n[1] / size), r(n[2] / size)])
                if end == 0 and parent is not None:
                    influences.append([[index[bone], 0.5], [index[parent], 0.5]])
                else:
                    influences.append([[index[bone], 1.0]])
        # Six faces of two triangles, each corner (position, normal, uv).
        quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        if length < 0:
            quads = [tuple(reversed(q)) for q in quads]
        for quad in quads:
            corners = [[first + v, first + v, k] for k, v in enumerate(quad)]
            submeshes[material]["triangles"].append([corners[0], corners[1], corners[2]])
            submeshes[material]["triangles"].append([corners[0], corners[2], corners[3]])
    return {"layout": "CMFw", "texcoord_sets": 1, "positions": positions, "normals": normals, "uvs": uvs,
            "influences": influences, "submeshes": submeshes}


def track(bone, duration, count, angle_of, axis, bones=BONES):
    index = {b[0]: i for i, b in enumerate(bones)}
    local = bones[index[bone]][2]
    keys = []
    for k in range(count):
        t = duration * k / (count - 1)
        keys.append([r(t), local[0], local[1], local[2]] + rotation(axis, angle_of(t)))
    return {"bone": index[bone], "keys": keys}


def skeleton(bones):
    return [{"name": name, "parent": -1 if parent is None else [b[0] for b in bones].index(parent),
             "translation": list(t)} for name, parent, t in bones]


def animations():
    idle = {"name": "idle", "version": 1000, "duration": 2.0, "tracks": [
        track("chest", 2.0, 9, lambda t: 0.05 * math.sin(math.pi * t), (1, 0, 0)),
        track("head", 2.0, 9, lambda t: -0.05 * math.sin(math.pi * t), (1, 0, 0))]}
    swing = lambda phase, amount: (lambda t: amount * math.sin(2 * math.pi * t + phase))
    walk = {"name": "walk", "version": 1001, "flags": 2, "duration": 1.0,
            "samples": [[r(t / 4.0), 0.0, r(-t / 4.0), 0.0] for t in range(5)],
            "tracks": [track("pelvis", 1.0, 9, swing(0, 0.03), (0, 0, 1)),
                       track("thigh_l", 1.0, 9, swing(0, 0.5), (1, 0, 0)),
                       track("thigh_r", 1.0, 9, swing(math.pi, 0.5), (1, 0, 0)),
                       track("upperarm_l", 1.0, 9, swing(math.pi, 0.35), (1, 0, 0)),
                       track("upperarm_r", 1.0, 9, swing(0, 0.35), (1, 0, 0))]}
    wave = {"name": "wave", "version": 1010, "flags": 1, "duration": 1.5, "end_flag": 1,
            "tracks": [track("upperarm_r", 1.5, 7, lambda t: 2.6, (0, 1, 0)),
                       track("forearm_r", 1.5, 7, lambda t: 0.5 * math.sin(4 * math.pi * t / 1.5), (0, 1, 0))]}
    return [idle, walk, wave]


def main():
    source = {"name": "figure", "skeleton": {"version": 1000, "bones": skeleton(BONES)}, "mesh": mesh(),
              "materials": ["figure_skin", "figure_cloth"], "animations": animations(),
              "config": ["OnFrame = walk 4 FigureStep()", "OnEnd = wave FigureWaved()"]}
    print(json.dumps(source, indent=1, sort_keys=True))


if __name__ == "__main__":
    main()
