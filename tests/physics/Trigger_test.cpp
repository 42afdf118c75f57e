// The trigger actor driven the way content drives it: made by its actor type from a script, its attributes and
// commands set and called through Lua, contacts from touching actors, and the scene's frames stepping it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "actors/ActorFixture.h"
#include "foundation/GameMath.h"
#include "physics/SpecialActors.h"
#include "physics/Trigger.h"
#include "scripting/ScriptCalls.h"

namespace
{
class TriggerTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        LoadSpecialActorsInformation();
        ASSERT_TRUE(SCRIPTCALLS::RunLua("fired = {}; CreateActor('TRIGGER', 'gate');"
                                        "scene.gate.Activation = 'AlwaysActive'"));
        m_trigger = dynamic_cast<TRIGGER*>(g_scene->ActorGet("gate"));
        ASSERT_NE(m_trigger, nullptr);
    }

    struct SCRIPTSETTING
    {
        const char* m_name;
        int m_index;
        std::string m_lua;
    };

    // Sets the trigger's attributes from Lua (statements on "scene.gate") and its scripts from their texts,
    // then creates it.
    void Configure(const std::string& statements, std::initializer_list<SCRIPTSETTING> scripts)
    {
        if (!statements.empty())
        {
            ASSERT_TRUE(SCRIPTCALLS::RunLua(statements));
        }
        for (const SCRIPTSETTING& script : scripts)
            SetScript(script.m_name, script.m_index, script.m_lua);
        m_trigger->OnCreate();
    }

    // A script attribute set from its text, as an entity file sets it (Lua scripts).
    void SetScript(const char* name, int index, const std::string& lua)
    {
        ATTINFO* attribute = m_trigger->LocateAttributePtr(name, m_trigger->GetCmdType());
        ASSERT_NE(attribute, nullptr) << name;
        m_trigger->SetAttribute(attribute, index, lua.c_str(), SCRIPTINTERPRETERLUA::TYPE);
    }

    // An actor that stands for a toucher.
    SAFEID Toucher(const char* name) { return NewActor(name)->GetSafeId(); }

    // How many times the Lua command with that tag ran.
    int Fired(const char* tag)
    {
        return static_cast<int>(SCRIPTCALLS::Lua(std::string("fired['") + tag + "'] or 0").GetFloat(-1.0f));
    }

    // A command that counts its runs under the tag.
    static std::string Counting(const char* tag)
    {
        return std::string("fired['") + tag + "'] = (fired['" + tag + "'] or 0) + 1";
    }

    TRIGGER* m_trigger = nullptr;
};
} // namespace

TEST_F(TriggerTest, TheDefaultsRunTheFirstCommandOnceUntilReset)
{
    Configure("", {{"Command", 0, Counting("first")}});
    const SAFEID a = Toucher("a");
    const SAFEID b = Toucher("b");
    m_trigger->HandleContact(a);
    Frame(0.1f);
    m_trigger->HandleContact(b);
    m_trigger->HandleContact(a);
    Frame(0.1f);
    EXPECT_EQ(Fired("first"), 1);
    EXPECT_TRUE(SCRIPTCALLS::Lua("scene.gate.Reset()").GetBool(false));
    EXPECT_EQ(m_trigger->GetTouchCount(), 0);
    EXPECT_EQ(m_trigger->GetCommandsRun(), 0);
    // b is still inside: in While_Inside a toucher that is not new counts.
    m_trigger->HandleContact(b);
    EXPECT_EQ(Fired("first"), 2);
}

TEST_F(TriggerTest, TheCounterPicksEveryThirdTouchAndTheLastCommandRepeats)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.CommandCounter = 3",
              {{"Command", 0, Counting("zero")}, {"Command", 1, Counting("one")}});
    struct Step
    {
        int touch;
        int zero;
        int one;
    };
    const Step steps[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {5, 1, 0}, {6, 1, 1}, {8, 1, 1}, {9, 1, 2}};
    int touches = 0;
    for (const Step& step : steps)
    {
        while (touches < step.touch)
        {
            // "Touch" from a script: the calling context is the toucher.
            ASSERT_TRUE(SCRIPTCALLS::Lua("scene.gate.Touch()").GetBool(false));
            ++touches;
        }
        EXPECT_EQ(Fired("zero"), step.zero) << "after touch " << step.touch;
        EXPECT_EQ(Fired("one"), step.one) << "after touch " << step.touch;
    }
}

