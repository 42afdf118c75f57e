// Rasterising: triangle set-up in 1/16-pixel fixed point, binning into 32 x 32 tiles, and drawing the
// tiles (each tile's triangles in issue order, so any number of threads gives the same pixels).
#include "gx/GXKeptShaders.h"
#include "gx/GXPixel.h"
#include "gx/GXRasterRuns.h"
#include "gx/GXRasterSetUp.h"
#include "gx/GXRasterStore.h"
#include "gx/GXRasterTile.h"
#include "gx/GXTilePool.h"
#include "host/HostAllocator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{
namespace
{

#if defined(__SSE2__)
static_assert(TILE == PACKED_RUN_COLUMNS, "a packed shader's runs are at most a tile wide, its plans a tile each");
#endif
// Past this many binned triangles the work is drawn before more is taken.
constexpr size_t RESOLVE_TRIANGLES = 1 << 16;

// The pixels a tile's triangles' boxes cover (inside the tile or not), and whether one of them compares
// depth: the lines the tile's drawing reads are asked for before it (Prefetch).
struct BinExtent
{
    int16_t m_x0 = INT16_MAX, m_y0 = INT16_MAX, m_x1 = INT16_MIN, m_y1 = INT16_MIN;
    bool m_depth = false;

    void Add(const Triangle& triangle, bool depth)
    {
#if defined(__SSE4_1__)
        // The four bounds at once: the box's fields lie in the same order, the least of the first two and the
        // most of the last two.
        static_assert(offsetof(BinExtent, m_y0) == 2 && offsetof(BinExtent, m_x1) == 4 &&
                      offsetof(BinExtent, m_y1) == 6 &&
                      offsetof(Triangle, m_minY) == offsetof(Triangle, m_minX) + 2 &&
                      offsetof(Triangle, m_maxX) == offsetof(Triangle, m_minX) + 4 &&
                      offsetof(Triangle, m_maxY) == offsetof(Triangle, m_minX) + 6);
        const __m128i bounds = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(this));
        const __m128i box = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&triangle.m_minX));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(this),
                         _mm_blend_epi16(_mm_min_epi16(bounds, box), _mm_max_epi16(bounds, box), 0x0C));
#else
        m_x0 = std::min(m_x0, triangle.m_minX), m_y0 = std::min(m_y0, triangle.m_minY);
        m_x1 = std::max(m_x1, triangle.m_maxX), m_y1 = std::max(m_y1, triangle.m_maxY);
#endif
        m_depth = m_depth || depth;
    }
    void Add(const BinExtent& other)
    {
        m_x0 = std::min(m_x0, other.m_x0), m_y0 = std::min(m_y0, other.m_y0);
        m_x1 = std::max(m_x1, other.m_x1), m_y1 = std::max(m_y1, other.m_y1);
        m_depth = m_depth || other.m_depth;
    }
};

// A heavy tile is drawn in parts of its rows on as many threads (at most MAX_TILE_PARTS): the parts' pixels
// are apart, and each part reads every record of the tile (the depth bounds follow the tile's triangles in
// order, whatever rows they cover), from the bounds the tile held as the run began (`m_low`, `m_high`; the
// first part stores them).
constexpr int MAX_TILE_PARTS = 4;
struct LeadJob
{
    uint16_t m_tile;
    uint8_t m_part, m_parts;
    uint32_t m_low, m_high;
};

// A frame's raster work grows with its draws: it lives in the host's memory (host/HostAllocator.h).
struct Work
{
    DrawStates m_states;
    uint32_t m_triangleCount = 0;
    RecordWords m_bins[TILES_X * TILES_Y]; // each tile's triangles' records, in issue order
    BinExtent m_extents[TILES_X * TILES_Y];
    int64_t m_binnedPixels = 0; // the binned triangles' boxes
    bool m_haveState = false;
    uint8_t m_numChans = 0xFF, m_numTexGens = 0xFF;
    uint32_t m_texelsGeneration = 0;
    uint64_t m_pass = 0; // told apart from every other work drawn (NextPass)
    // The jobs of the tiles drawn first (PickLeadTiles), heaviest first, a job for each part of a tile
    // (LeadJob), and whether each tile is one of them.
    bool m_lead[TILES_X * TILES_Y] = {};
    LeadJob m_leadJobs[MAX_TILE_PARTS * TILES_X * TILES_Y];
    int m_leadJobCount = 0;
    // The levels whose LINEAR samples may take their uniform tiles' values (ReadsUniformTiles), each once:
    // the tiles are found while the work is drawn, when its levels hold what its draws read.
    HOSTDEQUE<UniformTiles> m_uniformTiles;
    // The tiles whose every pixel's colour a clear overwrites before anything reads it (a depth copy's, set
    // and let go by ResolveBeforeColorClear around its resolve): their draws write no colour.
    bool m_colorOverwritten[TILES_X * TILES_Y] = {};

    void Clear()
    {
        for (int i = 0; i < m_leadJobCount; ++i)
            m_lead[m_leadJobs[i].m_tile] = false;
        m_leadJobCount = 0;
        if (m_triangleCount > 0)
            for (int tile = 0; tile < TILES_X * TILES_Y; ++tile)
                m_bins[tile].clear(), m_extents[tile] = BinExtent();
        m_triangleCount = 0;
        m_states.clear();
        if (!m_uniformTiles.empty()) // (its clear costs a call even so)
            m_uniformTiles.clear();
        m_binnedPixels = 0;
        m_haveState = false;
    }
};

// Adds a record's words to the end of `records`.
void AppendRecord(RecordWords& records, const TriangleRecord& record)
{
    records.Append(record.m_words, record.m_triangle.m_words);
}

// The work being binned and the one the worker threads draw ahead while the next commands are binned: a draw
// ahead swaps the two (their places, not their contents, some tens of kilobytes each).
struct Works
{
    Work m_works[2];
    Work* m_binning = &m_works[0];
    Work* m_ahead = &m_works[1];
};

Works& TheWorks()
{
    static Works works;
    return works;
}

Work& W()
{
    return *TheWorks().m_binning;
}

Work& Ahead()
{
    return *TheWorks().m_ahead;
}

// --- the worker threads (gx/GXTilePool.h) ---

TilePool& Pool()
{
    static TilePool pool;
    return pool;
}

// --- draw states ---

// Whether two draw states give the same pixels from the same triangles, each through its own maps' decoded
// copies: the same pixel settings (compared as a whole, so every field counts; the floats bit for bit), the
// same maps but for their decoded copies, the same channels and coordinates, and each map's texels decoded in
// both or in neither.
bool AlikeButForDecodedTexels(const DrawState& a, const DrawState& b)
{
    const PixelState& p = a.m_pixel;
    const PixelState& q = b.m_pixel;
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    if (a.m_numChans != b.m_numChans || a.m_numTexGens != b.m_numTexGens ||
        !(static_cast<const PixelSettings&>(p) == static_cast<const PixelSettings&>(q)))
        return false;
    // GXTexObj: a pointer, then integers and floats without padding between them.
    static_assert(sizeof(GXTexObj) ==
                  sizeof(void*) + 2 * sizeof(uint16_t) + 2 * sizeof(uint32_t) + 8 + 3 * sizeof(float));
    for (int map = 0; map < GX_MAX_TEXMAP; ++map)
    {
        const TextureMap& x = p.m_maps[map];
        const TextureMap& y = q.m_maps[map];
        if (x.m_loaded != y.m_loaded || (x.m_loaded && (!same(x.m_object, y.m_object) || x.m_palette != y.m_palette)) ||
            (a.m_textures[map].m_decoded == nullptr) != (b.m_textures[map].m_decoded == nullptr))
            return false;
    }
    return true;
}

