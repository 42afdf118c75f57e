#!/usr/bin/env python3
"""animtool.py SOURCE.json OUTDIR: writes a boned model's files from a source description.

From one source (README.md gives its keys) it writes into OUTDIR:
  NAME.csf       the skeleton (little-endian, version from the source, 699..1010)
  ANIM.caf       one extended animation file per animation (flags word from version 1001, root-motion samples
                 when flags bit 1 is set)
  NAME.cmfw      the console mesh ("CMFw" layout, or the older layout without magic and shadow lists)
  NAME.mat.txt   the material list, one shader name per line, then "endmats"
  NAME.txt       the model configuration: skeleton, mesh, animation lines, then the source's extra lines
Every layout is written field by field in README.md. The output is the same bytes on every run.
"""
import json
import math
import os
import struct
import sys

MIN_VERSION, MAX_VERSION = 699, 1010


def le_int(v):
    return struct.pack("<i", v)


def le_float(v):
    return struct.pack("<f", v)


def be_word(v):
    return struct.pack(">I", v)


def be_float(v):
    return struct.pack(">f", v)


def check_version(version, what):
    if not MIN_VERSION <= version <= MAX_VERSION:
        raise SystemExit("%s: version %d outside %d..%d" % (what, version, MIN_VERSION, MAX_VERSION))


# Quaternions (x, y, z, w), rotations as the skeleton's files hold them.
def q_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def q_conj(q):
    return (-q[0], -q[1], -q[2], q[3])


def q_rotate(q, v):
    """v turned by q as the library turns a vector by a quaternion: conj(q) v q."""
    x, y, z, _ = q_mul(q_mul(q_conj(q), (v[0], v[1], v[2], 0.0)), q)
    return (x, y, z)


def absolute_bind(bones):
    """Absolute (translation, rotation) of every bone from the local ones; parents come first."""
    result = []
    for bone in bones:
        t, r = tuple(bone["translation"]), tuple(bone.get("rotation", (0, 0, 0, 1)))
        parent = bone["parent"]
        if parent < 0:
            result.append((t, r))
            continue
        pt, pr = result[parent]
        rotated = q_rotate(pr, t)
        result.append(((pt[0] + rotated[0], pt[1] + rotated[1], pt[2] + rotated[2]), q_mul(r, pr)))
    return result


def write_skeleton(skeleton):
    bones = skeleton["bones"]
    for i, bone in enumerate(bones):
        if bone["parent"] >= i:
            raise SystemExit("bone %s: parents must come before their children" % bone["name"])
    version = skeleton.get("version", 1000)
    check_version(version, "skeleton")
    out = b"CSF\0" + le_int(version) + le_int(len(bones))
    absolute = absolute_bind(bones)
    for i, bone in enumerate(bones):
        name = bone["name"].encode("ascii") + b"\0"
        out += le_int(len(name)) + name
        out += b"".join(le_float(v) for v in bone["translation"])
        out += b"".join(le_float(v) for v in bone.get("rotation", (0, 0, 0, 1)))
        # Bone space: the inverse of the absolute bind transform.
        at, ar = absolute[i]
        inverse = q_conj(ar)
        bt = q_rotate(inverse, (-at[0], -at[1], -at[2]))  # so that bt turned by ar, plus at, is 0
        out += b"".join(le_float(v) for v in bt) + b"".join(le_float(v) for v in inverse)
        out += le_int(bone["parent"])
        children = [j for j, other in enumerate(bones) if other["parent"] == i]
        out += le_int(len(children)) + b"".join(le_int(c) for c in children)
    return out


def write_animation(animation):
    version = animation.get("version", 1001)
    check_version(version, animation["name"])
    flags = animation.get("flags", 0)
    samples = animation.get("samples", [])
    if version <= 1000 and (flags or samples):
        raise SystemExit("%s: flags and samples need version 1001 or above" % animation["name"])
    if samples and not flags & 2:
        raise SystemExit("%s: samples need flags bit 1 (value 2)" % animation["name"])
    out = b"CAF\0" + le_int(version)
    if version > 1000:
        out += le_int(flags)
    if flags & 2:
        out += le_int(len(samples))
        for sample in samples:
            out += b"".join(le_float(v) for v in sample)
    out += le_float(animation["duration"]) + le_int(len(animation["tracks"]))
    for track in animation["tracks"]:
        out += le_int(track["bone"]) + le_int(len(track["keys"]))
        for key in track["keys"]:
            if len(key) != 8:
                raise SystemExit("%s: a key is time, translation x y z, rotation x y z w" % animation["name"])
            out += b"".join(le_float(v) for v in key)
    return out


