// The camera actor: its attributes, queue links, jitters, lazy matrix rebuild, frustum and screen
// conversions.
#include "scene/Camera.h"

#include <cmath>

#include "app/Game.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "mtx/MTX.h"
#include "render/Renderer.h"
#include "scripting/KernelCommands.h"

namespace
{
// Keeps a camera's placement and lens settings and derives its matrices and frustum from them when
// needed. Setters only raise dirty flags; UpdateCameraComponents, run on each step and by the
// getters, rebuilds what is stale, first the projection and view, then their product and inverse,
// and last the frustum. Two matrix sets exist side by side: m_view and m_projection feed the
// frustum and screen conversions, while m_viewMatrix and m_projectionMatrix are filled by the
// C_MTX functions. Shake is applied as a temporary shift of the actor's position, and the shift
// needed to undo it is remembered for the next step.
constexpr float PI = 3.14159265f;

CMDBASE* CurrentCamera()
{
    return RENDERER::GetCurrentCamera();
}

// This is a range test, so it depends on the order of the enum: a type inserted between the two
// bounds would count as orthographic too.
bool IsOrthoKind(int type)
{
    return type >= CAMERATYPE_ORTHOGONAL && type <= CAMERATYPE_OSBBSM;
}

Vec ToVec(const VECTOR3& v)
{
    return Vec{v.x, v.y, v.z};
}
} // namespace

const CMDENUMWORD CAMERATYPESTRINGS[8] = {"Perspective", "Orthogonal", "PSM",  "OSM",
                                          "OSBBSM",      "SPOT",       "CUBE", ""};
const CMDENUMWORD CAMERAASPECTRATIOSTRINGS[4] = {"Screen", "Target", "Usr", ""};

// Takes the full vertical angle in radians; 90 degrees gives ys = 1. After division by z, depth
// runs from 0 at the near plane to 1 at the far plane. The angle and aspect must not be zero, and
// near must differ from far.
MATRIX4 PerspectiveProjectionLH(float verticalAngle, float aspect, float near, float far)
{
    const float ys = std::cos(verticalAngle / 2.0f) / std::sin(verticalAngle / 2.0f);
    const float xs = ys / aspect;
    return MATRIX4(xs, 0.0f, 0.0f, 0.0f,                 //
                   0.0f, ys, 0.0f, 0.0f,                 //
                   0.0f, 0.0f, far / (far - near), 1.0f, //
                   0.0f, 0.0f, near * far / (near - far), 0.0f);
}

KORVAN_CMD_DEFINE(CAMERA, ACTOR)

CMDINFO CAMERA::_CMD_CAMERA[] = {
    CmdRow("Jitter", 4, 4, static_cast<SRESULT (CAMERA::*)(const CALLBACKARGUMENT&)>(&CAMERA::Jitter)),
    KORVAN_CMD_END_ROW,
};
// Rows go through the setters rather than the fields, so that a change made by attribute also
// marks the projection for rebuilding.
ATTINFO CAMERA::_ATT_CAMERA[] = {
    AttEnumRow("CameraType", CAMERATYPESTRINGS, &CAMERA::GetCameraTypeCode, &CAMERA::SetCameraType),
    AttRow<ATTTYPE_FLOAT>("FarClipping", &CAMERA::GetFarClipping, &CAMERA::SetFarClipping),
    AttRow<ATTTYPE_FLOAT>("NearClipping", &CAMERA::GetNearClipping, &CAMERA::SetNearClipping),
    AttRow<ATTTYPE_FLOAT>("AspectRatio", &CAMERA::GetAspectRatio, &CAMERA::SetAspectRatio),
    AttEnumRow("AspectRatioType", CAMERAASPECTRATIOSTRINGS, &CAMERA::GetAspectRatioType,
               &CAMERA::SetAspectRatioType),
    AttRow<ATTTYPE_FLOAT>("Fov", &CAMERA::GetFov, &CAMERA::SetFov),
    AttRow<ATTTYPE_FLOAT>("OrthoBoxWidth", &CAMERA::GetOrthoBoxWidth, &CAMERA::SetOrthoBoxWidth),
    AttRow<ATTTYPE_BOOL>("SlideBack", &CAMERA::GetSlideBack, &CAMERA::SetSlideBack),
    AttRow<ATTTYPE_FLOAT>("SlideBackDistance", &CAMERA::GetSlideBackDistance, &CAMERA::SetSlideBackDistance),
    AttRow<ATTTYPE_FLOAT>("MinInfinityZ", &CAMERA::GetMinInfinityZ, &CAMERA::SetMinInfinityZ),
    AttRow<ATTTYPE_BOOL>("UnitCubeClip", &CAMERA::GetUnitCubeClip, &CAMERA::SetUnitCubeClip),
    AttRow<ATTTYPE_FLOAT>("ZFarMax", &CAMERA::GetZFarMax, &CAMERA::SetZFarMax),
    AttRow<ATTTYPE_FLOAT>("ZNearMin", &CAMERA::GetZNearMin, &CAMERA::SetZNearMin),
    KORVAN_ATT_END_ROW,
};

