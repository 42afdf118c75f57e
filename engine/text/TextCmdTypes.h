// The text kinds' part of the engine's type registration: the attribute tables of the fonts and the named
// strings, handed to the command manager before its Init.
#pragma once

void ProvideTextCmdTypes();
// Puts back the empty tables.
void WithdrawTextCmdTypes();
