// The camera frustum's corners, planes and box classification.
#include "scene/CameraFrustum.h"

#include <cmath>

#include "physics/CollisionTests.h"

namespace
{
// Clip-space corners: x and y from -1 to 1, z from 0 (near) to 1 (far).
const VECTOR3 CLIPCORNERS[8] = {
    VECTOR3(-1.0f, -1.0f, 0.0f), VECTOR3(1.0f, -1.0f, 0.0f),  VECTOR3(-1.0f, 1.0f, 0.0f),
    VECTOR3(1.0f, 1.0f, 0.0f),   VECTOR3(-1.0f, -1.0f, 1.0f), VECTOR3(1.0f, -1.0f, 1.0f),
    VECTOR3(-1.0f, 1.0f, 1.0f),  VECTOR3(1.0f, 1.0f, 1.0f),
};

// A zero vector, or one holding a NaN, fails the length test and gives the zero vector, so no
// division by zero reaches the axes or planes.
VECTOR3 NormalOrZero(const VECTOR3& v)
{
    float length = std::sqrt(v.Dot(v));
    return length > 0.0f ? v * (1.0f / length) : VECTOR3(0.0f, 0.0f, 0.0f);
}

// The order of the points decides which side is positive: the normal is (p1 - p0) x (p2 - p0).
// Three points on one line give a zero normal and a zero m_d, a plane that no corner counts as
// below.
PLANE3 PlaneThrough(const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& p2)
{
    PLANE3 plane;
    plane.m_normal = NormalOrZero((p1 - p0).Cross(p2 - p0));
    plane.m_d = -plane.m_normal.Dot(p0);
    return plane;
}

} // namespace

// With zero planes every corner evaluates to 0, which is not below, so _TestPlanes rejects nothing
// before the first update.
CAMERAFRUSTUM::CAMERAFRUSTUM()
{
    for (PLANE3& plane : m_planes)
    {
        plane.m_normal = VECTOR3(0.0f, 0.0f, 0.0f);
        plane.m_d = 0.0f;
    }
}

void CAMERAFRUSTUM::_UpdateInverseMatrix(const MATRIX4& inverseViewProjection)
{
    for (int i = 0; i < 8; ++i)
        m_corners.m_corners[i] = inverseViewProjection.GetTransformedCoord(CLIPCORNERS[i]);
    // The corners were written directly, so both flags are cleared before Test asks this box for
    // its minimum and maximum.
    m_corners.m_axisAligned = 0;
    m_corners.m_cacheValid = 0;
}

void CAMERAFRUSTUM::SetAxes(float near, float far, const VECTOR3& position, const VECTOR3& forward,
                            const VECTOR3& up)
{
    m_near = near;
    m_far = far;
    m_position = position;
    m_forward = NormalOrZero(forward);
    m_up = NormalOrZero(up);
    m_right = up.Cross(forward);
}

void CAMERAFRUSTUM::UpdatePerspective(const MATRIX4& inverseViewProjection, float verticalAngle, float aspect,
                                      float near, float far, const VECTOR3& position, const VECTOR3& forward,
                                      const VECTOR3& up)
{
    // The check stands before the first write, so corners, factors and axes stay a matching set
    // from the last accepted call.
    if (std::isnan(position.x))
        return;
    _UpdateInverseMatrix(inverseViewProjection);
    // Half-height of the volume per unit of depth: at 90 degrees the factor is 1, so at depth 10
    // the view reaches 10 up and 10 down. Times the aspect it gives the half-width.
    m_verticalFactor = std::tan(verticalAngle / 2.0f);
    m_horizontalFactor = m_verticalFactor * aspect;
    SetAxes(near, far, position, forward, up);
    m_kind = FRUSTUM_PERSPECTIVE;
}

void CAMERAFRUSTUM::UpdateOrthogonal(const MATRIX4& inverseViewProjection, float width, float aspect,
                                     float near, float far, const VECTOR3& position, const VECTOR3& forward,
                                     const VECTOR3& up)
{
    _UpdateInverseMatrix(inverseViewProjection);
    m_horizontalFactor = width / 2.0f;
    m_verticalFactor = width / aspect;
    SetAxes(near, far, position, forward, up);
    m_kind = FRUSTUM_ORTHOGONAL;
}

