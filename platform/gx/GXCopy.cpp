// The EFB and what leaves it: start state, clears, the display copy to YUYV units, the texture copy into
// tiled texels, and the video modes.
#include "gx/GXHost.h"
#include "gx/GXTexture.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

void ResetState(Gpu& gpu)
{
    gpu.m_vertex = VertexState{};
    gpu.m_vertexChanged = true;
    VertexState& vertex = gpu.m_vertex;
    // Every matrix starts as the identity. Position and texture matrix ids are multiples of 3; post matrices
    // sit at rows 3n, and GX_PTIDENTITY at row 61.
    for (int row = 0; row < 64; ++row)
    {
        const int postRow =
            row >= GX_PTIDENTITY - GX_PTTEXMTX0 ? row - (GX_PTIDENTITY - GX_PTTEXMTX0) : row % 3;
        for (int column = 0; column < 4; ++column)
        {
            vertex.m_matrices[row][column] = (row % 3) == column ? 1.0f : 0.0f;
            vertex.m_postMatrices[row][column] = postRow == column ? 1.0f : 0.0f;
        }
    }
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 3; ++column)
            vertex.m_normalMatrices[row][column] = (row % 3) == column ? 1.0f : 0.0f;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertex.m_projection[row][column] = row == column ? 1.0f : 0.0f;
    for (int coord = 0; coord < GX_MAX_TEXCOORD; ++coord)
        vertex.m_texGens[coord].m_source = static_cast<uint8_t>(GX_TG_TEX0 + coord);
    for (int channel = 0; channel < 2; ++channel)
    {
        vertex.m_material[channel] = {255, 255, 255, 255};
        vertex.m_ambient[channel] = {0, 0, 0, 0};
    }

    gpu.m_pixel = PixelState{};
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage)
    {
        TevStage& target = gpu.m_pixel.m_stages[stage];
        target.m_coord = static_cast<uint8_t>(stage < GX_MAX_TEXCOORD ? stage : GX_TEXCOORD_NULL);
        target.m_map = static_cast<uint8_t>(stage < GX_MAX_TEXMAP ? stage : GX_TEXMAP_NULL);
        target.m_colorIn[3] = stage == 0 ? GX_CC_RASC : GX_CC_CPREV;
        target.m_alphaIn[3] = stage == 0 ? GX_CA_RASA : GX_CA_APREV;
    }
    for (auto& palette : gpu.m_palettes)
        palette.reset();
    gpu.m_pixelChanged = true;

    gpu.m_clearColor = {0, 0, 0, 255};
    gpu.m_clearDepth = GX_MAX_Z24;
    const uint16_t dispSource[4] = {0, 0, 640, 456};
    std::memcpy(gpu.m_dispSource, dispSource, sizeof(dispSource));
    gpu.m_dispWidth = 640;
    gpu.m_dispHeight = 456;
    std::memset(gpu.m_texSource, 0, sizeof(gpu.m_texSource));
    gpu.m_texWidth = gpu.m_texHeight = 0;
    gpu.m_texFormat = GX_TF_RGBA8;
    gpu.m_texMipmap = false;

    gpu.m_pendingClear = PendingClear();
    gpu.m_color.assign(static_cast<size_t>(GX_EFB_WIDTH) * GX_EFB_HEIGHT, 0);
    gpu.m_depth.assign(static_cast<size_t>(GX_EFB_WIDTH) * GX_EFB_HEIGHT, GX_MAX_Z24);
    NoteDepthFilled(gpu, 0, 0, GX_EFB_WIDTH, GX_EFB_HEIGHT, GX_MAX_Z24);
}

