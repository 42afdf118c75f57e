// The software GX, headless: (a) a GUI-like frame, one full-screen textured quad through two TEV stages
// and 200 alpha-blended 64 x 64 textured quads; (b) a lit 10,000-triangle indexed mesh from a display list;
// (c) a filtered frame as the sample disc's map scene draws its textures: four quarters filtered linearly
// from C8, I8, IA8 and RGB5A3 levels, repeated and mirrored at sizes not powers of two, a render-to-texture
// copy of a part of it (RGBA8, with its depth as Z16) and a blur pass of five blended linear reads of that
// copy over the screen. Each runs on one thread and with the tiles spread over every core (the pixels are
// checked to be the same), through the packed pipeline and through the span stages alone; a plain fill of the
// frame buffer is the floor. Reports ms a frame and megapixels a second.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "gx/GXHost.h"
#include "mtx/MTX.h"

namespace
{
constexpr int WIDTH = 640, HEIGHT = 456;

struct Resources
{
    std::vector<uint8_t> m_fifo = std::vector<uint8_t>(0x200000);
    std::vector<uint8_t> m_background;   // 640 x 456 RGBA8
    std::vector<uint8_t> m_detail;       // 64 x 64 I8, the second stage's texture
    std::vector<uint8_t> m_icon;         // 64 x 64 RGBA8 with alpha
    std::vector<float> m_positions;      // mesh
    std::vector<float> m_normals;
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
constexpr FilteredTexture FILTERED[4] = {{static_cast<GXTexFmt>(GX_TF_C8), 32, 32, GX_REPEAT},
                                         {GX_TF_I8, 100, 60, GX_REPEAT},
                                         {GX_TF_IA8, 96, 80, GX_MIRROR},
                                         {GX_TF_RGB5A3, 128, 96, GX_REPEAT}};

void PutRgba8(std::vector<uint8_t>& texels, int width, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* tile = texels.data() + ((y / 4) * ((width + 3) / 4) + x / 4) * 64;
    const int at = ((y % 4) * 4 + x % 4) * 2;
    tile[at] = a, tile[at + 1] = r, tile[32 + at] = g, tile[33 + at] = b;
}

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
        for (size_t i = 0; i < r.m_detail.size(); ++i)
            r.m_detail[i] = static_cast<uint8_t>(192 + (i * 37) % 64);
        r.m_icon.resize(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int dx = x - 32, dy = y - 32;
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
            for (size_t i = 0; i < r.m_filtered[k].size(); ++i)
                r.m_filtered[k][i] = static_cast<uint8_t>((i * (37 + 10 * k)) ^ (i >> 5));
        }
        r.m_target.resize(GXGetTexBufferSize(160, 120, GX_TF_RGBA8, GX_FALSE, 0));
        r.m_targetDepth.resize(GXGetTexBufferSize(256, 256, GX_TF_Z16, GX_FALSE, 0));

        // A 100 x 50 quad grid (10,000 triangles) bent into a dome, with normals.
        const int columns = 101, rows = 51;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                const float u = i / 100.0f * 3.0f - 1.5f, v = j / 50.0f * 2.0f - 1.0f;
                const float z = -3.0f + 0.6f * std::cos(u) * std::cos(v);
                r.m_positions.insert(r.m_positions.end(), {u, v, z});
                float n[3] = {0.6f * std::sin(u) * std::cos(v), 0.6f * std::cos(u) * std::sin(v), 1.0f};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                r.m_normals.insert(r.m_normals.end(), {n[0] / length, n[1] / length, n[2] / length});
            }
        auto put16 = [&](uint16_t value) {
            r.m_meshList.push_back(static_cast<uint8_t>(value >> 8));
            r.m_meshList.push_back(static_cast<uint8_t>(value));
        };
        r.m_meshList.push_back(0x90);
        put16(30000);
        for (int j = 0; j + 1 < rows; ++j)
            for (int i = 0; i + 1 < columns; ++i)
            {
                const uint16_t a = static_cast<uint16_t>(j * columns + i), b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(a + columns), d = static_cast<uint16_t>(c + 1);
                for (uint16_t index : {a, b, d, a, d, c})
                    put16(index), put16(index);
            }
        while (r.m_meshList.size() % 32)
            r.m_meshList.push_back(0);
        return r;
    }();
    return resources;
}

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