// A new draw state of the GPU's, the work's last (`generation`: the decoded texels' generation now).
[[gnu::noinline]] uint32_t TakeState(Gpu& gpu, uint32_t generation)
{
    Work& work = W();
    const VertexState& vertex = gpu.m_vertex;
    // Texels decoded before an invalidation are read again from memory.
    for (TextureMap& map : gpu.m_pixel.m_maps)
        if (map.m_texels && map.m_texels->Stale())
            map.m_texels = std::make_shared<DecodedTexels>();
    DrawState& state = work.m_states.emplace_back(gpu.m_pixel);
    state.m_numChans = vertex.m_numChans;
    state.m_numTexGens = vertex.m_numTexGens;
    bool used[GX_MAX_TEXMAP] = {};
    for (int s = 0; s < state.m_pixel.m_numStages; ++s)
        if (state.m_pixel.m_stages[s].m_map < GX_MAX_TEXMAP)
            used[state.m_pixel.m_stages[s].m_map] = true;
    for (int k = 0; k < state.m_pixel.m_numIndStages; ++k)
        if (state.m_pixel.m_indOrders[k].m_map < GX_MAX_TEXMAP)
            used[state.m_pixel.m_indOrders[k].m_map] = true;
    for (int map = 0; map < GX_MAX_TEXMAP; ++map)
    {
        TextureMap& textureMap = state.m_pixel.m_maps[map];
        if (!used[map] || !textureMap.m_loaded)
            continue;
        const uint32_t tlut = textureMap.m_object.m_tlut;
        textureMap.m_palette = tlut < GX_MAX_TLUT ? gpu.m_palettes[tlut] : nullptr;
        TextureView& view = state.m_textures[map];
        if (!PrepareTexture(textureMap, &view) || !ReadsUniformTiles(view))
            continue;
        auto tiles = std::find_if(work.m_uniformTiles.begin(), work.m_uniformTiles.end(),
                                  [&](const UniformTiles& kept) { return kept.Holds(view); });
        view.m_uniform =
            tiles != work.m_uniformTiles.end() ? &*tiles : &work.m_uniformTiles.emplace_back(view);
    }
    for (int s = 0; s < state.m_pixel.m_numStages; ++s)
    {
        const TevStage& stage = state.m_pixel.m_stages[s];
        if (stage.m_map < GX_MAX_TEXMAP && stage.m_coord < GX_MAX_TEXCOORD && state.m_textures[stage.m_map].m_needsLod)
            state.m_needsLod[stage.m_coord] = true;
    }
    CompilePixelTests(state);
    // A state's TEV compiles as the last one's did where their TEV settings are alike (a change of textures,
    // blending or depth alone), unless the packed pipeline was switched since; the register rows are the span
    // stages' alone.
    const uint32_t index = static_cast<uint32_t>(work.m_states.size() - 1);
    const DrawState* last = index > 0 ? &work.m_states[index - 1] : nullptr;
    if (last && last->m_packed == PackedPipelineEnabled() && TevCompilesAlike(*last, state))
        TakeCompiledTev(*last, state);
    else
    {
        CompileTev(state);
        state.m_packed = PreparePackedPipeline(state);
    }
    if (!state.m_packed)
        CompileRegisterRows(state);
    state.m_like = index > 0 && AlikeButForDecodedTexels(work.m_states[index - 1], state) ? work.m_states[index - 1].m_like
                                                                                            : index;
    gpu.m_pixelChanged = false;
    work.m_haveState = true;
    work.m_numChans = vertex.m_numChans;
    work.m_numTexGens = vertex.m_numTexGens;
    work.m_texelsGeneration = generation;
    return index;
}

// The work's index of the GPU's draw state: its last while nothing the state is made of has changed (a check
// small enough to go in line at every draw).
[[gnu::always_inline]] inline uint32_t CurrentState(Gpu& gpu)
{
    const Work& work = W();
    const VertexState& vertex = gpu.m_vertex;
    const uint32_t generation = DecodedTexelsGeneration();
    if (work.m_haveState && !gpu.m_pixelChanged && work.m_numChans == vertex.m_numChans &&
        work.m_numTexGens == vertex.m_numTexGens && work.m_texelsGeneration == generation)
        return static_cast<uint32_t>(work.m_states.size() - 1);
    return TakeState(gpu, generation);
}

// --- one row ---

// Shades the pixels [x0, x1) of row py, all covered by the triangle.
void ShadeSpan(const Triangle& triangle, const DrawState& state, bool depthTest, const float* planes, int x0, int x1,
               int py, uint32_t* colorRow, uint32_t* depthRow, Span& span)
{
    const PixelState& pixel = state.m_pixel;
    const int n = x1 - x0;
    const float fy = static_cast<float>(py) + 0.5f - triangle.OriginY();
    const float originX = triangle.OriginX();
    alignas(16) uint32_t z24[SPAN];
    bool alive[SPAN];
    alignas(16) float fx[SPAN];
    const int lanes = (n + SPAN_GROUP - 1) / SPAN_GROUP * SPAN_GROUP;
    for (int i = 0; i < lanes; ++i)
        fx[i] = static_cast<float>(x0 + i) + 0.5f - originX;
    int live = 0;
    if (depthTest)
    {
        for (int i = 0; i < n; ++i)
            z24[i] = DepthAt(triangle.m_z, fx[i], fy);
        for (int i = 0; i < n; ++i)
        {
            alive[i] = !pixel.m_zBeforeTexture || DepthPasses(pixel, z24[i], depthRow[x0 + i]);
            live += alive[i];
        }
    }
    else
    {
        std::fill(alive, alive + n, true);
        live = n;
    }
    if (live == 0)
        return;

    span.m_count = n;
    span.m_lanes = lanes;
    alignas(16) float w[SPAN];
    const bool flatW = Flat(planes);
    if (flatW)
        std::fill(w, w + lanes, Reciprocal(planes[0]));
    else
        for (int i = 0; i < lanes; ++i)
            w[i] = Reciprocal(Plane(planes, fx[i], fy));
    const float* varying = planes + 3;
    for (int channel = 0; channel < 2; ++channel)
        for (int c = 0; c < 4; ++c, varying += 3)
        {
            int* out = span.m_color[channel][c];
            if (channel >= state.m_numChans)
                std::fill(out, out + lanes, 0);
            else if (flatW && Flat(varying))
                std::fill(out, out + lanes, ColorByte(varying[0] * w[0]));
            else
                for (int i = 0; i < lanes; ++i)
                    out[i] = ColorByte(Plane(varying, fx[i], fy) * w[i]);
        }
    for (int coord = 0; coord < state.m_numTexGens; ++coord, varying += 9)
    {
        const float* planeS = varying;
        const float* planeT = varying + 3;
        const float* planeQ = varying + 6;
        float* s = span.m_s[coord];
        float* t = span.m_t[coord];
        if (Flat(planeQ))
        {
            const float invQ = Reciprocal(planeQ[0]);
            for (int i = 0; i < lanes; ++i)
            {
                s[i] = Plane(planeS, fx[i], fy) * invQ;
                t[i] = Plane(planeT, fx[i], fy) * invQ;
            }
        }
        else
            for (int i = 0; i < lanes; ++i)
            {
                const float invQ = Reciprocal(Plane(planeQ, fx[i], fy));
                s[i] = Plane(planeS, fx[i], fy) * invQ;
                t[i] = Plane(planeT, fx[i], fy) * invQ;
            }
        if (!state.m_needsLod[coord])
            continue;
        auto evaluate = [&](float x, float y, float* sOut, float* tOut) {
            const float invQ = Reciprocal(Plane(planeQ, x, y));
            *sOut = Plane(planeS, x, y) * invQ;
            *tOut = Plane(planeT, x, y) * invQ;
        };
        for (int i = 0; i < lanes; ++i)
        {
            float sx, tx, sy, ty;
            evaluate(fx[i] + 1.0f, fy, &sx, &tx);
            evaluate(fx[i], fy + 1.0f, &sy, &ty);
            span.m_stepS[coord][i] = std::max(std::fabs(sx - s[i]), std::fabs(sy - s[i]));
            span.m_stepT[coord][i] = std::max(std::fabs(tx - t[i]), std::fabs(ty - t[i]));
        }
    }

    RunTev(state, span);
    if (!state.m_alphaAlways)
        for (int i = 0; i < n; ++i)
            alive[i] = alive[i] && state.m_alphaPasses[span.m_out[3][i]];
    if (depthTest && !pixel.m_zBeforeTexture)
        for (int i = 0; i < n; ++i)
            alive[i] = alive[i] && DepthPasses(pixel, z24[i], depthRow[x0 + i]);
    if (pixel.m_colorUpdate)
        BlendSpan(pixel, span, alive, colorRow + x0);
}

