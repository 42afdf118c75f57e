// The renderer's GX half: the video mode from the settings, the clear, the frame queue that the draw-done
// breakpoint and the retraces drive, the render-state cache, transformations, point sprites, the light passes
// and the shadow ramp.
#include <algorithm>

#include "RendererFixture.h"
#include "gx/GXHost.h"
#include "mtx/MTX.h"
#include "render/RenderVertexBuffer.h"
#include "sc/SC.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "vi/VI.h"

namespace
{
class RendererWiiTest : public RendererFixture
{
protected:
    void TearDown() override
    {
        HostGXSetCallLog(false);
        HostSetSettings(HOSTSETTINGS());
        RendererFixture::TearDown();
    }
    static std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> found;
        for (const std::string& call : HostGXGetCallLog())
            if (call.rfind(name, 0) == 0)
                found.push_back(call);
        return found;
    }
    static void Log()
    {
        HostGXSetCallLog(true);
        HostGXClearCallLog();
    }
    // Clears the EFB to a grey level and presents it as one frame.
    static void PresentGrey(uint8_t level)
    {
        g_renderer->ClearScreen(GXColor{level, level, level, 255}, 1.0f, true, true, 0, 0, 608, 456);
        g_renderer->DisableClearMode();
        g_renderer->PLATFORMPresentBackBuffer();
    }
    // A portable buffer of one red triangle around the screen's centre, in clip units.
    static void RedTriangleBuffer(SAFEID& modelId)
    {
        RenderVertexBuffer* model = g_renderer->CreateVertexBuffer(RVFNonLighted3D, modelId);
        ASSERT_TRUE(model->SetSize(3, true));
        auto* vertices = static_cast<RVNonLighted3D*>(model->Lock(0, 3, false));
        ASSERT_NE(vertices, nullptr);
        const float corners[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
        for (int i = 0; i < 3; ++i)
        {
            vertices[i].m_position = VECTOR3(corners[i][0], corners[i][1], -0.5f);
            vertices[i].m_diffuse = RVColor{255, 0, 0, 255};
        }
        model->SetAttributeDateFromVformat();
        model->Unlock();
    }
    // A face list of the one face given.
    static RenderFaceBuffer* OneFaceList(SAFEID& facesId, const RenderFace& face)
    {
        RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(facesId);
        faces->m_format = RVFNonLighted3D;
        EXPECT_TRUE(faces->SetSize(1, true));
        EXPECT_NE(faces->Lock(0, 1, false), nullptr);
        EXPECT_TRUE(faces->GenerateWIIData(&face));
        faces->Unlock();
        return faces;
    }
    // Clears the EFB to black and sets GX up for unlit draws of the vertices' colours, positions in clip
    // units, without depth test, blending or culling.
    static void ClearForUnlitDrawsInClipUnits()
    {
        g_renderer->ClearScreen(GXColor{0, 0, 0, 255}, 1.0f, true, true, 0, 0, 608, 456);
        g_renderer->DisableClearMode();
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        Mtx44 ortho;
        C_MTXOrtho(ortho, 1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        g_renderer->PLATFORMSetZTest(false);
        g_renderer->PLATFORMSetAlphaBlending(TGAB_DISABLED);
        GXSetCullMode(GX_CULL_NONE);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }
    // The grey level shown: the luma of the first pixel of the buffer on display, back to RGB.
    static int ShownGrey()
    {
        const uint16_t* shown = static_cast<const uint16_t*>(VIGetCurrentFrameBuffer());
        uint8_t r, g, b;
        HostGXYuvToRgb(shown[0] >> 8, shown[0] & 0xFF, shown[1] & 0xFF, &r, &g, &b);
        return r;
    }
};
} // namespace

TEST_F(RendererWiiTest, TheVideoModeFollowsTheTvFormatAndTheSettings)
{
    struct CASE
    {
        uint32_t m_tv;
        bool m_progressive;
        bool m_euRgb60;
        bool m_wide;
        GXRenderModeObj* m_mode;
        uint16_t m_xfbHeight, m_viWidth, m_viX, m_viY;
    };
    const CASE cases[] = {
        {VI_PAL, true, false, false, &GXEurgb60Hz480Prog, 456, 670, 25, 12},
        {VI_EURGB60, true, false, true, &GXEurgb60Hz480Prog, 456, 686, 17, 12},
        {VI_NTSC, true, false, false, &GXNtsc480Prog, 456, 670, 25, 12},
        {VI_PAL, false, true, false, &GXEurgb60Hz480Int, 542, 666, 27, 17},
        {VI_PAL, false, false, true, &GXPal528IntDf, 542, 682, 19, 17},
        {VI_EURGB60, false, false, false, &GXEurgb60Hz480IntDf, 456, 670, 25, 12},
        {VI_NTSC, false, true, true, &GXNtsc480IntDf, 456, 686, 17, 12},
        {7, false, false, false, &GXNtsc480IntDf, 456, 670, 25, 12},
    };
    for (const CASE& c : cases)
    {
        HOSTSETTINGS settings;
        settings.m_tvFormat = c.m_tv;
        settings.m_progressive = c.m_progressive ? SC_PROGRESSIVE_ON : SC_PROGRESSIVE_OFF;
        settings.m_euRgb60 = c.m_euRgb60 ? SC_EURGB60_ON : SC_EURGB60_OFF;
        settings.m_aspectRatio = c.m_wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
        HostSetSettings(settings);
        g_renderer->Destroy();
        ASSERT_EQ(g_renderer->Init(), 0);
        const GXRenderModeObj* mode = g_renderer->m_renderMode;
        EXPECT_EQ(mode, c.m_mode);
        EXPECT_EQ(mode->fbWidth, 640);
        EXPECT_EQ(mode->efbHeight, 456);
        EXPECT_EQ(mode->xfbHeight, c.m_xfbHeight);
        EXPECT_EQ(mode->viHeight, c.m_xfbHeight);
        EXPECT_EQ(mode->viWidth, c.m_viWidth);
        EXPECT_EQ(mode->viXOrigin, c.m_viX);
        EXPECT_EQ(mode->viYOrigin, c.m_viY);
        EXPECT_EQ(g_renderer->m_frameBufferSize, 640u * c.m_xfbHeight * 2);
        EXPECT_EQ(RENDERER::m_screenDisplayWidth, c.m_wide ? 832 : 608);
        EXPECT_EQ(RENDERER::m_screenDisplayHeight, 456);
        EXPECT_EQ(VIGetFrameHeight(), c.m_xfbHeight) << "the video interface shows the mode's lines";
    }
}

TEST_F(RendererWiiTest, TheBackBufferClearCoversTheTargetWithColourAndFarDepth)
{
    g_renderer->ResetRenderPasses();
    RENDERPASS* pass = g_renderer->CreateRenderPass("main");
    pass->SetUseAppBackgroundColor(false);
    pass->SetBackgroundColor(RGBCOLOR(200, 100, 50));
    GXPokeZ(320, 200, 0);
    g_renderer->m_currentPass = pass;
    ASSERT_TRUE(g_renderer->PLATFORMStartBackBufferRendering());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{320, 200}, std::pair{639, 455}})
    {
        EXPECT_EQ(HostGXReadColor(x, y), 0xC86432u) << x << "," << y;
        EXPECT_EQ(HostGXReadDepth(x, y), 0xFFFFFFu) << "the camera's far distance is the far plane";
    }
    EXPECT_FALSE(g_renderer->m_clearMode);

    pass->SetEraseOnStart(false);
    pass->SetEraseZBuffer(false);
    pass->SetBackgroundColor(RGBCOLOR(1, 2, 3));
    Log();
    ASSERT_TRUE(g_renderer->PLATFORMStartBackBufferRendering());
    EXPECT_TRUE(Calls("GXSetTevOp").empty()) << "no clear set-up without a clear";
    EXPECT_TRUE(Calls("GXBegin").empty());
    EXPECT_EQ(HostGXReadColor(10, 10), 0xC86432u);
    g_renderer->m_currentPass = nullptr;
}

