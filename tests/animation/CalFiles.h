// Small skeleton, animation and console-mesh files written byte by byte from the layouts, and core models
// built in code, for the skeletal-animation tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cal3d/coreanimation.h>
#include <cal3d/corebone.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coretrack.h>

#include "animation/cal/coreanimation.h"

// Little-endian words and floats (the skeleton and animation files).
class LEWRITER
{
public:
    LEWRITER& Int(int32_t value)
    {
        uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>(bits >> (8 * i)));
        return *this;
    }
    LEWRITER& Float(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return Int(bits);
    }
    LEWRITER& Bytes(const char* bytes, size_t count)
    {
        m_bytes.append(bytes, count);
        return *this;
    }
    LEWRITER& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size() + 1));
        return Bytes(text.c_str(), text.size() + 1);
    }
    std::string m_bytes;
};

// Big-endian words and floats (the console mesh).
class BEWRITER
{
public:
    BEWRITER& Word(uint32_t value)
    {
        for (int i = 3; i >= 0; --i)
            m_bytes.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    BEWRITER& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Word(bits);
    }
    BEWRITER& Bytes(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    std::string m_bytes;
};

struct TESTKEY
{
    float time;
    float x, y, z;
};

// An animation file: version, flags (written when the version is above 1000), samples (when flags bit 1),
// duration, then one track per bone with the keys as translations and the identity rotation.
inline std::string AnimationFile(int version, int flags, const std::vector<TESTKEY>& samples, float duration,
                                 const std::vector<std::vector<TESTKEY>>& tracks)
{
    LEWRITER w;
    w.Bytes("CAF", 4).Int(version);
    if (version > 1000)
        w.Int(flags);
    if (flags & 2)
    {
        w.Int(static_cast<int32_t>(samples.size()));
        for (const TESTKEY& s : samples)
            w.Float(s.time).Float(s.x).Float(s.y).Float(s.z);
    }
    w.Float(duration).Int(static_cast<int32_t>(tracks.size()));
    for (size_t bone = 0; bone < tracks.size(); ++bone)
    {
        w.Int(static_cast<int32_t>(bone)).Int(static_cast<int32_t>(tracks[bone].size()));
        for (const TESTKEY& k : tracks[bone])
            w.Float(k.time).Float(k.x).Float(k.y).Float(k.z).Float(0).Float(0).Float(0).Float(1);
    }
    return w.m_bytes;
}

// A skeleton file of a chain of bones, bone i the child of bone i - 1, each 1 along x from its parent.
inline std::string SkeletonFile(int version, int bones)
{
    LEWRITER w;
    w.Bytes("CSF", 4).Int(version).Int(bones);
    for (int i = 0; i < bones; ++i)
    {
        w.String("bone" + std::to_string(i));
        w.Float(i == 0 ? 0.0f : 1.0f).Float(0).Float(0).Float(0).Float(0).Float(0).Float(1);
        w.Float(-static_cast<float>(i)).Float(0).Float(0).Float(0).Float(0).Float(0).Float(1);
        w.Int(i - 1);
        if (i + 1 < bones)
            w.Int(1).Int(i + 1);
        else
            w.Int(0);
    }
    return w.m_bytes;
}

// A console mesh of three vertices, one submesh drawing one triangle, T texture-coordinate sets.
inline std::string MeshFile(bool magic, uint32_t sets, uint32_t bones)
{
    BEWRITER w;
    if (magic)
        w.Bytes("CMFw").Word(0).Word(0);
    w.Word(1).Word(3).Word(sets).Word(3);
    for (int v = 0; v < 3; ++v)
        w.Float(static_cast<float>(v)).Float(1.0f).Float(2.0f);
    for (int v = 0; v < 3; ++v)
        w.Float(0).Float(0).Float(1);
    for (int v = 0; v < 3; ++v)
        w.Float(0.5f * static_cast<float>(v)).Float(0);
    // Vertex 0 unskinned, vertex 1 on bone 0, vertex 2 half on bones 0 and 1 (or bone `bones` - 1).
    BEWRITER table;
    table.Float(0)
        .Float(1)
        .Float(0)
        .Float(1)
        .Float(2)
        .Float(0)
        .Float(0.5f)
        .Float(static_cast<float>(bones - 1))
        .Float(0.5f);
    w.Word(static_cast<uint32_t>(table.m_bytes.size())).Bytes(table.m_bytes);
    BEWRITER list;
    list.Bytes(std::string("\x90\x00\x03", 3));
    for (int v = 0; v < 3; ++v)
    {
        list.Bytes(std::string(1, static_cast<char>(v)) + std::string(1, static_cast<char>(v)));
        for (uint32_t s = 0; s < sets; ++s)
            list.Bytes(std::string(1, static_cast<char>(v)));
    }
    list.Bytes(std::string(32 - list.m_bytes.size(), '\0'));
    w.Word(0).Word(32).Bytes(list.m_bytes);
    if (magic)
    {
        BEWRITER shadow;
        shadow.Bytes(std::string("\x90\x00\x03\x00\x01\x02", 6)).Bytes(std::string(26, '\0'));
        w.Word(0).Word(32).Bytes(shadow.m_bytes);
    }
    return w.m_bytes;
}
