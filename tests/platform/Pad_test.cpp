// The host remote library: callbacks on the library's thread, reads and their errors, the pointer camera,
// device info, motors, the speaker stream, the window's mouse and keys, and the alarms and remote output that
// the speaker tick runs on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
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
// One callback as it arrived. m_value holds the connection result when m_extension is false and
// the extension's device type when it is true; m_onCaller tells whether it ran on the test's own
// thread.
struct CALLBACKRECORD
{
    int32_t m_chan;
    int32_t m_value;
    bool m_extension;
    bool m_onCaller;
};

// The library's thread appends and the test's thread reads without a lock. That works only because
// a control call returns after its callbacks have run, which the first test below checks.
std::vector<CALLBACKRECORD> g_callbacks;
std::thread::id g_caller;

// Sets the extension callback from inside the connect callback, and only when the remote did
// connect. The inner lambda captures nothing, so it can be passed as a plain function pointer and
// reaches the records through the globals.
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
    // Brings every test to the same start: no remotes, no records, the library initialised and the
    // motors allowed. The caller's thread is noted before the callbacks are registered, as each
    // record compares against it.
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

    // Takes one sample and fails the test if there is none, so it suits connected remotes only.
    // Reading uses up the press and release edges: keep the returned status to check several
    // fields, since a second call no longer reports the same trig.
    static KPADStatus Read(int chan)
    {
        KPADStatus status = {};
        int32_t error = 1;
        EXPECT_EQ(KPADReadEx(chan, &status, 16, &error), 1);
        EXPECT_EQ(error, KPAD_READ_ERR_NONE);
        return status;
    }
};

// The zeroed event leaves key.repeat at 0, so it counts as a real key press.
SDL_Event KeyEvent(SDL_Keycode key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    return event;
}

// The time stamp, in milliseconds, is what the shake detection judges speed by.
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
    // One connect gives two records in a fixed order, connection first and extension second. The
    // extension is reported even though its callback was registered only during the first of them.
    ASSERT_EQ(g_callbacks.size(), 2u);
    EXPECT_EQ(g_callbacks[0].m_chan, 2);
    EXPECT_EQ(g_callbacks[0].m_value, WPAD_ERR_NONE);
    EXPECT_FALSE(g_callbacks[0].m_onCaller);
    EXPECT_TRUE(g_callbacks[1].m_extension);
    EXPECT_EQ(g_callbacks[1].m_value, WPAD_DEV_NUNCHUK);
    EXPECT_FALSE(g_callbacks[1].m_onCaller);

    // The remote is already there with a Nunchuk; connecting it again, even with another extension
    // named, calls nothing.
    HostPadConnect(2, HOSTPAD_EXT_NONE);
    EXPECT_EQ(g_callbacks.size(), 2u) << "already connected";
    HostPadSetExtension(2, HOSTPAD_EXT_CLASSIC);
    ASSERT_EQ(g_callbacks.size(), 3u);
    EXPECT_EQ(g_callbacks[2].m_value, WPAD_DEV_CLASSIC);
    WPADDisconnect(2);
    ASSERT_EQ(g_callbacks.size(), 4u);
    EXPECT_EQ(g_callbacks[3].m_value, WPAD_ERR_NO_CONTROLLER);
    // A remote that has gone gets no extension callback, so the count stays at 4.
    HostPadSetExtension(2, HOSTPAD_EXT_NONE);
    EXPECT_EQ(g_callbacks.size(), 4u) << "no extension on a remote that is gone";
}

