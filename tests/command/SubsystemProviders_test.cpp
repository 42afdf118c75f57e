// What the subsystems above the command objects provide to them: handle resolvers, the engine's root rows,
// the clocks, the in-game state, the script masters, the tables of engine types built above, the native
// interpreter, and the entity readers' file access and object factories. Nothing here is built above
// command/: every provider is a stand-in, and without one each lookup gives its neutral result.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command/CmdMgr.h"
#include "host/HostLog.h"

namespace
{
std::vector<std::string> g_logLines;

void CaptureLog(HostLogLevel, const char* message)
{
    g_logLines.push_back(message);
}

bool Logged(const std::string& text)
{
    for (const std::string& line : g_logLines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class STANDIN : public CMDBASE
{
public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }
};

// Counts the scripts it is asked to run; nothing else is used.
class COUNTINGINTERPRETER : public SCRIPTINTERPRETER
{
public:
    COUNTINGINTERPRETER() : SCRIPTINTERPRETER(0) {}
    void Init() override {}
    bool RunScript(SCRIPTBASE<>* script, const SAFEID&) override
    {
        m_ran.push_back(script->m_text.S());
        return true;
    }
    SRESULT EvaluateCommand(SCRIPTBASE<1>*, const SAFEID&) override { return SRESULT(); }
    bool CompileScript(SCRIPTBASE<>*) override { return false; }
    bool CompileExpression(SCRIPTBASE<1>*) override { return false; }
    const char* GetName() const override { return "kvn"; }
    const char* GetMyselfName() const override { return "my"; }
    void* YieldScript() override { return nullptr; }
    void CancelScript(void*) override {}
    bool ResumeScript(void*, const SAFEID&) override { return false; }

    std::vector<std::string> m_ran;
};

STANDIN s_actor;
STANDIN s_scene;
STANDIN s_gui;
const SAFEID ACTOR_ID(7, 3, SAFEIDTYPE_ACTOR);

CMDBASE* ActorStandIn(SAFEID id)
{
    return id == ACTOR_ID ? &s_actor : nullptr;
}

CMDBASE* SceneStandIn()
{
    return &s_scene;
}

CMDBASE* GuiStandIn()
{
    return &s_gui;
}

CMDCLOCKS s_clocks;
CMDCLOCKS ClocksStandIn()
{
    return s_clocks;
}

bool InGameStandIn()
{
    return true;
}

SCRIPTBASE<>* MasterScript()
{
    static SCRIPTBASE<> script("from-master", 0);
    return &script;
}

SCRIPTBASE<>* MasterByNameStandIn(const char* name)
{
    return std::strcmp(name, "Init") == 0 ? MasterScript() : nullptr;
}

SCRIPTBASE<>* MasterByIdStandIn(const SAFEID& id)
{
    return id.GetType() == SAFEIDTYPE_RESOURCEMASTER ? MasterScript() : nullptr;
}

// Stands in for the variable store's tables: one command and one attribute.
CMDINFO s_valueCommands[] = {CMDINFO{"Poke", 0, 0, 1, nullptr}, KORVAN_CMD_END_ROW};
ATTINFO s_valueAttributes[] = {ATTINFO{"Level", 0, ATTTYPE_INT, nullptr, 1, nullptr, nullptr},
                               KORVAN_ATT_END_ROW};
void ValueStandInInit()
{
    CmdInitType(CMDTYPE_VALUEMANAGERId, CMDTYPE_CMDBASEId, "VALUEMANAGER", "CMDBASE", s_valueCommands);
}

int s_interpretersMade = 0;
SCRIPTINTERPRETER* MakeCountingInterpreter()
{
    ++s_interpretersMade;
    return new COUNTINGINTERPRETER();
}

// A master whose script father is GUICLICKABLEMASTER, so that its creation asks the kinds "STANDINBUTTON",
// "GUICLICKABLE" and then "GUICONTROL".
class STANDINBUTTONMASTER : public CMDBASE
{
    KORVAN_CMD_DECLARE(STANDINBUTTONMASTER, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }
    void OnCreate() override { ++m_created; }
    int GetSize() const { return m_size; }
    void SetSize(int v) { m_size = v; }

    int m_size = 0;
    int m_created = 0;
};
} // namespace

KORVAN_CMD_DEFINE_TYPE_ID(STANDINBUTTONMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(STANDINBUTTONMASTER, GUICLICKABLEMASTER)
CMDINFO STANDINBUTTONMASTER::_CMD_STANDINBUTTONMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO STANDINBUTTONMASTER::_ATT_STANDINBUTTONMASTER[] = {
    AttRow<ATTTYPE_INT>("Size", &STANDINBUTTONMASTER::GetSize, &STANDINBUTTONMASTER::SetSize),
    KORVAN_ATT_END_ROW,
};

namespace
{
class MEMORYFILE : public CMDFILE
{
public:
    explicit MEMORYFILE(std::string bytes) : m_bytes(std::move(bytes)) {}
    char* GetFileInBuffer() override { return m_bytes.data(); }
    uint32_t GetFileSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
};

std::map<std::string, std::string> s_files;
bool FileExistsStandIn(const char* path)
{
    return s_files.count(path) != 0;
}
CMDFILE* OpenFileStandIn(const char* path)
{
    auto file = s_files.find(path);
    return file == s_files.end() ? nullptr : new MEMORYFILE(file->second);
}

std::vector<std::string> s_kindsAsked;
std::vector<std::unique_ptr<STANDINBUTTONMASTER>> s_masters;
CMDMASTERANSWER MasterFactoryStandIn(const char* kind, const char* name, CMDBASE** master)
{
    s_kindsAsked.push_back(kind);
    if (std::strcmp(kind, "GUICONTROL") != 0)
        return CMDMASTER_NO_MANAGER;
    for (const auto& made : s_masters)
        if (std::strcmp(made->GetName().S(), name) == 0)
            return CMDMASTER_EXISTS;
    s_masters.push_back(std::make_unique<STANDINBUTTONMASTER>());
    s_masters.back()->SetName(CONSTANTSTRING<char>(name));
    *master = s_masters.back().get();
    return CMDMASTER_MADE;
}

std::vector<std::pair<int, std::string>> s_actorsAsked;
CMDBASE* ActorFactoryStandIn(int type, const char* name)
{
    s_actorsAsked.emplace_back(type, name);
    return &s_actor;
}

// Each test starts with nothing provided and an empty root table (as at program start) and puts back what the
// other tests left.
class SubsystemProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logLines.clear();
        HostLogSetSink(CaptureLog);
        std::memcpy(m_resolvers, CMDMGR::s_safeIdResolvers, sizeof(m_resolvers));
        std::memcpy(m_rootGetters, CMDMGR::s_engineRootGetters, sizeof(m_rootGetters));
        std::memcpy(m_rows, CMDMGR::s_rootNamespaceObjects, sizeof(m_rows));
        m_rowCount = CMDMGR::s_rootNamespaceObjectCount;
        m_clockSource = CMDMGR::s_clockSource;
        m_inGame = CMDMGR::s_inGameQuery;
        m_byName = CMDMGR::s_scriptMasterByName;
        m_byId = CMDMGR::s_scriptMasterById;
        m_nativeFactory = CMDMGR::s_nativeInterpreterFactory;
        m_fileExists = CMDMGR::s_fileExists;
        m_fileOpener = CMDMGR::s_fileOpener;
        m_actorFactory = CMDMGR::s_actorFactory;
        m_masterFactory = CMDMGR::s_masterFactory;

        std::memset(CMDMGR::s_safeIdResolvers, 0, sizeof(m_resolvers));
        std::memset(CMDMGR::s_engineRootGetters, 0, sizeof(m_rootGetters));
        CMDMGR::s_rootNamespaceObjectCount = 0;
        CMDMGR::SetClockSource(nullptr);
        CMDMGR::SetInGameQuery(nullptr);
        CMDMGR::SetScriptMasterLookup(nullptr, nullptr);
        CMDMGR::SetNativeInterpreterFactory(nullptr);
        CMDMGR::SetFileAccess(nullptr, nullptr);
        CMDMGR::SetActorFactory(nullptr);
        CMDMGR::SetMasterFactory(nullptr);
    }

    void TearDown() override
    {
        std::memcpy(CMDMGR::s_safeIdResolvers, m_resolvers, sizeof(m_resolvers));
        std::memcpy(CMDMGR::s_engineRootGetters, m_rootGetters, sizeof(m_rootGetters));
        std::memcpy(CMDMGR::s_rootNamespaceObjects, m_rows, sizeof(m_rows));
        CMDMGR::s_rootNamespaceObjectCount = m_rowCount;
        CMDMGR::SetClockSource(m_clockSource);
        CMDMGR::SetInGameQuery(m_inGame);
        CMDMGR::SetScriptMasterLookup(m_byName, m_byId);
        CMDMGR::SetNativeInterpreterFactory(m_nativeFactory);
        CMDMGR::SetFileAccess(m_fileExists, m_fileOpener);
        CMDMGR::SetActorFactory(m_actorFactory);
        CMDMGR::SetMasterFactory(m_masterFactory);
        // The manager's constructor put the engine's type registration on the hook list.
        while (PLUGINFUNCNODE* node = g_FUNCLIST_CmdLoadRunners.m_first)
        {
            g_FUNCLIST_CmdLoadRunners.m_first = node->m_next;
            delete node;
        }
        g_FUNCLIST_CmdLoadRunners.m_last = nullptr;
        HostLogSetSink(nullptr);
    }

    static int QueueLength(const DELAYEDSCRIPT* head)
    {
        int length = 0;
        for (; head; head = head->m_next)
            ++length;
        return length;
    }

    SAFEIDRESOLVER m_resolvers[SAFEIDTYPE_SCRIPTINGROOT];
    ROOTNAMESPACEGETTER m_rootGetters[ENGINEROOT_COUNT];
    ROOTNAMESPACEOBJECT m_rows[CMDMGR::ROOT_NAMESPACE_OBJECTS_MAX];
    int m_rowCount = 0;
    CMDCLOCKSOURCE m_clockSource = nullptr;
    CMDINGAMEQUERY m_inGame = nullptr;
    SCRIPTMASTERBYNAME m_byName = nullptr;
    SCRIPTMASTERBYID m_byId = nullptr;
    SCRIPTINTERPRETERFACTORY m_nativeFactory = nullptr;
    CMDFILEEXISTS m_fileExists = nullptr;
    CMDFILEOPENER m_fileOpener = nullptr;
    CMDACTORFACTORY m_actorFactory = nullptr;
    CMDMASTERFACTORY m_masterFactory = nullptr;
};

TEST_F(SubsystemProvidersTest, WithNothingAboveEveryLookupGivesItsNeutralResult)
{
    for (int type = SAFEIDTYPE_NONE; type < SAFEIDTYPE_SCRIPTINGROOT; ++type)
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(CMDBASE::GetObject(SAFEID(1, 0, static_cast<SAFEIDTYPE>(type))), nullptr);
    }