namespace
{
// The EFB pixels a clear of `rect` sets: its columns and lines inside the EFB.
struct CLEARED
{
    int m_left, m_right, m_top, m_bottom;
};

CLEARED Cleared(const uint16_t rect[4])
{
    return {rect[0], rect[0] + rect[2] < GX_EFB_WIDTH ? rect[0] + rect[2] : GX_EFB_WIDTH, rect[1],
            rect[1] + rect[3] < GX_EFB_HEIGHT ? rect[1] + rect[3] : GX_EFB_HEIGHT};
}

// Sets `color` and `depth` on the pixels [left, right) x [top, bottom) (at most a tile's columns: eight at a
// time with AVX2, then one at a time; a whole tile's row in as many stores as it has groups).
void FillPixels(Gpu& gpu, int left, int right, int top, int bottom, uint32_t color, uint32_t depth)
{
#if defined(__AVX2__)
    const __m256i colors = _mm256_set1_epi32(static_cast<int>(color));
    const __m256i depths = _mm256_set1_epi32(static_cast<int>(depth));
#endif
    // (The rows' places taken once: the stores could be the vectors' own as far as the compiler knows.)
    uint32_t* colorRow = gpu.m_color.data() + static_cast<size_t>(top) * GX_EFB_WIDTH + left;
    uint32_t* depthRow = gpu.m_depth.data() + static_cast<size_t>(top) * GX_EFB_WIDTH + left;
    auto rows = [&](int width) __attribute__((always_inline))
    {
        for (int y = top; y < bottom; ++y, colorRow += GX_EFB_WIDTH, depthRow += GX_EFB_WIDTH)
        {
            int x = 0;
#if defined(__AVX2__)
#pragma GCC unroll 4
            for (; x + 8 <= width; x += 8)
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(colorRow + x), colors);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(depthRow + x), depths);
            }
#endif
            for (; x < width; ++x)
                colorRow[x] = color, depthRow[x] = depth;
        }
    };
    if (right - left == TILE)
        rows(TILE);
    else
        rows(right - left);
}
} // namespace

void ClearEfb(Gpu& gpu, const uint16_t rect[4])
{
    const CLEARED cleared = Cleared(rect);
    if (cleared.m_left >= cleared.m_right || cleared.m_top >= cleared.m_bottom)
        return;
    PendingClear& pending = gpu.m_pendingClear;
    const uint32_t color =
        static_cast<uint32_t>(gpu.m_clearColor.r << 16 | gpu.m_clearColor.g << 8 | gpu.m_clearColor.b);
    for (int ty = cleared.m_top / TILE; ty <= (cleared.m_bottom - 1) / TILE; ++ty)
        for (int tx = cleared.m_left / TILE; tx <= (cleared.m_right - 1) / TILE; ++tx)
        {
            const int tile = ty * TILES_X + tx;
            const uint8_t box[4] = {static_cast<uint8_t>(std::max(cleared.m_left - tx * TILE, 0)),
                                    static_cast<uint8_t>(std::min(cleared.m_right - tx * TILE, TILE)),
                                    static_cast<uint8_t>(std::max(cleared.m_top - ty * TILE, 0)),
                                    static_cast<uint8_t>(std::min(cleared.m_bottom - ty * TILE, TILE))};
            // A pending clear that this one does not cover all of is written first.
            const uint8_t* old = pending.m_boxes[tile];
            if (pending.m_tiles[tile] &&
                !(box[0] <= old[0] && old[1] <= box[1] && box[2] <= old[2] && old[3] <= box[3]))
                TakePendingClear(gpu, tile, false);
            pending.m_tiles[tile] = true;
            std::copy(box, box + 4, pending.m_boxes[tile]);
            pending.m_colors[tile] = color;
            pending.m_depths[tile] = gpu.m_clearDepth;
        }
    pending.m_any = true;
    NoteDepthFilled(gpu, cleared.m_left, cleared.m_top, cleared.m_right, cleared.m_bottom, gpu.m_clearDepth);
}

void TakePendingClear(Gpu& gpu, int tile, bool filled)
{
    PendingClear& pending = gpu.m_pendingClear;
    pending.m_tiles[tile] = false;
    if (filled)
        return;
    const int tileX = tile % TILES_X * TILE, tileY = tile / TILES_X * TILE;
    const uint8_t* box = pending.m_boxes[tile];
    FillPixels(gpu, tileX + box[0], tileX + box[1], tileY + box[2], tileY + box[3], pending.m_colors[tile],
               pending.m_depths[tile]);
}

void FillPendingClear(Gpu& gpu, int tile, const uint32_t* color, const uint32_t* depth)
{
    PendingClear& pending = gpu.m_pendingClear;
    if (color)
        pending.m_colors[tile] = *color;
    if (depth)
        pending.m_depths[tile] = *depth;
}