TEST_F(Pad, ReadsAndTheirErrors)
{
    KPADStatus status;
    int32_t error = 0;
    EXPECT_EQ(KPADReadEx(0, &status, 16, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NO_CONTROLLER);
    // A channel beyond the last remote is answered like an absent remote, with no sample and the
    // same error.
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
    // Nothing was pressed since the last read, so trig is empty while button 2 stays in hold; only
    // the button let go shows in release.
    status = Read(0);
    EXPECT_EQ(status.hold, WPAD_BUTTON_2);
    EXPECT_EQ(status.trig, 0u);
    EXPECT_EQ(status.release, WPAD_BUTTON_A);
    EXPECT_EQ(status.dataFormat, WPAD_FMT_CORE_ACC_DPD);

    HostPadResetAll();
    EXPECT_EQ(WPADGetStatus(), WPAD_STATE_DISABLED);
    // After the reset the error changes from a missing controller to a library that is not
    // initialised, so the two cases can be told apart.
    EXPECT_EQ(KPADReadEx(0, &status, 16, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NOT_INITIALIZED);
}

TEST_F(Pad, PointerNeedsTheCameraAndTheScreen)
{
    HostPadConnect(1, HOSTPAD_EXT_NONE);
    // The host gives positions from 0 to 1 and the library reports -1 to 1: 0.75 x 2 - 1 = 0.5 and
    // 0.25 x 2 - 1 = -0.5. The point is set while the camera is off and must be kept until it goes
    // on.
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
    // The stick is set once, before the format changes. The first read hides it and the second
    // shows it, so the format decides what a read carries and not what the host remembers.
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
    // The battery level is set before the remote connects and has to survive the connection; 9 is
    // over the scale and gets capped.
    HostPadSetBattery(3, 9);
    HostPadConnect(3, HOSTPAD_EXT_NONE);
    // Static, since a lambda without captures can reach no local variable. The check right after
    // the call requires the callback to have run before WPADGetInfoAsync returns.
    static int32_t s_result = 99;
    EXPECT_EQ(WPADGetInfoAsync(3, &info, [](int32_t, int32_t result) { s_result = result; }), WPAD_ERR_NONE);
    EXPECT_EQ(s_result, WPAD_ERR_NONE);
    // Read through raw bytes to pin the place of the battery level in the structure, not just its
    // value.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[20], HOSTPAD_FULL_BATTERY) << "byte 20, capped at 4";

    WPADControlMotor(3, WPAD_MOTOR_RUMBLE);
    EXPECT_TRUE(HostPadMotorOn(3));
    // Forbidding motors has to stop one that is already running as well as refuse the next
    // request.
    WPADEnableMotor(false);
    EXPECT_FALSE(HostPadMotorOn(3));
    WPADControlMotor(3, WPAD_MOTOR_RUMBLE);
    EXPECT_FALSE(HostPadMotorOn(3)) << "motors disabled";

    WENCInfo encoder;
    int16_t samples[40] = {1, 2, 3};
    uint8_t out[20];
    // Each 16-bit sample is packed into 4 bits, so 40 samples make 20 bytes.
    EXPECT_EQ(WENCGetEncodeData(&encoder, WENC_FLAG_FIRST, samples, 40, out), 20);
    EXPECT_TRUE(WPADCanSendStreamData(3));
    EXPECT_EQ(WPADSendStreamData(3, out, 20), WPAD_ERR_NONE);
    EXPECT_EQ(HostPadSpeakerBytes(3), 20u);
    // Remote 1 was not connected in this test, so its stream is refused.
    EXPECT_FALSE(WPADCanSendStreamData(0));
    EXPECT_EQ(WPADSendStreamData(0, out, 20), WPAD_ERR_NO_CONTROLLER);
}

TEST_F(Pad, WindowKeysAndMouseDriveTheRemotes)
{
    HostPadSdlAttach(640, 480);
    EXPECT_TRUE(HostPadIsConnected(0));
    KPADEnableDPD(0);
    // The mouse position is scaled by the window size: 160 / 640 = 0.25 gives -0.5, and 360 / 480
    // = 0.75 gives 0.5. y grows downwards on both sides.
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

    // A mouse that leaves the window counts as a pointer that has left the screen.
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

    // This remote has had no key yet, so a repeat that was taken for a press would connect it.
    SDL_Event repeat = KeyEvent(SDLK_q, true);
    repeat.key.repeat = 1;
    HostPadHandleSdlEvent(repeat);
    EXPECT_FALSE(HostPadIsConnected(1)) << "key repeats are ignored";
}

TEST_F(Pad, TheLeftMouseButtonIsAAndTheRightOneBWhereTheMousePoints)
{
    HostPadSdlAttach(640, 480);
    KPADEnableDPD(0);
    // Builds a click that carries its own position, as SDL's button events do.
    auto button = [](uint8_t which, bool down, int x, int y)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        return event;
    };
    // No motion before the click: the click itself points.
    HostPadHandleSdlEvent(button(SDL_BUTTON_LEFT, true, 480, 120));
    // The click at 480, 120 lies at 0.75 and 0.25 of the window, which gives 0.5 and -0.5.
    KPADStatus status = Read(0);
    EXPECT_EQ(status.hold, WPAD_BUTTON_A);
    EXPECT_EQ(status.trig, WPAD_BUTTON_A);
    EXPECT_EQ(status.dpdValid, 2);
    EXPECT_FLOAT_EQ(status.pos.x, 0.5f);
    EXPECT_FLOAT_EQ(status.pos.y, -0.5f);
    HostPadHandleSdlEvent(button(SDL_BUTTON_LEFT, false, 480, 120));
    EXPECT_EQ(Read(0).release, WPAD_BUTTON_A);
    HostPadHandleSdlEvent(button(SDL_BUTTON_RIGHT, true, 320, 240));
    EXPECT_EQ(Read(0).hold, WPAD_BUTTON_B);
    HostPadHandleSdlEvent(button(SDL_BUTTON_RIGHT, false, 320, 240));
    EXPECT_EQ(Read(0).release, WPAD_BUTTON_B);
    HostPadHandleSdlEvent(button(SDL_BUTTON_MIDDLE, true, 320, 240));
    EXPECT_EQ(Read(0).hold, 0u) << "the middle button is no button of the remote";
}

TEST_F(Pad, AQuickMouseShakeShakesRemoteOne)
{
    HostPadSdlAttach(640, 480);
    // Slow back and forth: no shake.
    const int slow[] = {100, 500, 100, 500, 100};
    // Four moves of 400 pixels cover 1,600, wide enough, but they take 1,200 ms. Only the speed is
    // missing here.
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(slow[i], 240, 1000 + i * 300));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_REST_ACC_X);
    // Small and quick: no shake either.
    const int small[] = {300, 320, 300, 320, 300};
    // Four moves of 20 pixels in 80 ms: quick enough, but only 80 pixels in all. The burst starts
    // 800 ms after the slow one ended, which keeps the two apart.
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(small[i], 240, 3000 + i * 20));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_REST_ACC_X);
    // Wide and quick: three turns over 1,200 pixels within 250 ms.
    const int wide[] = {100, 400, 100, 400, 100};
    // Four moves of 300 pixels within 160 ms, with turns at the second, third and fourth event,
    // meet both conditions.
    for (int i = 0; i < 5; ++i)
        HostPadHandleSdlEvent(MouseMotion(wide[i], 240, 5000 + i * 40));
    EXPECT_FLOAT_EQ(Read(0).acc.x, HOSTPAD_SHAKE_ACC);
}

