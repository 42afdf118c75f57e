// The software GPU's own state, shared by its units: the command stream (GXCommands.h), vertex processing
// (GXVertex.cpp), rasterising in tiles (GXRaster.cpp), texture fetch (GXTexture.cpp), TEV and pixel
// operations (GXPixel.h) and the copies (GXCopy.cpp).
#pragma once

#include "gx/GX.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace gx
{

void Log(const char* format, ...);

// --- vertex side ---

struct AttrFormat
{
    uint8_t m_count = 0;
    uint8_t m_type = 0;
    uint8_t m_frac = 0;
};

struct ArrayBinding
{
    const uint8_t* m_base = nullptr;
    uint8_t m_stride = 0;
    // The array's size in bytes when the host gave it (HostGXSetArraySize), else 0: unbounded.
    uint32_t m_size = 0;
};

struct TexGen
{
    uint8_t m_func = GX_TG_MTX2x4;
    uint8_t m_source = GX_TG_TEX0;
    uint8_t m_normalize = 0;
    uint32_t m_matrix = GX_IDENTITY;
    uint32_t m_postMatrix = GX_PTIDENTITY;
};

struct ChannelCtrl
{
    bool m_enable = false;
    uint8_t m_ambientSource = GX_SRC_REG;
    uint8_t m_materialSource = GX_SRC_REG;
    uint8_t m_diffuse = GX_DF_NONE;
    uint8_t m_attenuation = GX_AF_NONE;
    // The eight lights' bits (one byte: the control has no padding, so a vertex state compared byte by byte
    // reads no unset bytes).
    uint8_t m_lightMask = 0;
};

struct VertexState
{
    uint8_t m_desc[GX_VA_MAX_ATTR] = {};
    AttrFormat m_format[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    ArrayBinding m_arrays[GX_VA_MAX_ATTR];

    float m_matrices[64][4] = {};     // position and texture matrices, by row (id = first row)
    float m_normalMatrices[32][3] = {}; // normal matrices, by row
    float m_postMatrices[64][4] = {}; // post-transform matrices, row = id - GX_PTTEXMTX0
    uint32_t m_currentMatrix = GX_PNMTX0;
    float m_projection[4][4] = {};

    float m_viewport[6] = {0, 0, 640, 456, 0, 1}; // left, top, width, height, near, far
    float m_zScale = 1.0f;
    float m_zOffset = 0.0f;
    bool m_clip = true;
    uint8_t m_cull = GX_CULL_BACK;

    uint8_t m_numTexGens = 1;
    TexGen m_texGens[GX_MAX_TEXCOORD];
    uint8_t m_numChans = 1;
    ChannelCtrl m_channels[4]; // COLOR0, COLOR1, ALPHA0, ALPHA1
    GXColor m_ambient[2] = {};
    GXColor m_material[2] = {};
    GXLightObj m_lights[8] = {};

    uint8_t m_pointTexOffsetsOn = 0; // bit per texture coordinate
    // Last, so that the rest can be compared without them: only points read them, and a recorded point keeps
    // its own (every sprite sets its size).
    uint8_t m_pointSize = 6;
    uint8_t m_pointTexOffset = GX_TO_ZERO;
};

// --- pixel side (snapshot taken by every draw that follows a change) ---

struct TevStage
{
    uint8_t m_coord = GX_TEXCOORD_NULL;
    uint8_t m_map = GX_TEXMAP_NULL;
    uint8_t m_channel = GX_COLOR0A0;
    uint8_t m_colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
    uint8_t m_alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    uint8_t m_colorOp = GX_TEV_ADD, m_colorBias = 0, m_colorScale = 0, m_colorClamp = 1, m_colorOut = 0;
    uint8_t m_alphaOp = GX_TEV_ADD, m_alphaBias = 0, m_alphaScale = 0, m_alphaClamp = 1, m_alphaOut = 0;
    uint8_t m_kColorSel = GX_TEV_KCSEL_8_8;
    uint8_t m_kAlphaSel = GX_TEV_KASEL_8_8;
    uint8_t m_rasSwap = 0;
    uint8_t m_texSwap = 0;
    uint8_t m_indStage = 0;
    uint8_t m_indBias = GX_ITB_NONE;
    uint8_t m_indMatrix = GX_ITM_OFF; // GX_ITM_OFF: direct

    bool operator==(const TevStage&) const = default;
};

struct IndirectOrder
{
    uint8_t m_coord = GX_TEXCOORD_NULL;
    uint8_t m_map = GX_TEXMAP_NULL;

    bool operator==(const IndirectOrder&) const = default;
};

struct IndirectMatrix
{
    float m_rows[2][3] = {}; // the elements times 2 to the scale exponent

    // Bit for bit: a zero's sign is told apart.
    bool operator==(const IndirectMatrix& other) const { return std::memcmp(m_rows, other.m_rows, sizeof(m_rows)) == 0; }
};

struct Palette
{
    uint8_t m_format = GX_TL_IA8;
    std::vector<uint16_t> m_entries;
    std::vector<uint32_t> m_texels; // the entries decoded (DecodePalette)
};

class DecodedTexels;

struct TextureMap
{
    bool m_loaded = false;
    GXTexObj m_object = {};
    std::shared_ptr<const Palette> m_palette; // the slot's palette when the draw was issued
    std::shared_ptr<DecodedTexels> m_texels;  // level 0 decoded as it is read, new with every load
};

// The pixel side but for the texture maps: two draw states whose settings are equal (every field, the floats
// bit for bit) and whose maps hold the same give the same pixels from the same triangles.
struct PixelSettings
{
    uint16_t m_scissor[4] = {0, 0, 640, 456}; // left, top, right, bottom (exclusive)
    uint8_t m_numStages = 1;
    TevStage m_stages[GX_MAX_TEVSTAGE];
    uint8_t m_numIndStages = 0;
    IndirectOrder m_indOrders[GX_MAX_INDTEXSTAGE];
    IndirectMatrix m_indMatrices[3];
    int16_t m_registers[4][4] = {}; // PREV, REG0..2: r, g, b, a
    uint8_t m_konst[4][4] = {};
    uint8_t m_swapTables[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};

    bool m_zCompare = true;
    uint8_t m_zFunction = GX_LEQUAL;
    bool m_zUpdate = true;
    bool m_zBeforeTexture = true;
    uint8_t m_alphaComp[2] = {GX_ALWAYS, GX_ALWAYS};
    uint8_t m_alphaRef[2] = {0, 0};
    uint8_t m_alphaOp = GX_AOP_AND;
    uint8_t m_blendMode = GX_BM_NONE;
    uint8_t m_blendSource = GX_BL_ONE;
    uint8_t m_blendDestination = GX_BL_ZERO;
    uint8_t m_logicOp = GX_LO_COPY;
    bool m_colorUpdate = true;

    bool operator==(const PixelSettings&) const = default;
};

struct PixelState : PixelSettings
{
    TextureMap m_maps[GX_MAX_TEXMAP];
};

// --- primitives handed to the rasteriser ---

// The pixels of one tile row, the unit the pixel stages work on.
constexpr int SPAN = 32;

constexpr int MAX_VARYINGS = 2 * 4 + GX_MAX_TEXCOORD * 3; // colours, then s, t, q per coordinate

// A vertex after transform: window position and its perspective-divided attributes.
struct ScreenVertex
{
    float m_x, m_y, m_z; // window x, y; depth 0..1
    float m_invW;
    float m_varyings[MAX_VARYINGS];
};

// A point drawn as its square on screen: its centre, half the square's side in pixels, and the texture offset
// added to s at the square's right side and to t at its bottom one (pre-divided by w as the varyings are) of
// the coordinates whose bits `m_offsetCoords` holds.
struct PointSquare
{
    const ScreenVertex* m_centre;
    float m_half;
    float m_offset;
    uint32_t m_offsetCoords;
};

// --- the GPU ---

// Storage on cache-line boundaries: the rows of neighbouring EFB tiles, drawn on different threads, then
// share no line (a tile row is two lines).
template <class T> struct CacheLineAllocator
{
    typedef T value_type;
    static constexpr std::align_val_t ALIGNMENT{64};
    CacheLineAllocator() = default;
    template <class U> CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), ALIGNMENT)); }
    void deallocate(T* pointer, size_t) { ::operator delete(pointer, ALIGNMENT); }
    template <class U> bool operator==(const CacheLineAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const CacheLineAllocator<U>&) const { return false; }
};

