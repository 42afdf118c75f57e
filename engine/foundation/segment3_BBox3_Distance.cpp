// Segment-to-oriented-box distance: the line-to-box distance by cases in box space, then restricted to the
// segment.
#include "foundation/segment3_BBox3_Distance.h"

namespace
{
float& At(VECTOR3& v, int i)
{
    // The writable overload returns a reference, which lets the cases below change a component
    // picked by index. An index other than 0 or 1 selects z.
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

float At(const VECTOR3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Clamps a box-space coordinate to -e..e, adding the square of what was cut off.
void ClampToExtent(float& p, float e, float& sqrDistance)
{
    // With e = 2, p = -5 adds 9 and becomes -2; a coordinate within the range adds nothing.
    // Perpendicular axes simply sum their squares.
    if (p < -e)
    {
        sqrDistance += (p + e) * (p + e);
        p = -e;
    }
    else if (p > e)
    {
        sqrDistance += (p - e) * (p - e);
        p = e;
    }
}
} // namespace

// Only the pointers are stored and the geometry is read on each query, so both objects must
// outlive this one. The results stay zero until a query runs.
SEGMENT3::CDistanceToOOBOX3::CDistanceToOOBOX3(SEGMENT3* segment, OOBOX3* box)
    : m_lineParameter(0.0f), m_box(box), m_segment(segment), m_closestOnSegment(VECTOR3::ZERO),
      m_closestOnBox(VECTOR3::ZERO)
{
}

float SEGMENT3::CDistanceToOOBOX3::Extent(int i) const
{
    // Box space has its origin at the centre, so the full size is halved. Index 0, 1, 2 must match
    // the right, up, forward order of the axes in GetSquaredToLine.
    return At(m_box->m_dimensions, i) * 0.5f;
}

// Moves the line into box space, mirrors it so that no direction component is negative, picks a
// case by which components are positive, then maps the closest box point back to the world. Both
// closest points and the line parameter are overwritten.
float SEGMENT3::CDistanceToOOBOX3::GetSquaredToLine()
{
    const VECTOR3 origin = m_segment->m_start;
    const VECTOR3 lineDirection = m_segment->m_direction.Normal();

    MATRIX4 rotation;
    m_box->m_orientation.CopyTransformationMatrix(&rotation);
    VECTOR3 axes[3];
    rotation.CopyRi(&axes[0]);
    rotation.CopyUp(&axes[1]);
    rotation.CopyFw(&axes[2]);

    const VECTOR3 offset = origin - m_box->m_centre;
    VECTOR3 point(offset.Dot(axes[0]), offset.Dot(axes[1]), offset.Dot(axes[2]));
    VECTOR3 direction(lineDirection.Dot(axes[0]), lineDirection.Dot(axes[1]), lineDirection.Dot(axes[2]));

    // The box is symmetric about its centre, so flipping an axis in both point and direction
    // changes neither the distance nor the parameter. A coordinate 3 moving at -0.6 becomes -3
    // moving at 0.6, and the cases need to consider only the positive faces first. The flags are
    // kept to undo this at the end.
    bool reflected[3];
    for (int i = 0; i < 3; ++i)
    {
        reflected[i] = At(direction, i) < 0.0f;
        if (reflected[i])
        {
            At(point, i) = -At(point, i);
            At(direction, i) = -At(direction, i);
        }
    }

    // The cases only add to the distance, and Case000 leaves the parameter alone, so both must
    // start at 0.
    float sqrDistance = 0.0f;
    m_lineParameter = 0.0f;
    if (direction.x > 0.0f)
    {
        if (direction.y > 0.0f)
        {
            if (direction.z > 0.0f)
                CaseNoZeros(point, direction, sqrDistance);
            else
                Case0(0, 1, 2, point, direction, sqrDistance);
        }
        else if (direction.z > 0.0f)
            Case0(0, 2, 1, point, direction, sqrDistance);
        else
            Case00(0, 1, 2, point, direction, sqrDistance);
    }
    else if (direction.y > 0.0f)
    {
        if (direction.z > 0.0f)
            Case0(1, 2, 0, point, direction, sqrDistance);
        else
            Case00(1, 0, 2, point, direction, sqrDistance);
    }
    else if (direction.z > 0.0f)
        Case00(2, 0, 1, point, direction, sqrDistance);
    else
        Case000(point, sqrDistance);

    // The line direction is the world-space one and was never mirrored, so it needs no correction.
    // The point now holds the closest box point, whose mirrored coordinates do have to be flipped
    // back.
    m_closestOnSegment = origin + lineDirection * m_lineParameter;
    m_closestOnBox = m_box->m_centre;
    for (int i = 0; i < 3; ++i)
        m_closestOnBox += axes[i] * (reflected[i] ? -At(point, i) : At(point, i));
    return sqrDistance;
}

// The parameter is a distance, so it is compared with the segment's length and not with 1.
// Distance to a convex box has no second minimum along a line, so when the line's closest point
// lies past an end, that end is the segment's closest. For length 4 and parameter 6, the end point
// is measured and both closest points are replaced.
float SEGMENT3::CDistanceToOOBOX3::GetSquared()
{
    const float sqrDistance = GetSquaredToLine();
    if (m_lineParameter > m_segment->m_length)
        return m_box->GetSqrDistanceTo(m_segment->m_end, &m_closestOnSegment, &m_closestOnBox);
    if (m_lineParameter < 0.0f)
        return m_box->GetSqrDistanceTo(m_segment->m_start, &m_closestOnSegment, &m_closestOnBox);
    return sqrDistance;
}

// Expects the line to cross the plane at +e0 no further out than +e1 and +e2, which CaseNoZeros
// arranges. What remains is whether the crossing falls short of -e1 or -e2, which leads to the
// face itself, one of two edges or a corner. The extents and offsets are copied first because
// every branch overwrites point.
void SEGMENT3::CDistanceToOOBOX3::Face(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction,
                                       const VECTOR3& pointMinusExtent, float& sqrDistance)
{
    const float d0 = At(direction, i0), d1 = At(direction, i1), d2 = At(direction, i2);
    const float pmE0 = At(pointMinusExtent, i0), pmE1 = At(pointMinusExtent, i1),
                pmE2 = At(pointMinusExtent, i2);
    const float e0 = Extent(i0), e1 = Extent(i1), e2 = Extent(i2);
    const float ppE1 = At(point, i1) + e1;
    const float ppE2 = At(point, i2) + e2;

    // The line meets the edge of face i0 along axis i1 (on the side -e2) or the corner beyond it.
    const auto edgeAlongI1 = [&](float lengthSqr, float tmp)
    {
        // The quotient tmp / lengthSqr is how far along the edge, from its -e1 corner, the line
        // comes closest. With e1 = 3, a value of 4 gives coordinate 1, while anything above 6 is
        // past the edge and uses the +e1 corner.
        if (tmp <= 2.0f * lengthSqr * e1)
        {
            const float t = tmp / lengthSqr;
            lengthSqr += d1 * d1;
            const float gap = ppE1 - t;
            // Delta is the direction dotted with the offset from the box point to the line's
            // point. Minimising along the line gives -delta / lengthSqr, and adding delta *
            // parameter removes the part of the offset along the line: squared offset 25, delta 3
            // and squared length 1 leave 16.
            const float delta = d0 * pmE0 + d1 * gap + d2 * ppE2;
            const float parameter = -delta / lengthSqr;
            sqrDistance += pmE0 * pmE0 + gap * gap + ppE2 * ppE2 + delta * parameter;
            m_lineParameter = parameter;
            At(point, i0) = e0;
            At(point, i1) = t - e1;
            At(point, i2) = -e2;
        }
        else
        {
            lengthSqr += d1 * d1;
            const float delta = d0 * pmE0 + d1 * pmE1 + d2 * ppE2;
            const float parameter = -delta / lengthSqr;
            sqrDistance += pmE0 * pmE0 + pmE1 * pmE1 + ppE2 * ppE2 + delta * parameter;
            m_lineParameter = parameter;
            At(point, i0) = e0;
            At(point, i1) = e1;
            At(point, i2) = -e2;
        }
    };
    // The same with the roles of i1 and i2 exchanged.
    const auto edgeAlongI2 = [&](float lengthSqr, float tmp)
    {
        if (tmp <= 2.0f * lengthSqr * e2)
        {
            const float t = tmp / lengthSqr;
            lengthSqr += d2 * d2;
            const float gap = ppE2 - t;
            const float delta = d0 * pmE0 + d1 * ppE1 + d2 * gap;
            const float parameter = -delta / lengthSqr;
            sqrDistance += pmE0 * pmE0 + ppE1 * ppE1 + gap * gap + delta * parameter;
            m_lineParameter = parameter;
            At(point, i0) = e0;
            At(point, i1) = -e1;
            At(point, i2) = t - e2;
        }
        else
        {
            lengthSqr += d2 * d2;
            const float delta = d0 * pmE0 + d1 * ppE1 + d2 * pmE2;
            const float parameter = -delta / lengthSqr;
            sqrDistance += pmE0 * pmE0 + ppE1 * ppE1 + pmE2 * pmE2 + delta * parameter;
            m_lineParameter = parameter;
            At(point, i0) = e0;
            At(point, i1) = -e1;
            At(point, i2) = e2;
        }
    };

    const float lengthSqr02 = d0 * d0 + d2 * d2;
    const float lengthSqr01 = d0 * d0 + d1 * d1;
    // These are the positions along the two edges, still multiplied by the squared length, so
    // their signs alone tell whether the closest spot lies before the -e corner.
    const float tmp1 = lengthSqr02 * ppE1 - d1 * (d0 * pmE0 + d2 * ppE2);
    const float tmp2 = lengthSqr01 * ppE2 - d2 * (d0 * pmE0 + d1 * ppE1);

    // This is the test that the crossing's i1 coordinate is at least -e1, multiplied through by
    // d0. The order holds because d0 is positive here.
    if (d0 * ppE1 >= d1 * pmE0)
    {
        if (d0 * ppE2 >= d2 * pmE0)
        {
            // The line meets the face: distance 0.
            const float inverse = 1.0f / d0;
            At(point, i0) = e0;
            At(point, i1) -= d1 * pmE0 * inverse;
            At(point, i2) -= d2 * pmE0 * inverse;
            m_lineParameter = -pmE0 * inverse;
        }
        else
            edgeAlongI1(lengthSqr02, tmp1);
    }
    else if (d0 * ppE2 >= d2 * pmE0)
        edgeAlongI2(lengthSqr01, tmp2);
    else if (tmp1 >= 0.0f)
        edgeAlongI1(lengthSqr02, tmp1);
    else if (tmp2 >= 0.0f)
        edgeAlongI2(lengthSqr01, tmp2);
    else
    {
        // The corner (-e1, -e2) of the face is closest.
        const float lengthSqr = lengthSqr01 + d2 * d2;
        const float delta = d0 * pmE0 + d1 * ppE1 + d2 * ppE2;
        const float parameter = -delta / lengthSqr;
        sqrDistance += pmE0 * pmE0 + ppE1 * ppE1 + ppE2 * ppE2 + delta * parameter;
        m_lineParameter = parameter;
        At(point, i0) = e0;
        At(point, i1) = -e1;
        At(point, i2) = -e2;
    }
}

void SEGMENT3::CDistanceToOOBOX3::CaseNoZeros(VECTOR3& point, const VECTOR3& direction, float& sqrDistance)
{
    const VECTOR3 pointMinusExtent(point.x - Extent(0), point.y - Extent(1), point.z - Extent(2));
    // Each comparison asks which positive face plane the line crosses first, cross-multiplied to
    // avoid dividing by the direction. The first one crossed is the only one whose crossing cannot
    // lie beyond the other two positive extents.
    if (direction.y * pointMinusExtent.x >= direction.x * pointMinusExtent.y)
    {
        if (direction.z * pointMinusExtent.x >= direction.x * pointMinusExtent.z)
            Face(0, 1, 2, point, direction, pointMinusExtent, sqrDistance);
        else
            Face(2, 0, 1, point, direction, pointMinusExtent, sqrDistance);
    }
    else
    {
        if (direction.z * pointMinusExtent.y >= direction.y * pointMinusExtent.z)
            Face(1, 2, 0, point, direction, pointMinusExtent, sqrDistance);
        else
            Face(2, 0, 1, point, direction, pointMinusExtent, sqrDistance);
    }
}

// The line does not move along i2, so the problem is a line against a rectangle in i0 and i1, with
// the i2 offset added separately at the end.
void SEGMENT3::CDistanceToOOBOX3::Case0(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction,
                                        float& sqrDistance)
{
    const float d0 = At(direction, i0), d1 = At(direction, i1);
    const float e0 = Extent(i0), e1 = Extent(i1), e2 = Extent(i2);
    const float pmE0 = At(point, i0) - e0;
    const float pmE1 = At(point, i1) - e1;
    const float product0 = d1 * pmE0;
    const float product1 = d0 * pmE1;

    if (product0 >= product1)
    {
        // The line meets the plane of axis i0 at +e0.
        At(point, i0) = e0;
        const float ppE1 = At(point, i1) + e1;
        // A delta of 0 or more means the crossing is at or below -e1, so the line misses the
        // rectangle and the corner (e0, -e1) is closest. With both extents 1, point (3, 0) and
        // direction (0.6, 0.8), delta is 1.6 - 0.6 = 1, which adds 1 and gives parameter -2.
        const float delta = product0 - d0 * ppE1;
        if (delta >= 0.0f)
        {
            const float inverseLengthSqr = 1.0f / (d0 * d0 + d1 * d1);
            sqrDistance += delta * delta * inverseLengthSqr;
            At(point, i1) = -e1;
            m_lineParameter = -(d0 * pmE0 + d1 * ppE1) * inverseLengthSqr;
        }
        else
        {
            const float inverse = 1.0f / d0;
            // The line passes through the rectangle, so nothing is added and the crossing itself
            // is the closest point.
            At(point, i1) -= product0 * inverse;
            m_lineParameter = -pmE0 * inverse;
        }
    }
    else
    {
        // The line meets the plane of axis i1 at +e1.
        At(point, i1) = e1;
        const float ppE0 = At(point, i0) + e0;
        const float delta = product1 - d1 * ppE0;
        if (delta >= 0.0f)
        {
            const float inverseLengthSqr = 1.0f / (d0 * d0 + d1 * d1);
            sqrDistance += delta * delta * inverseLengthSqr;
            At(point, i0) = -e0;
            m_lineParameter = -(d0 * ppE0 + d1 * pmE1) * inverseLengthSqr;
        }
        else
        {
            const float inverse = 1.0f / d1;
            At(point, i0) -= product1 * inverse;
            m_lineParameter = -pmE1 * inverse;
        }
    }

    ClampToExtent(At(point, i2), e2, sqrDistance);
}

void SEGMENT3::CDistanceToOOBOX3::Case00(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction,
                                         float& sqrDistance)
{
    // The parameter needs the original coordinate, so it is taken before the next line overwrites
    // it. Every place beside the box is equally close, and the +extent face is the one reported:
    // extent 2, coordinate -5 and direction 1 give 7.
    m_lineParameter = (Extent(i0) - At(point, i0)) / At(direction, i0);
    At(point, i0) = Extent(i0);
    ClampToExtent(At(point, i1), Extent(i1), sqrDistance);
    ClampToExtent(At(point, i2), Extent(i2), sqrDistance);
}

void SEGMENT3::CDistanceToOOBOX3::Case000(VECTOR3& point, float& sqrDistance)
{
    // Reached when the direction is zero, as for a zero-length segment, which reduces the query to
    // a point against the box.
    for (int i = 0; i < 3; ++i)
        ClampToExtent(At(point, i), Extent(i), sqrDistance);
}