// How a triangle with pixels in a tile meets the pixels the tile's pending clear marks (PendingClear), by the
// part [x0, x1) x [y0, y1) of its box in the tile.
enum class CLEARCOVER
{
    PART,    // it leaves some of them out
    ALL,     // it covers all of them
    EXACTLY, // it covers them and no other pixel
};

CLEARCOVER PendingClearCover(const PendingClear& pending, const Triangle& triangle, int tile, int x0, int x1,
                             int y0, int y1)
{
    const int tileX = tile % TILES_X * TILE, tileY = tile / TILES_X * TILE;
    const uint8_t* box = pending.m_boxes[tile];
    const int left = tileX + box[0], right = tileX + box[1], top = tileY + box[2], bottom = tileY + box[3];
    if (!(x0 <= left && right <= x1 && y0 <= top && bottom <= y1 && CoversBox(triangle, left, right, top, bottom)))
        return CLEARCOVER::PART;
    return x0 == left && x1 == right && y0 == top && y1 == bottom ? CLEARCOVER::EXACTLY : CLEARCOVER::ALL;
}

// Shades a triangle's pixels in [x0, x1) x [y0, y1) through the span stages (apart from the packed
// pipeline's path, whose tiles would otherwise each set a span's arrays aside on the stack).
[[gnu::noinline]] void ShadeSpansInTile(const Triangle& triangle, const DrawState& state, bool depthTest,
                                        int x0, int x1, int y0, int y1, Gpu& gpu)
{
    const float* planes = triangle.Planes();
    Span span;
    ForEachRun(triangle, x0, x1, y0, y1,
               [&](int low, int high, int py)
               {
                   ShadeSpan(triangle, state, depthTest, planes, low, high, py,
                             gpu.m_color.data() + py * GX_EFB_WIDTH, gpu.m_depth.data() + py * GX_EFB_WIDTH,
                             span);
               });
}

// Writes the depths alone of a triangle's pixels in [x0, x1) x [y0, y1) of `tile` whose state writes depth
// (its colour is overwritten before anything reads it): the depth compare and update as either pipeline
// makes them.
[[gnu::noinline]] void DrawDepthInTile(const Triangle& triangle, const PixelState& pixel, int tile, int x0,
                                       int x1, int y0, int y1, Gpu& gpu)
{
    if (gpu.m_pendingClear.m_tiles[tile])
        TakePendingClear(gpu, tile, false);
    const float originX = triangle.OriginX(), originY = triangle.OriginY();
    ForEachRun(triangle, x0, x1, y0, y1,
               [&](int low, int high, int py)
               {
                   uint32_t* depthRow = gpu.m_depth.data() + py * GX_EFB_WIDTH;
                   const float fy = static_cast<float>(py) + 0.5f - originY;
                   for (int x = low; x < high; ++x)
                       DepthPasses(pixel, DepthAt(triangle.m_z, static_cast<float>(x) + 0.5f - originX, fy),
                                   depthRow[x]);
               });
}

// A depth poke's record (BinDepthPoke): the record of no halves, which no triangle is, its pixel its box and
// its depth its bounds.
constexpr uint32_t DEPTH_POKE_STATE = UINT32_MAX;
bool IsDepthPoke(const Triangle& record)
{
    return record.m_halves == 0;
}

// No tile of the EFB is one pixel wide or tall, so a poke never fills one (its bounds are widened).
static_assert(GX_EFB_WIDTH % TILE != 1 && GX_EFB_HEIGHT % TILE != 1);

// A depth poke in its tile's rows [firstRow, endRow): its tile's pending clear written first and the depth
// set where its pixel lies in them, the tile's bounds widened in every part (they follow the tile's records
// in order).
void PokeInTile(const Triangle& poke, int tile, int firstRow, int endRow, TILEBOUNDS& bounds, Gpu& gpu)
{
    bounds.m_low = std::min(bounds.m_low, poke.m_zLow);
    bounds.m_high = std::max(bounds.m_high, poke.m_zHigh);
    if (poke.m_minY < firstRow || poke.m_minY >= endRow)
        return;
    if (gpu.m_pendingClear.m_tiles[tile])
        TakePendingClear(gpu, tile, false);
    gpu.m_depth[poke.m_minY * GX_EFB_WIDTH + poke.m_minX] = poke.m_zLow;
}