void WritePendingClears(Gpu& gpu, int x0, int y0, int x1, int y1)
{
    PendingClear& pending = gpu.m_pendingClear;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min<int>(x1, GX_EFB_WIDTH), y1 = std::min<int>(y1, GX_EFB_HEIGHT);
    if (!pending.m_any || x0 >= x1 || y0 >= y1)
        return;
    const int firstX = x0 / TILE, endX = (x1 - 1) / TILE + 1, firstY = y0 / TILE;
    auto row = [&](int ty)
    {
        for (int tile = ty * TILES_X + firstX; tile < ty * TILES_X + endX; ++tile)
            if (pending.m_tiles[tile])
                TakePendingClear(gpu, tile, false);
    };
    // A row of tiles a job, on the tile threads where there are several.
    const int rows = (y1 - 1) / TILE + 1 - firstY;
    if (rows > 1)
        RunOnThreads(rows, [&](int k) { row(firstY + k); });
    else
        row(firstY);
    if (x0 == 0 && y0 == 0 && x1 == GX_EFB_WIDTH && y1 == GX_EFB_HEIGHT)
        pending.m_any = false;
}

namespace
{
uint32_t EfbColor(const Gpu& gpu, int x, int y)
{
    if (x < 0 || y < 0 || x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT)
        return 0;
    return gpu.m_color[y * GX_EFB_WIDTH + x];
}

uint32_t EfbDepth(const Gpu& gpu, int x, int y)
{
    if (x < 0 || y < 0 || x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT)
        return GX_MAX_Z24;
    return gpu.m_depth[y * GX_EFB_WIDTH + x];
}

int Channel(uint32_t color, int shift)
{
    return static_cast<int>((color >> shift) & 255);
}
} // namespace

namespace
{
// One pixel pair's two units from the EFB colours a and b.
inline void StorePair(uint16_t* out, uint32_t a, uint32_t b, bool both)
{
    const int ar = Channel(a, 16), ag = Channel(a, 8), ab = Channel(a, 0);
    const int br = Channel(b, 16), bg = Channel(b, 8), bb = Channel(b, 0);
    const int r = (ar + br + 1) / 2, g = (ag + bg + 1) / 2, bl = (ab + bb + 1) / 2;
    out[0] = static_cast<uint16_t>(HostGXLuma(ar, ag, ab) << 8 | HostGXChromaU(r, g, bl));
    if (both)
        out[1] = static_cast<uint16_t>(HostGXLuma(br, bg, bb) << 8 | HostGXChromaV(r, g, bl));
}

#if defined(__SSE2__)
// Two 16-bit weights as the 32-bit lane a multiply-add takes: `low` for the lane's low half, `high` for its
// high half.
constexpr int WeightPair(int low, int high)
{
    return static_cast<int>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xFFFF));
}

// A lane set's count of pixels of an EFB row to as many units, with the scalar formulas' integer steps: each
// pixel's blue and red, and its green and a 1, as the 16-bit halves of a 32-bit lane, so that a multiply-add
// of each gives a pixel's whole sum (the 1 takes the rounding's 128); the pair's rounded averages are those
// of a lane and its neighbour, whose U (even lanes) and V (odd lanes) sums come of the same multiply-adds.
// Every sum fits 32 bits and no clamp is reached (luma 16 to 235, chroma 16 to 240), so a unit less 0x8000
// packs to 16 bits as it is.
template <class L> inline void StorePixels(uint16_t* out, const uint32_t* row)
{
    typedef typename L::Int Int;
    const Int halves = L::Set32(0x00FF00FF), one = L::Set32(0x10000);
    auto units = [&](Int pixels)
    {
        const Int blueRed = L::And(pixels, halves);
        const Int greenOne = L::Or(L::And(L::ShiftRight32(pixels, 8), L::Set32(255)), one);
        const Int luma = L::Add32(L::Madd16(blueRed, L::Set32(WeightPair(25, 66))),
                                  L::Madd16(greenOne, L::Set32(WeightPair(129, 128))));
        const Int pairBlueRed = L::AverageUnsigned16(blueRed, L::SwapPairs32(blueRed));
        const Int pairGreenOne = L::AverageUnsigned16(greenOne, L::SwapPairs32(greenOne));
        const Int chroma = L::Add32(
            L::Madd16(pairBlueRed, L::SetPairs32(WeightPair(112, -38), WeightPair(-18, 112))),
            L::Madd16(pairGreenOne, L::SetPairs32(WeightPair(-74, 128), WeightPair(-94, 128))));
        // (luma >> 8) + 16 in the high byte, (chroma >> 8) + 128 in the low one, less 0x8000.
        return L::Add32(L::Add32(L::And(luma, L::Set32(0xFF00)), L::ShiftRightSigned32(chroma, 8)),
                        L::Set32(0x1000 + 128 - 0x8000));
    };
    const Int packed = L::Packs32(units(L::Load(row)), units(L::Load(row + L::COUNT / 2)));
    L::Store(out, L::PackedInOrder(L::Xor(packed, L::Set16(0x8000))));
}
#endif
} // namespace