TEST_F(RendererWiiTest, TheClearReplacesThePictureWhateverBlendingTheLastDrawLeft)
{
    g_renderer->ResetRenderPasses();
    RENDERPASS* pass = g_renderer->CreateRenderPass("main");
    pass->SetUseAppBackgroundColor(false);
    pass->SetBackgroundColor(RGBCOLOR(200, 100, 50));
    g_renderer->m_currentPass = pass;
    struct CASE
    {
        const char* m_what;
        void (*m_leave)();
    };
    const CASE cases[] = {
        {"a light's additive pass", [] { g_renderer->SetUpLights(0x1, 0, 0xFFFFFF, 1, false, true); }},
        {"add", [] { g_renderer->PLATFORMSetAlphaBlending(TGAB_ADD); }},
        {"multiply", [] { g_renderer->PLATFORMSetAlphaBlending(TGAB_MULTIPLY); }},
    };
    for (const CASE& c : cases)
    {
        g_renderer->PLATFORMSetAlphaBlending(TGAB_DISABLED);
        g_renderer->ClearScreen(GXColor{100, 100, 100, 255}, 1.0f, true, true, 0, 0, 608, 456);
        g_renderer->DisableClearMode();
        c.m_leave();
        ASSERT_TRUE(g_renderer->PLATFORMStartBackBufferRendering());
        for (auto [x, y] : {std::pair{0, 0}, std::pair{320, 200}, std::pair{639, 455}})
            EXPECT_EQ(HostGXReadColor(x, y), 0xC86432u) << c.m_what << " at " << x << "," << y;
    }
    g_renderer->m_currentPass = nullptr;
}