// Draws a triangle's pixels in a tile's rows [firstRow, endRow) (the tile's, or a part's of them: LeadJob);
// the tile's records after it lie in [after, end). Returns the words of those drawn with it, which the tile
// then passes over: the next triangle shaded in shared groups (PackedShader::PairWith) and the small ones
// joined to the two (JoinTriangles), or the squares that join a square's (JoinSquares), 0 where none.
[[gnu::always_inline]] inline size_t DrawTriangleInTile(const Work& work, const Triangle& triangle,
                                                        const uint64_t* after, const uint64_t* end, int tileX,
                                                        int tileY, int firstRow, int endRow,
                                                        TILEBOUNDS& bounds, Gpu& gpu)
{
    const Triangle* next = after < end ? reinterpret_cast<const Triangle*>(after) : nullptr;
    const DrawState& state = work.m_states[triangle.m_state];
    const float* planes = triangle.Planes();
    const TileBox box = BoxInTile(triangle, tileX, firstRow, endRow);
    const int x0 = box.m_x0, x1 = box.m_x1, y0 = box.m_y0, y1 = box.m_y1;
    const int tile = tileY * TILES_X + tileX;
    // The tile's depth bounds spare the depth reads of a compare that passes at every pixel and writes
    // nothing, and the whole triangle where it fails at every pixel; a depth write widens them.
    const TILEDEPTH depth = DepthAgainstBounds(state, triangle, bounds);
    if (depth == TILEDEPTH::FAILS)
        return 0;
    const bool depthTest = NeedsDepthTest(state, depth);
    if (WritesDepth(state))
        WidenBounds(bounds, triangle);
    if (y0 >= y1)
        return 0; // outside the part's rows
    // A clear overwrites the tile's colour before anything reads it: a draw that writes no depth leaves
    // nothing, one whose depth does not hang on its colour (every alpha passes the compare, or depth is
    // compared and written before it) writes its depth alone, and the others write no colour.
    const bool colorOverwritten = work.m_colorOverwritten[tile];
    if (colorOverwritten && !WritesDepth(state))
        return 0;
    if (colorOverwritten && (state.m_alphaAlways || state.m_pixel.m_zBeforeTexture))
    {
        DrawDepthInTile(triangle, state.m_pixel, tile, x0, x1, y0, y1, gpu);
        return 0;
    }
#if defined(__SSE2__)
    if (state.m_packed)
    {
        bool drewNext = false;
        size_t joinedWords = 0; // the squares' records drawn with a square's
        const int boxPixels = (triangle.m_maxX - triangle.m_minX) * (triangle.m_maxY - triangle.m_minY);
        PackedPlace place;
        // A part of a tile keeps no texel plans (they are the whole tile's).
        place.m_tile = firstRow == tileY * TILE && endRow == tileY * TILE + TILE ? tile : -1;
        place.m_firstRow = tileY * TILE;
        for (int i = 0; i < 3; ++i) // (std::copy of the two became calls of memcpy)
            place.m_corners[i] = triangle.m_x[i], place.m_corners[3 + i] = triangle.m_y[i];
        // The triangle's runs in the tile are found first (at most two a row: a pair's halves that lie
        // apart), then shaded in one call; a tile the triangle's box holds but its edges leave out takes no
        // shader.
        auto shade = [&](auto* none) {
            typedef std::remove_pointer_t<decltype(none)> SHADER;
            FoundRuns found;
            PackedRun* const runs = found.m_runs;
            int& count = found.m_count;
            const int& widest = found.m_widest;
            // A point's square has every row of its part of the box as one run (ForEachRun's), found here.
            const bool square = IsSquare(triangle);
            const TileBox covered = square ? SquareInBox(triangle, box) : box;
            if (square)
                for (int py = covered.m_y0; py < covered.m_y1 && covered.m_x0 < covered.m_x1; ++py)
                    found.Keep(covered.m_x0, covered.m_x1, py);
            else
                KeepRuns(triangle, x0, x1, y0, y1, found);
            if (count == 0)
                return;
            static thread_local KeptShaders<SHADER> kept;
            SHADER& shader = kept.Get(work.m_pass, triangle.m_index, x0, x1 - x0, place, state, planes,
                                      triangle.m_z, triangle.OriginX(), triangle.OriginY(), boxPixels);
            // The tile's next triangle of the state, whose pixels lie apart from these, shaded in the same
            // groups where the shader takes it (a billboard quad's halves: a few pixels each, one group).
            const int first = count;
            bool nextDepthTest = false, squaresDepthTest = false;
            int squareEnds[SHADER::JOINED_SQUARES];
            unsigned flushes = 0;
            const int squares = square ? JoinSquares(work.m_states, triangle, covered, after, end, tileX,
                                                     firstRow, endRow, shader, runs, count, squareEnds,
                                                     &flushes, bounds, &joinedWords, &squaresDepthTest)
                                       : 1;
            // The runs' ends of the triangles taken after a pair into the same slots (JoinTriangles), 0 where
            // none.
            int triangleEnds[SHADER::JOINED_SQUARES];
            int triangles = 0;
            if (next && widest <= SHADER::GATHERED_ROW && shader.GathersRows() &&
                next->m_state == triangle.m_state && triangle.m_halves == 1 && next->m_halves == 1)
            {
                const TileBox nextBox = BoxInTile(*next, tileX, firstRow, endRow);
                const TILEDEPTH nextDepth = DepthAgainstBounds(state, *next, bounds);
                nextDepthTest = NeedsDepthTest(state, nextDepth);
                if (nextDepth != TILEDEPTH::FAILS && nextBox.m_y0 < nextBox.m_y1 &&
                    nextBox.m_x0 < nextBox.m_x1)
                    KeepRuns(*next, nextBox.m_x0, nextBox.m_x1, nextBox.m_y0, nextBox.m_y1, found);
                const bool apart = count > first && widest <= SHADER::GATHERED_ROW &&
                                   (ShareReversedEdge(triangle, *next) ||
                                    RunsApart(runs, first, runs + first, count - first));
                // Where triangles after it join the pair (a run of billboard quads' halves; only a pair of
                // flat depth planes starts one, which is looked at before the call), the second is taken
                // into the slots with them, without PairWith.
                if (apart && triangle.m_z[1] == 0.0 && triangle.m_z[2] == 0.0)
                {
                    const TILEBOUNDS pairBounds = bounds;
                    if (WritesDepth(state))
                        WidenBounds(bounds, *next);
                    triangleEnds[0] = first;
                    triangles =
                        JoinTriangles(work.m_states, triangle, *next, after + next->m_words, end, tileX,
                                      firstRow, endRow, shader, found, triangleEnds, &flushes, bounds,
                                      &joinedWords, &nextDepthTest);
                    if (triangles == 0)
                        bounds = pairBounds;
                }
                drewNext = apart && (triangles > 0 || shader.PairWith(next->Planes(), next->m_z,
                                                                      next->OriginX(), next->OriginY()));
                if (!drewNext)
                    count = first;
                else if (WritesDepth(state) && triangles == 0)
                    WidenBounds(bounds, *next);
            }
            // (A compare that passes at every pixel and writes nothing gives the pixels no compare gives.)
            shader.SetDepthTest(depthTest || (drewNext && nextDepthTest) || squaresDepthTest);
            shader.SetColorOverwritten(colorOverwritten);
            // The tile's pending clear is written first, unless the triangle fills its pixels: all of them
            // with colour and depth (the clear dropped), or exactly them (the fill's values kept in its
            // stead, and nothing drawn).
            if (gpu.m_pendingClear.m_tiles[tile])
            {
                const CLEARCOVER cover =
                    shader.Fills() ? PendingClearCover(gpu.m_pendingClear, triangle, tile, x0, x1, y0, y1)
                                   : CLEARCOVER::PART;
                if (cover == CLEARCOVER::EXACTLY)
                {
                    FillPendingClear(gpu, tile, shader.FillColor(), shader.FillDepth());
                    return;
                }
                TakePendingClear(gpu, tile,
                                 cover == CLEARCOVER::ALL && shader.FillColor() && shader.FillDepth());
            }
            if (squares > 1)
                shader.ShadeSquares(runs, squareEnds, squares, flushes, gpu.m_color.data(),
                                    gpu.m_depth.data());
            else if (triangles > 0)
                shader.ShadeSquares(runs, triangleEnds, triangles, flushes, gpu.m_color.data(),
                                    gpu.m_depth.data());
            else if (drewNext)
                shader.ShadePair(runs, first, count, gpu.m_color.data(), gpu.m_depth.data());
            else
                shader.ShadeRuns(runs, count, gpu.m_color.data(), gpu.m_depth.data());
        };
#if defined(__AVX2__)
        // A triangle at most eight pixels wide in the tile (a glyph's) fills no group of sixteen with a
        // row: its runs take groups of eight where a sample is moved by offsets (whose texel addresses and
        // moves are a row's), else groups of sixteen, which gather its narrow rows' pixels under the blends
        // that allow it (none, source alpha, a factor of 0 or 255).
        if (PackedLanes() == 16 && (x1 - x0 > 8 || state.m_packedStages.m_offsetSamples == 0))
            shade(static_cast<PackedShader<Lanes16>*>(nullptr));
        else
#endif
            shade(static_cast<PackedShader<Lanes8>*>(nullptr));
        return drewNext ? next->m_words + joinedWords : joinedWords;
    }
#endif
    if (gpu.m_pendingClear.m_tiles[tile])
        TakePendingClear(gpu, tile, false);
    ShadeSpansInTile(triangle, state, depthTest, x0, x1, y0, y1, gpu);
    return 0;
}

