// Input over the host remotes: button masks and their frames, axes, the pad and mouse devices, listeners by
// priority, commands, the pointer, extensions, battery, rumble and the speaker tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "host/HostClock.h"
#include "host/HostLog.h"
#include "pad/PadHost.h"
#include "render/Renderer.h"

namespace
{
// Drives the global g_input with simulated remotes and checks what it reports: pad state, device
// values, listener calls and logged errors. The fixture sets up a virtual clock, a kernel and an
// input for each test. Tests change the host pad first and then call Frame, because the input
// picks up remote state in its step. The listener classes record what the dispatch hands them, and
// their return value decides whether an event counts as used.
constexpr float FRAME = 1.0f / 60.0f;

// Shared by the whole test program, so SetUp empties it; tests check both the number of entries
// and their text.
std::vector<std::string> g_errors;

void CaptureErrors(HostLogLevel level, const char* message)
{
    if (level >= HOSTLOG_ERROR)
        g_errors.push_back(message);
}

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_errors.clear();
        HostLogSetSink(CaptureErrors);
        HostPadResetAll();
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_kernel = new KERNEL();
        g_input = INPUTCreator();
        g_input->Init();
        Frame();
        // Messages logged during start-up are dropped here, so a test can demand an exact count of
        // its own errors.
        g_errors.clear();
    }
    void TearDown() override
    {
        // The input goes before the kernel, the reverse of their creation.
        delete g_input;
        g_input = nullptr;
        delete g_kernel;
        g_kernel = nullptr;
        HostPadResetAll();
        HostClockSetVirtual(false);
        HostLogSetSink(nullptr);
    }
    // One frame of the kernel: the clocks move on, input steps, the frame ends.
    static void Frame(float seconds = FRAME)
    {
        // Writes the clock fields directly instead of calling KERNEL::Step, whose default clamp
        // holds the raw step to 0.05 s. That lets Frame(30.0f) move the battery timer by a full 30
        // s.
        g_kernel->m_rawDt = seconds;
        g_kernel->m_realTime += seconds;
        g_input->Step();
        g_input->PostStep();
    }
    static void ConnectPad(int chan, HOSTPADEXTENSION extension = HOSTPAD_EXT_NONE)
    {
        // The connection takes effect in the next input step, so the pad is active only after the
        // Frame that follows.
        HostPadConnect(chan, extension);
        Frame();
    }
};

// Records the events it hears and answers with a fixed result.
class JOYLISTENER : public INPUTJOYSTICKNOTIFY
{
public:
    // Construction alone registers the listener at a default priority; StartJoystickNotify is
    // called only to change it.
    explicit JOYLISTENER(bool uses = false) : m_uses(uses) {}
    bool OnJoystickChanged(JOYNOTIFICATIONINFO info) override { return Hear('c', info); }
    bool OnJoystickButtonDown(JOYNOTIFICATIONINFO info) override { return Hear('d', info); }
    bool OnJoystickButtonUp(JOYNOTIFICATIONINFO info) override { return Hear('u', info); }
    bool OnJoystickPointerMove(JOYNOTIFICATIONINFO info) override { return Hear('p', info); }

    bool Hear(char kind, JOYNOTIFICATIONINFO info)
    {
        // One letter per event, in order of arrival, so a single string comparison checks kind,
        // order and count.
        m_kinds += kind;
        m_events.push_back(info);
        // True marks the event as used, which can keep it from listeners of lower priority.
        return m_uses;
    }

    bool m_uses;
    std::string m_kinds;
    std::vector<JOYNOTIFICATIONINFO> m_events;
};

class MOUSELISTENER : public INPUTMOUSENOTIFY
{
public:
    explicit MOUSELISTENER(bool uses = false) : m_uses(uses) {}
    bool OnMouseMove(MOUSENOTIFICATIONINFO info) override
    {
        ++m_moves;
        m_last = info;
        return m_uses;
    }
    bool OnMouseLeftDown(MOUSENOTIFICATIONINFO info) override
    {
        ++m_downs;
        m_last = info;
        return m_uses;
    }

