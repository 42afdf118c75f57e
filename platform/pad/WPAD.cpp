// The remotes' lower layer and the host controls that feed them. The connect and extension callbacks run on
// a callback thread of the library; the caller waits for each, so every run delivers them in the same order.
#include "pad/WPAD.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <thread>

#include "pad/PadState.h"
#include "pad/WENC.h"

namespace
{
// One callback at a time, run on the library's thread while the caller waits.
class CALLBACKTHREAD
{
public:
    // The stop flag is set under the mutex, so Loop cannot test it, miss the change and then sleep
    // through the wake-up. A thread exists only if Run was called at least once, hence the
    // joinable test.
    ~CALLBACKTHREAD()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Hands one job to the thread and blocks until it has returned. The caller holds m_serial
    // throughout, so a job must not call Run itself.
    void Run(const std::function<void()>& job)
    {
        // m_job is a single slot. Without this lock a second caller could overwrite a job while
        // the first caller is still waiting for it.
        std::lock_guard<std::mutex> serial(m_serial);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The thread is started by the first job. Loop then blocks on m_mutex until the wait below
        // releases it, by which time m_job is set.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
        // A pointer is enough: this call does not return before m_job is null again, so the
        // caller's function object outlives its use.
        m_job = &job;
        m_wake.notify_all();
        m_done.wait(lock, [this] { return m_job == nullptr; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            // The condition is tested before sleeping, so a job stored before the thread got here
            // is not lost.
            m_wake.wait(lock, [this] { return m_stop || m_job != nullptr; });
            // Stopping comes first: a job still in the slot at that point is not run.
            if (m_stop)
                return;
            const std::function<void()>* job = m_job;
            // The mutex is free while the job runs. m_job stays set meanwhile, so a caller that
            // wakes early goes back to waiting.
            lock.unlock();
            (*job)();
            lock.lock();
            // Null is the signal that the job has finished, so it may be written only after the
            // call and under the mutex again.
            m_job = nullptr;
            m_done.notify_all();
        }
    }

    // Held for a whole Run and taken before m_mutex. Loop does not touch it.
    std::mutex m_serial;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Borrowed from the caller inside Run; not null from the hand-over until the job has returned.
    const std::function<void()>* m_job = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

CALLBACKTHREAD& CallbackThread()
{
    // Built on first use. Its destructor at program exit ends and joins the thread.
    static CALLBACKTHREAD thread;
    return thread;
}

int32_t DeviceType(HOSTPADEXTENSION extension)
{
    switch (extension)
    {
    case HOSTPAD_EXT_NUNCHUK:
        return WPAD_DEV_NUNCHUK;
    case HOSTPAD_EXT_CLASSIC:
        return WPAD_DEV_CLASSIC;
    case HOSTPAD_EXT_NONE:
        // Shares the return below with values outside the enumeration, so both count as a bare
        // remote.
        break;
    }
    return WPAD_DEV_CORE;
}

// Runs `change` on the remote under the lock when the channel is valid.
template <class CHANGE> void ChangeRemote(int chan, CHANGE change)
{
    // For a bad channel `change` never runs, so the value a caller set up beforehand becomes its
    // result: null, 0, false or an error code.
    if (!PadValidChannel(chan))
        return;
    PADLIBRARY& library = PadLibrary();
    // The lock lasts only as long as `change`. Callers copy callbacks out and call them
    // afterwards, because a callback on the other thread that needs this lock would otherwise wait
    // for a caller that is waiting for it.
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    change(library.m_remotes[chan]);
}

} // namespace

// Runs the connect callback and, for a new connection, the extension callback after it. Call it
// without the library lock held.
void PadDeliverConnect(int chan, bool connected)
{
    WPADConnectCallback connect = nullptr;
    WPADExtensionCallback extension = nullptr;
    int32_t type = WPAD_DEV_CORE;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     connect = remote.m_connectCallback;
                     // The type is fixed here, before the connect callback runs, so the extension
                     // callback reports the extension present at the start of the delivery.
                     type = DeviceType(remote.m_extension);
                 });
    PadRunConnectCallback(connect, chan, connected ? WPAD_ERR_NONE : WPAD_ERR_NO_CONTROLLER);
    if (!connected)
        return;
    // Read only after the connect callback has returned, so an extension callback registered
    // inside it is already called for this connection.
    ChangeRemote(chan, [&](PADREMOTE& remote) { extension = remote.m_extensionCallback; });
    PadRunExtensionCallback(extension, chan, type);
}

