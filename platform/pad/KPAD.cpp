// Processed reads of the remotes: one record per read, built from the remote's state, with the buttons that
// went down and up since the previous read.
#include "pad/KPAD.h"

#include <cstring>

#include "pad/PadState.h"

namespace
{
constexpr int8_t DPD_VALID = 2;

void FillExtension(const PADREMOTE& remote, KPADStatus* status)
{
    // The extension and the data format must both match. Otherwise the extension part keeps the
    // zeros Read wrote, as with a Nunchuk plugged in while the format is another one.
    if (remote.m_extension == HOSTPAD_EXT_NUNCHUK && remote.m_dataFormat == WPAD_FMT_FS_BTN_ACC_DPD)
    {
        status->nunchuk.stick = remote.m_sticks[0];
        status->nunchuk.acc = remote.m_nunchukAcc;
    }
    else if (remote.m_extension == HOSTPAD_EXT_CLASSIC && remote.m_dataFormat == WPAD_FMT_CLASSIC_BTN_ACC_DPD)
    {
        status->classic.leftStick = remote.m_sticks[0];
        status->classic.rightStick = remote.m_sticks[1];
    }
}

int32_t Read(int32_t chan, KPADStatus* buffer, uint32_t length, int32_t* error)
{
    // The result also stays without error for a null buffer or a length of 0. No record is given
    // then, and the button changes are kept for the next read.
    int32_t result = KPAD_READ_ERR_NONE;
    int32_t count = 0;
    PADLIBRARY& library = PadLibrary();
    {
        std::lock_guard<std::recursive_mutex> guard(library.m_lock);
        // The channel is checked before it indexes m_remotes, and a library not yet initialised is
        // reported ahead of a bad channel.
        if (!library.m_initialised)
            result = KPAD_READ_ERR_NOT_INITIALIZED;
        else if (!PadValidChannel(chan) || !library.m_remotes[chan].m_connected)
            result = KPAD_READ_ERR_NO_CONTROLLER;
        else if (buffer && length > 0)
        {
            PADREMOTE& remote = library.m_remotes[chan];
            KPADStatus* status = buffer;
            // One record is cleared and filled whatever the length, so the rest of a longer buffer
            // keeps its old contents.
            memset(status, 0, sizeof(*status));
            status->hold = remote.m_held;
            status->trig = remote.m_wentDown;
            status->release = remote.m_wentUp;
            // The changes are cleared under the same lock that read them, so a press arriving
            // meanwhile is not lost and each change is reported once. KPADRead and KPADReadEx
            // share them: a read by one takes them from the other.
            remote.m_wentDown = 0;
            remote.m_wentUp = 0;
            status->acc = remote.m_acc;
            if (remote.m_camera && remote.m_pointing)
            {
                // When this is skipped, dpdValid and pos stay 0, so a position of 0, 0 alone does
                // not mean the middle of the screen.
                status->dpdValid = DPD_VALID;
                status->pos = {remote.m_pointerX, remote.m_pointerY};
            }
            status->devType = static_cast<uint32_t>(remote.m_extension);
            status->dataFormat = remote.m_dataFormat;
            FillExtension(remote, status);
            count = 1;
        }
    }
    if (error)
        *error = result;
    return count;
}
} // namespace

void KPADInit()
{
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    library.m_initialised = true;
}

void KPADReset() {}

void KPADSetConnectCallback(int32_t chan, WPADConnectCallback callback)
{
    if (!PadValidChannel(chan))
        return;
    // The state is copied under the lock and the callback delivered after the lock is released, so
    // a callback on another thread that reads a remote does not find it held here.
    bool connected = false;
    {
        PADLIBRARY& library = PadLibrary();
        std::lock_guard<std::recursive_mutex> guard(library.m_lock);
        library.m_remotes[chan].m_connectCallback = callback;
        connected = library.m_remotes[chan].m_connected;
    }
    // A remote that connected before anyone listened is announced to the new callback.
    if (callback && connected)
        PadDeliverConnect(chan, true);
}

void KPADSetPosParam(int32_t, float, float) {}
void KPADSetHoriParam(int32_t, float, float) {}
void KPADSetDistParam(int32_t, float, float) {}
void KPADSetAccParam(int32_t, float, float) {}
void KPADSetBtnRepeat(int32_t, float, float) {}

void KPADEnableDPD(int32_t chan)
{
    WPADControlDpd(chan, 1, nullptr);
}

void KPADDisableDPD(int32_t chan)
{
    WPADControlDpd(chan, 0, nullptr);
}

int32_t KPADReadEx(int32_t chan, KPADStatus* buffer, uint32_t length, int32_t* error)
{
    return Read(chan, buffer, length, error);
}

int32_t KPADRead(int32_t chan, KPADStatus* buffer, uint32_t length)
{
    // Without an error pointer, a result of 0 does not tell an uninitialised library from a
    // missing remote or an empty buffer.
    return Read(chan, buffer, length, nullptr);
}
