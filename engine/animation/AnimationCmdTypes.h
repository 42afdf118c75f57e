// The animation part of the engine's type registration: the tables of its animated and boned model classes, handed to the
// command manager before its Init.
#pragma once

void ProvideAnimationCmdTypes();
// Puts back the empty tables.
void WithdrawAnimationCmdTypes();
