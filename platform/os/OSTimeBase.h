// Inside the OS layer: OSInit starts the time base of OSGetTime; the shut-down reads the exit code a host
// power press asked for.
#pragma once

void OSInitTimeBase();
// -1 when the power button was not pressed by the host.
int OSHostPowerExitCode();
