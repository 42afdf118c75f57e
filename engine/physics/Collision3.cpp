// The collision primitives' base, the sphere, capsule and custom-collider kinds, and the pairwise tests with
// their table.
#include "physics/Collision3.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/segment3_BBox3_Distance.h"
#include "physics/CollisionTests.h"

// Indexed by GetType(), so the order must stay that of the type values. The rows and columns of
// CollisionTests follow the same order.
const char CPRIMITIVE3TYPESTRINGS[][30] = {"CustomCollider", "Sphere",  "OOBox", "Plane",
                                           "Segment",        "Capsule", ""};

const char* CPRIMITIVE3::GetPrimitive3Name() const
{
    return CPRIMITIVE3TYPESTRINGS[GetType()];
}

// ---------------------------------------------------------------------------------------------------------------
// The kinds

void SPHERE3::Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION&)
{
    // Only the x scale counts, as the diameter: a scale of (2, 5, 5) gives a radius of 1. The
    // sphere is never stretched, and the rotation does not matter.
    m_centre = position;
    SetRadius(0.5f * scale.x);
}

// The radius and its square must change together, because some tests read the one and some the
// other. Writing m_radius alone would leave TestSphere3Segment3 with the old size.
void SPHERE3::SetRadius(float radius)
{
    m_radius = radius;
    m_squaredRadius = radius * radius;
}

void CAPSULE3::Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation)
{
    // The x scale is the diameter, as for the sphere, while the y scale goes to the axis segment;
    // the z scale is unused.
    m_radius = 0.5f * scale.x;
    m_squaredRadius = m_radius * m_radius;
    m_axis.Set(position, rotation, scale.y);
}

void CAPSULE3::Update(const VECTOR3& start, const VECTOR3& end, float radius)
{
    m_radius = radius;
    m_squaredRadius = radius * radius;
    m_axis.m_start = start;
    m_axis.m_end = end;
    // The ends are written straight into the axis, so this call has to come after both of them.
    m_axis.UpdateData();
}

// Only the placement is stored. The shape itself is known to the callback, which the two
// CheckCustomCollider functions ask.
void CUSTOMCOLLIDER::Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation)
{
    m_position = position;
    m_scale = scale;
    m_rotation = rotation;
}

// ---------------------------------------------------------------------------------------------------------------
// The pairwise tests

namespace
{
float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

// The box's half extents and axes as arrays.
void BoxFrame(const OOBOX3& box, float half[3], VECTOR3 axis[3])
{
    // m_dimensions holds full edge lengths, while the tests measure from the centre and so need
    // halves.
    half[0] = 0.5f * box.m_dimensions.x;
    half[1] = 0.5f * box.m_dimensions.y;
    half[2] = 0.5f * box.m_dimensions.z;
    for (int i = 0; i < 3; ++i)
        axis[i] = box.GetAxis(i);
}

// Both bounds inclusive.
bool InsideBox(const VECTOR3& p, const VECTOR3& centre, const float half[3], const VECTOR3 axis[3])
{
    // The offset from the centre is projected on each box axis, which turns the test into three
    // interval checks. This relies on axes of unit length.
    const VECTOR3 d = p - centre;
    for (int i = 0; i < 3; ++i)
    {
        const float local = d.Dot(axis[i]);
        if (local < -half[i] || local > half[i])
            return false;
    }
    return true;
}

// How far past the end the segment is carried when both its ends lie in the box.
constexpr float INSIDE_EXTENSION = 32000.0f;
// Cosine above which two box axes count as parallel, an angle of about 0.08 degrees. The cross
// product of such axes is nearly zero and gives no usable separating axis.
constexpr float PARALLEL_CUTOFF = 0.999999f;
} // namespace

// Stands in the table for pairs that have no test. It logs both kinds and reports no contact,
// leaving the contact info untouched.
bool COLLISIONTESTS::NoCollisionTest(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO*)
{
    LOG::l("%s> There is no collision test between %s and %s. \t\tUse wisely the collision masks to prevent "
           "this "
           "error.",
           "NoCollisionTest", a->GetPrimitive3Name(), b->GetPrimitive3Name());
    return false;
}