    bool m_uses;
    int m_moves = 0;
    int m_downs = 0;
    // Overwritten by moves and left-downs alike, so it describes whichever came last.
    MOUSENOTIFICATIONINFO m_last;
};

// A button-down pad event with a value, sent through the dispatch.
void SendPadButton()
{
    JOYNOTIFICATIONINFO info;
    // Index 5 and bit 0x0800 belong together, as in the button table of
    // EachButtonStoresItsRemoteBit.
    info.m_index = 5;
    info.m_value = 0x0800;
    g_input->SendJoyNotification(JOYNOTIFICATION_BUTTONDOWN, info);
}
} // namespace

TEST_F(InputTest, EachButtonStoresItsRemoteBit)
{
    struct CASE
    {
        uint32_t m_bit;
        unsigned m_button;
    };
    const CASE cases[] = {{0x0010, 0}, {0x1000, 1}, {0x0200, 3},  {0x0100, 4},  {0x0800, 5},  {0x0400, 6},
                          {0x2000, 7}, {0x4000, 8}, {0x0008, 15}, {0x0004, 16}, {0x0001, 17}, {0x0002, 18}};
    ConnectPad(0);
    for (const CASE& entry : cases)
    {
        HostPadPress(0, entry.m_bit);
        Frame();
        const JOYSTICKINFO* joy = g_input->GetJoy(0);
        ASSERT_NE(joy, nullptr);
        // Checks the whole array, not just the expected slot, so a bit stored twice is caught. The
        // slot holds the bit itself: 0x0800 gives m_buttons[5] == 0x0800, not 1.
        for (unsigned button = 0; button < JOYSTICKINFO::BUTTONS; ++button)
            EXPECT_EQ(joy->m_buttons[button], button == entry.m_button ? entry.m_bit : 0u)
                << "bit " << entry.m_bit << " button " << button;
        // Without the release, this bit would still fill its slot when the next entry expects zero
        // there.
        HostPadRelease(0, entry.m_bit);
        Frame();
    }
}

TEST_F(InputTest, PressPressedAndHitEachHaveTheirFrames)
{
    ConnectPad(1);
    HostPadPress(1, 0x0800);
    Frame();
    // Press is true in the frame the button goes down, Pressed for as long as it is held, and Hit
    // in the frame it is let go.
    EXPECT_TRUE(g_input->GetJoyButtonPress(1, JOYBUTTON_A));
    EXPECT_TRUE(g_input->GetJoyButtonPressed(1, JOYBUTTON_A));
    EXPECT_FALSE(g_input->GetJoyButtonHit(1, JOYBUTTON_A));
    Frame();
    EXPECT_FALSE(g_input->GetJoyButtonPress(1, JOYBUTTON_A));
    EXPECT_TRUE(g_input->GetJoyButtonPressed(1, JOYBUTTON_A));
    HostPadRelease(1, 0x0800);
    Frame();
    EXPECT_TRUE(g_input->GetJoyButtonHit(1, JOYBUTTON_A));
    EXPECT_FALSE(g_input->GetJoyButtonPressed(1, JOYBUTTON_A));
    Frame();
    EXPECT_FALSE(g_input->GetJoyButtonHit(1, JOYBUTTON_A));

    EXPECT_FALSE(g_input->GetJoyButtonPressed(1, 21)) << "button index out of range";
    EXPECT_FALSE(g_input->GetJoyButtonPressed(2, JOYBUTTON_A)) << "pad not connected";
    // Pad ids end at 3, so 7 is out of range and must read false just like an unconnected pad.
    EXPECT_FALSE(g_input->GetJoyButtonPressed(7, JOYBUTTON_A));
}

