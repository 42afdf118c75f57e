// Attribute interpolation: every value kind, timing, text and typed start values, removal and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "foundation/PlatformUtil.h"
#include "platform/LogRecorder.h"
#include "scripting/InterpolationManager.h"

namespace
{
// An object with one attribute of every kind; it records what the interpolations write.
class TARGET : public CMDBASE
{
public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }
    // Names match without regard to case. An unknown name gives nullptr, which the test that
    // queues "NoSuchAttribute" relies on.
    ATTINFO* LocateAttributePtr(const char* name, int) override
    {
        // The scan ends at the first row with a null name, so the table has to keep its end row
        // last.
        for (ATTINFO* row = s_attributes; row->m_name; ++row)
            if (stricmp(row->m_name, name) == 0)
                return row;
        return nullptr;
    }

    float GetReal() const { return m_real; }
    // Stores the value and appends it to the history in one expression, so a test can check each
    // step's write and its order, not only the last value.
    void SetReal(float value) { m_reals.push_back(m_real = value); }
    int GetCount() const { return m_count; }
    void SetCount(int value) { m_counts.push_back(m_count = value); }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool value) { m_flags.push_back(m_flag = value); }
    const VECTOR2& GetPos2() const { return m_pos2; }
    // Keeps only the latest value; the tests read the field itself after a step.
    void SetPos2(const VECTOR2& value) { m_pos2 = value; }
    const VECTOR3& GetPos() const { return m_pos; }
    void SetPos(const VECTOR3& value) { m_poses.push_back(m_pos = value); }
    const VECTOR4& GetVec4() const { return m_vec4; }
    void SetVec4(const VECTOR4& value) { m_vec4 = value; }
    const QUATERNION& GetDir() const { return m_dir; }
    void SetDir(const QUATERNION& value) { m_dir = value; }
    RGBCOLOR GetTint() const { return m_tint; }
    void SetTint(RGBCOLOR value) { m_tints.push_back(m_tint = value); }
    const CONSTANTSTRING<char>& GetLabel() const { return m_label; }
    // Records the write but leaves m_label as it was, since the one test that queues this
    // attribute only asks whether a write happened.
    void SetLabel(const CONSTANTSTRING<char>& value) { m_labelWrites.push_back(value.S()); }
    float GetSlot(unsigned long index) const { return m_slots[index]; }
    // The index goes straight into a four-element array, so callers must pass 0 to 3. It is also
    // recorded, which shows which element was driven and in what order.
    void SetSlot(unsigned long index, float value)
    {
        m_slots[index] = value;
        m_slotWrites.push_back(index);
    }

    float m_real = 0.0f;
    int m_count = 0;
    bool m_flag = false;
    VECTOR2 m_pos2 = VECTOR2(0.0f, 0.0f);
    VECTOR3 m_pos = VECTOR3(0.0f, 0.0f, 0.0f);
    VECTOR4 m_vec4 = VECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    QUATERNION m_dir;
    RGBCOLOR m_tint = RGBCOLOR(0, 0, 0);
    CONSTANTSTRING<char> m_label;
    float m_slots[4] = {};

    // Write histories, oldest first. A step that drives one attribute through two interpolations
    // adds two entries.
    std::vector<float> m_reals;
    std::vector<int> m_counts;
    std::vector<bool> m_flags;
    std::vector<VECTOR3> m_poses;
    std::vector<RGBCOLOR> m_tints;
    std::vector<std::string> m_labelWrites;
    std::vector<unsigned long> m_slotWrites;

    static ATTINFO s_attributes[];
};