void CopyDisplay(Gpu& gpu, uint16_t* destination, bool clear)
{
    Resolve(gpu);
    const uint16_t* source = gpu.m_dispSource;
    WritePendingClears(gpu, source[0], source[1], source[0] + source[2], source[1] + source[3]);
    const int width = source[2] < gpu.m_dispWidth ? source[2] : gpu.m_dispWidth;
    const int lines = source[3] > 0 ? gpu.m_dispHeight : 0;
    // Bands of lines on the tile threads: every line is written from the EFB alone.
    constexpr int BAND = 16;
    const int bands = (lines + BAND - 1) / BAND;
    auto sourceLine = [&](int line)
    { return source[1] + static_cast<int>((static_cast<int64_t>(2 * line + 1) * source[3]) / (2 * lines)); };
    RunOnThreads(bands,
                 [&](int band)
                 {
                     for (int line = band * BAND; line < lines && line < band * BAND + BAND; ++line)
                     {
                         const int sourceY = sourceLine(line);
                         uint16_t* out = destination + static_cast<size_t>(line) * gpu.m_dispWidth;
                         int x = 0;
#if defined(__SSE2__)
                         // Whole groups of sixteen (AVX2) and eight inside the EFB; the rest, and pixels outside
                         // it (black), one pair at a time.
                         // (The pixels inside it worked out once: the units' stores could be the source's
                         // own as far as the compiler knows.)
                         if (sourceY < GX_EFB_HEIGHT)
                         {
                             const int inside = std::min(width, GX_EFB_WIDTH - source[0]);
                             const uint32_t* row =
                                 gpu.m_color.data() + static_cast<size_t>(sourceY) * GX_EFB_WIDTH + source[0];
#if defined(__AVX2__)
                             for (; x + 16 <= inside; x += 16)
                                 StorePixels<Lanes16>(out + x, row + x);
#endif
                             for (; x + 8 <= inside; x += 8)
                                 StorePixels<Lanes8>(out + x, row + x);
                         }
#endif
                         for (; x < width; x += 2)
                         {
                             const uint32_t a = EfbColor(gpu, source[0] + x, sourceY);
                             const uint32_t b = x + 1 < width ? EfbColor(gpu, source[0] + x + 1, sourceY) : a;
                             StorePair(out + x, a, b, x + 1 < width);
                         }
                     }
                 });
    if (clear)
        ClearEfb(gpu, source);
}

