// The renderer's GX half: the video mode from the console settings, the device, the clear, the five-slot
// frame queue that the draw-done breakpoint and the retraces drive, the render-state cache, transformations,
// vertex formats and buffers, and the draw calls.
#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/Log.h"
#include "materials/Texture.h"
#include "os/OS.h"
#include "render/RenderToTexturer.h"
#include "render/RenderVertexBuffer.h"
#include "render/Renderer.h"
#include "sc/SC.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "tpl/TPL.h"
#include "vi/VI.h"

// Turns the renderer's calls into GX and VI work: it picks the video mode, allocates two display
// buffers and the command FIFO, and then draws, copies and shows frames. A pass clears its target,
// loads matrices and states, binds buffers and runs display lists; PLATFORMPresentBackBuffer then
// queues the frame. A GPU breakpoint holds a frame's copy until its display buffer is off screen,
// and the retrace callbacks flip the buffers and release it. The queue is shared with those
// interrupt callbacks, so the main thread changes it with interrupts off. Cached states spare GX
// calls, and _ResetStates must follow direct changes to them.
HEAP* RENDERER::s_pRENDERBUFFERSHeap = nullptr;
HEAP* RENDERER::s_pFACEVERTEXDATAHeap = nullptr;

// One bit for each distinct blend setup, indexed by mode. Modes 1 and 3 share bit 1 because
// s_blendModes gives both the same unblended row, so changing between them costs no GX call.
const uint32_t TGALPHABLENDINGMASKS[TGAB_COUNT] = {0, 1, 2, 1, 4, 8, 0x10};

namespace
{
constexpr uint32_t FIFO_SIZE = 0x200000;
constexpr unsigned long GPU_ALIGNMENT = 32;
constexpr uint16_t FB_WIDTH = 640;
constexpr uint16_t EFB_HEIGHT = 456;
constexpr unsigned long TV_PAL = 1;
constexpr unsigned long TV_EURGB60 = 5;
// 608 x 456 is exactly 4:3. 832 x 456 is a little wider than 16:9, which UpdateScreenTargetSize
// evens out through the pixel aspect. Both are coordinate ranges; the frame buffer stays 640 wide.
constexpr uint16_t DISPLAY_WIDTH_WIDE = 832;
constexpr uint16_t DISPLAY_WIDTH_NARROW = 608;
constexpr uint16_t DISPLAY_HEIGHT = 456;

// The presentation queue: frames between their presentation and their display.
struct QItem_
{
    // The FIFO position just ahead of the frame's copy command, where the breakpoint stops the
    // GPU.
    void* m_writePointer;
    // The display buffer that this copy will fill.
    void* m_xfb;
};

struct RENDERQUEUE
{
    // One past the last slot, so it can't be mistaken for a real index.
    static constexpr uint16_t EMPTY = RENDERER::FRAME_QUEUE_SIZE;
    QItem_ m_items[RENDERER::FRAME_QUEUE_SIZE] = {};
    uint16_t m_top = EMPTY;
    uint16_t m_bottom = 0;