// The root row follows the renderer's current camera, not the camera that took the name, so it stays provided
// when a camera goes (the renderer forgets a camera that is destroyed).
CAMERA::CAMERA()
{
    m_viewMatrix = MATRIX4::IDENTITY;
    m_projectionMatrix = MATRIX4::IDENTITY;
    m_depthTextureMatrix = MATRIX4::IDENTITY;
    m_lightTextureMatrix = MATRIX4::IDENTITY;
    m_view = MATRIX4::IDENTITY;
    m_projection = MATRIX4::IDENTITY;
    m_viewProjection = MATRIX4::IDENTITY;
    m_inverseViewProjection = MATRIX4::IDENTITY;
    ResetClipping();
    CMDMGR::SetEngineRootGetter(ENGINEROOT_camera, CurrentCamera);
    CMDMGR::InitRootNamespaceObject(this, "camera");
    // Also fills the screen plane heights and the vertical angle, which are derived only in
    // SetFov.
    SetFov(60.0f);
    Reset(VECTOR3::ZERO);
}

CAMERA::~CAMERA()
{
    RENDERER::UnqueueCamera(this);
}

void CAMERA::Init()
{
    RENDERER::QueueCamera(this);
}

// Walks from this camera to the tail and links there. The new camera must not be null or already
// in the chain, since linking the tail to an earlier member would make this walk endless.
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
    // Joins the two neighbours to each other. At either end of the chain the missing neighbour is
    // null, and that null is handed on as the new end mark.
    if (m_queuePrev)
        m_queuePrev->m_queueNext = m_queueNext;
    if (m_queueNext)
        m_queueNext->m_queuePrev = m_queuePrev;
}

bool CAMERA::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source) || !source || source->GetCmdType() != CMDTYPE_CAMERAId)
        return false;
    CAMERA* other = static_cast<CAMERA*>(source);
    // The type has to be copied before the field of view, because SetCameraType itself changes the
    // angle: it sets 0 for orthographic types and restores the saved angle for perspective. The
    // later SetFov then has the last word.
    SetCameraType(other->GetCameraType());
    SetFarClipping(other->GetFarClipping());
    SetNearClipping(other->GetNearClipping());
    SetAspectRatio(other->GetAspectRatio());
    SetAspectRatioType(other->GetAspectRatioType());
    SetFov(other->GetFov());
    SetOrthoBoxWidth(other->GetOrthoBoxWidth());
    SetSlideBack(other->GetSlideBack());
    SetSlideBackDistance(other->GetSlideBackDistance());
    SetMinInfinityZ(other->GetMinInfinityZ());
    SetUnitCubeClip(other->GetUnitCubeClip());
    SetZFarMax(other->GetZFarMax());
    SetZNearMin(other->GetZNearMin());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Placement and attributes

