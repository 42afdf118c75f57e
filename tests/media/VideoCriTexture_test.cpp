// The film frame output: the lookup tables against the tiled layout worked out here, every pixel of a drawn
// frame against the TEV formulas evaluated here, the crop, sizes that draw nothing or are refused, the kit
// heap given back; and a real clip's frames of known colours read back from its render target, frame by
// frame in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ClipWriter.h"
#include "MediaFixture.h"
#include "gx/GXHost.h"
#include "gx/GXTexture.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "media/VideoCri.h"
#include "media/VideoCriCallbacks.h"
#include "media/VideoCriTexture.h"
#include "render/RenderToTexturer.h"

namespace
{
typedef CriSmpMvTextureOutputYUVWii OUTPUT;

// Where the GX reads texel (x, y) of an I8 texture `width` texels wide: 8 x 4 tiles of 32 bytes, in rows.
uint32_t TiledI8Address(uint32_t width, uint32_t x, uint32_t y)
{
    return ((y / 4) * (width / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8;
}

// Lerp of the TEV: inputs' low 8 bits, c' = c + (c >> 7).
int Lerp(int a, int b, int c)
{
    a &= 255, b &= 255, c &= 255;
    c += c >> 7;
    return (a * (256 - c) + b * c + 128) >> 8;
}

int Clamp(int v, int low, int high)
{
    return std::min(high, std::max(low, v));
}

// The four stages of the frame output for one pixel's Y, Cb and Cr, as the TEV computes them.
uint32_t ConvertedPixel(int y, int cb, int cr)
{
    // Stage 0: reg0 (-111, 0, -137, 68) + Cb * kcolor0 (0, 0, 255; alpha 50), the alpha subtracting.
    int r = -111 + Lerp(0, cb, 0), g = 0 + Lerp(0, cb, 0), b = -137 + Lerp(0, cb, 255),
        a = 68 - Lerp(0, cb, 50);
    // Stage 1: + Cr * kcolor1 (204, 0, 0; alpha 104).
    r += Lerp(0, cr, 204), g += Lerp(0, cr, 0), b += Lerp(0, cr, 0), a -= Lerp(0, cr, 104);
    r = Clamp(r, -1024, 1023), g = Clamp(g, -1024, 1023), b = Clamp(b, -1024, 1023),
    a = Clamp(a, -1024, 1023);
    // Stage 2: (previous + Y * kcolor3 (149, 0, 149; alpha 149)) * 2, clamped.
    r = Clamp((r + Lerp(0, y, 149)) * 2, 0, 255);
    g = Clamp((g + Lerp(0, y, 0)) * 2, 0, 255);
    b = Clamp((b + Lerp(0, y, 149)) * 2, 0, 255);
    a = Clamp((a + Lerp(0, y, 149)) * 2, 0, 255);
    // Stage 3: red and blue from the colour, green from the alpha (kcolor2 (255, 0, 255)).
    const int red = Lerp(a, r, 255), green = Lerp(a, g, 0), blue = Lerp(a, b, 255);
    return uint32_t(red << 16 | green << 8 | blue);
}

// The studio-range BT.601 conversion, in floating point.
void Bt601(double y, double cb, double cr, int rgb[3])
{
    const double l = 1.164 * (y - 16);
    rgb[0] = int(std::lround(std::clamp(l + 1.596 * (cr - 128), 0.0, 255.0)));
    rgb[1] = int(std::lround(std::clamp(l - 0.392 * (cb - 128) - 0.813 * (cr - 128), 0.0, 255.0)));
    rgb[2] = int(std::lround(std::clamp(l + 2.017 * (cb - 128), 0.0, 255.0)));
}

// A frame of linear planes whose every texel differs from its neighbours.
struct PLANES
{
    uint32_t width, height;
    std::vector<uint8_t> y, cb, cr;
    CriMvYuvBuffers buffers;

    PLANES(uint32_t w, uint32_t h) : width(w), height(h), y(w * h), cb(w * h / 4), cr(w * h / 4)
    {
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i)
                y[j * w + i] = uint8_t(16 + (i * 7 + j * 13) % 220);
        for (uint32_t j = 0; j < h / 2; ++j)
            for (uint32_t i = 0; i < w / 2; ++i)
            {
                cb[j * w / 2 + i] = uint8_t(16 + (i * 11 + j * 5) % 225);
                cr[j * w / 2 + i] = uint8_t(16 + (i * 3 + j * 17) % 225);
            }
        buffers.y = {y.data(), uint32_t(y.size()), w};
        buffers.u = {cb.data(), uint32_t(cb.size()), w / 2};
        buffers.v = {cr.data(), uint32_t(cr.size()), w / 2};
    }
    uint32_t Expected(uint32_t i, uint32_t j) const
    {
        return ConvertedPixel(y[j * width + i], cb[(j / 2) * width / 2 + i / 2],
                              cr[(j / 2) * width / 2 + i / 2]);
    }
};

class VideoCriTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        criHeap_Initialize();
        m_heap = criHeap_Create(nullptr, 1 << 20);
        m_fifo.assign(0x10000, 0);
        GXInit(m_fifo.data(), uint32_t(m_fifo.size()));
        HostGXSetThreadCount(1);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    }
    void TearDown() override
    {
        criHeap_Destroy(m_heap);
        criHeap_Finalize();
    }
    void Target(uint32_t width, uint32_t height)
    {
        GXSetViewport(0, 0, float(width), float(height), 0, 1);
        GXSetScissor(0, 0, width, height);
    }