    // Top is the newest frame and bottom the oldest, both counted in. When the ring has wrapped,
    // the slot count is added: with five slots, top 1 and bottom 4 give 1 + 5 - 4 + 1 = 3, the
    // slots 4, 0 and 1.
    int Length() const
    {
        if (m_top == EMPTY)
            return 0;
        if (m_top >= m_bottom)
            return m_top - m_bottom + 1;
        return m_top + RENDERER::FRAME_QUEUE_SIZE - m_bottom + 1;
    }
    void Push(const QItem_& item)
    {
        // An empty ring starts again at slot 0, since Pop marks emptiness in m_top alone and
        // leaves m_bottom where it was.
        if (m_top == EMPTY)
        {
            m_top = 0;
            m_bottom = 0;
        }
        else
        {
            m_top = static_cast<uint16_t>((m_top + 1) % RENDERER::FRAME_QUEUE_SIZE);
            if (m_top == m_bottom)
                LOG::e("queue overflow");
        }
        m_items[m_top] = item;
    }
    // Takes the front frame out; false when there was none.
    bool Pop()
    {
        if (m_top == EMPTY)
        {
            LOG::e("render queue underflow");
            return false;
        }
        // Equal indices mean one frame is left, so taking it must set EMPTY; moving m_bottom on
        // would look like a full ring instead.
        if (m_bottom == m_top)
            m_top = EMPTY;
        else
            m_bottom = static_cast<uint16_t>((m_bottom + 1) % RENDERER::FRAME_QUEUE_SIZE);
        return true;
    }
    // Holds a frame just while the queue isn't empty, so callers test Length first.
    const QItem_& Front() const { return m_items[m_bottom]; }
};

RENDERQUEUE RenderQ;
// dispXFB is the buffer on screen and copyXFB the one the next frame goes to. They start out
// different, so the first frame needn't wait.
void* dispXFB = nullptr;
void* copyXFB = nullptr;
// Read by the main thread outside the interrupt lock when it presents.
std::atomic<bool> BPSet{false};
// Set when the GPU stands at a breakpoint whose frame would overwrite the buffer on screen. BPGo
// says a retrace has since taken its turn; VIPostCallback needs both to release the frame.
bool BPWait = false;
bool BPGo = false;
// Frames whose drawing has reached the breakpoint and that no retrace has used up yet.
uint32_t uDoneCount = 0;

struct BLENDMODE
{
    GXBlendMode m_mode;
    GXBlendFactor m_source;
    GXBlendFactor m_destination;
};

// Indexed by TGALPHABLENDING, like the masks above; rows that share a mask have to stay identical.
const BLENDMODE s_blendModes[TGAB_COUNT] = {
    {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},
    {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
    {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},
    {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO},
    {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},
};

// Creates the heap on first use, so allocation and release both go through here to reach the same
// one.
HEAP* RenderBuffersHeap()
{
    if (!RENDERER::s_pRENDERBUFFERSHeap)
        RENDERER::s_pRENDERBUFFERSHeap = HEAPFACTORY::CreateHeap("GPU-MEM", "MEM1");
    return RENDERER::s_pRENDERBUFFERSHeap;
}

void* OtherXfb(void* xfb)
{
    // A buffer other than the first gives the first, so repeated calls alternate between the two.
    // Without a renderer there is none to give.
    return g_renderer && xfb == g_renderer->m_xfb[0] ? g_renderer->m_xfb[1]
           : g_renderer                              ? g_renderer->m_xfb[0]
                                                     : nullptr;
}

bool IsPerspective(CAMERATYPE type)
{
    // The other camera types are loaded as orthographic by PLATFORMSetTransformation.
    return type == CAMERATYPE_PERSPECTIVE || type == CAMERATYPE_PSM || type == CAMERATYPE_SPOT ||
           type == CAMERATYPE_CUBE;
}

// MATRIX4 rows 0 to 2 as the 3 x 4 matrix GX takes.
void ToMtx(const MATRIX4& m, Mtx out)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            out[row][column] = m.m_e[row][column];
}

void SetFullFrameViewport()
{
    GXSetViewport(0.0f, 0.0f, FB_WIDTH, EFB_HEIGHT, 0.0f, 1.0f);
    GXSetZScaleOffset(1.0f, 0.0f);
    GXSetScissor(0, 0, FB_WIDTH, EFB_HEIGHT);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Device

KORVANERROR RENDERER::PLATFORMCreateDevice()
{
    VIInit();
    unsigned long tvFormat = VIGetTvFormat();
    uint32_t dtv = VIGetDTVStatus();
    uint8_t progressive = SCGetProgressiveMode();
    uint32_t scan = VIGetScanMode();
    // Has to be known before the mode is set, since both mode methods choose the picture width
    // from it.
    m_displayIsWidescreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    // Progressive output needs all three: the current scan mode, the console setting and the
    // display status. Otherwise the picture is interlaced.
    if (scan == VI_PROGRESSIVE && progressive == SC_PROGRESSIVE_ON && dtv == 1)
        SetProgressiveMode(tvFormat);
    else
        SetInterlaceMode(tvFormat);

    // The width is rounded up to a multiple of 16, with 2 bytes a pixel. 640 is already a
    // multiple, so 456 lines take 640 * 456 * 2 = 583680 bytes and 542 lines take 693760.
    m_frameBufferSize =
        static_cast<uint32_t>((m_renderMode->fbWidth + 15) & ~15) * m_renderMode->xfbHeight * 2;
    RenderBuffersHeap();
    if (!s_pFACEVERTEXDATAHeap)
        s_pFACEVERTEXDATAHeap = HEAPFACTORY::CreateHeap("FACE-VERTEX", "MEM2");
    for (void*& xfb : m_xfb)
        if (!xfb)
            xfb = RenderBuffersHeap()->Align(GPU_ALIGNMENT, m_frameBufferSize, __FILE__, __LINE__);
    if (!m_fifo)
        m_fifo = RenderBuffersHeap()->Align(GPU_ALIGNMENT, FIFO_SIZE, __FILE__, __LINE__);
    // GX calls write into the FIFO, so it must be allocated and handed over before any of the
    // setup below.
    GXInit(m_fifo, FIFO_SIZE);
    CreateShadowMapRampTex16();

    GXSetViewport(0.0f, 0.0f, m_renderMode->fbWidth, m_renderMode->efbHeight, 0.0f, 1.0f);
    GXSetZScaleOffset(1.0f, 0.0f);
    GXSetScissor(0, 0, m_renderMode->fbWidth, m_renderMode->efbHeight);
    // Stretches the 456 drawn lines to the display buffer's height, 542 in the PAL interlaced
    // mode. GX answers with the number of lines it really produces, and the copy's destination
    // takes that number.
    uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(m_renderMode->efbHeight, m_renderMode->xfbHeight));
    GXSetDispCopySrc(0, 0, m_renderMode->fbWidth, m_renderMode->efbHeight);
    GXSetDispCopyDst(m_renderMode->fbWidth, static_cast<uint16_t>(lines));
    GXSetCopyFilter(m_renderMode->aa, m_renderMode->sample_pattern, GX_TRUE, m_renderMode->vfilter);
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetClipMode(GX_CLIP_ENABLE);
    GXSetDither(GX_FALSE);
    GXSetDstAlpha(GX_FALSE, 0);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetMisc(GX_MT_XF_FLUSH, 8);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, GX_MAX_Z24);

    // Puts a defined picture in the first buffer and clears the frame buffer, before video is
    // pointed at it. The screen stays black until the first frame is presented.
    GXCopyDisp(m_xfb[0], GX_TRUE);
    GXFlush();
    VISetBlack(true);
    m_videoBlack = true;
    VIConfigure(m_renderMode);
    VISetNextFrameBuffer(m_xfb[0]);
    VIFlush();
    VIWaitForRetrace();
    VISetPreRetraceCallback(VIPreCallback);
    VISetPostRetraceCallback(VIPostCallback);
    if (m_renderMode->viTVmode & 1)
        VIWaitForRetrace();

    // The queue state starts afresh and has to match what video shows now: buffer 0 on screen,
    // buffer 1 next to fill.
    RenderQ = RENDERQUEUE();
    BPSet = false;
    BPWait = BPGo = false;
    uDoneCount = 0;
    dispXFB = m_xfb[0];
    copyXFB = m_xfb[1];
    GXSetBreakPtCallback(BPCallback);

