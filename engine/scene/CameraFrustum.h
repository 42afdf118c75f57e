// CAMERAFRUSTUM: a camera's view volume, of three kinds (a perspective apex with axes and angles, an
// orthogonal box, or six planes from a view-projection), with its eight world corners. Test classifies a box:
// 0 wholly inside, 1 partly inside, 2 outside.
#pragma once

#include "foundation/BoundingBox.h"
#include "foundation/matrix.h"
#include "foundation/plane.h"
#include "foundation/vector.h"

enum FRUSTUMKIND : int
{
    FRUSTUM_PLANES = 0,
    FRUSTUM_PERSPECTIVE = 1,
    FRUSTUM_ORTHOGONAL = 2,
};

enum FRUSTUMTEST : int
{
    FRUSTUM_INSIDE = 0,
    FRUSTUM_PARTLY = 1,
    FRUSTUM_OUTSIDE = 2,
};

class CAMERAFRUSTUM
{
public:
    enum
    {
        PLANE_NEAR,
        PLANE_FAR,
        PLANE_LEFT,
        PLANE_RIGHT,
        PLANE_TOP,
        PLANE_BOTTOM,
        PLANE_COUNT
    };

    CAMERAFRUSTUM();

    // A position whose x is not a number leaves the frustum unchanged.
    void UpdatePerspective(const MATRIX4& inverseViewProjection, float verticalAngle, float aspect,
                           float near, float far, const VECTOR3& position, const VECTOR3& forward,
                           const VECTOR3& up);
    void UpdateOrthogonal(const MATRIX4& inverseViewProjection, float width, float aspect, float near,
                          float far, const VECTOR3& position, const VECTOR3& forward, const VECTOR3& up);
    void UpdatePlanes(const MATRIX4& inverseViewProjection);
    int Test(BOUNDINGBOX& box);

    int GetKind() const { return m_kind; }
    const PLANE3& GetPlane(int i) const { return m_planes[i]; }
    BOUNDINGBOX& GetCorners() { return m_corners; }
    float GetHorizontalFactor() const { return m_horizontalFactor; }
    float GetVerticalFactor() const { return m_verticalFactor; }
    const VECTOR3& GetRight() const { return m_right; }

private:
    void _UpdateInverseMatrix(const MATRIX4& inverseViewProjection);
    void SetAxes(float near, float far, const VECTOR3& position, const VECTOR3& forward, const VECTOR3& up);
    // The six conditions over the box's corners, shared by the perspective and orthogonal kinds.
    int _TestAxes(BOUNDINGBOX& box, bool perspective) const;
    int _TestPerspective(BOUNDINGBOX& box) const { return _TestAxes(box, true); }
    int _TestOrthogonal(BOUNDINGBOX& box) const { return _TestAxes(box, false); }
    int _TestPlanes(BOUNDINGBOX& box) const;

    int m_kind = FRUSTUM_PLANES;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_forward{0.0f, 0.0f, 1.0f};
    VECTOR3 m_right{1.0f, 0.0f, 0.0f};
    VECTOR3 m_up{0.0f, 1.0f, 0.0f};
    float m_horizontalFactor = 0.0f;
    float m_verticalFactor = 0.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
    PLANE3 m_planes[PLANE_COUNT];
    BOUNDINGBOX m_corners;
};