// The first and last columns and rows of tiles a set-up triangle's box touches.
struct TileRange
{
    int m_firstX, m_lastX, m_firstY, m_lastY;

    explicit TileRange(const Triangle& triangle)
        // (Its box lies inside the scissor, in the EFB: no bound is negative.)
        : m_firstX(static_cast<int>(static_cast<unsigned>(triangle.m_minX) / TILE)),
          m_lastX(static_cast<int>(static_cast<unsigned>(triangle.m_maxX - 1) / TILE)),
          m_firstY(static_cast<int>(static_cast<unsigned>(triangle.m_minY) / TILE)),
          m_lastY(static_cast<int>(static_cast<unsigned>(triangle.m_maxY - 1) / TILE))
    {
    }
    // The one tile of a box that lies in one, else -1.
    int Only() const
    {
        return m_firstX == m_lastX && m_firstY == m_lastY ? m_firstY * TILES_X + m_firstX : -1;
    }
};

// Calls visit(tile) for every tile a set-up triangle's box touches.
template <class Visit> void ForEachTile(const Triangle& triangle, const Visit& visit)
{
    // The bounds read once: a visit that writes a bin may write over the triangle as far as the compiler
    // knows.
    const TileRange range(triangle);
    // Most of a particle burst's squares lie in one tile.
    if (range.Only() >= 0)
        return visit(range.Only());
    for (int ty = range.m_firstY; ty <= range.m_lastY; ++ty)
        for (int tx = range.m_firstX; tx <= range.m_lastX; ++tx)
            visit(ty * TILES_X + tx);
}

int BoxPixels(const Triangle& triangle)
{
    return (triangle.m_maxX - triangle.m_minX) * (triangle.m_maxY - triangle.m_minY);
}

// Adds a set-up triangle's record to the tiles it touches (the caller draws the work once it holds
// RESOLVE_TRIANGLES).
void Bin(TriangleRecord& record)
{
    Work& work = W();
    Triangle& triangle = record.m_triangle;
    triangle.m_index = work.m_triangleCount++;
    const bool depth = work.m_states[triangle.m_state].m_depthTest;
    ForEachTile(triangle, [&](int tile) {
        RecordWords& bin = work.m_bins[tile];
        AppendRecord(bin, record);
        work.m_extents[tile].Add(triangle, depth);
    });
    work.m_binnedPixels += BoxPixels(triangle);
}

// Bins two triangles of one state, their records' first words set up (SetUpPairCorners), as Bin would one
// after the other where both lie in the same tile alone: their records written in its bin at once
// (WritePair); false where they do not.
bool BinPairInPlace(const DrawState& state, int numVaryings, const PlaneFrame (&frames)[2],
                    TriangleRecord (&records)[2])
{
    Triangle& first = records[0].m_triangle;
    Triangle& second = records[1].m_triangle;
    const int tile = TileRange(first).Only();
    if (tile < 0 || TileRange(second).Only() != tile)
        return false;
    Work& work = W();
    first.m_index = work.m_triangleCount, second.m_index = work.m_triangleCount + 1;
    work.m_triangleCount += 2;
    RecordWords& bin = work.m_bins[tile];
    bin.Extend(WritePair(state, numVaryings, frames, 3, records, bin.Room(2 * MAX_RECORD_WORDS)));
    work.m_extents[tile].Add(first, state.m_depthTest);
    work.m_extents[tile].Add(second, state.m_depthTest);
    work.m_binnedPixels += BoxPixels(first) + BoxPixels(second);
    return true;
}

void LogNotFinite()
{
    Log("GX: a triangle whose window position is not a finite number is dropped");
}

} // namespace

// The triangles of one part of a long primitive, set up on a tile thread, then binned on the threads too:
// each part's tiles counted where it was set up, a part's place in the work and in each bin found in part
// order, and each part then written to its places (the bins' triangles in issue order, the same records
// and numbers as binning them one by one).
struct TriangleList
{
    const PixelState* m_pixel = nullptr;
    uint32_t m_stateIndex = 0;
    const DrawState* m_state = nullptr;
    RecordWords m_records; // its triangles' records, one after another
    uint32_t m_count = 0;           // its triangles
    int m_notFinite = 0; // triangles dropped for a position not a number (logged when binned)
    int64_t m_binnedPixels = 0;
    uint32_t m_first = 0;                // the work's number of its first triangle
    uint32_t m_tiles[TILES_X * TILES_Y]; // its records' words in each tile, then its first place in each bin
    BinExtent m_extents[TILES_X * TILES_Y];
    int m_firstTile = 0, m_endTile = 0; // the tiles it touches lie in [m_firstTile, m_endTile)
};

void UseState(TriangleList& list, uint32_t stateIndex, const DrawState& state)
{
    list.m_pixel = &state.m_pixel;
    list.m_stateIndex = stateIndex;
    list.m_state = &state;
}

void AddTriangle(TriangleList& list, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 int numVaryings)
{
    TriangleRecord record;
    bool notFinite = false;
    if (SetUpTriangle(*list.m_pixel, list.m_stateIndex, *list.m_state, a, b, c, numVaryings, record, &notFinite))
    {
        AppendRecord(list.m_records, record);
        ++list.m_count;
    }
    else if (notFinite)
        ++list.m_notFinite;
}

void AddTrianglePair(TriangleList& list, const ScreenVertex* const first[3],
                     const ScreenVertex* const second[3], int numVaryings)
{
    TriangleRecord records[2];
    bool notFinite[2];
    PlaneFrame frames[2];
    const int setUp = SetUpPairCorners(*list.m_pixel, list.m_stateIndex, *list.m_state, first, second,
                                       records, notFinite, frames);
    list.m_records.Extend(WritePair(*list.m_state, numVaryings, frames, setUp, records,
                                    list.m_records.Room(2 * MAX_RECORD_WORDS)));
    for (int half = 0; half < 2; ++half)
    {
        if (setUp & (1 << half))
            ++list.m_count;
        else if (notFinite[half])
            ++list.m_notFinite;
    }
}

void AddQuad(TriangleList& list, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
             const ScreenVertex& d, int numVaryings)
{
    list.m_notFinite += SetUpQuad(*list.m_pixel, list.m_stateIndex, *list.m_state, a, b, c, d, numVaryings,
                                  [&](TriangleRecord& record)
                                  {
                                      AppendRecord(list.m_records, record);
                                      ++list.m_count;
                                  });
}