TEST_F(InputTest, HomeReadsDownOnlyInItsFirstFrame)
{
    ConnectPad(0);
    HostPadPress(0, 0x8000);
    Frame();
    EXPECT_EQ(g_input->GetJoy(0)->m_buttons[JOYBUTTON_HOME], 0x8000u);
    EXPECT_TRUE(g_input->GetJoyButtonPress(0, JOYBUTTON_HOME));
    // Clears the stored press at once, so code that asks later in the same frame no longer sees
    // it.
    g_input->RemoveHomePressAll();
    EXPECT_FALSE(g_input->GetJoyButtonPressed(0, JOYBUTTON_HOME)) << "cleared within the frame";
    Frame(); // still held
    // Other buttons keep their bit while held; Home loses it from the second frame on, even though
    // the remote still reports it.
    EXPECT_EQ(g_input->GetJoy(0)->m_buttons[JOYBUTTON_HOME], 0u);
    Frame();
    EXPECT_FALSE(g_input->GetJoyButtonPress(0, JOYBUTTON_HOME));
}

TEST_F(InputTest, AButtonTappedBetweenTwoReadsStillCounts)
{
    ConnectPad(0);
    // Both changes happen before any read, so no read finds the button held. The press must still
    // be reported in the next frame, and the release in the one after it.
    HostPadPress(0, 0x0400);
    HostPadRelease(0, 0x0400);
    Frame();
    EXPECT_TRUE(g_input->GetJoyButtonPress(0, JOYBUTTON_B));
    Frame();
    EXPECT_TRUE(g_input->GetJoyButtonHit(0, JOYBUTTON_B));
}

TEST_F(InputTest, AxesNormalise)
{
    struct CASE
    {
        unsigned m_axis;
        float m_stickY; // drives axis 3 (= -100 y)
        int32_t m_expected;
    };
    // axis 3 raw = -(y * 100); normalized = raw * -320 * 1.1, clamped to 32000.
    const CASE cases[] = {
        {3, -1.0f, -32000}, {3, -0.5f, -17600}, {3, 0.5f, 17600}, {3, -0.91f, -32000}, {3, 0.0f, 0}};
    // With this flag off, axes 0 to 3 of a Nunchuk pad read 0. Tests that depend on it set it
    // themselves.
    INPUT::g_nunchuckEnabled = true;
    ConnectPad(0, HOSTPAD_EXT_NUNCHUK);
    for (const CASE& entry : cases)
    {
        HostPadSetStick(0, 0, 0.5f, entry.m_stickY);
        Frame();
        EXPECT_EQ(g_input->GetJoyAxis(0, 2), 50);
        // A stick x of 0.5 is stored as 50, and 50 * 320 * 1.1 = 17600.
        EXPECT_EQ(g_input->GetJoyAxisNormalized(0, 2), 17600) << "axis 2 is not negated";
        // Axis 3 changes sign twice, so the result follows y: -0.5 is stored as 50 and gives
        // -17600. At -0.91 the product is -32032, just past the limit, so it is clamped to -32000.
        EXPECT_EQ(g_input->GetJoyAxisNormalized(0, entry.m_axis), entry.m_expected) << "y " << entry.m_stickY;
    }
    EXPECT_EQ(g_input->GetJoyAxisNormalized(3, 2), 0) << "unusable pad";
    EXPECT_EQ(g_input->GetJoyAxis(0, 10), 0);
}