// The EFB's tiles, drawn each by one thread (GXRaster.cpp).
constexpr int TILE = 32;
constexpr int TILES_X = (GX_EFB_WIDTH + TILE - 1) / TILE;
constexpr int TILES_Y = (GX_EFB_HEIGHT + TILE - 1) / TILE;

// Bounds of the depths a tile holds: every depth in tile t lies within [m_low[t], m_high[t]]. A draw whose
// depth compare then passes at every pixel of a tile and writes no depth reads none there; one whose compare
// fails at every pixel draws nothing there.
struct DepthBounds
{
    uint32_t m_low[TILES_X * TILES_Y];
    uint32_t m_high[TILES_X * TILES_Y];
};

// Clears left to the tiles (GXCopy.cpp): the pixels of each marked tile t inside its box m_boxes[t] (left,
// right, top, bottom in the tile, a clear's rectangle there) hold m_colors[t] and m_depths[t], though the
// EFB's memory does not yet. A tile writes them as it draws its first triangle with pixels there, unless that
// triangle fills all of them with one colour and depth, which then stand for them; a fill of exactly those
// pixels (a clear drawn as a quad over the tile) becomes their values instead of being drawn. A clear over a
// tile's box replaces its values; one over part of it writes them first. Anything else that reads or writes
// the EFB writes the marked tiles it reaches first.
struct PendingClear
{
    bool m_tiles[TILES_X * TILES_Y] = {};
    uint8_t m_boxes[TILES_X * TILES_Y][4];
    uint32_t m_colors[TILES_X * TILES_Y];
    uint32_t m_depths[TILES_X * TILES_Y];
    bool m_any = false; // a tile may be marked
};

