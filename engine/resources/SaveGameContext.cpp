// The steps of the save contexts: no context, no pending action.
#include "resources/SaveGameContext.h"

void SAVEGAMECONTEXT::SaveGameContextSteps() {}

bool SAVEGAMECONTEXT::AreAnyActionsPending()
{
    return false;
}
