// The oriented box: corner and plane caches, point distance, segment-against-face test and the point-set fit.
#include "foundation/oobox3.h"

#include <cmath>

namespace
{
// Plane corners K1, K2, K3 and face corners Q, R, S, T (Q and T diagonally opposite) of each face.
const int PLANE_CORNERS[6][3] = {{0, 1, 3}, {4, 7, 5}, {3, 7, 6}, {0, 4, 5}, {2, 6, 4}, {3, 5, 7}};
// TestSegmentWithPlane relies on R and S both being neighbours of Q and T. The numbers follow the
// corner bits set in UpdateCorners, and the face order must match PLANE_CORNERS.
const int FACE_CORNERS[6][4] = {{3, 2, 1, 0}, {7, 6, 5, 4}, {7, 6, 3, 2},
                                {5, 4, 1, 0}, {6, 4, 2, 0}, {7, 5, 3, 1}};

// The world axis least aligned with forward, preferring forward, then up, then right on ties.
VECTOR3 GuideAxis(const VECTOR3& forward)
{
    // A guide nearly parallel to forward would make their cross product vanish. For forward (0, 0,
    // 1) the up axis is chosen.
    const float alongFw = std::fabs(VECTOR3::FW.Dot(forward));
    const float alongUp = std::fabs(VECTOR3::UP.Dot(forward));
    VECTOR3 guide = alongFw > alongUp ? VECTOR3::UP : VECTOR3::FW;
    if (min(alongFw, alongUp) > std::fabs(VECTOR3::RI.Dot(forward)))
        guide = VECTOR3::RI;
    return guide;
}
} // namespace

OOBOX3::OOBOX3()
    : m_centre(VECTOR3::ZERO), m_dimensions(VECTOR3::ZERO), m_orientation(), m_cornersStale(true),
      m_planesStale(true)
{
}

void OOBOX3::Update(const VECTOR3& centre, const VECTOR3& dimensions, const QUATERNION& orientation)
{
    // Each setter compares first, so updating with unchanged values keeps both caches.
    SetCenter(centre);
    SetDimensions(dimensions);
    SetOrientation(orientation);
}

void OOBOX3::SetCenter(const VECTOR3& centre)
{
    if (centre.x == m_centre.x && centre.y == m_centre.y && centre.z == m_centre.z)
        return;
    m_centre = centre;
    m_cornersStale = m_planesStale = true;
}

void OOBOX3::SetDimensions(const VECTOR3& dimensions)
{
    if (dimensions.x == m_dimensions.x && dimensions.y == m_dimensions.y && dimensions.z == m_dimensions.z)
        return;
    m_dimensions = dimensions;
    m_cornersStale = m_planesStale = true;
}

bool OOBOX3::SetOrientation(const QUATERNION& orientation)
{
    if (!(orientation != m_orientation))
        return false;
    m_orientation = orientation;
    m_cornersStale = m_planesStale = true;
    return true;
}

const VECTOR3* OOBOX3::GetCornersRef()
{
    if (m_cornersStale)
        UpdateCorners();
    // Points into the box's own cache. After a setter, call again before reading, since corners
    // are recomputed only here and in the plane update.
    return m_corners;
}

const PLANE3* OOBOX3::GetPlanesRef()
{
    if (m_planesStale)
        UpdatePlanes();
    return m_planes;
}

void OOBOX3::UpdateCorners()
{
    const VECTOR3 h = m_dimensions * 0.5f;
    MATRIX4 rotation;
    m_orientation.CopyTransformationMatrix(&rotation);
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 of the index picks the x side, bit 2 the y side and bit 1 the z side: corner 5 is
        // (+x, +y, -z).
        VECTOR3 corner(i & 1 ? h.x : -h.x, i & 4 ? h.y : -h.y, i & 2 ? h.z : -h.z);
        rotation.TransformAsRotation(&corner);
        m_corners[i] = corner + m_centre;
    }
    m_cornersStale = false;
    // Planes are derived from corners, so new corners outdate them.
    m_planesStale = true;
}

void OOBOX3::UpdatePlanes()
{
    if (m_cornersStale)
        UpdateCorners();
    for (int i = 0; i < 6; ++i)
    {
        const VECTOR3& k1 = m_corners[PLANE_CORNERS[i][0]];
        const VECTOR3& k2 = m_corners[PLANE_CORNERS[i][1]];
        const VECTOR3& k3 = m_corners[PLANE_CORNERS[i][2]];
        // The corner order makes the normals point out of the box. Face 1 uses corners 4, 7 and 5:
        // (x + z) cross x gives +y.
        VECTOR3 n = (k2 - k1).Cross(k3 - k1);
        const float squaredLength = n.Dot(n);
        // A box with a zero dimension has faces without area; they get a zero normal instead of a
        // division by zero.
        n = squaredLength > 0.0f ? n * (1.0f / std::sqrt(squaredLength)) : VECTOR3::ZERO;
        m_planes[i].m_normal = n;
        m_planes[i].m_d = -n.Dot(k1);
    }
    // Cleared last, because UpdateCorners above sets it again.
    m_planesStale = false;
}

VECTOR3 OOBOX3::GetAxis(int i) const
{
    // An index other than 0 or 1 gives the forward axis.
    if (i == 0)
        return m_orientation.GetRight();
    if (i == 1)
        return m_orientation.GetUp();
    return m_orientation.GetForward();
}