    CMDMGR::RegisterRootNamespaceObjects();
    const char* names[] = {"scene",   "game",   "var", "camera",    "renderer",  "resources",
                           "trigger", "netman", "gui", "guiscreen", "guimessage"};
    ASSERT_EQ(CMDMGR::s_rootNamespaceObjectCount, 11);
    for (int row = 0; row < 11; ++row)
    {
        SCOPED_TRACE(names[row]);
        EXPECT_STREQ(CMDMGR::s_rootNamespaceObjects[row].m_name, names[row]);
        EXPECT_EQ(CMDMGR::GetRootNamespaceObject(names[row]), nullptr);
        EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, static_cast<short>(row), SAFEIDTYPE_NAMESPACEROOT)), nullptr);
    }

    CMDMGR manager;
    EXPECT_FALSE(manager.RunScriptMaster("Init", SAFEID::NOTVALID));
    EXPECT_TRUE(Logged("could not find scrip master Init to run"));
    EXPECT_FALSE(manager.RunScriptMaster(SAFEID(1, 1, SAFEIDTYPE_RESOURCEMASTER), SAFEID::NOTVALID));
    EXPECT_TRUE(Logged("could not find scrip master to run (by id)"));

    // Without a clock source every clock reads 0: only what is due at 0 falls due, and nothing is in game.
    manager.ScheduleScriptAtTime(new SCRIPTBASE<>("now", 0), 0.0f, false, SAFEID::NOTVALID);
    manager.ScheduleScriptAtTime(new SCRIPTBASE<>("later", 0), 0.5f, false, SAFEID::NOTVALID);
    manager.ScheduleScriptAtFrame(new SCRIPTBASE<>("next-frame", 0), 1, true, SAFEID::NOTVALID);
    EXPECT_FALSE(manager.m_queues[CMDMGR::QUEUE_GAME_TIME]->m_inGame);
    manager.Step();
    ASSERT_EQ(QueueLength(manager.m_queues[CMDMGR::QUEUE_GAME_TIME]), 1);
    EXPECT_STREQ(manager.m_queues[CMDMGR::QUEUE_GAME_TIME]->m_script->m_text.S(), "later");
    EXPECT_EQ(QueueLength(manager.m_queues[CMDMGR::QUEUE_REAL_FRAMES]), 1);
}

