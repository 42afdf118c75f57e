// The application kernel's part of the engine's type registration: the tables of its command types, handed
// to the command manager before its Init.
#pragma once

void ProvideAppCmdTypes();
// Puts back the empty tables.
void WithdrawAppCmdTypes();
