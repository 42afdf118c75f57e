// Script variables: declaration, setting by evaluation, reading, deletion and exact names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostLog.h"
#include "scripting/RecordingInterpreter.h"
#include "scripting/ScriptingCmdTypes.h"
#include "scripting/ValueManager.h"

namespace
{
std::vector<std::string> s_lines;

void Record(HostLogLevel, const char* message)
{
    s_lines.push_back(message);
}

bool Logged(const std::string& line)
{
    for (const std::string& logged : s_lines)
    {
        if (logged == line)
            return true;
    }
    return false;
}
} // namespace

class ValueManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ProvideScriptingCmdTypes();
        LoadRunnersInformation();
        s_lines.clear();
        HostLogSetSink(&Record);
    }
    void TearDown() override
    {
        WithdrawScriptingCmdTypes();
        HostLogSetSink(nullptr);
    }

    // Runs a command of the store by name, the way an interpreter does: arguments are texts.
    SRESULT Call(const char* command, std::vector<std::string> arguments)
    {
        std::vector<SRESULT> values(arguments.size() + 1);
        values[0].SetValue(command);
        for (size_t i = 0; i < arguments.size(); ++i)
            values[i + 1].SetValue(arguments[i].c_str());
        CALLBACKARGUMENT block(values.data(), static_cast<unsigned int>(values.size()),
                               CALLBACKARGUMENT::NATIVE, SAFEID());
        CMDINFO* row = FindCommand(command, m_store.GetCmdType(), static_cast<int>(values.size()));
        return row ? m_store.RunCmdInto(row, block) : SRESULT();
    }

    SRESULT Read(const char* name)
    {
        ATTINFO* handle = m_store.LocateAttributePtr(name, 0);
        return handle ? m_store.GetPropValue(handle, 0) : SRESULT();
    }

    RECORDINGCMDMGR m_cmdMgr;
    VALUEMANAGER m_store;
};

TEST_F(ValueManagerTest, DeclareSetReadAndDelete)
{
    EXPECT_FALSE(Call("Exist", {"score"}).GetBool(true));
    EXPECT_TRUE(Call("Add", {"score"}).GetBool(false));
    EXPECT_TRUE(Call("Exist", {"score"}).GetBool(false));
    EXPECT_EQ(Read("score").GetType(), SRESULT::NOTSET);

    EXPECT_TRUE(Call("Set", {"score", "42"}).GetBool(false));
    EXPECT_EQ(Read("score").GetType(), SRESULT::INT);
    EXPECT_EQ(Read("score").GetInt(0), 42);
    EXPECT_TRUE(Call("SetEval", {"score", "high"}).GetBool(false));
    EXPECT_STREQ(Read("score").GetString(""), "high");

    EXPECT_TRUE(Call("Delete", {"score"}).GetBool(false));
    EXPECT_FALSE(Call("Exist", {"score"}).GetBool(true));
    EXPECT_EQ(m_store.LocateAttributePtr("score", 0), nullptr);
    EXPECT_FALSE(Call("Delete", {"score"}).GetBool(true));
    EXPECT_TRUE(Logged("could not delete variable 'score', does not exist!"));
}

TEST_F(ValueManagerTest, NamesCompareExactly)
{
    Call("Add", {"Score"});
    Call("Set", {"Score", "1"});
    EXPECT_FALSE(m_store.FindVariable("score"));
    EXPECT_TRUE(Call("Add", {"score"}).GetBool(false));
    Call("Set", {"score", "2"});
    EXPECT_EQ(Read("Score").GetInt(0), 1);
    EXPECT_EQ(Read("score").GetInt(0), 2);
    EXPECT_TRUE(Call("Add", {""}).GetBool(false));
}

TEST_F(ValueManagerTest, FailuresChangeNothing)
{
    EXPECT_FALSE(Call("Set", {"ghost", "1"}).GetBool(true));
    EXPECT_TRUE(Logged("could not set variable 'ghost', does not exist!"));
    EXPECT_FALSE(m_store.FindVariable("ghost"));

    Call("Add", {"x"});
    Call("Set", {"x", "7", "ignored"});
    EXPECT_FALSE(Call("Add", {"x"}).GetBool(true));
    EXPECT_TRUE(Logged("could not add variable 'x', already exists!"));
    EXPECT_EQ(Read("x").GetInt(0), 7);
}

TEST_F(ValueManagerTest, CommonAttributeOperationsDoNothingWithAVariable)
{
    Call("Add", {"x"});
    Call("Set", {"x", "5"});
    EXPECT_EQ(m_store.GetAttributeAsFloat("x", 0), 0.0f);
    FIXEDSTRING<512, char> text;
    m_store.GetShortStringAttribute(text, "x", 0);
    static_cast<CMDBASE&>(m_store).SetAttribute(m_store.LocateAttributePtr("x", 0), 0, "9", 0);
    EXPECT_EQ(Read("x").GetInt(0), 5);
}
