// Script holders: construction, copying, compiled bytes and the interpreter's class statics.
#include "scripting/ScriptInterpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Checks the holder of script text and compiled bytes in both its forms, SCRIPTBASE<> and
// SCRIPTBASE<1>, and the interpreter contract that fills it. BYTES plays the compiled code: tests
// pass it to SetBinary themselves or let NullInterpreter store it, then look at sizes, pointers
// and contents. A holder built without text takes its type from the global
// g_scriptInterpreterDefault, so the fixture puts that back to 0 after a test.
const unsigned char BYTES[] = {0x1B, 'L', 'u', 'a', 0x51};

class ScriptHolderTest : public ::testing::Test
{
protected:
    void TearDown() override { g_scriptInterpreterDefault = 0; }
};

// The smallest interpreter: the contract's slots with nothing behind them.
class NullInterpreter : public SCRIPTINTERPRETER
{
public:
    NullInterpreter() : SCRIPTINTERPRETER(3) {}
    void Init() override {}
    bool RunScript(SCRIPTBASE<>*, const SAFEID&) override { return true; }
    SRESULT EvaluateCommand(SCRIPTBASE<1>*, const SAFEID&) override { return SRESULT::EMPTY; }
    bool CompileScript(SCRIPTBASE<>* script) override
    {
        SetScriptBinary(script, BYTES, sizeof BYTES);
        return true;
    }
    bool CompileExpression(SCRIPTBASE<1>* expression) override
    {
        SetExpressionBinary(expression, BYTES, sizeof BYTES);
        return true;
    }
    const char* GetName() const override { return "null"; }
    const char* GetMyselfName() const override { return "self"; }
    void* YieldScript() override { return nullptr; }
    void CancelScript(void*) override {}
    bool ResumeScript(void*, const SAFEID&) override { return false; }
};
} // namespace

TEST_F(ScriptHolderTest, ConstructionTakesTheDefaultTypeUnlessGivenText)
{
    // 1 differs from the 0 passed to the constructors below, so a holder that fell back on the
    // default can be told from one that kept its argument.
    g_scriptInterpreterDefault = 1;
    const SCRIPTBASE<> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.m_interpreterType, 1u);
    EXPECT_EQ(empty.m_pCompiled, nullptr);
    // Empty and null text count as no text: the 0 passed with them is dropped and the type becomes
    // the default, 1.
    EXPECT_EQ(SCRIPTBASE<1>("", 0).m_interpreterType, 1u);
    EXPECT_EQ(SCRIPTBASE<1>(nullptr, 0).m_interpreterType, 1u);
    const SCRIPTBASE<> script("x = 1", 0);
    EXPECT_EQ(script.m_interpreterType, 0u);
    EXPECT_STREQ(script.m_text.S(), "x = 1");
    EXPECT_FALSE(script.IsEmpty());
}

TEST_F(ScriptHolderTest, AssigningAnEmptyHolderClearsEverything)
{
    SCRIPTBASE<> target("run()", 1);
    target.SetBinary(BYTES, sizeof BYTES);
    // The temporary takes its type when it is built, so the default has to change before the
    // assignment; the target's type then goes from 1 to 0.
    g_scriptInterpreterDefault = 0;
    target = SCRIPTBASE<>();
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_STREQ(target.m_text.S(), "");
    EXPECT_EQ(target.m_pCompiled, nullptr);
    EXPECT_EQ(target.m_compiledSize, 0u);
    EXPECT_EQ(target.m_interpreterType, 0u);
}