TEST_F(SubsystemProvidersTest, AProvidedResolverAnswersForItsKindOnlyUntilWithdrawn)
{
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, ActorStandIn);
    EXPECT_EQ(CMDBASE::GetObject(ACTOR_ID), &s_actor);
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(8, 3, SAFEIDTYPE_ACTOR)), nullptr)
        << "the resolver sees the whole handle";
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(7, 3, SAFEIDTYPE_GUICONTROL)), nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, nullptr);
    EXPECT_EQ(CMDBASE::GetObject(ACTOR_ID), nullptr);

    // The scripting root, root namespace and custom kinds stay the manager's own.
    CMDBASE* savedRoot = g_scriptingRootObject;
    g_scriptingRootObject = &s_scene;
    for (int type : {SAFEIDTYPE_NONE, SAFEIDTYPE_SCRIPTINGROOT, SAFEIDTYPE_NAMESPACEROOT, SAFEIDTYPE_CUSTOM})
    {
        SCOPED_TRACE(type);
        g_logLines.clear();
        CMDMGR::SetSafeIdResolver(type, ActorStandIn);
        EXPECT_TRUE(Logged("SetSafeIdResolver> no engine handle kind " + std::to_string(type)));
    }
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(7, 3, SAFEIDTYPE_SCRIPTINGROOT)), &s_scene);
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(7, 3, SAFEIDTYPE_NAMESPACEROOT)), nullptr);
    g_scriptingRootObject = savedRoot;
}

