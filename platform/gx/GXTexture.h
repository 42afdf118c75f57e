// Texture fetch: texels decoded from the console's tiled layouts, wrapping, filtering and levels.
#pragma once

#include "gx/GXInternal.h"
#include "gx/GXLanes.h"
#include "host/HostAllocator.h"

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
// LINEAR samples of levels of at most this many texels read a decoded copy, made whole at the first draw
// (it costs about as much as a few groups' texels read in place), where their texels do not lie along one
// pair of texel rows.
constexpr uint32_t MAX_LINEAR_DECODED_TEXELS = 32 * 32;


// GXInvalidateTexAll and the texture copy make every decoded level stale.
void InvalidateDecodedTexels();
uint32_t DecodedTexelsGeneration();

// Level 0 of one loaded texture decoded into RGBA texels (as the fetch gives them) on first use, a block
// of texels at a time, by whichever tile thread first reads the block; the others wait for it. A draw that
// reads much of the level has it decoded whole first (Level).
class DecodedTexels
{
public:
    // Binds the level on the first call (storage taken, nothing decoded); false when another level or
    // palette is asked for later.
    bool Bind(uint32_t format, TexelFetch fetch, const uint8_t* level, uint32_t width, uint32_t height,
              const std::shared_ptr<const Palette>& palette);
    bool Stale() const { return m_generation != DecodedTexelsGeneration(); }
    // The decoded level (width texels a row) once every block is decoded, else null.
    const uint32_t* Complete() const
    {
        return m_complete.load(std::memory_order_acquire) ? m_texels.get() : nullptr;
    }
    // The decoded level, its blocks not yet decoded decoded first: the threads that ask take them in turn.
    const uint32_t* Level();

