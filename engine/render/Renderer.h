// RENDERER: the frame's presentation and pacing, its two external frame buffers, its render passes (a
// registry by handle and name, set up from the pass names the resource root collects) and its suspend
// counter. Reached through g_renderer and the root name "renderer". Drawing fills in later; a frame now
// presents the back buffer and waits for the retrace.
#pragma once

#include "app/App.h"
#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"

class CAMERA;

// One render pass of the frame, named after an entry of the resource root's pass list.
class RENDERPASS : public CMDBASE
{
    KORVAN_CMD_DECLARE(RENDERPASS, CMDBASE)

public:
    RENDERPASS() = default;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
};

KORVAN_CMD_EXTERN(RENDERPASS)

// The video mode's picture size in pixels.
struct RENDERMODE
{
    uint16_t m_fbWidth = 640;
    uint16_t m_xfbHeight = 480;
};

class RENDERER : public CMDBASE
{
    KORVAN_CMD_DECLARE(RENDERER, CMDBASE)

public:
    static constexpr int RENDERPASSES_MAX = 64;

    RENDERER();
    ~RENDERER() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Takes the root name "renderer", makes the two external frame buffers (black) and shows the current one;
    // 0 on success.
    virtual KORVANERROR Init();
    // Releases the passes and the frame buffers before the renderer is deleted.
    virtual void Destroy();
    // One frame: nothing without a kernel or while suspended; with a fixed kernel rate only after a new
    // kernel step.
    virtual void Render();
    virtual void Suspend();
    virtual void Resume();
    bool IsSuspended() const { return m_suspendCount > 0; }

    // Switches the video black-out off when it is on.
    void DisableVIBLack();
    // Presents the back buffer and waits for the next retrace, which paces the application loop.
    void PLATFORMPresentBackBuffer();

    // One pass for each name of the resource root's pass list, in list order.
    void SetUpRenderPasses();
    void ResetRenderPasses();
    void OnInitRender();
    // Steps the queued cameras once a frame; no camera is queued yet.
    void UpdateCameras(float gameDt, float gameTime);

    RENDERPASS* GetRenderPass(SAFEID id);
    RENDERPASS* GetRenderPass(const char* name);
    int GetRenderPassCount() const { return m_renderPasses.GetCount(); }
    // Frames presented since the renderer was made.
    unsigned int GetFrameCount() const { return m_frames; }

    // The camera of the pass being drawn, else the main camera; null when there is none.
    static CAMERA* GetCurrentCamera();

    // The camera that renders the scene, and the camera of the pass being drawn (null outside a pass).
    static CAMERA* m_mainCamera;
    static CAMERA* m_currentCamera;

    RENDERMODE m_renderMode;
    // The external frame buffers, m_fbWidth x m_xfbHeight units of 16 bits (luma high, chroma low), 32-byte
    // aligned; null before Init and after Destroy.
    uint16_t* m_currentFrameBuffer = nullptr;
    uint16_t* m_secondFrameBuffer = nullptr;

private:
    bool CreateFrameBuffers();
    void ReleaseFrameBuffers();

    SAFEINDEX<RENDERPASS, SAFEIDTYPE_RENDERPASS, RENDERPASSES_MAX, 31> m_renderPasses;
    int m_suspendCount = 0;
    bool m_initialised = false;
    int m_lastKernelStep = -1;
    unsigned int m_frames = 0;
};

KORVAN_CMD_EXTERN(RENDERER)

extern RENDERER* g_renderer;
