// The software GX, headless: (a) a GUI-like frame, one full-screen textured quad through two TEV stages
// and 200 alpha-blended 64 x 64 textured quads; (b) a lit 10,000-triangle indexed mesh from a display list;
// (c) a filtered frame as the sample disc's map scene draws its textures: four quarters filtered linearly
// from C8, I8, IA8 and RGB5A3 levels, repeated and mirrored at sizes not powers of two, a render-to-texture
// copy of a part of it (RGBA8, with its depth as Z16) and a blur pass of five blended linear reads of that
// copy over the screen.
// Each runs on one thread and with the tiles on eight threads (the lit mesh on two and four as well; the
// pixels are checked to be the same),
// through the packed pipeline (`GX/`) and through the span stages alone (`GXSpan/`); a plain fill of the
// frame buffer is the floor, and the display copy that ends a frame (`GX/DisplayCopy`, with its clear) is
// measured beside it. Beside them, where the build found EGL and OpenGL, Mesa's llvmpipe draws the
// same scenes off-screen (`Llvmpipe/`: the same textures, geometry, lighting, depth and blend states, into a
// 640 x 456 frame buffer object of colour and depth, surfaceless, LP_NUM_THREADS of 1 and 8; a frame is its
// clear, its draws and glFinish), and the GX's time over llvmpipe's is printed at the end. Reports ms a frame,
// megapixels a second and `cpu_ms`, the whole process's processor time a frame (every thread's), by which the
// threads' scaling reads on a shared machine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchRatios.h"
#include "gx/GXHost.h"
#include "mtx/MTX.h"

#if KORVAN_HAVE_LLVMPIPE
#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must come before the GL headers, or glext.h declares only function pointer types and not the
// functions called below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdlib>
#include <utility>
#endif

