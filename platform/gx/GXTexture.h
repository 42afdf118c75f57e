// Texture fetch: texels decoded from the console's tiled layouts, wrapping, filtering and levels.
#pragma once

#include "gx/GXInternal.h"

#include <atomic>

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

// Levels of at most this many texels are decoded for the nearest texels; larger ones are fetched.
constexpr uint32_t MAX_DECODED_TEXELS = 128 * 128;


// GXInvalidateTexAll and the texture copy make every decoded level stale.
void InvalidateDecodedTexels();
uint32_t DecodedTexelsGeneration();

// Level 0 of one loaded texture decoded into RGBA texels (as the fetch gives them) on first use: every
// tile thread that needs it takes the blocks of rows no other thread has taken, then waits for the rest.
class DecodedTexels
{
public:
    // Binds the level on the first call (storage taken, nothing decoded); false when another level or
    // palette is asked for later.
    bool Bind(TexelFetch fetch, const uint8_t* level, uint32_t width, uint32_t height,
              const std::shared_ptr<const Palette>& palette);
    bool Stale() const { return m_generation != DecodedTexelsGeneration(); }
    // The decoded level, width texels a row, decoded first where it is not yet.
    const uint32_t* Level()
    {
        if (!m_complete.load(std::memory_order_acquire))
            DecodeRemaining();
        return m_texels.get();
    }

private:
    static constexpr uint32_t BLOCK_ROWS = 4;
    void DecodeRemaining();

    const uint32_t m_generation = DecodedTexelsGeneration();
    TexelFetch m_fetch = nullptr;
    const uint8_t* m_level = nullptr;
    uint32_t m_width = 0, m_height = 0, m_blockCount = 0;
    std::shared_ptr<const Palette> m_palette;
    std::unique_ptr<uint32_t[]> m_texels;
    std::atomic<uint32_t> m_nextBlock{0}, m_decodedBlocks{0};
    std::atomic<bool> m_complete{false}; // every block decoded: reads need no check
};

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
    DecodedTexels* m_decoded = nullptr; // level 0 decoded, for the nearest texels (null: fetched each time)
    bool m_rgba8 = false;               // GX_TF_RGBA8 (or Z24X8: the same bytes)
};

// False (logged) for an unknown format or a texture without texels.
bool PrepareTexture(const TextureMap& map, TextureView* view);
// RGBA as r | g << 8 | b << 16 | a << 24. `lod` is used only when the view needs it.
uint32_t SampleTexture(const TextureView& view, float s, float t, float lod);
// Samples n pixels (at most SPAN) of a view without LOD into RGBA texels as SampleTexture gives them;
// without coordinates (null) every pixel reads (0, 0).
void SampleTexels(const TextureView& view, const float* s, const float* t, int n, uint32_t* out);
// SampleTexels of eight pixels with coordinates.
void SampleTexels8(const TextureView& view, const float* s, const float* t, uint32_t* out);
// Samples n pixels into out[component][pixel]; without coordinates (null) every pixel reads (0, 0). The
// steps are the texture-coordinate change per pixel that gives the LOD.
void SampleSpan(const TextureView& view, const float* s, const float* t, const float* stepS, const float* stepT,
                int n, int out[4][SPAN]);

} // namespace gx