namespace
{
// One texel of RGBA8 from an EFB colour: alpha 255, red in its tile's first half, green and blue in its
// second.
inline void StoreRgba8(uint8_t* destination, int tilesPerRow, int x, int y, uint32_t color)
{
    uint8_t* block = destination + ((y / 4) * tilesPerRow + x / 4) * 64;
    const int at = ((y & 3) * 4 + (x & 3)) * 2;
    block[at] = 255;
    block[at + 1] = static_cast<uint8_t>(Channel(color, 16));
    block[32 + at] = static_cast<uint8_t>(Channel(color, 8));
    block[33 + at] = static_cast<uint8_t>(Channel(color, 0));
}

// The rows [firstRow, endRow) of the RGBA8 copy of a source inside the EFB at its own size: the tile rows of
// two neighbouring tiles at a time where the GX is built for AVX2, then a tile row of four texels at a time.
void CopyRgba8(const Gpu& gpu, uint8_t* destination, int left, int top, int width, int firstRow, int endRow)
{
    const int tilesPerRow = (width + 3) / 4;
    for (int y = firstRow; y < endRow; ++y)
    {
        const uint32_t* row = gpu.m_color.data() + static_cast<size_t>(top + y) * GX_EFB_WIDTH + left;
        int x = 0;
#if defined(__AVX2__)
        // Each tile's four pixels (bytes B, G, R, 0) become its A, R pairs (A 255) and its G, B pairs.
        const __m256i pairs = _mm256_broadcastsi128_si256(
            _mm_setr_epi8(-1, 2, -1, 6, -1, 10, -1, 14, 1, 0, 5, 4, 9, 8, 13, 12));
        const __m256i alpha =
            _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        for (; x + 8 <= width; x += 8)
        {
            uint8_t* block = destination + ((y / 4) * tilesPerRow + x / 4) * 64 + (y & 3) * 8;
            const __m256i color = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
            const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(color, pairs), alpha);
            const __m128i first = _mm256_castsi256_si128(words), second = _mm256_extracti128_si256(words, 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block), first);
            _mm_storeh_pd(reinterpret_cast<double*>(block + 32), _mm_castsi128_pd(first));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 64), second);
            _mm_storeh_pd(reinterpret_cast<double*>(block + 96), _mm_castsi128_pd(second));
        }
#endif
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4)
        {
            uint8_t* block = destination + ((y / 4) * tilesPerRow + x / 4) * 64 + (y & 3) * 8;
            const __m128i color = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i byte = _mm_set1_epi32(255);
            // A | R << 8 and G | B << 8 in 32-bit lanes, sign-extended from 16 bits so that they pack as they
            // are.
            const __m128i ar =
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(color, 8), _mm_set1_epi32(0xFF00)), byte);
            const __m128i gb = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(color, 8), byte),
                                            _mm_slli_epi32(_mm_and_si128(color, byte), 8));
            const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(ar, 16), 16),
                                                  _mm_srai_epi32(_mm_slli_epi32(gb, 16), 16));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block), words);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 32), _mm_unpackhi_epi64(words, words));
        }
#endif
        for (; x < width; ++x)
            StoreRgba8(destination, tilesPerRow, x, y, row[x]);
    }
}

// One texel of Z16 from an EFB depth: its top 16 bits, low byte first.
inline void StoreZ16(uint8_t* destination, int tilesPerRow, int x, int y, uint32_t depth)
{
    uint8_t* texel = destination + ((y / 4) * tilesPerRow + x / 4) * 32 + ((y & 3) * 4 + (x & 3)) * 2;
    texel[0] = static_cast<uint8_t>((depth >> 8) & 255);
    texel[1] = static_cast<uint8_t>(depth >> 16);
}

// The rows [firstRow, endRow) of the Z16 copy of a source inside the EFB at its own size: the tile rows of
// two neighbouring tiles at a time where the GX is built for AVX2, then a tile row of four texels at a time.
void CopyZ16(const Gpu& gpu, uint8_t* destination, int left, int top, int width, int firstRow, int endRow)
{
    const int tilesPerRow = (width + 3) / 4;
    for (int y = firstRow; y < endRow; ++y)
    {
        const uint32_t* row = gpu.m_depth.data() + static_cast<size_t>(top + y) * GX_EFB_WIDTH + left;
        int x = 0;
#if defined(__AVX2__)
        // Each depth's bytes 1 and 2, a tile's four in the low half of each 128-bit lane.
        const __m256i texels = _mm256_broadcastsi128_si256(
            _mm_setr_epi8(1, 2, 5, 6, 9, 10, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1));
        for (; x + 8 <= width; x += 8)
        {
            uint8_t* block = destination + ((y / 4) * tilesPerRow + x / 4) * 32 + (y & 3) * 8;
            const __m256i depth =
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), texels);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block), _mm256_castsi256_si128(depth));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 32), _mm256_extracti128_si256(depth, 1));
        }
