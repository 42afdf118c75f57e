// The host remote library: callbacks on the library's thread, reads and their errors, the pointer camera,
// device info, motors, the speaker stream, the window's mouse and keys, and the alarms and remote output that
// the speaker tick runs on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ax/AX.h"
#include "host/HostClock.h"
#include "os/OSAlarm.h"
#include "pad/KPAD.h"
#include "pad/PadHost.h"
#include "pad/PadSdl.h"
#include "pad/WENC.h"

namespace
{
struct CALLBACKRECORD
{
    int32_t m_chan;
    int32_t m_value;
    bool m_extension;
    bool m_onCaller;
};

std::vector<CALLBACKRECORD> g_callbacks;
std::thread::id g_caller;

void OnConnect(int32_t chan, int32_t reason)
{
    g_callbacks.push_back({chan, reason, false, std::this_thread::get_id() == g_caller});
    if (reason == WPAD_ERR_NONE)
        WPADSetExtensionCallback(
            chan,
            [](int32_t extChan, int32_t type) {
                g_callbacks.push_back({extChan, type, true, std::this_thread::get_id() == g_caller});
            });
}

class Pad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostPadResetAll();
        g_callbacks.clear();
        g_caller = std::this_thread::get_id();
        KPADInit();
        WPADEnableMotor(true);
        for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan)
            KPADSetConnectCallback(chan, OnConnect);
    }
    void TearDown() override { HostPadResetAll(); }

    static KPADStatus Read(int chan)
    {
        KPADStatus status = {};
        int32_t error = 1;
        EXPECT_EQ(KPADReadEx(chan, &status, 16, &error), 1);
        EXPECT_EQ(error, KPAD_READ_ERR_NONE);
        return status;
    }
};

SDL_Event KeyEvent(SDL_Keycode key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event MouseMotion(int x, int y, uint32_t time)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.timestamp = time;
    return event;
}
} // namespace

TEST_F(Pad, CallbacksRunOnTheLibraryThreadBeforeTheControlReturns)
{
    HostPadConnect(2, HOSTPAD_EXT_NUNCHUK);
    ASSERT_EQ(g_callbacks.size(), 2u);
    EXPECT_EQ(g_callbacks[0].m_chan, 2);
    EXPECT_EQ(g_callbacks[0].m_value, WPAD_ERR_NONE);
    EXPECT_FALSE(g_callbacks[0].m_onCaller);
    EXPECT_TRUE(g_callbacks[1].m_extension);
    EXPECT_EQ(g_callbacks[1].m_value, WPAD_DEV_NUNCHUK);
    EXPECT_FALSE(g_callbacks[1].m_onCaller);

    HostPadConnect(2, HOSTPAD_EXT_NONE);
    EXPECT_EQ(g_callbacks.size(), 2u) << "already connected";
    HostPadSetExtension(2, HOSTPAD_EXT_CLASSIC);
    ASSERT_EQ(g_callbacks.size(), 3u);
    EXPECT_EQ(g_callbacks[2].m_value, WPAD_DEV_CLASSIC);
    WPADDisconnect(2);
    ASSERT_EQ(g_callbacks.size(), 4u);
    EXPECT_EQ(g_callbacks[3].m_value, WPAD_ERR_NO_CONTROLLER);
    HostPadSetExtension(2, HOSTPAD_EXT_NONE);
    EXPECT_EQ(g_callbacks.size(), 4u) << "no extension on a remote that is gone";
}