PADLIBRARY& PadLibrary()
{
    static PADLIBRARY library;
    return library;
}

void PadRunConnectCallback(WPADConnectCallback callback, int chan, int32_t reason)
{
    if (callback)
        CallbackThread().Run([&] { callback(chan, reason); });
}

void PadRunExtensionCallback(WPADExtensionCallback callback, int chan, int32_t type)
{
    if (callback)
        CallbackThread().Run([&] { callback(chan, type); });
}

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free)
{
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    library.m_alloc = alloc;
    library.m_free = free;
}

int32_t WPADGetStatus()
{
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    return library.m_initialised ? WPAD_STATE_SETUP : WPAD_STATE_DISABLED;
}

// Reads and replaces the callback under one lock, so no other change falls between the two. A bad
// channel stores nothing and returns null.
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback)
{
    WPADExtensionCallback previous = nullptr;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     previous = remote.m_extensionCallback;
                     remote.m_extensionCallback = callback;
                 });
    return previous;
}

void WPADSetDataFormat(int32_t chan, uint32_t format)
{
    ChangeRemote(chan, [&](PADREMOTE& remote) { remote.m_dataFormat = format; });
}

uint32_t WPADGetDataFormat(int32_t chan)
{
    uint32_t format = 0;
    ChangeRemote(chan, [&](PADREMOTE& remote) { format = remote.m_dataFormat; });
    return format;
}

int32_t WPADControlDpd(int32_t chan, uint32_t command, WPADCallback callback)
{
    // Checked here as well because ChangeRemote ignores a bad channel silently, and the caller
    // must get an error. The remote need not be connected.
    if (!PadValidChannel(chan))
        return WPAD_ERR_NO_CONTROLLER;
    ChangeRemote(chan, [&](PADREMOTE& remote) { remote.m_camera = command != 0; });
    // Runs on the caller's own thread, not the callback thread, and with the lock released.
    if (callback)
        callback(chan, WPAD_ERR_NONE);
    return WPAD_ERR_NONE;
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback)
{
    int32_t result = WPAD_ERR_NO_CONTROLLER;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // A null record gives the same error as a missing remote. The callback below
                     // still runs and receives that error.
                     if (!remote.m_connected || !info)
                         return;
                     // Also zeroes the led and reserved bytes, which are not set below.
                     memset(info, 0, sizeof(*info));
                     info->dpd = remote.m_camera;
                     info->speaker = 0;
                     info->attach = remote.m_extension != HOSTPAD_EXT_NONE;
                     // Level 1 gives lowBattery 1 and nearEmpty 0; level 0 sets both; from level 2
                     // up both are 0.
                     info->lowBattery = remote.m_battery <= 1;
                     info->nearEmpty = remote.m_battery == 0;
                     info->battery = remote.m_battery;
                     result = WPAD_ERR_NONE;
                 });
    if (callback)
        callback(chan, result);
    return result;
}

void WPADEnableMotor(bool enable)
{
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    library.m_motorsEnabled = enable;
    // Switching off stops motors that are running. Switching on starts none: each needs a new
    // WPADControlMotor.
    if (!enable)
        for (PADREMOTE& remote : library.m_remotes)
            remote.m_motor = false;
}

bool WPADIsMotorEnabled()
{
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    return library.m_motorsEnabled;
}

void WPADControlMotor(int32_t chan, uint32_t command)
{
    bool enabled = WPADIsMotorEnabled();
    // Any command other than WPAD_MOTOR_RUMBLE stops the motor, as does a rumble request while
    // motors are disabled or the remote is away.
    ChangeRemote(chan, [&](PADREMOTE& remote)
                 { remote.m_motor = enabled && remote.m_connected && command == WPAD_MOTOR_RUMBLE; });
}

void WPADDisconnect(int32_t chan)
{
    HostPadDisconnect(chan);
}

int32_t WPADProbe(int32_t chan, uint32_t* type)
{
    int32_t result = WPAD_ERR_NO_CONTROLLER;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     if (!remote.m_connected)
                         return;
                     // The type is optional, and it is left untouched when the remote is not
                     // connected.
                     if (type)
                         *type = static_cast<uint32_t>(DeviceType(remote.m_extension));
                     result = WPAD_ERR_NONE;
                 });
    return result;
}

