// The native command language: literals, statements, blocks, targets, attribute reads, argument counts and
// the interpreter's contract. Also defines the shared fixture of KorvanFixture.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "KorvanFixture.h"
#include "command/HookLists.h"
#include "foundation/PlatformUtil.h"

namespace
{
// The probe of the running test. ProbeGetter is a plain function without access to the fixture, so
// SetUp and TearDown pass the object through this pointer.
KVNPROBE* s_probe = nullptr;

CMDBASE* ProbeGetter()
{
    return s_probe;
}
} // namespace

// These macros and the two tables below belong together: the tables list what scripts can reach on
// the probe, and each must finish with its end row. The numbers in a CmdRow are the fewest and the
// most arguments the command accepts.
KORVAN_CMD_DEFINE_TYPE_ID(KVNPROBE)
KORVAN_CMD_DEFINE(KVNPROBE, CMDBASE)

CMDINFO KVNPROBE::_CMD_KVNPROBE[] = {
    CmdRow("Bump", 0, 1, &KVNPROBE::Bump),
    CmdRow("Fail", 0, 0, &KVNPROBE::Fail),
    CmdRow("Inc", 0, 0, &KVNPROBE::Inc),
    KORVAN_CMD_END_ROW,
};

// The 3 in the Slot row is the element count and must match the size of m_slots, because GetSlot
// and SetSlot index without a check.
ATTINFO KVNPROBE::_ATT_KVNPROBE[] = {
    AttRow<ATTTYPE_BOOL>("Visible", &KVNPROBE::GetVisible, &KVNPROBE::SetVisible),
    AttRow<ATTTYPE_FLOAT>("Value", &KVNPROBE::GetValue, &KVNPROBE::SetValue),
    AttArrayRow<ATTTYPE_INT>("Slot", 3, &KVNPROBE::GetSlot, &KVNPROBE::SetSlot),
    KORVAN_ATT_END_ROW,
};

SRESULT KVNPROBE::Bump(const CALLBACKARGUMENT& arguments)
{
    ++m_bumps;
    const char* text = "";
    // Element 0 names the call, so the first argument is element 1. The text starts as an empty
    // string because a std::string must not be built from a null pointer.
    arguments.GetValue(text, 1);
    m_bumpTexts.push_back(text);
    m_bumpContexts.push_back(arguments.GetContext());
    SRESULT result;
    result.SetValue(true);
    return result;
}

SRESULT KVNPROBE::Fail(const CALLBACKARGUMENT&)
{
    // A default SRESULT has type NOTSET, which makes Run count the statement as failed.
    return SRESULT();
}

SRESULT KVNPROBE::Inc(const CALLBACKARGUMENT&)
{
    m_value += 1.0f;
    SRESULT result;
    result.SetValue(true);
    return result;
}

void KorvanTest::SetUp()
{
    // The default interpreter is a global that outlives the test, so it is kept here and put back
    // in TearDown.
    m_defaultInterpreter = g_scriptInterpreterDefault;
    g_kernel = &m_kernel;
    m_manager = CMDMGRCreator();
    g_cmdMgr = m_manager;
    m_root = KERNELCOMMANDSCreator();
    m_manager->Init();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(KVNPROBE, CMDBASE)};
    RegisterCmdTypes(rows, 1, "KorvanTest");
    // The root name is registered once per process. The getter reads s_probe at each call, so that
    // one registration serves the new probe of each later test.
    static bool s_registered = false;
    if (!s_registered)
        CMDMGR::RegisterRootNamespaceObject("probe", ProbeGetter);
    s_registered = true;
    m_probe = new KVNPROBE();
    s_probe = m_probe;
    CMDMGR::InitRootNamespaceObject(m_probe, "probe");
}

void KorvanTest::TearDown()
{
    // Cleared before the delete, so that a lookup of "probe" during teardown finds null and not a
    // dangling pointer. The probe and the root go while the manager still exists, and g_kernel is
    // reset because m_kernel dies with the fixture.
    s_probe = nullptr;
    delete m_probe;
    delete m_root;
    delete m_manager;
    g_cmdMgr = nullptr;
    g_kernel = nullptr;
    g_scriptInterpreterDefault = m_defaultInterpreter;
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}

SRESULT KorvanTest::Eval(const char* text)
{
    // Interpreter 0 is the native one, and the probe's id as context is what makes "my" name the
    // probe.
    return m_manager->EvaluateCommand(text, m_probe->GetSafeId(), 0);
}

bool KorvanTest::Run(const char* text)
{
    return m_manager->Run(text, m_probe->GetSafeId(), 0);
}

void KorvanTest::ExpectValues(std::initializer_list<EVALCASE> cases)
{
    for (const EVALCASE& c : cases)
    {
        // Adds the case's text to a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.text);
        const SRESULT value = Eval(c.text);
        EXPECT_EQ(value.GetType(), c.type);
        if (c.type != SRESULT::NOTSET)
        {
            EXPECT_EQ(TextOf(value), c.value);
        }
    }
}

