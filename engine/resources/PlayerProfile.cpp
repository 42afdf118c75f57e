// The step of the player profiles: none exists yet.
#include "resources/PlayerProfile.h"

void PLAYERPROFILE::PlayerProfileSteps() {}