bool WPADCanSendStreamData(int32_t chan)
{
    bool connected = false;
    ChangeRemote(chan, [&](PADREMOTE& remote) { connected = remote.m_connected; });
    return connected;
}

int32_t WPADSendStreamData(int32_t chan, const void* data, uint16_t length)
{
    int32_t result = WPAD_ERR_NO_CONTROLLER;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     if (!remote.m_connected || !data)
                         return;
                     // Only the length is used; the data is tested for null but not read.
                     remote.m_speakerBytes += length;
                     result = WPAD_ERR_NONE;
                 });
    return result;
}

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* samples, int32_t count, uint8_t* out)
{
    if (!info || !samples || !out || count <= 0)
        return 0;
    // Only the first block of a stream clears the state; later blocks leave it as it is.
    if (flag == WENC_FLAG_FIRST)
        memset(info->state, 0, sizeof(info->state));
    // Two samples share a byte and an odd last one is dropped: 7 samples give 3 bytes, and 1
    // sample gives 0.
    int32_t bytes = count / 2;
    memset(out, 0, static_cast<size_t>(bytes));
    return bytes;
}

void HostPadConnect(int chan, HOSTPADEXTENSION extension)
{
    bool changed = false;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // A second connect is ignored, even with a different extension;
                     // HostPadSetExtension changes that on a connected remote.
                     if (remote.m_connected)
                         return;
                     // Starts from the defaults, so held buttons, pointer, motor and data format
                     // of the earlier connection do not carry over. Only the callbacks, battery
                     // level and speaker byte count are kept.
                     PADREMOTE fresh;
                     fresh.m_connectCallback = remote.m_connectCallback;
                     fresh.m_extensionCallback = remote.m_extensionCallback;
                     fresh.m_battery = remote.m_battery;
                     fresh.m_speakerBytes = remote.m_speakerBytes;
                     fresh.m_connected = true;
                     fresh.m_extension = extension;
                     remote = fresh;
                     changed = true;
                 });
    // Delivered after the lock is released, and only for a real change of state.
    if (changed)
        PadDeliverConnect(chan, true);
}

void HostPadDisconnect(int chan)
{
    bool changed = false;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // Read before it is cleared, so disconnecting an absent remote calls no
                     // callback. The remaining state stays until the next connect replaces it.
                     changed = remote.m_connected;
                     remote.m_connected = false;
                     remote.m_motor = false;
                 });
    if (changed)
        PadDeliverConnect(chan, false);
}

void HostPadSetExtension(int chan, HOSTPADEXTENSION extension)
{
    WPADExtensionCallback callback = nullptr;
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     if (!remote.m_connected || remote.m_extension == extension)
                         return;
                     remote.m_extension = extension;
                     // Centres both sticks, so a deflection from the old extension does not show
                     // up on the new one.
                     remote.m_sticks[0] = remote.m_sticks[1] = KPADVec2D{0.0f, 0.0f};
                     // Copied only when the extension really changed; otherwise it stays null and
                     // the call below does nothing.
                     callback = remote.m_extensionCallback;
                 });
    PadRunExtensionCallback(callback, chan, DeviceType(extension));
}

bool HostPadIsConnected(int chan)
{
    bool connected = false;
    ChangeRemote(chan, [&](PADREMOTE& remote) { connected = remote.m_connected; });
    return connected;
}

void HostPadPress(int chan, uint32_t buttons)
{
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // Must come before m_held is updated, as only buttons not yet held count as
                     // newly pressed. With A (0x0800) held, pressing 0x0C00 adds just 0x0400 to
                     // m_wentDown, and m_held becomes 0x0C00.
                     remote.m_wentDown |= buttons & ~remote.m_held;
                     remote.m_held |= buttons;
                 });
}

void HostPadRelease(int chan, uint32_t buttons)
{
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // The mirror of HostPadPress: only buttons that are held can go up, so this
                     // too must precede the change of m_held.
                     remote.m_wentUp |= buttons & remote.m_held;
                     remote.m_held &= ~buttons;
                 });
}

void HostPadPoint(int chan, float x, float y)
{
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     remote.m_pointing = true;
                     // Maps 0..1 to -1..1: 0.25 becomes -0.5 and 0.5 becomes 0. Values outside
                     // 0..1 are not clamped.
                     remote.m_pointerX = x * 2.0f - 1.0f;
                     remote.m_pointerY = y * 2.0f - 1.0f;
                 });
}