std::string TextOf(const SRESULT& value)
{
    char text[512];
    // Ends the buffer at once, so the result is an empty string even if ToString writes nothing.
    text[0] = 0;
    value.ToString(text, sizeof(text));
    return text;
}

namespace
{
class ScriptInterpreterKorvanTest : public KorvanTest
{
};

TEST_F(ScriptInterpreterKorvanTest, InitPutsTheNativeInterpreterInSlotZero)
{
    SCRIPTINTERPRETER* native = m_manager->m_interpreters[0];
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "kvn");
    EXPECT_STREQ(native->GetMyselfName(), "my");
    EXPECT_EQ(native->GetType(), 0u);
    // The lookup by name ignores case: the interpreter calls itself "kvn".
    EXPECT_EQ(m_manager->GetScriptInterpreter("KVN"), native);
}

TEST_F(ScriptInterpreterKorvanTest, LiteralsCommentsAndBlocksByFirstCharacter)
{
    // A digit or a sign starts a number, read as far as it goes: "3abc" is 3 and "-x" is 0. A
    // leading dot starts no number, so ".5" has no value. After @ the rest is taken as text,
    // spaces included.
    ExpectValues({
        {"12", SRESULT::FLOAT, "12.000000"},
        {"-0.5", SRESULT::FLOAT, "-0.500000"},
        {"3abc", SRESULT::FLOAT, "3.000000"},
        {"+2", SRESULT::FLOAT, "2.000000"},
        {"-x", SRESULT::FLOAT, "0.000000"},
        {"@abc def", SRESULT::STRING, "abc def"},
        {"@", SRESULT::STRING, ""},
        {"# anything (", SRESULT::BOOL, "true"},
        {"// note", SRESULT::BOOL, "true"},
        {"{}", SRESULT::BOOL, "true"},
        {"{probe.Fail}", SRESULT::NOTSET, ""},
        {" \n\t", SRESULT::STRING, ""},
        {".5", SRESULT::NOTSET, ""},
        {"true", SRESULT::NOTSET, ""},
        {"nobody.Bump", SRESULT::NOTSET, ""},
        {"probe.NoSuchThing", SRESULT::NOTSET, ""},
        {"(unclosed", SRESULT::NOTSET, ""},
    });
}

TEST_F(ScriptInterpreterKorvanTest, AnEmptyTextIsACommentButAnEmptyHolderHasNoValue)
{
    // The static call gets the empty text directly and treats it as a comment, which is true; Eval
    // and Run go through the manager with a holder, and an empty holder is refused.
    const SRESULT comment = SCRIPTINTERPRETERKORVAN::_EvaluateCommand("", SAFEID::NOTVALID);
    EXPECT_EQ(comment.GetType(), SRESULT::BOOL);
    EXPECT_TRUE(comment.GetBool(false));
    EXPECT_EQ(Eval("").GetType(), SRESULT::NOTSET);
    EXPECT_FALSE(Run(""));
}

TEST_F(ScriptInterpreterKorvanTest, EveryStatementRunsAndFailuresOnlyMakeTheResultFalse)
{
    EXPECT_TRUE(Run("probe.Bump a;;probe.Bump b;\n"));
    EXPECT_EQ(m_probe->m_bumps, 2);

    m_log.Clear();
    // Four pieces: c and e run, Fail gives no value, and the piece with the open parenthesis is
    // skipped. Unlike a brace, a parenthesis does not join pieces across a semicolon, so e still
    // runs.
    EXPECT_FALSE(Run("probe.Bump c; probe.Fail; probe.Bump (d; probe.Bump e"));
    EXPECT_EQ(m_probe->m_bumps, 4);
    EXPECT_EQ(m_probe->m_bumpTexts.back(), "e");
    // The logged piece keeps the space that followed the semicolon.
    EXPECT_TRUE(Logged("Korvan> Error in \" probe.Fail\" "));
    EXPECT_TRUE(Logged("Parse error in \" probe.Bump (d\" , command skipped"));
}

