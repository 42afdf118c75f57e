// The remote layer of INPUT: the remote libraries set up, four remotes read into the pads each frame with
// their events, rumble, battery levels, the pointer camera and the 150 Hz remote-speaker stream.
#include <cstring>

#include "app/Input.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "render/Renderer.h"

// Both switches only gate the stick axes in ReadButtonsAndAxes; acceleration and the button table
// ignore them.
bool INPUT::g_nunchuckEnabled = true;
bool INPUT::g_classicControllerEnabled = false;
SpeakerInfo INPUT::m_speakerInfo[INPUT::REMOTES];
int16_t INPUT::m_audioBuffer[INPUT::REMOTES][INPUT::SPEAKER_SAMPLES];

namespace
{
// One 150th of a second. At 40 samples a tick, each remote gets 150 * 40 = 6000 samples per
// second.
constexpr OSTime SPEAKER_PERIOD_NS = 6666667;
constexpr float INFO_PERIOD = 30.0f;
constexpr int8_t DPD_VALID = 2;

// A button index and its bit in the remote's button word.
struct BUTTONMASK
{
    unsigned m_button;
    uint32_t m_mask;
};

// HOME is left out because ReadButtonsAndAxes takes it from the trigger bits alone. The indices
// are written to m_buttons unchecked, so each must stay below JOYSTICKINFO::BUTTONS.
constexpr BUTTONMASK HELD_BUTTONS[] = {
    {JOYBUTTON_PLUS, WPAD_BUTTON_PLUS}, {JOYBUTTON_MINUS, WPAD_BUTTON_MINUS},
    {JOYBUTTON_1, WPAD_BUTTON_1},       {JOYBUTTON_2, WPAD_BUTTON_2},
    {JOYBUTTON_A, WPAD_BUTTON_A},       {JOYBUTTON_B, WPAD_BUTTON_B},
    {JOYBUTTON_Z, WPAD_BUTTON_Z},       {JOYBUTTON_C, WPAD_BUTTON_C},
    {JOYBUTTON_UP, WPAD_BUTTON_UP},     {JOYBUTTON_DOWN, WPAD_BUTTON_DOWN},
    {JOYBUTTON_LEFT, WPAD_BUTTON_LEFT}, {JOYBUTTON_RIGHT, WPAD_BUTTON_RIGHT}};

// Keeps two decimals as an integer and truncates toward zero: 0.876 gives 87, -0.876 gives -87,
// and anything smaller than 0.01 gives 0.
int32_t Scaled(float value)
{
    return static_cast<int32_t>(value * 100.0f);
}

bool IsCoreAccelerationFormat(uint32_t format)
{
    return format == 1 || format == 2 || format == 7 || format == 8 || format == 11;
}

bool IsNunchukAccelerationFormat(uint32_t format)
{
    return format == 4 || format == 5;
}
} // namespace

// Blocks are aligned to 32 bytes, the console's cache line, as buffers shared with its hardware
// need.
void* INPUT::InputAlloc(uint32_t size)
{
    return GetClassHeap()->Align(32, size, __FILE__, __LINE__);
}

int32_t INPUT::InputFree(void* block)
{
    if (block)
        GetClassHeap()->Deallocate(block);
    return 1;
}

void INPUT::InitWiiInput()
{
    OSCreateAlarm(&m_speakerAlarm);
    // The handler touches only static members, so it may fire before the rest of this setup is
    // done; until a speaker is active it just consumes samples.
    OSSetPeriodicAlarm(&m_speakerAlarm, OSGetTime(), OSNanosecondsToTicks(SPEAKER_PERIOD_NS), UpdateSpeaker);
    m_remoteLibraryReady = false;
    m_aButtonAccept = true;
    // Must come before KPADInit, which starts the library that allocates through these two
    // functions.
    WPADRegisterAllocator(InputAlloc, InputFree);
    KPADInit();
    for (int chan = 0; chan < REMOTES; ++chan)
    {
        KPADSetConnectCallback(chan, ConnectCallback);
        KPADReset();
        KPADSetPosParam(chan, 0.2f, 1.0f);
        KPADSetHoriParam(chan, 0.0f, 1.0f);
        KPADSetDistParam(chan, 0.0f, 1.0f);
        KPADSetAccParam(chan, 0.0f, 1.0f);
        KPADSetBtnRepeat(chan, 0.75f, 0.25f);
        m_pointerOn[chan] = true;
        m_rumbleOn[chan] = false;
    }
    SetMaxJoySticks(REMOTES);
    WPADEnableMotor(true);
    // Starting with a full timer makes the first StepWiiInput ask for the remote information at
    // once instead of one period later.
    m_infoTimer = INFO_PERIOD;
}