float OOBOX3::GetSqrDistanceTo(const VECTOR3& p, VECTOR3* point, VECTOR3* closest) const
{
    const VECTOR3 half = m_dimensions * 0.5f;
    const VECTOR3 v = p - m_centre;
    MATRIX4 rotation;
    m_orientation.CopyTransformationMatrix(&rotation);
    VECTOR3 axes[3];
    // These getters add the translation row, so the results are plain axes only while the rotation
    // matrix has no translation.
    rotation.CopyRi(&axes[0]);
    rotation.CopyUp(&axes[1]);
    rotation.CopyFw(&axes[2]);
    const float halves[3] = {half.x, half.y, half.z};

    float squaredDistance = 0.0f;
    VECTOR3 nearest = m_centre;
    for (int k = 0; k < 3; ++k)
    {
        // Measures the offset along one box axis and clamps it to the half size. With a half size
        // of 1, an offset of 3 adds 4 to the squared distance and clamps to 1. A point inside adds
        // nothing and is its own nearest point.
        float projected = v.Dot(axes[k]);
        if (projected < -halves[k])
        {
            squaredDistance += (projected + halves[k]) * (projected + halves[k]);
            projected = -halves[k];
        }
        else if (projected > halves[k])
        {
            squaredDistance += (projected - halves[k]) * (projected - halves[k]);
            projected = halves[k];
        }
        nearest += axes[k] * projected;
    }
    if (point)
        *point = p;
    if (closest)
        *closest = nearest;
    return squaredDistance;
}

bool OOBOX3::TestSegmentWithPlane(int face, const VECTOR3& a, const VECTOR3& b, VECTOR3* hit)
{
    if (face < 0 || face > 5)
        return false;
    // Fetching the planes also refreshes the corners, which are read directly below.
    const PLANE3& plane = GetPlanesRef()[face];
    // Rejects only when both ends lie strictly on one side; an end touching the plane gives 0 and
    // goes on.
    if ((plane.m_normal.Dot(a) + plane.m_d) * (plane.m_normal.Dot(b) + plane.m_d) > 0.0f)
        return false;
    const VECTOR3 x = plane.IntersectLine(a, b, nullptr);
    // Written before the face test, so hit can be filled in even when the result is false.
    if (hit)
        *hit = x;
    const VECTOR3& q = m_corners[FACE_CORNERS[face][0]];
    const VECTOR3& r = m_corners[FACE_CORNERS[face][1]];
    const VECTOR3& s = m_corners[FACE_CORNERS[face][2]];
    const VECTOR3& t = m_corners[FACE_CORNERS[face][3]];
    // Measuring from T along its two edges and from Q along its two bounds the point on all four
    // sides. Points on an edge count as inside.
    return (s - t).Dot(x - t) >= 0.0f && (r - t).Dot(x - t) >= 0.0f && (s - q).Dot(x - q) >= 0.0f &&
           (r - q).Dot(x - q) >= 0.0f;
}

OOBOX3 OOBOX3::BuildMinBounding(const VECTOR3* points, unsigned count)
{
    OOBOX3 box;
    if (count == 0)
        return box;

    VECTOR3 sum = VECTOR3::ZERO;
    for (unsigned i = 0; i < count; ++i)
        sum += points[i];
    const VECTOR3 mean = sum * (1.0f / count);

    unsigned mainPoint = 0;
    float bestScore = 0.0f;
    for (unsigned j = 0; j < count; ++j)
    {
        // Scores each point by how strongly the others line up with its offset from the mean, in
        // either direction. The work grows with the square of count, and the first point wins a
        // tie.
        const VECTOR3 offset = points[j] - mean;
        float score = 0.0f;
        for (unsigned k = 0; k < count; ++k)
            if (k != j)
                score += std::fabs((points[k] - mean).Dot(offset));
        if (score > bestScore)
        {
            bestScore = score;
            mainPoint = j;
        }
    }

    const VECTOR3 forward = (points[mainPoint] - mean).Normal();
    MATRIX4 rotation = MATRIX4::IDENTITY;
    // When the chosen point sits at the mean, as with a single point, there is no direction and
    // the box keeps the world axes.
    if (forward.Dot(forward) > 0.0f)
    {
        const VECTOR3 side = forward.Cross(GuideAxis(forward)).Normal();
        const VECTOR3 up = side.Cross(forward).Normal();
        rotation.SetUpAndForward(up, forward);
    }

    // The transpose of a pure rotation is its inverse, so this takes world points into the box's
    // axes. The box encloses the points along these axes; no search for a smaller one follows.
    const MATRIX4 toBox = rotation.GetTranspose();
    VECTOR3 low = toBox.GetTransformedAsRotation(points[0]);
    VECTOR3 high = low;
    for (unsigned i = 1; i < count; ++i)
    {
        const VECTOR3 local = toBox.GetTransformedAsRotation(points[i]);
        low.Set(min(low.x, local.x), min(low.y, local.y), min(low.z, local.z));
        high.Set(max(high.x, local.x), max(high.y, local.y), max(high.z, local.z));
    }

    // Dimensions are full extents. Along an axis running from 2 to 6 the size is 4 and the middle
    // 4, and that middle is then rotated back to world space.
    box.m_dimensions = high - low;
    box.m_centre = rotation.GetTransformedAsRotation((low + high) * 0.5f);
    box.m_orientation = QUATERNION(rotation);
    // The fields were written without the setters, so the caches are marked stale by hand.
    box.m_cornersStale = box.m_planesStale = true;
    return box;
}