struct Gpu
{
    VertexState m_vertex;
    PixelState m_pixel;
    std::shared_ptr<const Palette> m_palettes[GX_MAX_TLUT];
    bool m_pixelChanged = true;
    // Whether the vertex state but for the point size and texture offset may differ from that of the last
    // primitive recorded (ChangedVertex).
    bool m_vertexChanged = true;

    std::vector<uint32_t, CacheLineAllocator<uint32_t>> m_color; // 0x00RRGGBB
    std::vector<uint32_t, CacheLineAllocator<uint32_t>> m_depth; // 24 bits
    GXColor m_clearColor = {0, 0, 0, 255};
    uint32_t m_clearDepth = GX_MAX_Z24;
    DepthBounds m_depthBounds;
    PendingClear m_pendingClear;

    uint16_t m_dispSource[4] = {0, 0, 640, 456};
    uint16_t m_dispWidth = 640;
    uint16_t m_dispHeight = 456;
    uint16_t m_texSource[4] = {0, 0, 0, 0};
    uint16_t m_texWidth = 0, m_texHeight = 0;
    uint32_t m_texFormat = GX_TF_RGBA8;
    bool m_texMipmap = false;
};

Gpu& GetGpu();

// Resets the vertex, pixel and copy state to the start values of GXInit.
void ResetState(Gpu& gpu);

// GXVertex.cpp: runs a primitive whose vertex data is `data` (host order for immediate data, big-endian
// for display lists); false when the data does not hold `count` vertices. On several tile threads a
// primitive too short for parts is recorded (with its vertex and draw states) and its vertices, set-up and
// binning are done later, batches of them at a time in parts on the tile threads: its data must stay
// readable until then.
bool DrawPrimitive(Gpu& gpu, uint8_t primitive, uint8_t format, uint16_t count, const uint8_t* data,
                   size_t size, bool bigEndian, size_t* used);
// A step of a point run (GXCommands.h): a point size and texture offset (m_format POINT_SIZE_STEP, m_count
// the size), or a primitive of m_count points in vertex format m_format whose vertex data are the run's next
// m_bytes.
struct PointStep
{
    uint32_t m_bytes;
    uint16_t m_count;
    uint8_t m_format;
    uint8_t m_texOffset;
};
constexpr uint8_t POINT_SIZE_STEP = 0xFF;
// Runs a point run's steps from the first (their primitives' vertex data one after another from `data`, whose
// stream ends at `end`) as their commands would run one by one: a point size becomes the vertex state's, and
// the points of a block of primitives of one format, each drawn with the point size before it, are read and
// transformed together. Stops at the first primitive that DrawPrimitive has to draw alone (its data hold
// other than its vertices, a read may fail, more vertices than a block, on several tile threads every one):
// returns the steps run.
size_t DrawPointSteps(Gpu& gpu, const PointStep* steps, size_t count, const uint8_t* data,
                      const uint8_t* end);
// Sets up and bins the recorded primitives: the work is then as if they had been drawn one by one. Resolve,
// DrawAhead and the long primitives' parts call it first, so every tile's triangles stay in issue order.
void FlushRecordedPrimitives(Gpu& gpu);
// Bytes one vertex takes in the stream for the current descriptor and format.
size_t VertexSize(const VertexState& state, uint8_t format);
void ExecuteDisplayList(Gpu& gpu, const uint8_t* list, uint32_t size);

// GXRaster.cpp: triangles and points are binned into tiles and drawn at the next resolve.
void EmitTriangle(Gpu& gpu, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                  int numVaryings);
// Two triangles, the corners `first` then `second`, as EmitTriangle gives them one after the other (set up
// together).
void EmitTrianglePair(Gpu& gpu, const ScreenVertex* const first[3], const ScreenVertex* const second[3],
                      int numVaryings);
// Triangles (a, b, c) and (a, c, d), as EmitTriangle gives them one after the other: where both halves have
// the same planes (a point's), they are binned and drawn as one.
void EmitQuad(Gpu& gpu, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d,
              int numVaryings);
