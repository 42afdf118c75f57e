// "Set", the command every object has, called from both languages: a native call walks name and value pairs
// (triples for an array's element), skipping merge keys and unknown names; a Lua call's index is typed and
// its values are texts.
#include "LuaFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
using CmdBaseCommandsTest = LuaFixture;

TEST_F(CmdBaseCommandsTest, SetWalksPairsAndTriplesFromTheNativeLanguage)
{
    ASSERT_TRUE(SCRIPTCALLS::Native("luaprobe.Set V3 '1 2 3' _key Name abc Slots 2 7 Slots 5 9 Bogus Int 4")
                    .GetBool(false));
    EXPECT_FLOAT_EQ(m_probe->m_v3.z, 3.0f);
    EXPECT_STREQ(m_probe->GetName().S(), "abc");
    EXPECT_EQ(m_probe->m_slots[2], 7);
    EXPECT_TRUE(Logged("CMDBASE::SetAttribute> ERROR: Index 5, of the attribute Slots is out of range"));
    EXPECT_TRUE(Logged("SetAttribute> ERROR: Unable to locate attribute: Bogus"));
    EXPECT_EQ(m_probe->m_int, 4) << "the walk goes on after an unknown name";
}

TEST_F(CmdBaseCommandsTest, SetTakesTypedIndicesAndTextValuesFromLua)
{
    ASSERT_TRUE(
        SCRIPTCALLS::Lua("luaprobe.Set('Slots', 3, '8', 'Real', '2.5', 'V3', '4 5 6')").GetBool(false));
    EXPECT_EQ(m_probe->m_slots[3], 8);
    EXPECT_FLOAT_EQ(m_probe->m_real, 2.5f);
    EXPECT_FLOAT_EQ(m_probe->m_v3.y, 5.0f);
    EXPECT_TRUE(SCRIPTCALLS::Lua("luaprobe.Set('Slots', 4, '9')").GetBool(false));
    EXPECT_TRUE(Logged("CMDBASE::SetAttribute> ERROR: Index 4, of the attribute Slots is out of range"));
    // A value that is not text sets the attribute from the empty text.
    EXPECT_TRUE(SCRIPTCALLS::Lua("luaprobe.Set('Real', 7)").GetBool(false));
    EXPECT_FLOAT_EQ(m_probe->m_real, 0.0f);
}
} // namespace
