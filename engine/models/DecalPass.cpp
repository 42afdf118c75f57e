// Decal quads per render pass: before a pass with UpdateDecals draws, every active decal of its render flag
// puts its mesh part where that pass's camera sees it: on the screen plane at distance 1, or at its world
// position, turned toward the camera when its master asks for it.
#include <cmath>

#include "app/Kernel.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "render/Renderer.h"
#include "scene/Camera.h"

namespace
{
bool IsZeroVector(const VECTOR3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// Places the decals one after another for the current camera. The camera's axes are worked out
// once here and shared by the decals, so UpdateMesh does not rebuild them.
void DECALMANAGER::UpdateForPass(int passFlag, bool force)
{
    const float time = g_kernel ? g_kernel->m_realTime : 0.0f;
    CAMERA* camera = RENDERER::GetCurrentCamera();
    if (!camera)
        return;
    VECTOR2 screenPlaneSize;
    camera->GetScreenPlaneSize(&screenPlaneSize);
    const MATRIX4 rotation = camera->GetAng().GetTransformationMatrix();
    const VECTOR3 up = rotation.GetUp();
    // The camera's forward axis is negated, so viewAxis points from the scene back toward the
    // viewer, which is the way a facing quad must look.
    const VECTOR3 viewAxis = rotation.GetFw() * -1.0f;
    // A pure rotation's transpose is its inverse, so this matrix takes world directions into the
    // camera's own axes.
    const MATRIX4 toCamera = rotation.GetTranspose();
    for (RESOURCE* copy = GetFirstActiveResource(); copy; copy = copy->GetNextActive())
    {
        DECALRESOURCE* decal = static_cast<DECALRESOURCE*>(copy);
        // An override above 0 replaces the decal's own pass flags entirely; the two are not
        // combined.
        const int flags =
            decal->GetOverrideRenderPasses() > 0 ? decal->GetOverrideRenderPasses() : decal->GetPassFlags();
        if ((flags & passFlag) == 0)
            continue;
        // A decal drawn in two passes by the same camera at the same time needs placing once. A
        // different camera, a new time or force gets past this test.
        if (!force && decal->GetLastCamera() == camera && decal->GetLastUpdateTime() == time)
            continue;
        decal->UpdateMesh(camera, screenPlaneSize, up, viewAxis, toCamera, time);
    }
}

QUATERNION DECALRESOURCE::FacingRotation(const VECTOR3& up, const VECTOR3& viewAxis) const
{
    if (GetDecalMaster()->GetNeverRotate())
        return QUATERNION(viewAxis, up);
    // The two yaws add up, so 30 and -30 cancel and the plain camera up vector is used.
    const float yaw = m_angle.GetYaw() + m_localRotation.GetYaw();
    if (yaw == 0.0f)
        return QUATERNION(viewAxis, up);
    MATRIX4 turn;
    turn.SetRotation(yaw, viewAxis);
    return QUATERNION(viewAxis, up * turn);
}

void DECALRESOURCE::UpdateMesh(CAMERA* camera, const VECTOR2& screenPlaneSize, const VECTOR3& up,
                               const VECTOR3& viewAxis, const MATRIX4& toCamera, float time)
{
    MESHRESOURCE* part = m_meshPart;
    // Leaving here skips the bookkeeping at the end, so a decal without a part is tried again on
    // the next call.
    if (!part)
        return;
    DECALMASTER* master = GetDecalMaster();
    if (m_screenMode)
    {
        // Recomputed on each call without looking at change flags, because the point moves with
        // the camera even when the decal stays still.
        part->SetPos(camera->GetWorldPoint(m_screenPos, 1.0f));
        // In screen mode the scale is a fraction of the screen plane: 0.5 on a plane 1.6 wide
        // gives an x scale of 0.8.
        part->SetScale(m_scale.x * screenPlaneSize.x, m_scale.y * screenPlaneSize.y, 1.0f);
        if (master->GetAlwaysLookCamera())
            part->SetAng(FacingRotation(up, viewAxis));
        else
        {
            QUATERNION rotation = m_localRotation;
            rotation.ApplyRotation(m_angle);
            part->SetAng(rotation);
        }
    }
    else
    {
        if (HasChanged(ATTACHABLECHANGE_RENDERPOS))
        {
            ClearChangeFlags(ATTACHABLECHANGE_RENDERPOS);
            part->SetPos(m_renderPos);
        }
        ClearChangeFlags(ATTACHABLECHANGE_POS);
        if (HasChanged(ATTACHABLECHANGE_RENDERSCALE))
        {
            ClearChangeFlags(ATTACHABLECHANGE_RENDERSCALE);
            part->SetScale(m_renderScale);
        }
        if (master->GetAlwaysLookCamera())
        {
            if (master->GetSimulate3D())
            {
                VECTOR3 v = m_angle.GetForward() * toCamera;
                // Dropping the depth leaves the decal's forward direction as it appears on screen.
                v.z = 0.0f;
                // A forward direction straight along the view axis has no screen angle, so the
                // part keeps the angle it had.
                if (v.x != 0.0f || v.y != 0.0f)
                {
                    v = v.Normal();
                    const float theta = std::atan2(v.y, v.x);
                    const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
                    const float x = viewAxis.x, y = viewAxis.y, z = viewAxis.z;
                    // Builds a turn by theta around viewAxis. For v = (1, 0) theta is 0, c is 1
                    // and t is 0, so the matrix stays the identity and the up vector is unchanged.
                    MATRIX4 lean = MATRIX4::IDENTITY;
                    const float rows[3][3] = {{t * x * x + c, t * x * y - z * s, t * x * z + y * s},
                                              {t * x * y + z * s, t * y * y + c, t * y * z - x * s},
                                              {t * x * z - y * s, t * y * z + x * s, t * z * z + c}};
                    for (int r = 0; r < 3; ++r)
                        for (int k = 0; k < 3; ++k)
                            lean.m_e[r][k] = rows[r][k];
                    part->SetAng(QUATERNION(viewAxis, up * lean));
                }
            }
            else
                part->SetAng(FacingRotation(up, viewAxis));
        }
        else if (HasChanged(ATTACHABLECHANGE_ANG) || !IsZeroVector(master->GetRotationSpeed()) ||
                 !m_localRotation.IsZero())
        {
            ClearChangeFlags(ATTACHABLECHANGE_ANG);
            QUATERNION rotation = m_angle;
            rotation.ApplyRotation(m_localRotation);
            part->SetAng(rotation);
        }
    }
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        // SetOpacity also marks the part as shown, so a fresh part stays undrawn until this flag
        // has been raised once.
        part->SetOpacity(m_opacity);
    }
    // Camera and time together are what UpdateForPass compares to skip a repeated placement.
    m_lastCamera = camera;
    m_lastUpdateTime = time;
    ClearChangeFlags(ATTACHABLECHANGE_SCALE);
}
