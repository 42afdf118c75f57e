// A detached host thread for the host layer's callers that need one before the OS thread calls exist.
#pragma once

// Runs entry(argument) on a new detached thread; false when the host cannot start one.
bool HostStartDetachedThread(void (*entry)(void*), void* argument);
