// The animated and boned models' part of the engine's type registration: the tables of ANIMATEDMODELMASTER,
// ANIMATEDMODELRESOURCE, BONEDMODELMASTER and BONEDMODELRESOURCE, handed to the command manager before its
// Init.
#pragma once

void ProvideAnimationCmdTypes();
// Puts back the empty tables.
void WithdrawAnimationCmdTypes();
