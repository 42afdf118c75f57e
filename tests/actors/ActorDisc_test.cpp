// A test disc (actors/disc) whose map and scripts attach, duplicate and delete actors: after the frames the
// scene holds each actor where its script and its parent put it.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "ActorsDisc.h"

class ActorDiscTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        ASSERT_TRUE(MountActorsDisc());
        ASSERT_TRUE(g_ACTORRESOURCESManager->LoadDefaultMasters(false));
    }
    void TearDown() override
    {
        ActorTest::TearDown();
        UnmountActorsDisc();
    }
};

TEST_F(ActorDiscTest, TheConvoyMapsScriptsAttachDuplicateAndDeleteActors)
{
    ASSERT_NE(g_scene->Load("convoy"), 0);
    ACTOR* rider = g_scene->ActorGet("rider");
    ACTOR* wagon = g_scene->ActorGet("wagon");
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(wagon, nullptr);
    // The rider's parent, named before it was loaded, is found once the map is in.
    EXPECT_FALSE(Logged("can't attach to wagon"));
    EXPECT_EQ(rider->m_attachTarget, wagon->GetSafeId());
    EXPECT_EQ(rider->GetBehavior(), ACTORBEHAVIOR_ATTACHED);

    // Four frames of half a second: the wagon drives 4 units along x.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.5f);
    ExpectNear(wagon->GetPos(), VECTOR3(4.0f, 0.0f, 0.0f));
    ExpectNear(rider->GetPos(), VECTOR3(4.0f, 1.0f, 0.0f));
    ACTOR* scout = g_scene->ActorGet("scout");
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(scout->GetBehavior(), ACTORBEHAVIOR_ATTACHED);
    ExpectNear(scout->GetPos(), VECTOR3(4.0f, 0.0f, -4.0f));

    // The wagon's copy stayed where the wagon started, turned and sorted as it was, with the cargo's slot.
    ACTOR* copy = g_scene->ActorGet("");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(copy->GetBehavior(), ACTORBEHAVIOR_STATIC);
    ExpectNear(copy->GetPos(), VECTOR3::ZERO);
    EXPECT_EQ(copy->GetZSort(), 3);
    EXPECT_EQ(copy->GetActivation(), ACTIVATIONOPTION_ALWAYSACTIVE);
    EXPECT_STREQ(copy->GetResources(0).S(), "PROP:crate");
    ATTACHABLERESOURCE* crate = copy->GetSlotCopy(0);
    ASSERT_NE(crate, nullptr);
    ExpectNear(crate->GetPos(), VECTOR3(0.0f, 1.0f, 0.0f));

    // The decoy removed itself, and the tail that hung on it followed.
    EXPECT_EQ(g_scene->ActorGet("decoy"), nullptr);
    EXPECT_EQ(g_scene->ActorGet("tail"), nullptr);
    // The scripts' names all resolved.
    EXPECT_FALSE(Logged("Could not find"));
}