void AddPoint(TriangleList& list, const PointSquare& point, int numVaryings)
{
    list.m_notFinite += SetUpPoint(*list.m_pixel, list.m_stateIndex, *list.m_state, point, numVaryings,
                                   [&](TriangleRecord& record)
                                   {
                                       AppendRecord(list.m_records, record);
                                       ++list.m_count;
                                   });
}

namespace
{
// Calls visit(triangle) for every record of `records`, front to back.
template <class Records, class Visit> void ForEachRecord(Records& records, const Visit& visit)
{
    typedef std::conditional_t<std::is_const_v<Records>, const Triangle, Triangle> TRIANGLE;
    for (size_t at = 0; at < records.size();)
    {
        TRIANGLE& triangle = *reinterpret_cast<TRIANGLE*>(records.data() + at);
        at += triangle.m_words;
        visit(triangle);
    }
}

void CountTiles(TriangleList& list)
{
    std::fill(std::begin(list.m_tiles), std::end(list.m_tiles), 0u);
    std::fill(std::begin(list.m_extents), std::end(list.m_extents), BinExtent());
    list.m_binnedPixels = 0;
    list.m_firstTile = TILES_X * TILES_Y, list.m_endTile = 0;
    // A list of recorded primitives holds triangles of several states: each tells its own.
    const auto& states = W().m_states;
    ForEachRecord(std::as_const(list.m_records), [&](const Triangle& triangle) {
        const bool depth = states[triangle.m_state].m_depthTest;
        list.m_firstTile =
            std::min(list.m_firstTile, triangle.m_minY / TILE * TILES_X + triangle.m_minX / TILE);
        list.m_endTile = std::max(list.m_endTile,
                                  (triangle.m_maxY - 1) / TILE * TILES_X + (triangle.m_maxX - 1) / TILE + 1);
        ForEachTile(triangle, [&](int tile) {
            list.m_tiles[tile] += triangle.m_words;
            list.m_extents[tile].Add(triangle, depth);
        });
        list.m_binnedPixels += BoxPixels(triangle);
    });
}

// A part's triangles keep the states they were set up with (BinParts).
constexpr uint32_t KEEP_STATES = UINT32_MAX;

// Bins the parts [first, end) of `lists` (their triangles fit the work below RESOLVE_TRIANGLES) as the state
// `stateIndex` (KEEP_STATES: each triangle's own): their places found here, their records written to the bins
// on the threads (`onThreads`) or here.
void BinParts(TriangleList* lists, int first, int end, uint32_t stateIndex, bool onThreads)
{
    Work& work = W();
    for (int part = first; part < end; ++part)
    {
        TriangleList& list = lists[part];
        list.m_first = work.m_triangleCount;
        work.m_triangleCount += list.m_count;
        work.m_binnedPixels += list.m_binnedPixels;
    }
    // Each part's first place in the bins of the tiles it touches, after the parts before it.
    uint32_t places[TILES_X * TILES_Y];
    int firstTile = TILES_X * TILES_Y, endTile = 0;
    for (int part = first; part < end; ++part)
        firstTile = std::min(firstTile, lists[part].m_firstTile),
        endTile = std::max(endTile, lists[part].m_endTile);
    for (int tile = firstTile; tile < endTile; ++tile)
        places[tile] = static_cast<uint32_t>(work.m_bins[tile].size());
    for (int part = first; part < end; ++part)
    {
        TriangleList& list = lists[part];
        for (int tile = list.m_firstTile; tile < list.m_endTile; ++tile)
        {
            const uint32_t words = list.m_tiles[tile];
            list.m_tiles[tile] = places[tile];
            places[tile] += words;
            if (words > 0)
                work.m_extents[tile].Add(list.m_extents[tile]);
        }
    }
    for (int tile = firstTile; tile < endTile; ++tile)
        if (places[tile] != work.m_bins[tile].size())
            work.m_bins[tile].resize(places[tile]);
    auto write = [&](int index)
    {
        TriangleList& list = lists[first + index];
        uint32_t number = list.m_first;
        ForEachRecord(list.m_records, [&](Triangle& triangle) {
            if (stateIndex != KEEP_STATES)
                triangle.m_state = stateIndex;
            triangle.m_index = number++;
            ForEachTile(triangle, [&](int tile) {
                std::memcpy(work.m_bins[tile].data() + list.m_tiles[tile], &triangle,
                            triangle.m_words * sizeof(uint64_t));
                list.m_tiles[tile] += triangle.m_words;
            });
        });
    };
    if (onThreads)
        RunOnThreads(end - first, write);
    else
        for (int index = 0; index < end - first; ++index)
            write(index);
}

// The parts' triangle lists, kept from primitive to primitive with the room their records took:
// `parts` of them emptied.
TriangleList* PartLists(int parts)
{
    static std::vector<TriangleList> lists;
    if (lists.size() < static_cast<size_t>(parts))
        lists.resize(static_cast<size_t>(parts));
    for (int part = 0; part < parts; ++part)
    {
        TriangleList& list = lists[static_cast<size_t>(part)];
        list.m_records.clear();
        list.m_count = 0;
        list.m_notFinite = 0;
    }
    return lists.data();
}

void LogNotFinite(const TriangleList* lists, int parts)
{
    for (int part = 0; part < parts; ++part)
        for (int i = 0; i < lists[part].m_notFinite; ++i)
            LogNotFinite();
}
} // namespace

bool EmitTriangleParts(Gpu& gpu, int parts, const std::function<bool(int, TriangleList&)>& produce)
{
    FlushRecordedPrimitives(gpu); // the primitives issued before it are binned first
    Work& work = W();
    uint32_t stateIndex = CurrentState(gpu);
    TriangleList* const lists = PartLists(parts);
    for (int part = 0; part < parts; ++part)
    {
        UseState(lists[part], stateIndex, work.m_states[stateIndex]);
        lists[part].m_pixel = &gpu.m_pixel;
    }
    std::atomic<bool> failed{false};
    RunOnThreads(parts,
                 [&](int part)
                 {
                     TriangleList& list = lists[part];
                     if (produce(part, list))
                         CountTiles(list);
                     else
                         failed = true;
                 });
    if (failed)
        return false;
    LogNotFinite(lists, parts);
    // The parts in runs that fit the work, the work drawn between them (as binning one by one would).
    for (int first = 0; first < parts;)
    {
        size_t triangles = work.m_triangleCount;
        int end = first;
        while (end < parts && triangles + lists[end].m_count < RESOLVE_TRIANGLES)
            triangles += lists[end++].m_count;
        if (end == first)
        {
            if (work.m_triangleCount == 0)
                ++end; // a part of more triangles than a work holds alone
            else
            {
                Resolve(gpu);
                continue;
            }
        }
        if (!work.m_haveState) // drawn since: the state is taken again
            stateIndex = CurrentState(gpu);
        BinParts(lists, first, end, stateIndex, true);
        first = end;
    }
    if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        Resolve(gpu);
    return true;
}

uint32_t TakeDrawState(Gpu& gpu, const DrawState** state)
{
    const uint32_t index = CurrentState(gpu);
    *state = &W().m_states[index];
    return index;
}

bool TileThreadsIdle()
{
    return Pool().Idle();
}

void KeepTileThreadsPolling(bool polling)
{
    Pool().KeepPolling(polling);
}