#endif
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4)
        {
            // The top 16 bits sign-extended, so that they pack as they are.
            const __m128i depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i high = _mm_srai_epi32(_mm_slli_epi32(_mm_srli_epi32(depth, 8), 16), 16);
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(destination + ((y / 4) * tilesPerRow + x / 4) * 32 + (y & 3) * 8),
                _mm_packs_epi32(high, high));
        }
#endif
        for (; x < width; ++x)
            StoreZ16(destination, tilesPerRow, x, y, row[x]);
    }
}

// The rows [firstRow, endRow) of a copy that is not one at its own size inside the EFB (a mipmap's box
// filter, a source past the EFB), a texel at a time.
void CopyFiltered(const Gpu& gpu, uint8_t* destination, const uint16_t* source, uint32_t format, int step,
                  int width, int firstRow, int endRow)
{
    const int tilesPerRow = (width + 3) / 4;
    for (int y = firstRow; y < endRow; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx)
                {
                    const int sx = source[0] + x * step + dx, sy = source[1] + y * step + dy;
                    if (format == GX_TF_Z16)
                        sum[0] += static_cast<int>(EfbDepth(gpu, sx, sy) >> 8);
                    else
                    {
                        const uint32_t color = EfbColor(gpu, sx, sy);
                        sum[0] += Channel(color, 16), sum[1] += Channel(color, 8),
                            sum[2] += Channel(color, 0);
                    }
                }
            const int samples = step * step;
            for (int& value : sum)
                value = (value + samples / 2) / samples;
            if (format == GX_TF_Z16)
                StoreZ16(destination, tilesPerRow, x, y, static_cast<uint32_t>(sum[0]) << 8);
            else
                StoreRgba8(destination, tilesPerRow, x, y,
                           static_cast<uint32_t>(sum[0] << 16 | sum[1] << 8 | sum[2]));
        }
    }
}

// Rows of a texture copy a tile thread takes at a time: whole tile rows, so no two threads write one tile.
constexpr int TEXTURE_COPY_BAND = 16;
static_assert(TEXTURE_COPY_BAND % 4 == 0);
} // namespace

void CopyTexture(Gpu& gpu, uint8_t* destination, bool clear)
{
    const uint16_t* source = gpu.m_texSource;
    // A depth copy reads no colour, and its clear overwrites the colour it leaves.
    const CLEARED cleared = Cleared(source);
    if (clear && gpu.m_texFormat == GX_TF_Z16)
        ResolveBeforeColorClear(gpu, cleared.m_left, cleared.m_top, cleared.m_right, cleared.m_bottom);
    else
        Resolve(gpu);
    InvalidateDecodedTexels();
    WritePendingClears(gpu, source[0], source[1], source[0] + source[2], source[1] + source[3]);
    const uint32_t format = gpu.m_texFormat;
    if (format != GX_TF_RGBA8 && format != GX_TF_Z16)
    {
        gx::Log("GXCopyTex: copies to format %u are not offered (RGBA8 and Z16 are)", format);
        return;
    }
    const int step = gpu.m_texMipmap ? 2 : 1;
    const int width = source[2] / step, height = source[3] / step;
    // At its own size inside the EFB a copy moves rows.
    const bool rows = step == 1 && source[0] + width <= GX_EFB_WIDTH && source[1] + height <= GX_EFB_HEIGHT;
    // Bands of whole tile rows on the tile threads (each writes its own tiles), one band for a short copy.
    const int bands = (height + TEXTURE_COPY_BAND - 1) / TEXTURE_COPY_BAND;
    auto copyBand = [&](int band)
    {
        const int firstRow = band * TEXTURE_COPY_BAND,
                  endRow = std::min(height, firstRow + TEXTURE_COPY_BAND);
        if (rows && format == GX_TF_RGBA8)
            CopyRgba8(gpu, destination, source[0], source[1], width, firstRow, endRow);
        else if (rows)
            CopyZ16(gpu, destination, source[0], source[1], width, firstRow, endRow);
        else
            CopyFiltered(gpu, destination, source, format, step, width, firstRow, endRow);
    };
    if (bands > 1)
        RunOnThreads(bands, copyBand);
    else if (bands == 1)
        copyBand(0);
    if (clear)
        ClearEfb(gpu, source);
}

} // namespace gx

