// Material changes by name and by index on the skeletal and static models in an actor's slots, shader
// variations of skeletal models, and the light groups that light an actor.
#include "ActorModelDoubles.h"

// The material argument is one text that serves as index or name. The doubles record each call as
// a line, which shows which of the two overloads was reached.
TEST_F(ActorModelTest, ChangeResourceMaterialTakesAMaterialByIndexOrByName)
{
    Fill(0, "BONE:one");
    Fill(1, "STAT:one");
    struct CASE
    {
        int slot;
        const char* material;
        const char* call;
    };
    // A text that starts with a digit is read as an index up to the first other character, so
    // "12arm" becomes 12. "x1" starts with a letter and stays a name.
    const CASE cases[] = {
        {0, "2", "MaterialIndex 2 gold"},      {0, "body", "Material body gold"},
        {0, "12arm", "MaterialIndex 12 gold"}, {1, "0", "MaterialIndex 0 gold"},
        {1, "glass", "Material glass gold"},   {1, "x1", "Material x1 gold"},
    };
    for (const CASE& c : cases)
    {
        std::vector<std::string>& calls =
            c.slot == 0 ? CopyIn<TESTBONEDCOPY>(0)->m_calls : CopyIn<TESTSTATICCOPY>(1)->m_calls;
        // The reference is to the copy's own list. Emptying it before the command lets the
        // comparison below demand exactly one call, not just a matching last one.
        calls.clear();
        EXPECT_TRUE(Command("ChangeResourceMaterial",
                            {Number(static_cast<float>(c.slot)), Text(c.material), Text("gold")})
                        .GetBool(false))
            << c.material;
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
    // The model's refusal is the answer.
    CopyIn<TESTBONEDCOPY>(0)->m_materialAnswer = false;
    // The double was told to refuse, and its false comes through as the command's answer.
    EXPECT_FALSE(Command("ChangeResourceMaterial", {Number(0), Text("body"), Text("gold")}).GetBool(true));

    EXPECT_TRUE(Command("ResetResourceMaterials", {Number(1)}).GetBool(false));
    EXPECT_EQ(CopyIn<TESTSTATICCOPY>(1)->m_calls.back(), "ResetMaterials");
}

TEST_F(ActorModelTest, MaterialChangesRefuseBadSlotsAndOtherKinds)
{
    Fill(2, "PROP:lamp");
    for (const char* command : {"ChangeResourceMaterial", "ResetResourceMaterials"})
    {
        // ResetResourceMaterials takes the slot alone, while the other command also needs a
        // material and a replacement.
        auto run = [&](int slot)
        {
            const SRESULT s = Number(static_cast<float>(slot));
            return std::string(command) == "ResetResourceMaterials"
                       ? Command(command, {s})
                       : Command(command, {s, Text("body"), Text("gold")});
        };
        // The first index past the last slot and the first one below zero. Both are refused, not
        // clamped.
        for (int slot : {24, -1})
        {
            EXPECT_FALSE(run(slot).GetBool(true)) << command << slot;
            EXPECT_TRUE(
                Logged(std::string(command) + "> Actor:hero Invalid resource ID:" + std::to_string(slot)));
        }
        // Slot 3 is empty, so the expected message has nothing between the colon and "does".
        EXPECT_FALSE(run(3).GetBool(true));
        EXPECT_TRUE(
            Logged(std::string(command) + "> Actor:hero Resource[3]: does not support shader changes"));
        EXPECT_FALSE(run(2).GetBool(true));
        EXPECT_TRUE(Logged(std::string(command) +
                           "> Actor:hero Resource[2]:PROP:lamp does not support shader changes"));
    }
}

// The sound in slot 1 and the empty slot 2 lie between the models, so reaching slot 3 shows that
// the walk does not stop at a slot it can't use.
TEST_F(ActorModelTest, AllMaterialsReachEveryModelAndPassOverOtherSlots)
{
    Fill(0, "BONE:one");
    Fill(1, "SOUN:one");
    Fill(3, "STAT:one");
    EXPECT_TRUE(Command("ChangeAllMaterials", {Text("chrome")}).GetBool(false));
    EXPECT_EQ(CopyIn<TESTBONEDCOPY>(0)->m_calls, std::vector<std::string>{"AllMaterials chrome"});
    EXPECT_EQ(CopyIn<TESTSTATICCOPY>(3)->m_calls, std::vector<std::string>{"AllMaterials chrome"});
    EXPECT_TRUE(Command("ResetAllMaterials", {}).GetBool(false));
    EXPECT_EQ(CopyIn<TESTBONEDCOPY>(0)->m_calls.back(), "ResetMaterials");
    EXPECT_EQ(CopyIn<TESTSTATICCOPY>(3)->m_calls.back(), "ResetMaterials");
    // Unlike the commands for a single slot, these skip unsuitable slots without logging a
    // message.
    EXPECT_FALSE(Logged("does not support"));
}

TEST_F(ActorModelTest, ShaderVariationsAndMaterialSwitchesNeedASkeletalModel)
{
    Fill(0, "BONE:one");
    Fill(1, "STAT:one");
    EXPECT_TRUE(Command("UseShaderVariation", {Number(0), Number(2)}).GetBool(false));
    EXPECT_TRUE(Command("SetMaterialEnabled", {Number(0), Text("cape"), Flag(false)}).GetBool(false));
    // The double writes the flag as a digit, so false appears as 0.
    EXPECT_EQ(CopyIn<TESTBONEDCOPY>(0)->m_calls, (std::vector<std::string>{"Variation 2", "Enabled cape 0"}));
    CopyIn<TESTBONEDCOPY>(0)->m_materialAnswer = false;
    EXPECT_FALSE(Command("SetMaterialEnabled", {Number(0), Text("cape"), Flag(true)}).GetBool(true));

    // A static model has neither; the variation command still answers true.
    EXPECT_TRUE(Command("UseShaderVariation", {Number(1), Number(2)}).GetBool(false));
    EXPECT_TRUE(
        Logged("UseShaderVariation> Actor:hero Resource[1]:STAT:one does not support shader variations"));
    // The same refusal gives false here, though UseShaderVariation answers true for it. The logged
    // wording is shared by both commands.
    EXPECT_FALSE(Command("SetMaterialEnabled", {Number(1), Text("cape"), Flag(true)}).GetBool(true));
    EXPECT_TRUE(
        Logged("SetMaterialEnabled> Actor:hero Resource[1]:STAT:one does not support shader variations"));
    EXPECT_TRUE(CopyIn<TESTSTATICCOPY>(1)->m_calls.empty());

    // This actor is never activated. Its slot names a skeletal resource, as the message shows, but
    // the command finds no model there to work on.
    ACTOR* idle = NewActor("idle");
    Fill(0, "BONE:one", idle);
    EXPECT_TRUE(Command("UseShaderVariation", {Number(0), Number(1)}, idle).GetBool(false));
    EXPECT_TRUE(
        Logged("UseShaderVariation> Actor:idle Resource[0]:BONE:one does not support shader variations"));
}

// Names are separated by plus signs and compared without regard to case. Unknown names add
// nothing.
TEST_F(ActorModelTest, SetLightReplacesTheMaskWithTheNamedGroupsEachCountedOnce)
{
    g_resources->LoadMasks();
    struct CASE
    {
        const char* names;
        int mask;
        int groupsFound;
        const char* added;
    };
    // "Ambient+Ambient" finds the group twice but the mask stays 1, because the same bit is set
    // again; adding the values would give 2. With no known name the mask ends at 0.
    const CASE cases[] = {
        {"ambient", 1, 1, "ambient, 1"},
        {"AMBIENT+sun", 1, 1, "AMBIENT, 1"},
        {"Ambient+Ambient", 1, 2, "Ambient, 1"},
        {"sun+moon", 0, 0, nullptr},
        {"", 0, 0, nullptr},
    };
    for (const CASE& c : cases)
    {
        // The old mask of 6 shares no bit with the group's 1. Had the command merged instead of
        // replaced, the result would be 7.
        m_hero->SetLightMask(6);
        // The log is emptied for each case, so the count and the messages below belong to this
        // command alone.
        m_log.Clear();
        EXPECT_TRUE(Command("SetLight", {Text(c.names)}).GetBool(false));
        EXPECT_EQ(m_hero->GetLightMask(), c.mask) << c.names;
        EXPECT_TRUE(Logged("Setting light mask to: " + std::to_string(c.mask))) << c.names;
        EXPECT_EQ(m_log.CountHolding("Will add light mask: "), c.groupsFound) << c.names;
        if (c.added)
        {
            EXPECT_TRUE(Logged(std::string("Will add light mask: ") + c.added)) << c.names;
        }
    }
}
