// A vertex's colour channels lit: the material and ambient of a channel (the vertex's colour or the
// register's) and the lights of its mask, each component's sum clamped and scaled by its material.
#pragma once

#include "gx/GXInternal.h"
#include "gx/GXVertexRead.h"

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
void Light(const VertexState& state, const ChannelCtrl& ctrl, int channel, const RawVertex& vertex,
           const float eyePos[3], const float eyeNormal[3], int first, int count, float* out);

} // namespace gx
