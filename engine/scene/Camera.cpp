// The camera actor: its root name, its place in the renderer's camera queue and its matrices.
#include "scene/Camera.h"

#include "command/CmdMgr.h"
#include "mtx/MTX.h"
#include "render/Renderer.h"

KORVAN_CMD_DEFINE(CAMERA, ACTOR)

CMDINFO CAMERA::_CMD_CAMERA[] = {KORVAN_CMD_END_ROW};
ATTINFO CAMERA::_ATT_CAMERA[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* CurrentCamera()
{
    return RENDERER::GetCurrentCamera();
}
} // namespace

// The row follows the renderer's current camera, not the camera that took the name, so it stays provided when
// a camera goes (the renderer forgets a camera that is destroyed).
CAMERA::CAMERA()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_camera, CurrentCamera);
    CMDMGR::InitRootNamespaceObject(this, "camera");
    m_viewMatrix.SetIdentity();
    m_projectionMatrix.SetIdentity();
}

CAMERA::~CAMERA()
{
    RENDERER::UnqueueCamera(this);
}

void CAMERA::Init()
{
    RENDERER::QueueCamera(this);
}

void CAMERA::QueueCamera(CAMERA* camera)
{
    CAMERA* last = this;
    while (last->m_queueNext)
        last = last->m_queueNext;
    last->m_queueNext = camera;
    camera->m_queuePrev = last;
}

void CAMERA::UnqueueCamera()
{
    if (m_queuePrev)
        m_queuePrev->m_queueNext = m_queueNext;
    if (m_queueNext)
        m_queueNext->m_queuePrev = m_queuePrev;
    m_queueNext = nullptr;
    m_queuePrev = nullptr;
}

void CAMERA::SetCameraType(CAMERATYPE type)
{
    m_cameraType = type;
}

void CAMERA::UpdateCameraComponents(bool)
{
    VECTOR3 forward = GetForward();
    VECTOR3 up = GetUp();
    VECTOR3 right = up.Cross(forward);
    const VECTOR3 axes[3] = {right * -1.0f, up, forward * -1.0f};
    m_viewMatrix.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        m_viewMatrix.m_e[row][0] = axes[row].x;
        m_viewMatrix.m_e[row][1] = axes[row].y;
        m_viewMatrix.m_e[row][2] = axes[row].z;
        m_viewMatrix.m_e[row][3] = -axes[row].Dot(GetPos());
    }
    float aspect =
        RENDERER::m_screenAspectRatioFactor > 0.0f ? 1.0f / RENDERER::m_screenAspectRatioFactor : 1.0f;
    C_MTXPerspective(m_projectionMatrix.m_e, m_fov, aspect, m_nearClipping, m_farClipping);
}
