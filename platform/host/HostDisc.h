// Host control of the disc: which host folder the disc library (dvd/DVD.h) reads as the game disc.
#pragma once

#include <cstdint>

// Sets the disc root; null or "" goes back to the default, the repository's disc/ folder. Entry numbers and
// names handed out before are forgotten.
void HostSetDiscRoot(const char* folder);
// The disc root as set (not resolved).
const char* HostGetDiscRoot();

// Drive faults, for the disc-error screen: the status DVDGetDriveStatus reports instead of the drive's own
// (DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY or DVD_STATE_FATAL_ERROR; 0 clears it). While a
// fault stands no request is started.
void HostDiscSetDriveStatus(int32_t status);
// A fault to come: when the drive is about to serve its `atRequest`-th request from now (1 = the next), the
// drive reports `status` for the next `polls` status queries (0: until cleared), then recovers.
void HostDiscInjectFault(int32_t status, uint32_t atRequest, uint32_t polls);
// The fault names of the host option: "cover-open" and "no-disc" (no disc), "wrong-disc", "unreadable" and
// "retry" (retry), "fatal". False for another name.
bool HostDiscParseFault(const char* name, int32_t* status);
