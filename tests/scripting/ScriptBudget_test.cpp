// A script call that never ends is stopped at its budget, in both interpreters: the call fails with a logged
// message, the interpreter goes on working, and a script that waits has a full budget at each resume.
#include <gtest/gtest.h>

#include "LuaFixture.h"
#include "scripting/ScriptBudget.h"

namespace
{
constexpr unsigned int NATIVE = 0;

class ScriptBudgetTest : public LuaFixture
{
protected:
    void TearDown() override
    {
        SCRIPTBUDGET::s_steps = SCRIPTBUDGET::STEPS;
        LuaFixture::TearDown();
    }
};
} // namespace

TEST_F(ScriptBudgetTest, ALuaLoopThatNeverEndsIsStoppedAndTheInterpreterGoesOn)
{
    EXPECT_FALSE(Run("me.Ping(); while true do end; me.Ping()", m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 1);
    EXPECT_TRUE(Logged("lua> the script ran past its budget of 100000000 steps in one call and was stopped"));
    EXPECT_TRUE(Logged("the script ran past its budget of 100000000 steps in one call"));
    EXPECT_TRUE(Logged("LUA status 2"));

    // A protected call inside the script cannot keep it going, nor can coroutines it makes itself.
    SCRIPTBUDGET::s_steps = 100000;
    m_log.Clear();
    EXPECT_FALSE(Run("while true do pcall(function() while true do end end) end"));
    EXPECT_TRUE(Logged("LUA status 2"));
    EXPECT_FALSE(
        Run("while true do coroutine.resume(coroutine.create(function() while true do end end)) end"));
    // An expression that never ends gives no value.
    EXPECT_EQ(Eval("(function() while true do end end)()").GetType(), SRESULT::NOTSET);

    ASSERT_TRUE(Run("me.Ping()", m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 2);
    EXPECT_EQ(Eval("1 + 2").GetFloat(0.0f), 3.0f);
}

TEST_F(ScriptBudgetTest, EachResumeOfAWaitingScriptHasAFullBudget)
{
    SCRIPTBUDGET::s_steps = 200000;
    ASSERT_TRUE(Run("local function spin() for i = 1, 150000 do end end;"
                    "spin(); me.Ping(); Wait(1); spin(); me.Ping()",
                    m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 1);
    m_kernel.m_gameTime = 1.5f;
    m_manager->Step();
    EXPECT_EQ(m_probe->m_pings, 2);
    EXPECT_FALSE(Logged("budget"));

    // Without the wait both spins fall in one call.
    EXPECT_FALSE(Run("local function spin() for i = 1, 150000 do end end; spin(); spin(); me.Ping()",
                     m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 2);
    EXPECT_TRUE(Logged("lua> the script ran past its budget of 200000 steps in one call and was stopped"));
}

TEST_F(ScriptBudgetTest, ANativeLoopIsStoppedAtItsBudget)
{
    // A native evaluation costs 100 steps: 1,000 steps are 10 evaluations, the loop's block and condition
    // among them.
    SCRIPTBUDGET::s_steps = 1000;
    EXPECT_FALSE(m_manager->Run("While 1 {luaprobe.Ping}; luaprobe.Ping", SAFEID::NOTVALID, NATIVE));
    EXPECT_TRUE(Logged("Korvan> the script ran past its budget of 1000 steps in one call and was stopped"));
    EXPECT_GT(m_probe->m_pings, 0);
    EXPECT_LT(m_probe->m_pings, 10)
        << "the loop stopped within the budget, and the statement after it did not run";

    // The next call has its whole budget.
    const int pings = m_probe->m_pings;
    EXPECT_TRUE(m_manager->Run("luaprobe.Ping; luaprobe.Ping", SAFEID::NOTVALID, NATIVE));
    EXPECT_EQ(m_probe->m_pings, pings + 2);
}
