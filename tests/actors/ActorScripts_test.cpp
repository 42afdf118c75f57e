// Scripts drive actors: Lua and native scripts create actors, set their motion, queue tweens and move them,
// and the scene's frames put them where the scripts said.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "scripting/ScriptCalls.h"

TEST_F(ActorTest, LuaAndNativeScriptsCreateMoveAndTweenActors)
{
    ASSERT_TRUE(SCRIPTCALLS::RunLua("CreateActor('ACTOR', 'runner');"
                                    "scene.runner.Behavior = 'LINEAL';"
                                    "scene.runner.Activation = 'AlwaysActive';"
                                    "scene.runner.Vel = CreateV3(2, 0, 0);"
                                    "scene.runner.QueueBh2('B2FadeTo', '1,0,2')",
                                    SAFEID::NOTVALID));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("CreateActor actor walker;"
                                       "scene.walker.Set Deactivation Manually;"
                                       "scene.walker.QueueBh2 B2Goto3 '(4,0,-2),2';"
                                       "scene.walker.Move (CreateV3 0 1 0)",
                                       SAFEID::NOTVALID));
    ACTOR* runner = g_scene->ActorGet("runner");
    ACTOR* walker = g_scene->ActorGet("walker");
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(runner->IsActive()) << "made active without a match";
    ExpectNear(walker->GetPos(), VECTOR3(0.0f, 1.0f, 0.0f));

    for (int frame = 0; frame < 2; ++frame)
        Frame(0.5f);
    ExpectNear(runner->GetPos(), VECTOR3(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(runner->GetOpacity(), 0.5f);
    // The tween started where the walker was when it was queued, before the move.
    ExpectNear(walker->GetPos(), VECTOR3(2.0f, 0.0f, -1.0f));

    for (int frame = 0; frame < 4; ++frame)
        Frame(0.5f);
    ExpectNear(runner->GetPos(), VECTOR3(6.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(runner->GetOpacity(), 0.0f);
    ExpectNear(walker->GetPos(), VECTOR3(4.0f, 0.0f, -2.0f));
    EXPECT_EQ(walker->GetBehavior2Count(), 0);

    // A script stops one, removes the other from inside the scene's step.
    ASSERT_TRUE(SCRIPTCALLS::RunLua(
        "scene.runner.Vel = CreateV3(0, 0, 0); scene.walker.QueueBh2('B2Die', '0')", SAFEID::NOTVALID));
    Frame(0.5f);
    ExpectNear(runner->GetPos(), VECTOR3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_scene->ActorGet("walker"), nullptr);
}
