// PLAYERPROFILE: the base of local player profiles and the per-frame step of their process-wide list. No
// profile is registered in this system, so the step has nothing to do; a save context keeps a pointer to
// the profile it belongs to.
#pragma once

#include <vector>

class PLAYERPROFILE
{
public:
    virtual ~PLAYERPROFILE() = default;
    virtual void Step() {}

    // Steps every profile of the list, in list order.
    static void PlayerProfileSteps();

    static std::vector<PLAYERPROFILE*> m_localPlayerProfilesList;
};