// Binds each attribute name to its value kind, getter and setter. The array row's count of 4 must
// agree with the size of m_slots, because the accessors index that array directly.
ATTINFO TARGET::s_attributes[] = {
    AttRow<ATTTYPE_FLOAT>("Real", &TARGET::GetReal, &TARGET::SetReal),
    AttRow<ATTTYPE_INT>("Count", &TARGET::GetCount, &TARGET::SetCount),
    AttRow<ATTTYPE_BOOL>("Flag", &TARGET::GetFlag, &TARGET::SetFlag),
    AttRow<ATTTYPE_V2>("Pos2", &TARGET::GetPos2, &TARGET::SetPos2),
    AttRow<ATTTYPE_V3>("Pos", &TARGET::GetPos, &TARGET::SetPos),
    AttRow<ATTTYPE_V4>("Vec4", &TARGET::GetVec4, &TARGET::SetVec4),
    AttRow<ATTTYPE_ANG>("Dir", &TARGET::GetDir, &TARGET::SetDir),
    AttRow<ATTTYPE_RGB>("Tint", &TARGET::GetTint, &TARGET::SetTint),
    AttRow<ATTTYPE_STRING>("Label", &TARGET::GetLabel, &TARGET::SetLabel),
    AttArrayRow<ATTTYPE_FLOAT>("Slots", 4, &TARGET::GetSlot, &TARGET::SetSlot),
    KORVAN_ATT_END_ROW,
};

// Both lookups, GetTarget for the registry key and ROOT for the path, read this pointer, so
// setting it to null makes the object vanish from both at once.
TARGET* g_target = nullptr;

CMDBASE* GetTarget()
{
    return g_target;
}

// Stands in for the scripting root object: resolves the one name "target".
class ROOT : public CMDBASE
{
public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    // Any other name, such as "nobody", resolves to nullptr.
    CMDBASE* FindObjectInMyContext(const char* name) override
    {
        return stricmp(name, "target") == 0 ? g_target : nullptr;
    }
};

// Two distinct contexts let the removal test queue the same attribute of the same object twice and
// take away just one.
const SAFEID CONTEXT(7, 3, SAFEIDTYPE_ACTOR);
const SAFEID OTHER_CONTEXT(8, 4, SAFEIDTYPE_ACTOR);

SRESULT Text(const char* text)
{
    SRESULT value;
    value.SetValue(text);
    return value;
}

SRESULT Real(float real)
{
    SRESULT value;
    value.SetValue(real);
    return value;
}

// Gives each test a fresh target, known to the registry as "interptarget" and to the scripting
// root as "target", and a manager that runs only when the test steps it.
class InterpolationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration and initialisation use the same key, the one the removal test later matches
        // against.
        CMDMGR::RegisterRootNamespaceObject("interptarget", GetTarget);
        m_target = new TARGET();
        g_target = m_target;
        CMDMGR::InitRootNamespaceObject(m_target, "interptarget");
        g_scriptingRootObject = &m_root;
        // Drops whatever the setup logged, so a test can expect a count of zero lines.
        m_log.Clear();
    }

    void TearDown() override
    {
        // The globals are cleared before the delete so that no lookup can return the dead target.
        // The manager is a fixture member and outlives this call, sometimes with interpolations
        // still queued.
        g_scriptingRootObject = nullptr;
        g_target = nullptr;
        delete m_target;
    }

    // Queues on the fixture's target in CONTEXT. The index matters only for array attributes. Both
    // values are locals that end with this call, before any step runs.
    void QueueText(const char* attribute, const char* start, const char* end, float seconds, int index = 0)
    {
        const SRESULT from = Text(start);
        const SRESULT to = Text(end);
        m_manager.Queue(m_target, attribute, &from, &to, seconds, CONTEXT, 0, index);
    }

    void StepTimes(int times, float seconds)
    {
        for (int i = 0; i < times; ++i)
            m_manager.Step(seconds);
    }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    ROOT m_root;
    TARGET* m_target = nullptr;
    INTERPOLATIONMANAGER m_manager;
};

// Progress is elapsed time over duration: 0.5 of 2 seconds gives 2.5, and so on. After 1.5 seconds
// the entry is still queued; the fourth step writes 10 and removes it in the same call.
TEST_F(InterpolationTest, RealMovesLinearlyAndEndsOnTheStepThatReachesTheDuration)
{
    QueueText("Real", "0", "10", 2.0f);
    StepTimes(3, 0.5f);
    EXPECT_EQ(m_manager.m_interpolations.size(), 1u);
    m_manager.Step(0.5f);
    EXPECT_EQ(m_target->m_reals, (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f}));
    EXPECT_TRUE(m_manager.m_interpolations.empty());
}

