// The type registry: ids and names, the name hash, the command lookup along the father chain, the attribute
// lookup's stop, the common ancestor and the refusal past the registry's last entry. Also defines the probe
// class.
#include <gtest/gtest.h>

#include "CmdProbe.h"

// Supplies the probe classes' command and attribute tables and uses them to test the type
// registry. RegisterProbeTypes registers the engine's types first and the two probe types after
// them, which gives the probes the next free ids. Lookups start at a type, search its table up to
// the end row and go on to its father. The registry is global, so the fixture registers again
// before each of its tests.
const CMDENUMWORD PROBEALIGNSTRINGS[] = {"LEFT", "CENTER", "RIGHT", ""};

KORVAN_CMD_DEFINE_TYPE_ID(PROBE)
KORVAN_CMD_DEFINE(PROBE, CMDBASE)

CMDINFO PROBE::_CMD_PROBE[] = {
    CmdRow("Ping", 0, 1, &PROBE::Ping),
    KORVAN_CMD_END_ROW,
};

// Each row ties a name and a value type to a getter and a setter. The table is passed on without a
// length, so the end row must stay last. "Slots" is an array of 4 elements, and its accessors work
// on one element.
ATTINFO PROBE::_ATT_PROBE[] = {
    AttRow<ATTTYPE_INT>("Int", &PROBE::GetInt, &PROBE::SetInt),
    AttEnumRow("Align", PROBEALIGNSTRINGS, &PROBE::GetAlign, &PROBE::SetAlign),
    AttRow<ATTTYPE_BOOL>("Flag", &PROBE::GetFlag, &PROBE::SetFlag),
    AttRow<ATTTYPE_FLOAT>("Real", &PROBE::GetReal, &PROBE::SetReal),
    AttRow<ATTTYPE_UNICODESTRING>("Wide", &PROBE::GetWide, &PROBE::SetWide),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("FixedWide", &PROBE::GetFixedWide, &PROBE::SetFixedWide),
    AttRow<ATTTYPE_STRING>("Text", &PROBE::GetText, &PROBE::SetText),
    AttRow<ATTTYPE_FIXEDSTRING>("FixedText", &PROBE::GetFixedText, &PROBE::SetFixedText),
    AttRow<ATTTYPE_V2>("V2", &PROBE::GetV2, &PROBE::SetV2),
    AttRow<ATTTYPE_V3>("Pos", &PROBE::GetV3, &PROBE::SetV3),
    AttRow<ATTTYPE_V4>("V4", &PROBE::GetV4, &PROBE::SetV4),
    AttRow<ATTTYPE_ANG>("Angle", &PROBE::GetAng, &PROBE::SetAng),
    AttRow<ATTTYPE_RGB>("Colour", &PROBE::GetColour, &PROBE::SetColour),
    AttRow<ATTTYPE_TEXTURE>("Texture", &PROBE::GetTexture, &PROBE::SetTexture),
    AttRow<ATTTYPE_SCRIPT>("Script", &PROBE::GetScript, &PROBE::SetScript),
    AttArrayRow<ATTTYPE_INT>("Slots", 4, &PROBE::GetSlot, &PROBE::SetSlot),
    KORVAN_ATT_END_ROW,
};

KORVAN_CMD_DEFINE_TYPE_ID(PROBECHILD)
KORVAN_CMD_DEFINE(PROBECHILD, PROBE)

CMDINFO PROBECHILD::_CMD_PROBECHILD[] = {
    CmdRow("Set", 5, 6, &PROBE::Ping),
    KORVAN_CMD_END_ROW,
};
// A class with no attributes of its own still needs the end row, so that a search stops here and
// moves on to PROBE's table.
ATTINFO PROBECHILD::_ATT_PROBECHILD[] = {KORVAN_ATT_END_ROW};

// Looks at direct children only and returns the first match in the order they were added, ignoring
// case.
CMDBASE* PROBE::FindObjectInMyContext(const char* name)
{
    for (CMDBASE* child : m_children)
    {
        if (stricmp(child->GetName().S(), name) == 0)
            return child;
    }
    return nullptr;
}

// May be called again at any time: loading the engine's types starts the count over, so the probes
// get the ids 88 and 89 again. The 2 passed along must match the number of rows.
void RegisterProbeTypes()
{
    LoadRunnersInformation();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(PROBE, CMDBASE), KORVAN_CMD_ROW(PROBECHILD, PROBE)};
    RegisterCmdTypes(rows, 2, "RegisterProbeTypes");
}


namespace
{
class CmdTypesTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterProbeTypes(); }
};

