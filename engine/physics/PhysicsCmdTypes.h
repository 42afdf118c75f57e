// The physics part of the engine's type registration: the tables of its collision, physics, path, curve and special actor classes, handed to the
// command manager before its Init.
#pragma once

void ProvidePhysicsCmdTypes();
// Puts back the empty tables.
void WithdrawPhysicsCmdTypes();
