// Tests of the collision primitives' kinds and names.
#include "physics/Collision3.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/oobox3.h"
#include "foundation/plane.h"
#include "foundation/segment3.h"

TEST(Collision3, PrimitivesNameTheirKind)
{
    const PLANE3 plane;
    const OOBOX3 box;
    const SEGMENT3 segment;
    // The kinds are literal numbers, so renumbering one fails here.
    const struct
    {
        const CPRIMITIVE3* primitive;
        int type;
        const char* name;
    } cases[] = {{&plane, 3, "Plane"}, {&box, 2, "OOBox"}, {&segment, 4, "Segment"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.primitive->GetType(), c.type);
        // EXPECT_EQ on two C strings would compare addresses; the std::string makes it compare
        // characters.
        EXPECT_EQ(std::string(c.primitive->GetPrimitive3Name()), c.name);
    }
    EXPECT_EQ(std::string(CPRIMITIVE3TYPESTRINGS[0]), "CustomCollider");
    EXPECT_EQ(std::string(CPRIMITIVE3TYPESTRINGS[5]), "Capsule");
}

TEST(Collision3, UpdateThroughTheBaseReshapesThePrimitive)
{
    OOBOX3 box;
    SEGMENT3 segment;
    CPRIMITIVE3* primitives[] = {&box, &segment};
    // Both shapes get the same arguments through the base pointer, so each result below depends on
    // the override.
    for (CPRIMITIVE3* primitive : primitives)
        primitive->Update(VECTOR3(1, 2, 3), VECTOR3(2, 4, 6), g_zeroOrientation);
    // The scale's z, 6, is the full dimension, not a half extent.
    EXPECT_EQ(box.m_dimensions.z, 6.0f);
    EXPECT_EQ(segment.m_length, 4.0f);
    // The length is the scale's y, 4; the start's y is the position's 2 plus half that length, 2 +
    // 2 = 4.
    EXPECT_EQ(segment.m_start.y, 4.0f);
}