void INPUT::DestroyWiiInput()
{
    // The alarm object is a member, so it must be cancelled before this object goes away.
    OSCancelAlarm(&m_speakerAlarm);
    for (int chan = 0; chan < REMOTES; ++chan)
        KPADSetConnectCallback(chan, nullptr);
}

// The library calls this outside the main thread: the pad's activation is queued for the next step.
void INPUT::ConnectCallback(int32_t chan, int32_t reason)
{
    if (!g_input || chan < 0 || chan >= REMOTES)
        return;
    if (reason == WPAD_ERR_NONE)
    {
        // A new remote starts in the core format; ExtensionCallback switches it when an extension
        // is reported.
        WPADSetExtensionCallback(chan, ExtensionCallback);
        WPADControlDpd(chan, 0, nullptr);
        WPADSetDataFormat(chan, WPAD_FMT_CORE_ACC_DPD);
    }
    else if (reason != WPAD_ERR_NO_CONTROLLER)
        return;
    g_input->m_activationLock.Enter();
    // Entries keep their order, so a connect followed by a disconnect before the next step ends
    // with the pad inactive. Reasons other than success and no controller never get here and leave
    // the pad as it was.
    g_input->m_pendingActivations.emplace_back(chan, reason == WPAD_ERR_NONE);
    g_input->m_activationLock.Leave();
}

// Picks the data format for the attached extension, which later decides the acceleration axes
// ReadButtonsAndAxes fills. An unlisted type keeps the current format. No INPUT member is touched,
// so no lock is needed.
void INPUT::ExtensionCallback(int32_t chan, int32_t type)
{
    uint32_t format = 0;
    switch (type)
    {
    case WPAD_DEV_CORE:
    case WPAD_DEV_FUTURE:
    case WPAD_DEV_NOT_SUPPORTED:
        format = WPAD_FMT_CORE_ACC_DPD;
        break;
    case WPAD_DEV_NUNCHUK:
        format = WPAD_FMT_FS_BTN_ACC_DPD;
        break;
    case WPAD_DEV_CLASSIC:
        format = WPAD_FMT_CLASSIC_BTN_ACC_DPD;
        break;
    default:
        return;
    }
    WPADControlDpd(chan, 0, nullptr);
    WPADSetDataFormat(chan, format);
}

void INPUT::ApplyPendingActivations()
{
    m_activationLock.Enter();
    std::vector<std::pair<int, bool>> pending;
    // The swap empties the shared list under the lock; the virtual ActivateJoy then runs outside
    // it, so a callback never waits for that work.
    pending.swap(m_pendingActivations);
    m_activationLock.Leave();
    for (const std::pair<int, bool>& activation : pending)
        ActivateJoy(activation.first, activation.second);
}

void INPUT::StepWiiInput()
{
    ApplyPendingActivations();
    // Readiness is latched here; pad reading, vibration and battery queries do nothing until then.
    if (!m_remoteLibraryReady && WPADGetStatus() == WPAD_STATE_SETUP)
        m_remoteLibraryReady = true;
    m_infoTimer += g_kernel ? g_kernel->m_rawDt : 0.0f;
    if (m_infoTimer >= INFO_PERIOD)
    {
        // The answers arrive after this call returns, so they are written to members and not to
        // locals.
        for (int chan = 0; chan < REMOTES; ++chan)
            WPADGetInfoAsync(chan, &m_remoteInfo[chan], nullptr);
        m_infoTimer = 0.0f;
    }
}

