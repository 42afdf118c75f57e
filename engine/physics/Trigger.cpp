// The trigger that is running its command scripts.
#include "physics/Trigger.h"

CMDBASE* g_triggerReference = nullptr;
