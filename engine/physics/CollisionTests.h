// The collision primitives beyond the foundation's boxes, planes and segments (spheres, capsules and custom
// colliders), the contact record a test may fill, and COLLISIONTESTS: the pairwise tests between the kinds,
// reached through the 6 x 6 table CollisionTests indexed by [kind of first * 6 + kind of second], with the
// axis-aligned box relations of the visibility partitions and the screen-box test of the collision step.
//
// A test's normal points from its first primitive towards its second unless the test says otherwise; a test
// sets only the fields it names and their flag bits, and clears nothing.
#pragma once

#include <cstdint>

#include "foundation/OOBox2.h"
#include "foundation/Quaternion.h"
#include "foundation/oobox3.h"
#include "foundation/plane.h"
#include "foundation/segment3.h"
#include "foundation/vector.h"
#include "physics/Collision3.h"

enum CPRIMITIVE3KIND
{
    CPRIMITIVE3TYPE_CUSTOMCOLLIDER = 0,
    CPRIMITIVE3TYPE_SPHERE = 1,
    CPRIMITIVE3TYPE_OOBOX = 2,
    CPRIMITIVE3TYPE_PLANE = 3,
    CPRIMITIVE3TYPE_SEGMENT = 4,
    CPRIMITIVE3TYPE_CAPSULE = 5,
    // A collision copy without a master has no kind.
    CPRIMITIVE3TYPE_NONE = 6
};

struct FULLCONTACT3INFO
{
    enum : uint8_t
    {
        NORMAL = 1,
        DEPTH = 2,
        POINT = 4,
        ALL = 7
    };
    VECTOR3 m_normal{0.0f, 0.0f, 0.0f};
    float m_depth = 0.0f;
    VECTOR3 m_point{0.0f, 0.0f, 0.0f};
    uint8_t m_flags = 0;
};

class SPHERE3 : public CPRIMITIVE3
{
public:
    VECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    // Kept equal to m_radius * m_radius.
    float m_squaredRadius = 0.0f;

    // Centred on the position with a diameter of scale.x; the rotation is not used.
    void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) override;
    CPRIMITIVE3TYPE GetType() const override { return CPRIMITIVE3TYPE_SPHERE; }
    void SetRadius(float radius);
};

class CAPSULE3 : public CPRIMITIVE3
{
public:
    float m_radius = 0.0f;
    float m_squaredRadius = 0.0f;
    SEGMENT3 m_axis;

    // Radius 0.5 * scale.x; the axis scale.y long along the rotation's up axis, starting at its upper end.
    void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) override;
    CPRIMITIVE3TYPE GetType() const override { return CPRIMITIVE3TYPE_CAPSULE; }
    // The two ends and the radius directly.
    virtual void Update(const VECTOR3& start, const VECTOR3& end, float radius);
};

// What a custom collider delegates its tests to. No implementation exists in this system.
class COLLIDERCALLBACK
{
public:
    virtual bool TestSphere(SPHERE3* sphere, FULLCONTACT3INFO* info) = 0;
    virtual bool TestOOBox(OOBOX3* box, FULLCONTACT3INFO* info) = 0;
    virtual bool TestScreenBox(const OOBOX2* box) = 0;
    virtual ~COLLIDERCALLBACK() = default;
};

class CUSTOMCOLLIDER : public CPRIMITIVE3
{
public:
    CUSTOMCOLLIDER() = default;
    CUSTOMCOLLIDER(const CUSTOMCOLLIDER&) = delete;
    CUSTOMCOLLIDER& operator=(const CUSTOMCOLLIDER&) = delete;
    ~CUSTOMCOLLIDER() override { delete m_callback; }

    // Stores the three values.
    void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) override;
    CPRIMITIVE3TYPE GetType() const override { return CPRIMITIVE3TYPE_CUSTOMCOLLIDER; }

    // Owned; null at creation.
    COLLIDERCALLBACK* m_callback = nullptr;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    QUATERNION m_rotation;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
};

typedef bool (*COLLISIONTESTFUNCTION)(CPRIMITIVE3* first, CPRIMITIVE3* second, FULLCONTACT3INFO* info);

