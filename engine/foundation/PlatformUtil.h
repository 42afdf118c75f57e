// Stand-ins for the runtime library's case-insensitive comparisons, lower-casing, sleeping and wide
// formatting.
//
// Wide text: every wchar_t holds one UTF-16 unit (the host's wchar_t is 32 bits; only the low 16 bits are
// used). 8-bit text widens byte for byte (each byte becomes the unit of the same value, 0 to 255) and narrows
// to the low byte of each unit. Nothing here or elsewhere in the engine passes text through the C library's
// locale conversions: widening, narrowing and wide formatting are done by hand. Lower-casing follows the
// default locale: only A to Z change.
#pragma once

#include <cstdarg>
#include <cstddef>

inline wchar_t WidenChar(char c)
{
    return static_cast<wchar_t>(static_cast<unsigned char>(c));
}

inline char NarrowChar(wchar_t unit)
{
    return static_cast<char>(static_cast<unsigned int>(unit) & 0xFF);
}

// A to Z become a to z; every other value, 8-bit or wide, is left as it is.
inline int LowerChar(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Lowers A to Z in place; returns s.
char* strlwr(char* s);

// Compares the first n characters ignoring case (the difference of the first differing lowered characters);
// either pointer null gives 0. It does not stop at a terminator: callers pass n within both texts.
int _memicmp(const char* a, const char* b, int n);

// Compare ignoring case up to the terminators (at most n characters for the n forms). The 8-bit forms give
// the difference of the first differing lowered bytes; the wide forms give -1 when a ends first, 1 when b
// ends first, else the difference of the first differing lowered units.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, unsigned long n);
int wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, unsigned long n);

// Suspends the calling thread for ms milliseconds.
void Sleep(unsigned long ms);

// printf-style formatting of wide text, without the locale. Each conversion is formatted through the narrow
// snprintf and widened; text conversions follow the engine's wide convention: %s and %ls take wide text, %S
// and %hs take 8-bit text (widened byte for byte); %c and %lc a wide unit, %C and %hc an 8-bit character; %n
// is not supported and writes nothing. At most size - 1 units and a terminator are written; the result is the
// number of units written, or -1 when the whole text did not fit (the buffer then holds the text cut short,
// terminated).
int WideFormatV(wchar_t* out, size_t size, const wchar_t* format, va_list args);
int WideFormat(wchar_t* out, size_t size, const wchar_t* format, ...);
