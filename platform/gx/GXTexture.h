// Texture fetch: texels decoded from the console's tiled layouts, wrapping, filtering and levels.
#pragma once

#include "gx/GXInternal.h"

namespace gx
{

// Tile size and bytes of one tile of a texture format.
struct TileShape
{
    uint8_t m_width;
    uint8_t m_height;
    uint8_t m_bytes;
};
bool GetTileShape(uint32_t format, TileShape* shape);
// Bytes of one level of width x height texels, whole tiles.
uint32_t LevelSize(uint32_t format, uint32_t width, uint32_t height);

typedef uint32_t (*TexelFetch)(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y,
                               const Palette* palette);

constexpr int MAX_LEVELS = 11;

// A loaded texture map as the rasteriser reads it.
struct TextureView
{
    bool m_valid = false;
    TexelFetch m_fetch = nullptr;
    const Palette* m_palette = nullptr;
    const uint8_t* m_levels[MAX_LEVELS] = {};
    uint16_t m_widths[MAX_LEVELS] = {};
    uint16_t m_heights[MAX_LEVELS] = {};
    int m_levelCount = 0;
    uint8_t m_wrapS = GX_CLAMP, m_wrapT = GX_CLAMP;
    uint8_t m_minFilter = GX_NEAR, m_magFilter = GX_NEAR;
    float m_minLod = 0.0f, m_maxLod = 0.0f, m_lodBias = 0.0f;
    bool m_needsLod = false; // min and mag filters differ or there are levels
};

// False (logged) for an unknown format or a texture without texels.
bool PrepareTexture(const TextureMap& map, TextureView* view);
// RGBA as r | g << 8 | b << 16 | a << 24. `lod` is used only when the view needs it.
uint32_t SampleTexture(const TextureView& view, float s, float t, float lod);
// Samples n pixels into out[component][pixel]; without coordinates (null) every pixel reads (0, 0). The
// steps are the texture-coordinate change per pixel that gives the LOD.
void SampleSpan(const TextureView& view, const float* s, const float* t, const float* stepS, const float* stepT,
                int n, int out[4][SPAN]);

} // namespace gx