struct COLLISIONTESTS
{
    // Box 2 inside box 1 on all three axes, bounds included.
    static bool AABBContains(const VECTOR3& min1, const VECTOR3& max1, const VECTOR3& min2,
                             const VECTOR3& max2)
    {
        return min1.x <= min2.x && min1.y <= min2.y && min1.z <= min2.z && max2.x <= max1.x &&
               max2.y <= max1.y && max2.z <= max1.z;
    }
    // On some axis bMax < aMin or bMin > aMax; boxes that only touch are not outside.
    static bool AABBOutside(const VECTOR3& aMin, const VECTOR3& aMax, const VECTOR3& bMin,
                            const VECTOR3& bMax)
    {
        return bMax.x < aMin.x || bMin.x > aMax.x || bMax.y < aMin.y || bMin.y > aMax.y || bMax.z < aMin.z ||
               bMin.z > aMax.z;
    }
    // The separating-axis test on both boxes' axes (taken as unit vectors); touching counts as overlap.
    static bool TestOOBox2OOBox2(const OOBOX2& a, const OOBOX2& b);
    // Segment p-q against triangle a, b, c; an end lying on the triangle's plane gives no hit. t is the
    // distance from p along the segment's unit direction. Every output may be null.
    static bool TestSegmentTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& p,
                                    const VECTOR3& q, VECTOR3* point, VECTOR3* normal, float* t, float* u,
                                    float* v);
    // The same with the segment's unit direction given (the mesh queries test one segment against many
    // triangles); a triangle without area, or parallel to the segment, gives no hit.
    static bool TestSegmentTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& p,
                                    const VECTOR3& q, const VECTOR3& direction, VECTOR3* point,
                                    VECTOR3* normal, float* t, float* u, float* v);

    // Logs that the pair of kinds has no test; no contact.
    static bool NoCollisionTest(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info);
    // Touching counts; the point lies on b's surface facing a.
    static bool TestSphere3Sphere3(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info);
    // Normal and depth along the box axis of the greatest excess (ties to axis 1); no point.
    static bool TestSphere3OOBox3(CPRIMITIVE3* sphere, CPRIMITIVE3* box, FULLCONTACT3INFO* info);
    // Strictly closer than the radius. The depth written is the centre's distance to the plane.
    static bool TestSphere3Plane3(CPRIMITIVE3* sphere, CPRIMITIVE3* plane, FULLCONTACT3INFO* info);
    // Writes info with or without contact: the segment's closest point, its distance, and the offset to it
    // from the centre (not normalised).
    static bool TestSphere3Segment3(CPRIMITIVE3* sphere, CPRIMITIVE3* segment, FULLCONTACT3INFO* info);
    // The point written lies on the capsule's axis.
    static bool TestSphere3Capsule3(CPRIMITIVE3* sphere, CPRIMITIVE3* capsule, FULLCONTACT3INFO* info);
    // The 15 separating axes; with two nearly parallel axes only the six face axes. Writes nothing.
    static bool TestOOBox3OOBox3(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info);
    // Writes nothing.
    static bool TestOOBox3Plane3(CPRIMITIVE3* box, CPRIMITIVE3* plane, FULLCONTACT3INFO* info);
    // Depth and normal from the closest points of the axis and the box; no point.
    static bool TestOOBox3Capsule3(CPRIMITIVE3* box, CPRIMITIVE3* capsule, FULLCONTACT3INFO* info);
    // The face crossing that decides, with its face's normal and its distance from the segment's start.
    static bool TestOOBox3Segment3(CPRIMITIVE3* box, CPRIMITIVE3* segment, FULLCONTACT3INFO* info);
    // The normal is the plane's; an end on the plane touches.
    static bool TestPlane3Segment3(CPRIMITIVE3* plane, CPRIMITIVE3* segment, FULLCONTACT3INFO* info);
    // Writes nothing.
    static bool TestCapsule3Capsule3(CPRIMITIVE3* a, CPRIMITIVE3* b, FULLCONTACT3INFO* info);
    // The collider's callback decides; without one, logged and no contact.
    static bool CheckCustomColliderSphere3(CPRIMITIVE3* custom, CPRIMITIVE3* sphere, FULLCONTACT3INFO* info);
    static bool CheckCustomColliderOOBox3(CPRIMITIVE3* custom, CPRIMITIVE3* box, FULLCONTACT3INFO* info);
};

// Entry [kind of first * 6 + kind of second]; only the entries on and above the diagonal hold real tests.
extern const COLLISIONTESTFUNCTION CollisionTests[36];