namespace
{
constexpr int WIDTH = 640, HEIGHT = 456;

// The memory that the GX scenes read and copy into, made once by R(). The GX is handed raw
// addresses into these vectors, so they must not be resized once a scene has been drawn.
struct Resources
{
    std::vector<uint8_t> m_fifo = std::vector<uint8_t>(0x200000);
    std::vector<uint8_t> m_background;   // 640 x 456 RGBA8
    std::vector<uint8_t> m_detail;       // 64 x 64 I8, the second stage's texture
    std::vector<uint8_t> m_icon;         // 64 x 64 RGBA8 with alpha
    // Three floats a vertex for 101 x 51 = 5151 vertices, hence the stride of 12 given to
    // GXSetArray. Normals use the same layout and the same indices.
    std::vector<float> m_positions;      // mesh
    std::vector<float> m_normals;
    // 3 bytes of header and 30,000 vertices of 4 bytes make 120,003, padded to 120,032.
    std::vector<uint8_t> m_meshList;
    std::vector<uint8_t> m_palette;     // 256 RGB5A3 entries
    std::vector<uint8_t> m_filtered[4]; // C8 32 x 32, I8 100 x 60, IA8 96 x 80, RGB5A3 128 x 96
    std::vector<uint8_t> m_target;      // 160 x 120 RGBA8, the render-to-texture copy
    std::vector<uint8_t> m_targetDepth; // 256 x 256 Z16
    GXTexObj m_backgroundObject, m_detailObject, m_iconObject;
};

// The filtered frame's textures: format, size and wrap.
struct FilteredTexture
{
    GXTexFmt m_format;
    uint16_t m_width, m_height;
    GXTexWrapMode m_wrap;
};
// The index is shared with Resources::m_filtered and with the screen quarters, so the order here
// decides which texture lands in which quarter.
constexpr FilteredTexture FILTERED[4] = {{static_cast<GXTexFmt>(GX_TF_C8), 32, 32, GX_REPEAT},
                                         {GX_TF_I8, 100, 60, GX_REPEAT},
                                         {GX_TF_IA8, 96, 80, GX_MIRROR},
                                         {GX_TF_RGB5A3, 128, 96, GX_REPEAT}};

// RGBA8 tiles hold 4 x 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green and
// blue pairs. For width 640, texel (5, 2) is in tile 1 at pair offset 18, so alpha goes to byte
// 82, red to 83, green to 114 and blue to 115. Untile reads the same layout back, so the two must
// change together.
void PutRgba8(std::vector<uint8_t>& texels, int width, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* tile = texels.data() + ((y / 4) * ((width + 3) / 4) + x / 4) * 64;
    const int at = ((y % 4) * 4 + x % 4) * 2;
    tile[at] = a, tile[at + 1] = r, tile[32 + at] = g, tile[33 + at] = b;
}

// Built by the first caller and then shared by the GX and the llvmpipe scenes, so both draw from
// the same data. The reference is writable because drawing fills in the texture objects and the
// copy targets.
Resources& R()
{
    static Resources resources = [] {
        Resources r;
        r.m_background.resize(GXGetTexBufferSize(WIDTH, HEIGHT, GX_TF_RGBA8, GX_FALSE, 0));
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                PutRgba8(r.m_background, WIDTH, x, y, static_cast<uint8_t>(x * 255 / WIDTH),
                         static_cast<uint8_t>(y * 255 / HEIGHT), static_cast<uint8_t>((x ^ y) & 255), 255);
        r.m_detail.resize(GXGetTexBufferSize(64, 64, GX_TF_I8, GX_FALSE, 0));
        // Values stay between 192 and 255 (i = 1 gives 229, i = 2 gives 202), so multiplying by
        // this texture darkens the background by a quarter at most.
        for (size_t i = 0; i < r.m_detail.size(); ++i)
            r.m_detail[i] = static_cast<uint8_t>(192 + (i * 37) % 64);
        r.m_icon.resize(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int dx = x - 32, dy = y - 32;
                // Opaque at the centre and fading with the squared distance. At a corner 2048 / 4
                // = 512 exceeds 255, so the clamp is needed to hold alpha at 0 there.
                const int alpha = std::max(0, 255 - (dx * dx + dy * dy) / 4);
                PutRgba8(r.m_icon, 64, x, y, static_cast<uint8_t>(x * 4), 200, static_cast<uint8_t>(y * 4),
                         static_cast<uint8_t>(alpha));
            }

        r.m_palette.resize(512);
        for (size_t i = 0; i < r.m_palette.size(); ++i)
            r.m_palette[i] = static_cast<uint8_t>((i * 151 + 7) ^ (i >> 3));
        for (int k = 0; k < 4; ++k)
        {
            const FilteredTexture& texture = FILTERED[k];
            r.m_filtered[k].resize(
                GXGetTexBufferSize(texture.m_width, texture.m_height, texture.m_format, GX_FALSE, 0));
            // The multiplier differs for each texture (37, 47, 57, 67), which gives four different
            // patterns.
            for (size_t i = 0; i < r.m_filtered[k].size(); ++i)
                r.m_filtered[k][i] = static_cast<uint8_t>((i * (37 + 10 * k)) ^ (i >> 5));
        }
        // Sized for the copies in DrawFilteredFrame: 160 x 120 x 4 = 76,800 bytes here and 256 x
        // 256 x 2 = 131,072 for the depth. A larger copy there needs larger buffers here.
        r.m_target.resize(GXGetTexBufferSize(160, 120, GX_TF_RGBA8, GX_FALSE, 0));
        r.m_targetDepth.resize(GXGetTexBufferSize(256, 256, GX_TF_Z16, GX_FALSE, 0));

        // A 100 x 50 quad grid (10,000 triangles) bent into a dome, with normals.
        const int columns = 101, rows = 51;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                // u runs from -1.5 to 1.5 and v from -1 to 1. The dome's top is at z = -2.4, in
                // front of a camera at the origin that looks down -z.
                const float u = i / 100.0f * 3.0f - 1.5f, v = j / 50.0f * 2.0f - 1.0f;
                const float z = -3.0f + 0.6f * std::cos(u) * std::cos(v);
                r.m_positions.insert(r.m_positions.end(), {u, v, z});
                // The normal of a surface z = f(u, v) is (-df/du, -df/dv, 1), and the slopes of
                // the cosine product are negative sines, so the signs cancel. It is then scaled to
                // unit length for the lighting.
                float n[3] = {0.6f * std::sin(u) * std::cos(v), 0.6f * std::cos(u) * std::sin(v), 1.0f};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                r.m_normals.insert(r.m_normals.end(), {n[0] / length, n[1] / length, n[2] / length});
            }
        // High byte first, the byte order in which the GX reads a display list whatever the host's
        // own order is.
        auto put16 = [&](uint16_t value) {
            r.m_meshList.push_back(static_cast<uint8_t>(value >> 8));
            r.m_meshList.push_back(static_cast<uint8_t>(value));
        };
        r.m_meshList.push_back(0x90);
        // The vertex count: 100 x 50 quads of two triangles, 5000 x 6 = 30,000, which still fits
        // in 16 bits. It has to equal the number of vertices written below.
        put16(30000);
        for (int j = 0; j + 1 < rows; ++j)
            for (int i = 0; i + 1 < columns; ++i)
            {
                // For the first quad a = 0, b = 1, c = 101 and d = 102, giving triangles 0, 1, 102
                // and 0, 102, 101. The largest index is 5150.
                const uint16_t a = static_cast<uint16_t>(j * columns + i), b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(a + columns), d = static_cast<uint16_t>(c + 1);
                // Each index is written twice, once for the position and once for the normal,
                // because DrawMeshFrame declares both attributes as 16-bit indices.
                for (uint16_t index : {a, b, d, a, d, c})
                    put16(index), put16(index);
            }
        // A display list's size must be a multiple of 32 bytes; zero bytes are no-operations to
        // the command reader.
        while (r.m_meshList.size() % 32)
            r.m_meshList.push_back(0);
        return r;
    }();
    return resources;
}

// The scene functions neither initialise nor clear anything, so this must run before each of them.
// It also sets the thread count and the pipeline anew, whatever the previous benchmark left.
void StartFrame(int threads, bool packed = true)
{
    Resources& r = R();
    GXInit(r.m_fifo.data(), static_cast<uint32_t>(r.m_fifo.size()));
    HostGXSetThreadCount(threads);
    HostGXSetPackedPipeline(packed);
    GXSetViewport(0, 0, WIDTH, HEIGHT, 0, 1);
    GXSetScissor(0, 0, WIDTH, HEIGHT);
    GXSetCullMode(GX_CULL_NONE);
}

