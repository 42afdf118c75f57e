// The list of local player profiles and its step.
#include "resources/PlayerProfile.h"

std::vector<PLAYERPROFILE*> PLAYERPROFILE::m_localPlayerProfilesList;

void PLAYERPROFILE::PlayerProfileSteps()
{
    for (PLAYERPROFILE* profile : m_localPlayerProfilesList)
        profile->Step();
}
