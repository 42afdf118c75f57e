// The oriented box collision primitive: a centre, full sizes along its right, up and forward axes and an
// orientation, with its corners and face planes kept as caches rebuilt on demand.
//
// Corner i has +right when bit 0 is set, +forward for bit 1 and +up for bit 2. Planes (outward normals): 0
// bottom, 1 top, 2 front, 3 back, 4 left, 5 right.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/plane.h"
#include "foundation/vector.h"
#include "physics/Collision3.h"

class OOBOX3 : public CPRIMITIVE3
{
public:
    VECTOR3 m_centre;
    VECTOR3 m_dimensions;
    QUATERNION m_orientation;
    VECTOR3 m_corners[8];
    PLANE3 m_planes[6];
    bool m_cornersStale;
    bool m_planesStale;

    // Identity orientation, zero centre and dimensions, both caches stale.
    OOBOX3();

    void Update(const VECTOR3& centre, const VECTOR3& dimensions, const QUATERNION& orientation) override;
    CPRIMITIVE3TYPE GetType() const override { return 2; }

    // Each marks both caches stale only when the value differs (exact comparison).
    void SetCenter(const VECTOR3& centre);
    void SetDimensions(const VECTOR3& dimensions);
    // Returns whether the orientation changed.
    bool SetOrientation(const QUATERNION& orientation);

    const VECTOR3* GetCornersRef();
    const PLANE3* GetPlanesRef();
    void UpdateCorners();
    void UpdatePlanes();

    // 0 the right axis, 1 up, any other value forward.
    VECTOR3 GetAxis(int i) const;
    // Squared distance from the point to the solid box (0 inside); point receives the point itself, closest
    // the closest point of the box (each when not null).
    float GetSqrDistanceTo(const VECTOR3& p, VECTOR3* point, VECTOR3* closest) const;
    // Whether the segment a-b meets face 0 to 5 (its border included); hit receives where the line through a
    // and b meets the face's plane.
    bool TestSegmentWithPlane(int face, const VECTOR3& a, const VECTOR3& b, VECTOR3* hit);

    // A quick fit (not the smallest box) around the points. With no points the box is empty at the origin;
    // points that all coincide give a box of zero size in the world axes.
    static OOBOX3 BuildMinBounding(const VECTOR3* points, unsigned count);
};