// The rows' places are those of the fixed list, whether the subsystems are made before or after the kernel
// registers the rows, and in whatever order.
TEST_F(SubsystemProvidersTest, EngineRowsKeepTheirPlacesWhateverTheOrderOfProviding)
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, GuiStandIn);
    CMDMGR::RegisterRootNamespaceObjects();
    CMDMGR::SetEngineRootGetter(ENGINEROOT_scene, SceneStandIn);

    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("GUI"), &s_gui);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("scene"), &s_scene);
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, 8, SAFEIDTYPE_NAMESPACEROOT)), &s_gui);
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, 0, SAFEIDTYPE_NAMESPACEROOT)), &s_scene);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("game"), nullptr);

    STANDIN named;
    CMDMGR::InitRootNamespaceObject(&named, "gui");
    EXPECT_EQ(named.GetSafeId(), SAFEID(0, 8, SAFEIDTYPE_NAMESPACEROOT));

    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, nullptr);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("gui"), nullptr);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("scene"), &s_scene);
}

TEST_F(SubsystemProvidersTest, ProvidedClocksInGameStateAndScriptMastersAreUsed)
{
    CMDMGR manager;
    COUNTINGINTERPRETER* native = new COUNTINGINTERPRETER();
    ASSERT_TRUE(manager.RegisterScriptInterpreter(0, native));
    CMDMGR::SetClockSource(ClocksStandIn);
    CMDMGR::SetInGameQuery(InGameStandIn);
    CMDMGR::SetScriptMasterLookup(MasterByNameStandIn, MasterByIdStandIn);

    s_clocks = CMDCLOCKS();
    s_clocks.m_gameTime = 2.0f;
    s_clocks.m_realFrames = 4;
    manager.ScheduleScriptAtTime(new SCRIPTBASE<>("game-2", 0), 2.0f, false, SAFEID::NOTVALID);
    manager.ScheduleScriptAtTime(new SCRIPTBASE<>("real-1", 0), 1.0f, true, SAFEID::NOTVALID);
    manager.ScheduleScriptAtFrame(new SCRIPTBASE<>("real-frame-4", 0), 4, true, SAFEID::NOTVALID);
    manager.ScheduleScriptAtFrame(new SCRIPTBASE<>("game-frame-1", 0), 1, false, SAFEID::NOTVALID);
    EXPECT_TRUE(manager.m_queues[CMDMGR::QUEUE_GAME_TIME]->m_inGame);
    manager.Step();
    EXPECT_EQ(native->m_ran, (std::vector<std::string>{"game-2", "real-frame-4"}));

    s_clocks.m_realTime = 1.0f;
    s_clocks.m_gameFrames = 1;
    manager.Step();
    EXPECT_EQ(native->m_ran.size(), 4u);

    EXPECT_TRUE(manager.RunScriptMaster("Init", SAFEID::NOTVALID));
    EXPECT_TRUE(manager.RunScriptMaster(SAFEID(1, 1, SAFEIDTYPE_RESOURCEMASTER), SAFEID::NOTVALID));
    EXPECT_EQ(native->m_ran.back(), "from-master");
    EXPECT_EQ(native->m_ran.size(), 6u);
    EXPECT_FALSE(manager.RunScriptMaster("Other", SAFEID::NOTVALID));
}