void INPUT::PLATFORMUpdateJoy(unsigned pad)
{
    if (!m_remoteLibraryReady || pad >= static_cast<unsigned>(REMOTES) || !IsPadUsable(static_cast<int>(pad)))
        return;
    int32_t chan = static_cast<int32_t>(pad);
    int32_t error = KPAD_READ_ERR_NONE;
    // Fetches up to 16 samples gathered since the last read, newest first; only entry 0 is used
    // below. With no sample the pad keeps its values and no event goes out.
    int32_t count = KPADReadEx(chan, m_readBuffers[pad], READ_BUFFER, &error);
    if (count <= 0)
    {
        if (error == KPAD_READ_ERR_NOT_INITIALIZED || error == KPAD_READ_ERR_INIT_FAILED)
            LOG::w("%s> NOT INITIALIZED", "INPUT::PLATFORMUpdateJoy");
        else if (error == KPAD_READ_ERR_NO_CONTROLLER)
            LOG::w("%s> NO CONTROLLER", "INPUT::PLATFORMUpdateJoy");
        return;
    }
    // The wanted rumble state is sent again with every successful read, so m_rumbleOn must always
    // match the last request.
    WPADControlMotor(chan, m_rumbleOn[pad] ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
    const KPADStatus& status = m_readBuffers[pad][0];
    // Copied before ReadPointer overwrites it, to detect a move.
    VECTOR2 before = m_lastPointer[pad];
    ReadPointer(pad, status);
    JOYSTICKINFO& joy = *m_joys[pad];
    if (status.error == 0)
        ReadButtonsAndAxes(joy, status);
    SendPadEvents(pad, joy, before.x != m_lastPointer[pad].x || before.y != m_lastPointer[pad].y);
}

void INPUT::ReadPointer(unsigned pad, const KPADStatus& status)
{
    // Without a valid sample the last position stays, so no move event results.
    if (status.dpdValid != DPD_VALID)
        return;
    // Maps -1..1 to 0..1: -0.5 becomes 0.25. A position of 1.2 becomes 1.1, which is off screen
    // and stored as the marker (-0.5, -0.5); staying outside therefore sends no further moves.
    float x = 0.5f * status.pos.x + 0.5f;
    float y = 0.5f * status.pos.y + 0.5f;
    if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f)
    {
        RENDERER::ScreenDisplayToGuiPos(&x, &y);
        m_lastPointer[pad] = VECTOR2(x, y);
    }
    else
        m_lastPointer[pad] = VECTOR2(-0.5f, -0.5f);
}

void INPUT::ReadButtonsAndAxes(JOYSTICKINFO& joy, const KPADStatus& status)
{
    // Trigger bits are merged in so that a press counts even if the hold bits lack it.
    uint32_t word = status.hold | status.trig;
    for (const BUTTONMASK& entry : HELD_BUTTONS)
        joy.m_buttons[entry.m_button] = word & entry.m_mask;
    // A HOME button kept down reads 0 in the next sample, so listeners get its up event while it
    // is still held.
    joy.m_buttons[JOYBUTTON_HOME] = status.trig & WPAD_BUTTON_HOME;

    if (status.devType == WPAD_DEV_NUNCHUK && g_nunchuckEnabled)
    {
        // The nunchuk stick and the classic left stick share axes 2 and 3. The y sign is flipped,
        // so 0.5 is stored as -50. If neither branch runs, the stick axes keep their old values.
        joy.m_axes[2] = Scaled(status.nunchuk.stick.x);
        joy.m_axes[3] = -Scaled(status.nunchuk.stick.y);
    }
    else if ((status.devType == WPAD_DEV_CLASSIC || status.devType == 16 || status.devType == 17) &&
             g_classicControllerEnabled)
    {
        joy.m_axes[2] = Scaled(status.classic.leftStick.x);
        joy.m_axes[3] = -Scaled(status.classic.leftStick.y);
        joy.m_axes[0] = Scaled(status.classic.rightStick.x);
        joy.m_axes[1] = -Scaled(status.classic.rightStick.y);
    }
    // Nunchuk formats carry both accelerations: format 5 fills axes 4 to 9, format 8 only 4 to 6.
    if (IsCoreAccelerationFormat(status.dataFormat) || IsNunchukAccelerationFormat(status.dataFormat))
    {
        joy.m_axes[4] = Scaled(status.acc.x);
        joy.m_axes[5] = -Scaled(status.acc.y);
        joy.m_axes[6] = Scaled(status.acc.z);
    }
    if (IsNunchukAccelerationFormat(status.dataFormat))
    {
        joy.m_axes[7] = Scaled(status.nunchuk.acc.x);
        joy.m_axes[8] = -Scaled(status.nunchuk.acc.y);
        joy.m_axes[9] = Scaled(status.nunchuk.acc.z);
    }
}

// Sends the pointer move first, then button changes, then axis changes, all with the pointer
// position read at the start. The previous arrays are only compared here, not updated.
void INPUT::SendPadEvents(unsigned pad, JOYSTICKINFO& joy, bool pointerMoved)
{
    JOYNOTIFICATIONINFO info;
    info.m_pad = static_cast<int32_t>(pad);
    info.m_pointerX = m_lastPointer[pad].x;
    info.m_pointerY = m_lastPointer[pad].y;
    if (pointerMoved)
        SendJoyNotification(JOYNOTIFICATION_POINTERMOVE, info);
    // A listener may deactivate the pad or clear its buttons: read them afresh for every event.
    for (uint32_t button = 0; button < joy.m_buttonCount && joy.m_buttons; ++button)
    {
        // Compared as down or up, because the previous state is a byte and cannot hold every bit
        // of the 32-bit word.
        bool down = joy.m_buttons[button] != 0;
        if (down == (joy.m_previousButtons[button] != 0))
            continue;
        info.m_index = static_cast<int32_t>(button);
        info.m_value = down ? static_cast<int32_t>(joy.m_buttons[button]) : 0;
        SendJoyNotification(down ? JOYNOTIFICATION_BUTTONDOWN : JOYNOTIFICATION_BUTTONUP, info);
    }
    for (uint32_t axis = 0; axis < joy.m_axisCount && joy.m_axes; ++axis)
    {
        if (joy.m_axes[axis] == joy.m_previousAxes[axis])
            continue;
        info.m_index = static_cast<int32_t>(axis);
        info.m_value = joy.m_axes[axis];
        SendJoyNotification(JOYNOTIFICATION_CHANGED, info);
    }
}

