// The input singleton: nothing is connected yet.
#include "app/Input.h"

const char INPUTDEVICENAMES[INPUTDEVICE_COUNT + 1][30] = {"GamePad0", "GamePad1", "GamePad2", "GamePad3",
                                                          "GamePad4", "GamePad5", "GamePad6", "Mouse",
                                                          "Keyboard", ""};

INPUT* g_input = nullptr;
bool INPUT::g_nunchuckEnabled = true;
bool INPUT::g_classicControllerEnabled = true;

INPUT* INPUTCreate()
{
    return new INPUT();
}

INPUT* (*INPUTCreator)() = INPUTCreate;

void INPUT::Init() {}

void INPUT::Step() {}

void INPUT::PostStep() {}

bool INPUT::GetJoyButtonPress(int, int)
{
    return false;
}

void INPUT::PLATFORMResetVibration() {}