TEST_F(InputTest, PadDeviceSplitsAxesIntoHalvesAndCopiesButtons)
{
    INPUT::g_nunchuckEnabled = true;
    ConnectPad(0, HOSTPAD_EXT_NUNCHUK);
    HostPadSetStick(0, 0, -0.5f, 0.0f); // axis 2 raw -50 -> normalized -17600
    HostPadPress(0, 0x0800 | 0x0010 | 0x0008);
    Frame();
    // Held by reference, so the checks after the second Frame see the refreshed values.
    const INPUTDEVICE& pad = g_input->GetDevice(INPUTDEVICE_GAMEPAD0);
    // A half-axis control holds a magnitude: -17600 appears as 17600 here, and control 3 stays 0.
    EXPECT_EQ(pad.m_value[2], 17600) << "negative part of axis 2";
    EXPECT_EQ(pad.m_value[3], 0);
    EXPECT_EQ(pad.m_value[14], 1) << "A as a flag";
    EXPECT_EQ(pad.m_value[22], 0x0010) << "plus as its raw value";
    EXPECT_EQ(pad.m_value[24], 0x0008) << "cross up raw";
    EXPECT_EQ(pad.m_controlType[0], INPUTDEVICE::TYPE_HALF_AXIS);
    EXPECT_EQ(pad.m_controlParameter[7], 800);
    EXPECT_EQ(pad.m_controlType[10], INPUTDEVICE::TYPE_NONE);
    EXPECT_EQ(pad.m_controlType[25], INPUTDEVICE::TYPE_NONE);
    HostPadRelease(0, 0x0800);
    Frame();
    // The previous value is the one from the frame before, so the release shows as 1 followed by
    // 0.
    EXPECT_EQ(pad.m_previousValue[14], 1);
    EXPECT_EQ(pad.m_value[14], 0);
}

TEST_F(InputTest, MouseDeviceReadsOnlyInsideTheKeyTable)
{
    // The key tables are filled by hand; Frame then copies the held keys into the mouse device.
    g_input->m_keyHeld[0x41] = 1;
    g_input->m_keyHeld[254] = 0xFF;
    // A marker: if the device read key 255 out of the held table, it would pick up this 7 instead
    // of the 0 expected below.
    g_input->m_keyDown[0] = 7; // the byte just past the held table
    g_input->m_keyDown[0x50] = 1;
    Frame();
    const INPUTDEVICE& mouse = g_input->GetDevice(INPUTDEVICE_MOUSE);
    EXPECT_EQ(mouse.m_value[0x41], 1);
    EXPECT_EQ(mouse.m_value[254], -1) << "a signed byte";
    EXPECT_EQ(mouse.m_value[255], 0) << "no key 255: nothing past the table";
    EXPECT_EQ(mouse.m_controlType[5], INPUTDEVICE::TYPE_MOUSE);
    EXPECT_EQ(mouse.m_controlType[200], INPUTDEVICE::TYPE_DIGITAL);
    EXPECT_TRUE(mouse.m_built);
    EXPECT_TRUE(g_input->KeyPressed(0x41));
    EXPECT_FALSE(g_input->KeyPressed(255));
    EXPECT_EQ(g_input->m_keyDown[0x50], 0) << "PostStep clears the went-down keys";
}

TEST_F(InputTest, ListenersHearByPriority)
{
    JOYLISTENER high(true);
    high.StartJoystickNotify(5);
    // Priority -1 is outside the ordinary ranking: it hears the event even when a higher listener
    // has used it.
    JOYLISTENER everyPass;
    everyPass.StartJoystickNotify(-1);
    JOYLISTENER ordinary;
    Frame(); // a listener registered this frame hears nothing until the next
    SendPadButton();
    EXPECT_EQ(high.m_kinds, "d");
    EXPECT_EQ(everyPass.m_kinds, "d");
    EXPECT_EQ(ordinary.m_kinds, "") << "a priority-5 listener used the event";
    EXPECT_EQ(g_input->m_lastJoyNotification.m_value, 0x0800);

    // Now nobody uses the event, so it goes on down to the default priority.
    high.m_uses = false;
    SendPadButton();
    EXPECT_EQ(everyPass.m_kinds, "dd") << "a -1 listener hears each event once";
    EXPECT_EQ(ordinary.m_kinds, "d");

    // Unlike for mouse events, a true answer from a -1 listener counts here: ordinary stays at one
    // event.
    everyPass.m_uses = true;
    SendPadButton();
    EXPECT_EQ(ordinary.m_kinds, "d") << "a -1 listener that uses a pad event stops the lower passes";
}

