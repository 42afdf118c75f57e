// The game's content and commands as their tests use them: the resource fixture's disc and file system, the
// command manager with the native and Lua interpreters and the game's command types registered after the
// engine's and the film type (through the same hooks the plug-in initialisation appends), the game's scripting root and
// resource root, and the game's five managers. Templates are written to the disc and read by the managers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "command/PluginFuncList.h"
#include "game/CmdMgrQV.h"
#include "game/KernelCommandsQV.h"
#include "game/LockedContent.h"
#include "game/PlayerTemplate.h"
#include "game/PuzzleType.h"
#include "game/ResourcesQV.h"
#include "game/StartupTemplate.h"
#include "game/Trivia.h"
#include "media/VideoCri.h"
#include "resources/ResourceFixture.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreterLua.h"

class GameTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        delete g_resources;
        g_resources = nullptr;
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_root = KERNELCOMMANDSQVCreate();
        KorvanLUAInit(nullptr);
        // The film type sits between the engine's and the game's, as the film plug-in registers it.
        g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationCRI);
        g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationQV);
        ProvideResourcesCmdTypes();
        m_manager->Init();
        g_resources = RESOURCESQVCreate();
        LoadManagersQV();
        PUZZLETYPEMANAGER::m_playIndex = PUZZLETYPEMANAGER::m_partyPlayIndex = 0;
        PUZZLETYPEMANAGER::m_richMediaIndex = PUZZLETYPEMANAGER::m_mediaIndex = 0;
    }

    void TearDown() override
    {
        delete g_resources;
        g_resources = nullptr;
        g_PLAYERManager = nullptr;
        g_STARTUPManager = nullptr;
        g_TRIVIAManager = nullptr;
        g_PUZZLETYPEManager = nullptr;
        g_LOCKEDCONTENTManager = nullptr;
        delete m_root;
        m_root = nullptr;
        delete m_manager;
        m_manager = nullptr;
        g_cmdMgr = nullptr;
        WithdrawResourcesCmdTypes();
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
        ResourcesTest::TearDown();
    }

    void Lua(const std::string& text)
    {
        ASSERT_TRUE(m_manager->Run(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE)) << text;
    }
    SRESULT EvalLua(const std::string& text)
    {
        return m_manager->EvaluateCommand(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE);
    }
    SRESULT EvalNative(const std::string& text, const SAFEID& context = SAFEID::NOTVALID)
    {
        return m_manager->EvaluateCommand(text.c_str(), context, 0);
    }

    // An entity file of objects of one type: each object a name and its (attribute, value) pairs.
    struct OBJECT
    {
        std::string m_name;
        std::vector<std::pair<std::string, std::string>> m_properties;
    };
    static std::string EntityFile(const char* type, const std::vector<OBJECT>& objects)
    {
        std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Korvan>\n";
        for (const OBJECT& object : objects)
        {
            file += std::string("  <object type=\"") + type + "\" name=\"" + object.m_name +
                    "\" version=\"1\">\n    <properties>\n";
            for (const auto& [name, value] : object.m_properties)
            {
                std::string key = "_" + name;
                for (char& c : key)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                file += "      <p n=\"" + name + "\" k=\"" + key + "\">" + value + "</p>\n";
            }
            file += "    </properties>\n  </object>\n";
        }
        return file + "</Korvan>\n";
    }

    // The ten puzzle types in their order, named after their type, each in its group. Playable ones also
    // take their answering mode and short times: 2 s questions whose points fall after 0.5 s, shown after
    // 0.25 s.
    void WritePuzzleTypes(bool playable = false)
    {
        const int inputs[PUZZLE_TYPE_COUNT] = {
            PZ_INPUT_MULTIPLE_CHOICE, PZ_INPUT_BUZZ_IN,        PZ_INPUT_BUZZ_IN,         PZ_INPUT_BUZZ_IN,
            PZ_INPUT_MULTIPLE_CHOICE, PZ_INPUT_SEQUENTIAL,     PZ_INPUT_MULTIPLE_CHOICE, PZ_INPUT_BUZZ_IN,
            PZ_INPUT_BUZZ_IN,         PZ_INPUT_MULTIPLE_CHOICE};
        const int groups[PUZZLE_TYPE_COUNT] = {PUZZLE_GROUP_TEXT_PUZZLE,  PUZZLE_GROUP_MEDIA_PUZZLE,
                                               PUZZLE_GROUP_MOVIE_CLIP,   PUZZLE_GROUP_MOVIE_CLIP,
                                               PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_MEDIA_PUZZLE,
                                               PUZZLE_GROUP_MOVIE_CLIP,   PUZZLE_GROUP_MOVIE_CLIP,
                                               PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_MEDIA_PUZZLE};
        std::vector<OBJECT> types;
        for (int t = 0; PUZZLE_TYPESTRINGS[t][0]; ++t)
            types.push_back({std::string("type") + std::to_string(t),
                             {{"PuzzleType", PUZZLE_TYPESTRINGS[t]},
                              {"PuzzleGroup", PUZZLE_GROUPSTRINGS[groups[t]]},
                              {"Score", std::to_string(1000 + t)}}});
        for (int t = 0; playable && t < PUZZLE_TYPE_COUNT; ++t)
        {
            auto& properties = types[t].m_properties;
            properties.push_back({"InputType", PZ_INPUT_TYPESTRINGS[inputs[t]]});
            properties.push_back({"QuestionTime", "2"});
            properties.push_back({"DelayPointsDecrease", "0.5"});
            properties.push_back({"DelayContent", "0.25"});
        }
        Write("data/templates/puzzletype.kxr", EntityFile("PUZZLETYPEMASTER", types));
        ASSERT_TRUE(g_PUZZLETYPEManager->LoadDefaultMasters(false));
        ASSERT_EQ(g_PUZZLETYPEManager->GetMasterCount(), PUZZLE_TYPE_COUNT);
    }

    // Two questions of every type: "qT_1" and "qT_2", with the answers "right", "wrong1" to "wrong3"; the
    // Sequentials questions order their items 2, 3, 1.
    void WriteQuestions()
    {
        std::vector<OBJECT> questions;
        for (int t = 0; PUZZLE_TYPESTRINGS[t][0]; ++t)
            for (int n = 1; n <= 2; ++n)
            {
                OBJECT question{"q" + std::to_string(t) + "_" + std::to_string(n),
                                {{"Question", "question " + std::to_string(t)},
                                 {"RealAnswer", "right"},
                                 {"FalseAnswer1", "wrong1"},
                                 {"FalseAnswer2", "wrong2"},
                                 {"FalseAnswer3", "wrong3"},
                                 {"PuzzleType", PUZZLE_TYPESTRINGS[t]}}};
                if (t == PUZZLE_TYPE_SEQUENTIALS)
                    question.m_properties.insert(question.m_properties.end(),
                                                 {{"Order1", "2"}, {"Order2", "3"}, {"Order3", "1"}});
                questions.push_back(question);
            }
        Write("data/templates/trivia.kxr", EntityFile("TRIVIAMASTER", questions));
        ASSERT_TRUE(g_TRIVIAManager->LoadDefaultMasters(false));
        ASSERT_EQ(g_TRIVIAManager->GetMasterCount(), 2 * PUZZLE_TYPE_COUNT);
    }

    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
};