// (a): background with two stages (texture x colour, then x detail + konst), then 200 blended icons.
void DrawGuiFrame()
{
    Resources& r = R();
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0, HEIGHT, 0, WIDTH, 0, 1);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);

    GXInitTexObj(&r.m_backgroundObject, r.m_background.data(), WIDTH, HEIGHT, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&r.m_backgroundObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&r.m_detailObject, r.m_detail.data(), 64, 64, GX_TF_I8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&r.m_detailObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&r.m_backgroundObject, GX_TEXMAP0);
    GXLoadTexObj(&r.m_detailObject, GX_TEXMAP1);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevKColor(GX_KCOLOR0, {16, 8, 24, 0});
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    auto quad = [](float x0, float y0, float x1, float y1, float s1, float t1, uint32_t color) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(x0, y0, -0.5f), GXColor1u32(color), GXTexCoord2f32(0, 0);
        GXPosition3f32(x1, y0, -0.5f), GXColor1u32(color), GXTexCoord2f32(s1, 0);
        GXPosition3f32(x1, y1, -0.5f), GXColor1u32(color), GXTexCoord2f32(s1, t1);
        GXPosition3f32(x0, y1, -0.5f), GXColor1u32(color), GXTexCoord2f32(0, t1);
        GXEnd();
    };
    quad(0, 0, WIDTH, HEIGHT, 1, 1, 0xF0E0D0FF);

    GXInitTexObj(&r.m_iconObject, r.m_icon.data(), 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&r.m_iconObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&r.m_iconObject, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (int i = 0; i < 200; ++i)
    {
        const float x = static_cast<float>((i * 149) % (WIDTH - 64)), y = static_cast<float>((i * 83) % (HEIGHT - 64));
        quad(x, y, x + 64, y + 64, 1, 1, 0xFFFFFF00u | static_cast<uint32_t>(128 + i % 128));
    }
    GXDrawDone();
}

// (b): the mesh in perspective, one light, depth compare.
void DrawMeshFrame()
{
    Resources& r = R();
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, static_cast<float>(WIDTH) / HEIGHT, 0.5f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadNrmMtxImm(identity, GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumChans(1);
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
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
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
    Resources& r = R();
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0, HEIGHT, 0, WIDTH, 0, 1);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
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
    GXLoadTlut(&tlut, GX_TLUT0);
    GXTexObj objects[4];
    for (int k = 0; k < 4; ++k)
    {
        const FilteredTexture& texture = FILTERED[k];
        GXInitTexObj(&objects[k], r.m_filtered[k].data(), texture.m_width, texture.m_height, texture.m_format,
                     texture.m_wrap, texture.m_wrap, GX_FALSE);
        GXInitTexObjLOD(&objects[k], GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&objects[k], GX_TEXMAP0);
        const float x = (k % 2) * WIDTH / 2.0f, y = static_cast<float>(k / 2) * HEIGHT / 2.0f;
        quad(x, y, x + WIDTH / 2.0f, y + HEIGHT / 2.0f, -0.7f, -0.4f, 2.3f, 1.9f, 0.2f + 0.1f * k,
             0xF0E0D0FF);
    }
    // The render-to-texture copy of the top-left part, and its depth.
    GXSetTexCopySrc(0, 0, 160, 120);
    GXSetTexCopyDst(160, 120, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(r.m_target.data(), GX_FALSE);
    GXSetTexCopySrc(0, 0, 256, 256);
    GXSetTexCopyDst(256, 256, GX_TF_Z16, GX_FALSE);
    GXCopyTex(r.m_targetDepth.data(), GX_FALSE);
    // The blur pass: the copy read five times, moved by part of a texel, blended over the screen.
    GXInvalidateTexAll();
    GXTexObj target;
    GXInitTexObj(&target, r.m_target.data(), 160, 120, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&target, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&target, GX_TEXMAP0);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (int pass = 0; pass < 5; ++pass)
    {
        const float offset = (pass - 2) * 0.7f / 160.0f;
        quad(0, 0, WIDTH, HEIGHT, offset, -offset, 1.0f + offset, 1.0f - offset, 0.5f, 0xFFFFFF33);
    }
    GXDrawDone();
}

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
    if (Draw == DrawGuiFrame)
        return WIDTH * HEIGHT + 200.0 * 64 * 64;
    if (Draw == DrawFilteredFrame)
        return 6.0 * WIDTH * HEIGHT;
    StartFrame(1);
    Draw();
    double covered = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            covered += HostGXReadDepth(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) != GX_MAX_Z24;
    return covered;
}

template <void (*Draw)()> void BM_Frame(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool packed = state.range(1) != 0;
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
    for (auto _ : state)
    {
        state.PauseTiming();
        StartFrame(threads, packed);
        state.ResumeTiming();
        Draw();
    }
    state.counters["MP/s"] = benchmark::Counter(covered * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = threads;
    state.counters["packed"] = packed;
    state.counters["lanes"] = packed ? HostGXGetPackedLanes() : 0;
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
        std::fill(color.begin(), color.end(), value++);
        std::fill(depth.begin(), depth.end(), value);
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(depth.data());
    }
    state.counters["MP/s"] = benchmark::Counter(WIDTH * HEIGHT * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

const int ALL_CORES = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));

} // namespace

BENCHMARK(BM_FillFrame)->Unit(benchmark::kMillisecond);
// Arguments: threads, packed pipeline (1) or span stages only (0).
BENCHMARK(BM_Frame<DrawGuiFrame>)->Name("BM_GuiFrame")->ArgsProduct({{1, ALL_CORES}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame<DrawMeshFrame>)->Name("BM_LitMeshFrame")->ArgsProduct({{1, ALL_CORES}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame<DrawFilteredFrame>)
    ->Name("BM_FilteredFrame")
    ->ArgsProduct({{1, ALL_CORES}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
