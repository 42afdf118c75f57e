// A match as its state tests play it: the ten playable puzzle types and two questions of each, the game's
// GUI with two players (slots 0 and 2; slot 1 joined but not ready), the remotes of the host layer read by
// the input system, and frames of 1/16 s (which floats hold exactly): each frame reads the remotes, steps
// the match and ends the input frame. The screens' commands are sent through Lua.
#pragma once

#include "GameFixture.h"

#include "app/App.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "host/HostClock.h"
#include "pad/PadHost.h"

constexpr uint32_t PAD_PLUS = 0x0010, PAD_A = 0x0800, PAD_B = 0x0400;
constexpr uint32_t PAD_UP = 0x0008, PAD_DOWN = 0x0004, PAD_LEFT = 0x0001, PAD_RIGHT = 0x0002;
// The pad bit of each answer 0 to 3 (Up, Right, Left, Down).
constexpr uint32_t PAD_ANSWER[4] = {PAD_UP, PAD_RIGHT, PAD_LEFT, PAD_DOWN};
constexpr float FRAME = 1.0f / 16.0f;

class MatchTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        WritePuzzleTypes(true);
        WriteQuestions();
        HostPadResetAll();
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_input = INPUTCreator();
        g_input->Init();
        m_gui = new GUIQV();
        g_gui = m_gui;
        for (int slot : {0, 2})
        {
            HostPadConnect(slot, HOSTPAD_EXT_NONE);
            m_gui->GetPlayer(slot)->m_joined = m_gui->GetPlayer(slot)->m_ready = true;
        }
        m_gui->GetPlayer(1)->m_joined = true;
        m_match = new GAMEQV();
        g_game = m_match;
    }
    void TearDown() override
    {
        g_game = nullptr;
        delete m_match;
        g_gui = nullptr;
        delete m_gui;
        delete g_input;
        g_input = nullptr;
        HostPadResetAll();
        HostClockSetVirtual(false);
        GameTest::TearDown();
    }

    State<GAMEQV>* Current() { return m_match->GetStateMachine().GetCurrentState(); }
    // One frame: the remotes read, the match stepped, the input frame ended.
    void Frame()
    {
        m_kernel.m_rawDt = m_kernel.m_gameDt = FRAME;
        m_kernel.m_realTime += FRAME;
        g_input->Step();
        m_match->Step();
        g_input->PostStep();
    }
    // Frames until the state is current (at most `limit`); whether it was reached.
    bool FramesTo(State<GAMEQV>* state, int limit = 400)
    {
        for (int i = 0; i < limit && Current() != state; ++i)
            Frame();
        return Current() == state;
    }
    // A button pressed for one frame and let go on the next.
    void Press(int pad, uint32_t buttons)
    {
        HostPadPress(pad, buttons);
        Frame();
        HostPadRelease(pad, buttons);
        Frame();
    }
    // The match set up and led to the first question of a puzzle of that type: the puzzle type and
    // question are chosen by the test, and the selector's screen is done.
    void StartQuestionOf(int type)
    {
        Frame(); // set up: the round intro
        m_match->GetStateMachine().ChangeState(GameNoState::Instance());
        m_match->SetPuzzleType(g_PUZZLETYPEManager->GetPuzzleType(type));
        m_match->m_questionsLeft = 1;
        m_match->GetStateMachine().ChangeState(GameShowQuestion::Instance());
    }
    void Lua(const char* text)
    {
        ASSERT_TRUE(m_manager->Run(text, SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    }

    GUIQV* m_gui = nullptr;
    GAMEQV* m_match = nullptr;
};