TEST(PadController, ButtonsAndTheLeftStickMapToTheRemoteAndItsNunchuk)
{
    // SDL's button values are bit positions in m_buttons, so each is turned into a mask.
    auto bit = [](SDL_GameControllerButton button) { return 1u << button; };
    const uint32_t both = bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) | bit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    const uint32_t clicks = bit(SDL_CONTROLLER_BUTTON_LEFTSTICK) | bit(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    // Inputs first: controller buttons, raw stick and whether the Nunchuk is in; then the expected
    // remote buttons and Nunchuk stick. 16383 and 16384 are the two sides of the half-way limit.
    // With the Nunchuk, values are divided by 32767, so -32768 would give slightly less than -1
    // without the clamp.
    const struct
    {
        uint32_t m_buttons;
        int16_t m_x, m_y;
        bool m_nunchuk;
        uint32_t m_remote;
        float m_stickX, m_stickY;
    } cases[] = {
        {bit(SDL_CONTROLLER_BUTTON_A), 0, 0, false, WPAD_BUTTON_A, 0.0f, 0.0f},
        {bit(SDL_CONTROLLER_BUTTON_B) | bit(SDL_CONTROLLER_BUTTON_X) | bit(SDL_CONTROLLER_BUTTON_Y), 0, 0,
         false, WPAD_BUTTON_B | WPAD_BUTTON_1 | WPAD_BUTTON_2, 0.0f, 0.0f},
        {bit(SDL_CONTROLLER_BUTTON_START) | bit(SDL_CONTROLLER_BUTTON_BACK) |
             bit(SDL_CONTROLLER_BUTTON_GUIDE),
         0, 0, false, WPAD_BUTTON_PLUS | WPAD_BUTTON_MINUS | WPAD_BUTTON_HOME, 0.0f, 0.0f},
        {bit(SDL_CONTROLLER_BUTTON_DPAD_UP) | bit(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 0, 0, true,
         WPAD_BUTTON_UP | WPAD_BUTTON_LEFT, 0.0f, 0.0f},
        {bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN) | bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 0, 0, false,
         WPAD_BUTTON_DOWN | WPAD_BUTTON_RIGHT, 0.0f, 0.0f},
        // The shoulders are the Nunchuk's Z and C, and nothing without it; the stick clicks are no buttons.
        {both, 0, 0, false, 0, 0.0f, 0.0f},
        {both, 0, 0, true, WPAD_BUTTON_Z | WPAD_BUTTON_C, 0.0f, 0.0f},
        {clicks, 0, 0, false, 0, 0.0f, 0.0f},
        // Without the Nunchuk the stick holds the pad from half-way (SDL's y grows downwards).
        {0, 16383, -16383, false, 0, 0.0f, 0.0f},
        {0, 16384, 0, false, WPAD_BUTTON_RIGHT, 0.0f, 0.0f},
        {0, -16384, 32767, false, WPAD_BUTTON_LEFT | WPAD_BUTTON_DOWN, 0.0f, 0.0f},
        {0, 0, -32768, false, WPAD_BUTTON_UP, 0.0f, 0.0f},
        // With it the stick is the Nunchuk's, y up, the far end clamped to -1, and holds no pad direction.
        {0, 32767, -32768, true, 0, 1.0f, 1.0f},
        {0, -16384, 8192, true, 0, -16384.0f / 32767.0f, -8192.0f / 32767.0f},
    };
    for (const auto& test : cases)
    {
        HOSTPADCONTROLLER controller;
        controller.m_buttons = test.m_buttons;
        controller.m_leftX = test.m_x;
        controller.m_leftY = test.m_y;
        const HOSTPADFROMCONTROLLER mapped = HostPadMapController(controller, test.m_nunchuk);
        // Names the case in every failure message inside this pass of the loop, since the checks
        // share the same lines for all entries.
        SCOPED_TRACE(::testing::Message()
                     << std::hex << test.m_buttons << std::dec << " stick " << test.m_x << ", " << test.m_y
                     << (test.m_nunchuk ? " with" : " without") << " the Nunchuk");
        EXPECT_EQ(mapped.m_buttons, test.m_remote);
        EXPECT_FLOAT_EQ(mapped.m_stickX, test.m_stickX);
        EXPECT_FLOAT_EQ(mapped.m_stickY, test.m_stickY);
    }
}

