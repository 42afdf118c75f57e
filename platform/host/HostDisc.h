// Host control of the disc: which host folder the disc library (dvd/DVD.h) reads as the game disc.
#pragma once

// Sets the disc root; null or "" goes back to the default, the repository's disc/ folder. Entry numbers and
// names handed out before are forgotten.
void HostSetDiscRoot(const char* folder);
// The disc root as set (not resolved).
const char* HostGetDiscRoot();