// Sizes are overwritten by the engine; sample points at the pixel centre and a vertical filter that passes
// the line through.
#define GX_HOST_MODE(name, tvMode, efb, xfb, fieldMode)                                                      \
    GXRenderModeObj name = {                                                                                 \
        tvMode,                                                                                              \
        640,                                                                                                 \
        efb,                                                                                                 \
        xfb,                                                                                                 \
        40,                                                                                                  \
        0,                                                                                                   \
        640,                                                                                                 \
        xfb,                                                                                                 \
        fieldMode,                                                                                           \
        0,                                                                                                   \
        0,                                                                                                   \
        {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},    \
        {0, 0, 64, 0, 0, 0, 0}};

GX_HOST_MODE(GXNtsc480IntDf, 0, 480, 480, 1)
GX_HOST_MODE(GXNtsc480Prog, 2, 480, 480, 0)
GX_HOST_MODE(GXPal528IntDf, 4, 528, 528, 1)
GX_HOST_MODE(GXEurgb60Hz480Int, 20, 480, 480, 0)
GX_HOST_MODE(GXEurgb60Hz480IntDf, 20, 480, 480, 1)
GX_HOST_MODE(GXEurgb60Hz480Prog, 22, 480, 480, 0)

namespace
{
// HostGXYuvToRgb's sums split into a term of each input, and the clamp of a sum shifted down: a pixel is then
// three additions and three look-ups (the same integers, so the same bytes).
struct YUVTABLES
{
    int m_luma[256];
    int m_redV[256];
    int m_greenUV[256][2];
    int m_blueU[256];
    // Sums shifted down reach -277 to 534 (c from -16 to 239, d and e from -128 to 127: blue's 516 d).
    static constexpr int CLAMP_OFFSET = 512;
    uint8_t m_clamp[1536];
    YUVTABLES()
    {
        for (int i = 0; i < 256; ++i)
        {
            m_luma[i] = 298 * (i - 16) + 128;
            m_redV[i] = 409 * (i - 128);
            m_greenUV[i][0] = -100 * (i - 128);
            m_greenUV[i][1] = -208 * (i - 128);
            m_blueU[i] = 516 * (i - 128);
        }
        for (int i = 0; i < 1536; ++i)
            m_clamp[i] = HostGXClampByte(i - CLAMP_OFFSET);
    }
};

const YUVTABLES& YuvTables()
{
    static const YUVTABLES tables;
    return tables;
}
} // namespace

void HostGXXfbToRgb(const uint16_t* xfb, int width, int height, uint8_t* rgb)
{
    if (!xfb || !rgb || width <= 0 || height <= 0)
        return;
    const YUVTABLES& t = YuvTables();
    const uint8_t* clamp = t.m_clamp + YUVTABLES::CLAMP_OFFSET;
    for (int y = 0; y < height; ++y)
    {
        const uint16_t* line = xfb + static_cast<size_t>(y) * width;
        uint8_t* out = rgb + static_cast<size_t>(y) * width * 3;
        int x = 0;
        for (; x + 1 < width; x += 2, out += 6)
        {
            const int u = line[x] & 255, v = line[x + 1] & 255;
            const int red = t.m_redV[v], green = t.m_greenUV[u][0] + t.m_greenUV[v][1], blue = t.m_blueU[u];
            const int first = t.m_luma[line[x] >> 8], second = t.m_luma[line[x + 1] >> 8];
            out[0] = clamp[(first + red) >> 8];
            out[1] = clamp[(first + green) >> 8];
            out[2] = clamp[(first + blue) >> 8];
            out[3] = clamp[(second + red) >> 8];
            out[4] = clamp[(second + green) >> 8];
            out[5] = clamp[(second + blue) >> 8];
        }
        // An odd width's last pixel has no partner: its V is neutral.
        if (x < width)
            HostGXYuvToRgb(line[x] >> 8, line[x] & 255, 128, out, out + 1, out + 2);
    }
}