TEST(QuickCmdHashTest, LowersAsciiOnlyAndShiftsEachByte)
{
    // The expected values fit a hash that adds each lowered byte and then doubles the sum. "a"
    // gives 97 * 2 = 194. For "set", 115 * 2 = 230, (230 + 101) * 2 = 662 and (662 + 116) * 2 =
    // 1556.
    EXPECT_EQ(QuickCmdHash("a"), 194u);
    EXPECT_EQ(QuickCmdHash("Set"), 1556u);
    EXPECT_EQ(QuickCmdHash("set"), 1556u);
    EXPECT_EQ(QuickCmdHash("sEt"), 1556u);
    EXPECT_EQ(QuickCmdHash("Name"), 3174u);
    EXPECT_EQ(QuickCmdHash(""), 0u);
    // A byte of 128 or more counts as a negative character and is not lowered.
    EXPECT_EQ(QuickCmdHash("\xC4"), static_cast<unsigned int>((0xC4 - 256) * 2));
}

TEST_F(CmdTypesTest, EngineTypesTakeTheirFixedIdsAndFathers)
{
    EXPECT_EQ(CMDTYPE_CMDBASEId, 0);
    EXPECT_EQ(CMDTYPE_KERNELCOMMANDSId, 1);
    EXPECT_EQ(CMDTYPE_ACTORId, 81);
    EXPECT_EQ(CMDTYPE_GRAPHACTORId, 87);
    EXPECT_STREQ(CMDBASETYPESTRINGS[75], "RenderVertexModelMASTER");
    // CMDBASE is the top of the father chain, so its father is the "none" id.
    EXPECT_EQ(__CBT_FATHERS[CMDTYPE_CMDBASEId], CMDTYPE_NONEId);
    EXPECT_EQ(__CBT_FATHERS[CMDTYPE_DECALRESOURCEId], CMDTYPE_CMDBASEId);
    EXPECT_EQ(__CBT_FATHERS[CMDTYPE_GUIGROUPMASTERId], CMDTYPE_GUICLICKABLEMASTERId);
    // The later types go on from the engine's count.
    EXPECT_EQ(CMDTYPE_PROBEId, 88);
    EXPECT_EQ(CMDTYPE_PROBECHILDId, 89);
    EXPECT_EQ(g_cmdMaxRunnerTypes, 90);
    // An empty row has one end row in each table.
    ASSERT_NE(_CMD_INDEX[CMDTYPE_ACTORId], nullptr);
    // The two kinds of table mark their end differently: a command row by a null name, an
    // attribute row by its type.
    EXPECT_EQ(_CMD_INDEX[CMDTYPE_ACTORId][0].m_name, nullptr);
    EXPECT_EQ(_ATT_INDEX[CMDTYPE_ACTORId][0].m_type, ATTTYPE_END);
}

TEST_F(CmdTypesTest, GeneratedMembersAnswerFromTheRegistry)
{
    PROBECHILD child;
    // Called through the base class, the generated members must still answer for the derived
    // class.
    CMDBASE& object = child;
    EXPECT_EQ(object.GetCmdType(), CMDTYPE_PROBECHILDId);
    EXPECT_EQ(object.GetCmdFatherType(), CMDTYPE_PROBEId);
    EXPECT_STREQ(object.GetCmdString(), "PROBECHILD");
    EXPECT_EQ(object.GetCmdTypeToSave(), CMDTYPE_PROBECHILDId);
    EXPECT_STREQ(PROBECHILD::GetClassHeap()->GetName(), "PROBECHILD");
    EXPECT_STREQ(PROBECHILD::GetClassHeap()->GetParent()->GetName(), "PROBE");
    EXPECT_STREQ(PROBE::GetClassHeap()->GetParent()->GetName(), "CMDBASE");

    PROBE* made = PROBECreator();
    ASSERT_NE(made, nullptr);
    // The row holds the class's handler (the interpreters' tests run handlers through RunCmdInto).
    CMDINFO* ping = FindCommand("ping", made->GetCmdType(), 1);
    ASSERT_NE(ping, nullptr);
    // The row stores the handler as a pointer to a CMDBASE member, so PROBE's method has to be
    // cast to that type before the two can be compared.
    EXPECT_TRUE(ping->m_handler == static_cast<CMDHANDLER>(&PROBE::Ping));
    delete made;
}

TEST_F(CmdTypesTest, FindCommandWalksFathersAndChecksTheCount)
{
    LOGRECORDER log(HOSTLOG_ERROR);
    // The count includes the command's own name, so 3 means "Set" with two arguments.
    CMDINFO* set = FindCommand("SET", CMDTYPE_PROBEId, 3);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, &CMDBASE::_CMD_CMDBASE[0]);
    // A different starting type leads up to the very same row in CMDBASE's table.
    EXPECT_EQ(FindCommand("Set", CMDTYPE_ACTORId, 3), set);
    EXPECT_EQ(FindCommand("Nothing", CMDTYPE_PROBEId, 1), nullptr);
    // A wrong count gives null, just as an unknown name does; the logged error is what tells the
    // two apart.
    EXPECT_EQ(FindCommand("RunScript", CMDTYPE_PROBEId, 3), nullptr);
    EXPECT_TRUE(log.Saw("Too many parameters: 'RunScript'"));
    EXPECT_EQ(FindCommand("SetEval", CMDTYPE_PROBEId, 2), nullptr);
    EXPECT_TRUE(log.Saw("Too few parameters: 'SetEval'"));

    // The child's own "Set" hides CMDBASE's: four arguments are too few for it, and the father's is not
    // tried.
    log.Clear();
    EXPECT_EQ(FindCommand("Set", CMDTYPE_PROBECHILDId, 5), nullptr);
    EXPECT_TRUE(log.Saw("Too few parameters: 'Set'"));
    // Six means five arguments, the least that the child's own row accepts.
    EXPECT_EQ(FindCommand("Set", CMDTYPE_PROBECHILDId, 6), &PROBECHILD::_CMD_PROBECHILD[0]);
}