// Points' squares, each binned as EmitQuad would bin its corners (a, b, c, d): a top left, b top right, c
// bottom right, d bottom left; set up from its centre as one record of both halves.
void EmitPoints(Gpu& gpu, const PointSquare* points, int count, int numVaryings);
// The triangles of a long primitive are set up in parts on the tile threads: produce(part, list) hands a
// part's triangles to AddTriangle (false: a part failed, and nothing is binned), then every part's are binned
// in part order, as EmitTriangle would, on the tile threads too; false when a part failed.
struct TriangleList;
struct DrawState;
void AddTriangle(TriangleList& list, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 int numVaryings);
// Two triangles added to `list` as EmitTrianglePair bins them.
void AddTrianglePair(TriangleList& list, const ScreenVertex* const first[3],
                     const ScreenVertex* const second[3], int numVaryings);
// Triangles (a, b, c) and (a, c, d) added to `list` as EmitQuad bins them.
void AddQuad(TriangleList& list, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
             const ScreenVertex& d, int numVaryings);
// A point's square added to `list` as EmitPoints bins it.
void AddPoint(TriangleList& list, const PointSquare& point, int numVaryings);
bool EmitTriangleParts(Gpu& gpu, int parts, const std::function<bool(int, TriangleList&)>& produce);
// The draw state of the triangles issued now (taken into the work being binned), as its index there.
uint32_t TakeDrawState(Gpu& gpu, const DrawState** state);
// The triangles AddTriangle adds to `list` from here on are of that state.
void UseState(TriangleList& list, uint32_t stateIndex, const DrawState& state);
// The triangles of recorded primitives set up in parts: produce(part, list) hands a part's triangles to
// AddTriangle, each of the state UseState gave the list last (on the tile threads where there are several
// parts, else here while they draw ahead), then every part's are binned in part order, as EmitTriangle would
// bin them one by one.
void EmitRecordedParts(Gpu& gpu, int parts, const std::function<void(int, TriangleList&)>& produce);
// Whether the tile threads have nothing to draw.
bool TileThreadsIdle();
// Whether the tile threads, out of work, poll a while longer for the next before they sleep: set while the GPU
// runs a stream of commands, whose runs follow each other closely.
void KeepTileThreadsPolling(bool polling);
// Draws everything binned so far (on the configured threads) before the EFB is read or written directly.
void Resolve(Gpu& gpu);
// After a primitive: with enough binned and the tile threads idle, they draw it while the next commands
// are binned (each tile's triangles still in issue order; Resolve waits for them).
void DrawAhead(Gpu& gpu);
void SetThreadCount(int threads);
int GetThreadCount();
// Calls job(i) once for every i below count, spread over the tile threads (not while they draw).
void RunOnThreads(int count, const std::function<void(int)>& job);

// GXCopy.cpp
void CopyDisplay(Gpu& gpu, uint16_t* destination, bool clear);
void CopyTexture(Gpu& gpu, uint8_t* destination, bool clear);
// The EFB's pixels in `rect` set to the clear colour and depth (left to the tiles, PendingClear).
void ClearEfb(Gpu& gpu, const uint16_t rect[4]);
// The pending clear written to the pixels of `tile` that it marks, or (`filled`) dropped there, the tile's
// first triangle to write them having filled them all with its colour and depth; on the tile's thread.
void TakePendingClear(Gpu& gpu, int tile, bool filled);
// The pixels the pending clear marks in `tile` now hold `color` and `depth` (null: as they were): a fill of
// exactly them.
void FillPendingClear(Gpu& gpu, int tile, const uint32_t* color, const uint32_t* depth);
// The pending clears of the tiles that the pixels [x0, x1) x [y0, y1) lie in written: before those pixels are
// read or written other than by drawing.
void WritePendingClears(Gpu& gpu, int x0, int y0, int x1, int y1);
// GXRaster.cpp: the pixels [x0, x1) x [y0, y1) now hold depth z (a clear): the tiles they fill hold z alone,
// those they touch take z into their bounds.
void NoteDepthFilled(Gpu& gpu, int x0, int y0, int x1, int y1, uint32_t z);
// GXRaster.cpp: a depth poke of pixel (x, y) inside the EFB, binned in its tile in order with the triangles
// (drawn at the next resolve: its tile's pending clear written first, the depth set and the tile's depth
// bounds widened to it).
void BinDepthPoke(Gpu& gpu, int x, int y, uint32_t z);
// Resolve before a copy that reads no colour and then clears the pixels [x0, x1) x [y0, y1) (a depth copy
// with its clear on): the draws in the tiles wholly inside them whose depth does not hang on their colour
// write their depth alone.
void ResolveBeforeColorClear(Gpu& gpu, int x0, int y0, int x1, int y1);

} // namespace gx
