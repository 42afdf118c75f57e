// A vertex's colour channels lit, in line in its transform: the material and ambient of a channel (the
// vertex's colour or the register's) and the lights of its mask, each component's sum clamped and scaled by
// its material.
#pragma once

#include "gx/GXInternal.h"
#include "gx/GXVertexRead.h"

#include <cmath>

namespace gx
{

// The material's components [first, first + count) of a channel (rgb: 3 from index 0, alpha: index 3): the
// vertex's colour or the register's.
inline void Material(const VertexState& state, const ChannelCtrl& ctrl, int channel, const RawVertex& vertex,
                     int first, int count, float* out)
{
    for (int i = first; i < first + count; ++i)
        out[i] = ctrl.m_materialSource == GX_SRC_VTX ? vertex.m_color[channel][i]
                                                     : (&state.m_material[channel].r)[i];
}

// The lit or unlit value of one colour component set (rgb: 3 components from index 0, alpha: index 3).
inline void Light(const VertexState& state, const ChannelCtrl& ctrl, int channel, const RawVertex& vertex,
                  const float eyePos[3], const float eyeNormal[3], int first, int count, float* out)
{
    float material[4], ambient[4];
    Material(state, ctrl, channel, vertex, first, count, material);
    if (!ctrl.m_enable)
    {
        for (int i = first; i < first + count; ++i)
            out[i] = material[i];
        return;
    }
    for (int i = first; i < first + count; ++i)
        ambient[i] = ctrl.m_ambientSource == GX_SRC_VTX ? vertex.m_color[channel][i]
                                                        : (&state.m_ambient[channel].r)[i];
    // Each light's diffuse and attenuation factors are the same for every component.
    float diffuses[8], attenuations[8];
    int lights[8], lightCount = 0;
    for (unsigned mask = ctrl.m_lightMask & 0xFFu; mask; mask &= mask - 1)
    {
        const int light = __builtin_ctz(mask);
        const GXLightObj& object = state.m_lights[light];
        float toLight[3] = {object.m_position[0] - eyePos[0], object.m_position[1] - eyePos[1],
                            object.m_position[2] - eyePos[2]};
        const float distance =
            std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
        if (distance > 0.0f)
            for (float& component : toLight)
                component /= distance;
        float diffuse = 1.0f;
        if (ctrl.m_diffuse != GX_DF_NONE)
        {
            diffuse = toLight[0] * eyeNormal[0] + toLight[1] * eyeNormal[1] + toLight[2] * eyeNormal[2];
            if (ctrl.m_diffuse == GX_DF_CLAMP && diffuse < 0.0f)
                diffuse = 0.0f;
        }
        float attenuation = 1.0f;
        if (ctrl.m_attenuation == GX_AF_SPOT)
        {
            const float c = -(toLight[0] * object.m_direction[0] + toLight[1] * object.m_direction[1] +
                              toLight[2] * object.m_direction[2]);
            float angle = object.m_a[0] + object.m_a[1] * c + object.m_a[2] * c * c;
            if (angle < 0.0f)
                angle = 0.0f;
            const float falloff =
                object.m_k[0] + object.m_k[1] * distance + object.m_k[2] * distance * distance;
            attenuation = falloff > 0.0f ? angle / falloff : 0.0f;
        }
        lights[lightCount] = light;
        diffuses[lightCount] = diffuse;
        attenuations[lightCount++] = attenuation;
    }
    for (int i = first; i < first + count; ++i)
    {
        float sum = ambient[i] / 255.0f;
        for (int k = 0; k < lightCount; ++k)
            sum += (&state.m_lights[lights[k]].m_color.r)[i] / 255.0f * diffuses[k] * attenuations[k];
        if (sum < 0.0f)
            sum = 0.0f;
        if (sum > 1.0f)
            sum = 1.0f;
        out[i] = std::floor(sum * material[i] + 0.5f);
    }
}

} // namespace gx
