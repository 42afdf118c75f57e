// The line finder and the character classes of the word wrap.
#include "text/wordwrap.h"

#include <algorithm>
#include <iterator>

#include "foundation/Log.h"

namespace
{
WORDWRAP_WIDTHCALLBACK s_getWidthW = nullptr;
WORDWRAP_RESERVEDCALLBACK s_reserved = nullptr;
uint32_t s_option = 0;

// Sorted, for the binary searches.
constexpr uint16_t NON_BEGINNING[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00B0, 0x00B7,
    0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2026, 0x2027, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002,
    0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
    0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3,
    0x30E5, 0x30E7, 0x30EE, 0x30FC, 0xFE30, 0xFE50, 0xFE51, 0xFE52, 0xFE54, 0xFE55, 0xFE56, 0xFE57,
    0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D,
    0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0};
constexpr uint16_t NON_ENDING[] = {0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x201C, 0x2035, 0x3008,
                                   0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x301D, 0xFE59, 0xFE5B, 0xFE5D,
                                   0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6};

template <size_t N> bool InSet(const uint16_t (&set)[N], wchar_t c)
{
    const unsigned int code = static_cast<unsigned int>(c);
    return code <= 0xFFFF && std::binary_search(std::begin(set), std::end(set), static_cast<uint16_t>(code));
}

bool IsBlank(wchar_t c)
{
    return c == 0x0009 || c == 0x000D || c == 0x0020 || c == 0x3000;
}

bool IsBlankOrLineFeed(wchar_t c)
{
    return IsBlank(c) || c == 0x000A;
}

bool IsHangul(unsigned int c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3);
}

bool EastAsian(wchar_t c, bool hangulAsBlanks)
{
    const unsigned int code = static_cast<unsigned int>(c);
    const bool eastAsian = (code >= 0x1100 && code <= 0x11FF) || (code >= 0x3000 && code <= 0xD7AF) ||
                           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFDC);
    return eastAsian && !(hangulAsBlanks && IsHangul(code));
}

// After p's blanks and at most one line feed: the next line's start, or null at the end of the text.
const wchar_t* NextLineStart(const wchar_t* p)
{
    while (*p && IsBlank(*p))
        ++p;
    if (*p == 0x000A)
        ++p;
    return *p ? p : nullptr;
}
} // namespace

void WordWrap_SetCallback(WORDWRAP_WIDTHCALLBACK width, WORDWRAP_RESERVEDCALLBACK reserved)
{
    if (width)
        s_getWidthW = width;
    if (reserved)
        s_reserved = reserved;
}

void WordWrap_SetOption(uint32_t option)
{
    s_option = option;
}

uint32_t WordWrap_GetOption()
{
    return s_option;
}

WORDWRAP_WIDTHCALLBACK WordWrap_GetWidthCallback()
{
    return s_getWidthW;
}

bool IsNonBeginningChar(wchar_t c)
{
    return c == 0x0022 || InSet(NON_BEGINNING, c);
}

bool IsNonEndingChar(wchar_t c)
{
    return c == 0x0022 || InSet(NON_ENDING, c);
}

bool IsEastAsianChar(wchar_t c)
{
    return EastAsian(c, false);
}

const wchar_t* WordWrap_FindNextLineW(const wchar_t* text, uint32_t maxWidth, const wchar_t** lineEnd,
                                      TEXTRESOURCE* resource, bool* cut)
{
    const wchar_t* ignored = nullptr;
    if (!lineEnd)
        lineEnd = &ignored;
    if (!s_getWidthW || !text || !*text)
    {
        *lineEnd = nullptr;
        return nullptr;
    }
    const bool hangulAsBlanks = (s_option & WORDWRAP_OPTION_HANGULBLANKS) != 0;
    const bool lineRules = (s_option & WORDWRAP_OPTION_LINERULES) != 0;

    // 2. Measure up to the end, a line feed or the character that overflows.
    const wchar_t* p = text;
    uint64_t sum = 0;
    bool overflow = false;
    while (*p && *p != 0x000A)
    {
        sum += s_getWidthW(resource, *p);
        if (sum > maxWidth)
        {
            overflow = true;
            break;
        }
        ++p;
    }

    // 3. Nothing fits before p: the first character stands alone (a line feed makes an empty line).
    if (p == text && *p)
    {
        *lineEnd = IsBlankOrLineFeed(*p) ? nullptr : p;
        if (*p == 0x000A)
            return p[1] ? p + 1 : nullptr;
        return NextLineStart(p + 1);
    }

    // 4. The line ends at a line feed or at the end of the text.
    if (!overflow)
    {
        const bool lineFeed = *p == 0x000A;
        const wchar_t* last = p - 1;
        while (last >= text && IsBlankOrLineFeed(*last))
            --last;
        *lineEnd = last >= text ? last : nullptr;
        if (lineFeed)
            return p[1] ? p + 1 : nullptr;
        return nullptr;
    }

    // 5. Search backwards for a break before p.
    const wchar_t* cutPoint = p;
    bool found = false;
    while (p > text)
    {
        if (IsBlank(*p))
        {
            const wchar_t* q = p - 1;
            while (q >= text && IsBlankOrLineFeed(*q))
                --q;
            if (q < text)
            {
                *lineEnd = nullptr;
                return NextLineStart(p);
            }
            p = q + 1;
        }
        if (p == text)
            break;
        bool allowed =
            IsBlank(*p) || EastAsian(*p, hangulAsBlanks) || EastAsian(p[-1], hangulAsBlanks) || p[-1] == L'-';
        if (allowed && lineRules && (InSet(NON_BEGINNING, *p) || InSet(NON_ENDING, p[-1])))
            allowed = false;
        if (allowed)
        {
            found = true;
            break;
        }
        --p;
    }

    // 6. No break: the word is cut where it overflowed.
    if (!found)
    {
        LOG::w(
            "There is a word cut by the wordwrap! The container is too small or the font size is too big!");
        if (cut)
            *cut = true;
        *lineEnd = cutPoint - 1;
        return cutPoint;
    }

    // 7. The line ends before p; the next one starts after p's blanks.
    *lineEnd = p - 1;
    return NextLineStart(p);
}