    // The display size and the wide flag are inputs of UpdateScreenTargetSize, so they are set
    // first.
    m_screenDisplayWidth = m_displayIsWidescreen ? DISPLAY_WIDTH_WIDE : DISPLAY_WIDTH_NARROW;
    m_screenDisplayHeight = DISPLAY_HEIGHT;
    UpdateScreenTargetSize(false);
    return 0;
}

// Selects one of GX's own mode structures and changes it in place, so other users of that global
// see the new sizes too. The PAL branch uses 542 lines, the others 456.
void RENDERER::SetInterlaceMode(unsigned long tvFormat)
{
    uint16_t xfbHeight = EFB_HEIGHT;
    if (tvFormat == TV_PAL)
    {
        m_renderMode = SCGetEuRgb60Mode() == 1 ? &GXEurgb60Hz480Int : &GXPal528IntDf;
        xfbHeight = 542;
    }
    else if (tvFormat == TV_EURGB60)
        m_renderMode = &GXEurgb60Hz480IntDf;
    else
        m_renderMode = &GXNtsc480IntDf;
    bool pal = xfbHeight == 542;
    m_renderMode->fbWidth = FB_WIDTH;
    m_renderMode->efbHeight = EFB_HEIGHT;
    m_renderMode->xfbHeight = xfbHeight;
    m_renderMode->viWidth = pal ? (m_displayIsWidescreen ? 682 : 666) : (m_displayIsWidescreen ? 686 : 670);
    m_renderMode->viHeight = xfbHeight;
    // Centres the picture in the 720-wide line: (720 - 686) / 2 = 17 for wide NTSC, (720 - 666) /
    // 2 = 27 for narrow PAL.
    m_renderMode->viXOrigin = static_cast<uint16_t>((720 - m_renderMode->viWidth) / 2);
    m_renderMode->viYOrigin = pal ? (574 - 542) / 2 + 1 : (480 - 456) / 2;
}

// The display buffer is as high as the frame buffer here, so the copy doesn't stretch. Width and
// origin follow the same rule as the 456-line interlaced case.
void RENDERER::SetProgressiveMode(unsigned long tvFormat)
{
    m_renderMode = tvFormat == TV_PAL || tvFormat == TV_EURGB60 ? &GXEurgb60Hz480Prog : &GXNtsc480Prog;
    m_renderMode->fbWidth = FB_WIDTH;
    m_renderMode->efbHeight = EFB_HEIGHT;
    m_renderMode->xfbHeight = EFB_HEIGHT;
    m_renderMode->viWidth = m_displayIsWidescreen ? 686 : 670;
    m_renderMode->viHeight = EFB_HEIGHT;
    m_renderMode->viXOrigin = static_cast<uint16_t>((720 - m_renderMode->viWidth) / 2);
    m_renderMode->viYOrigin = (480 - 456) / 2;
}

void RENDERER::PLATFORMDestroyDevice()
{
    // The callbacks go together with interrupts off, so none can run with another already gone and
    // touch the queue while it is torn down.
    bool enabled = OSDisableInterrupts();
    VISetPreRetraceCallback(nullptr);
    VISetPostRetraceCallback(nullptr);
    GXSetBreakPtCallback(nullptr);
    OSRestoreInterrupts(enabled);
    // A frame held at the breakpoint still has its copy to do: let the GPU finish before its buffers go.
    GXDisableBreakPt();
    GXFlush();
    RenderQ = RENDERQUEUE();
    BPSet = false;
    BPWait = BPGo = false;
    uDoneCount = 0;
    // Video is taken off the display buffers before they are freed.
    VISetNextFrameBuffer(nullptr);
    VIFlush();
    for (void*& xfb : m_xfb)
    {
        if (xfb)
            RenderBuffersHeap()->Deallocate(xfb);
        // A null pointer makes the next PLATFORMCreateDevice allocate again; the heaps themselves
        // are kept for it.
        xfb = nullptr;
    }
    if (m_fifo)
        RenderBuffersHeap()->Deallocate(m_fifo);
    m_fifo = nullptr;
    dispXFB = copyXFB = nullptr;
}