    // The texels at (xs[i], ys[i]), every one inside the level.
    void Texels(const int* xs, const int* ys, int n, uint32_t* out)
    {
        const uint32_t* texels = m_texels.get();
        const uint32_t width = m_width, blocksPerRow = m_blocksPerRow;
        uint32_t decoded = ~0u;
        for (int i = 0; i < n; ++i)
        {
            const uint32_t x = static_cast<uint32_t>(xs[i]), y = static_cast<uint32_t>(ys[i]);
            const uint32_t block = (y / BLOCK_ROWS) * blocksPerRow + x / BLOCK_COLUMNS;
            if (block != decoded)
            {
                if (m_blocks[block].load(std::memory_order_acquire) != READY)
                    DecodeBlock(block);
                decoded = block;
            }
            out[i] = texels[y * width + x];
        }
    }

private:
    // Blocks small enough that the tile threads seldom wait for one another.
    static constexpr uint32_t BLOCK_ROWS = 4, BLOCK_COLUMNS = 32;
    enum : uint8_t { EMPTY, DECODING, READY };
    void DecodeBlock(uint32_t block);
    void DecodeTexels(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

    const uint32_t m_generation = DecodedTexelsGeneration();
    uint32_t m_format = 0;
    TexelFetch m_fetch = nullptr;
    const uint8_t* m_level = nullptr;
    uint32_t m_width = 0, m_height = 0, m_blocksPerRow = 0;
    std::shared_ptr<const Palette> m_palette;
    std::unique_ptr<uint32_t[]> m_texels;
    std::unique_ptr<std::atomic<uint8_t>[]> m_blocks;
    uint32_t m_blockCount = 0;
    std::atomic<uint32_t> m_readyBlocks{0};
    std::atomic<uint32_t> m_nextBlock{0}; // the next block Level() tries
    std::atomic<bool> m_complete{false}; // every block decoded: reads need no check
};

// The formats whose level 0 is read in place in lanes, from the console's tiled layout (Z24X8 has the bytes
// of RGBA8, Z8 those of I8, Z16 those of IA8): the nearest texels of RGBA8 and I8 in the packed pipeline,
// the LINEAR samples, the nearest texels read in place and the decoded copies of every one
// (TiledTexelReader). CMPR is read a texel at a time.
enum class TiledTexels : uint8_t
{
    NONE,
    RGBA8,
    I8,
    IA8,
    RGB565,
    RGB5A3,
    I4,
    IA4,
    C4,
    C8,
    C14X2,
};

// The entries of a palette as the fetch gives them (RGBA), and a 0 after them for indices past them.
void DecodePalette(Palette* palette);

struct TextureView;

// The tiles of a level read in place (TiledTexels) whose texels are all one value, for the draws of one
// work: a LINEAR sample whose four texels all lie in tiles of one value is that value (Bilinear() of four
// equal texels gives the texel), found without reading them. A tile's value is its texels' bits as the layout
// holds them (RGBA8's A | R << 8 | G << 16 | B << 24, a 16-bit texel's first byte in the low byte), every
// bit of the tile compared (in a level's last tiles, those past its edge too). The first tile thread to ask
// finds them; the others read their texels until then.
class UniformTiles
{
public:
    explicit UniformTiles(const TextureView& view);
    // Whether it is the tiles of the view's level 0.
    bool Holds(const TextureView& view) const;
    // Finds the tiles' values unless another thread is at it; true once they are found.
    bool Find();
    bool Found() const { return m_state.load(std::memory_order_acquire) == FOUND; }
    // Whether, found, at least half the tiles hold one value each.
    bool Mostly() const { return m_mostly; }
    // The value of every texel of the tiles [left, right] x [top, bottom] (tile columns and rows inside the
    // level), or -1 where they are not all one value.
    int64_t ValueOf(int left, int right, int top, int bottom) const
    {
        const int64_t* row = m_values.data() + static_cast<size_t>(top) * m_tilesPerRow;
        const int64_t value = row[left];
        for (int y = top; y <= bottom; ++y, row += m_tilesPerRow)
            for (int x = left; x <= right; ++x)
                if (row[x] != value)
                    return -1;
        return value;
    }

private:
    enum : uint8_t
    {
        EMPTY,
        FINDING,
        FOUND
    };
    const uint8_t* m_level;
    uint32_t m_format;
    uint16_t m_width, m_height;
    TiledTexels m_tiled;
    int m_tilesPerRow = 0;
    bool m_mostly = false;
    std::atomic<uint8_t> m_state{EMPTY};
    HOSTVECTOR<int64_t> m_values; // a tile's value, or -1
};

// Whether a view's LINEAR samples read its level 0 in place where no decoded copy serves them, so that tiles
// of one value may spare their reads (UniformTiles).
bool ReadsUniformTiles(const TextureView& view);

// A loaded texture map as the rasteriser reads it.
struct TextureView
{
    bool m_valid = false;
    uint32_t m_format = 0; // GXTexFmt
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
    DecodedTexels* m_decoded = nullptr; // level 0 decoded, for the nearest texels and the LINEAR samples of
                                        // a small level (null: read in place or fetched each time)
    TiledTexels m_tiled = TiledTexels::NONE;
    UniformTiles* m_uniform = nullptr; // the work's uniform tiles of level 0, where ReadsUniformTiles
};

#if defined(__SSE2__)
// Texels of a group's half as two pairs of 16-bit values in each 32-bit lane: r | b << 16 and g | a << 16.
template <class L> struct TexelPairs
{
    typename L::Int m_rb, m_ga;
};

// The texels r | g << 8 | b << 16 | a << 24 of a group's table rows r, g, b, a (16-bit lanes, the halves as
// Packs32 joins them): its first half's and its second's.
template <class L> inline void TexelsOfRows(const typename L::Int* rows, typename L::Int* halves)
{
    const typename L::Int rg = L::Or(rows[0], L::ShiftLeft16(rows[1], 8));
    const typename L::Int ba = L::Or(rows[2], L::ShiftLeft16(rows[3], 8));
    halves[0] = L::UnpackLow16(rg, ba);
    halves[1] = L::UnpackHigh16(rg, ba);
}

// Level 0 of a view read in place in lanes: the texels gathered from the tiled layout (an indexed one's
// entries from its decoded palette) and decoded in lanes, for rows of any length. LINEAR samples find their
// points and four texels, wrapped in every mode, and weigh them with the integers of the one-texel sample.
template <class L> class TiledTexelReader
{
public:
    typedef typename L::Int Int;
    typedef typename L::Float Float;

    // Level 0 of the view; false (and nothing read) for a format without a lane reader (CMPR).
    bool Prepare(const TextureView& view);
    // The level's decoded copy (DecodedTexels, complete), which LINEAR samples then read where their texels do
    // not lie along one pair of rows; null: read in place.
    void ReadDecoded(const uint32_t* texels) { m_decoded = texels; }
    // The level's uniform tiles, found, which Uniform reads; null: none.
    void ReadUniform(const UniformTiles* tiles) { m_uniform = tiles; }
    bool ReadsUniform() const { return m_uniform != nullptr; }
    bool ReadsMostlyUniform() const { return m_uniform && m_uniform->Mostly(); }
    // The first columns and rows of the LINEAR samples' texels at points (s, t) of a half's lanes, before
    // their wrap (each sample reads those and the next). A larger coordinate never gives a smaller first
    // texel, and one not a number gives those of -infinity (the least), so that the least and greatest of
    // many coordinates give the least and greatest first texels.
    void FirstTexels(Float s, Float t, Int* columns, Int* rows) const
    {
        *columns = L::ShiftRightSigned32(m_s.Point(s), 8);
        *rows = L::ShiftRightSigned32(m_t.Point(t), 8);
    }
    // Whether the texels of samples whose first columns and rows lie within the least of `low`'s lanes and
    // the greatest of `high`'s (FirstTexels), none past the level's edge but by a clamp, lie in uniform tiles
    // of one value alone; if so, that value as the texels' pairs. Only with ReadsUniform.
    bool Uniform(Int lowColumns, Int highColumns, Int lowRows, Int highRows, TexelPairs<L>* pairs) const;
    explicit operator bool() const { return m_level != nullptr; }
    // The LINEAR samples of a group's halves at (s, t) as its table rows r, g, b, a (16-bit lanes, the halves
    // as Packs32 joins them): the first half's alone when `halves` is 1, the second half's lanes then a copy
    // of the first's (by the format's reader, picked once a level).
    void Linear(Float sLow, Float sHigh, Float tLow, Float tHigh, int halves, Int* rows) const
    {
        m_linearOfFormat[halves - 1](*this, sLow, sHigh, tLow, tHigh, rows);
    }
    // The texels at (xs[i], ys[i]) of n pixels (every one inside the level), as the fetch gives them.
    void Nearest(const int* xs, const int* ys, int n, uint32_t* out) const;
    // The texels of a group's halves at their (x, y) pairs, x | y << 16 a lane (every one inside the level).
    void NearestPairs(const Int* pairs, TexelPairs<L>* texels) const { m_nearestPairsOfFormat(*this, pairs, texels); }

private:
    template <TiledTexels FORMAT, int HALVES>
    void LinearOfFormat(Float sLow, Float sHigh, Float tLow, Float tHigh, Int* rows) const;
    // LinearOfFormat through a plain function (no member pointer's adjust and test a call).
    template <TiledTexels FORMAT, int HALVES>
    static void LinearOf(const TiledTexelReader& reader, Float sLow, Float sHigh, Float tLow, Float tHigh,
                         Int* rows);
    template <TiledTexels FORMAT>
    static void NearestPairsOf(const TiledTexelReader& reader, const Int* pairs, TexelPairs<L>* texels);
    template <TiledTexels FORMAT>
    void NearestOfFormat(const int* xs, const int* ys, int n, uint32_t* out) const;
    template <TiledTexels FORMAT> Int ColumnOffset(Int x) const;
    template <TiledTexels FORMAT> Int RowOffset(Int y) const;
    template <TiledTexels FORMAT> TexelPairs<L> Texels(Int offset) const;
    template <TiledTexels FORMAT> TexelPairs<L> Decode(Int value) const;
    template <TiledTexels FORMAT>
    bool UniformOfFormat(Int lowColumns, Int highColumns, Int lowRows, Int highRows,
                         TexelPairs<L>* pairs) const;
    template <class Job> void WithFormat(const Job& job) const;

    const uint8_t* m_level = nullptr;
    // The format's LINEAR reader of a group's first half, and of both.
    void (*m_linearOfFormat[2])(const TiledTexelReader&, Float, Float, Float, Float, Int*) = {};
    // And its nearest reader of a group's pairs.
    void (*m_nearestPairsOfFormat)(const TiledTexelReader&, const Int*, TexelPairs<L>*) = nullptr;
    int m_levelBytes = 0;
    const uint32_t* m_palette = nullptr; // indexed: the decoded entries and a 0 after them
    int m_paletteLast = 0;               // the index of that 0
    TiledTexels m_format = TiledTexels::NONE;
    LinearTexelLanes<L> m_s, m_t;
    Int m_tilesPerRow;
    const uint32_t* m_decoded = nullptr;
    const UniformTiles* m_uniform = nullptr;
    int m_texelCount = 0; // width * height
    Int m_width;
};
#endif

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
