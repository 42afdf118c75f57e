// The renderer's frame buffers, frame, presentation and render-pass registry.
#include "render/Renderer.h"

#include <algorithm>

#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "media/MediaPlayer.h"
#include "resources/Resources.h"
#include "vi/VI.h"

RENDERER* g_renderer = nullptr;

namespace
{
constexpr KORVANERROR ERROR_NO_GRAPHICS_DEVICE = 1;
constexpr size_t FRAME_BUFFER_ALIGNMENT = 32;
constexpr uint16_t BLACK_UNIT = 0x1080;
} // namespace

CAMERA* RENDERER::m_mainCamera = nullptr;
CAMERA* RENDERER::m_currentCamera = nullptr;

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

namespace
{
CMDBASE* RendererRoot()
{
    return g_renderer;
}

CMDBASE* RenderPassFromHandle(SAFEID id)
{
    return g_renderer ? g_renderer->GetRenderPass(id) : nullptr;
}
} // namespace

// The renderer takes its root name in Init.
RENDERER::RENDERER()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_renderer, RendererRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RENDERPASS, RenderPassFromHandle);
}

RENDERER::~RENDERER()
{
    ResetRenderPasses();
    ReleaseFrameBuffers();
    CMDMGR::SetEngineRootGetter(ENGINEROOT_renderer, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RENDERPASS, nullptr);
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
    if (!CreateFrameBuffers())
    {
        LOG::e("RENDERER::Init - Could not create graphics device");
        return ERROR_NO_GRAPHICS_DEVICE;
    }
    m_initialised = true;
    LOG::i("Renderer init ok");
    return 0;
}

void RENDERER::Destroy()
{
    ResetRenderPasses();
    ReleaseFrameBuffers();
}

bool RENDERER::CreateFrameBuffers()
{
    if (m_currentFrameBuffer)
        return true;
    size_t units = static_cast<size_t>(m_renderMode.m_fbWidth) * m_renderMode.m_xfbHeight;
    HEAP* heap = GetClassHeap();
    m_currentFrameBuffer = static_cast<uint16_t*>(
        heap->Align(FRAME_BUFFER_ALIGNMENT, units * sizeof(uint16_t), __FILE__, __LINE__));
    m_secondFrameBuffer = static_cast<uint16_t*>(
        heap->Align(FRAME_BUFFER_ALIGNMENT, units * sizeof(uint16_t), __FILE__, __LINE__));
    if (!m_currentFrameBuffer || !m_secondFrameBuffer)
    {
        ReleaseFrameBuffers();
        return false;
    }
    std::fill_n(m_currentFrameBuffer, units, BLACK_UNIT);
    std::fill_n(m_secondFrameBuffer, units, BLACK_UNIT);
    VISetNextFrameBuffer(m_currentFrameBuffer);
    VIFlush();
    return true;
}

void RENDERER::ReleaseFrameBuffers()
{
    if (m_currentFrameBuffer || m_secondFrameBuffer)
    {
        VISetNextFrameBuffer(nullptr);
        VIFlush();
    }
    GetClassHeap()->Deallocate(m_currentFrameBuffer);
    GetClassHeap()->Deallocate(m_secondFrameBuffer);
    m_currentFrameBuffer = nullptr;
    m_secondFrameBuffer = nullptr;
}

void RENDERER::DisableVIBLack()
{
    if (!VIGetBlack())
        return;
    VISetBlack(false);
    VIFlush();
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
    for (int i = 0; i < g_resources->GetRenderPassCount(); ++i)
    {
        const CONSTANTSTRING<char>& name = g_resources->GetRenderPassNames()[i];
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

CAMERA* RENDERER::GetCurrentCamera()
{
    return m_currentCamera ? m_currentCamera : m_mainCamera;
}