bool COLLISIONTESTS::TestSphere3Sphere3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const SPHERE3* a = static_cast<SPHERE3*>(first);
    const SPHERE3* b = static_cast<SPHERE3*>(second);
    const VECTOR3 d = b->m_centre - a->m_centre;
    const float sum = a->m_radius + b->m_radius;
    const float squared = d.Dot(d);
    // Comparing squares spares the square root for pairs that miss. Spheres that just touch count
    // as a contact.
    if (squared > sum * sum)
        return false;
    if (info)
    {
        const float length = std::sqrt(squared);
        const VECTOR3 n = d / length;
        info->m_normal = n;
        info->m_depth = sum - length;
        info->m_point = b->m_centre - n * b->m_radius;
        // The flags are added to those already set, here and in the other tests, so bits from an
        // earlier use of the same info stay.
        info->m_flags |= FULLCONTACT3INFO::ALL;
    }
    return true;
}

// Works in the box's frame: p is the sphere's centre along each box axis and e its distance beyond
// the face, negative inside. The number of axes on which the centre is outside picks the case:
// none is always a contact, one is measured to a face, more to an edge or corner.
bool COLLISIONTESTS::TestSphere3OOBox3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const SPHERE3* s = static_cast<SPHERE3*>(first);
    const OOBOX3* box = static_cast<OOBOX3*>(second);
    float half[3];
    VECTOR3 axis[3];
    BoxFrame(*box, half, axis);
    const VECTOR3 d = s->m_centre - box->m_centre;
    float p[3], e[3];
    int outside = 0;
    float squaredExcess = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        p[i] = d.Dot(axis[i]);
        e[i] = std::fabs(p[i]) - half[i];
        if (std::fabs(p[i]) > half[i])
        {
            ++outside;
            squaredExcess += e[i] * e[i];
        }
    }
    const float r = s->m_radius;
    bool contact = true;
    if (outside == 1)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (std::fabs(p[i]) > half[i])
                contact = e[i] <= r;
        }
    }
    else if (outside > 1)
        contact = squaredExcess <= r * r;
    if (!contact)
        return false;
    if (info)
    {
        // The contact is described by a single face axis, the one with the strictly largest
        // excess; a tie leaves axis 1.
        int k = 1;
        if (e[0] > e[1] && e[0] > e[2])
            k = 0;
        else if (e[2] > e[1] && e[2] > e[0])
            k = 2;
        // A half extent of 1, a centre at 1.3 and a radius of 0.5 give 0.2. With the centre inside
        // the box e is negative, so the depth exceeds the radius.
        info->m_depth = r - e[k];
        // The sign turns the axis so that the normal points from the sphere into the box.
        info->m_normal = p[k] > 0.0f ? axis[k] * -1.0f : axis[k];
        // The contact point is not computed here, so its flag is left out and callers must not
        // rely on m_point.
        info->m_flags |= FULLCONTACT3INFO::NORMAL | FULLCONTACT3INFO::DEPTH;
    }
    return true;
}

bool COLLISIONTESTS::TestSphere3Plane3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const SPHERE3* s = static_cast<SPHERE3*>(first);
    const PLANE3* plane = static_cast<PLANE3*>(second);
    float distance = 0.0f;
    const VECTOR3 projection = plane->GetProjectionOnPlane(s->m_centre, &distance);
    // The info is filled before the result is known, so it is also written when there is no
    // contact. Here m_depth is the distance reported for the centre, not the overlap.
    if (info)
    {
        info->m_depth = distance;
        info->m_point = projection;
        info->m_normal = (projection - s->m_centre).Normal();
        info->m_flags |= FULLCONTACT3INFO::ALL;
    }
    // Strictly less, so a distance equal to the radius is no contact, unlike in the sphere and box
    // tests above.
    return distance < s->m_radius;
}

bool COLLISIONTESTS::TestSphere3Segment3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const SPHERE3* s = static_cast<SPHERE3*>(first);
    const SEGMENT3* segment = static_cast<SEGMENT3*>(second);
    float t = 0.0f;
    const float squared = segment->GetSqrDistanceToVector(s->m_centre, &t);
    // As with the plane, the info is written for a miss too, and m_depth is a distance instead of
    // an overlap.
    if (info)
    {
        const VECTOR3 q = segment->m_start + segment->m_direction * t;
        info->m_point = q;
        info->m_depth = std::sqrt(squared);
        // Not normalised: the vector runs from the centre to the closest point and keeps its
        // length.
        info->m_normal = q - s->m_centre;
        info->m_flags |= FULLCONTACT3INFO::ALL;
    }
    return squared <= s->m_squaredRadius;
}