TEST_F(InputTest, MinusOneListenerDoesNotStopAMouseEvent)
{
    MOUSELISTENER router(true);
    router.StartMouseNotify(-1);
    MOUSELISTENER ordinary;
    Frame();
    const int width = RENDERER::m_screenDisplayWidth;
    const int height = RENDERER::m_screenDisplayHeight;
    // Takes pixels, while listeners get fractions of the display size. The exact 0.5 and 0.25
    // below need a width divisible by 2 and a height divisible by 4.
    g_input->SetMousePosition(width / 2, height / 4);
    EXPECT_EQ(router.m_moves, 1);
    EXPECT_EQ(ordinary.m_moves, 1);
    EXPECT_FLOAT_EQ(ordinary.m_last.m_x, 0.5f);
    EXPECT_FLOAT_EQ(ordinary.m_last.m_y, 0.25f);
    EXPECT_FLOAT_EQ(g_input->m_mouse.m_x, 0.5f);

    // Event 6 arrives as a left-button press. It also moves the pointer, so the old position, 0.5,
    // becomes the previous one.
    g_input->OnMouseEvent(6, width / 10, height / 10);
    EXPECT_EQ(ordinary.m_downs, 1);
    EXPECT_EQ(ordinary.m_last.m_buttons, 1u);
    EXPECT_FLOAT_EQ(ordinary.m_last.m_previousX, 0.5f);
    // The integer division drops the remainder: a width of 608 would give 60 / 608, about 0.0987,
    // not 0.1.
    EXPECT_FLOAT_EQ(ordinary.m_last.m_x, static_cast<float>(width / 10) / static_cast<float>(width))
        << "a tenth of the width in whole pixels";
    // Takes fractions rather than pixels, and leaves the button state alone.
    g_input->SetMousePos(VECTOR2(0.75f, 0.5f));
    EXPECT_FLOAT_EQ(g_input->m_mouse.m_x, 0.75f);
    EXPECT_EQ(g_input->m_mouse.m_buttons, 1u) << "the left button stays down";
}

TEST_F(InputTest, ExclusiveListenersAloneHear)
{
    JOYLISTENER high;
    high.StartJoystickNotify(3);
    JOYLISTENER exclusive;
    // Priority -2 shuts out all the others while it is registered, even though this listener
    // answers false and so never uses the event.
    exclusive.StartJoystickNotify(-2);
    JOYLISTENER everyPass;
    everyPass.StartJoystickNotify(-1);
    Frame();
    SendPadButton();
    EXPECT_EQ(exclusive.m_kinds, "d") << "heard once over all passes";
    EXPECT_EQ(high.m_kinds, "");
    EXPECT_EQ(everyPass.m_kinds, "");
    // Stopping works at once, with no Frame in between, whereas a new registration has to wait for
    // the next frame.
    exclusive.StopJoystickNotify();
    SendPadButton();
    EXPECT_EQ(high.m_kinds, "d");
    EXPECT_EQ(exclusive.m_kinds, "d");
}

TEST_F(InputTest, RegistryKeepsOneSlotPerListenerAndRefusesThe129th)
{
    std::vector<JOYLISTENER*> listeners;
    // These 127 and the one below fill the 128 slots.
    for (int i = 0; i < 127; ++i)
        listeners.push_back(new JOYLISTENER());
    JOYLISTENER twice;
    twice.StartJoystickNotify(2); // re-registered: still one slot, now at 2
    JOYLISTENER refused;
    // Exactly one error, from the refused listener. Had the second registration asked for another
    // slot, the full table would have logged an error for that as well.
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("MAX JOY NOTIFIERS REACHED!!"), std::string::npos);
    Frame();
    twice.m_uses = true;
    SendPadButton();
    EXPECT_EQ(twice.m_kinds, "d");
    EXPECT_EQ(refused.m_kinds, "") << "no slot";
    EXPECT_EQ(listeners[0]->m_kinds, "") << "priority 2 used the event first";

    // Destroying a listener gives its slot back. The pointer is nulled so that the clean-up loop
    // does not delete it twice.
    delete listeners[10];
    listeners[10] = nullptr;
    JOYLISTENER late; // takes the freed slot
    EXPECT_EQ(g_errors.size(), 1u);
    for (JOYLISTENER* listener : listeners)
        delete listener;
}