void INPUT::PLATFORMSetVibration(unsigned pad, unsigned short low, unsigned short high)
{
    if (!m_remoteLibraryReady || !IsPadUsable(static_cast<int>(pad)) || !WPADIsMotorEnabled())
        return;
    // The motor is only on or off, so the strengths collapse: (0, 1) rumbles just like (65535,
    // 65535).
    bool on = low != 0 || high != 0;
    WPADControlMotor(static_cast<int32_t>(pad), on ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
    // Without this record the next PLATFORMUpdateJoy would send the old state again and undo the
    // change.
    m_rumbleOn[pad] = on;
}

void INPUT::PLATFORMResetVibration()
{
    if (!m_remoteLibraryReady || !WPADIsMotorEnabled())
        return;
    for (int chan = 0; chan < REMOTES; ++chan)
    {
        WPADControlMotor(chan, WPAD_MOTOR_STOP);
        m_rumbleOn[chan] = false;
    }
}

int INPUT::GetBatteryLevel(long pad) const
{
    if (!m_remoteLibraryReady || pad < 0 || pad >= REMOTES || !IsPadUsable(static_cast<int>(pad)))
        return 5;
    // The information starts zeroed, so a usable pad reports 0 until its first answer arrives.
    return m_remoteInfo[pad].battery;
}

void INPUT::EnableWiiPointer(long pad)
{
    if (pad < 0 || pad >= REMOTES)
        return;
    KPADEnableDPD(static_cast<int32_t>(pad));
    // The flag only serves IsWiiPointerOn; ReadPointer goes by the validity in each sample.
    m_pointerOn[pad] = true;
}

void INPUT::DisableWiiPointer(long pad)
{
    if (pad < 0 || pad >= REMOTES)
        return;
    KPADDisableDPD(static_cast<int32_t>(pad));
    m_pointerOn[pad] = false;
}

void INPUT::DisconnectWiimote(long pad)
{
    // The pad is not deactivated here; that follows when ConnectCallback reports no controller.
    if (pad >= 0 && pad < REMOTES)
        WPADDisconnect(static_cast<int32_t>(pad));
}

void INPUT::RemoveHomePressAll()
{
    for (int pad = 0; pad < REMOTES; ++pad)
        if (IsPadUsable(pad))
            m_joys[pad]->RemoveHomePress();
}

// The 150 Hz alarm, with interrupts disabled: the remote-output samples are taken for every channel and sent
// to the speakers of active channels.
void INPUT::UpdateSpeaker(OSAlarm*, OSContext*)
{
    // Works in whole packets only: with fewer than 40 samples waiting, they stay for a later tick.
    if (AXRmtGetSamplesLeft() < static_cast<uint32_t>(SPEAKER_SAMPLES))
        return;
    for (int chan = 0; chan < REMOTES; ++chan)
    {
        AXRmtGetSamples(chan, m_audioBuffer[chan], SPEAKER_SAMPLES);
        SpeakerInfo& speaker = m_speakerInfo[chan];
        if (!speaker.m_active)
            continue;
        bool enabled = OSDisableInterrupts();
        // When the channel cannot send, its packet is dropped, since the read position advances
        // anyway; the encoder state and first-packet flag stay untouched.
        if (WPADCanSendStreamData(chan))
        {
            // The encoder packs two samples into a byte, so 40 samples make 20 bytes.
            uint8_t encoded[SPEAKER_SAMPLES / 2];
            // The first packet starts the encoder afresh and later ones continue from m_encoder.
            // Nothing here sets m_firstPacket again, so whoever starts a new stream must.
            uint32_t flag = speaker.m_firstPacket ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
            speaker.m_firstPacket = false;
            WENCGetEncodeData(&speaker.m_encoder, flag, m_audioBuffer[chan], SPEAKER_SAMPLES, encoded);
            WPADSendStreamData(chan, encoded, sizeof(encoded));
        }
        OSRestoreInterrupts(enabled);
    }
    // Advanced once after the loop because all channels share the read position; moving it inside
    // would make later channels skip samples.
    AXRmtAdvancePtr(SPEAKER_SAMPLES);
}
