// RENDERER: the frame's presentation and pacing, its render passes (a registry by handle and name, set up
// from the pass names the resource root collects) and its suspend counter. Reached through g_renderer and
// the root name "renderer". Drawing fills in later; a frame now presents the back buffer and waits for the
// retrace.
#pragma once

#include "app/App.h"
#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"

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

class RENDERER : public CMDBASE
{
    KORVAN_CMD_DECLARE(RENDERER, CMDBASE)

public:
    static constexpr int RENDERPASSES_MAX = 64;

    RENDERER() = default;
    ~RENDERER() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Takes the root name "renderer" and prepares the device; 0 on success.
    virtual KORVANERROR Init();
    // Releases the passes before the renderer is deleted.
    virtual void Destroy();
    // One frame: nothing without a kernel or while suspended; with a fixed kernel rate only after a new
    // kernel step.
    virtual void Render();
    virtual void Suspend();
    virtual void Resume();
    bool IsSuspended() const { return m_suspendCount > 0; }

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

private:
    SAFEINDEX<RENDERPASS, SAFEIDTYPE_RENDERPASS, RENDERPASSES_MAX, 31> m_renderPasses;
    int m_suspendCount = 0;
    bool m_initialised = false;
    int m_lastKernelStep = -1;
    unsigned int m_frames = 0;
};

KORVAN_CMD_EXTERN(RENDERER)

extern RENDERER* g_renderer;