TEST_F(InputTest, CommandSlots)
{
    EXPECT_TRUE(g_input->AddCommand(24, "input/pause", 1));
    EXPECT_FALSE(g_input->AddCommand(24, "input/other", 1));
    ASSERT_FALSE(g_errors.empty());
    // The message names the command that already holds the id.
    EXPECT_NE(g_errors.back().find("already taken by input/pause"), std::string::npos);
    EXPECT_FALSE(g_input->AddCommand(64, "input/far", 1));
    EXPECT_EQ(g_errors.back(), "INPUT::AddCommand - Invalid CommandId");
    EXPECT_TRUE(g_input->AddCommand(3, "input/free", 0)) << "type 0 leaves the id free";
    EXPECT_TRUE(g_input->AddCommand(3, "input/taken", 3));

    EXPECT_TRUE(g_input->SetDefaultCommandForDeviceControl(24, INPUTDEVICE_MOUSE, 0x50));
    EXPECT_EQ(g_input->GetCommand(24).m_defaultControl[INPUTDEVICE_MOUSE], 0x50u);
    // Defaults are kept per device: setting the mouse control leaves the gamepad's unset.
    EXPECT_EQ(g_input->GetCommand(24).m_defaultControl[INPUTDEVICE_GAMEPAD0], INPUTCOMMAND::NO_CONTROL);
    EXPECT_FALSE(g_input->SetDefaultCommandForDeviceControl(5, INPUTDEVICE_GAMEPAD0, 1)) << "a free command";
    EXPECT_FALSE(g_input->SetDefaultCommandForDeviceControl(64, INPUTDEVICE_GAMEPAD0, 1));
    EXPECT_FALSE(g_input->SetDefaultCommandForDeviceControl(24, static_cast<INPUTDEVICEID>(9), 1))
        << "no device 9: nothing is written past the command's controls";
    EXPECT_NE(g_errors.back().find("Invalid device 9"), std::string::npos);
}

TEST_F(InputTest, PointerInsideAndOutsideTheScreen)
{
    ConnectPad(0);
    // Pointer events need this per-pad switch as well as a connected remote.
    g_input->EnableWiiPointer(0);
    JOYLISTENER listener;
    Frame();

    // HostPadPoint takes screen fractions, while pos runs from -1 to 1: pos = 2 * x - 1. So 1.0
    // stays 1.0 and is accepted, and 1.005 becomes 1.01 and is not.
    HostPadPoint(0, 1.0f, 0.5f); // pos.x = 1.0: the right edge, accepted
    Frame();
    ASSERT_EQ(listener.m_kinds, "p");
    EXPECT_FLOAT_EQ(listener.m_events[0].m_pointerX, 1.0f);
    EXPECT_FLOAT_EQ(listener.m_events[0].m_pointerY, 0.5f);

    HostPadPoint(0, 1.005f, 0.5f); // pos.x = 1.01
    Frame();
    ASSERT_EQ(listener.m_kinds, "pp");
    EXPECT_FLOAT_EQ(listener.m_events[1].m_pointerX, -0.5f);
    // Y was still in range, yet both coordinates turn to -0.5 once either one leaves the screen.
    EXPECT_FLOAT_EQ(listener.m_events[1].m_pointerY, -0.5f);
    Frame();
    EXPECT_EQ(listener.m_kinds, "pp") << "no move, no event";

    g_input->DisableWiiPointer(0); // validity 0: the pointer stays
    HostPadPoint(0, 0.25f, 0.25f);
    Frame();
    EXPECT_EQ(listener.m_kinds, "pp");
    EXPECT_FALSE(g_input->IsWiiPointerOn(0));
}