    CriHeap m_heap = nullptr;
    std::vector<uint8_t> m_fifo;
};
} // namespace

TEST_F(VideoCriTextureTest, TableWidthsAndSizesFollowTheClipWidth)
{
    struct Case
    {
        uint32_t width, luma, chroma, lumaBytes, chromaBytes;
    };
    // w / 8 and w / 16 raised to a multiple of 4, then to a power of two; 8 bytes a texel column, raised to
    // a multiple of 128.
    const Case cases[] = {
        {640, 128, 64, 1024, 512}, {64, 8, 4, 128, 128},      {320, 64, 32, 512, 256},
        {16, 4, 4, 128, 128},      {720, 128, 64, 1024, 512}, {2048, 256, 128, 2048, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        OUTPUT* output = OUTPUT::Create(m_heap);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(output->CreateTexture(c.width, 48));
        EXPECT_EQ(output->GetLumaTableWidth(), c.luma);
        EXPECT_EQ(output->GetChromaTableWidth(), c.chroma);
        EXPECT_EQ(output->GetLumaTableSize(), c.lumaBytes);
        EXPECT_EQ(output->GetChromaTableSize(), c.chromaBytes);
        output->Destroy();
    }
}

TEST_F(VideoCriTextureTest, TableEntriesPointEachTiledTexelAtItsLinearTexel)
{
    for (uint32_t width : {640u, 64u, 320u})
    {
        SCOPED_TRACE(width);
        OUTPUT* output = OUTPUT::Create(m_heap);
        ASSERT_TRUE(output->CreateTexture(width, 48));
        struct Table
        {
            const uint8_t* texels;
            uint32_t tableWidth, planeWidth;
        };
        for (const Table& table : {Table{output->GetLumaTable(), output->GetLumaTableWidth(), width},
                                   Table{output->GetChromaTable(), output->GetChromaTableWidth(), width / 2}})
            for (uint32_t r = 0; r < 4; ++r)
                for (uint32_t c = 0; c < table.planeWidth / 8; ++c)
                {
                    // IA8 tiles of 4 x 4 texels, 32 bytes, one row of tiles: alpha byte then intensity.
                    const uint8_t* entry = table.texels + (c / 4) * 32 + (r * 4 + c % 4) * 2;
                    const int ds = int(entry[0]) - 128, dt = int(entry[1]) - 128;
                    // The tiled texel the offsets lead to holds the first texel of group c of linear row r.
                    const uint32_t x = uint32_t(int(c * 8) + ds * 8), y = uint32_t(int(r) + dt);
                    ASSERT_LT(y, 4u);
                    ASSERT_EQ(TiledI8Address(table.planeWidth, x, y), r * table.planeWidth + c * 8)
                        << "row " << r << " group " << c;
                }
        output->Destroy();
    }
}

TEST_F(VideoCriTextureTest, EveryPixelIsTheTevConversionOfItsOwnLinearTexels)
{
    PLANES planes(64, 16);
    OUTPUT* output = OUTPUT::Create(m_heap);
    ASSERT_TRUE(output->CreateTexture(planes.width, planes.height));
    Target(planes.width, planes.height);
    output->DrawTexture(planes.buffers, 0, 0);
    GXDrawDone();
    for (uint32_t j = 0; j < planes.height; ++j)
        for (uint32_t i = 0; i < planes.width; ++i)
            ASSERT_EQ(HostGXReadColor(uint16_t(i), uint16_t(j)), planes.Expected(i, j)) << i << ", " << j;

    // A crop of 2 rows: the 12 middle rows stretched over the 16 of the target.
    output->DrawTexture(planes.buffers, 0, 2);
    GXDrawDone();
    for (uint32_t j = 0; j < planes.height; ++j)
    {
        const uint32_t source = uint32_t(std::floor(2.0 + (j + 0.5) * 12.0 / 16.0));
        for (uint32_t i = 0; i < planes.width; ++i)
            ASSERT_EQ(HostGXReadColor(uint16_t(i), uint16_t(j)), planes.Expected(i, source))
                << i << ", " << j;
    }

    // A clip 4 rows lower than its target (crop -2): drawn 1:1 in the middle; the two rows above and below
    // keep what the target held.
    Target(planes.width, planes.height + 4);
    std::vector<uint32_t> before;
    for (uint32_t j = 0; j < planes.height + 4; ++j)
        for (uint32_t i = 0; i < planes.width; ++i)
            before.push_back(HostGXReadColor(uint16_t(i), uint16_t(j)));
    output->DrawTexture(planes.buffers, 0, -2);
    GXDrawDone();
    for (uint32_t j = 0; j < planes.height + 4; ++j)
        for (uint32_t i = 0; i < planes.width; ++i)
        {
            const bool band = j < 2 || j >= planes.height + 2;
            const uint32_t expected = band ? before[j * planes.width + i] : planes.Expected(i, j - 2);
            ASSERT_EQ(HostGXReadColor(uint16_t(i), uint16_t(j)), expected) << i << ", " << j;
        }
    output->Destroy();
}

TEST_F(VideoCriTextureTest, TheConversionIsStudioRangeBt601)
{
    // Flat frames of a few colours, measured against the floating-point conversion.
    const int colours[][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    OUTPUT* output = OUTPUT::Create(m_heap);
    ASSERT_TRUE(output->CreateTexture(32, 8));
    Target(32, 8);
    for (const auto& c : colours)
    {
        std::vector<uint8_t> y(32 * 8, uint8_t(c[0])), cb(16 * 4, uint8_t(c[1])), cr(16 * 4, uint8_t(c[2]));
        CriMvYuvBuffers buffers;
        buffers.y = {y.data(), uint32_t(y.size()), 32};
        buffers.u = {cb.data(), uint32_t(cb.size()), 16};
        buffers.v = {cr.data(), uint32_t(cr.size()), 16};
        output->DrawTexture(buffers, 0, 0);
        GXDrawDone();
        int rgb[3];
        Bt601(c[0], c[1], c[2], rgb);
        const uint32_t pixel = HostGXReadColor(5, 3);
        EXPECT_NEAR(int(pixel >> 16), rgb[0], 3) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(int(pixel >> 8 & 255), rgb[1], 3) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(int(pixel & 255), rgb[2], 3) << c[0] << " " << c[1] << " " << c[2];
    }
    output->Destroy();
}

TEST_F(VideoCriTextureTest, EmptyAndTooWideClipsAndTheHeapGivenBack)
{
    const size_t before = criHeap_GetUsedSize(m_heap);
    for (int round = 0; round < 50; ++round)
    {
        OUTPUT* output = OUTPUT::Create(m_heap);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(output->CreateTexture(640, 456));
        output->Destroy();
    }
    EXPECT_EQ(criHeap_GetUsedSize(m_heap), before) << "both tables are freed with the output";

    // A width of 0 draws nothing: the target keeps its colour.
    GXColor grey = {77, 77, 77, 255};
    std::vector<uint16_t> scratch(640 * 456);
    GXSetCopyClear(grey, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(scratch.data(), GX_TRUE);
    PLANES planes(16, 8);
    OUTPUT* output = OUTPUT::Create(m_heap);
    ASSERT_TRUE(output->CreateTexture(0, 8));
    Target(16, 8);
    output->DrawTexture(planes.buffers, 0, 0);
    GXDrawDone();
    EXPECT_EQ(HostGXReadColor(3, 3), 0x4D4D4Du);
    EXPECT_FALSE(output->CreateTexture(2064, 8)) << "wider than the scratch table allows";
    output->Destroy();
}

// A real clip: the frames the clip writer drew, read back from the clip's render target.
class VideoPictureTest : public MediaTest
{
protected:
    void SetUp() override
    {
        KORVANCRIInit(nullptr);
        MediaTest::SetUp();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
        m_fifo.assign(0x10000, 0);
        GXInit(m_fifo.data(), uint32_t(m_fifo.size()));
        HostGXSetThreadCount(1);
    }
    void TearDown() override
    {
        MediaTest::TearDown();
        g_TEXTUREManager = nullptr;
        VIDEOMANAGERCreator = VIDEOMANAGERCreate;
    }
    std::vector<uint8_t> m_fifo;

    // Texel (x, y) of the clip's 64 x 48 render target, nearest sampling at its centre.
    static uint32_t TargetTexel(TEXTUREMASTER* target, uint32_t x, uint32_t y)
    {
        gx::TextureMap map;
        map.m_loaded = true;
        map.m_object = target->GetTexObj();
        map.m_object.m_minFilter = map.m_object.m_magFilter = GX_NEAR;
        gx::TextureView view;
        EXPECT_TRUE(gx::PrepareTexture(map, &view));
        return gx::SampleTexture(view, (x + 0.5f) / 64.0f, (y + 0.5f) / 48.0f, 0.0f);
    }
};

TEST_F(VideoPictureTest, TheClipsFramesShowTheirColoursInTheRenderTargetInTime)
{
    const std::vector<CLIPCOLOUR> colours = {{40, 100, 160}, {200, 60, 120}, {120, 200, 80},
                                             {80, 140, 200}, {160, 90, 90},  {100, 128, 128}};
    CLIPDESC desc;
    desc.frames = colours;
    const std::string host = ::testing::TempDir() + "VideoPictureTest_colours.usm";
    std::string why;
    ASSERT_TRUE(WriteClip(desc, host, &why)) << why;
    std::ifstream in(host, std::ios::binary);
    Write("data/art/colours.usm", std::string(std::istreambuf_iterator<char>(in), {}));
    std::remove(host.c_str());

    auto* target = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("film"));
    ASSERT_TRUE(target->BuildRenderToTexturePrivate(64, 48));
    auto* clip = dynamic_cast<VIDEOCRIMASTER*>(g_VIDEOManager->AddMaster("colours"));
    ASSERT_NE(clip, nullptr);
    clip->SetFileName("colours.usm");
    clip->AcquireMasterVideo(target);
    ASSERT_TRUE(Player(clip, "Play()").GetBool(false));

    m_kernel.m_gameDt = 0.05f;
    std::vector<int> shown;
    for (int step = 0; step < 40 && clip->m_playState == MEDIA_PLAYING; ++step)
    {
        g_videoPlayer->Step();
        GXDrawDone();
        const int frame = clip->GetLastFrameId();
        if (frame < 0 || (!shown.empty() && shown.back() == frame))
            continue;
        shown.push_back(frame);
        // In time: a frame is drawn once the clip's clock (the timer on game time) reaches it.
        EXPECT_LE(frame * 0.1f, clip->GetTimer()->m_elapsed + 1e-4f);
        const CLIPCOLOUR& body = colours[size_t(frame)];
        const CLIPCOLOUR& bar = colours[size_t(frame + 1) % colours.size()];
        int bodyRgb[3], barRgb[3];
        Bt601(body.y, body.cb, body.cr, bodyRgb);
        Bt601(bar.y, bar.cb, bar.cr, barRgb);
        const uint32_t inBody = TargetTexel(target, 32, 30), inBar = TargetTexel(target, 32, 1);
        for (int c = 0; c < 3; ++c)
        {
            // The texel is r | g << 8 | b << 16; the encoder's loss allows a few steps.
            EXPECT_NEAR(int(inBody >> (8 * c) & 255), bodyRgb[c], 8)
                << "frame " << frame << " component " << c;
            EXPECT_NEAR(int(inBar >> (8 * c) & 255), barRgb[c], 10)
                << "frame " << frame << " component " << c;
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A clip drawn through its RenderShader: the shader's first-layer texture is a render target of plain kind
// (its size from a render-target template), as the question screens' film picture uses; the clip's frames
// show there at the target's size.
TEST_F(VideoPictureTest, AClipDrawsIntoTheFirstLayerTextureOfItsRenderShader)
{
    CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(RENDERTOTEXTUREMANAGERCreator, g_RENDERTOTEXTUREManager, "RENDERTOTEXTURE", 0);
    const std::vector<CLIPCOLOUR> colours = {{40, 100, 160}, {200, 60, 120}, {120, 200, 80}};
    CLIPDESC desc;
    desc.frames = colours;
    const std::string host = ::testing::TempDir() + "VideoPictureTest_shader.usm";
    std::string why;
    ASSERT_TRUE(WriteClip(desc, host, &why)) << why;
    std::ifstream in(host, std::ios::binary);
    Write("data/art/shader.usm", std::string(std::istreambuf_iterator<char>(in), {}));
    std::remove(host.c_str());

    auto* size = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->AddMaster("screen"));
    ASSERT_NE(size, nullptr);
    size->SetWidth(64);
    size->SetHeight(48);
    auto* target = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("screen"));
    target->SetTextureType(BITMAPTYPE_RENDERTOTEXTURE);
    target->SetRTTMaster("screen");
    auto* shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->AddMaster("screen"));
    ASSERT_NE(shader, nullptr);
    shader->SetType(ST_MULTILAYER);
    shader->SetMultilayerDiffuse("screen");
    // The picture's shader takes its texture, which builds the target.
    target->AcquireRef();
    ASSERT_NE(target->GetTextureBase(), nullptr);

    auto* clip = dynamic_cast<VIDEOCRIMASTER*>(g_VIDEOManager->AddMaster("shaderclip"));
    ASSERT_NE(clip, nullptr);
    clip->SetFileName("shader.usm");
    clip->SetRenderShader("screen");
    clip->OnAllLoaded();
    EXPECT_EQ(clip->m_targetTexture, target);
    EXPECT_EQ(clip->GetFilmTexture(), target);
    ASSERT_TRUE(Player(clip, "Play()").GetBool(false));

    m_kernel.m_gameDt = 0.05f;
    std::vector<int> shown;
    for (int step = 0; step < 30 && clip->m_playState == MEDIA_PLAYING; ++step)
    {
        g_videoPlayer->Step();
        GXDrawDone();
        const int frame = clip->GetLastFrameId();
        if (frame < 0 || (!shown.empty() && shown.back() == frame))
            continue;
        shown.push_back(frame);
        int bodyRgb[3];
        const CLIPCOLOUR& body = colours[size_t(frame)];
        Bt601(body.y, body.cb, body.cr, bodyRgb);
        const uint32_t inBody = TargetTexel(target, 32, 30);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(inBody >> (8 * c) & 255), bodyRgb[c], 8)
                << "frame " << frame << " component " << c;
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    target->ReleaseRef();
    g_SHADERManager = nullptr;
    g_RENDERTOTEXTUREManager = nullptr;
}