// Acts once after the device is created. VISetBlack takes hold at a later VIFlush, such as the one
// in VIPreCallback's flip.
void RENDERER::DisableVIBLack()
{
    if (!m_videoBlack)
        return;
    VISetBlack(false);
    m_videoBlack = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Targets and the clear

bool RENDERER::PLATFORMStartBackBufferRendering()
{
    RGBCOLOR background = GetBackgroundColor();
    CAMERA* camera = GetCurrentCamera();
    // The clear quad is drawn at this depth, so that clearing depth writes the far plane. The
    // fallback of 1 matches the far plane EnableClearMode uses without a camera.
    float far = camera ? camera->GetFarClipping() : 1.0f;
    bool clearColour = m_currentPass && m_currentPass->GetEraseOnStart();
    bool clearDepth = m_currentPass && m_currentPass->GetEraseZBuffer();
    float left = (m_screenDisplayWidth - m_screenTargetWidth) / 2.0f;
    float top = (m_screenDisplayHeight - m_screenTargetHeight) / 2.0f;
    ClearScreen(GXColor{background.r, background.g, background.b, 255}, far, clearColour, clearDepth, left,
                top, left + m_screenTargetWidth, top + m_screenTargetHeight);
    // Ends the clear's state; it does nothing if neither colour nor depth was to be cleared.
    DisableClearMode();
    // Set here as well because a pass that clears nothing hasn't gone through EnableClearMode.
    SetFullFrameViewport();
    return true;
}

void RENDERER::PLATFORMEndBackBufferRendering()
{
    _ResetStates();
}

bool RENDERER::PLATFORMStartTextureRendering(RENDERTOTEXTUREMASTER* target)
{
    TEXTUREMASTER* texture = target ? target->GetTextureMaster() : nullptr;
    if (!texture)
    {
        LOG::e("%s> could not get texture master for rtt:%s", "PLATFORMStartTextureRendering",
               target ? target->GetName().S() : "");
        return false;
    }
    RGBCOLOR background = GetBackgroundColor();
    CAMERA* camera = GetCurrentCamera();
    float far = camera ? camera->GetFarClipping() : 1.0f;
    bool clearColour = m_currentPass && m_currentPass->GetEraseOnStart();
    bool clearDepth = m_currentPass && m_currentPass->GetEraseZBuffer();
    // The quad's corners are in display units, which the full-frame viewport stretches over the frame buffer:
    // the texture's pixels in those units, so that the clear covers the target and nothing beside it.
    const float right = texture->GetWidth() * m_screenDisplayWidth / static_cast<float>(FB_WIDTH);
    const float bottom = texture->GetHeight() * m_screenDisplayHeight / static_cast<float>(EFB_HEIGHT);
    ClearScreen(GXColor{background.r, background.g, background.b, 255}, far, clearColour, clearDepth, 0.0f, 0.0f,
                right, bottom);
    DisableClearMode();
    // Comes after the clear, whose full-frame viewport would otherwise replace one set up for the
    // texture.
    texture->StartRenderToTexture(false);
    return true;
}

void RENDERER::PLATFORMEndTextureRendering(RENDERTOTEXTUREMASTER* target)
{
    TEXTUREMASTER* texture = target ? target->GetTextureMaster() : nullptr;
    if (!texture)
    {
        LOG::e("%s> could not get texture master for rtt:%s", "PLATFORMEndTextureRendering",
               target ? target->GetName().S() : "");
        return;
    }
    texture->EndRenderToTexture();
    _ResetStates();
}

bool RENDERER::PLATFORMStartCubeTextureRendering(RENDERTOTEXTUREMASTER*, int)
{
    return true;
}

void RENDERER::PLATFORMEndCubeTextureRendering(RENDERTOTEXTUREMASTER*, int)
{
    _ResetStates();
}

void RENDERER::ClearScreen(GXColor colour, float z, bool clearColour, bool clearDepth, float left, float top,
                           float right, float bottom)
{
    // With nothing to clear it returns before touching any state.
    if (!clearColour && !clearDepth)
        return;
    EnableClearMode();
    GXSetChanMatColor(GX_COLOR0A0, colour);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    // Must follow EnableClearMode, which makes the depth test pass everywhere. With depth cleared
    // alone, colour and alpha writes go off and the quad leaves the picture untouched.
    PLATFORMSetZWrite(clearDepth);
    GXSetColorUpdate(clearColour ? GX_TRUE : GX_FALSE);
    GXSetAlphaUpdate(clearColour ? GX_TRUE : GX_FALSE);
    // The quad lies right on the far plane, where rounding could get it clipped away.
    GXSetClipMode(GX_CLIP_DISABLE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(left, top, z);
    GXPosition3f32(right, top, z);
    GXPosition3f32(right, bottom, z);
    GXPosition3f32(left, bottom, z);
    GXEnd();
    GXSetClipMode(GX_CLIP_ENABLE);
}

// Sets up flat drawing in display units, with the origin at the top left and y downwards. The
// colour comes from the material register, unlit and untextured. A second call before
// DisableClearMode does nothing.
void RENDERER::EnableClearMode()
{
    if (m_clearMode)
        return;
    m_clearMode = true;
    SetFullFrameViewport();
    CAMERA* camera = GetCurrentCamera();
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, m_screenDisplayHeight, 0.0f, m_screenDisplayWidth, 0.0f,
               camera ? camera->GetFarClipping() : 1.0f);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
    PLATFORMSetTransformation(RTM_VIEW, &MATRIX4::IDENTITY);
    PLATFORMSetTransformation(RTM_PROJECTION, &MATRIX4::IDENTITY);
    // Loads GX_PNMTX0 and the normal matrix from the identities just set; the display matrix goes
    // into the same slot afterwards and would be lost the other way round.
    ApplyTransformationMatrix();
    // The quad is given in display coordinates in front of the camera: its position matrix only turns depth
    // into GX's eye space (looking along -z), without the x mirror of the scene's matrices, which would put
    // it outside the picture.
    Mtx display = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}};
    GXLoadPosMtxImm(display, GX_PNMTX0);
    // Replaces the identity projection loaded above. Its far plane is the z that ClearScreen's
    // callers pass, both taken from the current camera.
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    PLATFORMSetZTest(false);
    GXSetCullMode(GX_CULL_NONE);
    ResetBuffersSelection();
    // Zeroes the blend cache, so that the replace mode asked for next is sent to GX whatever was
    // set before. It also forgets the vertex format, so the next buffer bound clears the
    // descriptors written below.
    _ResetStates();
    // The quad replaces what the target holds, whatever blending the last draw left (a light's additive pass
    // leaves its weighted add, under which the quad would leave the old picture in place).
    PLATFORMSetAlphaBlending(TGAB_REPLACE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
}

// Turns colour and alpha writes back on. Depth test and depth write keep the clear's values and
// the projection becomes the identity, so drawing afterwards needs its own set.
void RENDERER::DisableClearMode()
{
    if (!m_clearMode)
        return;
    m_clearMode = false;
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    PLATFORMSetTransformation(RTM_PROJECTION, &MATRIX4::IDENTITY);
}