void CAMERA::ResetClipping()
{
    SetFarClipping(1500.0f);
}

void CAMERA::Reset(const VECTOR3& position)
{
    // Shake goes first: RemoveJitters adds the pending compensation to the position, so calling it
    // after SetPos would shift the camera away from the requested point.
    RemoveJitters();
    SetPos(position);
    SetAng(QUATERNION());
}

void CAMERA::SetPos(const VECTOR3& position)
{
    // Setting the same position again costs no rebuild, though the actor's setter still runs.
    if (!SameVector(position, m_main.m_pos))
    {
        m_viewDirty = true;
        m_frustumDirty = true;
    }
    ACTOR::SetPos(position);
}

void CAMERA::SetAng(const QUATERNION& angle)
{
    if (angle == m_main.m_ang)
    {
        ACTOR::SetAng(angle);
        return;
    }
    // The frustum flag is not needed here, since rebuilding the view leads to SetViewProjection,
    // which raises it.
    m_viewDirty = true;
    ACTOR::SetAng(angle);
    // Reads the stored angle, so it must follow the actor's setter. RebuildView uses these two
    // vectors, not the quaternion.
    m_main.m_ang.GetOrientation(&m_forward, &m_up);
}

void CAMERA::SetCameraType(int type)
{
    if (type == m_cameraType)
        return;
    if (IsOrthoKind(type))
    {
        // Saves the angle only when coming from a type outside the orthographic range. Going from
        // perspective at 60 to orthogonal saves 60 and sets 0; moving on to OSBBSM must not save
        // that 0, so a return to perspective gets 60 back.
        if (!IsOrthoKind(m_cameraType))
            m_savedPerspectiveFov = m_fov;
        SetFov(0.0f);
    }
    else if (type == CAMERATYPE_PERSPECTIVE)
        SetFov(m_savedPerspectiveFov);
    m_projectionDirty = true;
    // Assigned last because the test above needs the previous type.
    m_cameraType = type;
}

void CAMERA::SetFarClipping(float far)
{
    // The old flag is kept in the expression, so setting an unchanged value cannot cancel a
    // rebuild that is still pending. The other lens setters follow the same pattern.
    m_projectionDirty = m_projectionDirty || far != m_farClipping;
    m_farClipping = far;
}

void CAMERA::SetNearClipping(float near)
{
    m_projectionDirty = m_projectionDirty || near != m_nearClipping;
    m_nearClipping = near;
}

void CAMERA::SetAspectRatio(float aspect)
{
    m_projectionDirty = m_projectionDirty || aspect != m_aspectRatio;
    m_aspectRatio = aspect;
}

void CAMERA::SetAspectRatioType(int type)
{
    m_projectionDirty = m_projectionDirty || type != m_aspectRatioType;
    m_aspectRatioType = type;
}

void CAMERA::SetOrthoBoxWidth(float width)
{
    m_projectionDirty = m_projectionDirty || width != m_orthoBoxWidth;
    m_orthoBoxWidth = width;
}

void CAMERA::SetFov(float fov)
{
    m_projectionDirty = m_projectionDirty || fov != m_fov;
    m_fov = fov;
    // The angle is in degrees and spans the width of a 4:3 plane at distance 1; 0.75 turns half
    // its width into half its height. For 60 degrees, tan(30) = 0.577 gives a half height of 0.433
    // and a vertical angle of about 46.8 degrees, stored in radians.
    m_halfScreenPlaneHeight = 0.75f * std::tan(fov * PI / 180.0f / 2.0f);
    m_screenPlaneHeight = 2.0f * m_halfScreenPlaneHeight;
    m_verticalFov = 2.0f * std::atan(m_halfScreenPlaneHeight);
}

