// The records of the particle systems: one particle's state, its key interpolation target and a compiled key
// of its master, with the flags that say how each key channel is read.
#pragma once

#include <cstdint>

#include "foundation/Vector4.h"
#include "foundation/vector.h"

// Key channel modes: absolute, a factor on the birth value, a factor on the previous key's value.
enum PARTICLEKEYFLAG : uint32_t
{
    KEYFLAG_COLOR = 1,
    KEYFLAG_COLORBIRTH = 2,
    KEYFLAG_OPACITY = 4,
    KEYFLAG_OPACITYBIRTH = 8,
    KEYFLAG_SCALE = 16,
    KEYFLAG_SCALEBIRTH = 32,
    KEYFLAG_OPACITYPREVIOUS = 64,
    KEYFLAG_SCALEPREVIOUS = 128,
    KEYFLAG_COLORPREVIOUS = 256,
    KEYFLAGS_COLOR = KEYFLAG_COLOR | KEYFLAG_COLORBIRTH | KEYFLAG_COLORPREVIOUS,
    KEYFLAGS_OPACITY = KEYFLAG_OPACITY | KEYFLAG_OPACITYBIRTH | KEYFLAG_OPACITYPREVIOUS,
    KEYFLAGS_SCALE = KEYFLAG_SCALE | KEYFLAG_SCALEBIRTH | KEYFLAG_SCALEPREVIOUS
};

constexpr int PARTICLE_MAX_KEYS = 10;

struct PARTICLE3KEYFFRAME
{
    float m_time = 0.0f;
    uint32_t m_flags = 0;
    float m_color[3] = {0.0f, 0.0f, 0.0f};
    float m_opacity = 0.0f;
    float m_scale[2] = {0.0f, 0.0f};
};

struct PARTICLE3STATE
{
    VECTOR4 m_color;
    VECTOR3 m_position;
    VECTOR3 m_velocity;
    VECTOR3 m_force;
    VECTOR3 m_birthForce;
    VECTOR2 m_size;
    VECTOR2 m_texOffset;
    VECTOR2 m_texScale;
    uint32_t m_packedColor;
    float m_mass;
    float m_opacityMultiplier;
    float m_yaw, m_yRot, m_xRot;
    float m_life;
    float m_yawSpeed, m_yRotSpeed, m_xRotSpeed;
    float m_birthForceEnd;
    bool m_alive;

    // Red in the top byte, alpha (opacity x multiplier) in the low byte; each channel x 255 truncated.
    void Pack(float opacityMultiplier);
};

struct PARTICLE3FRAMETARGET
{
    int m_keyIndex = -1;
    float m_age = 0.0f;
    float m_inverseDuration = 0.0f;
    float m_segmentStart = 0.0f;
    VECTOR4 m_start{0.0f, 0.0f, 0.0f, 0.0f};
    VECTOR4 m_delta{0.0f, 0.0f, 0.0f, 0.0f};
    VECTOR2 m_startScale{0.0f, 0.0f};
    VECTOR2 m_scaleDelta{0.0f, 0.0f};
};

// Sets up the target for the key: each channel's value from the key's
// mode, then the segment from where the previous one ended (or from the birth values) to that value.
void FillFrameTarget(PARTICLE3FRAMETARGET* target, const PARTICLE3FRAMETARGET* previous,
                     const PARTICLE3KEYFFRAME* key, const PARTICLE3KEYFFRAME* previousKey,
                     const PARTICLE3STATE* birth);
