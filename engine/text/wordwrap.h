// Word wrap: where a line of 16-bit wide text must end so that it fits a width, with the
// East Asian line-breaking rules. Plain functions over process-wide settings: a width callback (a character's
// width in the caller's unit), a reserved callback and the option bits. Main thread only.
#pragma once

#include <cstdint>

class TEXTRESOURCE;

// The width of character c for the resource, in the caller's unit.
typedef uint32_t (*WORDWRAP_WIDTHCALLBACK)(TEXTRESOURCE* resource, wchar_t c);
// Stored and never called.
typedef uint32_t (*WORDWRAP_RESERVEDCALLBACK)();

// Option bits.
constexpr uint32_t WORDWRAP_OPTION_LINERULES = 1;    // line-start and line-end rules
constexpr uint32_t WORDWRAP_OPTION_HANGULBLANKS = 4; // Hangul is not East Asian: Korean breaks at blanks only

// Stores each callback that is not null.
void WordWrap_SetCallback(WORDWRAP_WIDTHCALLBACK width, WORDWRAP_RESERVEDCALLBACK reserved);
void WordWrap_SetOption(uint32_t option);
uint32_t WordWrap_GetOption();
WORDWRAP_WIDTHCALLBACK WordWrap_GetWidthCallback();

// The first character of the next line, or null when the text ends on this line. *lineEnd gets the current
// line's last character (null when the line holds only blanks); *cut (when given) gets true when a word had
// to be cut, and is otherwise left alone.
const wchar_t* WordWrap_FindNextLineW(const wchar_t* text, uint32_t maxWidth, const wchar_t** lineEnd,
                                      TEXTRESOURCE* resource, bool* cut);

// The classifiers of the rich-text line breaker: the line finder's sets with the straight double quote.
bool IsNonBeginningChar(wchar_t c);
bool IsNonEndingChar(wchar_t c);
// East Asian, without the Hangul option.
bool IsEastAsianChar(wchar_t c);
