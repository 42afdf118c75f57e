// Inside the OS layer: OSInit starts the time base of OSGetTime; the shut-down reads the exit code a host
// power press asked for; sleeping stops a thread that another one has suspended.
#pragma once

void OSInitTimeBase();
// -1 when the power button was not pressed by the host.
int OSHostPowerExitCode();
// Waits while another thread has the calling OS thread suspended; nothing for other threads.
void OSStopIfSuspended();