TEST_F(TriggerTest, WhileInsideAWaitSpacesTheCommandsOfAnActorResting)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.WaitTime = CreateV2(1, 1)", {{"Command", 0, Counting("rest")}});
    const SAFEID a = Toucher("a");
    // Frames of 0.25 s with the actor inside all along. A counted contact arms the wait of 1 s in its frame's
    // step; the four steps after it run the wait down to 0, so the fifth frame's contact counts again: frames
    // 0, 5, 10, 15 and 20.
    for (int frame = 0; frame <= 20; ++frame)
    {
        m_trigger->HandleContact(a);
        Frame(0.25f);
        EXPECT_EQ(Fired("rest"), frame / 5 + 1) << "frame " << frame;
    }
}

TEST_F(TriggerTest, OncePerObjectThatEntersCountsAgainAfterLeaving)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.OncePerContact = true",
              {{"Command", 0, Counting("enter")}, {"LeftTriggerCommand", 0, Counting("left")}});
    EXPECT_EQ(m_trigger->GetMode(), TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS);
    const SAFEID a = Toucher("a");
    for (int frame = 0; frame < 5; ++frame)
    {
        m_trigger->HandleContact(a);
        Frame(0.1f);
    }
    EXPECT_EQ(Fired("enter"), 1);
    EXPECT_EQ(Fired("left"), 0);
    // One pass without the contact: gone at the next step.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Fired("left"), 1);
    EXPECT_EQ(m_trigger->GetToucherCount(), 0);
    m_trigger->HandleContact(a);
    Frame(0.1f);
    EXPECT_EQ(Fired("enter"), 2);
}

TEST_F(TriggerTest, OnceUntilAllExitIgnoresASecondActorAndLeavesWithTheLast)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.Mode = 'Once_until_all_objects_exit'",
              {{"Command", 0, Counting("enter")}, {"LeftTriggerCommand", 0, Counting("left")}});
    const SAFEID a = Toucher("a");
    const SAFEID b = Toucher("b");
    m_trigger->HandleContact(a);
    Frame(0.1f);
    m_trigger->HandleContact(a);
    m_trigger->HandleContact(b);
    Frame(0.1f);
    EXPECT_EQ(Fired("enter"), 1);
    // a leaves first: two touchers at the scan, so no leave command.
    m_trigger->HandleContact(b);
    Frame(0.1f);
    m_trigger->HandleContact(b);
    Frame(0.1f);
    EXPECT_EQ(Fired("left"), 0);
    EXPECT_EQ(m_trigger->GetToucherCount(), 1);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Fired("left"), 1);
    EXPECT_EQ(Fired("enter"), 1);
}

TEST_F(TriggerTest, AlwaysPulsesWithoutTouchersInTheTriggersContext)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.WaitTime = CreateV2(2, 2); scene.gate.AlwaysTouched = true",
              {{"Command", 0, Counting("pulse") + "; fired['who'] = me.Name"}});
    EXPECT_EQ(m_trigger->GetMode(), TRIGGERMODE_ALWAYS);
    Frame(0.5f);
    EXPECT_EQ(Fired("pulse"), 1) << "the first step fires";
    // 0.5 s steps: the timer of 2 s runs out after four more steps.
    for (int frame = 0; frame < 8; ++frame)
        Frame(0.5f);
    EXPECT_EQ(Fired("pulse"), 3);
    EXPECT_EQ(SCRIPTCALLS::Lua("fired['who']").GetString(""), std::string("gate"));
}

TEST_F(TriggerTest, TheContactFlagsSetTheModeByTheirPriority)
{
    struct Case
    {
        const char* statements;
        int mode;
    };
    const Case cases[] = {
        {"scene.gate.OncePerContact = true", TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS},
        {"scene.gate.OncePerContactAny = true", TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT},
        {"scene.gate.AlwaysTouched = true", TRIGGERMODE_ALWAYS},
        // Setting a flag to either value re-derives the mode from all three.
        {"scene.gate.OncePerContact = false", TRIGGERMODE_ALWAYS},
        {"scene.gate.AlwaysTouched = false", TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT},
        {"scene.gate.OncePerContactAny = false; scene.gate.Mode = 'While_Inside'; scene.gate.OncePerContact = false",
         TRIGGERMODE_WHILE_INSIDE},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SCRIPTCALLS::RunLua(c.statements)) << c.statements;
        EXPECT_EQ(m_trigger->GetMode(), c.mode) << c.statements;
    }
}

TEST_F(TriggerTest, ALeaveCommandForADeletedToucherDoesNotRunAndFreesTheSlot)
{
    Configure("scene.gate.SendToToucher = true",
              {{"Command", 0, Counting("enter")}, {"LeftTriggerCommand", 0, Counting("left")}});
    ACTOR* doomed = NewActor("doomed");
    m_trigger->HandleContact(doomed->GetSafeId());
    Frame(0.1f);
    EXPECT_EQ(Fired("enter"), 1);
    g_scene->DeleteActor(doomed);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Fired("left"), 0);
    EXPECT_EQ(m_trigger->GetToucherCount(), 0);
}

