// The scripting subsystem's part of the engine's type registration: the tables of its command types and the
// native interpreter, handed to the command manager before its Init.
#pragma once

void ProvideScriptingCmdTypes();
// Puts back the empty tables and no native interpreter.
void WithdrawScriptingCmdTypes();