TEST_F(RendererWiiTest, TheFrameQueueShowsEachFrameOnceTheGpuAndTheRetracesAllowIt)
{
    // The device shows XFB 0 (the cleared EFB) and copies the next frame into XFB 1.
    EXPECT_EQ(VIGetCurrentFrameBuffer(), g_renderer->m_xfb[0]);
    uint32_t retraces = VIGetRetraceCount();

    PresentGrey(10); // into XFB 1, not on display: the GPU runs through, the queue empties
    EXPECT_EQ(RENDERER::GetFrameQueueLength(), 0);
    EXPECT_EQ(VIGetRetraceCount(), retraces) << "an empty queue: no wait";
    EXPECT_FALSE(VIGetBlack()) << "the first presented frame lifts the black-out";

    PresentGrey(20); // into XFB 0, which is on display: the GPU is held at its breakpoint
    EXPECT_EQ(RENDERER::GetFrameQueueLength(), 1);
    EXPECT_EQ(VIGetRetraceCount(), retraces);

    PresentGrey(30); // two queued: one retrace flips to XFB 1 (frame 10) and releases frame 20
    EXPECT_EQ(VIGetRetraceCount(), retraces + 1);
    EXPECT_EQ(RENDERER::GetFrameQueueLength(), 1);
    EXPECT_EQ(VIGetCurrentFrameBuffer(), g_renderer->m_xfb[1]);
    EXPECT_NEAR(ShownGrey(), 10, 1);

    PresentGrey(40);
    EXPECT_EQ(VIGetRetraceCount(), retraces + 2);
    EXPECT_EQ(VIGetCurrentFrameBuffer(), g_renderer->m_xfb[0]);
    EXPECT_NEAR(ShownGrey(), 20, 1);

    PresentGrey(50);
    EXPECT_EQ(VIGetRetraceCount(), retraces + 3);
    EXPECT_NEAR(ShownGrey(), 30, 1);

    // Suspended: the retraces count the finished frames down but the display does not flip.
    g_renderer->Suspend();
    void* shown = VIGetCurrentFrameBuffer();
    PresentGrey(60); // waits one retrace, which releases frame 50 and lets frame 60 through
    PresentGrey(70); // held behind the unflipped display, alone in the queue: no wait
    EXPECT_EQ(VIGetRetraceCount(), retraces + 4);
    EXPECT_EQ(VIGetCurrentFrameBuffer(), shown);
    g_renderer->Resume();
    PresentGrey(80);
    EXPECT_NE(VIGetCurrentFrameBuffer(), shown);
    EXPECT_LE(RENDERER::GetFrameQueueLength(), 1) << "at most two frames are ever queued";
}

