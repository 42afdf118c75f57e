// The collision primitives' base and the names of their kinds.
#include "physics/Collision3.h"

const char CPRIMITIVE3TYPESTRINGS[][30] = {"CustomCollider", "Sphere",  "OOBox", "Plane",
                                           "Segment",        "Capsule", ""};

const char* CPRIMITIVE3::GetPrimitive3Name() const
{
    return CPRIMITIVE3TYPESTRINGS[GetType()];
}
