// CAMERA, the actor that turns its position and orientation into the matrices of drawing, picking and
// visibility: the row-vector view and projection (MATRIX4, left-handed, looking along +z) and beside them the
// platform's own forms that the renderer loads (m_viewMatrix: the GX look-at in rows 0 to 2;
// m_projectionMatrix: the GX 4 x 4 projection). Matrices are rebuilt lazily from three dirty flags. Every
// camera takes the root name "camera", which resolves to the renderer's current camera. An initialised camera
// sits in the renderer's camera queue, which steps it once a frame. The shadow kinds' builders are in
// CameraShadow.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/Actor.h"
#include "foundation/AABox3.h"
#include "foundation/matrix.h"
#include "scene/CameraFrustum.h"

enum CAMERATYPE : int
{
    CAMERATYPE_PERSPECTIVE = 0,
    CAMERATYPE_ORTHOGONAL = 1,
    CAMERATYPE_PSM = 2,
    CAMERATYPE_OSM = 3,
    CAMERATYPE_OSBBSM = 4,
    CAMERATYPE_SPOT = 5,
    CAMERATYPE_CUBE = 6,
};
extern const CMDENUMWORD CAMERATYPESTRINGS[8];

enum CAMERAASPECTRATIO : int
{
    CAMERAASPECTRATIO_SCREEN = 0,
    CAMERAASPECTRATIO_TARGET = 1,
    CAMERAASPECTRATIO_USR = 2,
};
extern const CMDENUMWORD CAMERAASPECTRATIOSTRINGS[4];

// The left-handed row-vector perspective projection of a vertical angle in radians: rows (xs, 0, 0, 0),
// (0, ys, 0, 0), (0, 0, far / (far - near), 1), (0, 0, near * far / (near - far), 0), ys = cot(angle / 2),
// xs = ys / aspect.
MATRIX4 PerspectiveProjectionLH(float verticalAngle, float aspect, float near, float far);

class CAMERA : public ACTOR
{
    KORVAN_CMD_DECLARE(CAMERA, ACTOR)

public:
    static constexpr int SHADOW_CASTER_BITS = 16384;

    // One camera shake: a ramp up over the attack, the peak over the sustain, a ramp down over the release.
    struct JITTER
    {
        float m_elapsed;
        float m_current;
        float m_attack;
        float m_sustain;
        float m_release;
        float m_total;
        float m_peak;
    };

    // Takes the root name "camera"; Fov 60, far clipping 1500, at the origin.
    CAMERA();
    // Leaves the renderer's camera queue.
    ~CAMERA() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void SetPos(const VECTOR3& position) override;
    void SetAng(const QUATERNION& angle) override;
    VECTOR3 GetForward() const override { return m_forward; }
    VECTOR3 GetUp() const override { return m_up; }
    // Joins the renderer's camera queue.
    void Init() override;
    // This step's jitter offset, then the lazy rebuild; paused, only the rebuild.
    void OnStep() override;
    void OnStepPaused() override;

    // Appends a camera at the tail of the chain that starts here; UnqueueCamera unlinks this one.
    void QueueCamera(CAMERA* camera);
    void UnqueueCamera();

    // Attribute setters, in table order.
    virtual void SetCameraType(int type);
    // Stores the kind without the field-of-view rules (the light manager's shadow cameras).
    void SetCameraTypeDirect(int type)
    {
        m_projectionDirty = m_projectionDirty || type != m_cameraType;
        m_cameraType = type;
    }
    virtual void SetFarClipping(float far);
    virtual void SetNearClipping(float near);
    virtual void SetAspectRatio(float aspect);
    virtual void SetAspectRatioType(int type);
    virtual void SetFov(float fov);
    virtual void SetOrthoBoxWidth(float width);
    virtual void SetSlideBack(bool on);
    virtual void SetSlideBackDistance(float distance) { m_slideBackDistance = distance; }
    virtual void SetMinInfinityZ(float z) { m_minInfinityZ = z; }
    virtual void SetUnitCubeClip(bool on);
    virtual void SetZFarMax(float far) { m_zFarMax = far; }
    virtual void SetZNearMin(float near) { m_zNearMin = near; }
    // The Jitter command: amplitude, attack, sustain, release.
    virtual SRESULT Jitter(const CALLBACKARGUMENT& arguments);
    virtual void UpdateFrustum();
    virtual void DoGameCameraStep() {}

    CAMERATYPE GetCameraType() const { return static_cast<CAMERATYPE>(m_cameraType); }
    // The kind as the attribute table reads it.
    int GetCameraTypeCode() const { return m_cameraType; }
    float GetFarClipping() const { return m_farClipping; }
    float GetNearClipping() const { return m_nearClipping; }
    float GetAspectRatio() const { return m_aspectRatio; }
    int GetAspectRatioType() const { return m_aspectRatioType; }
    float GetFov() const { return m_fov; }
    float GetOrthoBoxWidth() const { return m_orthoBoxWidth; }
    bool GetSlideBack() const { return (m_options & 1) != 0; }
    float GetSlideBackDistance() const { return m_slideBackDistance; }
    float GetMinInfinityZ() const { return m_minInfinityZ; }
    bool GetUnitCubeClip() const { return (m_options & 2) != 0; }
    float GetZFarMax() const { return m_zFarMax; }
    float GetZNearMin() const { return m_zNearMin; }
    float GetVerticalFov() const { return m_verticalFov; }
    float GetJitterIntensity() const { return m_jitterIntensity; }
    const VECTOR3& GetJitterCompensation() const { return m_jitterCompensation; }
    int GetJitterCount() const { return static_cast<int>(m_jitters.size()); }

