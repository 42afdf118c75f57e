// The shadow kinds of the camera: orthographic (OSM), fitted to a scene box (OSBBSM), spot, one cube face and
// perspective (PSM). Each builder works on the renderer's current shadow light and fills the camera's
// matrices and its set of casters among the renderer's ordered objects.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/AABox3.h"
#include "foundation/BoundingCone.h"
#include "mtx/MTX.h"
#include "render/RenderObject.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace
{
constexpr float PI = 3.14159265f;
// Start value for minimum and maximum searches: the first merged point replaces it. It must not
// reach the size arithmetic, so a search that may find nothing needs a fallback.
constexpr float HUGE_EXTENT = 1e33f;

// Null without a renderer or without a current shadow light. The builders return early on null,
// and after that check they use g_renderer freely.
LIGHTRESOURCE* ShadowLight()
{
    return g_renderer ? g_renderer->m_currentShadowLight : nullptr;
}

// An entry of the renderer's ordered list that the light's map may draw: visible, in the light's passes and
// lit by it this frame.
bool IsCandidate(const RENDEROBJECT* object, const LIGHTRESOURCE* light)
{
    // One shared pass is enough to qualify and one excluded pass is enough to reject: with mask 6,
    // pass flags 2 and no-pass flags 4, the object is dropped.
    const int passMask = light->GetRenderPassMask();
    return object && object->IsVisible() && (object->m_passFlags & passMask) != 0 &&
           (object->m_noPassFlags & passMask) == 0 && (object->m_affectingLights & light->m_lightBit) != 0;
}

// Null means the object has no box to test; the selection code then lets it cast, since it can't
// be ruled out.
BOUNDINGBOX* CandidateBox(RENDEROBJECT* object)
{
    return (object->m_flags & RENDEROBJECT::FLAG_HASBOX) ? &object->m_renderBoundingBox : nullptr;
}

// fmin and fmax return the other operand when one is NaN, so a bad coordinate doesn't spoil the
// extent gathered so far.
void Merge(VECTOR3& minimum, VECTOR3& maximum, const VECTOR3& p)
{
    minimum = VECTOR3(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
    maximum = VECTOR3(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z));
}

void Normalise(VECTOR3& minimum, VECTOR3& maximum)
{
    // Both inputs are copied first because minimum is overwritten before maximum is computed.
    VECTOR3 a = minimum, b = maximum;
    minimum = VECTOR3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    maximum = VECTOR3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

VECTOR3 NormalOrZero(const VECTOR3& v)
{
    float length = std::sqrt(v.Dot(v));
    return length > 0.0f ? v * (1.0f / length) : VECTOR3(0.0f, 0.0f, 0.0f);
}

void PlatformLookAt(MATRIX4& out, const VECTOR3& eye, const VECTOR3& up, const VECTOR3& target)
{
    const Vec e{eye.x, eye.y, eye.z}, u{up.x, up.y, up.z}, t{target.x, target.y, target.z};
    // C_MTXLookAt writes three rows only, so the identity supplies the fourth. It takes up before
    // target, the reverse of SetLookAtLH.
    out = MATRIX4::IDENTITY;
    C_MTXLookAt(out.m_e, &e, &u, &t);
}
} // namespace

// Turns a view depth, negative in front of the GX eye, into texture coordinates: s = -(z + near) /
// (far - near) and t = scale * s. With near 1, far 101 and scale 256, z = -51 gives s = 0.5 and t
// = 128. The third row is the constant 1. far must differ from near.
MATRIX4 WII_GenerateDepthProjectionMatrix(float scale, float near, float far)
{
    const float d = far - near;
    MATRIX4 m = MATRIX4::ZERO;
    m.m_e[0][2] = -1.0f / d;
    m.m_e[0][3] = -near / d;
    m.m_e[1][2] = -scale / d;
    m.m_e[1][3] = -scale * near / d;
    m.m_e[2][3] = 1.0f;
    return m;
}

// Texture rows run down while the light's y runs up: t is scaled by -0.5, so the top of the box reads the
// first row of the map, the row it was drawn into.
MATRIX4 WII_GenerateOrthogonalTexProjectionMatrix(float top, float bottom, float left, float right)
{
    MATRIX4 m = MATRIX4::IDENTITY;
    // The left edge maps to s = 0 and the right to 1, the top edge to t = 0 and the bottom to 1.
    // Three rows are written; the last stays identity.
    C_MTXLightOrtho(m.m_e, top, bottom, left, right, 0.5f, -0.5f, 0.5f, 0.5f);
    return m;
}

namespace
{
// A clip-space transform (column vectors) as it acts on the map's texture coordinates: s = (x + 1) / 2,
// t = (1 - y) / 2.
MATRIX4 InTextureSpace(const MATRIX4& clip)
{
    const MATRIX4 toTexture(0.5f, 0.0f, 0.0f, 0.5f,  //
                            0.0f, -0.5f, 0.0f, 0.5f, //
                            0.0f, 0.0f, 1.0f, 0.0f,  //
                            0.0f, 0.0f, 0.0f, 1.0f);
    const MATRIX4 toClip(2.0f, 0.0f, 0.0f, -1.0f, //
                         0.0f, -2.0f, 0.0f, 1.0f, //
                         0.0f, 0.0f, 1.0f, 0.0f,  //
                         0.0f, 0.0f, 0.0f, 1.0f);
    // Read from right to left: texture to clip, the transform, then back to texture. For a clip
    // scale of 2, s = 0.75 becomes x = 0.5, then 1, then s = 1.
    return toTexture * clip * toClip;
}
} // namespace

void CAMERA::ClearShadowCasters()
{
    std::memset(m_shadowCasters, 0, sizeof(m_shadowCasters));
}

// Bit i stands for position i in the draw list, so the set matches the list only in its present
// order. Entries from SHADOW_CASTER_BITS on get no bit and don't cast. The caller must already
// have checked for a shadow light.
template <class KEEP> void CAMERA::SelectCasters(KEEP keep)
{
    LIGHTRESOURCE* light = ShadowLight();
    ClearShadowCasters();
    const int count = g_renderer->GetDrawListCount();
    for (int i = 0; i < count && i < SHADOW_CASTER_BITS; ++i)
    {
        RENDEROBJECT* object = g_renderer->GetDrawListEntry(i);
        if (IsCandidate(object, light) && keep(CandidateBox(object)))
            SetShadowCaster(i);
    }
}

// Casters of the bounding-box and spot kinds: objects without a box, boxes the scene lets cast when it
// decides, else boxes not outside this camera's frustum.
namespace
{
struct FRUSTUMCASTERS
{
    CAMERA* m_camera;
    bool m_sceneDecides;
    bool operator()(BOUNDINGBOX* box) const
    {
        if (!box)
            return true;
        if (m_sceneDecides)
            return g_scene->GetShadowCast(box) != 0;
        // A box partly inside still casts. The builders that use this test update the frustum
        // before SelectCasters runs, or it would judge boxes against the previous volume.
        return m_camera->GetFrustum().Test(*box) != FRUSTUM_OUTSIDE;
    }
};
} // namespace

// Works in two stages: it gathers the casters' boxes and places an orthographic volume around
// them, then crops that volume to the part of the map the boxes cover. The row-vector matrices and
// the platform's forms are built side by side and must receive the same changes.
void CAMERA::BuildOrthoShadowProjectionMatrix()
{
    LIGHTRESOURCE* light = ShadowLight();
    if (!light)
        return;
    // Static so that its storage is kept between calls; it is shared by all cameras and emptied on
    // each run.
    static std::vector<VECTOR3> s_receivers;
    s_receivers.reserve(1000);
    MATRIX4 look, unit;
    look.SetLookAtLH(m_main.m_pos, m_main.m_pos + m_forward, VECTOR3::UP);
    unit.SetMatrixOrthoOffCenterLH(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    // The eye isn't known yet, so the corners are measured from the camera's present position.
    // Only differences of these extents are used later.
    const MATRIX4 measure = look * unit;
    const bool sceneDecides = g_scene && g_scene->GetShadowCast(nullptr) != 0;

    VECTOR3 worldMin(HUGE_EXTENT, HUGE_EXTENT, HUGE_EXTENT),
        worldMax(-HUGE_EXTENT, -HUGE_EXTENT, -HUGE_EXTENT);
    VECTOR3 lightMin = worldMin, lightMax = worldMax;
    s_receivers.clear();
    ClearShadowCasters();
    const int count = g_renderer->GetDrawListCount();
    for (int i = 0; i < count && i < SHADOW_CASTER_BITS; ++i)
    {
        RENDEROBJECT* object = g_renderer->GetDrawListEntry(i);
        if (!IsCandidate(object, light))
            continue;
        BOUNDINGBOX* box = CandidateBox(object);
        // Without a box the object casts but adds nothing to the extents, so the volume may not
        // cover it.
        if (!box)
        {
            SetShadowCaster(i);
            LOG::l("%s> Render object without a bounding box!", "BuildOrthoShadowProjectionMatrix");
            continue;
        }
        if (sceneDecides && !g_scene->GetShadowCast(box))
            continue;
        for (const VECTOR3& corner : box->m_corners)
            Merge(lightMin, lightMax, measure.GetTransformedCoord(corner));
        SetShadowCaster(i);
        const VECTOR3 boxMin = box->GetMinCoordsAABB(), boxMax = box->GetMaxCoordsAABB();
        Merge(worldMin, worldMax, boxMin);
        Merge(worldMin, worldMax, boxMax);
        // The bits of c pick the corner: c = 5 takes the maximum x, the minimum y and the maximum
        // z.
        for (int c = 0; c < 8; ++c)
            s_receivers.push_back(VECTOR3((c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y,
                                          (c & 4) ? boxMax.z : boxMin.z));
    }
    // No boxed caster was found, so the extents still hold their start values; a unit cube about
    // the origin replaces them.
    if (s_receivers.empty())
    {
        worldMin = lightMin = VECTOR3(-0.5f, -0.5f, -0.5f);
        worldMax = lightMax = VECTOR3(0.5f, 0.5f, 0.5f);
    }
    Normalise(worldMin, worldMax);
    Normalise(lightMin, lightMax);

    const VECTOR3 centre = (worldMin + worldMax) * 0.5f;
    const VECTOR3 extent = worldMax - worldMin;
    const float largest = std::fmax(extent.x, std::fmax(extent.y, extent.z));
    // The eye backs off by the largest extent. For a world box of 10 x 4 x 6 that is 10, and far
    // is at least 20. The box's half-diagonal is at most about 0.87 of its largest side, so the
    // whole box lies between eye and far plane.
    const VECTOR3 eye = centre - m_forward * largest;
    const VECTOR3 target = centre + m_forward * largest;
    m_view.SetLookAtLH(eye, eye + m_forward, VECTOR3::UP);
    const float w = lightMax.x - lightMin.x;
    const float h = lightMax.y - lightMin.y;
    const VECTOR3 span = target - eye;
    const float far = std::fmax(std::sqrt(span.Dot(span)), lightMax.z - lightMin.z);
    m_projection.SetMatrixOrthoLH(w, h, 0.1f, far);

    PlatformLookAt(m_viewMatrix, eye, VECTOR3::UP, eye + m_forward);
    C_MTXOrtho(m_projectionMatrix.m_e, h / 2.0f, -h / 2.0f, -w / 2.0f, w / 2.0f, 0.1f, far);
    m_depthTextureMatrix = WII_GenerateDepthProjectionMatrix(256.0f, m_nearClipping, m_farClipping);
    m_lightTextureMatrix =
        WII_GenerateOrthogonalTexProjectionMatrix(h / 2.0f, -h / 2.0f, -w / 2.0f, w / 2.0f);

    if (!s_receivers.empty())
    {
        const MATRIX4 viewProjection = m_view * m_projection;
        VECTOR3 low(HUGE_EXTENT, HUGE_EXTENT, HUGE_EXTENT), high(-HUGE_EXTENT, -HUGE_EXTENT, -HUGE_EXTENT);
        for (const VECTOR3& point : s_receivers)
            Merge(low, high, viewProjection.GetTransformedCoord(point));
        // Only the part inside the map's -1 to 1 range is worth enlarging; depth is left alone.
        low = VECTOR3(std::fmax(low.x, -1.0f), std::fmax(low.y, -1.0f), low.z);
        high = VECTOR3(std::fmin(high.x, 1.0f), std::fmin(high.y, 1.0f), high.z);
        const float wx = high.x - low.x, wy = high.y - low.y;
        // A flat extent would divide by zero, so the projection stays uncropped.
        if (wx != 0.0f && wy != 0.0f)
        {
            const float cx = (low.x + high.x) * 0.5f, cy = (low.y + high.y) * 0.5f;
            // Stretches the covered rectangle to the full map. For x from -0.5 to 0.25, wx is 0.75
            // and cx is -0.125, so the scale is 2.667 and the offset 0.333: the ends land on -1
            // and 1.
            const MATRIX4 crop(2.0f / wx, 0.0f, 0.0f, 0.0f, //
                               0.0f, 2.0f / wy, 0.0f, 0.0f, //
                               0.0f, 0.0f, 1.0f, 0.0f,      //
                               -2.0f * cx / wx, -2.0f * cy / wy, 0.0f, 1.0f);
            m_projection = m_projection * crop;
            // The crop is a row-vector matrix multiplied on the right; the platform's matrices use
            // column vectors, so they take its transpose on the left. The texture matrix needs the
            // same crop in texture space, or lookups would miss the texels that were drawn.
            const MATRIX4 columnCrop = crop.GetTranspose();
            m_projectionMatrix = columnCrop * m_projectionMatrix;
            m_lightTextureMatrix = InTextureSpace(columnCrop) * m_lightTextureMatrix;
        }
    }
    else
        m_projection.SetMatrixOrthoLH(1.0f, 1.0f, 0.1f, far);

    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection = m_viewProjection.GetInverse();
    // Marks the hand-built matrices as current, so the lazy rebuild doesn't replace them with the
    // ordinary ones.
    m_viewDirty = m_projectionDirty = false;
    UpdateFrustum();
    g_renderer->m_shadowDepthRange = 1.0f;
}

// Fits an orthographic volume to the scene's shadow box as seen along the camera's orientation.
// The eye goes into m_shadowEye; m_main.m_pos isn't moved.
void CAMERA::UpdateOSBBSM()
{
    LIGHTRESOURCE* light = ShadowLight();
    if (!light || !g_scene)
        return;
    g_scene->GetShadowBoundingBox(&m_shadowBoxCentre, &m_shadowBoxSize, light);
    // From here on the member holds half extents, which the corner loop adds to and subtracts from
    // the centre.
    m_shadowBoxSize = m_shadowBoxSize * 0.5f;
    MATRIX4 frame = m_main.m_ang.GetTransformationMatrix();
    frame.ModifyTranslation(m_shadowBoxCentre);
    // Takes world points into axes turned like the camera with the box centre as origin, where
    // minimum and maximum give the size along the view.
    const MATRIX4 toLocal = frame.GetInverse();
    VECTOR3 low(HUGE_EXTENT, HUGE_EXTENT, HUGE_EXTENT), high(-HUGE_EXTENT, -HUGE_EXTENT, -HUGE_EXTENT);
    for (int c = 0; c < 8; ++c)
    {
        const VECTOR3 sign((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
        const VECTOR3 corner =
            m_shadowBoxCentre +
            VECTOR3(sign.x * m_shadowBoxSize.x, sign.y * m_shadowBoxSize.y, sign.z * m_shadowBoxSize.z);
        Merge(low, high, toLocal.GetTransformedCoord(corner));
    }
    // The eye sits in the middle of the face nearest the light. An unrotated 4 x 2 x 6 box gives
    // low (-2, -1, -3) and high (2, 1, 3), so the local eye is (0, 0, -3), the width 4, the height
    // 2 and the depth 6.
    const VECTOR3 localEye((low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, low.z);
    m_shadowEye = frame.GetTransformedCoord(localEye);
    m_viewDirty = m_frustumDirty = true;
    const float width = high.x - low.x, height = high.y - low.y, depth = high.z - low.z;
    SetFarClipping(depth);
    SetOrthoBoxWidth(width);
    SetAspectRatio(height / width);
    SetNearClipping(0.0f);
    m_projection.SetMatrixOrthoLH(width, height, low.z, depth);
    m_view.SetLookAtLH(m_shadowEye, m_shadowEye + m_forward, m_up);
    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection = m_viewProjection.GetInverse();
    // Cleared after the setters and the matrix writes, so that no earlier mark on the flags causes
    // a rebuild over the fitted matrices.
    m_viewDirty = m_projectionDirty = false;
    // The frustum gets the fitted eye rather than the camera's position, and must be current
    // before the caster test below.
    m_frustum.UpdateOrthogonal(m_inverseViewProjection, m_orthoBoxWidth, m_aspectRatio, m_nearClipping,
                               m_farClipping, m_shadowEye, m_forward, m_up);
    m_frustumDirty = false;
    SelectCasters(FRUSTUMCASTERS{this, g_scene->GetShadowCast(nullptr) != 0});
}

void CAMERA::BuildSpotShadowProjectionMatrix()
{
    if (!ShadowLight())
        return;
    // The field of view is in degrees and converted here; 60 gives 1.047 radians and a scale of
    // cot(30 degrees) = 1.732 on both axes, since the aspect is 1.
    m_projection = PerspectiveProjectionLH(m_fov * PI / 180.0f, 1.0f, m_nearClipping, m_farClipping);
    m_view.SetLookAtLH(m_main.m_pos, m_main.m_pos + GetForward(), GetUp());
    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection = m_viewProjection.GetInverse();
    g_renderer->m_shadowDepthRange = 1.0f;
    m_viewDirty = m_projectionDirty = false;
    // Must come before SelectCasters, whose test reads this frustum when the scene doesn't decide.
    UpdateFrustum();
    SelectCasters(FRUSTUMCASTERS{this, g_scene && g_scene->GetShadowCast(nullptr) != 0});
}

void CAMERA::BuildCubeProjectionMatrix()
{
    if (!ShadowLight())
        return;
    const float far = m_farClipping;
    // A right angle with aspect 1 makes the side planes of neighbouring faces meet, so six such
    // views cover all directions.
    m_projection = PerspectiveProjectionLH(PI / 2.0f, 1.0f, 0.1f, far);
    m_view.SetLookAtLH(m_main.m_pos, m_main.m_pos + m_forward, m_up);
    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection = m_viewProjection.GetInverse();
    m_verticalFov = PI / 2.0f;
    g_renderer->m_shadowDepthRange = 1.0f;
    m_viewDirty = m_projectionDirty = false;
    // The frustum is left for a later update because the casters of this kind are tested against a
    // box of their own.
    m_frustumDirty = true;

    BOUNDINGBOX face;
    const MATRIX4 rotation = m_main.m_ang.GetTransformationMatrix();
    for (int c = 0; c < 8; ++c)
    {
        const VECTOR3 local((c & 1) ? far : -far, (c & 2) ? far : -far, (c & 4) ? far / 2.0f : 0.0f);
        // The corners are turned with the camera before its position is added; the other order
        // would swing the box about the world origin.
        face.m_corners[c] = rotation.GetTransformedAsRotation(local) + m_main.m_pos;
    }
    // The box is rotated and its corners were set by hand, so neither flag may claim otherwise.
    face.m_axisAligned = 0;
    face.m_cacheValid = 0;
    SelectCasters([&face](BOUNDINGBOX* box) { return !box || !BoxesNotIntersectAA(box, &face); });
}

// Builds the shadow projection in the viewer's space after perspective, where near objects take up
// more of the map. The viewer's volume becomes a box there and the directional light becomes a
// point, or stays a direction; the branches choose a light view and projection for each case.
void CAMERA::BuildPSMProjectionMatrix()
{
    LIGHTRESOURCE* light = ShadowLight();
    CAMERA* viewer = RENDERER::m_mainCamera;
    if (!light || !viewer)
        return;
    float far = viewer->GetFarClipping();
    float near = viewer->GetNearClipping();
    const float aspect = viewer->GetAspectRatio();
    const float vertical = viewer->GetVerticalFov();
    const MATRIX4 mainView = viewer->GetViewMatrix();
    const VECTOR3 lightDirection = NormalOrZero(m_forward);

    // Depth after projection to which infinitely distant points tend. The closer it is to 1, the
    // nearer the singular plane lies to the viewer's volume.
    const float infinity = far / (far - near);
    if (infinity <= m_minInfinityZ && GetSlideBack())
    {
        // Moves the virtual eye back until that depth reaches the minimum. With near 0.9, far 500
        // and minimum 1.5, the distance is about 248.65; near becomes 249.55, far 748.65, and
        // 748.65 / 499.1 = 1.5.
        m_slideBackDistance = m_minInfinityZ * (far - near) - far + 0.0001f;
        near += m_slideBackDistance;
        far += m_slideBackDistance;
    }
    MATRIX4 virtualView = MATRIX4::IDENTITY, virtualProjection;
    const VECTOR3 origin(0.0f, 0.0f, 0.0f), zAxis(0.0f, 0.0f, 1.0f);
    if (GetSlideBack())
    {
        // Pushing the scene forward along z is the same as pulling the eye back.
        virtualView.SetTranslate(0.0f, 0.0f, m_slideBackDistance);
        if (GetUnitCubeClip())
        {
            BOUNDINGCONE cone(m_shadowReceiverBoxes.data(), m_shadowReceiverBoxes.size(), &MATRIX4::IDENTITY,
                              &origin, &zAxis);
            virtualProjection.SetPerspectiveLHPlanes(2.0f * std::tan(cone.m_halfAngleX) * near,
                                                     2.0f * std::tan(cone.m_halfAngleY) * near, near, far);
        }
        else
        {
            // Half the view's height at m_zFarMax, despite the name. Dividing by the depth
            // measured from the moved eye gives the narrower slope: a half-height of 800 at reach
            // 1000 gives 0.8.
            const float viewHeight = m_zFarMax * std::tan(vertical / 2.0f);
            const float viewWidth = viewHeight * aspect;
            const float reach = m_zFarMax + m_slideBackDistance;
            virtualProjection.SetPerspectiveLHPlanes(2.0f * near * (viewWidth / reach),
                                                     2.0f * near * (viewHeight / reach), near, far);
        }
    }
    else
        virtualProjection = PerspectiveProjectionLH(vertical, aspect, near, far);

    const MATRIX4 virtualCamera = mainView * virtualView * virtualProjection;
    const VECTOR3 inView = mainView.GetTransformedAsRotation(lightDirection) - mainView.GetTranslate();
    // A w of 0 makes this a direction, so translation has no effect; the projection then gives it
    // a w of its own, whose sign and size select the cases below.
    const VECTOR4 postLight = VECTOR4(inView.x, inView.y, inView.z, 0.0f) * (virtualView * virtualProjection);
    m_shadowTestInverted = postLight.w < 0.0f;

    const AABOX3 unitBox(VECTOR3(-1.0f, -1.0f, 0.0f), VECTOR3(1.0f, 1.0f, 1.0f));
    const VECTOR3 centre(0.0f, 0.0f, 0.5f);
    MATRIX4 lightView, lightProjection;
    // Dividing by so small a w would throw the light point out towards infinity, so the light is
    // treated as parallel and gets an orthographic projection.
    if (std::fabs(postLight.w) <= 0.001f)
    {
        const VECTOR3 direction = NormalOrZero(VECTOR3(postLight.x, postLight.y, postLight.z));
        float t = 0.0f;
        unitBox.Intersect(&t, &centre, &direction);
        const VECTOR3 position = centre + direction * (2.0f * t);
        // Within about 8 degrees of the up axis the look-at's cross product nearly vanishes, so
        // another axis is used.
        const VECTOR3 up = std::fabs(direction.Dot(VECTOR3::UP)) > 0.99f ? zAxis : VECTOR3::UP;
        lightView.SetLookAtLH(position, centre, up);
        AABOX3 box;
        // The unit box seen from the light gives the tightest orthographic planes, depth included.
        XFormBoundingBox(&box, &unitBox, &lightView);
        lightProjection.SetMatrixOrthoOffCenterLH(box.m_min.x, box.m_max.x, box.m_min.y, box.m_max.y,
                                                  box.m_min.z, box.m_max.z);
        m_ppNear = box.m_min.z;
        m_ppFar = box.m_max.z;
        SetNearClipping(m_ppNear);
        SetFarClipping(m_ppFar);
        LOG::l("N:%f F:%f", m_ppNear, m_ppFar);
        m_slideBackDistance = 0.0f;
    }
    else
    {
        const VECTOR3 point(postLight.x / postLight.w, postLight.y / postLight.w, postLight.z / postLight.w);
        std::vector<AABOX3> receivers;
        if (GetUnitCubeClip())
            for (const AABOX3& box : m_shadowReceiverBoxes)
            {
                AABOX3 moved;
                // The receivers must be in the same space as the light point before a cone is
                // fitted from it.
                XFormBoundingBox(&moved, &box, &virtualCamera);
                receivers.push_back(moved);
            }
        if (m_shadowTestInverted)
        {
            BOUNDINGCONE cone = GetUnitCubeClip() ? BOUNDINGCONE(receivers.data(), receivers.size(),
                                                                 &MATRIX4::IDENTITY, &point)
                                                  : BOUNDINGCONE(&unitBox, 1, &MATRIX4::IDENTITY, &point);
            lightView = cone.m_lookAt;
            // A near plane of -n and a far plane of n give depth 0.5 + n / (2z): points behind the
            // eye fall below 0.5 and points in front above it, joined through infinity. The floor
            // of 0.001 keeps the range from collapsing. The widths carry the same minus sign, so
            // the x and y scales stay positive.
            const float n = std::fmax(0.001f, 0.3f * cone.m_near);
            m_ppNear = -n;
            m_ppFar = n;
            lightProjection.SetPerspectiveLHPlanes(2.0f * std::tan(cone.m_halfAngleX) * -n,
                                                   2.0f * std::tan(cone.m_halfAngleY) * -n, -n, n);
        }
        else
        {
            float angle, coneAspect, coneNear, coneFar;
            if (!GetUnitCubeClip())
            {
                const VECTOR3 toCentre = centre - point;
                const float distance = std::sqrt(toCentre.Dot(toCentre));
                const VECTOR3 direction = NormalOrZero(toCentre);
                const VECTOR3 up = std::fabs(direction.Dot(VECTOR3::UP)) > 0.99f ? zAxis : VECTOR3::UP;
                lightView.SetLookAtLH(point, centre, up);
                // 1.5 is the radius of the sphere around the unit box, sqrt(1 + 1 + 0.25). At
                // distance 4 the angle is about 41 degrees, near is 1 and far is 7; at distance 3
                // or less, near stays at 0.001.
                angle = 2.0f * std::atan(1.5f / distance);
                coneAspect = 1.0f;
                coneNear = std::fmax(0.001f, distance - 3.0f);
                coneFar = distance + 3.0f;
            }
            else
            {
                BOUNDINGCONE cone(receivers.data(), receivers.size(), &MATRIX4::IDENTITY, &point);
                lightView = cone.m_lookAt;
                angle = 2.0f * cone.m_halfAngleY;
                // A zero half-angle would divide by zero, so the aspect falls back to 1.
                coneAspect = cone.m_halfAngleY != 0.0f ? cone.m_halfAngleX / cone.m_halfAngleY : 1.0f;
                coneFar = cone.m_far;
                coneNear = std::fmax(0.001f, 0.6f * cone.m_near);
            }
            lightProjection = PerspectiveProjectionLH(angle, coneAspect, coneNear, coneFar);
            m_ppNear = coneNear;
            m_ppFar = coneFar;
        }
    }
    // Row vectors pass from left to right: world, viewer, virtual projection, light view, light
    // projection.
    m_viewProjection = virtualCamera * lightView * lightProjection;
    m_viewDirty = m_projectionDirty = false;
    // Sliding back moved both planes equally, so this is still the viewer's own depth range.
    g_renderer->m_shadowDepthRange = far - near;
}
