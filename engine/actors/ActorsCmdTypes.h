// The actors' part of the engine's type registration: the tables of ACTOR, ATTACHABLEMASTER and
// ACTORRESOURCESMASTER, handed to the command manager before its Init.
#pragma once

void ProvideActorsCmdTypes();
// Puts back the empty tables.
void WithdrawActorsCmdTypes();
