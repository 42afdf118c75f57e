// Scripts move actors along paths: a map from the test disc whose activation script puts an actor on a path,
// moves one of the path's points and sets it going, and the path's point scripts, checked through the scene
// after its frames.
#include <gtest/gtest.h>

#include "ActorsDisc.h"
#include "PathFixture.h"

class PathScriptTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        ASSERT_TRUE(MountActorsDisc());
    }

    void TearDown() override
    {
        PathTest::TearDown();
        UnmountActorsDisc();
    }
};

TEST_F(PathScriptTest, AMapScriptSendsAnActorAlongAPathAndItsPointScriptsRunOnce)
{
    // Three points 10 apart along +z; the map's script moves the last one to (10, 0, 10), a turn to +x that
    // keeps the segment's length. Passing point 1 moves the lamp by one along x.
    AddPath("lane", {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)),
                     PathPoint(VECTOR3(0.0f, 0.0f, 10.0f), 1.0f, 0.0f, "scene.lamp.Move (CreateV3 1 0 0)"),
                     PathPoint(VECTOR3(0.0f, 0.0f, 20.0f))});
    ASSERT_NE(g_scene->Load("pathwalk"), 0);
    ACTOR* walker = g_scene->ActorGet("walker");
    ACTOR* lamp = g_scene->ActorGet("lamp");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(lamp, nullptr);

    // Speed 5 on a path of 20: a quarter of the path per second, half a second per frame.
    Frame(0.5f);
    ASSERT_EQ(walker->GetBehavior(), ACTORBEHAVIOR_PATH) << "the activation script ran";
    EXPECT_FLOAT_EQ(walker->GetPathPos(), 0.125f);
    ExpectNear(walker->GetPos(), VECTOR3(0.0f, 0.0f, 2.5f));
    ExpectNear(walker->GetForward(), VECTOR3(0.0f, 0.0f, 1.0f));
    ExpectNear(lamp->GetPos(), VECTOR3(0.0f, 0.0f, 0.0f));

    for (int frame = 1; frame < 6; ++frame)
        Frame(0.5f);
    EXPECT_FLOAT_EQ(walker->GetPathPos(), 0.75f);
    ExpectNear(walker->GetPos(), VECTOR3(5.0f, 0.0f, 10.0f));
    ExpectNear(walker->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectNear(lamp->GetPos(), VECTOR3(1.0f, 0.0f, 0.0f));

    // Without Loop the walker rests on the moved end point; point 1 is not passed again.
    for (int frame = 6; frame < 12; ++frame)
        Frame(0.5f);
    EXPECT_FLOAT_EQ(walker->GetPathPos(), 1.0f);
    ExpectNear(walker->GetPos(), VECTOR3(10.0f, 0.0f, 10.0f));
    ExpectNear(lamp->GetPos(), VECTOR3(1.0f, 0.0f, 0.0f));
}