TEST_F(Pad, ReadsAndTheirErrors)
{
    KPADStatus status;
    int32_t error = 0;
    EXPECT_EQ(KPADReadEx(0, &status, 16, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NO_CONTROLLER);
    EXPECT_EQ(KPADReadEx(9, &status, 16, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NO_CONTROLLER);
    uint32_t type = 99;
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);

    HostPadConnect(0, HOSTPAD_EXT_NONE);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, static_cast<uint32_t>(WPAD_DEV_CORE));
    HostPadPress(0, WPAD_BUTTON_A | WPAD_BUTTON_2);
    status = Read(0);
    EXPECT_EQ(status.hold, WPAD_BUTTON_A | WPAD_BUTTON_2);
    EXPECT_EQ(status.trig, WPAD_BUTTON_A | WPAD_BUTTON_2);
    EXPECT_EQ(status.release, 0u);
    HostPadRelease(0, WPAD_BUTTON_A);
    status = Read(0);
    EXPECT_EQ(status.hold, WPAD_BUTTON_2);
    EXPECT_EQ(status.trig, 0u);
    EXPECT_EQ(status.release, WPAD_BUTTON_A);
    EXPECT_EQ(status.dataFormat, WPAD_FMT_CORE_ACC_DPD);

    HostPadResetAll();
    EXPECT_EQ(WPADGetStatus(), WPAD_STATE_DISABLED);
    EXPECT_EQ(KPADReadEx(0, &status, 16, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NOT_INITIALIZED);
}

TEST_F(Pad, PointerNeedsTheCameraAndTheScreen)
{
    HostPadConnect(1, HOSTPAD_EXT_NONE);
    HostPadPoint(1, 0.75f, 0.25f);
    EXPECT_EQ(Read(1).dpdValid, 0) << "camera off";
    KPADEnableDPD(1);
    KPADStatus status = Read(1);
    EXPECT_EQ(status.dpdValid, 2);
    EXPECT_FLOAT_EQ(status.pos.x, 0.5f);
    EXPECT_FLOAT_EQ(status.pos.y, -0.5f);
    HostPadPointAway(1);
    EXPECT_EQ(Read(1).dpdValid, 0);
    WPADControlDpd(1, 0, nullptr);
    EXPECT_FALSE(HostPadPointerCameraOn(1));
}

TEST_F(Pad, ExtensionDataFollowsTheDataFormat)
{
    HostPadConnect(0, HOSTPAD_EXT_NUNCHUK);
    HostPadSetStick(0, 0, 0.5f, -0.5f);
    EXPECT_FLOAT_EQ(Read(0).nunchuk.stick.x, 0.0f) << "format 2 carries no Nunchuk data";
    WPADSetDataFormat(0, WPAD_FMT_FS_BTN_ACC_DPD);
    KPADStatus status = Read(0);
    EXPECT_EQ(status.devType, static_cast<uint32_t>(WPAD_DEV_NUNCHUK));
    EXPECT_FLOAT_EQ(status.nunchuk.stick.x, 0.5f);
    EXPECT_FLOAT_EQ(status.nunchuk.stick.y, -0.5f);
}

TEST_F(Pad, InfoMotorAndSpeaker)
{
    WPADInfo info = {};
    EXPECT_EQ(WPADGetInfoAsync(3, &info, nullptr), WPAD_ERR_NO_CONTROLLER);
    HostPadSetBattery(3, 9);
    HostPadConnect(3, HOSTPAD_EXT_NONE);
    static int32_t s_result = 99;
    EXPECT_EQ(WPADGetInfoAsync(3, &info, [](int32_t, int32_t result) { s_result = result; }), WPAD_ERR_NONE);
    EXPECT_EQ(s_result, WPAD_ERR_NONE);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[20], HOSTPAD_FULL_BATTERY) << "byte 20, capped at 4";

    WPADControlMotor(3, WPAD_MOTOR_RUMBLE);
    EXPECT_TRUE(HostPadMotorOn(3));
    WPADEnableMotor(false);
    EXPECT_FALSE(HostPadMotorOn(3));
    WPADControlMotor(3, WPAD_MOTOR_RUMBLE);
    EXPECT_FALSE(HostPadMotorOn(3)) << "motors disabled";

    WENCInfo encoder;
    int16_t samples[40] = {1, 2, 3};
    uint8_t out[20];
    EXPECT_EQ(WENCGetEncodeData(&encoder, WENC_FLAG_FIRST, samples, 40, out), 20);
    EXPECT_TRUE(WPADCanSendStreamData(3));
    EXPECT_EQ(WPADSendStreamData(3, out, 20), WPAD_ERR_NONE);
    EXPECT_EQ(HostPadSpeakerBytes(3), 20u);
    EXPECT_FALSE(WPADCanSendStreamData(0));
    EXPECT_EQ(WPADSendStreamData(0, out, 20), WPAD_ERR_NO_CONTROLLER);
}

