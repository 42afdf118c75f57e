// The save-storage contexts as the kernel sees them: the per-frame step that delivers finished storage
// actions, and whether any action is still pending. No context exists until the storage system is built.
#pragma once

class SAVEGAMECONTEXT
{
public:
    static void SaveGameContextSteps();
    static bool AreAnyActionsPending();
};
