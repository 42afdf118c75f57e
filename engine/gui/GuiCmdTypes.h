// The GUI's command type rows, given to the command manager by the kernel's constructor.
#pragma once

void ProvideGuiCmdTypes();
void WithdrawGuiCmdTypes();
