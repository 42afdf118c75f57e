// Content that asks for more than the heaps hold: actors and slot copies past the room the heap keeps in
// reserve are refused with a message, and the run goes on with what it has.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "foundation/HeapFill.h"

TEST_F(ActorTest, ActorsPastTheHeapsReserveAreRefusedAndTheScriptGoesOn)
{
    HEAP* heap = ACTOR::GetClassHeap();
    HEAPFILL fill(heap, HEAPFILL::AboveReserve(heap, 64 * 1024));
    // Far more actors than the room left holds.
    EXPECT_TRUE(m_manager->Run(
        "made = 0; for i = 1, 2000 do if CreateActor('ACTOR', 'a' .. i) then made = made + 1 end "
        "end",
        SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_TRUE(Logged("CreateActor> no room for another actor of type ACTOR"));
    const float made =
        m_manager->EvaluateCommand("made", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE).GetFloat(0.0f);
    EXPECT_GT(made, 0.0f) << "the room above the reserve was used";
    EXPECT_LT(made, 2000.0f);
    EXPECT_GE(heap->GetRoom(), heap->GetReserve() / 2) << "the reserve is still there";
    m_manager->Run("CreateActor actor native", SAFEID::NOTVALID, 0);
    EXPECT_EQ(g_scene->ActorGet("native"), nullptr);

    fill.Release();
    ASSERT_TRUE(
        m_manager->Run("CreateActor('ACTOR', 'later')", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_NE(g_scene->ActorGet("later"), nullptr);
}

TEST_F(ActorTest, SlotCopiesPastTheHeapsReserveAreRefused)
{
    AddProp("lamp");
    ASSERT_TRUE(m_manager->Run("CreateActor('ACTOR', 'a'); scene.a.Resources[0] = 'PROP:lamp'",
                               SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    ACTOR* actor = g_scene->ActorGet("a");
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(actor->IsActive());
    ASSERT_NE(actor->GetSlotCopy(0), nullptr);
    HEAP* heap = RESOURCE::GetClassHeap();
    {
        // A second slot of the lamp needs a second copy.
        HEAPFILL fill(heap, HEAPFILL::AboveReserve(heap, -1024));
        ASSERT_TRUE(m_manager->Run("scene.a.Resources[1] = 'PROP:lamp'", SAFEID::NOTVALID,
                                   SCRIPTINTERPRETERLUA::TYPE));
        EXPECT_TRUE(Logged("CreateCopy> no room for another copy of PROP:lamp"));
        EXPECT_EQ(actor->GetSlotCopy(1), nullptr);
        EXPECT_NE(actor->GetSlotCopy(0), nullptr) << "the copy made before stays";
    }
    ASSERT_TRUE(m_manager->Run("scene.a.ActivateResource(1)", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_NE(actor->GetSlotCopy(1), nullptr);
}

TEST_F(ActorTest, AnActorPastTheScenesSlotsIsRefusedAndNotKept)
{
    ASSERT_TRUE(m_manager->Run("for i = 1, 6000 do CreateActor('ACTOR', 'a' .. i) end", SAFEID::NOTVALID,
                               SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_FALSE(Logged("Could create insert actor"));
    HEAP* heap = ACTOR::GetClassHeap();
    HEAPFACTORY::FlushThreadCache();
    const unsigned long room = heap->GetRoom();
    ASSERT_TRUE(m_manager->Run(
        "late = 0; for i = 1, 200 do if CreateActor('ACTOR', 'late' .. i) then late = late + 1 "
        "end end",
        SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_TRUE(Logged("SCENE::CreateActor - Could create insert actor type:ACTOR"));
    EXPECT_EQ(
        m_manager->EvaluateCommand("late", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE).GetFloat(-1.0f),
        0.0f);
    HEAPFACTORY::FlushThreadCache();
    // 200 kept actors would have taken 200 actors' room (the sanitizer build's blocks carry guard bytes, so
    // the bound leaves room for the Lua run's own small blocks).
    EXPECT_LT(static_cast<long>(room) - static_cast<long>(heap->GetRoom()),
              static_cast<long>(100 * sizeof(ACTOR)));
}