// The interpreters copy the registry in their Init, so the tables of types built above are given before the
// registration runs; without them every engine type still takes its id, with the empty tables.
TEST_F(SubsystemProvidersTest, EngineTypeTablesAndTheNativeInterpreterComeFromAbove)
{
    CMDMGR manager;
    CMDMGR* savedManager = g_cmdMgr;
    g_cmdMgr = &manager;

    LoadRunnersInformation();
    EXPECT_EQ(manager.m_interpreters[0], nullptr);
    EXPECT_EQ(g_cmdMaxRunnerTypes, CMD_ENGINE_TYPE_COUNT);
    EXPECT_EQ(CMDTYPE_VALUEMANAGERId, 2);
    EXPECT_EQ(_CMD_INDEX[CMDTYPE_VALUEMANAGERId][0].m_name, nullptr);
    EXPECT_EQ(_ATT_INDEX[CMDTYPE_VALUEMANAGERId][0].m_type, ATTTYPE_END);

    const CMDTYPEROW provided[] = {
        CMDTYPEROW{"VALUEMANAGER", &CMDTYPE_VALUEMANAGERId, s_valueAttributes, ValueStandInInit, nullptr,
                   "CMDBASE"},
        CMDTYPEROW{"STANDINBUTTONMASTER", &CMDTYPE_STANDINBUTTONMASTERId, nullptr, nullptr, nullptr,
                   "CMDBASE"},
    };
    CMDMGR::SetEngineCmdTypes(provided, 2);
    EXPECT_TRUE(Logged("SetEngineCmdTypes> STANDINBUTTONMASTER is not one of the engine's types"));
    CMDMGR::SetNativeInterpreterFactory(MakeCountingInterpreter);
    s_interpretersMade = 0;
    LoadRunnersInformation();
    EXPECT_EQ(CMDTYPE_VALUEMANAGERId, 2);
    EXPECT_EQ(CMDTYPE_STANDINBUTTONMASTERId, -1);
    EXPECT_EQ(CmdFatherOf(CMDTYPE_VALUEMANAGERId), CMDTYPE_CMDBASEId);
    EXPECT_EQ(FindCommand("poke", CMDTYPE_VALUEMANAGERId, 2), &s_valueCommands[0]);
    EXPECT_EQ(_ATT_INDEX[CMDTYPE_VALUEMANAGERId], s_valueAttributes);
    EXPECT_EQ(s_valueAttributes[0].m_hash, QuickCmdHash("Level"));
    SCRIPTINTERPRETER* native = manager.m_interpreters[0];
    EXPECT_NE(native, nullptr);

    // A second registration keeps the interpreter already in the slot.
    LoadRunnersInformation();
    EXPECT_EQ(s_interpretersMade, 2);
    EXPECT_EQ(manager.m_interpreters[0], native);
    EXPECT_TRUE(Logged("Script interpreter for type 0 already registered!"));

    // A row without CMD_init puts back the empty tables.
    const CMDTYPEROW withdrawn{"VALUEMANAGER", &CMDTYPE_VALUEMANAGERId, nullptr, nullptr, nullptr, "CMDBASE"};
    CMDMGR::SetEngineCmdTypes(&withdrawn, 1);
    LoadRunnersInformation();
    EXPECT_EQ(FindCommand("poke", CMDTYPE_VALUEMANAGERId, 2), nullptr);
    EXPECT_EQ(_ATT_INDEX[CMDTYPE_VALUEMANAGERId][0].m_type, ATTTYPE_END);
    g_cmdMgr = savedManager;
}