// SDL's virtual game controllers, plugged in and out while the window's pump hands their events on.
class PadControllers : public Pad
{
protected:
    // The base set-up goes first, because it resets the remotes that attaching the window then
    // connects. The first pump handles controller events already waiting, and the records are
    // cleared after it so that tests see only their own callbacks. After a skip gtest still runs
    // TearDown, which copes with an empty list.
    void SetUp() override
    {
        Pad::SetUp();
        HostPadSdlAttach(640, 480);
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            GTEST_SKIP() << "SDL's game controllers cannot be started: " << SDL_GetError();
        Pump();
        g_callbacks.clear();
    }
    // Unplugs what the test left plugged in, then detaches the window before the base resets the
    // remotes. Detach is used and not Unplug, which would erase from m_plugged during the loop
    // over it.
    void TearDown() override
    {
        for (SDL_JoystickID instance : m_plugged)
            Detach(instance);
        HostPadSdlDetach();
        Pad::TearDown();
    }

    // A virtual controller plugged in; its joystick instance (device indexes move as others go).
    SDL_JoystickID Plug()
    {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // The full counts give the virtual device every axis and button of SDL's controller enums,
        // so tests can use those values directly as indexes.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        m_plugged.push_back(instance);
        // Pumped here so that the host has handled the arrival, and connected a remote if one is
        // free, before the caller goes on.
        Pump();
        return instance;
    }
    // Looks the device up by its instance each time, as a stored index could by now belong to
    // another one. An instance that is already gone matches nothing.
    static void Detach(SDL_JoystickID instance)
    {
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == instance)
                SDL_JoystickDetachVirtual(index);
    }
    // Takes only an instance from Plug that is still plugged in: erasing the end iterator, which
    // find returns for an unknown one, is undefined.
    void Unplug(SDL_JoystickID instance)
    {
        Detach(instance);
        m_plugged.erase(std::find(m_plugged.begin(), m_plugged.end(), instance));
        Pump();
    }
    // Sets a button of the virtual controller and hands the events on.
    static void Button(SDL_Joystick* joystick, SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
        // SDL turns the new virtual state into an event when it next updates, so without the pump
        // the host would not see the change.
        Pump();
    }
    static void Pump()
    {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HostPadHandleSdlEvent(event);
    }
    // Searches all records since the last clear, in any order; clear g_callbacks first when an
    // earlier connection of the same channel could match.
    static bool Connected(int chan, int32_t reason)
    {
        return std::any_of(g_callbacks.begin(), g_callbacks.end(),
                           [&](const CALLBACKRECORD& record) {
                               return record.m_chan == chan && !record.m_extension &&
                                      record.m_value == reason;
                           });
    }

    std::vector<SDL_JoystickID> m_plugged;
};