TEST_F(InputTest, ExtensionsSetTheDataFormatAndFeedTheirAxes)
{
    INPUT::g_nunchuckEnabled = false;
    ConnectPad(0, HOSTPAD_EXT_NUNCHUK);
    // The format follows the extension even while the sticks are switched off.
    EXPECT_EQ(WPADGetDataFormat(0), 5u);
    HostPadSetStick(0, 0, 0.5f, 0.5f);
    HostPadSetNunchukAcceleration(0, 0.25f, 0.5f, -1.0f);
    HostPadSetAcceleration(0, 1.0f, 2.0f, 3.0f);
    Frame();
    for (unsigned axis = 0; axis < 4; ++axis)
        EXPECT_EQ(g_input->GetJoyAxis(0, axis), 0) << "sticks off: axis " << axis;
    // Accelerations are scaled by 100 with the second component negated: the remote's (1, 2, 3)
    // fills axes 4 to 6 and the Nunchuk's (0.25, 0.5, -1) fills axes 7 to 9.
    const int32_t expected[] = {100, -200, 300, 25, -50, -100};
    for (unsigned axis = 4; axis < 10; ++axis)
        EXPECT_EQ(g_input->GetJoyAxis(0, axis), expected[axis - 4]) << "axis " << axis;

    INPUT::g_nunchuckEnabled = true;
    Frame();
    EXPECT_EQ(g_input->GetJoyAxis(0, 2), 50);
    EXPECT_EQ(g_input->GetJoyAxis(0, 3), -50);

    INPUT::g_classicControllerEnabled = true;
    HostPadSetExtension(0, HOSTPAD_EXT_CLASSIC);
    EXPECT_EQ(WPADGetDataFormat(0), 8u);
    HostPadSetStick(0, 0, -0.25f, 0.0f);
    // The second stick feeds axes 0 and 1, the first one axes 2 and 3; y is negated, so -0.5 reads
    // as 50.
    HostPadSetStick(0, 1, 0.75f, -0.5f);
    // Would put 200 on axis 7 if it were read; the old 25 has to stay.
    HostPadSetNunchukAcceleration(0, 2.0f, 2.0f, 2.0f);
    Frame();
    EXPECT_EQ(g_input->GetJoyAxis(0, 2), -25);
    EXPECT_EQ(g_input->GetJoyAxis(0, 0), 75);
    EXPECT_EQ(g_input->GetJoyAxis(0, 1), 50);
    EXPECT_EQ(g_input->GetJoyAxis(0, 7), 25) << "format 8 leaves the Nunchuk's acceleration";
    // Switched off again so that later tests do not inherit it.
    INPUT::g_classicControllerEnabled = false;

    HostPadSetExtension(0, HOSTPAD_EXT_NONE);
    EXPECT_EQ(WPADGetDataFormat(0), 2u);
}

TEST_F(InputTest, ShakeReachesTheAccelerationAxes)
{
    ConnectPad(0);
    HostPadShake(0, 2);
    Frame();
    EXPECT_EQ(g_input->GetJoyAxis(0, 4), 340);
    EXPECT_EQ(g_input->GetJoyAxis(0, 5), -340);
    // Moves the shake to its second swing, which has the opposite sign.
    HostPadOnRetrace(1);
    Frame();
    EXPECT_EQ(g_input->GetJoyAxis(0, 4), -340);
    HostPadOnRetrace(2);
    Frame();
    EXPECT_EQ(g_input->GetJoyAxis(0, 4), 0) << "at rest";
    // The second component is -1 at rest, and negating it gives 100.
    EXPECT_EQ(g_input->GetJoyAxis(0, 5), 100);
}

TEST_F(InputTest, BatteryLevels)
{
    // Level 5 stands for no reading: an unconnected pad and the invalid pad 4 both return it.
    EXPECT_EQ(g_input->GetBatteryLevel(0), 5) << "not connected";
    HostPadSetBattery(0, 2);
    ConnectPad(0);
    EXPECT_EQ(g_input->GetBatteryLevel(0), 0) << "no info request since the remote connected";
    Frame(30.0f);
    EXPECT_EQ(g_input->GetBatteryLevel(0), 2);
    HostPadSetBattery(0, 1);
    // 29 s after the last request is too early; the extra second below completes the 30.
    Frame(29.0f);
    EXPECT_EQ(g_input->GetBatteryLevel(0), 2) << "the next request comes 30 s later";
    Frame(1.0f);
    EXPECT_EQ(g_input->GetBatteryLevel(0), 1);
    EXPECT_EQ(g_input->GetBatteryLevel(4), 5);
}

