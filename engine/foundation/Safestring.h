// The "WC" encoding that carries wide text inside 8-bit attribute text, and its symbol table B64T.
//
// Form: "WC", then three symbols per UTF-16 unit u: u & 0x3F, (u >> 6) & 0x3F, (u >> 12) & 0xF. Text whose
// length is at least 2, that starts with "WC" and whose length - 2 is a multiple of 3 is taken as encoded.
#pragma once

#include <array>
#include <cstddef>

// Entries 0 to 63: the alphabet (6-bit value to symbol). Entry 128 + a symbol's signed byte value: the
// symbol's 6-bit value. A byte outside the alphabet decodes to 0.
extern const std::array<unsigned char, 256> B64T;

// True when text (of the given length) is a "WC" encoding; then *units is the number of units it holds.
bool WCIsEncoded(const char* text, size_t length, size_t* units);
// Writes the three symbols of one unit to out.
void WCEncodeUnit(wchar_t unit, char* out);
// Reads the unit of three symbols.
wchar_t WCDecodeUnit(const char* symbols);
