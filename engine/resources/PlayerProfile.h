// The player profiles as the kernel sees them: their per-frame step. No profile exists yet.
#pragma once

class PLAYERPROFILE
{
public:
    static void PlayerProfileSteps();
};
