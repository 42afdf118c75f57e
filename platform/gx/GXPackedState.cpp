// The packed shader's set-up of what holds over every triangle of its draw state (GXPacked.cpp shades): the
// blend's forms, the samples' texel sources, the op runs, the constants and which results need a clamp.
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"
#include "gx/GXTexture.h"

#include <algorithm>
#include <new>

namespace gx
{
#if defined(__SSE2__)

template <class L> void PackedShader<L>::SetUpState()
{
    const DrawState& state = m_state;
    const PixelState& pixel = state.m_pixel;
    m_sourceAlpha = pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_SRCALPHA &&
                    pixel.m_blendDestination == GX_BL_INVSRCALPHA;
    m_copySource = pixel.m_blendMode == GX_BM_NONE ||
                   (pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_ONE &&
                    pixel.m_blendDestination == GX_BL_ZERO);
    m_blackKeeps = (pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendDestination == GX_BL_ONE) ||
                   pixel.m_blendMode == GX_BM_SUBTRACT;
    m_constantFactor =
        !m_copySource && pixel.m_blendMode == GX_BM_BLEND &&
        (ConstantBlendFactor(pixel.m_blendSource) || ConstantBlendFactor(pixel.m_blendDestination));
    if (m_constantFactor)
    {
        m_sourceFactorConstant = ConstantBlendFactor(pixel.m_blendSource);
        m_blendFactors[0] = BlendFactorLanes<L>(pixel.m_blendSource);
        m_blendFactors[1] = BlendFactorLanes<L>(pixel.m_blendDestination);
    }
    m_depthForm = 2 * (pixel.m_zFunction & 7) + int(pixel.m_zUpdate != 0);
    const PackedStages& packed = state.m_packedStages;
    for (int k = 0; k < packed.m_sampleCount; ++k)
        new (&m_laneSamples[k]) LaneSample; // its members' initialisers alone, no zeroing
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        const PackedSample& read = packed.m_samples[k];
        const TextureView& view = state.m_textures[read.m_map];
        LaneSample& sample = m_laneSamples[k];
        if (read.m_offsets >= 0)
        {
            for (int r = 0; r < 2; ++r)
                for (int i = 0; i < 3; ++i)
                    sample.m_rows[r][i] = L::SetF(read.m_rows[r][i]);
            sample.m_width = L::SetF(static_cast<float>(view.m_widths[0]));
            sample.m_height = L::SetF(static_cast<float>(view.m_heights[0]));
        }
        if (read.m_coord < 0 || view.m_needsLod)
            continue;
        if (view.m_magFilter != GX_NEAR)
        {
            sample.m_linear.Prepare(view);
            continue;
        }
        if (view.m_tiled == TiledTexels::NONE && !view.m_decoded)
            continue;
        sample.m_s = NearTexelLanes<L>(view.m_widths[0], view.m_wrapS);
        sample.m_t = NearTexelLanes<L>(view.m_heights[0], view.m_wrapT);
        if (!sample.m_s.Exact() || !sample.m_t.Exact())
            continue;
        sample.m_rowPairs = L::Set32(1 | view.m_widths[0] << 16);
        sample.m_texelCount = view.m_widths[0] * view.m_heights[0];
        if (view.m_decoded)
        {
            sample.m_readsDecoded = true; // which copy it reads is the triangle's choice
            continue;
        }
        // The pairs' factor fits 16 bits; an I8 level's bytes are read as its aligned words.
        if (view.m_tiled == TiledTexels::RGBA8 && (view.m_widths[0] + 3) / 4 * 64 < 32768)
        {
            sample.m_rgba8 = view.m_levels[0];
            sample.m_tilePairs = L::Set32(64 | ((view.m_widths[0] + 3) / 4 * 64) << 16);
        }
        if (view.m_tiled == TiledTexels::I8 && (view.m_widths[0] + 7) / 8 * 32 < 32768 &&
            reinterpret_cast<uintptr_t>(view.m_levels[0]) % 4 == 0)
        {
            sample.m_i8 = view.m_levels[0];
            sample.m_i8Bytes = static_cast<int>(LevelSize(GX_TF_I8, view.m_widths[0], view.m_heights[0]));
            sample.m_tilePairs = L::Set32(32 | ((view.m_widths[0] + 7) / 8 * 32) << 16);
        }
        if (!sample.m_rgba8 && !sample.m_i8)
            sample.m_tiled.Prepare(view);
    }
    // The op runs are set up for a recognised list too: LeavesPixels runs its ops one by one.
    if (packed.m_fused >= 0)
        m_fusedRun = FusedRun<L>(packed.m_fused);
    m_opRunCount = 0;
    for (int k = 0; k < packed.m_opCount; ++k)
    {
        const OpRun run = PickOpRun<L>(packed.m_ops[k]);
        if (m_opRunCount > 0 && m_opRuns[m_opRunCount - 1].m_run == run)
            ++m_opRuns[m_opRunCount - 1].m_count;
        else
            m_opRuns[m_opRunCount++] = {run, static_cast<uint8_t>(k), 1};
    }
    for (int i = 0; i < packed.m_constantCount; ++i)
        m_table[PACKED_CONSTANTS + i] = L::Set16(packed.m_constants[i]);
    // The rows that hold bytes: the channels' colours, the texels, the constants of 0..255 and what the
    // ops clamp to them or copy from such a row; a result read from one needs no clamp.
    bool bytes[PACKED_ROWS] = {};
    std::fill(bytes + PACKED_CHANNELS, bytes + PACKED_TEMPS, true);
    for (int i = 0; i < packed.m_constantCount; ++i)
        bytes[PACKED_CONSTANTS + i] = packed.m_constants[i] >= 0 && packed.m_constants[i] <= 255;
    for (int k = 0; k < packed.m_opCount; ++k)
    {
        const PackedOp& op = packed.m_ops[k];
        bytes[op.m_output] = op.m_copy ? bytes[op.m_inputs[3]] : op.m_op.m_low >= 0 && op.m_op.m_high <= 255;
    }
    for (int c = 0; c < 4; ++c)
        m_clampResult[c] = !bytes[packed.m_results[c]];
}

template void PackedShader<Lanes8>::SetUpState();
#if defined(__AVX2__)
template void PackedShader<Lanes16>::SetUpState();
#endif

#endif
} // namespace gx