// The capsule is treated as its axis segment with a radius, so the test is one distance against
// the sum of the radii. Radii of 0.5 and 1 with a distance of 1.2 give a depth of 0.3.
bool COLLISIONTESTS::TestSphere3Capsule3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const SPHERE3* s = static_cast<SPHERE3*>(first);
    const CAPSULE3* c = static_cast<CAPSULE3*>(second);
    float t = 0.0f;
    const float distance = c->m_axis.GetDistanceToVector(s->m_centre, &t);
    const float sum = c->m_radius + s->m_radius;
    if (distance > sum)
        return false;
    if (info)
    {
        const VECTOR3 q = c->m_axis.m_start + c->m_axis.m_direction * t;
        info->m_normal = (q - s->m_centre).Normal();
        info->m_depth = sum - distance;
        // The point lies on the capsule's axis, not on its surface.
        info->m_point = q;
        info->m_flags |= FULLCONTACT3INFO::ALL;
    }
    return true;
}

// Separating axis test: two boxes are apart exactly when their projections on one of 15 axes do
// not overlap, namely three axes of each box and the nine cross products between them. The first
// gap found ends the test. The contact info is never filled.
bool COLLISIONTESTS::TestOOBox3OOBox3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO*)
{
    const OOBOX3* a = static_cast<OOBOX3*>(first);
    const OOBOX3* b = static_cast<OOBOX3*>(second);
    float ea[3], eb[3];
    VECTOR3 aa[3], ab[3];
    BoxFrame(*a, ea, aa);
    BoxFrame(*b, eb, ab);
    float r[3][3], absR[3][3];
    bool parallel = false;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Row i, column j holds the cosine between axis i of the first box and axis j of the
            // second. All later projections come from this matrix instead of world vectors.
            r[i][j] = aa[i].Dot(ab[j]);
            absR[i][j] = std::fabs(r[i][j]);
            if (absR[i][j] > PARALLEL_CUTOFF)
                parallel = true;
        }
    }
    const VECTOR3 offset = a->m_centre - b->m_centre;
    // The offset between the centres, expressed in the first box's frame.
    const float t[3] = {offset.Dot(aa[0]), offset.Dot(aa[1]), offset.Dot(aa[2])};

    for (int i = 0; i < 3; ++i)
    {
        // Reach of the second box along an axis of the first. For unit cubes turned 45 degrees to
        // each other about z, it is 0.707 along x, so centres 1.2 apart in x still overlap there
        // (limit 1.207) and 1.3 apart are separated.
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        // The offset is in the first box's frame, so column j of the matrix projects it on the
        // second box's axis j.
        const float distance = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(distance) > ra + eb[j])
            return false;
    }
    // With a parallel pair of axes the six face axes already decide the result. Going on would
    // compare values near zero, where rounding could report a false gap.
    if (parallel)
        return true;
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Projection on the cross product of the first box's axis i and the second's axis j.
            // That product is perpendicular to both, so t[i], ea[i] and eb[j] drop out and only
            // the two other indices of each box remain.
            const float distance = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const float radii =
                ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j] + eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(distance) > radii)
                return false;
        }
    }
    return true;
}

// Projects the box on the plane's normal and compares this reach with the centre's distance. A
// unit cube lying flat reaches 0.5, one tilted by 45 degrees about an edge direction 0.707. The
// contact info is not filled.
bool COLLISIONTESTS::TestOOBox3Plane3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO*)
{
    const OOBOX3* box = static_cast<OOBOX3*>(first);
    const PLANE3* plane = static_cast<PLANE3*>(second);
    float half[3];
    VECTOR3 axis[3];
    BoxFrame(*box, half, axis);
    float radius = 0.0f;
    for (int i = 0; i < 3; ++i)
        radius += half[i] * std::fabs(axis[i].Dot(plane->m_normal));
    return plane->GetDistanceToVector(box->m_centre, nullptr, nullptr) <= radius;
}