// ---------------------------------------------------------------------------------------------------------------
// Presentation

int RENDERER::GetFrameQueueLength()
{
    return RenderQ.Length();
}

void RENDERER::PLATFORMPresentBackBuffer()
{
    ++m_framesPresented;
    // The copy below also clears the frame buffer, and GX clears just what may be written, so
    // depth, colour and alpha writes must be on by then.
    PLATFORMSetZTest(true);
    PLATFORMSetZWrite(true);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    if (m_videoBlack)
    {
        VISetBlack(false);
        m_videoBlack = false;
    }
    void* readPointer = nullptr;
    void* writePointer = nullptr;
    // Read before the copy command is written, so the breakpoint falls after the frame's drawing
    // and ahead of its copy.
    GXGetFifoPtrs(GXGetCPUFifo(), &readPointer, &writePointer);

    bool enabled = OSDisableInterrupts();
    // Pushed before BPSet is tested: with a breakpoint pending, the callback will find this frame
    // and move on to it; with none, the test below arms it.
    RenderQ.Push(QItem_{writePointer, copyXFB});
    OSRestoreInterrupts(enabled);
    if (!BPSet)
    {
        // Raised before the breakpoint is enabled, as the callback can fire at once and lower it.
        // Set afterwards, it would stay true with no breakpoint left.
        BPSet = true;
        GXEnableBreakPt(writePointer);
    }
    GXCopyDisp(copyXFB, GX_TRUE);
    GXFlush();
    // The next frame goes to the other buffer, so the two take turns.
    copyXFB = OtherXfb(copyXFB);

    // Waits for the GPU while two frames are queued. The wait lets the retraces run, which flip the display
    // and release the frame held at the breakpoint.
    enabled = OSDisableInterrupts();
    while (RenderQ.Length() > 1)
    {
        OSRestoreInterrupts(enabled);
        VIWaitForRetrace();
        enabled = OSDisableInterrupts();
    }
    OSRestoreInterrupts(enabled);
}

void RENDERER::BPCallback()
{
    if (RenderQ.Length() == 0)
    {
        LOG::e("render queue queue_top: queue empty");
        return;
    }
    ++uDoneCount;
    // Frame 1 goes to buffer 1 while buffer 0 is on screen, so its copy may run. If frame 2, bound
    // for buffer 0, gets here before a retrace, it must wait for the flip or the picture would
    // change while shown.
    if (RenderQ.Front().m_xfb == dispXFB)
        BPWait = true;
    else
        SetNextBreakPt();
}

// Takes out the frame whose copy may now run. With no other queued the breakpoint goes off, and
// the next presentation arms it again; otherwise it moves to the next frame's position, which also
// lets the GPU go on.
void RENDERER::SetNextBreakPt()
{
    RenderQ.Pop();
    if (RenderQ.Length() == 0)
    {
        GXDisableBreakPt();
        BPSet = false;
    }
    else
        GXEnableBreakPt(RenderQ.Front().m_writePointer);
}

void RENDERER::VIPreCallback(unsigned long)
{
    // No frame has been finished since the last flip, so the same buffer stays on screen.
    if (uDoneCount == 0)
        return;
    --uDoneCount;
    // While the suspend count is 1 or more the picture stands still, yet the count goes down and
    // BPGo is set. A held frame is still released, and the wait in PLATFORMPresentBackBuffer can
    // end.
    if (!g_renderer || g_renderer->m_suspendCount < 1)
    {
        dispXFB = OtherXfb(dispXFB);
        VISetNextFrameBuffer(dispXFB);
        VIFlush();
    }
    BPGo = true;
}

// Releases the held frame after the retrace, when the flip asked for in VIPreCallback has taken
// the old buffer off screen and the copy may overwrite it.
void RENDERER::VIPostCallback(unsigned long)
{
    if (BPWait && BPGo)
    {
        BPWait = false;
        BPGo = false;
        SetNextBreakPt();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Render states

void RENDERER::PLATFORMSetZTest(bool on)
{
    // Switching the test off keeps the compare unit on with a function that passes everything,
    // since GX writes no depth once the unit is disabled.
    m_zCompare = on ? GX_LESS : GX_ALWAYS;
    GXSetZMode(GX_TRUE, m_zCompare, m_zWrite ? GX_TRUE : GX_FALSE);
}

void RENDERER::PLATFORMSetZWrite(bool on)
{
    m_zWrite = on;
    GXSetZMode(GX_TRUE, m_zCompare, on ? GX_TRUE : GX_FALSE);
}

void RENDERER::PLATFORMSetCulling(SHADERCULLING culling)
{
    // GX counts triangles that are clockwise on screen as front faces. That is judged after
    // ApplyTransformationMatrix has mirrored x, which turns the winding round.
    switch (culling)
    {
    case SC_NONE:
        GXSetCullMode(GX_CULL_NONE);
        break;
    case SC_CLOCK:
        GXSetCullMode(GX_CULL_FRONT);
        break;
    case SC_COUNTERCLOCK:
        GXSetCullMode(GX_CULL_BACK);
        break;
    }
}

void RENDERER::PLATFORMSetAlphaTest(int reference)
{
    // A reference of 0 passes every pixel, so depth can be compared before texturing, which saves
    // work on hidden pixels.
    if (reference == 0)
    {
        if (!m_zCompareBeforeTexture)
        {
            GXSetZCompLoc(GX_TRUE);
            m_zCompareBeforeTexture = true;
        }
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 255);
        return;
    }
    // With a real test, depth must wait for the texture's alpha, or pixels that are then rejected
    // would still write depth. At reference 128, alpha 127 is dropped and 128 is drawn.
    if (m_zCompareBeforeTexture)
    {
        GXSetZCompLoc(GX_FALSE);
        m_zCompareBeforeTexture = false;
    }
    GXSetAlphaCompare(GX_GEQUAL, static_cast<uint8_t>(reference & 0xFF), GX_AOP_AND, GX_ALWAYS, 255);
}

void RENDERER::PLATFORMSetAlphaBlending(TGALPHABLENDING mode)
{
    if (mode <= TGAB_INVALID || mode >= TGAB_COUNT)
        return;
    uint32_t mask = TGALPHABLENDINGMASKS[mode];
    // The mode is already loaded when its bit is in the cached mask. After _ResetStates the mask
    // is 0 and matches nothing, so the next valid mode goes to GX.
    if ((mask & m_blendMask) != 0)
        return;
    const BLENDMODE& blend = s_blendModes[mode];
    GXSetBlendMode(blend.m_mode, blend.m_source, blend.m_destination, GX_LO_CLEAR);
    m_blendMask = mask;
}

void RENDERER::PLAFTORMUpdateFogValues()
{
    CAMERA* camera = GetCurrentCamera();
    if (m_fogEnabled && camera)
    {
        // GX works out eye distance from the depth value, so near and far must be those of the
        // projection in use; call this again after the camera or its clipping changes.
        GXSetFog(GX_FOG_PERSP_LIN, m_fogStart, m_fogEnd, camera->GetNearClipping(), camera->GetFarClipping(),
                 m_fogColorOverride ? m_overrideFogColor : m_fogColor);
        GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
    }
    else
        GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, m_fogColorOverride ? m_overrideFogColor : m_fogColor);
}

