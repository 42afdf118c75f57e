// The camera actor: its root name, its place in the renderer's camera queue and its matrices.
#include "scene/Camera.h"

#include <cmath>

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
        m_viewMatrix.m_e[row][3] = -axes[row].Dot(m_position);
    }
    float aspect =
        RENDERER::m_screenAspectRatioFactor > 0.0f ? 1.0f / RENDERER::m_screenAspectRatioFactor : 1.0f;
    // The vertical field of view spans the screen plane: 2 atan(half screen-plane height).
    const float verticalFov = 2.0f * std::atan(GetHalfScreenPlaneHeight()) * 57.29578f;
    C_MTXPerspective(m_projectionMatrix.m_e, verticalFov, aspect, m_nearClipping, m_farClipping);
}

float CAMERA::GetHalfScreenPlaneHeight() const
{
    return 0.75f * std::tan(m_fov * 0.0174532924f * 0.5f);
}

void CAMERA::GetScreenPlaneSize(VECTOR2* out) const
{
    const float height = 2.0f * GetHalfScreenPlaneHeight();
    *out = VECTOR2(height / 0.75f, height);
}

VECTOR3 CAMERA::GetWorldPoint(const VECTOR2& screen, float depth) const
{
    if (m_cameraType != CAMERATYPE_PERSPECTIVE)
        return VECTOR3(0.0f, 0.0f, 0.0f);
    const float half = GetHalfScreenPlaneHeight();
    const VECTOR3 local((2.0f * screen.x - 1.0f) * (4.0f / 3.0f) * half * depth,
                        -(2.0f * screen.y - 1.0f) * half * depth, depth);
    return local * m_angle.GetTransformationMatrix() + m_position;
}

