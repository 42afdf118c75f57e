// The input singleton: nothing is connected yet.
#include "app/Input.h"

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