TEST_F(RendererWiiTest, RenderStatesAreCachedAndMappedToGx)
{
    Log();
    g_renderer->PLATFORMSetAlphaBlending(TGAB_DISABLED);
    HostGXClearCallLog();
    g_renderer->PLATFORMSetAlphaBlending(TGAB_REPLACE);
    EXPECT_TRUE(Calls("GXSetBlendMode").empty()) << "Disabled and Replace share mask 1";
    g_renderer->PLATFORMSetAlphaBlending(TGAB_BLEND);
    g_renderer->PLATFORMSetAlphaBlending(TGAB_REPLACE);
    g_renderer->PLATFORMSetAlphaBlending(TGAB_MULTIPLY);
    g_renderer->PLATFORMSetAlphaBlending(TGAB_ADD);
    g_renderer->PLATFORMSetAlphaBlending(TGAB_WEIGHTEDADD);
    g_renderer->PLATFORMSetAlphaBlending(TGAB_INVALID);
    EXPECT_EQ(Calls("GXSetBlendMode"),
              (std::vector<std::string>{"GXSetBlendMode(1, 4, 5, 0)", "GXSetBlendMode(0, 1, 0, 0)",
                                        "GXSetBlendMode(1, 2, 0, 0)", "GXSetBlendMode(1, 1, 1, 0)",
                                        "GXSetBlendMode(1, 4, 1, 0)"}));

    HostGXClearCallLog();
    g_renderer->PLATFORMSetAlphaTest(128);
    g_renderer->PLATFORMSetAlphaTest(300);
    g_renderer->PLATFORMSetAlphaTest(0);
    EXPECT_EQ(Calls("GXSetAlphaCompare"), (std::vector<std::string>{"GXSetAlphaCompare(6, 128, 0, 7, 255)",
                                                                    "GXSetAlphaCompare(6, 44, 0, 7, 255)",
                                                                    "GXSetAlphaCompare(7, 0, 0, 7, 255)"}));
    EXPECT_EQ(Calls("GXSetZCompLoc"), (std::vector<std::string>{"GXSetZCompLoc(0)", "GXSetZCompLoc(1)"}))
        << "depth after texturing only while the alpha test is on";

    HostGXClearCallLog();
    g_renderer->PLATFORMSetZWrite(false);
    g_renderer->PLATFORMSetZTest(false);
    g_renderer->PLATFORMSetZTest(true);
    g_renderer->PLATFORMSetCulling(SC_CLOCK);
    g_renderer->PLATFORMSetCulling(static_cast<SHADERCULLING>(9));
    EXPECT_EQ(Calls("GXSetZMode"), (std::vector<std::string>{"GXSetZMode(1, 1, 0)", "GXSetZMode(1, 7, 0)",
                                                             "GXSetZMode(1, 1, 0)"}));
    EXPECT_EQ(Calls("GXSetCullMode"), std::vector<std::string>{"GXSetCullMode(1)"});
}

TEST_F(RendererWiiTest, BuffersBindOnceUntilTheStatesAreReset)
{
    SAFEID id;
    RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(RVFNonLighted3D, id);
    buffer->SetSize(4, true);
    ASSERT_NE(buffer->Lock(0, 4, false), nullptr);
    buffer->SetAttributeDateFromVformat();
    Log();
    EXPECT_TRUE(g_renderer->SetVertexBuffer(id, 0));
    EXPECT_TRUE(g_renderer->SetVertexBuffer(id, 0));
    EXPECT_EQ(Calls("GXSetArray").size(), 3u) << "position, colour, texture: once";
    g_renderer->_ResetStates();
    EXPECT_TRUE(g_renderer->SetVertexBuffer(id, 0));
    EXPECT_EQ(Calls("GXSetArray").size(), 6u);
    EXPECT_EQ(Calls("GXSetVtxDesc(9, 3)").size(), 2u) << "position indexed by 16 bits";
    SAFEID stale(id.GetSerial() + 1, id.GetIndex(), SAFEIDTYPE_VERTEXBUFFER);
    EXPECT_FALSE(g_renderer->SetVertexBuffer(stale, 0));
    EXPECT_EQ(g_renderer->m_currentVertexBuffer, id) << "a failed bind keeps the current buffer";
    EXPECT_TRUE(g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0)) << "no face buffer: nothing drawn";
    EXPECT_TRUE(Calls("GXCallDisplayList").empty());
}

