// The game's command types: LoadRunnersInformationQV, appended to the CmdLoadRunners hooks by the game's
// plug-in initialisation, registers the game's nine scriptable classes after the engine's types.
#pragma once

// Registers, in this order: KERNELCOMMANDSQV, GUIQV, GAMEQV, RESOURCESQV, PLAYERMASTER, STARTUPMASTER,
// TRIVIAMASTER, PUZZLETYPEMASTER, LOCKEDCONTENTMASTER. A type past the registry's last entry is refused.
void LoadRunnersInformationQV();