TEST_F(ScriptHolderTest, BytesWithoutTextKeepTheSourceType)
{
    SCRIPTBASE<1> source;
    // Set by hand, since a holder built without text has the default type. This 1 must replace the
    // target's 0 although there is no text to copy.
    source.m_interpreterType = 1;
    source.SetBinary(BYTES, sizeof BYTES);
    SCRIPTBASE<1> target("old", 0);
    target = source;
    EXPECT_EQ(target.m_interpreterType, 1u);
    EXPECT_STREQ(target.m_text.S(), "");
    ASSERT_EQ(target.m_compiledSize, sizeof BYTES);
    // Different pointers with equal contents: the bytes are duplicated, not shared between the two
    // holders.
    EXPECT_NE(target.m_pCompiled, source.m_pCompiled);
    EXPECT_EQ(std::memcmp(target.m_pCompiled, BYTES, sizeof BYTES), 0);

    const SCRIPTBASE<1> copy(target);
    EXPECT_NE(copy.m_pCompiled, target.m_pCompiled);
    EXPECT_EQ(copy.m_compiledSize, sizeof BYTES);

    // Assigned to itself, a holder keeps its bytes and text.
    SCRIPTBASE<1>& alias = target;
    // An assignment that emptied the target before reading the source would lose the five bytes
    // here.
    target = alias;
    ASSERT_EQ(target.m_compiledSize, sizeof BYTES);
    EXPECT_EQ(std::memcmp(target.m_pCompiled, BYTES, sizeof BYTES), 0);
}

TEST_F(ScriptHolderTest, SetBinaryCopiesAlignedBytesOrEmpties)
{
    SCRIPTBASE<> script("f()", 0);
    script.SetBinary(BYTES, sizeof BYTES);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(script.m_pCompiled) % 32, 0u);
    const unsigned char second[] = {7, 8};
    script.SetBinary(second, sizeof second);
    ASSERT_EQ(script.m_compiledSize, 2u);
    EXPECT_EQ(script.m_pCompiled[1], 8);
    // From its own bytes.
    script.SetBinary(script.m_pCompiled, script.m_compiledSize);
    // The source was the very buffer being replaced, so its bytes must be read before it is
    // released.
    ASSERT_EQ(script.m_compiledSize, 2u);
    EXPECT_EQ(script.m_pCompiled[0], 7);

    script.SetBinary(nullptr, 5);
    EXPECT_EQ(script.m_pCompiled, nullptr);
    EXPECT_EQ(script.m_compiledSize, 0u);
    // Filled again so that the size of 0 meets a holder with something to lose; a null pointer or
    // a zero size is enough to empty it.
    script.SetBinary(BYTES, sizeof BYTES);
    script.SetBinary(BYTES, 0);
    EXPECT_EQ(script.m_pCompiled, nullptr);
    EXPECT_EQ(script.m_compiledSize, 0u);
}

TEST_F(ScriptHolderTest, HoldersAndInterpretersComeFromTheirHeaps)
{
    SCRIPTBASE<>* script = new SCRIPTBASE<>("a", 0);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(SCRIPTBASE<>::GetHeap(), HEAPFACTORY::FindHeap("SCRIPTBASE"));
    // Both forms share the heap found under one name.
    EXPECT_EQ(SCRIPTBASE<1>::GetHeap(), HEAPFACTORY::FindHeap("SCRIPTBASE"));
    delete script;

    SCRIPTINTERPRETER* interpreter = new NullInterpreter;
    ASSERT_NE(interpreter, nullptr);
    EXPECT_NE(HEAPFACTORY::FindHeap("SCRIPTINTERPRETER"), nullptr);
    EXPECT_EQ(interpreter->GetType(), 3u);
    SCRIPTBASE<> compiled("text", 3);
    EXPECT_TRUE(interpreter->CompileScript(&compiled));
    EXPECT_EQ(compiled.m_compiledSize, sizeof BYTES);
    SCRIPTBASE<1> expression("1", 3);
    EXPECT_TRUE(interpreter->CompileExpression(&expression));
    EXPECT_EQ(expression.m_pCompiled[0], BYTES[0]);
    // Deleted through the base pointer, which needs a virtual destructor in SCRIPTINTERPRETER.
    delete interpreter;
}

TEST_F(ScriptHolderTest, StaticsStartEmptyWithRoomToCompile)
{
    EXPECT_TRUE(SCRIPTBASE<>::EMPTY.IsEmpty());
    EXPECT_TRUE(SCRIPTBASE<1>::EMPTY.IsEmpty());
    EXPECT_EQ(SCRIPTBASE<>::EMPTY.m_interpreterType, 0u);
    EXPECT_GE(SCRIPTINTERPRETER::m_compileBuffer.Capacity(), 1024u);
    EXPECT_STREQ(SCRIPTINTERPRETER::m_compilerErrorStr.S(), "");
}