// A console-data buffer binds the arrays it holds, not those of its vertex format: a render primitive's box
// carries byte-indexed normals in a format without them. A buffer of the same format bound after it (a
// portable model's position, colour and texture, 16-bit indexed) must draw with its own attributes only: with
// the box's normal descriptor left on, each of its vertices would read one byte more than its list holds.
TEST_F(RendererWiiTest, ABufferOfTheSameFormatDrawsWithNoneOfTheLastConsoleLayoutsAttributes)
{
    SAFEID boxId;
    RenderVertexBuffer* box = g_renderer->CreateVertexBuffer(RVFNonLighted3D, boxId);
    ASSERT_TRUE(box->SetSize(3, true));
    box->m_customLayout = true;
    box->m_customByteSize = 60; // a position, a normal, a colour and a UV
    const char both = RenderVertexBuffer::BIND_ARRAY | RenderVertexBuffer::BIND_DESCRIPTOR;
    box->SetAttributeData(GX_VA_POS, 0, 12, GX_INDEX8, both);
    box->SetAttributeData(GX_VA_NRM, 12, 12, GX_INDEX8, both);
    box->SetAttributeData(GX_VA_CLR0, 24, 4, GX_INDEX8, both);
    box->SetAttributeData(GX_VA_TEX0, 28, 8, GX_INDEX8, both);
    ASSERT_NE(box->Lock(0, 0, false), nullptr);
    box->Unlock();

    // The portable buffer: one red triangle around the screen's centre, in clip units.
    SAFEID modelId, facesId;
    RedTriangleBuffer(modelId);
    OneFaceList(facesId, RenderFace{{0, 1, 2}});
    if (HasFatalFailure())
        return;

    ClearForUnlitDrawsInClipUnits();

    ASSERT_TRUE(g_renderer->SetVertexBuffer(boxId, 0));
    ASSERT_TRUE(g_renderer->SetVertexBuffer(modelId, 0));
    ASSERT_TRUE(g_renderer->SetFaceBuffer(facesId, 0));
    EXPECT_TRUE(g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0));
    GXDrawDone();
    EXPECT_FALSE(Logged("does not fit")) << "the list was read with the box's normal index";
    EXPECT_EQ(HostGXReadColor(320, 228), 0xFF0000u) << "the triangle covers the centre";
    EXPECT_EQ(HostGXReadColor(20, 20), 0u) << "and not the corner";
}

// The renderer bounds each array it binds by the buffer's storage, so that a face list indexing past a
// model's vertices is refused by GX instead of reading the bytes beyond them.
TEST_F(RendererWiiTest, AFaceIndexPastAVertexBuffersStorageIsRefusedWhenDrawn)
{
    SAFEID modelId, facesId;
    RedTriangleBuffer(modelId);
    RenderFaceBuffer* faces = OneFaceList(facesId, RenderFace{{0, 1, 3}});
    if (HasFatalFailure())
        return;

    ClearForUnlitDrawsInClipUnits();
    ASSERT_TRUE(g_renderer->SetVertexBuffer(modelId, 0));
    ASSERT_TRUE(g_renderer->SetFaceBuffer(facesId, 0));
    g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0);
    GXDrawDone();
    const std::string bound = std::to_string(3 * sizeof(RVNonLighted3D));
    EXPECT_TRUE(Logged("GX: index 3 of attribute 9 reaches past its array of " + bound + " bytes"));
    EXPECT_EQ(HostGXReadColor(320, 300), 0u) << "the face is not drawn";

    // The same buffer's own three vertices draw.
    m_log.Clear();
    ASSERT_NE(faces->Lock(0, 1, false), nullptr);
    const RenderFace inside = {{0, 1, 2}};
    ASSERT_TRUE(faces->GenerateWIIData(&inside));
    faces->Unlock();
    g_renderer->_ResetStates();
    ASSERT_TRUE(g_renderer->SetVertexBuffer(modelId, 0));
    ASSERT_TRUE(g_renderer->SetFaceBuffer(facesId, 0));
    g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0);
    GXDrawDone();
    EXPECT_FALSE(Logged("reaches past its array"));
    EXPECT_EQ(HostGXReadColor(320, 228), 0xFF0000u);
}

