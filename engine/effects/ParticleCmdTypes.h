// The particle kinds' part of the engine's type registration: the particle emitters' and the resource
// emitters' command and attribute tables, handed to the command manager before its Init.
#pragma once

void ProvideParticleCmdTypes();
// Puts back the empty tables.
void WithdrawParticleCmdTypes();
