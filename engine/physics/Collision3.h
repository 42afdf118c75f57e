// The base of the collision primitives and the names of their kinds.
#pragma once

class VECTOR3;
class QUATERNION;

// The kind of a primitive: 0 CustomCollider, 1 Sphere, 2 OOBox, 3 Plane, 4 Segment, 5 Capsule; 6 no kind.
typedef int CPRIMITIVE3TYPE;

extern const char CPRIMITIVE3TYPESTRINGS[][30];

class CPRIMITIVE3
{
public:
    virtual ~CPRIMITIVE3() = default;
    // Re-derives the primitive's world-space shape from its owner's transform.
    virtual void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) = 0;
    virtual const char* GetPrimitive3Name() const;
    virtual CPRIMITIVE3TYPE GetType() const = 0;
};
