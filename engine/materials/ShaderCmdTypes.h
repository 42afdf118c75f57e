// The shader masters' part of the engine's type registration: their command and attribute tables, handed to
// the command manager before its Init.
#pragma once

void ProvideShaderCmdTypes();
// Puts back the empty tables.
void WithdrawShaderCmdTypes();
