// The game's GUI as its tests use it: the widget fixture (kernel clocks, interpreters, the GUI's kinds, a
// renderer and the input system) with the game's command types registered after the engine's, and GUIQV made
// and initialised in place of the engine's GUI. Remotes are driven through the host's pad controls.
#pragma once

#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "command/HookLists.h"
#include "game/CmdMgrQV.h"
#include "game/GuiQV.h"
#include "gui/WidgetFixture.h"
#include "pad/PadHost.h"

// A match that can be paused, standing in for the game's.
class PAUSABLEMATCH : public GAME
{
public:
    bool CanBePaused() override { return true; }
};

class GuiQVTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        HostPadResetAll();
        g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationQV);
        WidgetTest::SetUp();
        if (HasFatalFailure())
            return;
        g_gui->Destroy();
        delete g_gui;
        m_gui = new GUIQV();
        g_gui = m_gui;
        g_gui->Init();
        // The game's scripts run by name are Lua.
        CMDMGR::SetScriptInterpreterDefault(SCRIPTINTERPRETERLUA::TYPE);
        // The pause screen's scripts count their calls.
        ASSERT_TRUE(Lua("pauses = 0; resumes = 0; function ShowPauseHome() pauses = pauses + 1 end; "
                        "function HidePauseHome() resumes = resumes + 1 end"));
    }
    void TearDown() override
    {
        g_game = nullptr;
        delete m_match;
        g_homeMenuWii = nullptr;
        delete m_homeMenu;
        CMDMGR::SetScriptInterpreterDefault(0);
        WidgetTest::TearDown();
        HostPadResetAll();
    }

    void Connect(int remote) { HostPadConnect(remote, HOSTPAD_EXT_NONE); }
    // One frame of `dt` seconds of game time: the remotes read, then the GUI's step.
    void Step(float dt)
    {
        g_input->Step();
        Frame(dt);
        g_input->PostStep();
    }
    void JoinAndReady(int slot)
    {
        m_gui->GetPlayer(slot)->m_joined = true;
        m_gui->GetPlayer(slot)->m_ready = true;
    }
    void StartMatch()
    {
        m_match = new PAUSABLEMATCH();
        g_game = m_match;
    }
    void MakeHomeMenu()
    {
        m_homeMenu = new HOMEMENUWIIBASE();
        g_homeMenuWii = m_homeMenu;
    }
    int LuaInt(const char* expression) { return EvalLua(expression).GetInt(-1); }

    GUIQV* m_gui = nullptr;
    PAUSABLEMATCH* m_match = nullptr;
    HOMEMENUWIIBASE* m_homeMenu = nullptr;
};
