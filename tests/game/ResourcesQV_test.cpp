// The game's resource root: its five managers after the engine's with their flags, names and type indexes,
// its render passes, and the start-up precache run once (the intro's list checked by script, the marker
// models, every master of the engine's kinds, the decals named like shaders outside the bonus packs).
#include "GameFixture.h"

#include <cstring>

#include "materials/Shader.h"
#include "models/Decal.h"
#include "models/SimpleModel.h"

namespace
{
using ResourcesQVTest = GameTest;

TEST_F(ResourcesQVTest, TheFiveManagersAreRegisteredInOrderAfterTheEngines)
{
    // The fixture registered only the game's kinds: indexes 0 to 4.
    const struct
    {
        RESOURCEMANAGER* m_manager;
        const char* m_name;
        const char* m_code;
    } managers[] = {{g_PLAYERManager, "PLAYER", "PLYR"},
                    {g_STARTUPManager, "STARTUP", "STRU"},
                    {g_TRIVIAManager, "TRIVIA", "TRIV"},
                    {g_PUZZLETYPEManager, "PUZZLETYPE", "PZZL"},
                    {g_LOCKEDCONTENTManager, "LOCKEDCONTENT", "LKDC"}};
    ASSERT_EQ(g_maxResourceManagers, 5);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE(managers[i].m_manager, nullptr) << managers[i].m_name;
        EXPECT_EQ(g_resourceManagers[i], managers[i].m_manager) << managers[i].m_name;
        EXPECT_EQ(managers[i].m_manager->GetTypeIndex(), i);
        EXPECT_STREQ(RESOURCETYPESTRING[i], managers[i].m_name);
        EXPECT_STREQ(managers[i].m_manager->GetResourceTypeCode(), managers[i].m_code);
        EXPECT_EQ(g_resourceFlags[i], RESOURCEFLAG_NOPOOL | RESOURCEFLAG_TEMPLATE) << managers[i].m_name;
    }
}

TEST_F(ResourcesQVTest, TheRenderPassesAreAppendedInOrder)
{
    const int before = g_resources->GetRenderPassCount();
    RegisterRenderPassesQV();
    ASSERT_EQ(g_resources->GetRenderPassCount(), before + 3);
    EXPECT_STREQ(g_resources->GetRenderPassNames()[before].S(), "Shadows");
    EXPECT_STREQ(g_resources->GetRenderPassNames()[before + 1].S(), "Gui");
    EXPECT_STREQ(g_resources->GetRenderPassNames()[before + 2].S(), "Distortion");
}

