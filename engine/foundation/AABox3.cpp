// The axis-aligned box: merging, the ray test, the overlap test and transformed boxes.
#include "foundation/AABox3.h"

#include <limits>

#include "foundation/matrix.h"

namespace
{
// Narrows [enter, exit] to the ray parameters inside the slab low..high of one axis; false when none remain.
bool ClipToSlab(float origin, float direction, float low, float high, float& enter, float& exit)
{
    // A ray parallel to the slab is within it for its whole length or not at all, so the interval
    // stays as it is. Dividing here could give 0/0 for an origin on a face.
    if (direction == 0.0f)
        return origin >= low && origin <= high;
    float near = (low - origin) / direction;
    float far = (high - origin) / direction;
    // A negative direction meets the high face first: origin 5, direction -1 and slab 0..2 give 5
    // and 3, swapped to 3..5.
    if (near > far)
    {
        const float swapped = near;
        near = far;
        far = swapped;
    }
    enter = max(enter, near);
    exit = min(exit, far);
    // Equality passes, so a ray that only grazes an edge or corner still hits.
    return enter <= exit;
}
} // namespace

void AABOX3::Merge(const VECTOR3* p)
{
    // Both bounds are tested independently because the first point merged into an inverted box has
    // to set minimum and maximum alike.
    if (p->x < m_min.x)
        m_min.x = p->x;
    if (p->x > m_max.x)
        m_max.x = p->x;
    if (p->y < m_min.y)
        m_min.y = p->y;
    if (p->y > m_max.y)
        m_max.y = p->y;
    if (p->z < m_min.z)
        m_min.z = p->z;
    if (p->z > m_max.z)
        m_max.z = p->z;
}

bool AABOX3::Intersect(float* t, const VECTOR3* origin, const VECTOR3* direction) const
{
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    *t = 0.0f;
    // The three slabs narrow one shared interval. For a box of -1..1 on each axis and direction
    // (2,0,0), origin (-3,0,0) leaves 1..2 and yields 1, while origin (0,0,0) leaves -0.5..0.5 and
    // yields the exit, 0.5. A negative exit means the box lies wholly behind the origin.
    if (!ClipToSlab(origin->x, direction->x, m_min.x, m_max.x, enter, exit) ||
        !ClipToSlab(origin->y, direction->y, m_min.y, m_max.y, enter, exit) ||
        !ClipToSlab(origin->z, direction->z, m_min.z, m_max.z, enter, exit) || exit < 0.0f)
        return false;
    *t = enter >= 0.0f ? enter : exit;
    return true;
}

int TestAABOX3Collision(const VECTOR3& aMin, const VECTOR3& aMax, const VECTOR3& bMin, const VECTOR3& bMax)
{
    const float as[3][2] = {{aMin.x, aMax.x}, {aMin.y, aMax.y}, {aMin.z, aMax.z}};
    const float bs[3][2] = {{bMin.x, bMax.x}, {bMin.y, bMax.y}, {bMin.z, bMax.z}};
    int insideAxes = 0;
    int containingAxes = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float aLow = as[axis][0], aHigh = as[axis][1], bLow = bs[axis][0], bHigh = bs[axis][1];
        if (aHigh < bLow || aLow > bHigh)
            return AABOX3_APART;
        // Inside is strict and containing is not, so identical boxes count as containing. An axis
        // such as 0..2 against 0..5 raises neither counter, which makes the result overlapping.
        if (aLow > bLow && aHigh < bHigh)
            ++insideAxes;
        else if (aLow <= bLow && aHigh >= bHigh)
            ++containingAxes;
    }
    if (insideAxes == 3)
        return AABOX3_INSIDE;
    if (containingAxes == 3)
        return AABOX3_CONTAINING;
    return AABOX3_OVERLAPPING;
}

void XFormBoundingBox(AABOX3* out, const AABOX3* in, const MATRIX4* m)
{
    VECTOR3 corners[8];
    // Bits 0, 1 and 2 of i pick the maximum of x, y and z: 5 is max x, min y, max z. The corners
    // are copied before out is reset, which is what lets out and in be the same box.
    for (int i = 0; i < 8; ++i)
        corners[i] = VECTOR3(i & 1 ? in->m_max.x : in->m_min.x, i & 2 ? in->m_max.y : in->m_min.y,
                             i & 4 ? in->m_max.z : in->m_min.z);
    out->m_min = VECTOR3(3.3e33f, 3.3e33f, 3.3e33f);
    out->m_max = VECTOR3(-3.3e33f, -3.3e33f, -3.3e33f);
    for (const VECTOR3& corner : corners)
    {
        const VECTOR3 transformed = m->GetTransformedCoord(corner);
        out->Merge(&transformed);
    }
}
