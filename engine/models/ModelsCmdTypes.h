// The decal, mesh-decal and static-model kinds' part of the engine's type registration: their command and attribute tables,
// handed to the command manager before its Init.
#pragma once

void ProvideModelsCmdTypes();
// Puts back the empty tables.
void WithdrawModelsCmdTypes();
