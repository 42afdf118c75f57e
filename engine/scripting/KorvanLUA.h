// The Lua plug-in: puts the registration of the Lua interpreter on the command manager's CmdLoadRunners
// hooks.
#pragma once

void KorvanLUAInit(void* unused);
void KorvanLUADestroy();
// Makes the Lua interpreter and registers it in the command manager's slot 1.
void LuaRegisrerFunc();
