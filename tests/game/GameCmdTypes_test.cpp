// The game's command types after the engine's, and the game's scripting root commands called by scripts.
#include "GameFixture.h"

#include "app/Kernel.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "render/Renderer.h"

namespace
{
using GameCmdTypesTest = GameTest;

// Ids are handed out in order of registration, so this table is also that order: a type put in
// between would shift every id after it.
TEST_F(GameCmdTypesTest, TheNineGameTypesFollowTheEnginesAndTheFilmTypeInOrderWithTheirFathers)
{
    // The film type takes the first id after the engine's 88.
    EXPECT_EQ(CMDTYPE_VIDEOCRIMASTERId, 88);
    EXPECT_STREQ(CmdNameOf(88), "VIDEOCRIMASTER");
    EXPECT_EQ(CmdFatherOf(88), CMDTYPE_VIDEOMASTERId);
    const struct
    {
        const char* m_name;
        // Addresses are kept rather than values, so the ids are read when each row is checked.
        const int* m_id;
        const int* m_father;
    } types[] = {
        {"KERNELCOMMANDSQV", &CMDTYPE_KERNELCOMMANDSQVId, &CMDTYPE_KERNELCOMMANDSId},
        {"GUIQV", &CMDTYPE_GUIQVId, &CMDTYPE_GUIId},
        {"GAMEQV", &CMDTYPE_GAMEQVId, &CMDTYPE_GAMEId},
        {"RESOURCESQV", &CMDTYPE_RESOURCESQVId, &CMDTYPE_RESOURCESId},
        {"PLAYERMASTER", &CMDTYPE_PLAYERMASTERId, &CMDTYPE_RESOURCEMASTERId},
        {"STARTUPMASTER", &CMDTYPE_STARTUPMASTERId, &CMDTYPE_RESOURCEMASTERId},
        {"TRIVIAMASTER", &CMDTYPE_TRIVIAMASTERId, &CMDTYPE_RESOURCEMASTERId},
        {"PUZZLETYPEMASTER", &CMDTYPE_PUZZLETYPEMASTERId, &CMDTYPE_RESOURCEMASTERId},
        {"LOCKEDCONTENTMASTER", &CMDTYPE_LOCKEDCONTENTMASTERId, &CMDTYPE_RESOURCEMASTERId},
    };
    int id = 89;
    for (const auto& type : types)
    {
        EXPECT_EQ(*type.m_id, id) << type.m_name;
        EXPECT_STREQ(CmdNameOf(id), type.m_name);
        EXPECT_EQ(CmdFatherOf(id), *type.m_father) << type.m_name;
        ++id;
    }
    EXPECT_EQ(id, 98) << "LOCKEDCONTENTMASTER took 97";
    EXPECT_EQ(g_cmdMaxRunnerTypes, 98);
    EXPECT_EQ(m_root->GetCmdType(), CMDTYPE_KERNELCOMMANDSQVId);
    EXPECT_EQ(g_resources->GetCmdType(), CMDTYPE_RESOURCESQVId);
    // That no such line was logged shows each father was registered before its child.
    EXPECT_FALSE(LoggedPart("should be defined before"));
}

TEST_F(GameCmdTypesTest, TheRegistryRefusesTypesPastItsLastEntry)
{
    // The registry's count and ids are globals shared with the other tests, so what is changed
    // here has to be put back.
    const int saved = g_cmdMaxRunnerTypes;
    const int savedGame = CMDTYPE_GAMEQVId;
    // Leaves room for two types: KERNELCOMMANDSQV and GUIQV fill the last two entries and GAMEQV
    // is the first turned away. Its id is set to -1 beforehand so that any id given to it would
    // show.
    g_cmdMaxRunnerTypes = CMD_MAX_RUNNER_TYPES - 2;
    CMDTYPE_GAMEQVId = -1;
    ClearLog();
    LoadRunnersInformationQV();
    EXPECT_EQ(g_cmdMaxRunnerTypes, CMD_MAX_RUNNER_TYPES);
    EXPECT_EQ(CMDTYPE_GAMEQVId, -1) << "the third type is refused";
    EXPECT_TRUE(LoggedPart("command type GAMEQV refused"));
    EXPECT_TRUE(LoggedPart("max number of supported command runners exceeded"));
    g_cmdMaxRunnerTypes = saved;
    CMDTYPE_GAMEQVId = savedGame;
    // Put the game's ids back where the fixture had them.
    g_cmdMaxRunnerTypes = CMD_ENGINE_TYPE_COUNT + 1;
    // The engine's 88 types and the film type make 89, so registering from there gives the game's
    // types 89 to 97 again, including the two ids the full registry had changed.
    LoadRunnersInformationQV();
}

TEST_F(GameCmdTypesTest, TheKernelCommandsOfTheGame)
{
    EXPECT_FALSE(EvalLua("IsLogVersion()").GetBool(true));
    EXPECT_FALSE(EvalNative("IsFinal").GetBool(true));

    const struct
    {
        float m_factor;
        bool m_wide;
    } screens[] = {{0.5625f, true}, {0.75f, false}, {0.8f, false}, {0.7499f, true}};
    // The screen is wide when the factor is below 0.75: 0.7499 is, 0.75 itself is not. The default
    // passed to GetBool is the wrong answer each time.
    for (const auto& screen : screens)
    {
        RENDERER::m_screenAspectRatioFactor = screen.m_factor;
        EXPECT_EQ(EvalLua("IsWideScreen()").GetBool(!screen.m_wide), screen.m_wide) << screen.m_factor;
    }
    RENDERER::m_screenAspectRatioFactor = 0.75f;

    // The same command is tried by both routes, with Lua's brackets here and the native form's
    // space below; 0 is accepted as a factor.
    EXPECT_TRUE(EvalLua("SetSceneTimeFactor(0.5)").GetBool(false));
    EXPECT_FLOAT_EQ(m_kernel.m_timeFactor, 0.5f);
    EXPECT_TRUE(EvalNative("SetSceneTimeFactor 0").GetBool(false));
    EXPECT_FLOAT_EQ(m_kernel.m_timeFactor, 0.0f);
    m_kernel.m_timeFactor = 1.0f;

    EXPECT_FALSE(EvalLua("GameExist()").GetBool(true));
    GAMEQV* match = new GAMEQV();
    // The command's answer follows this pointer, which is cleared again before the match is
    // deleted.
    g_game = match;
    EXPECT_TRUE(EvalLua("GameExist()").GetBool(false));
    g_game = nullptr;
    delete match;
}
} // namespace