TEST_F(InputTest, Rumble)
{
    g_input->PLATFORMSetVibration(0, 0, 1);
    EXPECT_FALSE(HostPadMotorOn(0)) << "not connected";
    ConnectPad(0);
    g_input->PLATFORMSetVibration(0, 0, 1);
    EXPECT_TRUE(HostPadMotorOn(0));
    Frame();
    EXPECT_TRUE(HostPadMotorOn(0)) << "re-applied at the read";
    g_input->PLATFORMSetVibration(0, 0, 0);
    EXPECT_FALSE(HostPadMotorOn(0));
    g_input->PLATFORMSetVibration(0, 500, 0);
    g_input->PLATFORMResetVibration();
    EXPECT_FALSE(HostPadMotorOn(0));
    // The read re-applies the stored rumble, so a reset that only stopped the motor would let it
    // start again here.
    Frame();
    EXPECT_FALSE(HostPadMotorOn(0));
}

TEST_F(InputTest, ReconnectingClearsThePad)
{
    ConnectPad(0);
    HostPadPress(0, 0x0800);
    HostPadShake(0, 10);
    Frame();
    // Without a nonzero axis beforehand, the zero checks below would prove nothing.
    ASSERT_NE(g_input->GetJoyAxis(0, 4), 0);
    HostPadDisconnect(0);
    HostPadConnect(0, HOSTPAD_EXT_NONE);
    EXPECT_TRUE(g_input->IsJoyActive(0)) << "applied at the next step";
    g_kernel->m_rawDt = 0.0f;
    // Called alone instead of through Frame, whose fresh read would already have put the resting
    // 100 on axis 5 and hidden the cleared state.
    g_input->StepWiiInput(); // the connect callbacks' activations only
    const JOYSTICKINFO* joy = g_input->GetJoy(0);
    ASSERT_NE(joy, nullptr);
    for (unsigned button = 0; button < JOYSTICKINFO::BUTTONS; ++button)
        EXPECT_EQ(joy->m_buttons[button], 0u);
    for (unsigned axis = 0; axis < JOYSTICKINFO::AXES; ++axis)
        EXPECT_EQ(joy->m_axes[axis], 0);
    Frame();
    // The shake and the held A button did not survive the disconnect, so the pad reads as at rest.
    EXPECT_EQ(g_input->GetJoyAxis(0, 5), 100) << "fresh values from the next read";
    EXPECT_FALSE(g_input->GetJoyButtonPressed(0, JOYBUTTON_A));

    g_input->DisconnectWiimote(0);
    Frame();
    EXPECT_FALSE(g_input->IsJoyActive(0));
}

TEST_F(InputTest, ARemoteConnectedBeforeInputStartsIsActivated)
{
    delete g_input;
    HostPadConnect(3, HOSTPAD_EXT_NUNCHUK); // nobody listens yet
    // TearDown deletes this second input in place of the one deleted above.
    g_input = INPUTCreator();
    g_input->Init();
    // Already true before any Frame, so the callback runs during Init; the activation itself waits
    // for the step.
    EXPECT_EQ(WPADGetDataFormat(3), 5u) << "the extension callback ran";
    Frame();
    EXPECT_TRUE(g_input->IsJoyActive(3));
}

TEST_F(InputTest, ActivatingAnUnknownPadIsRefused)
{
    g_input->ActivateJoy(4, true);
    // Pad ids run from 0 to 3, so 4 is the first one refused.
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "INPUT::ActivateJoy - Invalid joy ID");
    g_input->SetMaxJoySticks(0);
    EXPECT_EQ(g_input->GetJoyCount(), 0);
    EXPECT_FALSE(g_input->IsJoyActive(0));
}