// The first step writes 3 * 0.4 = 1.2. The second brings the elapsed time to 5.4 of 1 second, yet
// writes 3 and not 16.2. A zero duration must finish even on a step of zero, writing the end
// value.
TEST_F(InterpolationTest, OvershootingOrZeroDurationWritesExactlyTheEndValue)
{
    QueueText("Real", "0", "3", 1.0f);
    m_manager.Step(0.4f);
    m_manager.Step(5.0f);
    EXPECT_EQ(m_target->m_reals, (std::vector<float>{1.2f, 3.0f}));
    EXPECT_TRUE(m_manager.m_interpolations.empty());

    QueueText("Real", "1", "-4", 0.0f);
    m_manager.Step(0.0f);
    EXPECT_EQ(m_target->m_reals.back(), -4.0f);
    EXPECT_TRUE(m_manager.m_interpolations.empty());
}

// Count passes through 0.75, 1.5, 2.25 and 3, and its fraction is cut off, not rounded. Flag is
// still false at exactly 0.5 and turns true at 0.75.
TEST_F(InterpolationTest, IntegerTruncatesAndBooleanSwitchesAboveOneHalf)
{
    QueueText("Count", "0", "3", 1.0f);
    QueueText("Flag", "0", "1", 1.0f);
    StepTimes(4, 0.25f);
    EXPECT_EQ(m_target->m_counts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m_target->m_flags, (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(m_manager.m_interpolations.empty());
}

TEST_F(InterpolationTest, VectorsAndOrientationsBlendComponentByComponent)
{
    QueueText("Pos2", "0 10", "4 -10", 1.0f);
    QueueText("Pos", "0 0 0", "2 4 -8", 1.0f);
    QueueText("Vec4", "1 1 1 1", "3 5 -1 0", 1.0f);
    QueueText("Dir", "0 0 0", "90 0 0", 1.0f);
    m_manager.Step(0.25f);

    EXPECT_FLOAT_EQ(m_target->m_pos2.x, 1.0f);
    EXPECT_FLOAT_EQ(m_target->m_pos2.y, 5.0f);
    EXPECT_FLOAT_EQ(m_target->m_pos.x, 0.5f);
    EXPECT_FLOAT_EQ(m_target->m_pos.y, 1.0f);
    EXPECT_FLOAT_EQ(m_target->m_pos.z, -2.0f);
    EXPECT_FLOAT_EQ(m_target->m_vec4.x, 1.5f);
    EXPECT_FLOAT_EQ(m_target->m_vec4.y, 2.0f);
    EXPECT_FLOAT_EQ(m_target->m_vec4.z, 0.5f);
    EXPECT_FLOAT_EQ(m_target->m_vec4.w, 0.75f);

    // The expected orientation is a plain blend of the four components, neither normalised nor
    // turned along an arc, so the check compares each component with that formula.
    const QUATERNION start(0.0f, 0.0f, 0.0f);
    const QUATERNION end(90.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_target->m_dir.x, start.x + (end.x - start.x) * 0.25f);
    EXPECT_FLOAT_EQ(m_target->m_dir.y, start.y + (end.y - start.y) * 0.25f);
    EXPECT_FLOAT_EQ(m_target->m_dir.z, start.z + (end.z - start.z) * 0.25f);
    EXPECT_FLOAT_EQ(m_target->m_dir.w, start.w + (end.w - start.w) * 0.25f);

    // The last step brings the elapsed time to the full duration, so the orientation can be
    // compared exactly with the end value.
    StepTimes(3, 0.25f);
    EXPECT_TRUE(m_target->m_dir == end);
    EXPECT_TRUE(m_manager.m_interpolations.empty());
}

// An incomplete text counts as all zeros, not as the numbers it does hold: keeping "1 2" would put
// x at 2.5 halfway, while a zero start gives 2.
TEST_F(InterpolationTest, ThreeComponentTextsNeedAllThreeNumbers)
{
    QueueText("Pos", "1 2", "4 8 12", 1.0f);
    m_manager.Step(0.5f);
    ASSERT_EQ(m_target->m_poses.size(), 1u);
    EXPECT_FLOAT_EQ(m_target->m_poses[0].x, 2.0f); // start read as (0, 0, 0)
    EXPECT_FLOAT_EQ(m_target->m_poses[0].y, 4.0f);
    EXPECT_FLOAT_EQ(m_target->m_poses[0].z, 6.0f);
}

TEST_F(InterpolationTest, EveryColourChannelMovesLinearlyUpAndDown)
{
    QueueText("Tint", "255 0 200", "0 255 100", 1.0f);
    StepTimes(4, 0.25f);
    ASSERT_EQ(m_target->m_tints.size(), 4u);
    // Fractions are cut off in both directions: at a quarter, red falls from 255 to 191.25 and is
    // written as 191, while green rises to 63.75 and is written as 63.
    const int expected[4][3] = {{191, 63, 175}, {127, 127, 150}, {63, 191, 125}, {0, 255, 100}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_target->m_tints[i].r, expected[i][0]);
        EXPECT_EQ(m_target->m_tints[i].g, expected[i][1]);
        EXPECT_EQ(m_target->m_tints[i].b, expected[i][2]);
    }
}

// With zero duration each entry writes its end colour in one step, in queue order, so the second
// tint is the one read from "300 -1 7": 300 keeps 44 and -1 becomes 255.
TEST_F(InterpolationTest, ColourTextKeepsTheLowEightBitsOfEachNumber)
{
    QueueText("Tint", "256 511 10", "0 0 10", 0.0f);
    QueueText("Tint", "0 0 0", "300 -1 7", 0.0f);
    m_manager.Step(0.1f);
    ASSERT_EQ(m_target->m_tints.size(), 2u);
    EXPECT_EQ(m_target->m_tints[1].r, 300 & 0xFF);
    EXPECT_EQ(m_target->m_tints[1].g, 255);
    EXPECT_EQ(m_target->m_tints[1].b, 7);
}

// Float results take the place of texts here; halfway from 2 to 4 is 3.
TEST_F(InterpolationTest, TypedValuesAreReadWithoutText)
{
    const SRESULT from = Real(2.0f);
    const SRESULT to = Real(4.0f);
    m_manager.Queue(m_target, "Real", &from, &to, 1.0f, CONTEXT, 0, 0);
    m_manager.Step(0.5f);
    EXPECT_EQ(m_target->m_reals, std::vector<float>{3.0f});
}

// Index 7 is brought down to 3, the last of four elements, and the write order 3, 1 follows the
// queue order.
TEST_F(InterpolationTest, ArrayIndexBeyondTheLastElementDrivesTheLastElement)
{
    QueueText("Slots", "0", "8", 1.0f, 7);
    QueueText("Slots", "0", "2", 1.0f, 1);
    m_manager.Step(0.5f);
    EXPECT_EQ(m_target->m_slotWrites, (std::vector<unsigned long>{3, 1}));
    EXPECT_FLOAT_EQ(m_target->m_slots[3], 4.0f);
    EXPECT_FLOAT_EQ(m_target->m_slots[1], 1.0f);
}

// A text attribute cannot be blended. Three steps are run, but the message may appear only once
// and the setter is never reached.
TEST_F(InterpolationTest, UnhandledTypeLogsOnceAndWritesNothing)
{
    QueueText("Label", "a", "b", 1.0f);
    StepTimes(3, 0.5f);
    EXPECT_TRUE(m_target->m_labelWrites.empty());
    EXPECT_EQ(m_log.CountHolding("interpolating unhandled type! 6"), 1);
    EXPECT_TRUE(m_manager.m_interpolations.empty());
}

// Covers an unknown attribute, a path that resolves to nothing and a target deleted after queuing.
// The step covers half the duration, so the entries end because the lookup fails, not because time
// ran out.
TEST_F(InterpolationTest, MissingObjectOrAttributeEndsAtTheFirstStepSilently)
{
    QueueText("NoSuchAttribute", "0", "1", 1.0f);
    const SRESULT from = Text("0");
    const SRESULT to = Text("1");
    m_manager.Queue("nobody", "Real", &from, &to, 1.0f, CONTEXT, 0, 0);
    QueueText("Real", "0", "1", 1.0f);
    delete m_target; // a deleted target ends its interpolations at the next step
    // Clearing m_target also makes the delete in TearDown a harmless no-op.
    m_target = g_target = nullptr;
    m_manager.Step(0.5f);
    EXPECT_TRUE(m_manager.m_interpolations.empty());
    EXPECT_EQ(m_log.Count(), 0u);
}

// The parameter text holds start, end and seconds: "0 8 2" stepped by 1 second is halfway, so 4 is
// written.
TEST_F(InterpolationTest, PathsAndParameterTextsResolveFromTheScriptingRoot)
{
    m_manager.Queue("target", "Real", "0 8 2", CONTEXT, 0, 0);
    m_manager.Queue("target", "Real", "0 8", CONTEXT, 0, 0); // too few arguments: nothing queued
    ASSERT_EQ(m_manager.m_interpolations.size(), 1u);
    m_manager.Step(1.0f);
    EXPECT_EQ(m_target->m_reals, std::vector<float>{4.0f});
}

TEST_F(InterpolationTest, RemovalMatchesRegistryKeyAttributeAndContext)
{
    QueueText("Real", "0", "10", 2.0f);
    QueueText("Count", "0", "10", 2.0f);
    const SRESULT from = Text("0");
    const SRESULT to = Text("10");
    m_manager.Queue(m_target, "Real", &from, &to, 2.0f, OTHER_CONTEXT, 0, 0);

    // Only this call matches: it removes the entry queued in the other context, ignoring the
    // attribute's case. The next two fail on the key, one being a different name and the other
    // null, which leaves two entries.
    m_manager.RemoveInterpolationsFor("interptarget", "real", OTHER_CONTEXT);
    m_manager.RemoveInterpolationsFor("other", "Real", CONTEXT);
    m_manager.RemoveInterpolationsFor(nullptr, "Real", CONTEXT);
    ASSERT_EQ(m_manager.m_interpolations.size(), 2u);
    EXPECT_TRUE(m_manager.m_interpolations[0]->Is("InterpTarget", "REAL", CONTEXT));

    m_manager.RemoveInterpolationsFor("INTERPTARGET", "Real", CONTEXT);
    ASSERT_EQ(m_manager.m_interpolations.size(), 1u);
    m_manager.Step(1.0f);
    // No step ran before the removals, so an empty history proves that neither Real entry ever
    // wrote. Count goes on to 5, half of its 2 seconds.
    EXPECT_TRUE(m_target->m_reals.empty());
    EXPECT_EQ(m_target->m_counts, std::vector<int>{5});
}

// Queuing the same attribute again does not replace the earlier entry. Both write in each step, 5
// and then 150, so the later one decides the value the object keeps.
TEST_F(InterpolationTest, LaterQueuedInterpolationWritesLastInAFrame)
{
    QueueText("Real", "0", "10", 1.0f);
    QueueText("Real", "100", "200", 1.0f);
    m_manager.Step(0.5f);
    EXPECT_EQ(m_target->m_reals, (std::vector<float>{5.0f, 150.0f}));
}

TEST_F(InterpolationTest, CommandManagerStepsItsInterpolationsByTheGameStep)
{
    KERNEL kernel;
    g_kernel = &kernel;
    CMDMGR manager;
    const SRESULT from = Text("0");
    const SRESULT to = Text("1");
    // Queued on the command manager's own interpolation manager, not the fixture's, so only
    // manager.Step() can drive it.
    manager.m_interpolationManager->Queue(m_target, "Real", &from, &to, 1.0f, CONTEXT, 0, 0);
    // The two time steps differ so the result tells them apart: 0.25 shows the game step was used,
    // while the raw step would give 0.5.
    kernel.m_rawDt = 0.5f;
    kernel.m_gameDt = 0.25f;
    manager.Step();
    EXPECT_EQ(m_target->m_reals, std::vector<float>{0.25f});
    // The kernel is local to this test, so the global pointer must not outlast it. The hook list
    // is global too and is emptied for the tests that follow.
    g_kernel = nullptr;
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}
} // namespace