def index_bytes(value, count):
    return struct.pack(">B", value) if count < 255 else struct.pack(">H", value)


def pad32(data):
    return data + b"\0" * ((32 - len(data) % 32) % 32)


def write_mesh(mesh):
    positions, normals, uvs = mesh["positions"], mesh["normals"], mesh["uvs"]
    sets = mesh.get("texcoord_sets", 1)
    if sets not in (1, 2):
        raise SystemExit("mesh: texcoord_sets is 1 or 2")
    if len(normals) != len(positions):
        raise SystemExit("mesh: one normal per position")
    count, uv_count = len(positions), len(uvs)
    influences = mesh["influences"]
    if len(influences) != count:
        raise SystemExit("mesh: one influence list per vertex")
    lists, shadows = [], []
    for submesh in mesh["submeshes"]:
        corners = [corner for triangle in submesh["triangles"] for corner in triangle]
        body, shadow = b"", b""
        for corner in corners:
            position, normal = corner[0], corner[1]
            texcoords = corner[2:2 + sets]
            if len(texcoords) != sets:
                raise SystemExit("mesh: a corner is position, normal and %d texture-coordinate indexes" % sets)
            body += index_bytes(position, count) + index_bytes(normal, count)
            body += b"".join(index_bytes(t, uv_count) for t in texcoords)
            shadow += index_bytes(position, count)
        header = b"\x90" + struct.pack(">H", len(corners))
        lists.append(pad32(header + body))
        shadows.append(pad32(header + shadow))

    magic = mesh.get("layout", "CMFw") == "CMFw"
    out = (b"CMFw" + be_word(0) + be_word(0)) if magic else b""
    out += be_word(len(lists)) + be_word(count) + be_word(sets) + be_word(uv_count)
    out += b"".join(be_float(v) for p in positions for v in p)
    out += b"".join(be_float(v) for n in normals for v in n)
    out += b"".join(be_float(v) for uv in uvs for v in uv)
    table = b""
    for pairs in influences:
        table += be_float(len(pairs)) + b"".join(be_float(b) + be_float(w) for b, w in pairs)
    out += be_word(len(table)) + table

    def offsets_and_data(parts):
        offsets, at = [], 0
        for part in parts:
            offsets.append(at)
            at += len(part)
        offsets.append(at)
        return b"".join(be_word(o) for o in offsets) + b"".join(parts)

    out += offsets_and_data(lists)
    if magic:
        out += offsets_and_data(shadows)
    return out


def write_config(source):
    name = source["name"]
    lines = ["# %s: written by tools/animtools/animtool.py" % name, "skeleton = %s.csf" % name]
    lines.append("mesh = %s.cmf" % name)
    for animation in source["animations"]:
        line = "animation = %s:%s.caf" % (animation["name"], animation["name"])
        if animation.get("end_flag"):
            line += ":1"
        lines.append(line)
    lines += source.get("config", [])
    return ("\n".join(lines) + "\n").encode("ascii")


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    with open(argv[1]) as handle:
        source = json.load(handle)
    out = argv[2]
    os.makedirs(out, exist_ok=True)
    name = source["name"]
    files = {name + ".csf": write_skeleton(source["skeleton"]),
             name + ".cmfw": write_mesh(source["mesh"]),
             name + ".mat.txt": ("\n".join(source["materials"] + ["endmats"]) + "\n").encode("ascii"),
             name + ".txt": write_config(source)}
    for animation in source["animations"]:
        files[animation["name"] + ".caf"] = write_animation(animation)
    for file_name, data in sorted(files.items()):
        with open(os.path.join(out, file_name), "wb") as handle:
            handle.write(data)


if __name__ == "__main__":
    main(sys.argv)