void CAMERA::SetSlideBack(bool on)
{
    // Bit 0 of m_options holds this switch and bit 1 the unit cube clip; each setter leaves the
    // other bits alone.
    m_options = on ? (m_options | 1u) : (m_options & ~1u);
}

void CAMERA::SetUnitCubeClip(bool on)
{
    m_options = on ? (m_options | 2u) : (m_options & ~2u);
}

// ---------------------------------------------------------------------------------------------------------------
// Jitters and the step

void CAMERA::Jitter(float amplitude, float attack, float sustain, float release)
{
    // A request made while a game exists but is not playing is dropped. Without a game object it
    // is still queued.
    if (g_game && !g_game->IsPlaying())
        return;
    m_jitters.push_back(JITTER{0.0f, 0.0f, attack, sustain, release, attack + sustain + release, amplitude});
}

// Script arguments are numbered from 1, hence i + 1. The result is true even when the overload
// above drops the request.
SRESULT CAMERA::Jitter(const CALLBACKARGUMENT& arguments)
{
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (unsigned int i = 0; i < 4; ++i)
        arguments.GetArgument(values[i], i + 1);
    Jitter(values[0], values[1], values[2], values[3]);
    return BoolResult(true);
}

void CAMERA::RemoveJitters()
{
    // The compensation is the negated last shake, so adding it returns the camera to its unshaken
    // position. This has to happen before the field is zeroed.
    SetPos(m_main.m_pos + m_jitterCompensation);
    m_jitterIntensity = 0.0f;
    m_jitterCompensation = VECTOR3(0.0f, 0.0f, 0.0f);
    m_jitters.clear();
}

// Returns a move relative to the current, already shaken position: undo the last shake, then add
// the new one. If the last was 0.3 to the right and the new one is 0.1, the result is -0.2.
VECTOR3 CAMERA::UpdateJitters()
{
    // After the last jitter has ended, this hands back any remaining compensation once; later
    // calls return zero.
    if (m_jitters.empty())
    {
        VECTOR3 back = m_jitterCompensation;
        m_jitterIntensity = 0.0f;
        m_jitterCompensation = VECTOR3(0.0f, 0.0f, 0.0f);
        return back;
    }
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    float sum = 0.0f;
    for (JITTER& jitter : m_jitters)
    {
        jitter.m_elapsed += dt;
        // The strength ramps up, holds, then ramps down. With peak 0.4, attack 0.5, sustain 1 and
        // release 0.5 it is 0.2 at time 0.25, 0.4 at 1.0 and 0.2 again at 1.75. A zero attack or
        // release never reaches its division, because its branch cannot be entered.
        if (jitter.m_elapsed < jitter.m_attack)
            jitter.m_current = jitter.m_peak * jitter.m_elapsed / jitter.m_attack;
        else if (jitter.m_elapsed <= jitter.m_attack + jitter.m_sustain)
            jitter.m_current = jitter.m_peak;
        else if (jitter.m_elapsed < jitter.m_total)
            jitter.m_current = jitter.m_peak * (jitter.m_total - jitter.m_elapsed) / jitter.m_release;
        else
            jitter.m_current = 0.0f;
        sum += jitter.m_current;
    }
    // Runs backwards so that erasing an entry does not move those still to be checked.
    for (size_t i = m_jitters.size(); i-- > 0;)
        if (m_jitters[i].m_elapsed >= m_jitters[i].m_total)
            m_jitters.erase(m_jitters.begin() + static_cast<long>(i));
    VECTOR3 offset(0.0f, 0.0f, 0.0f);
    if (g_game)
    {
        // Overlapping jitters add up, but their joint strength is capped at 1.
        sum = sum > 1.0f ? 1.0f : sum;
        float rx = 0.0f, ry = 0.0f;
        if (sum != 0.0f)
        {
            // Maps a random value of 0 to -sum and 32767 to +sum. No random number is drawn while
            // the strength is zero.
            rx = -sum + 2.0f * sum * static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
            ry = -sum + 2.0f * sum * static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
        }
        // Shakes only along the camera's right and up axes, never along its line of sight.
        VECTOR3 displacement = m_main.m_ang.GetRight() * rx + m_main.m_ang.GetUp() * ry;
        offset = m_jitterCompensation + displacement;
        // Kept as a world-space vector, so the undo stays exact even if the camera turns before
        // the next step.
        m_jitterCompensation = displacement * -1.0f;
    }
    m_jitterIntensity = sum;
    return offset;
}