    void ResetClipping();
    // Drops the jitters, then moves to the position with no rotation.
    void Reset(const VECTOR3& position);
    void Jitter(float amplitude, float attack, float sustain, float release);
    // Puts the camera back where the jitters moved it from and drops them.
    void RemoveJitters();
    // The lazy rebuild of the matrices and the frustum; force marks everything dirty first.
    virtual void UpdateCameraComponents(bool force);
    const MATRIX4& GetViewMatrix();
    const MATRIX4& GetProjection() const { return m_projection; }
    const MATRIX4& GetViewProjection() const { return m_viewProjection; }
    const MATRIX4& GetInverseViewProjection() const { return m_inverseViewProjection; }
    CAMERAFRUSTUM& GetFrustum();
    // (screen-plane height / 0.75, screen-plane height).
    void GetScreenPlaneSize(VECTOR2* out) const;
    // The GUI position of a world point.
    void GetScreenPoint(const VECTOR3& world, VECTOR2* out);
    // The world point at a screen point (0..1, top left 0, 0) and depth.
    VECTOR3 GetWorldPoint(const VECTOR2& screen, float depth);

    // Shadow kinds (CameraShadow.cpp).
    void BuildOrthoShadowProjectionMatrix();
    void UpdateOSBBSM();
    void BuildSpotShadowProjectionMatrix();
    void BuildCubeProjectionMatrix();
    void BuildPSMProjectionMatrix();
    bool IsShadowCaster(int entry) const
    {
        return entry >= 0 && entry < SHADOW_CASTER_BITS &&
               (m_shadowCasters[entry >> 3] >> (entry & 7) & 1) != 0;
    }

    // The platform's view (GX look-at, 3 rows) and projection (GX 4 x 4), loaded by the renderer.
    MATRIX4 m_viewMatrix;
    MATRIX4 m_projectionMatrix;
    MATRIX4 m_depthTextureMatrix;
    MATRIX4 m_lightTextureMatrix;
    CAMERA* m_queueNext = nullptr;
    CAMERA* m_queuePrev = nullptr;
    VECTOR3 m_shadowBoxCentre{0.0f, 0.0f, 0.0f};
    VECTOR3 m_shadowBoxSize{0.0f, 0.0f, 0.0f};
    VECTOR3 m_shadowEye{0.0f, 0.0f, 0.0f};
    std::vector<AABOX3> m_shadowCasterBoxes;
    std::vector<AABOX3> m_shadowReceiverBoxes;
    bool m_shadowTestInverted = false;
    float m_ppNear = 0.0f;
    float m_ppFar = 0.0f;

protected:
    // Sum of this step's jitter amplitudes turned into a displacement; the offset to add to the position.
    VECTOR3 UpdateJitters();
    void RebuildViewingProjection();
    void RebuildView();
    void SetViewProjection();
    // Clears the caster set and sets the bits of the renderer's candidates the test keeps.
    template <class KEEP> void SelectCasters(KEEP keep);
    void ClearShadowCasters();
    void SetShadowCaster(int entry)
    {
        m_shadowCasters[entry >> 3] |= static_cast<uint8_t>(1u << (entry & 7));
    }

    int m_cameraType = CAMERATYPE_PERSPECTIVE;
    float m_farClipping = 500.0f;
    float m_nearClipping = 0.9f;
    float m_aspectRatio = 1.33333f;
    int m_aspectRatioType = CAMERAASPECTRATIO_SCREEN;
    float m_fov = 60.0f;
    float m_orthoBoxWidth = 50.0f;
    float m_slideBackDistance = 0.0f;
    float m_minInfinityZ = 1.5f;
    float m_zFarMax = 800.0f;
    float m_zNearMin = 1.0f;
    uint32_t m_options = 1;
    float m_screenPlaneHeight = 0.0f;
    float m_halfScreenPlaneHeight = 0.0f;
    VECTOR3 m_up{0.0f, 1.0f, 0.0f};
    VECTOR3 m_forward{0.0f, 0.0f, 1.0f};
    float m_jitterIntensity = 0.0f;
    VECTOR3 m_jitterCompensation{0.0f, 0.0f, 0.0f};
    std::vector<JITTER> m_jitters;
    float m_savedPerspectiveFov = 60.0f;
    float m_verticalFov = 0.0f;
    bool m_viewDirty = true;
    bool m_projectionDirty = true;
    MATRIX4 m_view;
    MATRIX4 m_projection;
    MATRIX4 m_inverseViewProjection;
    MATRIX4 m_viewProjection;
    bool m_frustumDirty = true;
    CAMERAFRUSTUM m_frustum;
    uint8_t m_shadowCasters[SHADOW_CASTER_BITS / 8 + 1] = {};
};

KORVAN_CMD_EXTERN(CAMERA)