void CAMERAFRUSTUM::UpdatePlanes(const MATRIX4& inverseViewProjection)
{
    _UpdateInverseMatrix(inverseViewProjection);
    const VECTOR3* c = m_corners.m_corners;
    // The point orders turn all six normals into the volume. For the near plane in clip space, (2,
    // 0, 0) x (0, 2, 0) = (0, 0, 4), towards the far side. Swapping two points would make
    // _TestPlanes reject what is visible.
    m_planes[PLANE_NEAR] = PlaneThrough(c[0], c[1], c[2]);
    m_planes[PLANE_FAR] = PlaneThrough(c[6], c[7], c[5]);
    m_planes[PLANE_LEFT] = PlaneThrough(c[2], c[6], c[4]);
    m_planes[PLANE_RIGHT] = PlaneThrough(c[7], c[3], c[5]);
    m_planes[PLANE_TOP] = PlaneThrough(c[2], c[3], c[6]);
    m_planes[PLANE_BOTTOM] = PlaneThrough(c[1], c[0], c[4]);
    m_kind = FRUSTUM_PLANES;
}

int CAMERAFRUSTUM::Test(BOUNDINGBOX& box)
{
    // Comparing the extents first is cheap and also removes some boxes near the volume's edges
    // that the tests below would call partly inside.
    if (COLLISIONTESTS::AABBOutside(m_corners.GetMinCoordsAABB(), m_corners.GetMaxCoordsAABB(),
                                    box.GetMinCoordsAABB(), box.GetMaxCoordsAABB()))
        return FRUSTUM_OUTSIDE;
    switch (m_kind)
    {
    case FRUSTUM_PERSPECTIVE:
        return _TestPerspective(box);
    case FRUSTUM_ORTHOGONAL:
        return _TestOrthogonal(box);
    default:
        return _TestPlanes(box);
    }
}

// The six conditions (z < near, z > far, x beyond either side, y beyond either side) counted over the eight
// corners in one pass: outside when one holds for all eight, partly inside when any holds for some.
int CAMERAFRUSTUM::_TestAxes(BOUNDINGBOX& box, bool perspective) const
{
    int held[6] = {0, 0, 0, 0, 0, 0};
    for (const VECTOR3& corner : box.m_corners)
    {
        const VECTOR3 v = corner - m_position;
        const float z = v.Dot(m_forward);
        const float x = v.Dot(m_right);
        const float y = v.Dot(m_up);
        // The side limits widen with depth for a perspective volume and stay constant for an
        // orthogonal one.
        const float h = perspective ? m_horizontalFactor * z : m_horizontalFactor;
        const float w = perspective ? m_verticalFactor * z : m_verticalFactor;
        held[0] += z < m_near;
        held[1] += z > m_far;
        held[2] += x < -h;
        held[3] += x > h;
        held[4] += y < -w;
        held[5] += y > w;
    }
    bool anyHeld = false;
    // A count of 8 on a later condition outranks an earlier partial one, so the answer waits for
    // the whole loop. A box whose corners fail different conditions, say four and four, is
    // reported as partly inside even if it misses the volume.
    for (int count : held)
    {
        if (count == 8)
            return FRUSTUM_OUTSIDE;
        anyHeld = anyHeld || count > 0;
    }
    return anyHeld ? FRUSTUM_PARTLY : FRUSTUM_INSIDE;
}

int CAMERAFRUSTUM::_TestPlanes(BOUNDINGBOX& box) const
{
    bool anyBelow = false;
    for (const PLANE3& plane : m_planes)
    {
        int below = 0;
        // The normals point inward, so a negative value lies outside; a corner exactly on a plane
        // counts as inside.
        for (const VECTOR3& corner : box.m_corners)
            below += plane.m_normal.Dot(corner) + plane.m_d < 0.0f ? 1 : 0;
        if (below == 8)
            return FRUSTUM_OUTSIDE;
        anyBelow = anyBelow || below > 0;
    }
    return anyBelow ? FRUSTUM_PARTLY : FRUSTUM_INSIDE;
}