TEST_F(RendererWiiTest, TransformationsAndTextureMatrices)
{
    CAMERA* camera = RENDERER::m_mainCamera;
    Log();
    for (CAMERATYPE type : {CAMERATYPE_OSM, CAMERATYPE_SPOT, CAMERATYPE_ORTHOGONAL, CAMERATYPE_CUBE})
    {
        camera->SetCameraType(type);
        g_renderer->PLATFORMSetTransformation(RTM_PROJECTION, &MATRIX4::IDENTITY);
    }
    EXPECT_EQ(Calls("GXSetProjection"),
              (std::vector<std::string>{"GXSetProjection(ptr, 1)", "GXSetProjection(ptr, 0)",
                                        "GXSetProjection(ptr, 1)", "GXSetProjection(ptr, 0)"}));
    camera->SetCameraType(CAMERATYPE_PERSPECTIVE);

    MATRIX4 uv;
    uv.SetIdentity();
    uv.m_e[2][0] = 0.25f;
    uv.m_e[2][1] = 0.5f;
    g_renderer->ApplyTextureTransformations(uv, 2, GX_MTX2x4, GX_TG_TEX0, GX_TEXCOORD1);
    EXPECT_EQ(uv.m_e[0][3], 0.25f);
    EXPECT_EQ(uv.m_e[1][3], 0.5f);
    EXPECT_EQ(uv.m_e[2][0], 0.0f);
    EXPECT_EQ(uv.m_e[2][1], 0.0f);
    EXPECT_EQ(Calls("GXLoadTexMtxImm"), std::vector<std::string>{"GXLoadTexMtxImm(ptr, 36, 1)"});
    EXPECT_EQ(Calls("GXSetTexCoordGen2"), std::vector<std::string>{"GXSetTexCoordGen2(1, 1, 4, 36, 0, 125)"});
}

TEST_F(RendererWiiTest, PointSpritesAreSizedByTheirDistance)
{
    CAMERA* camera = RENDERER::m_mainCamera;
    camera->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    g_renderer->m_currentCamera = camera;
    RVPointSprite sprites[3] = {};
    const float sizes[3] = {-2.0f, 2.0f, 50.0f};
    for (int i = 0; i < 3; ++i)
    {
        sprites[i].m_position[2] = 10000.0f;
        sprites[i].m_size = sizes[i];
        sprites[i].m_texOffset = GX_TO_ONE;
    }
    Log();
    ASSERT_TRUE(g_renderer->PLATFORMRenderPointSpritesList(3, sprites));
    // 6 x 608 x 2 / 10000 = 0.73 -> 0; 6 x 608 x 50 / 10000 = 18.2 -> 18 (the estimate is within 0.2%).
    int expected = static_cast<int>(6.0f * RENDERER::m_screenTargetWidth * 50.0f / 10000.0f);
    EXPECT_EQ(Calls("GXSetPointSize"),
              (std::vector<std::string>{"GXSetPointSize(0, 5)", "GXSetPointSize(0, 5)",
                                        "GXSetPointSize(" + std::to_string(expected) + ", 5)"}));
    sprites[0].m_position[2] = 1.0f;
    HostGXClearCallLog();
    g_renderer->PLATFORMRenderPointSpritesList(1, sprites);
    EXPECT_EQ(Calls("GXSetPointSize"), std::vector<std::string>{"GXSetPointSize(255, 5)"});
    GXFlush(); // the GPU reads the sprites when it runs: while they are here
    g_renderer->m_currentCamera = nullptr;
    EXPECT_FALSE(g_renderer->PLATFORMRenderPointSpritesList(1, sprites)) << "no camera";
}