TEST_F(ResourcesQVTest, TheStartupPrecacheRunsOnceAndListsTheIntrosShaders)
{
    auto* resources = static_cast<RESOURCESQV*>(g_resources);
    EXPECT_TRUE(EvalLua("resources.CheckIntroPrecached()").GetBool(false)) << "an empty list is ready";
    Write("data/templates/startup.kxr", EntityFile("STARTUPMASTER", {{"intro", {}}}));
    ASSERT_TRUE(g_STARTUPManager->LoadDefaultMasters(false));
    auto* logos = static_cast<STARTUPMASTER*>(g_STARTUPManager->GetFirstMaster());
    logos->SetImageLogo(0, CONSTANTSTRING<char>("logos/first"));
    logos->SetVideoLogo(0, CONSTANTSTRING<char>("films/first"));
    logos->SetImageLogo(2, CONSTANTSTRING<char>("logos/third"));

    EXPECT_TRUE(EvalLua("resources.PrecacheStartup()").GetBool(false));
    EXPECT_TRUE(resources->IsPrecacheStarted());
    EXPECT_TRUE(LoggedPart("PrecacheStartup> Start precaching!"));
    // Only the image of a logo with both; then the four shaders of the intro.
    const std::vector<std::string> expected = {"SHDR:logos/first",
                                               "SHDR:logos/third",
                                               "SHDR:color/white",
                                               "SHDR:color/black",
                                               "SHDR:hud/newlayout/loading.png",
                                               "SHDR:backgrounds/bg_bluemoon.png"};
    EXPECT_EQ(resources->GetIntroPrecacheList(), expected);
    // Without a shader kind here, no name has a master, and an absent master counts as ready.
    EXPECT_TRUE(EvalLua("resources.CheckIntroPrecached()").GetBool(false));

    ClearLog();
    EXPECT_TRUE(EvalNative("resources.PrecacheStartup").GetBool(false));
    resources->OnResourcesLoaded();
    EXPECT_FALSE(LoggedPart("Start precaching!")) << "a second precache does nothing";
    EXPECT_EQ(resources->GetIntroPrecacheList().size(), expected.size());
}
// After the intro's shaders the precache loads one copy of each marker model, of every master of a kind that
// is not the game's own (flag 8 unset) and of every decal that has a shader of its name outside "bonus/", in
// that order. The simple-model, shader and decal kinds are kept out of the every-master step here (flag 8
// set) so that each step shows alone.
TEST_F(ResourcesQVTest, TheStartupPrecacheLoadsTheMarkersTheEnginesMastersAndTheDecalsOfShaders)
{
    CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
    g_SHADERManager->CreateDefaultShader();
    CreateResourceManager(SIMPLEMODELMANAGERCreator, g_SIMPLEMODELManager, "SIMPLEMODEL",
                          RESOURCEFLAG_NOPOOL);
    CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL", RESOURCEFLAG_NOPOOL);
    TESTMANAGER* engineKind = AddKind("ENGN", nullptr, 0);
    const char* const markers[] = {"box", "arrow", "sphere", "sph_sound", "hexagon", "camera", "lookat"};
    for (const char* name : markers)
        g_SIMPLEMODELManager->AddMaster(name);
    RESOURCEMASTER* cube = g_SIMPLEMODELManager->AddMaster("cube");
    LOADMASTER* first = static_cast<LOADMASTER*>(engineKind->AddMaster("first"));
    LOADMASTER* second = static_cast<LOADMASTER*>(engineKind->AddMaster("second"));
    RESOURCEMASTER* question = g_TRIVIAManager->AddMaster("question");
    for (const char* name : {"hud/frame", "hud/lonely", "bonus/one/still", "BONUS/two/still"})
        g_SHADERManager->AddMaster(name);
    RESOURCEMASTER* frame = g_DECALManager->AddMaster("hud/frame");
    RESOURCEMASTER* unnamed = g_DECALManager->AddMaster("hud/undrawn");
    RESOURCEMASTER* bonus = g_DECALManager->AddMaster("bonus/one/still");
    RESOURCEMASTER* bonusCapitals = g_DECALManager->AddMaster("BONUS/two/still");

    EXPECT_TRUE(EvalLua("resources.PrecacheStartup()").GetBool(false));
    for (const char* name : markers)
        EXPECT_EQ(g_SIMPLEMODELManager->FindMaster(name)->GetCopyCount(), 1) << name;
    EXPECT_EQ(cube->GetCopyCount(), 0) << "not a marker, and its kind is left out of the every-master step";
    EXPECT_EQ(first->m_created, 1);
    EXPECT_EQ(second->m_created, 1);
    EXPECT_FALSE(LoggedPart("PrecacheStartup> : TRIV:question")) << "the game's kinds are not loaded";
    EXPECT_EQ(question->GetCopyCount(), 0);
    EXPECT_EQ(frame->GetCopyCount(), 1);
    for (RESOURCEMASTER* decal : {unnamed, bonus, bonusCapitals})
        EXPECT_EQ(decal->GetCopyCount(), 0) << decal->GetFullName();
    // Each master loaded is logged: the engine's masters before the decals.
    std::vector<std::string> loaded;
    {
        std::lock_guard<std::mutex> lock(LogLock());
        for (const std::string& line : Messages())
            if (size_t at = line.find("PrecacheStartup> : "); at != std::string::npos)
                loaded.push_back(line.substr(at + 19));
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"ENGN:first", "ENGN:second", "DECL:hud/frame"}));
    g_SHADERManager = nullptr;
    g_SIMPLEMODELManager = nullptr;
    g_DECALManager = nullptr;
}

TEST_F(ResourcesQVTest, TheStartupPrecacheEndsByListingTheBonusPacksByUnlockScore)
{
    Write("data/templates/lockedcontent.kxr",
          EntityFile("LOCKEDCONTENTMASTER",
                     {{"later", {{"UnlockScore", "500"}}}, {"sooner", {{"UnlockScore", "100"}}}}));
    ASSERT_TRUE(g_LOCKEDCONTENTManager->LoadDefaultMasters(false));
    g_LOCKEDCONTENTManager->SetAcknowledgedScore(300);
    ASSERT_EQ(g_LOCKEDCONTENTManager->GetPackCount(), 0) << "no list before the precache has ended";
    EXPECT_TRUE(EvalLua("resources.PrecacheStartup()").GetBool(false));
    ASSERT_EQ(g_LOCKEDCONTENTManager->GetPackCount(), 2);
    EXPECT_STREQ(g_LOCKEDCONTENTManager->GetPack(0)->GetName().S(), "sooner");
    EXPECT_STREQ(g_LOCKEDCONTENTManager->GetPack(1)->GetName().S(), "later");
    EXPECT_EQ(g_LOCKEDCONTENTManager->GetAcknowledgedScore(), -1);
}
} // namespace
