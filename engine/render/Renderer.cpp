// The renderer's frame, presentation and render-pass registry.
#include "render/Renderer.h"

#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "media/MediaPlayer.h"
#include "resources/Resources.h"
#include "vi/VI.h"

RENDERER* g_renderer = nullptr;

KORVAN_CMD_DEFINE(RENDERPASS, CMDBASE)

CMDINFO RENDERPASS::_CMD_RENDERPASS[] = {KORVAN_CMD_END_ROW};
ATTINFO RENDERPASS::_ATT_RENDERPASS[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE(RENDERER, CMDBASE)

CMDINFO RENDERER::_CMD_RENDERER[] = {KORVAN_CMD_END_ROW};
ATTINFO RENDERER::_ATT_RENDERER[] = {KORVAN_ATT_END_ROW};

CMDBASE* RENDERPASS::GetCmdParent()
{
    return g_renderer;
}

CMDBASE* RENDERPASS::FindObjectInMyContext(const char*)
{
    return nullptr;
}

RENDERER::~RENDERER()
{
    ResetRenderPasses();
}

CMDBASE* RENDERER::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* RENDERER::FindObjectInMyContext(const char* name)
{
    return GetRenderPass(name);
}

KORVANERROR RENDERER::Init()
{
    CMDMGR::InitRootNamespaceObject(this, "renderer");
    VIInit();
    m_initialised = true;
    LOG::i("Renderer init ok");
    return 0;
}

void RENDERER::Destroy()
{
    ResetRenderPasses();
}

void RENDERER::Render()
{
    if (!g_kernel || IsSuspended())
        return;
    if (!m_initialised && Init() != 0)
    {
        LOG::e("RENDERER::Render - Initialization failed");
        return;
    }
    if (g_kernel->m_fixedRate > 0)
    {
        if (g_kernel->m_steps == m_lastKernelStep)
            return;
        m_lastKernelStep = g_kernel->m_steps;
    }
    if (g_videoPlayer)
        g_videoPlayer->Step();
    if (g_homeMenuWii)
        g_homeMenuWii->Render();
    PLATFORMPresentBackBuffer();
}

void RENDERER::Suspend()
{
    ++m_suspendCount;
}

void RENDERER::Resume()
{
    --m_suspendCount;
}

void RENDERER::PLATFORMPresentBackBuffer()
{
    ++m_frames;
    VIWaitForRetrace();
}

void RENDERER::SetUpRenderPasses()
{
    if (!g_resources)
        return;
    for (const CONSTANTSTRING<char>& name : g_resources->GetRenderPassNames())
    {
        if (GetRenderPass(name.S()))
            continue;
        RENDERPASS* pass = new RENDERPASS();
        if (!pass)
            continue;
        pass->SetName(name);
        if (!m_renderPasses.Insert(pass, INDEXDUPLICATE_NONE).Valid())
        {
            LOG::e("RENDERER::SetUpRenderPasses> could not register render pass %s", name.S());
            delete pass;
        }
    }
}

void RENDERER::ResetRenderPasses()
{
    while (m_renderPasses.GetCount() > 0)
    {
        SAFEID id = m_renderPasses.GetAt(m_renderPasses.GetFirstUsed())->GetSafeId();
        m_renderPasses.Delete(id);
    }
}

void RENDERER::OnInitRender() {}

void RENDERER::UpdateCameras(float, float) {}

RENDERPASS* RENDERER::GetRenderPass(SAFEID id)
{
    return id.GetType() == SAFEIDTYPE_RENDERPASS ? m_renderPasses[id] : nullptr;
}

RENDERPASS* RENDERER::GetRenderPass(const char* name)
{
    return name ? m_renderPasses[name] : nullptr;
}