TEST_F(ScriptInterpreterKorvanTest, BraceBlocksHoldSeveralStatements)
{
    // The script is split at semicolons first, and pieces are joined again until the braces
    // balance; otherwise the block would be cut after "a".
    EXPECT_TRUE(Run("If 1 {probe.Bump a; probe.Bump b}; probe.Bump c"));
    EXPECT_EQ(m_probe->m_bumpTexts, (std::vector<std::string>{"a", "b", "c"}));
    // An empty statement inside a block: the pieces join again over both ';' and later statements run.
    EXPECT_TRUE(Run("If 1 {probe.Bump d;;probe.Bump e}; probe.Bump f;; probe.Bump g"));
    EXPECT_EQ(m_probe->m_bumpTexts, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    // Seven calls were made by now; the counter is set back to 3 so that the checks below count
    // from there. m_bumpTexts is left alone.
    m_probe->m_bumps = 3;

    // An open brace in a comment swallows the next statement, which then never runs.
    EXPECT_TRUE(Run("# {x; probe.Bump d}"));
    EXPECT_EQ(m_probe->m_bumps, 3);

    // A comment is still split first: an unbalanced group in it is a parse error.
    m_log.Clear();
    EXPECT_FALSE(Run("# unbalanced ("));
    EXPECT_TRUE(Logged("Parse error in \"# unbalanced (\" , command skipped"));

    // An unclosed block at the end is a parse error.
    EXPECT_FALSE(Run("probe.Bump e; If 1 {probe.Bump f"));
    EXPECT_EQ(m_probe->m_bumps, 4);
}

TEST_F(ScriptInterpreterKorvanTest, CommentTestLooksAtTheVeryFirstCharacter)
{
    // The second piece starts with the newline, not with the slashes, so it is not taken as a
    // comment and fails. Without the newline the same words pass.
    EXPECT_FALSE(Run("probe.Bump a;\n// word"));
    EXPECT_EQ(m_probe->m_bumps, 1);
    EXPECT_TRUE(Run("probe.Bump a;// word"));
}

TEST_F(ScriptInterpreterKorvanTest, CommandsGetTheirWordsAndTheCallersContext)
{
    // Names match in any case, and the quotes make one argument of two words; unquoted they would
    // exceed Bump's maximum of one.
    EXPECT_EQ(Eval("PROBE.BUMP 'two words'").GetBool(false), true);
    ASSERT_EQ(m_probe->m_bumpTexts.size(), 1u);
    EXPECT_EQ(m_probe->m_bumpTexts[0], "two words");
    EXPECT_EQ(m_probe->m_bumpContexts[0], m_probe->GetSafeId());

    EXPECT_TRUE(Eval("my.Bump").GetBool(false));
    EXPECT_EQ(m_probe->m_bumps, 2);
}

TEST_F(ScriptInterpreterKorvanTest, AttributeReadsWithAnOptionalElementIndex)
{
    m_probe->m_visible = true;
    const SRESULT visible = Eval("my.Visible");
    EXPECT_EQ(visible.GetType(), SRESULT::BOOL);
    EXPECT_TRUE(visible.GetBool(false));
    // The index counts from 0, so 2 reads the third element, 30. A word that is no number reads
    // element 0, which is 10.
    EXPECT_EQ(Eval("my.Slot 2").GetInt(0), 30);
    EXPECT_EQ(Eval("my.Slot x").GetInt(0), 10);
    m_probe->m_value = 1.5f;
    EXPECT_FLOAT_EQ(Eval("probe.Value").GetFloat(0.0f), 1.5f);
}

TEST_F(ScriptInterpreterKorvanTest, ArgumentCountsOutOfRangeAreLoggedAndTriedAsAttributes)
{
    EXPECT_EQ(Eval("probe.Fail extra").GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Logged("Too many parameters: 'Fail'"));

    // No attribute is named Delay either: the statement fails and the next one runs.
    m_log.Clear();
    EXPECT_FALSE(Run("Delay; probe.Bump later"));
    EXPECT_TRUE(Logged("Too few parameters: 'Delay'"));
    EXPECT_EQ(m_probe->m_bumps, 1);

    // A delay of 0 runs its block within the same Run, without a Step of the manager.
    EXPECT_TRUE(Run("DELAY 0 {probe.Bump now}"));
    EXPECT_EQ(m_probe->m_bumps, 2);
}

TEST_F(ScriptInterpreterKorvanTest, ContractOperations)
{
    SCRIPTINTERPRETER* native = m_manager->m_interpreters[0];
    SCRIPTBASE<> empty("", 0);
    SCRIPTBASE<1> emptyExpression("", 0);
    EXPECT_FALSE(native->RunScript(&empty, SAFEID::NOTVALID));
    EXPECT_EQ(native->EvaluateCommand(&emptyExpression, SAFEID::NOTVALID).GetType(), SRESULT::NOTSET);
    SCRIPTBASE<> script("probe.Bump", 0);
    // Compiling succeeds without producing anything: the text stays as it was and m_pCompiled
    // stays null, so the script still runs from its text.
    EXPECT_TRUE(native->CompileScript(&script));
    EXPECT_EQ(std::strcmp(script.m_text.S(), "probe.Bump"), 0);
    EXPECT_EQ(script.m_pCompiled, nullptr);
    SCRIPTBASE<1> expression("Add 1 2", 0);
    // A false result here does not make the holder unusable: the same expression is evaluated from
    // its text right after, 1 + 2 = 3.
    EXPECT_FALSE(native->CompileExpression(&expression));
    EXPECT_FLOAT_EQ(native->EvaluateCommand(&expression, SAFEID::NOTVALID).GetFloat(0.0f), 3.0f);
    // This works without a valid context because "probe" is a root name; "my" would need one.
    EXPECT_TRUE(native->RunScript(&script, SAFEID::NOTVALID));
    EXPECT_EQ(native->YieldScript(), nullptr);
    EXPECT_FALSE(native->ResumeScript(nullptr, SAFEID::NOTVALID));
}
} // namespace