TEST_F(TriggerTest, CommandsSeeTheTriggerAndTheCollidedActor)
{
    Configure("", {{"Command", 0, "fired['trigger'] = trigger.Name; fired['collided'] = me.collided.Name"}});
    m_trigger->HandleContact(Toucher("visitor"));
    EXPECT_EQ(SCRIPTCALLS::Lua("fired['trigger']").GetString(""), std::string("gate"));
    EXPECT_EQ(SCRIPTCALLS::Lua("fired['collided']").GetString(""), std::string("visitor"));
    EXPECT_EQ(g_triggerReference, nullptr) << "the root name is cleared after the run";
}

TEST_F(TriggerTest, AThirteenthToucherIsWarnedAndTakenAsNotNew)
{
    Configure("scene.gate.MaxCommands = -1; scene.gate.Mode = 'Once_per_object_that_enters'",
              {{"Command", 0, Counting("enter")}});
    for (int i = 0; i < TRIGGER::TOUCHER_SLOTS + 1; ++i)
        m_trigger->HandleContact(Toucher(("t" + std::to_string(i)).c_str()));
    EXPECT_EQ(m_trigger->GetToucherCount(), TRIGGER::TOUCHER_SLOTS);
    EXPECT_EQ(Fired("enter"), TRIGGER::TOUCHER_SLOTS);
    EXPECT_TRUE(Logged("RegisterToucher> Trigger touchers list full for actor gate"));
}

TEST_F(TriggerTest, ACopyTakesEveryAttribute)
{
    Configure("scene.gate.MaxCommands = 4; scene.gate.CommandCounter = 2; scene.gate.WaitTime = CreateV2(1, 3);"
              "scene.gate.UseTimePerActor = true; scene.gate.OncePerContactAny = true; scene.gate.Enabled = false",
              {{"Command", 5, Counting("five")},
               {"LeftTriggerCommand", 0, Counting("left")},
               {"AllTouchersLeftTriggerCommand", 0, Counting("all")}});
    // The copy a spawner or a tag spawn makes.
    TRIGGER* copy = dynamic_cast<TRIGGER*>(m_trigger->CopyObject("gate2"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMaxCommands(), 4);
    EXPECT_EQ(copy->GetCommandCounter(), 2);
    EXPECT_FLOAT_EQ(copy->GetWaitTime().y, 3.0f);
    EXPECT_TRUE(copy->GetUseTimePerActor());
    EXPECT_FALSE(copy->GetEnabled());
    EXPECT_EQ(copy->GetMode(), TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT);
    EXPECT_EQ(std::string(copy->GetCommand(5).m_text.S()), std::string(m_trigger->GetCommand(5).m_text.S()));
    EXPECT_TRUE(copy->GetCommand(4).IsEmpty());
    EXPECT_TRUE(copy->GetCommand(15).IsEmpty()) << "past the list: the default";
    EXPECT_FALSE(copy->GetAllTouchersLeftTriggerCommand().IsEmpty());
}

TEST(AttributeList, GrowsInStepsOfFourAndReadsTheDefaultPastTheEnd)
{
    ATTRIBUTELIST<int, 10> list(7);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Get(3), 7);
    ASSERT_TRUE(list.Set(4, 1));
    EXPECT_EQ(list.Count(), 8u);
    EXPECT_EQ(list.Get(0), 7);
    EXPECT_EQ(list.Get(4), 1);
    ASSERT_TRUE(list.Set(9, 2));
    EXPECT_EQ(list.Count(), 10u) << "the last step stops at the element count";
    EXPECT_FALSE(list.Set(10, 3));
    EXPECT_EQ(list.Get(4), 1);
    EXPECT_EQ(list.Get(25), 7);
}

TEST(RangeDraw, DrawsWithinTheRangeOrGivesTheMinimum)
{
    std::srand(7);
    for (int i = 0; i < 200; ++i)
    {
        const float value = RangeDraw(VECTOR2(1.0f, 3.0f));
        EXPECT_GE(value, 1.0f);
        EXPECT_LE(value, 3.0f);
        const int index = RandomIndex(5);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 5);
    }
    EXPECT_FLOAT_EQ(RangeDraw(VECTOR2(2.0f, 2.0f)), 2.0f);
    EXPECT_FLOAT_EQ(RangeDraw(VECTOR2(4.0f, 1.0f)), 4.0f);
}