// Measures the distance from the capsule's axis to the box and compares it with the radius, so the
// round ends need no case of their own.
bool COLLISIONTESTS::TestOOBox3Capsule3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    OOBOX3* box = static_cast<OOBOX3*>(first);
    CAPSULE3* c = static_cast<CAPSULE3*>(second);
    SEGMENT3::CDistanceToOOBOX3 query(&c->m_axis, box);
    const float squared = query.GetSquared();
    if (squared > c->m_squaredRadius)
        return false;
    if (info)
    {
        info->m_depth = c->m_radius - std::sqrt(squared);
        // Points from the box toward the capsule's axis, that is from the first primitive to the
        // second. No contact point is given, as the flags show.
        info->m_normal = (query.m_closestOnSegment - query.m_closestOnBox).Normal();
        info->m_flags |= FULLCONTACT3INFO::NORMAL | FULLCONTACT3INFO::DEPTH;
    }
    return true;
}

// Two cases: with an end inside the box, the contact is where the segment leaves it; with both
// outside, it must cross two faces and the contact is the crossing nearer the start.
bool COLLISIONTESTS::TestOOBox3Segment3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    OOBOX3* box = static_cast<OOBOX3*>(first);
    const SEGMENT3* segment = static_cast<SEGMENT3*>(second);
    float half[3];
    VECTOR3 axis[3];
    BoxFrame(*box, half, axis);
    const bool startInside = InsideBox(segment->m_start, box->m_centre, half, axis);
    const bool endInside = InsideBox(segment->m_end, box->m_centre, half, axis);
    const PLANE3* planes = box->GetPlanesRef();

    if (startInside || endInside)
    {
        // The segment is turned round if needed so that it runs from the inside end outward.
        VECTOR3 from = startInside ? segment->m_start : segment->m_end;
        VECTOR3 to = startInside ? segment->m_end : segment->m_start;
        // Both ends inside: the segment carried on along its own direction until it leaves the box.
        if (startInside && endInside)
        {
            from = segment->m_start;
            // Normalising first makes the extension the same length whatever the segment's own
            // length is.
            to = segment->m_start + segment->m_direction.Normal() * INSIDE_EXTENSION;
        }
        for (int face = 0; face < 6; ++face)
        {
            VECTOR3 hit;
            if (!box->TestSegmentWithPlane(face, from, to, &hit))
                continue;
            if (info)
            {
                info->m_point = hit;
                info->m_normal = planes[face].m_normal;
                // Measured from the segment's start even when the walk began at its end, so the
                // depth means the same in both cases.
                info->m_depth = Length(hit - segment->m_start);
                info->m_flags |= FULLCONTACT3INFO::ALL;
            }
            return true;
        }
        return false;
    }

    VECTOR3 hits[2];
    int faces[2];
    int count = 0;
    // A straight line crosses the surface of a box at an entry and an exit, so the search stops at
    // two hits. A failed test leaves count alone, and the next face reuses the same slot.
    for (int face = 0; face < 6 && count < 2; ++face)
    {
        if (box->TestSegmentWithPlane(face, segment->m_start, segment->m_end, &hits[count]))
            faces[count++] = face;
    }
    if (count < 2)
        return false;
    if (info)
    {
        const float d0 = Length(hits[0] - segment->m_start);
        const float d1 = Length(hits[1] - segment->m_start);
        // Faces are tried in index order, not along the segment, so the entry has to be picked by
        // distance. Distances of 3 and 1 choose the second hit and a depth of 1.
        const int k = d1 < d0 ? 1 : 0;
        info->m_point = hits[k];
        info->m_normal = planes[faces[k]].m_normal;
        info->m_depth = k ? d1 : d0;
        info->m_flags |= FULLCONTACT3INFO::ALL;
    }
    return true;
}

