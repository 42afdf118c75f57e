// The match reads the remotes: the pause by + (its cool-down after ExitPause and BlockPause), the answer
// buttons in their order, and the remotes' vibration switched on and off with its time kept while it runs.
#include "GameFixture.h"

#include "app/App.h"
#include "app/Input.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "host/HostClock.h"
#include "pad/PadHost.h"

namespace
{
constexpr uint32_t PAD_PLUS = 0x0010;
constexpr uint32_t PAD_UP = 0x0008, PAD_DOWN = 0x0004, PAD_LEFT = 0x0001, PAD_RIGHT = 0x0002;
// Frames of 1/16 s, which floats hold exactly.
constexpr float FRAME = 1.0f / 16.0f;

// The tests call the match's methods themselves between Frame and EndFrame, with remotes 0 and 1
// connected, joined and ready.
class GameQVInputTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        HostPadResetAll();
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_input = INPUTCreator();
        g_input->Init();
        m_gui = new GUIQV();
        g_gui = m_gui;
        for (int slot : {0, 1})
        {
            HostPadConnect(slot, HOSTPAD_EXT_NONE);
            m_gui->GetPlayer(slot)->m_joined = m_gui->GetPlayer(slot)->m_ready = true;
        }
        m_match = new GAMEQV();
        g_game = m_match;
        // One input step with no button down yet, ahead of a test's first press.
        Frame();
    }
    void TearDown() override
    {
        // The teardown undoes SetUp backwards: match, then gui, then input, and only then the base
        // fixture, which deletes the command manager. Each of the first two globals is cleared
        // before its object goes.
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
    // Advances the kernel's times and the input by one frame; the match is not updated here, so a
    // test decides which of its checks see this frame.
    void Frame()
    {
        m_kernel.m_rawDt = m_kernel.m_gameDt = FRAME;
        m_kernel.m_realTime += FRAME;
        g_input->Step();
    }
    void EndFrame() { g_input->PostStep(); }
    // One frame with the buttons going down, the match's per-frame checks, then the buttons let go.
    void Press(int pad, uint32_t buttons)
    {
        // Two input frames pass, but CheckPause runs in the first one only, so one Press takes a
        // single FRAME off the pause cool-down. The second frame shows the buttons released, which
        // lets the next Press count as a new one.
        HostPadPress(pad, buttons);
        Frame();
        m_match->CheckPause(FRAME);
        EndFrame();
        HostPadRelease(pad, buttons);
        Frame();
        EndFrame();
    }

    GUIQV* m_gui = nullptr;
    GAMEQV* m_match = nullptr;
};

TEST_F(GameQVInputTest, PlusPausesOnceTheCoolDownIsOverAndNeverOnceBlocked)
{
    Press(1, PAD_PLUS);
    EXPECT_TRUE(m_match->IsPausedByPlayer());
    Press(0, PAD_PLUS);
    EXPECT_TRUE(m_match->IsPausedByPlayer()) << "paused already";
    EXPECT_TRUE(EvalLua("game.ExitPause()").GetBool(false));
    EXPECT_FALSE(m_match->IsPausedByPlayer());
    // The 0.2 s cool-down: counted down over four frames (to -0.05 s), + is read from the fifth.
    for (int frame = 0; frame < 4; ++frame)
    {
        Press(0, PAD_PLUS);
        ASSERT_FALSE(m_match->IsPausedByPlayer()) << frame;
    }
    Press(0, PAD_PLUS);
    EXPECT_TRUE(m_match->IsPausedByPlayer());
    Lua("game.ExitPause()");
    Lua("game.BlockPause()");
    // 30 presses count 30/16 = 1.875 s, well past the 0.2 s cool-down, so only the block can still
    // hold the pause back.
    for (int frame = 0; frame < 30; ++frame)
        Press(0, PAD_PLUS);
    EXPECT_FALSE(m_match->IsPausedByPlayer());
}

TEST_F(GameQVInputTest, AJoinedRemoteThatIsNotReadyDoesNotPause)
{
    HostPadConnect(2, HOSTPAD_EXT_NONE);
    m_gui->GetPlayer(2)->m_joined = true;
    // A ready player's first press pauses a new match at once, so no cool-down explains the
    // refusal here.
    Press(2, PAD_PLUS);
    EXPECT_FALSE(m_match->IsPausedByPlayer());
}

TEST_F(GameQVInputTest, TheAnswerButtonsInTheirOrder)
{
    // With two buttons down the lower answer number wins: Down and Left give 2, not 3.
    const struct
    {
        uint32_t m_buttons;
        int m_answer;
    } cases[] = {{PAD_UP, 0},
                 {PAD_RIGHT, 1},
                 {PAD_LEFT, 2},
                 {PAD_DOWN, 3},
                 {PAD_DOWN | PAD_LEFT, 2},
                 {PAD_RIGHT | PAD_UP, 0},
                 {PAD_PLUS, -1},
                 {0, -1}};
    for (const auto& c : cases)
    {
        HostPadPress(0, c.m_buttons);
        Frame();
        EXPECT_EQ(m_match->ReadAnswerForPlayer(0), c.m_answer) << c.m_buttons;
        EndFrame();
        Frame();
        EXPECT_EQ(m_match->ReadAnswerForPlayer(0), -1) << "held down is no answer";
        EndFrame();
        // The released frame separates the cases: Down is in two neighbouring ones and would
        // otherwise still count as held.
        HostPadRelease(0, c.m_buttons);
        Frame();
        EndFrame();
    }
    HostPadPress(0, PAD_UP);
    Frame();
    // None of these calls in the same frame may use up the press: the answer is still read
    // afterwards.
    m_match->CheckPause(FRAME);
    Lua("game.BlockChangeState()");
    m_match->ShakePlayerControl(0);
    EXPECT_EQ(m_match->ReadAnswerForPlayer(0), 0);
    EndFrame();
}

TEST_F(GameQVInputTest, VibrationRunsItsTimeAndKeepsItWhileItRuns)
{
    m_match->ShakePlayerControl(1);
    EXPECT_FLOAT_EQ(m_match->GetVibrationTime(1), 0.2f);
    m_match->UpdateGame(FRAME);
    EXPECT_TRUE(HostPadMotorOn(1));
    EXPECT_TRUE(m_match->IsVibrating(1));
    m_match->SetVibration(1, 5.0f);
    EXPECT_NEAR(m_match->GetVibrationTime(1), 0.2f - FRAME, 1e-5f) << "the remaining time is kept";
    // Starts at 1 because the update above already took the first frame; the limit of 100 ends the
    // loop if the motor never stops.
    int frames = 1;
    while (m_match->IsVibrating(1) && frames < 100)
    {
        m_match->UpdateGame(FRAME);
        ++frames;
    }
    EXPECT_FALSE(HostPadMotorOn(1));
    // 0.2 s is above 0 for four frames of 1/16 s; the fifth stops the motor.
    EXPECT_EQ(frames, 5);
    // Once the old time has run out a new one is taken in full; the reset then stops the motor
    // with 4.9375 s still to go.
    m_match->SetVibration(1, 5.0f);
    EXPECT_FLOAT_EQ(m_match->GetVibrationTime(1), 5.0f);
    m_match->UpdateGame(FRAME);
    m_match->ResetWiimoteVibration();
    EXPECT_FALSE(m_match->IsVibrating(1));
    EXPECT_FALSE(HostPadMotorOn(1));
}
} // namespace
