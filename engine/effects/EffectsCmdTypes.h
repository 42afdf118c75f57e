// The effects part of the engine's type registration: the tables of its particle, emitter, trail and effect classes, handed to the
// command manager before its Init.
#pragma once

void ProvideEffectsCmdTypes();
// Puts back the empty tables.
void WithdrawEffectsCmdTypes();
