// What the fuzz targets share: a temporary disc the inputs are written to, and the command manager with
// both interpreters and the scripting root. Each is made on first use and destroyed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input as a file of the temporary disc (made on first use, with the disc handler, the file
// system and the command types); returns its path relative to the disc root.
const char* FuzzWriteDiscFile(const char* path, const uint8_t* data, size_t size);

// Makes, once, the kernel clocks, the command manager with the native and Lua interpreters and the
// scripting root object.
void FuzzStartCommands();
// Cancels what an input left queued (delays, waiting scripts, interpolations), so the next starts clean.
void FuzzResetCommands();

// The input as text: its bytes up to the first zero.
std::string FuzzText(const uint8_t* data, size_t size);