void EmitRecordedParts(Gpu& gpu, int parts, const std::function<void(int, TriangleList&)>& produce)
{
    Work& work = W();
    TriangleList* const lists = PartLists(parts);
    auto setUp = [&](int part)
    {
        produce(part, lists[part]);
        CountTiles(lists[part]);
    };
    // One part is set up and binned here, leaving the tile threads to what they draw ahead.
    if (parts == 1)
        setUp(0);
    else
        RunOnThreads(parts, setUp);
    LogNotFinite(lists, parts);
    BinParts(lists, 0, parts, KEEP_STATES, parts > 1);
    if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        Resolve(gpu);
}

void EmitTriangle(Gpu& gpu, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int numVaryings)
{
    Work& work = W();
    const uint32_t stateIndex = CurrentState(gpu);
    TriangleRecord record;
    bool notFinite = false;
    if (SetUpTriangle(gpu.m_pixel, stateIndex, work.m_states[stateIndex], a, b, c, numVaryings, record, &notFinite))
        Bin(record);
    else if (notFinite)
        LogNotFinite();
    if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        Resolve(gpu);
}

void EmitTrianglePair(Gpu& gpu, const ScreenVertex* const first[3], const ScreenVertex* const second[3],
                      int numVaryings)
{
    uint32_t stateIndex = CurrentState(gpu);
    const DrawState& state = W().m_states[stateIndex];
    TriangleRecord records[2];
    bool notFinite[2];
    PlaneFrame frames[2];
    const int setUp =
        SetUpPairCorners(gpu.m_pixel, stateIndex, state, first, second, records, notFinite, frames);
    // Both binned at once where the work takes the first without a resolve.
    if (setUp == 3 && W().m_triangleCount + 1 < RESOLVE_TRIANGLES &&
        BinPairInPlace(state, numVaryings, frames, records))
    {
        if (W().m_triangleCount >= RESOLVE_TRIANGLES)
            Resolve(gpu);
        return;
    }
    // Else their planes set up in their records here, and each binned alone.
    SetPairPlanes(state, numVaryings, frames, setUp, records);
    for (int half = 0; half < 2; ++half)
    {
        if (setUp & (1 << half))
        {
            // (After a resolve the work takes the state again: the record's planes stay those it gives.)
            records[half].m_triangle.m_state = stateIndex;
            Bin(records[half]);
        }
        else if (notFinite[half])
            LogNotFinite();
        if (W().m_triangleCount >= RESOLVE_TRIANGLES)
        {
            Resolve(gpu);
            if (half == 0)
                stateIndex = CurrentState(gpu);
        }
    }
}

void EmitQuad(Gpu& gpu, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d,
              int numVaryings)
{
    Work& work = W();
    const uint32_t stateIndex = CurrentState(gpu);
    const int notFinite = SetUpQuad(gpu.m_pixel, stateIndex, work.m_states[stateIndex], a, b, c, d, numVaryings,
                                    [](TriangleRecord& record) { Bin(record); });
    for (int i = 0; i < notFinite; ++i)
        LogNotFinite();
    if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        Resolve(gpu);
}

void EmitPoints(Gpu& gpu, const PointSquare* points, int count, int numVaryings)
{
    if (count == 0)
        return;
    Work& work = W();
    // The draw state is the same for all of them (no command runs between them), taken again after a
    // resolve.
    uint32_t stateIndex = CurrentState(gpu);
    for (int i = 0; i < count; ++i)
    {
        const int notFinite = SetUpPoint(gpu.m_pixel, stateIndex, work.m_states[stateIndex], points[i],
                                         numVaryings, [](TriangleRecord& record) { Bin(record); });
        for (int k = 0; k < notFinite; ++k)
            LogNotFinite();
        if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        {
            Resolve(gpu);
            stateIndex = CurrentState(gpu);
        }
    }
}

namespace
{
// Past this many binned pixels (of the triangles' boxes), idle workers are woken to draw them ahead.
constexpr int64_t DRAW_AHEAD_PIXELS = 32 * 1024;

// Asks for the colour lines under a tile's triangles before it is drawn, and the depth lines where one of
// them compares or writes depth: the frame's buffers outgrow the core's cache, and the lines then arrive
// together rather than a row at a time.
void Prefetch(const Work& work, int tile, int firstRow, int endRow, Gpu& gpu)
{
    const int tileX = tile % TILES_X;
    const BinExtent& extent = work.m_extents[tile];
    const bool depth = extent.m_depth;
    const int x0 = std::max<int>(extent.m_x0, tileX * TILE), x1 = std::min<int>(extent.m_x1, tileX * TILE + TILE);
    const int y0 = std::max<int>(extent.m_y0, firstRow), y1 = std::min<int>(extent.m_y1, endRow);
    constexpr int LINE_PIXELS = 64 / sizeof(uint32_t);
    for (int y = y0; y < y1; ++y)
        for (int x = x0 & ~(LINE_PIXELS - 1); x < x1; x += LINE_PIXELS)
        {
            __builtin_prefetch(gpu.m_color.data() + y * GX_EFB_WIDTH + x, 1);
            if (depth)
                __builtin_prefetch(gpu.m_depth.data() + y * GX_EFB_WIDTH + x, 1);
        }
}

// Picks the tiles of a work the threads take first: those whose bins hold more than a share of the work's
// records (half a thread's), heaviest first. A tile of hundreds of small triangles (a model drawn small into
// a texture) takes hundreds of microseconds: taken in its turn in a band, it would hold up the run's end
// while the other threads wait for it. A tile of more than a thread's share is drawn in parts of its rows,
// one for each share or part of one (at most MAX_TILE_PARTS), its pending clear written first (the parts'
// rows are apart, and a clear left to a tile is its first triangle's). Returns how many jobs the lead tiles'
// parts make.
int PickLeadTiles(Work& work, int threads, Gpu& gpu)
{
    if (threads < 2)
        return 0;
    size_t words = 0;
    for (const RecordWords& bin : work.m_bins)
        words += bin.size();
    const size_t heavy = words / (2 * static_cast<size_t>(threads));
    uint16_t leads[TILES_X * TILES_Y];
    int count = 0;
    for (int tile = 0; tile < TILES_X * TILES_Y; ++tile)
        if (work.m_bins[tile].size() > heavy)
        {
            int at = count++;
            for (; at > 0 && work.m_bins[leads[at - 1]].size() < work.m_bins[tile].size(); --at)
                leads[at] = leads[at - 1];
            leads[at] = static_cast<uint16_t>(tile);
            work.m_lead[tile] = true;
        }
    const DepthBounds& bounds = gpu.m_depthBounds;
    for (int lead = 0; lead < count; ++lead)
    {
        const int tile = leads[lead];
        const size_t share = 2 * heavy + 1, shares = (work.m_bins[tile].size() + share - 1) / share;
        const int parts = static_cast<int>(std::clamp<size_t>(shares, 1, MAX_TILE_PARTS));
        if (parts > 1 && gpu.m_pendingClear.m_tiles[tile])
            TakePendingClear(gpu, tile, false);
        for (int part = 0; part < parts; ++part)
            work.m_leadJobs[work.m_leadJobCount++] = {static_cast<uint16_t>(tile), static_cast<uint8_t>(part),
                                                      static_cast<uint8_t>(parts), bounds.m_low[tile],
                                                      bounds.m_high[tile]};
    }
    return work.m_leadJobCount;
}

// Draws a work's tiles, each tile's triangles in issue order: its lead tiles' parts (PickLeadTiles) as the
// run's first jobs, then every other tile by its index after them.
struct TileJob
{
    const Work* m_work;
    Gpu* m_gpu;