TEST_F(PadControllers, PluggedControllersTakeRemotesTwoToFourAndUnpluggingDisconnectsTheirRemote)
{
    // Remote 1 stays with the mouse, so the three controllers take channels 1, 2 and 3 in the
    // order they are plugged in.
    const SDL_JoystickID first = Plug();
    EXPECT_TRUE(Connected(1, WPAD_ERR_NONE)) << "the first controller connects remote 2";
    const SDL_JoystickID second = Plug();
    const SDL_JoystickID third = Plug();
    EXPECT_TRUE(HostPadIsConnected(2) && HostPadIsConnected(3));
    g_callbacks.clear();
    Plug();
    EXPECT_TRUE(g_callbacks.empty()) << "a fourth controller drives no remote";

    Unplug(second);
    EXPECT_TRUE(Connected(2, WPAD_ERR_NO_CONTROLLER));
    // The fourth controller is still plugged in but is not moved to the freed remote; only the
    // next one to arrive takes it.
    EXPECT_FALSE(HostPadIsConnected(2));
    EXPECT_TRUE(HostPadIsConnected(1) && HostPadIsConnected(3));
    g_callbacks.clear();
    Plug();
    EXPECT_TRUE(Connected(2, WPAD_ERR_NONE)) << "a controller plugged in again takes the free remote 3";
    Unplug(first);
    Unplug(third);
    EXPECT_FALSE(HostPadIsConnected(1) || HostPadIsConnected(3));
    EXPECT_TRUE(HostPadIsConnected(0)) << "remote 1 is the mouse's";
}