TEST_F(Pad, WindowKeysAndMouseDriveTheRemotes)
{
    HostPadSdlAttach(640, 480);
    EXPECT_TRUE(HostPadIsConnected(0));
    KPADEnableDPD(0);
    HostPadHandleSdlEvent(MouseMotion(160, 360, 1000));
    HostPadHandleSdlEvent(KeyEvent(SDLK_RETURN, true));
    HostPadHandleSdlEvent(KeyEvent(SDLK_HOME, true));
    KPADStatus status = Read(0);
    EXPECT_EQ(status.dpdValid, 2);
    EXPECT_FLOAT_EQ(status.pos.x, -0.5f);
    EXPECT_FLOAT_EQ(status.pos.y, 0.5f);
    EXPECT_EQ(status.hold, WPAD_BUTTON_A | WPAD_BUTTON_HOME);
    HostPadHandleSdlEvent(KeyEvent(SDLK_RETURN, false));
    EXPECT_EQ(Read(0).release, WPAD_BUTTON_A);

    SDL_Event leave = {};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    HostPadHandleSdlEvent(leave);
    EXPECT_EQ(Read(0).dpdValid, 0);

    EXPECT_FALSE(HostPadIsConnected(2));
    HostPadHandleSdlEvent(KeyEvent(SDLK_u, true));
    EXPECT_TRUE(HostPadIsConnected(2)) << "remote 3 connects at its first key";
    EXPECT_EQ(Read(2).hold, WPAD_BUTTON_A);
    HostPadHandleSdlEvent(KeyEvent(SDLK_KP_0, true));
    EXPECT_FLOAT_EQ(Read(3).acc.x, HOSTPAD_SHAKE_ACC) << "remote 4's shake key";

    SDL_Event repeat = KeyEvent(SDLK_q, true);
    repeat.key.repeat = 1;
    HostPadHandleSdlEvent(repeat);
    EXPECT_FALSE(HostPadIsConnected(1)) << "key repeats are ignored";
}

TEST_F(Pad, AQuickMouseShakeShakesRemoteOne)
{
    HostPadSdlAttach(640, 480);
    // Slow back and forth: no shake.
    const int slow[] = {100, 500, 100, 500, 100};
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(slow[i], 240, 1000 + i * 300));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_REST_ACC_X);
    // Small and quick: no shake either.
    const int small[] = {300, 320, 300, 320, 300};
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(small[i], 240, 3000 + i * 20));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_REST_ACC_X);
    // Wide and quick: three turns over 1,200 pixels within 250 ms.
    const int wide[] = {100, 400, 100, 400, 100};
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(wide[i], 240, 5000 + i * 40));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_SHAKE_ACC);
}

TEST(OSAlarm, PeriodicAlarmFollowsTheVirtualClock)
{
    HostClockSetVirtual(true);
    static std::atomic<int> s_fired{0};
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSTime period = OSMillisecondsToTicks(10);
    OSSetPeriodicAlarm(&alarm, OSGetTime() + period, period, [](OSAlarm*, OSContext*) { ++s_fired; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_fired, 0) << "the virtual clock stands still";
    HostClockAdvance(period * 3);
    for (int wait = 0; wait < 2000 && s_fired < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OSCancelAlarm(&alarm);
    EXPECT_EQ(s_fired, 3) << "one call for each period passed";
    HostClockAdvance(period * 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_fired, 3) << "cancelled";
    HostClockSetVirtual(false);
}

TEST(AXRemote, SamplesComeAt6000ASecondAndAreConsumed)
{
    HostClockSetVirtual(true);
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    EXPECT_EQ(AXRmtGetSamplesLeft(), 0u);
    HostClockAdvance(OS_TIMER_CLOCK / 150); // 1/150 s
    EXPECT_EQ(AXRmtGetSamplesLeft(), 40u);
    int16_t samples[40];
    EXPECT_EQ(AXRmtGetSamples(1, samples, 40), 40u);
    EXPECT_EQ(AXRmtAdvancePtr(40), 40u);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 0u);
    HostClockAdvance(OS_TIMER_CLOCK);
    EXPECT_EQ(AXRmtGetSamplesLeft(), AX_RMT_BUFFER_SAMPLES) << "a full buffer loses the oldest";
    HostClockSetVirtual(false);
}