// Screen-space quads: an orthographic projection over the frame, depth always passing (written or not), and
// vertices of a position, a colour and one texture coordinate, given directly.
void SetUpScreenQuads(GXBool writeDepth)
{
    Mtx44 ortho;
    // Top 0 and bottom HEIGHT make y run downwards, so one unit is one pixel from the top-left
    // corner. The near and far planes of 0 and 1 show z from 0 to -1, which is why the quads are
    // given negative z.
    C_MTXOrtho(ortho, 0, HEIGHT, 0, WIDTH, 0, 1);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    // The compare stays enabled even though it always passes: on the GX, disabling it also stops
    // depth writes, and the filtered scene needs them.
    GXSetZMode(GX_TRUE, GX_ALWAYS, writeDepth);
    GXSetNumChans(1);
    // Lighting is off and the material comes from the vertex, so the vertex colour reaches the TEV
    // unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    // Position, colour, texture coordinate: the quad lambdas must send these three in this order
    // and in the formats set below, or the vertex stream is misread.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

// (a): background with two stages (texture x colour, then x detail + konst), then 200 blended icons.
void DrawGuiFrame()
{
    // The texture objects are initialised and loaded again on each call, so that cost is part of
    // the measured frame.
    Resources& r = R();
    SetUpScreenQuads(GX_FALSE);

    GXInitTexObj(&r.m_backgroundObject, r.m_background.data(), WIDTH, HEIGHT, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&r.m_backgroundObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&r.m_detailObject, r.m_detail.data(), 64, 64, GX_TF_I8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&r.m_detailObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&r.m_backgroundObject, GX_TEXMAP0);
    GXLoadTexObj(&r.m_detailObject, GX_TEXMAP1);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    // The second stage takes no vertex colour; it works from the first stage's result, the detail
    // texture and the constant.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevKColor(GX_KCOLOR0, {16, 8, 24, 0});
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
    // The TEV computes d + (1 - c) x a + c x b, here constant + previous x detail. A red of 200
    // with a detail of 192 gives about 151, plus 16 is 167; the result is clamped.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // With the other inputs zero, the first stage's alpha passes through unchanged.
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // The count of 4 given to GXBegin must match the vertices sent. z = -0.5 lies midway through
    // the projection's depth range.
    auto quad = [](float x0, float y0, float x1, float y1, float s1, float t1, uint32_t color) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(x0, y0, -0.5f), GXColor1u32(color), GXTexCoord2f32(0, 0);
        GXPosition3f32(x1, y0, -0.5f), GXColor1u32(color), GXTexCoord2f32(s1, 0);
        GXPosition3f32(x1, y1, -0.5f), GXColor1u32(color), GXTexCoord2f32(s1, t1);
        GXPosition3f32(x0, y1, -0.5f), GXColor1u32(color), GXTexCoord2f32(0, t1);
        GXEnd();
    };
    quad(0, 0, WIDTH, HEIGHT, 1, 1, 0xF0E0D0FF);

    // The icon takes over map 0 once the background quad has been sent. Back at one stage, the
    // second stage's settings no longer have any effect.
    GXInitTexObj(&r.m_iconObject, r.m_icon.data(), 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&r.m_iconObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&r.m_iconObject, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (int i = 0; i < 200; ++i)
    {
        // The remainders keep x below 576 and y below 392, so a 64 x 64 icon is never cut by the
        // frame's edge and CoveredPixels can count its full area. Icon 5 lands at (169, 23).
        const float x = static_cast<float>((i * 149) % (WIDTH - 64)), y = static_cast<float>((i * 83) % (HEIGHT - 64));
        // Vertex alpha runs from 128 to 255 and starts again at icon 128; it is multiplied by the
        // icon's own alpha.
        quad(x, y, x + 64, y + 64, 1, 1, 0xFFFFFF00u | static_cast<uint32_t>(128 + i % 128));
    }
    // Waits until the pixels are written, so the drawing falls inside the caller's timing and
    // Capture reads a finished frame.
    GXDrawDone();
}

// (b): the mesh in perspective, one light, depth compare.
void DrawMeshFrame()
{
    // Needs no clear of its own: StartFrame comes first, and the depth compare then works against
    // what that leaves in the buffer.
    Resources& r = R();
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, static_cast<float>(WIDTH) / HEIGHT, 0.5f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    // Lighting transforms normals by their own matrix, separate from the position matrix, so it
    // has to be loaded as well.
    GXLoadNrmMtxImm(identity, GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumChans(1);
    // Colour is material x (ambient + diffuse), with both taken from registers and no falloff with
    // distance. Alpha is unlit and comes from the material, 255.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {30, 30, 40, 255});
    GXSetChanMatColor(GX_COLOR0A0, {220, 180, 120, 255});
    GXLightObj light;
    GXInitLightPos(&light, 3.0f, 4.0f, 2.0f);
    GXInitLightColor(&light, {255, 255, 255, 255});
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    // No texture is sampled: the one stage passes the lit colour through.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    // These two indexed attributes define the 4 bytes per vertex that m_meshList holds. Adding an
    // attribute or changing an index size here means rebuilding the list in R().
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetArray(GX_VA_POS, r.m_positions.data(), 12);
    GXSetArray(GX_VA_NRM, r.m_normals.data(), 12);
    GXCallDisplayList(r.m_meshList.data(), static_cast<uint32_t>(r.m_meshList.size()));
    GXDrawDone();
}

// (c): four quarters filtered linearly, a render-to-texture copy of one part and its depth, and a blur pass
// of the copy over the screen.
void DrawFilteredFrame()
{
    // Everything from the four quarters to the blur belongs to one frame, and the order matters:
    // the copies need the finished quarters, and the blur needs the copy.
    Resources& r = R();
    // Depth is written here, unlike in the GUI scene, so that the Z16 copy has the quads' depths
    // to read.
    SetUpScreenQuads(GX_TRUE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // z is given as a positive distance and negated, so 0.2 to 0.5 fall inside the projection's
    // range.
    auto quad = [](float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, float z,
                   uint32_t color)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(x0, y0, -z), GXColor1u32(color), GXTexCoord2f32(s0, t0);
        GXPosition3f32(x1, y0, -z), GXColor1u32(color), GXTexCoord2f32(s1, t0);
        GXPosition3f32(x1, y1, -z), GXColor1u32(color), GXTexCoord2f32(s1, t1);
        GXPosition3f32(x0, y1, -z), GXColor1u32(color), GXTexCoord2f32(s0, t1);
        GXEnd();
    };
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, r.m_palette.data(), GX_TL_RGB5A3, 256);
    // The palette has to be loaded before the C8 texture is drawn; the other three formats hold
    // their own colours.
    GXLoadTlut(&tlut, GX_TLUT0);
    GXTexObj objects[4];
    for (int k = 0; k < 4; ++k)
    {
        const FilteredTexture& texture = FILTERED[k];
        GXInitTexObj(&objects[k], r.m_filtered[k].data(), texture.m_width, texture.m_height, texture.m_format,
                     texture.m_wrap, texture.m_wrap, GX_FALSE);
        GXInitTexObjLOD(&objects[k], GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&objects[k], GX_TEXMAP0);
        // k = 0 is the top-left quarter, 1 the top-right, 2 the bottom-left and 3 the
        // bottom-right.
        const float x = (k % 2) * WIDTH / 2.0f, y = static_cast<float>(k / 2) * HEIGHT / 2.0f;
        // Coordinates from -0.7 to 2.3 across and -0.4 to 1.9 down leave the 0 to 1 range on both
        // sides, so the wrap modes are exercised. Each quarter has its own depth, 0.2 to 0.5.
        quad(x, y, x + WIDTH / 2.0f, y + HEIGHT / 2.0f, -0.7f, -0.4f, 2.3f, 1.9f, 0.2f + 0.1f * k,
             0xF0E0D0FF);
    }
    // The render-to-texture copy of the top-left part, and its depth.
    GXSetTexCopySrc(0, 0, 160, 120);
    // The 160 x 120 source lies wholly inside the first quarter, which is 320 x 228.
    GXSetTexCopyDst(160, 120, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(r.m_target.data(), GX_FALSE);
    // 256 rows reach past the first quarter's 228, so the depth copy holds two depths: the first
    // quarter's and, in its last 28 rows, the third's.
    GXSetTexCopySrc(0, 0, 256, 256);
    GXSetTexCopyDst(256, 256, GX_TF_Z16, GX_FALSE);
    GXCopyTex(r.m_targetDepth.data(), GX_FALSE);
    // The blur pass: the copy read five times, moved by part of a texel, blended over the screen.
    GXInvalidateTexAll();
    // Reads the memory that the colour copy has just written, hence the invalidation before it:
    // cached texels could otherwise be stale.
    GXTexObj target;
    GXInitTexObj(&target, r.m_target.data(), 160, 120, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&target, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&target, GX_TEXMAP0);
    // With depth off, the blur leaves the quarters' depths in the buffer, and Capture compares
    // those too.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (int pass = 0; pass < 5; ++pass)
    {
        // Neighbouring passes are 0.7 of a texel apart in s and, as the copy is 120 high, 0.525 in
        // t; the middle pass has no offset. The outer ones reach below 0 and above 1, where the
        // repeat wrap applies.
        const float offset = (pass - 2) * 0.7f / 160.0f;
        // An alpha of 0x33 is 51 of 255, so each pass adds a fifth of the copy over what is there.
        quad(0, 0, WIDTH, HEIGHT, offset, -offset, 1.0f + offset, 1.0f - offset, 0.5f, 0xFFFFFF33);
    }
    GXDrawDone();
}

// One value per pixel that mixes colour with depth (the shift binds before the exclusive or). It
// is a fingerprint for comparing two frames, not a displayable colour.
std::vector<uint32_t> Capture()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            pixels[static_cast<size_t>(y) * WIDTH + x] =
                HostGXReadColor(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) ^
                HostGXReadDepth(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) << 8;
    return pixels;
}

// Pixels covered by the frame: those whose depth left the clear value or, for the GUI frame, the screen.
template <void (*Draw)()> double CoveredPixels()
{
    // Counts overdraw: 291,840 pixels of background and 200 icons of 4096 make 1,111,040.
    if (Draw == DrawGuiFrame)
        return WIDTH * HEIGHT + 200.0 * 64 * 64;
    // The four quarters cover the screen once and the five blur passes five times more: 1,751,040
    // pixels.
    if (Draw == DrawFilteredFrame)
        return 6.0 * WIDTH * HEIGHT;
    // For the mesh the frame is drawn once and the pixels whose depth changed are counted, so a
    // pixel hit by several triangles counts once.
    StartFrame(1);
    Draw();
    double covered = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            covered += HostGXReadDepth(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) != GX_MAX_Z24;
    return covered;
}

// Adds up the time of all the process's threads, so eight busy threads can gain up to eight
// seconds in one second of wall time.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Draws the scene once with the span stages on one thread, once in the configuration asked for,
// and goes on to timing only if colour and depth agree in each pixel. A faster result with
// different pixels is reported as an error.
template <void (*Draw)()> void BM_Frame(benchmark::State& state, int threads, bool packed)
{
    // Static within the template, so it is worked out once per scene and not per thread count. It
    // may draw a frame itself, so it comes before the reference is set up.
    static const double covered = CoveredPixels<Draw>();
    StartFrame(1, false);
    Draw();
    const std::vector<uint32_t> reference = Capture();
    StartFrame(threads, packed);
    Draw();
    if (Capture() != reference)
    {
        state.SkipWithError("pixels differ from the span stages on one thread");
        return;
    }
    double processSeconds = 0;
    for (auto _ : state)
    {
        // Initialising the GX is kept out of both the benchmark's timer and the processor time,
        // which is read around Draw alone.
        state.PauseTiming();
        StartFrame(threads, packed);
        state.ResumeTiming();
        const double start = ProcessSeconds();
        Draw();
        processSeconds += ProcessSeconds() - start;
    }
    // The pixel count is multiplied by the iterations and divided by the time: 1,111,040 pixels in
    // 4 ms read as about 278.
    state.counters["MP/s"] = benchmark::Counter(covered * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cpu_ms"] = benchmark::Counter(processSeconds * 1e3, benchmark::Counter::kAvgIterations);
    // 0 marks the runs that do not use the packed pipeline.
    state.counters["lanes"] = packed ? HostGXGetPackedLanes() : 0;
    // These settings belong to the whole process, so they are put back for whatever runs next.
    HostGXSetThreadCount(1);
    HostGXSetPackedPipeline(true);
}

// The floor: writing every pixel of the colour and depth buffers once.
void BM_FillFrame(benchmark::State& state)
{
    std::vector<uint32_t> color(static_cast<size_t>(WIDTH) * HEIGHT), depth(color.size());
    uint32_t value = 0;
    for (auto _ : state)
    {
        // The value changes with each iteration, and DoNotOptimize makes the compiler treat the
        // buffers as read, so the fills cannot be dropped.
        std::fill(color.begin(), color.end(), value++);
        std::fill(depth.begin(), depth.end(), value);
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(depth.data());
    }
    state.counters["MP/s"] = benchmark::Counter(WIDTH * HEIGHT * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// The display copy that ends a frame: the GUI frame's EFB converted to a YUYV frame buffer and cleared (the
// frame drawn before each copy, untimed), ms a copy beside the fill of the frame (the floor above).
void BM_DisplayCopy(benchmark::State& state, int threads)
{
    // YUYV takes 2 bytes a pixel, so one 16-bit element per pixel: 583,680 bytes in all.
    std::vector<uint16_t> xfb(static_cast<size_t>(WIDTH) * HEIGHT);
    for (auto _ : state)
    {
        // The copy clears the frame buffer behind it, so the scene is drawn again, untimed, before
        // each one.
        state.PauseTiming();
        StartFrame(threads);
        DrawGuiFrame();
        GXSetDispCopySrc(0, 0, WIDTH, HEIGHT);
        GXSetDispCopyDst(WIDTH, HEIGHT);
        state.ResumeTiming();
        GXCopyDisp(xfb.data(), GX_TRUE);
        // Part of the timed span, so that the copy and its clear have finished when the clock is
        // read.
        GXDrawDone();
        benchmark::DoNotOptimize(xfb.data());
    }
    state.counters["MP/s"] = benchmark::Counter(WIDTH * HEIGHT * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    HostGXSetThreadCount(1);
}

#if KORVAN_HAVE_LLVMPIPE
// Mesa's llvmpipe through EGL without a surface, drawing into a frame buffer object. Each thread count is a
// display of its own: llvmpipe reads LP_NUM_THREADS when the display's screen is made, so a display is
// terminated before the next count's is made.
class LLVMPIPE
{
public:
    // Keeps one instance at a time. Asking for another thread count deletes the old one first, so
    // a reference from an earlier call is dead after that. An instance that failed to start is
    // kept and reports the same error again.
    static LLVMPIPE& Get(int threads)
    {
        static LLVMPIPE* current = nullptr;
        if (!current || current->m_threads != threads)
        {
            delete current;
            current = new LLVMPIPE(threads);
        }
        return *current;
    }

    // Null means that set-up succeeded. The drawing methods must not be called otherwise, since
    // there may be no current context.
    const char* Error() const { return m_error.empty() ? nullptr : m_error.c_str(); }

    // (a): the GUI-like frame's background through the two stages, then the 200 blended icons.
    void DrawGuiFrame()
    {
        // The two scenes share one context, so each sets the state it depends on instead of
        // trusting what the other left.
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Matches the GX scene: the test is on but always passes, and nothing is written to depth.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        glUseProgram(m_guiProgram);
        glBindVertexArray(m_guiVertices);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_background);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_detail);
        glUniform1i(m_guiTwoStages, 1);
        glDisable(GL_BLEND);
        // The first 6 vertices are the background quad; the 1200 after them are the icons, in the
        // order in which MakeGui stored them.
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_icon);
        // Turns the detail texture and the constant off in the shader, as dropping to one TEV
        // stage does on the GX.
        glUniform1i(m_guiTwoStages, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 6, 200 * 6);
        // Waits for the rasteriser threads, the counterpart of GXDrawDone, so that both sides time
        // finished pixels.
        glFinish();
    }

    // (b): the mesh in perspective, lit per vertex by one light, depth compare and write.
    void DrawMeshFrame()
    {
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glUseProgram(m_meshProgram);
        glBindVertexArray(m_meshVertices);
        // The null pointer is an offset of 0 into the index buffer that the vertex array
        // remembers.
        glDrawElements(GL_TRIANGLES, m_meshIndexCount, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

    // A pixel of the frame (RGBA8), to check that the scene was drawn.
    uint32_t ReadPixel(int x, int y)
    {
        uint32_t rgba = 0;
        // GL counts rows from the bottom, so y is flipped: row 228 from the top is read as row
        // 227.
        glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
        return rgba;
    }

private:
    // Stops at the first step that fails, with the reason in m_error and the later members at
    // their defaults, which the destructor allows for.
    explicit LLVMPIPE(int threads) : m_threads(threads)
    {
        // The environment must be set before the display is initialised, because Mesa chooses its
        // driver and llvmpipe its thread count at that point.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
        {
            m_error = "EGL offers no platform displays";
            return;
        }
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor))
        {
            m_error = "no surfaceless EGL display";
            return;
        }
        eglBindAPI(EGL_OPENGL_API);
        // The context has no config because it will never draw to a surface, only to the frame
        // buffer object from MakeTarget.
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
        {
            m_error = "no OpenGL context without a surface";
            return;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // Mesa may still pick another driver despite the environment. Refusing it here keeps a
        // different renderer's times from being reported under llvmpipe's name.
        if (!renderer || !std::strstr(renderer, "llvmpipe"))
        {
            m_error = std::string("the renderer is not llvmpipe: ") + (renderer ? renderer : "none");
            return;
        }
        // Leaves its frame buffer object bound for the life of the context. Without a surface
        // there is no default frame buffer to fall back on.
        MakeTarget();
        MakeGui();
        MakeMesh();
        // GL keeps an error until it is asked for, so one check covers the set-up calls above. A
        // more exact message recorded earlier is kept.
        if (glGetError() != GL_NO_ERROR && m_error.empty())
            m_error = "OpenGL set-up failed";
    }

    ~LLVMPIPE()
    {
        // Also copes with a half-built instance: without a display there is nothing to undo, and
        // without a context only the display is terminated.
        if (m_display == EGL_NO_DISPLAY)
            return;
        if (m_context != EGL_NO_CONTEXT)
        {
            // A context that is still current would merely be marked for deletion, so it is
            // released first. The textures, buffers and programs go with it.
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        eglTerminate(m_display);
    }

    void MakeTarget()
    {
        GLuint buffers[2];
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
        GLuint target = 0;
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            m_error = "the frame buffer object is incomplete";
    }

    // A failure is noted in m_error and the program is returned all the same; the caller sees it
    // through Error(). The shaders stay attached because MakeGui and MakeMesh link a second time.
    GLuint Program(const char* vertexSource, const char* fragmentSource)
    {
        GLuint program = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, fragmentSource}})
        {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (!compiled)
                m_error = "a shader did not compile";
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
            m_error = "a program did not link";
        return program;
    }

    // Linear RGBA8 texels of the bench's tiled textures, read back through the GX's own layout.
    static std::vector<uint8_t> Untile(const std::vector<uint8_t>& tiled, int width, int height)
    {
        // The inverse of PutRgba8: the same tile offsets, with the bytes put back into red, green,
        // blue, alpha order in plain rows.
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* tile = tiled.data() + ((y / 4) * ((width + 3) / 4) + x / 4) * 64;
                const int at = ((y % 4) * 4 + x % 4) * 2;
                uint8_t* texel = &texels[(static_cast<size_t>(y) * width + x) * 4];
                texel[0] = tile[at + 1], texel[1] = tile[32 + at], texel[2] = tile[33 + at], texel[3] = tile[at];
            }
        return texels;
    }

    static GLuint Texture(GLenum format, GLenum internalFormat, int width, int height, const void* texels, GLenum wrap)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, GL_UNSIGNED_BYTE, texels);
        // GL's default minifying filter expects mipmaps, and with the single level uploaded here
        // the texture would be incomplete. Nearest also matches the GX_NEAR of the GUI scene.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
        return texture;
    }

    void MakeGui()
    {
        Resources& r = R();
        m_background = Texture(GL_RGBA, GL_RGBA8, WIDTH, HEIGHT, Untile(r.m_background, WIDTH, HEIGHT).data(), GL_CLAMP_TO_EDGE);
        m_detail = Texture(GL_RED, GL_R8, 64, 64, r.m_detail.data(), GL_REPEAT);
        m_icon = Texture(GL_RGBA, GL_RGBA8, 64, 64, Untile(r.m_icon, 64, 64).data(), GL_CLAMP_TO_EDGE);
        m_guiProgram = Program(
            "#version 130\n"
            "uniform mat4 u_projection;\n"
            "in vec3 a_position; in vec4 a_color; in vec2 a_uv;\n"
            "out vec4 v_color; out vec2 v_uv;\n"
            "void main() { v_color = a_color; v_uv = a_uv; gl_Position = u_projection * vec4(a_position, 1.0); }\n",
            "#version 130\n"
            "uniform sampler2D u_map0; uniform sampler2D u_map1; uniform bool u_twoStages; uniform vec3 u_konst;\n"
            "in vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
            "void main() {\n"
            "  vec4 previous = texture(u_map0, v_uv) * v_color;\n"
            "  if (u_twoStages) previous.rgb = clamp(previous.rgb * texture(u_map1, v_uv).rrr + u_konst, 0.0, 1.0);\n"
            "  o_color = previous;\n"
            "}\n");
        glUseProgram(m_guiProgram);
        // Attribute locations take effect at the next link, hence the second glLinkProgram.
        // Linking also resets uniforms, so they are set after it.
        glBindAttribLocation(m_guiProgram, 0, "a_position");
        glBindAttribLocation(m_guiProgram, 1, "a_color");
        glBindAttribLocation(m_guiProgram, 2, "a_uv");
        glLinkProgram(m_guiProgram);
        glUseProgram(m_guiProgram);
        // The GX's orthographic projection of the bench: x 0..WIDTH, y 0..HEIGHT downwards.
        const float projection[16] = {2.0f / WIDTH, 0, 0, -1, 0, -2.0f / HEIGHT, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1};
        // The matrix is written row by row, so GL is asked to transpose it. x = 640 maps to 1, y =
        // 0 to 1 and y = 456 to -1, and the quads' z of -0.5 to a depth of 0.5.
        glUniformMatrix4fv(glGetUniformLocation(m_guiProgram, "u_projection"), 1, GL_TRUE, projection);
        glUniform1i(glGetUniformLocation(m_guiProgram, "u_map0"), 0);
        glUniform1i(glGetUniformLocation(m_guiProgram, "u_map1"), 1);
        // The same values as GX_KCOLOR0 in the GX scene, as fractions of 255.
        glUniform3f(glGetUniformLocation(m_guiProgram, "u_konst"), 16 / 255.0f, 8 / 255.0f, 24 / 255.0f);
        m_guiTwoStages = glGetUniformLocation(m_guiProgram, "u_twoStages");

        // 24 bytes a vertex. The attribute pointers below take their offsets from this struct, and
        // the colour bytes are normalised to the range 0 to 1.
        struct Vertex
        {
            float m_position[3];
            uint8_t m_color[4];
            float m_uv[2];
        };
        std::vector<Vertex> vertices;
        auto quad = [&](float x0, float y0, float x1, float y1, uint32_t color) {
            // Split by shifts, so the result does not depend on the host's byte order: 0xF0E0D0FF
            // becomes 240, 224, 208, 255.
            const uint8_t rgba[4] = {static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color >> 16),
                                     static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
            auto vertex = [&](float x, float y, float s, float t) {
                vertices.push_back({{x, y, -0.5f}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {s, t}});
            };
            // GL draws triangles here, so the quad becomes two that share the diagonal from the
            // first corner to the third, 6 vertices in all.
            vertex(x0, y0, 0, 0), vertex(x1, y0, 1, 0), vertex(x1, y1, 1, 1);
            vertex(x0, y0, 0, 0), vertex(x1, y1, 1, 1), vertex(x0, y1, 0, 1);
        };
        quad(0, 0, WIDTH, HEIGHT, 0xF0E0D0FF);
        for (int i = 0; i < 200; ++i)
        {
            // The positions and alpha repeat the formulas of the GX scene and must be changed
            // together with them, or the two no longer draw the same picture.
            const float x = static_cast<float>((i * 149) % (WIDTH - 64)), y = static_cast<float>((i * 83) % (HEIGHT - 64));
            quad(x, y, x + 64, y + 64, 0xFFFFFF00u | static_cast<uint32_t>(128 + i % 128));
        }
        glGenVertexArrays(1, &m_guiVertices);
        glBindVertexArray(m_guiVertices);
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, m_position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, m_color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, m_uv)));
    }

    void MakeMesh()
    {
        Resources& r = R();
        // Lights in the vertex shader as the GX does per vertex. Positions serve as eye-space
        // positions directly, because the GX scene's model matrix is the identity.
        m_meshProgram = Program(
            "#version 130\n"
            "uniform mat4 u_projection; uniform vec3 u_light; uniform vec3 u_ambient; uniform vec3 u_material;\n"
            "in vec3 a_position; in vec3 a_normal; out vec3 v_color;\n"
            "void main() {\n"
            "  float diffuse = max(dot(a_normal, normalize(u_light - a_position)), 0.0);\n"
            "  v_color = u_material * clamp(u_ambient + vec3(diffuse), 0.0, 1.0);\n"
            "  gl_Position = u_projection * vec4(a_position, 1.0);\n"
            "}\n",
            "#version 130\n"
            "in vec3 v_color; out vec4 o_color;\n"
            "void main() { o_color = vec4(v_color, 1.0); }\n");
        glBindAttribLocation(m_meshProgram, 0, "a_position");
        glBindAttribLocation(m_meshProgram, 1, "a_normal");
        glLinkProgram(m_meshProgram);
        glUseProgram(m_meshProgram);
        // The GX's perspective of the bench (60 degrees, the frame's aspect, 0.5 to 100) in GL's depth range.
        const float cotangent = 1.0f / std::tan(30.0f * 0.017453292f), n = 0.5f, f = 100.0f;
        // The cotangent of 30 degrees is about 1.732, and 1.732 x 456 / 640 gives about 1.234 for
        // x. A point at z = -0.5 comes out at depth -1, one at z = -100 at 1.
        const float projection[16] = {cotangent * HEIGHT / WIDTH, 0, 0, 0, 0, cotangent, 0, 0,
                                      0, 0, (f + n) / (n - f), 2 * f * n / (n - f), 0, 0, -1, 0};
        glUniformMatrix4fv(glGetUniformLocation(m_meshProgram, "u_projection"), 1, GL_TRUE, projection);
        // Light position, ambient and material repeat the numbers in the GX mesh scene.
        glUniform3f(glGetUniformLocation(m_meshProgram, "u_light"), 3.0f, 4.0f, 2.0f);
        glUniform3f(glGetUniformLocation(m_meshProgram, "u_ambient"), 30 / 255.0f, 30 / 255.0f, 40 / 255.0f);
        glUniform3f(glGetUniformLocation(m_meshProgram, "u_material"), 220 / 255.0f, 180 / 255.0f, 120 / 255.0f);

        // The display list's indices (after its opcode and count, two per vertex: position, normal).
        std::vector<uint16_t> indices;
        // Starts after the 3 header bytes and steps 4, taking the position index and passing over
        // the equal normal index. The limit of 30,000 stops it before the padding zeros are taken
        // for indices.
        for (size_t at = 3; at + 3 < r.m_meshList.size() && indices.size() < 30000; at += 4)
            indices.push_back(static_cast<uint16_t>(r.m_meshList[at] << 8 | r.m_meshList[at + 1]));
        m_meshIndexCount = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &m_meshVertices);
        glBindVertexArray(m_meshVertices);
        GLuint buffers[3];
        glGenBuffers(3, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.m_positions.size() * sizeof(float)), r.m_positions.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.m_normals.size() * sizeof(float)), r.m_normals.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        // Bound while the vertex array is bound, which records it; DrawMeshFrame therefore binds
        // only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
    }

    // The count this display was made with, which Get compares to decide whether to rebuild.
    int m_threads;
    std::string m_error;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_background = 0, m_detail = 0, m_icon = 0, m_guiProgram = 0, m_guiVertices = 0;
    GLint m_guiTwoStages = -1;
    GLuint m_meshProgram = 0, m_meshVertices = 0;
    GLsizei m_meshIndexCount = 0;
};

