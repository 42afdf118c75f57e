// The game's additions to the resource root: its five managers and its render passes, appended by the
// game's plug-in initialisation to the ResourcesLoadManagers and ResourcesRegisterRenderPasses hooks.
#pragma once

void LoadManagersQV();
void RegisterRenderPassesQV();
