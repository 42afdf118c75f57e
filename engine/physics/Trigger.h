// The trigger actor whose command scripts are running; the root name "trigger" resolves to it.
#pragma once

class CMDBASE;

// Set by the trigger for the duration of its command run, null otherwise.
extern CMDBASE* g_triggerReference;