// Forgets what GX was last given, so the next buffer, format and blend mode are sent in full. The
// vertex and texture caches are dropped too, as their memory may have been rewritten since.
void RENDERER::_ResetStates()
{
    m_gxVertexFormat = RVFNullVertex;
    m_gxDescriptorMode = false;
    m_currentVertexBuffer = SAFEID::NOTVALID;
    m_currentFaceBuffer = SAFEID::NOTVALID;
    m_blendMask = 0;
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

// ---------------------------------------------------------------------------------------------------------------
// Transformations

void RENDERER::PLATFORMSetTransformation(RENDERTRANSFORMATIONMATRIX which, const MATRIX4* matrix)
{
    if (!matrix)
        return;
    switch (which)
    {
    case RTM_WORLD:
        // GX wants translation in column 3, so the world matrix is turned round here. The view
        // matrix is stored as it comes and must already have that layout. Both reach GX through
        // ApplyTransformationMatrix.
        m_worldTransposed = matrix->GetTranspose();
        break;
    case RTM_VIEW:
        m_view = *matrix;
        break;
    case RTM_PROJECTION:
    {
        CAMERA* camera = GetCurrentCamera();
        // Unlike world and view, the projection goes to GX at once. Its type comes from the
        // current camera, so that camera has to be set first; with none, perspective is assumed.
        bool perspective = !camera || IsPerspective(camera->GetCameraType());
        GXSetProjection(matrix->m_e, perspective ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
        break;
    }
    default:
        break;
    }
}

void RENDERER::GetWorldMatrix(Mtx out) const
{
    ToMtx(m_worldTransposed, out);
}

void RENDERER::GetViewMatrix(Mtx out) const
{
    ToMtx(m_view, out);
}

void RENDERER::ApplyTransformationMatrix()
{
    Mtx view, world;
    ToMtx(m_view, view);
    ToMtx(m_worldTransposed, world);
    PSMTXConcat(view, world, m_positionMatrix);
    // Negating the first row mirrors x in eye space. The normal matrix is derived after this, so
    // that lighting sees the same mirrored space.
    for (float& element : m_positionMatrix[0])
        element = -element;
    GXLoadPosMtxImm(m_positionMatrix, GX_PNMTX0);
    PSMTXInvXpose(m_positionMatrix, m_normalMatrix);
    GXLoadNrmMtxImm(m_normalMatrix, GX_PNMTX0);
}

void RENDERER::ApplyTextureTransformations(MATRIX4& matrix, unsigned int index, GXTexMtxType type,
                                           GXTexGenSrc source, GXTexCoordID coordinate)
{
    // Each texture matrix fills three rows of GX matrix memory, so index 2 starts at GX_TEXMTX0 +
    // 6.
    uint32_t id = GX_TEXMTX0 + 3 * index;
    if (type == GX_MTX2x4)
    {
        // A 2D transform carries its offset in row 2, while GX reads it from column 3. The
        // caller's matrix is changed in place, so passing the same one twice would move zeros and
        // lose the offset.
        matrix.m_e[0][3] = matrix.m_e[2][0];
        matrix.m_e[1][3] = matrix.m_e[2][1];
        matrix.m_e[2][0] = 0.0f;
        matrix.m_e[2][1] = 0.0f;
    }
    Mtx loaded;
    ToMtx(matrix, loaded);
    GXLoadTexMtxImm(loaded, id, type);
    // The cast works because GX gives its 2x4 and 3x4 kinds the same values in both enums.
    GXSetTexCoordGen2(coordinate, static_cast<GXTexGenType>(type), source, id, GX_FALSE, GX_PTIDENTITY);
}

void RENDERER::ApplyTextureTransformationsAsUnit(GXTexMtxType, GXTexGenSrc source, GXTexCoordID coordinate)
{
    // Passes the coordinates through GX's built-in identity matrix, so no matrix has to be loaded.
    GXSetTexCoordGen2(coordinate, GX_TG_MTX2x4, source, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}

// ---------------------------------------------------------------------------------------------------------------
// Vertex formats and buffers

void RENDERER::SetInternalVertexFormat(bool withDescriptors)
{
    // Both the format and the descriptor mode must match, since either change leaves other
    // descriptors in GX.
    if (m_requestedVertexFormat == m_gxVertexFormat && withDescriptors == m_gxDescriptorMode)
        return;
    m_gxVertexFormat = m_requestedVertexFormat;
    m_gxDescriptorMode = withDescriptors;
    GXClearVtxDesc();
    const RVDIGESTEDATTRIBUTE* const* list = GetDigestedRVFormat(m_requestedVertexFormat);
    // Without descriptors they stay cleared, for the buffer's own binding to fill in. The
    // attribute list ends with a null pointer.
    if (withDescriptors)
        for (const RVDIGESTEDATTRIBUTE* const* entry = list; *entry; ++entry)
            GXSetVtxDesc(static_cast<GXAttr>((*entry)->m_attribute), GX_DIRECT);
    for (const RVDIGESTEDATTRIBUTE* const* entry = list; *entry; ++entry)
        GXSetVtxAttrFmt(GX_VTXFMT0, static_cast<GXAttr>((*entry)->m_attribute),
                        static_cast<GXCompCnt>((*entry)->m_componentCount),
                        static_cast<GXCompType>((*entry)->m_componentType), 0);
}

bool RENDERER::PLATFORMSetVertexBuffer(const SAFEID& id, int)
{
    // Rebinding the current buffer is skipped; an invalid id doesn't count as current, so it is
    // looked up.
    if (id == m_currentVertexBuffer && id.Valid())
        return true;
    m_vertexBufferLock.Enter();
    RenderVertexBuffer* buffer = m_vertexBuffers[id];
    m_vertexBufferLock.Leave();
    if (!buffer)
        return false;
    m_requestedVertexFormat = buffer->m_format;
    SetInternalVertexFormat(false);
    if (!buffer->Bind(0))
        return false;
    // A console-data layout binds the arrays it holds, not those its format lists (a render primitive's
    // normals in a format without them): GX no longer holds the format's descriptors, so the next buffer
    // clears them even when its format is the same, or it would read an index of an attribute it does not
    // have.
    if (buffer->m_customLayout)
        m_gxVertexFormat = RVFNullVertex;
    m_currentVertexBuffer = id;
    return true;
}

bool RENDERER::PLATFORMSetShadowVertexBuffer(const SAFEID& id, int mask)
{
    m_vertexBufferLock.Enter();
    RenderVertexBuffer* buffer = m_vertexBuffers[id];
    m_vertexBufferLock.Leave();
    if (!buffer)
        return false;
    // Shadows need positions alone, so the buffer's own format is left aside. There is no shortcut
    // for the current id, because the mask can differ between calls.
    m_requestedVertexFormat = RVFPos;
    SetInternalVertexFormat(false);
    buffer->BindAttribute(GX_VA_POS, mask);
    m_currentVertexBuffer = id;
    return true;
}

bool RENDERER::PLATFORMSetFaceBuffer(const SAFEID& id, int argument)
{
    // The argument is part of the test, as it selects what a custom display list binds; other
    // buffers are bound with 0.
    if (id == m_currentFaceBuffer && id.Valid() && argument == m_currentFaceArgument)
        return true;
    m_currentFaceArgument = argument;
    m_faceBufferLock.Enter();
    RenderFaceBuffer* buffer = m_faceBuffers[id];
    m_faceBufferLock.Leave();
    if (!buffer)
        return false;
    buffer->Bind(buffer->m_customDisplayList ? static_cast<unsigned int>(argument) : 0);
    m_currentFaceBuffer = id;
    return true;
}

// Clears the selection whatever id is passed, so the next PLATFORMSetVertexBuffer binds in full
// even for the same id.
void RENDERER::PLATFORMUnSetVertexBuffer(const SAFEID&)
{
    m_currentVertexBuffer = SAFEID::NOTVALID;
}

void RENDERER::PLATFORMUnSetFaceBuffer(const SAFEID&)
{
    m_currentFaceBuffer = SAFEID::NOTVALID;
    m_currentFaceArgument = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

bool RENDERER::PLATFORMRenderIndexTriangleList(int, int, int, int)
{
    m_faceBufferLock.Enter();
    RenderFaceBuffer* buffer = m_faceBuffers[m_currentFaceBuffer];
    m_faceBufferLock.Leave();
    // The display list already holds the primitives and indices, so the four arguments aren't
    // needed. With no list nothing is drawn, and the result is still true.
    if (buffer && buffer->m_displayList)
        GXCallDisplayList(buffer->m_displayList, buffer->m_displayListSize);
    return true;
}

bool RENDERER::PLATFORMRenderIndexTriangleListByOffset(unsigned int byteOffset, unsigned int byteSize)
{
    m_faceBufferLock.Enter();
    RenderFaceBuffer* buffer = m_faceBuffers[m_currentFaceBuffer];
    m_faceBufferLock.Leave();
    // The size is compared with what remains after the offset, because a sum could wrap: in a
    // 96-byte list, 64 + 0xFFFFFFE0 comes to 32 and would pass. GX also wants the start and size
    // of a list to be multiples of 32.
    if (buffer && buffer->m_displayList && byteOffset <= buffer->m_displayListSize &&
        byteSize <= buffer->m_displayListSize - byteOffset)
        GXCallDisplayList(buffer->m_displayList + byteOffset, byteSize);
    return true;
}

bool RENDERER::PLATFORMRenderIndexTriangleListFM(void* vertices, unsigned short* indices, unsigned int vertexCount,
                                                 unsigned int triangleCount, unsigned int stride)
{
    // The stride must cover a whole RVNonLighted3D and fit the 8 bits GXSetArray takes. A call
    // that fails the test draws nothing but returns true.
    if (!vertices || !indices || triangleCount == 0 || stride < sizeof(RVNonLighted3D) || stride > 255)
        return true;
    _ResetStates();
    GXClearVtxDesc();
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    RVNonLighted3D* first = static_cast<RVNonLighted3D*>(vertices);
    // The three arrays point into the same interleaved vertices. GX reads them while drawing, so
    // the memory has to stay unchanged until the GPU is done with it.
    GXSetArray(GX_VA_POS, &first->m_position, static_cast<uint8_t>(stride));
    GXSetArray(GX_VA_CLR0, &first->m_diffuse, static_cast<uint8_t>(stride));
    GXSetArray(GX_VA_TEX0, &first->u, static_cast<uint8_t>(stride));
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    // GX expects exactly this many vertices before GXEnd. The count has 16 bits, which covers
    // 21845 triangles, or 65535 vertices.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(3 * triangleCount));
    for (unsigned int i = 0; i < 3 * triangleCount; ++i)
    {
        // An index past the vertices given draws the first one.
        const uint16_t index = indices[i] < vertexCount ? indices[i] : 0;
        GXPosition1x16(index);
        GXColor1x16(index);
        GXTexCoord1x16(index);
    }
    GXEnd();
    return true;
}

bool RENDERER::PLATFORMRenderPointSpritesList(unsigned int count, RVPointSprite* sprites)
{
    // Takes the current camera without falling back to the main one, as distances below are
    // measured from it. Without it the result is false, even for an empty list.
    CAMERA* camera = m_currentCamera;
    if (!camera)
        return false;
    if (count == 0 || !sprites)
        return true;
    _ResetStates();
    GXClearVtxDesc();
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    const uint8_t stride = sizeof(RVPointSprite);
    GXSetArray(GX_VA_POS, &sprites[0].m_position, stride);
    GXSetArray(GX_VA_CLR0, &sprites[0].m_color, stride);
    GXSetArray(GX_VA_TEX0, &sprites[0].u, stride);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    // Makes GX spread texture coordinates across each point, so one vertex shows a whole piece of
    // texture.
    GXEnableTexOffsets(GX_TEXCOORD0, GX_FALSE, GX_TRUE);
    const VECTOR3& eye = camera->GetPos();
    for (unsigned int i = 0; i < count; ++i)
    {
        const RVPointSprite& sprite = sprites[i];
        float dx = sprite.m_position[0] - eye.x, dy = sprite.m_position[1] - eye.y,
              dz = sprite.m_position[2] - eye.z;
        float squared = dx * dx + dy * dy + dz * dz;
        // Fast inverse square root: the bit-level estimate and one Newton step.
        uint32_t bits;
        std::memcpy(&bits, &squared, sizeof(bits));
        // At distance 0 the estimate is a large finite number, so the division below stays defined
        // and a sprite with a size ends up at the largest point.
        bits = 0x5F3759DF - (bits >> 1);
        float inverse;
        std::memcpy(&inverse, &bits, sizeof(inverse));
        inverse = inverse * (1.5f - 0.5f * squared * inverse * inverse);
        float distance = 1.0f / inverse;
        // GX measures points in sixths of a pixel, hence the 6. With width 832, size 0.1 and
        // distance 20 this is 6 * 832 * 0.1 / 20 = 24.96, cut to 24, which is 4 pixels.
        float size = 6.0f * m_screenTargetWidth * std::fabs(sprite.m_size) / distance;
        // The register has 8 bits, so 255, or 42.5 pixels, is the limit. A size that isn't a
        // number fails the comparison with itself and is drawn at the limit too, before the cast
        // to int.
        int pointSize = size > 255.0f || !(size == size) ? 255 : static_cast<int>(size);
        if (pointSize < 0)
            pointSize = 0;
        GXSetPointSize(static_cast<uint8_t>(pointSize), static_cast<GXTexOffset>(sprite.m_texOffset));
        // One primitive for each sprite, since the point size can't change between GXBegin and
        // GXEnd.
        GXBegin(GX_POINTS, GX_VTXFMT0, 1);
        GXPosition1x16(static_cast<uint16_t>(i));
        GXColor1x16(static_cast<uint16_t>(i));
        GXTexCoord1x16(static_cast<uint16_t>(i));
        GXEnd();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Textures

bool RENDERER::PLATFORMSetTexture(unsigned int stage, TEXTUREMASTER* texture)
{
    // A texture without pixels leaves the stage as it was, and false tells the caller so.
    if (!texture || texture->GetTexWidth() == 0 || texture->GetTexHeight() == 0)
        return false;
    GXTexObj& object = texture->GetTexObj();
    const TPLDescriptor* entry = texture->GetTplDescriptor();
    // Indexed textures need their palette in GX first. Each stage uses the palette slot of its own
    // number, so two such textures on different stages don't overwrite each other's colours.
    if (texture->GetTexFormat() == GX_TF_C8 && entry && entry->CLUTHeader)
    {
        const TPLClutHeader* palette = entry->CLUTHeader;
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, palette->data, static_cast<GXTlutFmt>(palette->format), palette->numEntries);
        GXLoadTlut(&tlut, stage);
        // The object must name the palette slot before it is loaded below, as loading sends that
        // choice to GX.
        GXInitTexObjTlut(&object, stage);
    }
    GXLoadTexObj(&object, static_cast<GXTexMapID>(stage));
    return true;
}