TEST_F(RendererWiiTest, LightPassesSetUpTheColourChannel)
{
    Log();
    g_renderer->SetCurrentMaterialColor(GXColor{10, 20, 30, 40});
    g_renderer->SetCurrentAmbientColor(GXColor{128, 255, 255, 255});
    // First pass: the scene ambient (255, 128, 0) scales the material's ambient; vertex colours as material.
    EXPECT_EQ(g_renderer->SetUpLights(0x3, 0, 0xFF8000, 0, false, true), 0u) << "no active light to leave";
    EXPECT_EQ(Calls("GXSetChanAmbColor"), std::vector<std::string>{"GXSetChanAmbColor(4, 128, 128, 0, 255)"});
    EXPECT_EQ(Calls("GXSetChanCtrl"), (std::vector<std::string>{"GXSetChanCtrl(0, 1, 0, 1, 0, 2, 1)",
                                                                "GXSetChanCtrl(2, 0, 0, 1, 0, 0, 2)"}));
    EXPECT_TRUE(Calls("GXSetChanMatColor").empty());

    // An additive pass: no ambient, weighted-add blending, the material colour from the register.
    g_renderer->PLATFORMSetAlphaBlending(TGAB_DISABLED);
    HostGXClearCallLog();
    g_renderer->SetUpLights(0x1, 0, 0xFFFFFF, 1, false, false);
    EXPECT_EQ(Calls("GXSetBlendMode"), std::vector<std::string>{"GXSetBlendMode(1, 4, 1, 0)"});
    EXPECT_EQ(Calls("GXSetChanAmbColor"), std::vector<std::string>{"GXSetChanAmbColor(4, 0, 0, 0, 0)"});
    EXPECT_EQ(Calls("GXSetChanMatColor"), std::vector<std::string>{"GXSetChanMatColor(4, 10, 20, 30, 40)"});
    EXPECT_EQ(Calls("GXSetChanCtrl").at(0), "GXSetChanCtrl(0, 1, 0, 0, 0, 2, 1)");

    // Unlit: white ambient, the channel off.
    HostGXClearCallLog();
    g_renderer->DisableLights(true);
    EXPECT_EQ(Calls("GXSetChanAmbColor"),
              std::vector<std::string>{"GXSetChanAmbColor(4, 255, 255, 255, 255)"});
    EXPECT_EQ(Calls("GXSetChanCtrl"), std::vector<std::string>{"GXSetChanCtrl(4, 0, 0, 1, 0, 0, 2)"});
    EXPECT_EQ(g_renderer->GetActiveLight(LT_DIRECTIONAL), nullptr);
}

TEST_F(RendererWiiTest, TheShadowRampHoldsItsColumnAsAlphaAndItsRowAsIntensity)
{
    ASSERT_NE(g_RampTex16Obj.m_image, nullptr);
    EXPECT_EQ(g_RampTex16Obj.m_width, 256);
    EXPECT_EQ(g_RampTex16Obj.m_height, 256);
    EXPECT_EQ(g_RampTex16Obj.m_format, static_cast<uint32_t>(GX_TF_IA8));
    EXPECT_EQ(g_RampTex16Obj.m_wrapS, GX_CLAMP);
    EXPECT_EQ(g_RampTex16Obj.m_wrapT, GX_REPEAT);
    const uint8_t* texels = static_cast<const uint8_t*>(g_RampTex16Obj.m_image);
    // 4 x 4 tiles of 32 bytes, 64 to a row of tiles; texels row by row inside a tile, alpha then intensity.
    struct TEXEL
    {
        int x, y;
    };
    for (TEXEL t : {TEXEL{3, 1}, TEXEL{0, 0}, TEXEL{255, 255}, TEXEL{6, 9}})
    {
        size_t at = ((t.y / 4) * 64 + t.x / 4) * 32 + ((t.y % 4) * 4 + t.x % 4) * 2;
        EXPECT_EQ(texels[at], t.x) << t.x << "," << t.y;
        EXPECT_EQ(texels[at + 1], t.y) << t.x << "," << t.y;
    }
}