TEST_F(SubsystemProvidersTest, EntityFilesReadAndCreateThroughWhatIsProvided)
{
    LoadRunnersInformation();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(STANDINBUTTONMASTER, GUICLICKABLEMASTER)};
    RegisterCmdTypes(rows, 1, "StandIns");
    s_files.clear();
    s_files["data/templates/buttons.kxr"] =
        "<?xml version=\"1.0\"?>\n<Korvan>\n"
        "<object type=\"STANDINBUTTONMASTER\" name=\"ok\" version=\"0\"><properties>"
        "<p n=\"Size\">5</p></properties></object>\n"
        "<object type=\"STANDINBUTTONMASTER\" name=\"ok\" version=\"0\"><properties>"
        "<p n=\"Size\">7</p></properties></object>\n"
        "</Korvan>\n";

    // Nothing provided: no file exists and no object can be made.
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromFile("data/templates/buttons", ".kxr", ".kbr"));
    EXPECT_EQ(CMDBASE::CreateObject(CMDTYPE_CAMERAId, "eye"), nullptr);
    EXPECT_TRUE(Logged("cannot use CreateObject to create entities of type CAMERA"));
    EXPECT_EQ(CMDBASE::CreateObject(CMDTYPE_STANDINBUTTONMASTERId, "ok"), nullptr);
    EXPECT_TRUE(Logged("cannot use CreateObject to create entities of type RESOURCEMASTER"));

    CMDMGR::SetFileAccess(FileExistsStandIn, OpenFileStandIn);
    CMDMGR::SetMasterFactory(MasterFactoryStandIn);
    CMDMGR::SetActorFactory(ActorFactoryStandIn);
    s_kindsAsked.clear();
    s_masters.clear();
    g_logLines.clear();
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromFile("data/templates/buttons", ".kxr", ".kbr"));
    EXPECT_EQ(s_kindsAsked, (std::vector<std::string>{"STANDINBUTTON", "GUICLICKABLE", "GUICONTROL",
                                                      "STANDINBUTTON", "GUICLICKABLE", "GUICONTROL"}));
    ASSERT_EQ(s_masters.size(), 1u);
    EXPECT_EQ(s_masters[0]->m_size, 5);
    EXPECT_EQ(s_masters[0]->m_created, 1);
    EXPECT_TRUE(Logged("Removing redundant copy of GUICONTROL \"ok\""));

    EXPECT_FALSE(CMDBASE::LoadEntitiesFromBinaryFile("data/templates/missing.kbr"));
    EXPECT_TRUE(Logged("Error loading! data/templates/missing.kbr"));

    s_actorsAsked.clear();
    EXPECT_EQ(CMDBASE::CreateObject(CMDTYPE_CAMERAId, "eye"), &s_actor);
    EXPECT_EQ(s_actorsAsked, (std::vector<std::pair<int, std::string>>{{CMDTYPE_CAMERAId, "eye"}}));
    s_masters.clear();
}
} // namespace