    void operator()(int job) const
    {
        const Work& work = *m_work;
        Gpu& gpu = *m_gpu;
        const int leadJobs = work.m_leadJobCount;
        const LeadJob whole = {static_cast<uint16_t>(job - leadJobs), 0, 1, 0, 0};
        const LeadJob& part = job < leadJobs ? work.m_leadJobs[job] : whole;
        const int tile = part.m_tile;
        if ((job >= leadJobs && work.m_lead[tile]) || work.m_bins[tile].empty())
            return;
        const int tileX = tile % TILES_X, tileY = tile / TILES_X;
        const int firstRow = tileY * TILE + TILE * part.m_part / part.m_parts;
        const int endRow = tileY * TILE + TILE * (part.m_part + 1) / part.m_parts;
        Prefetch(work, tile, firstRow, endRow, gpu);
        // The next tile's first records, and while a record is drawn the lines a few records on: a work's
        // records outgrow the core's cache, and a tile's bin is read once, front to back.
        if (tile + 1 < TILES_X * TILES_Y && !work.m_bins[tile + 1].empty())
            AskForLines(work.m_bins[tile + 1].data(), 0, RECORD_LINES_AHEAD);
        DepthBounds& kept = gpu.m_depthBounds;
        TILEBOUNDS bounds = part.m_parts > 1 ? TILEBOUNDS{part.m_low, part.m_high}
                                             : TILEBOUNDS{kept.m_low[tile], kept.m_high[tile]};
        const RecordWords& records = work.m_bins[tile];
        for (size_t at = 0; at < records.size();)
        {
            const Triangle& triangle = *reinterpret_cast<const Triangle*>(records.data() + at);
            AskForLines(records.data() + at, RECORD_LINES_AHEAD, RECORD_LINES_AHEAD + 3);
            at += triangle.m_words;
            if (IsDepthPoke(triangle))
            {
                PokeInTile(triangle, tile, firstRow, endRow, bounds, gpu);
                continue;
            }
            at += DrawTriangleInTile(work, triangle, records.data() + at, records.data() + records.size(),
                                     tileX, tileY, firstRow, endRow, bounds, gpu);
        }
        if (part.m_part == 0)
        {
            kept.m_low[tile] = bounds.m_low;
            kept.m_high[tile] = bounds.m_high;
        }
    }
};

TileJob s_aheadJob;

// A number for a work about to be drawn, none given before (works are handed to the tiles by the thread that
// bins them).
uint64_t NextPass()
{
    static std::atomic<uint64_t> passes{0};
    return ++passes;
}

// Waits for the work drawn ahead, and lets it go.
void FinishAhead()
{
    Pool().Wait();
    Ahead().Clear();
}
} // namespace

void DrawAhead(Gpu& gpu)
{
    if (Pool().Threads() < 2 || W().m_binnedPixels < DRAW_AHEAD_PIXELS || !Pool().Idle())
        return;
    FlushRecordedPrimitives(gpu); // their draw states are this work's
    FinishAhead();
    std::swap(TheWorks().m_binning, TheWorks().m_ahead);
    Ahead().m_pass = NextPass();
    s_aheadJob = {&Ahead(), &gpu};
    const int leads = PickLeadTiles(Ahead(), Pool().Threads(), gpu);
    Pool().Start(TILES_X * TILES_Y + leads, s_aheadJob, leads);
}

void Resolve(Gpu& gpu)
{
    FlushRecordedPrimitives(gpu);
    FinishAhead();
    Work& work = W();
    if (work.m_triangleCount > 0)
    {
        work.m_pass = NextPass();
        const int leads = PickLeadTiles(work, Pool().Threads(), gpu);
        Pool().Run(TILES_X * TILES_Y + leads, TileJob{&work, &gpu}, leads);
    }
    work.Clear();
}

namespace
{
// Whether the pixels [x0, x1) x [y0, y1) cover every pixel of tile (tx, ty) (an edge tile's, inside the EFB).
bool FillsTile(int x0, int y0, int x1, int y1, int tx, int ty)
{
    return x0 <= tx * TILE && y0 <= ty * TILE && x1 >= std::min<int>(tx * TILE + TILE, GX_EFB_WIDTH) &&
           y1 >= std::min<int>(ty * TILE + TILE, GX_EFB_HEIGHT);
}
} // namespace

void ResolveBeforeColorClear(Gpu& gpu, int x0, int y0, int x1, int y1)
{
    FlushRecordedPrimitives(gpu); // (binning them may draw the work ahead, as it would without the clear)
    // The work the resolve draws (it bins nothing more before it is drawn).
    Work& work = W();
    auto mark = [&](bool overwritten)
    {
        for (int ty = y0 / TILE; x0 < x1 && ty <= (y1 - 1) / TILE; ++ty)
            for (int tx = x0 / TILE; tx <= (x1 - 1) / TILE; ++tx)
                if (FillsTile(x0, y0, x1, y1, tx, ty))
                    work.m_colorOverwritten[ty * TILES_X + tx] = overwritten;
    };
    mark(true);
    Resolve(gpu);
    mark(false);
}

void BinDepthPoke(Gpu& gpu, int x, int y, uint32_t z)
{
    FlushRecordedPrimitives(gpu); // the primitives issued before it
    Work& work = W();
    TriangleRecord record;
    Triangle& poke = record.m_triangle;
    poke = Triangle{}; // (its words alone: a record has room for the most planes)
    poke.m_minX = static_cast<int16_t>(x), poke.m_minY = static_cast<int16_t>(y);
    poke.m_maxX = static_cast<int16_t>(x + 1), poke.m_maxY = static_cast<int16_t>(y + 1);
    poke.m_zLow = poke.m_zHigh = z;
    poke.m_state = DEPTH_POKE_STATE;
    poke.m_halves = 0;
    poke.m_words = sizeof(Triangle) / sizeof(uint64_t);
    poke.m_index = work.m_triangleCount++;
    const int tile = y / TILE * TILES_X + x / TILE;
    AppendRecord(work.m_bins[tile], record);
    work.m_extents[tile].Add(poke, true);
    if (work.m_triangleCount >= RESOLVE_TRIANGLES)
        Resolve(gpu);
}

void NoteDepthFilled(Gpu& gpu, int x0, int y0, int x1, int y1, uint32_t z)
{
    DepthBounds& bounds = gpu.m_depthBounds;
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int ty = y0 / TILE; ty <= (y1 - 1) / TILE; ++ty)
        for (int tx = x0 / TILE; tx <= (x1 - 1) / TILE; ++tx)
        {
            const int tile = ty * TILES_X + tx;
            const bool filled = FillsTile(x0, y0, x1, y1, tx, ty);
            bounds.m_low[tile] = filled ? z : std::min(bounds.m_low[tile], z);
            bounds.m_high[tile] = filled ? z : std::max(bounds.m_high[tile], z);
        }
}

void SetThreadCount(int threads)
{
    Resolve(GetGpu());
    Pool().SetThreads(threads);
}

int GetThreadCount()
{
    return Pool().Threads();
}

void RunOnThreads(int count, const std::function<void(int)>& job)
{
    Pool().Run(count, job);
}

} // namespace gx