void HostPadPointAway(int chan)
{
    // The last position is kept; only the flag says that it no longer counts.
    ChangeRemote(chan, [&](PADREMOTE& remote) { remote.m_pointing = false; });
}

void HostPadShake(int chan, uint32_t frames)
{
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // 0 asks for the default length. The first swing is positive and is set at
                     // once, without waiting for a retrace.
                     remote.m_shakeFrames = frames ? frames : HOSTPAD_SHAKE_FRAMES;
                     remote.m_shakeUp = true;
                     remote.m_acc = {HOSTPAD_SHAKE_ACC, HOSTPAD_SHAKE_ACC, HOSTPAD_SHAKE_ACC};
                 });
}

void HostPadSetAcceleration(int chan, float x, float y, float z)
{
    ChangeRemote(chan,
                 [&](PADREMOTE& remote)
                 {
                     // Ends a running shake, which would otherwise overwrite the given
                     // acceleration at the next retrace.
                     remote.m_shakeFrames = 0;
                     remote.m_acc = {x, y, z};
                 });
}

void HostPadSetNunchukAcceleration(int chan, float x, float y, float z)
{
    ChangeRemote(chan, [&](PADREMOTE& remote) { remote.m_nunchukAcc = {x, y, z}; });
}

void HostPadSetStick(int chan, int stick, float x, float y)
{
    // Only sticks 0 and 1 exist; the index is checked before it reaches the array.
    if (stick < 0 || stick > 1)
        return;
    ChangeRemote(chan, [&](PADREMOTE& remote) { remote.m_sticks[stick] = {x, y}; });
}

void HostPadSetBattery(int chan, uint8_t level)
{
    ChangeRemote(chan, [&](PADREMOTE& remote)
                 { remote.m_battery = level > HOSTPAD_FULL_BATTERY ? HOSTPAD_FULL_BATTERY : level; });
}

bool HostPadMotorOn(int chan)
{
    bool on = false;
    ChangeRemote(chan, [&](PADREMOTE& remote) { on = remote.m_motor; });
    return on;
}

uint32_t HostPadSpeakerBytes(int chan)
{
    uint32_t bytes = 0;
    ChangeRemote(chan, [&](PADREMOTE& remote) { bytes = remote.m_speakerBytes; });
    return bytes;
}

bool HostPadPointerCameraOn(int chan)
{
    bool on = false;
    ChangeRemote(chan, [&](PADREMOTE& remote) { on = remote.m_camera; });
    return on;
}

// Moves each running shake on by one frame, then runs the input script for this retrace.
void HostPadOnRetrace(uint32_t retrace)
{
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan)
        ChangeRemote(chan,
                     [](PADREMOTE& remote)
                     {
                         // No shake is running. Leaving here keeps an acceleration set by hand and
                         // stops the counter from going below 0.
                         if (remote.m_shakeFrames == 0)
                             return;
                         // A shake of 3 frames starts positive, turns negative at the first
                         // retrace and positive at the second, and returns to the rest values at
                         // the third.
                         if (--remote.m_shakeFrames == 0)
                         {
                             remote.m_acc = {HOSTPAD_REST_ACC_X, HOSTPAD_REST_ACC_Y, HOSTPAD_REST_ACC_Z};
                             return;
                         }
                         remote.m_shakeUp = !remote.m_shakeUp;
                         float acc = remote.m_shakeUp ? HOSTPAD_SHAKE_ACC : -HOSTPAD_SHAKE_ACC;
                         remote.m_acc = {acc, acc, acc};
                     });
    // Runs after the shakes have moved on and with the lock released.
    PadScriptRunFrame(retrace);
}

void HostPadResetAll()
{
    PadScriptDrop();
    // Comes before the wipe below, while the connect callbacks are still registered, so connected
    // remotes report their disconnect. The lock is not yet taken, because those callbacks run on
    // another thread.
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan)
        HostPadDisconnect(chan);
    PADLIBRARY& library = PadLibrary();
    std::lock_guard<std::recursive_mutex> guard(library.m_lock);
    // Unlike a reconnect, this also drops the callbacks, battery level and speaker byte count.
    for (PADREMOTE& remote : library.m_remotes)
        remote = PADREMOTE();
    library.m_initialised = false;
    library.m_motorsEnabled = false;
    library.m_alloc = nullptr;
    library.m_free = nullptr;
}
