// INPUT: the devices' state as the game and the kernel read it. Reached through g_input. No remote is
// connected until the remote layer exists: every button reads as not pressed.
#pragma once

#include "foundation/HeapManager.h"

// Device names by INPUTDEVICEID: "GamePad0" to "GamePad6", "Mouse", "Keyboard" and an empty row.
constexpr int INPUTDEVICE_COUNT = 9;
extern const char INPUTDEVICENAMES[INPUTDEVICE_COUNT + 1][30];

class INPUT
{
    KORVAN_HEAP_ROOT(INPUT)

public:
    static constexpr int REMOTES = 4;

    INPUT() = default;
    virtual ~INPUT() = default;

    virtual void Init();
    virtual void Step();
    virtual void PostStep();
    // True in the frame in which the remote's button went down.
    virtual bool GetJoyButtonPress(int remote, int button);
    // Stops the vibration of every remote.
    virtual void PLATFORMResetVibration();

    static bool g_nunchuckEnabled;
    static bool g_classicControllerEnabled;
};

INPUT* INPUTCreate();
extern INPUT* (*INPUTCreator)();
extern INPUT* g_input;
