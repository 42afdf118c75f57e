// The static models' part of the engine's type registration: the command and attribute tables of their
// masters and copies, handed to the command manager before its Init.
#pragma once

void ProvideModelCmdTypes();
// Puts back the empty tables.
void WithdrawModelCmdTypes();