void CAMERA::OnStep()
{
    // The actor's own step first: motion mode, fades and tweens move the camera before its shake.
    ACTOR::OnStep();
    SetPos(m_main.m_pos + UpdateJitters());
    // Comes after the shake so that the matrices are built from the shaken position.
    UpdateCameraComponents(false);
}

void CAMERA::OnStepPaused()
{
    // Jitters stand still while paused, but changes made through setters still reach the matrices.
    UpdateCameraComponents(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Matrices

void CAMERA::RebuildView()
{
    const VECTOR3 target = m_main.m_pos + m_forward;
    m_view.SetLookAtLH(m_main.m_pos, target, m_up);
    const Vec eye = ToVec(m_main.m_pos), up = ToVec(m_up), at = ToVec(target);
    // C_MTXLookAt fills only three rows of four, so the identity supplies the last row.
    m_viewMatrix = MATRIX4::IDENTITY;
    C_MTXLookAt(m_viewMatrix.m_e, &eye, &up, &at);
    m_viewDirty = false;
}

void CAMERA::RebuildViewingProjection()
{
    if (m_cameraType == CAMERATYPE_PERSPECTIVE)
    {
        m_projection = PerspectiveProjectionLH(m_verticalFov, m_aspectRatio, m_nearClipping, m_farClipping);
        // C_MTXPerspective expects degrees, while m_verticalFov is in radians.
        C_MTXPerspective(m_projectionMatrix.m_e, m_verticalFov * 180.0f / PI, m_aspectRatio, m_nearClipping,
                         m_farClipping);
    }
    else
    {
        const float width = m_orthoBoxWidth;
        // The box width is the given size and the height follows from it: width 8 at aspect 2
        // gives height 4. The aspect must not be zero.
        const float height = width / m_aspectRatio;
        m_projection.SetMatrixOrthoLH(width, height, m_nearClipping, m_farClipping);
        C_MTXOrtho(m_projectionMatrix.m_e, height, -height, -width, width, m_nearClipping, m_farClipping);
    }
    m_projectionDirty = false;
}

void CAMERA::SetViewProjection()
{
    // The view comes first in the product, and the inverse must be taken from the finished
    // product. The frustum is built from that inverse, so it becomes stale here.
    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection = m_viewProjection.GetInverse();
    m_frustumDirty = true;
}

void CAMERA::UpdateCameraComponents(bool force)
{
    const float aspectOnEntry = m_aspectRatio;
    // The screen type takes the inverse of the renderer's factor, for example 0.75 gives 1.333;
    // the target type divides viewport sizes, for example 640 / 480. If the renderer has no usable
    // value, the old ratio stays. The remaining type keeps what SetAspectRatio stored.
    if (m_aspectRatioType == CAMERAASPECTRATIO_SCREEN)
    {
        if (RENDERER::m_screenAspectRatioFactor > 0.0f)
            m_aspectRatio = 1.0f / RENDERER::m_screenAspectRatioFactor;
    }
    else if (m_aspectRatioType == CAMERAASPECTRATIO_TARGET)
    {
        if (g_renderer && g_renderer->m_viewportHeight > 0)
            m_aspectRatio = static_cast<float>(g_renderer->m_viewportWidth) /
                            static_cast<float>(g_renderer->m_viewportHeight);
    }
    if (m_aspectRatio != aspectOnEntry)
    {
        // The ratio was written directly above, past SetAspectRatio, so the flag has to be raised
        // by hand.
        m_projectionDirty = true;
        SetFov(m_fov);
    }
    if (force)
        m_viewDirty = m_projectionDirty = m_frustumDirty = true;

    switch (m_cameraType)
    {
    case CAMERATYPE_PERSPECTIVE:
    case CAMERATYPE_ORTHOGONAL:
    {
        // Must be read before the rebuilds, since each of them clears its own flag.
        bool rebuilt = m_projectionDirty || m_viewDirty;
        if (m_projectionDirty)
            RebuildViewingProjection();
        if (m_viewDirty)
            RebuildView();
        if (rebuilt)
            SetViewProjection();
        break;
    }
    case CAMERATYPE_OSBBSM:
        UpdateOSBBSM();
        // Runs on every update, whether or not a flag was set, so the frustum is refreshed each
        // time as well.
        SetViewProjection();
        break;
    case CAMERATYPE_PSM:
        BuildPSMProjectionMatrix();
        m_inverseViewProjection = m_viewProjection.GetInverse();
        m_frustumDirty = true;
        break;
    case CAMERATYPE_OSM:
        BuildOrthoShadowProjectionMatrix();
        break;
    case CAMERATYPE_SPOT:
        BuildSpotShadowProjectionMatrix();
        break;
    case CAMERATYPE_CUBE:
        // Replaces whatever ratio was chosen above, as the faces of a cube are square.
        m_aspectRatio = 1.0f;
        BuildCubeProjectionMatrix();
        break;
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
        return;
    }
    // A shadow builder without a shadow light leaves the matrices dirty: the frustum then waits for them.
    if (m_frustumDirty && !m_viewDirty && !m_projectionDirty)
    {
        // Both matrix flags are clear at this point, so UpdateFrustum does not call back into this
        // method.
        UpdateFrustum();
        m_frustumDirty = false;
    }
}

void CAMERA::UpdateFrustum()
{
    // Needed for direct calls made while the matrices are stale; the frustum must not be built
    // from an old inverse.
    if (m_viewDirty || m_projectionDirty)
        UpdateCameraComponents(false);
    switch (m_cameraType)
    {
    case CAMERATYPE_PERSPECTIVE:
        m_frustum.UpdatePerspective(m_inverseViewProjection, m_verticalFov, m_aspectRatio, m_nearClipping,
                                    m_farClipping, m_main.m_pos, m_forward, m_up);
        break;
    case CAMERATYPE_ORTHOGONAL:
        m_frustum.UpdateOrthogonal(m_inverseViewProjection, m_orthoBoxWidth, m_aspectRatio, m_nearClipping,
                                   m_farClipping, m_main.m_pos, m_forward, m_up);
        break;
    case CAMERATYPE_OSBBSM:
        // Uses m_shadowEye as the origin instead of the actor's position.
        m_frustum.UpdateOrthogonal(m_inverseViewProjection, m_orthoBoxWidth, m_aspectRatio, m_nearClipping,
                                   m_farClipping, m_shadowEye, m_forward, m_up);
        break;
    case CAMERATYPE_PSM:
    case CAMERATYPE_OSM:
        m_frustum.UpdatePlanes(m_inverseViewProjection);
        break;
    case CAMERATYPE_SPOT:
        // A fixed ratio of 1 is used, whatever m_aspectRatio holds; the cube case below does the
        // same and also fixes the near distance at 0.1.
        m_frustum.UpdatePerspective(m_inverseViewProjection, m_verticalFov, 1.0f, m_nearClipping,
                                    m_farClipping, m_main.m_pos, m_forward, m_up);
        break;
    case CAMERATYPE_CUBE:
        m_frustum.UpdatePerspective(m_inverseViewProjection, m_verticalFov, 1.0f, 0.1f, m_farClipping,
                                    m_main.m_pos, m_forward, m_up);
        break;
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
        break;
    }
    m_frustumDirty = false;
}

// Returns m_view, not the C_MTX version. The reference points to the member, so its contents
// change with the next rebuild.
const MATRIX4& CAMERA::GetViewMatrix()
{
    if (m_viewDirty)
        UpdateCameraComponents(false);
    return m_view;
}

CAMERAFRUSTUM& CAMERA::GetFrustum()
{
    if (m_frustumDirty || m_viewDirty || m_projectionDirty)
        UpdateCameraComponents(false);
    return m_frustum;
}

// ---------------------------------------------------------------------------------------------------------------
// Screen and world points

void CAMERA::GetScreenPlaneSize(VECTOR2* out) const
{
    *out = VECTOR2(m_screenPlaneHeight / 0.75f, m_screenPlaneHeight);
}

void CAMERA::GetScreenPoint(const VECTOR3& world, VECTOR2* out)
{
    // Called without testing the flags, because a changed screen factor or viewport raises none
    // until this call notices it.
    UpdateCameraComponents(false);
    if (m_viewDirty || m_projectionDirty || m_frustumDirty)
        UpdateCameraComponents(false);
    VECTOR3 clip = m_viewProjection.GetTransformedCoord(world);
    // Maps clip range -1 to 1 onto 0 to 1 and flips y, so that 0 is the top: clip (0.5, 0.5)
    // becomes (0.75, 0.25). The GUI conversion then alters both values in place.
    out->x = 0.5f + 0.5f * clip.x;
    out->y = 0.5f - 0.5f * clip.y;
    RENDERER::ScreenTargetToGuiPos(&out->x, &out->y);
}

VECTOR3 CAMERA::GetWorldPoint(const VECTOR2& screen, float depth)
{
    const float width = m_orthoBoxWidth;
    VECTOR3 local(0.0f, 0.0f, 0.0f);
    switch (m_cameraType)
    {
    case CAMERATYPE_PERSPECTIVE:
        // Depth is measured along the view axis, not along the ray. The plane is taken as 4:3,
        // matching SetFov: at 60 degrees, screen (1, 0.5) and depth 10 give local (5.77, 0, 10).
        // This case returns at once, without the actor's scale.
        local = VECTOR3((2.0f * screen.x - 1.0f) * (4.0f / 3.0f) * m_halfScreenPlaneHeight * depth,
                        -(2.0f * screen.y - 1.0f) * m_halfScreenPlaneHeight * depth, depth);
        return m_main.m_ang.TransformVector(local) + m_main.m_pos;
    case CAMERATYPE_ORTHOGONAL:
    {
        const float w = g_renderer ? static_cast<float>(g_renderer->m_viewportWidth) : 0.0f;
        const float h = g_renderer ? static_cast<float>(g_renderer->m_viewportHeight) : 0.0f;
        const float ratio = w > 0.0f ? h / w : 0.0f;
        // Depth is ignored and the point lies in the camera's own plane. With box width 10 and a
        // 640 by 480 viewport, screen (1, 0) gives local (5, 3.75, 0). Without a viewport width
        // the ratio is 0, and so is y.
        local = VECTOR3(width * (screen.x - 0.5f), -(width * ratio) * (screen.y - 0.5f), 0.0f);
        break;
    }
    case CAMERATYPE_OSBBSM:
        local = VECTOR3(width * (screen.x - 0.5f), -(width * m_aspectRatio) * (screen.y - 0.5f), 0.0f);
        break;
    default:
        // Types without a conversion here yield the world origin, which a caller cannot tell from
        // a real result.
        return VECTOR3(0.0f, 0.0f, 0.0f);
    }
    VECTOR3 scaled(local.x * m_main.m_scale.x, local.y * m_main.m_scale.y, local.z * m_main.m_scale.z);
    return m_main.m_ang.TransformVector(scaled) + m_main.m_pos;
}
