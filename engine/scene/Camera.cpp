// The camera actor: its root name and its projection kind.
#include "scene/Camera.h"

#include "command/CmdMgr.h"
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
}

CAMERA::~CAMERA()
{
    if (RENDERER::m_mainCamera == this)
        RENDERER::m_mainCamera = nullptr;
    if (RENDERER::m_currentCamera == this)
        RENDERER::m_currentCamera = nullptr;
}

void CAMERA::SetCameraType(CAMERATYPE type)
{
    m_cameraType = type;
}