bool COLLISIONTESTS::TestPlane3Segment3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info)
{
    const PLANE3* plane = static_cast<PLANE3*>(first);
    const SEGMENT3* segment = static_cast<SEGMENT3*>(second);
    // Signed values of the plane equation for both ends: their signs tell the sides, and zero
    // means on the plane.
    const float ds = plane->m_normal.Dot(segment->m_start) + plane->m_d;
    const float de = plane->m_normal.Dot(segment->m_end) + plane->m_d;
    if (info)
    {
        // The normal is given for every outcome, also for a miss; the flags tell which other
        // fields hold a value.
        info->m_normal = plane->m_normal;
        info->m_flags |= FULLCONTACT3INFO::NORMAL;
    }
    // An end exactly on the plane is a contact. This comes before the side checks, which only
    // treat ends strictly off the plane. A segment lying in the plane reports its midpoint.
    if (ds == 0.0f || de == 0.0f)
    {
        if (info)
        {
            info->m_depth = 0.0f;
            if (ds == 0.0f && de == 0.0f)
                info->m_point = (segment->m_start + segment->m_end) * 0.5f;
            else
                info->m_point = de == 0.0f ? segment->m_end : segment->m_start;
            info->m_flags |= FULLCONTACT3INFO::DEPTH | FULLCONTACT3INFO::POINT;
        }
        return true;
    }
    if ((ds > 0.0f && de > 0.0f) || (ds < 0.0f && de < 0.0f))
    {
        if (info)
        {
            // A miss still reports how far the nearer end is from the plane: values of 3 and 1
            // give 1. No point is set.
            info->m_depth = min(std::fabs(ds), std::fabs(de));
            info->m_flags |= FULLCONTACT3INFO::DEPTH;
        }
        return false;
    }
    if (info)
    {
        info->m_depth = 0.0f;
        // The ends are now strictly on opposite sides, so the line cannot be parallel to the plane
        // and a crossing exists.
        info->m_point = plane->IntersectLine(segment->m_start, segment->m_end, nullptr);
        info->m_flags |= FULLCONTACT3INFO::DEPTH | FULLCONTACT3INFO::POINT;
    }
    return true;
}

bool COLLISIONTESTS::TestCapsule3Capsule3(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO*)
{
    const CAPSULE3* a = static_cast<CAPSULE3*>(first);
    const CAPSULE3* b = static_cast<CAPSULE3*>(second);
    const float squared = a->m_axis.GetSqrDistanceToSegment(b->m_axis, nullptr, nullptr);
    return std::sqrt(squared) <= a->m_radius + b->m_radius;
}

// The custom collider must be the first argument, since the casts are unchecked. The callback
// decides the result and what goes into the info; a collider without one is logged and counts as
// no contact.
bool COLLISIONTESTS::CheckCustomColliderSphere3(CPRIMITIVE3* custom, CPRIMITIVE3* sphere,
                                                FULLCONTACT3INFO* info)
{
    COLLIDERCALLBACK* callback = static_cast<CUSTOMCOLLIDER*>(custom)->m_callback;
    if (!callback)
    {
        LOG::e("%s> Trying to check collision without a collider callback", "CheckCustomColliderSphere3");
        return false;
    }
    return callback->TestSphere(static_cast<SPHERE3*>(sphere), info);
}

// Same contract as the sphere version, with the box handed to the callback's TestOOBox.
bool COLLISIONTESTS::CheckCustomColliderOOBox3(CPRIMITIVE3* custom, CPRIMITIVE3* box, FULLCONTACT3INFO* info)
{
    COLLIDERCALLBACK* callback = static_cast<CUSTOMCOLLIDER*>(custom)->m_callback;
    if (!callback)
    {
        LOG::e("%s> Trying to check collision without a collider callback", "CheckCustomColliderOOBox3");
        return false;
    }
    return callback->TestOOBox(static_cast<OOBOX3*>(box), info);
}

// The separating axis test in the plane, where the two axes of each box are enough. Touching boxes
// count as overlapping.
bool COLLISIONTESTS::TestOOBox2OOBox2(const OOBOX2& a, const OOBOX2& b)
{
    const VECTOR2 d(b.m_centre.x - a.m_centre.x, b.m_centre.y - a.m_centre.y);
    auto dot = [](const VECTOR2& u, const VECTOR2& v) { return u.x * v.x + u.y * v.y; };
    for (int k = 0; k < 2; ++k)
    {
        const VECTOR2& axis = a.m_axis[k];
        // m_extent is measured from the centre. With all extents 1 and the boxes turned 45 degrees
        // to each other, the reach is 1 + 0.707 + 0.707 = 2.414.
        const float reach = a.m_extent[k] + b.m_extent[0] * std::fabs(dot(axis, b.m_axis[0])) +
                            b.m_extent[1] * std::fabs(dot(axis, b.m_axis[1]));
        if (std::fabs(dot(d, axis)) > reach)
            return false;
    }
    // The same check with the roles swapped: a gap beside a turned box may show only along that
    // box's own axes.
    for (int k = 0; k < 2; ++k)
    {
        const VECTOR2& axis = b.m_axis[k];
        const float reach = b.m_extent[k] + a.m_extent[0] * std::fabs(dot(axis, a.m_axis[0])) +
                            a.m_extent[1] * std::fabs(dot(axis, a.m_axis[1]));
        if (std::fabs(dot(d, axis)) > reach)
            return false;
    }
    return true;
}