TEST_F(CmdTypesTest, AttributeLookupStopsBeforeTheScriptingRootType)
{
    PROBE probe;
    // Passing the "none" id starts the search at the object's own type; the cases with another id
    // start there instead, whatever the object is.
    EXPECT_EQ(probe.LocateAttributePtr("NAME", CMDTYPE_NONEId), &CMDBASE::_ATT_CMDBASE[0]);
    EXPECT_EQ(probe.LocateAttributePtr("pos", CMDTYPE_NONEId)->m_type, ATTTYPE_V3);
    EXPECT_EQ(probe.LocateAttributePtr("", CMDTYPE_NONEId), nullptr);
    // From KERNELCOMMANDS nothing is found, not even CMDBASE's Name.
    EXPECT_EQ(probe.LocateAttributePtr("Name", CMDTYPE_KERNELCOMMANDSId), nullptr);
    EXPECT_EQ(probe.LocateAttributePtr("Name", CMDTYPE_ACTORId), &CMDBASE::_ATT_CMDBASE[0]);
}

TEST_F(CmdTypesTest, ComputeCommonParentCases)
{
    struct
    {
        int a, b, expected;
    } cases[] = {
        {CMDTYPE_GUIBUTTONId, CMDTYPE_GUIGROUPId, CMDTYPE_GUICLICKABLEId},
        {CMDTYPE_CAMERAId, CMDTYPE_ACTORId, CMDTYPE_ACTORId},
        {CMDTYPE_ACTORId, CMDTYPE_CAMERAId, CMDTYPE_ACTORId},
        {CMDTYPE_ACTORId, CMDTYPE_DECALRESOURCEId, CMDTYPE_CMDBASEId},
        {CMDTYPE_BONEDMODELMASTERId, CMDTYPE_TEXTMASTERId, CMDTYPE_ATTACHABLEMASTERId},
        {CMDTYPE_SHADERMASTERId, CMDTYPE_SHADERMASTERId, CMDTYPE_SHADERMASTERId},
        // The walk stops at KERNELCOMMANDS, so the scripting root shares nothing with other types.
        {CMDTYPE_KERNELCOMMANDSId, CMDTYPE_ACTORId, CMDTYPE_NONEId},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMDBASE::ComputeCommonParent(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST_F(CmdTypesTest, RegistrationPastTheLastEntryIsRefused)
{
    // The rows point at these ids and registration writes through the pointers, so the array must
    // not be resized or moved while they are in use.
    static int ids[CMD_MAX_RUNNER_TYPES];
    std::vector<CMDTYPEROW> rows;
    for (int i = 0; i < CMD_MAX_RUNNER_TYPES; ++i)
    {
        // The value -1 marks an id that registration has not written.
        ids[i] = -1;
        rows.push_back(CMDTYPEROW{"FILLER", &ids[i], nullptr, nullptr, &CMDTYPE_CMDBASEId, "CMDBASE"});
    }
    LOGRECORDER log(HOSTLOG_ERROR);
    int free = CMD_MAX_RUNNER_TYPES - g_cmdMaxRunnerTypes;
    // Offers one row more than there is room for. With 90 types in place, the rows up to index
    // free - 1 fit and the one at index free must be refused.
    RegisterCmdTypes(rows.data(), free + 1, "Filler");
    EXPECT_EQ(g_cmdMaxRunnerTypes, CMD_MAX_RUNNER_TYPES);
    EXPECT_EQ(ids[free - 1], CMD_MAX_RUNNER_TYPES - 1);
    // The refused type keeps its -1 and does not receive an id outside the registry.
    EXPECT_EQ(ids[free], -1);
    EXPECT_TRUE(log.Saw("FILLER refused"));
    EXPECT_TRUE(log.Saw(
        "ERROR!! LoadRunnersInformation>FATAL ERROR, max number of supported command runners exceeded"));
    // Registering anew drops the fillers and brings the count back to 88 + 2.
    RegisterProbeTypes();
    EXPECT_EQ(g_cmdMaxRunnerTypes, 90);
}
} // namespace