// One untimed draw comes first, both to check a pixel and so that work done at first use, such as
// compiling shaders, stays out of the timings.
template <void (LLVMPIPE::*Draw)()> void BM_LlvmpipeFrame(benchmark::State& state, int threads)
{
    LLVMPIPE& gl = LLVMPIPE::Get(threads);
    if (gl.Error())
    {
        state.SkipWithError(gl.Error());
        return;
    }
    (gl.*Draw)();
    // The middle of either scene holds colour, not the clear's black: the scene was drawn.
    if (gl.ReadPixel(WIDTH / 2, HEIGHT / 2) == 0xFF000000u)
    {
        // The test compares with opaque black, the colour the frame was cleared to.
        state.SkipWithError("llvmpipe drew nothing");
        return;
    }
    double processSeconds = 0;
    for (auto _ : state)
    {
        const double start = ProcessSeconds();
        (gl.*Draw)();
        // Unlike the GX runs, the clear is inside the scene function and so is timed.
        processSeconds += ProcessSeconds() - start;
    }
    state.counters["cpu_ms"] = benchmark::Counter(processSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
#endif

// The tile threads the game gives the GX on a machine of eight cores or more.
constexpr int MANY_THREADS = 8;

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_FillFrame", BM_FillFrame)->Unit(benchmark::kMillisecond);
    // The thread count is the outer loop, so the llvmpipe scenes of one count are registered in
    // turn and can share a display instead of remaking it for each scene.
    for (int threads : {1, MANY_THREADS})
    {
        const std::string suffix = "/threads:" + std::to_string(threads);
        // Real time is used because tile threads do much of the work; the calling thread's
        // processor time would miss it.
        benchmark::RegisterBenchmark(("GX/GuiFrame" + suffix).c_str(), BM_Frame<DrawGuiFrame>, threads, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("GXSpan/GuiFrame" + suffix).c_str(), BM_Frame<DrawGuiFrame>, threads, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("GX/LitMeshFrame" + suffix).c_str(), BM_Frame<DrawMeshFrame>, threads, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("GXSpan/LitMeshFrame" + suffix).c_str(), BM_Frame<DrawMeshFrame>, threads, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("GX/DisplayCopy" + suffix).c_str(), BM_DisplayCopy, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        // The filtered scene, like the display copy, has no llvmpipe counterpart registered.
        benchmark::RegisterBenchmark(("GX/FilteredFrame" + suffix).c_str(), BM_Frame<DrawFilteredFrame>, threads, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("GXSpan/FilteredFrame" + suffix).c_str(), BM_Frame<DrawFilteredFrame>, threads,
                                     false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
#if KORVAN_HAVE_LLVMPIPE
        benchmark::RegisterBenchmark(("Llvmpipe/GuiFrame" + suffix).c_str(),
                                     BM_LlvmpipeFrame<&LLVMPIPE::DrawGuiFrame>, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Llvmpipe/LitMeshFrame" + suffix).c_str(),
                                     BM_LlvmpipeFrame<&LLVMPIPE::DrawMeshFrame>, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
    }
    // The lit mesh on two and four threads too, for the tile threads' scaling.
    for (int threads : {2, 4})
    {
        const std::string suffix = "/threads:" + std::to_string(threads);
        // The names keep the pattern of the loop above, so these runs pair with their llvmpipe
        // partners in the same way.
        benchmark::RegisterBenchmark(("GX/LitMeshFrame" + suffix).c_str(), BM_Frame<DrawMeshFrame>, threads, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
#if KORVAN_HAVE_LLVMPIPE
        benchmark::RegisterBenchmark(("Llvmpipe/LitMeshFrame" + suffix).c_str(),
                                     BM_LlvmpipeFrame<&LLVMPIPE::DrawMeshFrame>, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
    }
    return RunWithRatios(argc, argv, "GX time over llvmpipe's (same scene, same threads)", "GX", "Llvmpipe");
}