bool COLLISIONTESTS::TestSegmentTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c,
                                         const VECTOR3& p, const VECTOR3& q, VECTOR3* point, VECTOR3* normal,
                                         float* t, float* u, float* v)
{
    // The direction is given unit length, so the returned t is the distance from p to the hit.
    return TestSegmentTriangle(a, b, c, p, q, (q - p).Normal(), point, normal, t, u, v);
}

// Expects direction to point from p to q; t is counted in lengths of direction. The outputs are
// written only on a hit, and each may be null.
bool COLLISIONTESTS::TestSegmentTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c,
                                         const VECTOR3& p, const VECTOR3& q, const VECTOR3& direction,
                                         VECTOR3* point, VECTOR3* normal, float* t, float* u, float* v)
{
    const VECTOR3 e1 = b - a;
    const VECTOR3 e2 = c - a;
    // The ends must lie strictly on opposite sides of the plane; the signs do not depend on the normal's
    // length.
    const VECTOR3 n = e1.Cross(e2);
    const float dp = n.Dot(p - a);
    const float dq = n.Dot(q - a);
    // An end on the plane or a segment within it is no hit, and a triangle without area fails too
    // because n is zero. The negated form also rejects NaN. Since the crossing is now known to lie
    // between p and q, t needs no range check later.
    if (!((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f)))
        return false;
    const VECTOR3 h = direction.Cross(e2);
    const float det = e1.Dot(h);
    if (det == 0.0f)
        return false;
    const float f = 1.0f / det;
    const VECTOR3 s = p - a;
    // u and v weight the edges, so the hit is a + u * e1 + v * e2; points on the triangle's border
    // count. For a triangle (0,0,0), (1,0,0), (0,1,0) and a segment from (0.25, 0.25, 1) down to z
    // = -1, u and v are 0.25 and t is 1.
    const float uu = f * s.Dot(h);
    if (uu < 0.0f || uu > 1.0f)
        return false;
    const VECTOR3 r = s.Cross(e1);
    const float vv = f * direction.Dot(r);
    if (vv < 0.0f || uu + vv > 1.0f)
        return false;
    const float tt = f * e2.Dot(r);
    if (point)
        *point = p + direction * tt;
    if (t)
        *t = tt;
    if (normal)
        *normal = n.Normal();
    if (u)
        *u = uu;
    if (v)
        *v = vv;
    return true;
}

namespace
{
// A real function instead of a null pointer, so every entry of the table can be called without a
// check.
constexpr COLLISIONTESTFUNCTION NONE = COLLISIONTESTS::NoCollisionTest;
} // namespace

// Six rows for the first primitive's kind, six columns for the second's, both in the order of the
// type names. Pairs are entered once, with the lower type first: sphere and box is entry 1 * 6 + 2
// = 8, while box and sphere, entry 13, is NONE. Callers must order the pair accordingly, and a new
// kind needs a row, a column and a name in the same position.
const COLLISIONTESTFUNCTION CollisionTests[36] = {
    // CustomCollider
    NONE,
    COLLISIONTESTS::CheckCustomColliderSphere3,
    COLLISIONTESTS::CheckCustomColliderOOBox3,
    NONE,
    NONE,
    NONE,
    // Sphere
    NONE,
    COLLISIONTESTS::TestSphere3Sphere3,
    COLLISIONTESTS::TestSphere3OOBox3,
    COLLISIONTESTS::TestSphere3Plane3,
    COLLISIONTESTS::TestSphere3Segment3,
    COLLISIONTESTS::TestSphere3Capsule3,
    // OOBox
    NONE,
    NONE,
    COLLISIONTESTS::TestOOBox3OOBox3,
    COLLISIONTESTS::TestOOBox3Plane3,
    COLLISIONTESTS::TestOOBox3Segment3,
    COLLISIONTESTS::TestOOBox3Capsule3,
    // Plane
    NONE,
    NONE,
    NONE,
    NONE,
    COLLISIONTESTS::TestPlane3Segment3,
    NONE,
    // Segment
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    // Capsule
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    COLLISIONTESTS::TestCapsule3Capsule3,
};
