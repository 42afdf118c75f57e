// Script variables: declaration, setting by evaluation, reading, deletion and exact names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "platform/LogRecorder.h"
#include "scripting/ScriptCalls.h"
#include "scripting/ValueManager.h"

// Checks the store of script variables by sending it "var." commands as a native script would and
// reading the values back through its attribute interface. Call builds and runs a statement, while
// Read locates a variable's handle and fetches its value. The store is a member of the fixture,
// published through g_valueManager while a test runs.
class ValueManagerTest : public testing::Test
{
protected:
    void SetUp() override { g_valueManager = &m_store; }
    // m_store dies with the fixture, so the global must not keep pointing at it.
    void TearDown() override { g_valueManager = nullptr; }

    // Runs a command of the store as a native script does: "var.<command> <arguments>".
    SRESULT Call(const char* command, std::vector<std::string> arguments)
    {
        // {"score", "42"} for Set gives "var.Set score 42". An empty argument becomes a pair of
        // quotes, or it would vanish from the statement; one with spaces must bring its own
        // quotes.
        std::string statement = std::string("var.") + command;
        for (const std::string& argument : arguments)
            statement += " " + (argument.empty() ? std::string("''") : argument);
        return SCRIPTCALLS::Native(statement);
    }

    SRESULT Read(const char* name)
    {
        ATTINFO* handle = m_store.LocateAttributePtr(name, 0);
        // A missing variable gives a default result instead of a null handle passed on.
        return handle ? m_store.GetPropValue(handle, 0) : SRESULT();
    }

    // Members are built from here down and destroyed in reverse, so the log outlives the kernel,
    // the calls and the store.
    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    SCRIPTCALLS m_scripts;
    VALUEMANAGER m_store;
};

TEST_F(ValueManagerTest, DeclareSetReadAndDelete)
{
    // The fallback given to GetBool is the opposite of the expected answer, so a result without a
    // truth value fails the check.
    EXPECT_FALSE(Call("Exist", {"score"}).GetBool(true));
    EXPECT_TRUE(Call("Add", {"score"}).GetBool(false));
    EXPECT_TRUE(Call("Exist", {"score"}).GetBool(false));
    EXPECT_EQ(Read("score").GetType(), SRESULT::NOTSET);

    EXPECT_TRUE(Call("Set", {"score", "42"}).GetBool(false));
    // The stored value is what the native language makes of the text: numbers are reals.
    EXPECT_EQ(Read("score").GetType(), SRESULT::FLOAT);
    EXPECT_EQ(Read("score").GetInt(0), 42);
    // SetEval runs its text as a command and stores the outcome, so the variable turns from a
    // number into a string.
    EXPECT_TRUE(Call("SetEval", {"score", "'ToString high'"}).GetBool(false));
    EXPECT_STREQ(Read("score").GetString(""), "high");

    EXPECT_TRUE(Call("Delete", {"score"}).GetBool(false));
    EXPECT_FALSE(Call("Exist", {"score"}).GetBool(true));
    EXPECT_EQ(m_store.LocateAttributePtr("score", 0), nullptr);
    EXPECT_FALSE(Call("Delete", {"score"}).GetBool(true));
    EXPECT_TRUE(m_log.SawLine("could not delete variable 'score', does not exist!"));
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
    // The empty string is accepted as a name.
    EXPECT_TRUE(Call("Add", {""}).GetBool(false));
}

TEST_F(ValueManagerTest, FailuresChangeNothing)
{
    // Set does not declare: a missing name is refused and stays missing.
    EXPECT_FALSE(Call("Set", {"ghost", "1"}).GetBool(true));
    EXPECT_TRUE(m_log.SawLine("could not set variable 'ghost', does not exist!"));
    EXPECT_FALSE(m_store.FindVariable("ghost"));

    Call("Add", {"x"});
    // The third argument is dropped and 7 is stored; the refused second Add below leaves that
    // value alone.
    Call("Set", {"x", "7", "ignored"});
    EXPECT_FALSE(Call("Add", {"x"}).GetBool(true));
    EXPECT_TRUE(m_log.SawLine("could not add variable 'x', already exists!"));
    EXPECT_EQ(Read("x").GetInt(0), 7);
}

TEST_F(ValueManagerTest, CommonAttributeOperationsDoNothingWithAVariable)
{
    Call("Add", {"x"});
    Call("Set", {"x", "5"});
    // 0, although the variable holds 5: this route does not see variables, and the write of "9"
    // below has no effect either.
    EXPECT_EQ(m_store.GetAttributeAsFloat("x", 0), 0.0f);
    FIXEDSTRING<512, char> text;
    m_store.GetShortStringAttribute(text, "x", 0);
    static_cast<CMDBASE&>(m_store).SetAttribute(m_store.LocateAttributePtr("x", 0), 0, "9", 0);
    EXPECT_EQ(Read("x").GetInt(0), 5);
}