TEST_F(PadControllers, AControllersButtonsAndStickDriveItsRemoteAndTheNunchukWhenPluggedIn)
{
    // SDL finds a joystick by instance only once it is opened, so a null here means the host did
    // not open the new controller.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(Plug());
    ASSERT_NE(joystick, nullptr);
    ASSERT_TRUE(HostPadIsConnected(1));
    // Needed for the later reads, as the starting format carries no Nunchuk data.
    WPADSetDataFormat(1, WPAD_FMT_FS_BTN_ACC_DPD);
    Button(joystick, SDL_CONTROLLER_BUTTON_A, true);
    Button(joystick, SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(Read(1).hold, WPAD_BUTTON_A | WPAD_BUTTON_PLUS);
    Button(joystick, SDL_CONTROLLER_BUTTON_START, false);
    KPADStatus status = Read(1);
    EXPECT_EQ(status.hold, WPAD_BUTTON_A);
    EXPECT_EQ(status.release, WPAD_BUTTON_PLUS);
    // Well past the half-way limit, so the stick counts as the pad's left. It is not moved back,
    // and the same value is read as a Nunchuk stick further down.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    Pump();
    EXPECT_EQ(Read(1).hold, WPAD_BUTTON_A | WPAD_BUTTON_LEFT) << "the stick holds the pad without a Nunchuk";

    // A click of the left stick plugs the Nunchuk in: the stick is its stick, the shoulders Z and C.
    g_callbacks.clear();
    Button(joystick, SDL_CONTROLLER_BUTTON_LEFTSTICK, true);
    Button(joystick, SDL_CONTROLLER_BUTTON_LEFTSTICK, false);
    // Stops the test before back() is called on an empty vector, which is undefined.
    ASSERT_FALSE(g_callbacks.empty());
    EXPECT_TRUE(g_callbacks.back().m_extension);
    EXPECT_EQ(g_callbacks.back().m_value, WPAD_DEV_NUNCHUK);
    Button(joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    Pump();
    status = Read(1);
    // Left is gone from hold although the stick has not moved sideways: it now reports about
    // -0.916 as an analogue value. SDL's downward 16384 becomes about -0.5 with y up.
    EXPECT_EQ(status.hold, WPAD_BUTTON_A | WPAD_BUTTON_Z);
    EXPECT_EQ(status.devType, static_cast<uint32_t>(WPAD_DEV_NUNCHUK));
    EXPECT_FLOAT_EQ(status.nunchuk.stick.x, -30000.0f / 32767.0f);
    EXPECT_FLOAT_EQ(status.nunchuk.stick.y, -16384.0f / 32767.0f);

    // The right stick's click shakes the remote.
    Button(joystick, SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    EXPECT_FLOAT_EQ(Read(1).acc.x, HOSTPAD_SHAKE_ACC);
}

TEST(OSAlarm, PeriodicAlarmFollowsTheVirtualClock)
{
    HostClockSetVirtual(true);
    // Atomic because the alarm's function may count on another thread while the test reads, and
    // static because the lambda captures nothing.
    static std::atomic<int> s_fired{0};
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSTime period = OSMillisecondsToTicks(10);
    OSSetPeriodicAlarm(&alarm, OSGetTime() + period, period, [](OSAlarm*, OSContext*) { ++s_fired; });
    // Real time passes here while virtual time does not, which gives an alarm tied to the wrong
    // clock the chance to fire.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_fired, 0) << "the virtual clock stands still";
    // One jump makes three calls due, at 10, 20 and 30 ms; they must all be made up, not merged
    // into one.
    HostClockAdvance(period * 3);
    // The calls arrive in real time, so this waits in 1 ms steps and gives up after 2,000 of them
    // instead of hanging.
    for (int wait = 0; wait < 2000 && s_fired < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The alarm is a local variable and has to be cancelled before it goes out of scope.
    OSCancelAlarm(&alarm);
    EXPECT_EQ(s_fired, 3) << "one call for each period passed";
    HostClockAdvance(period * 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_fired, 3) << "cancelled";
    // The clock mode is shared by the whole process, so later tests need the real clock back.
    HostClockSetVirtual(false);
}

TEST(AXRemote, SamplesComeAt6000ASecondAndAreConsumed)
{
    HostClockSetVirtual(true);
    // Drops whatever earlier running left in the buffer. With the virtual clock standing still
    // nothing new comes in, so the count starts at exactly 0.
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    EXPECT_EQ(AXRmtGetSamplesLeft(), 0u);
    HostClockAdvance(OS_TIMER_CLOCK / 150); // 1/150 s
    // 6,000 samples a second for 1/150 s make 40.
    EXPECT_EQ(AXRmtGetSamplesLeft(), 40u);
    int16_t samples[40];
    EXPECT_EQ(AXRmtGetSamples(1, samples, 40), 40u);
    // Copying samples out does not consume them: all 40 are still there to be skipped, and only
    // this call empties the buffer.
    EXPECT_EQ(AXRmtAdvancePtr(40), 40u);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 0u);
    // A whole second brings 6,000 samples, more than the buffer holds, so the count stops at its
    // size.
    HostClockAdvance(OS_TIMER_CLOCK);
    EXPECT_EQ(AXRmtGetSamplesLeft(), AX_RMT_BUFFER_SAMPLES) << "a full buffer loses the oldest";
    HostClockSetVirtual(false);
}
