// Case-insensitive comparisons, lower-casing, sleeping and locale-free wide formatting.
#include "foundation/PlatformUtil.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "os/OS.h"

// Compares text without regard to case, lower-cases it in place, sleeps, and formats wide text in
// printf style. The comparisons lower both sides through LowerChar and return at the first
// difference. The formatter walks the format once: plain units go straight to a WIDEOUTPUT, while
// each '%' is parsed into a CONVERSION that selects which argument type to fetch and how to print
// it. Parser and printers advance one shared argument list, so a conversion must consume exactly
// what the caller passed or later ones read the wrong values.
char* strlwr(char* s)
{
    if (!s)
        return s;
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(LowerChar(static_cast<unsigned char>(*p)));
    return s;
}

int _memicmp(const char* a, const char* b, int n)
{
    if (!a || !b)
        return 0;
    for (int i = 0; i < n; ++i)
    {
        // The cast makes bytes of 128 and above compare as larger than ASCII, whether or not char
        // is signed.
        int ca = LowerChar(static_cast<unsigned char>(a[i]));
        int cb = LowerChar(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return 0;
}

int strnicmp(const char* a, const char* b, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
    {
        int ca = LowerChar(static_cast<unsigned char>(a[i]));
        int cb = LowerChar(static_cast<unsigned char>(b[i]));
        // Two zeros end the comparison, so neither text is read past its terminator. When one text
        // ends first, its zero takes part in the difference: "a" against "ab" gives 0 - 98 = -98.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int stricmp(const char* a, const char* b)
{
    return strnicmp(a, b, static_cast<unsigned long>(-1));
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
    {
        // The ends are tested before lowering, so a shorter text gives exactly -1 or 1, not a
        // difference as in strnicmp.
        if (a[i] == 0 && b[i] == 0)
            return 0;
        if (a[i] == 0)
            return -1;
        if (b[i] == 0)
            return 1;
        int ca = LowerChar(static_cast<int>(a[i]));
        int cb = LowerChar(static_cast<int>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return 0;
}

int wcsicmp(const wchar_t* a, const wchar_t* b)
{
    return _wcsnicmp(a, b, static_cast<unsigned long>(-1));
}

void Sleep(unsigned long ms)
{
    OSSleepTicks(OSMillisecondsToTicks(static_cast<int64_t>(ms)));
}

namespace
{

// Output of WideFormatV: keeps what fits, remembers whether anything did not.
struct WIDEOUTPUT
{
    wchar_t* m_out;
    size_t m_size;
    // Units written so far, without the terminator. It stays below m_size unless m_size is 0, so
    // WideFormatV can store the terminator at this index.
    size_t m_count = 0;
    bool m_overflow = false;

    void Put(wchar_t unit)
    {
        // One place is held back for the terminator: with size 4, "abcd" keeps "abc" and sets
        // m_overflow. A full buffer never regains room, so the output is an unbroken prefix of the
        // whole text.
        if (m_count + 1 < m_size)
            m_out[m_count++] = unit;
        else
            m_overflow = true;
    }
    void PutNarrow(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(WidenChar(text[i]));
    }
};

struct CONVERSION
{
    char m_flags[8] = {};
    int m_width = -1;
    int m_precision = -1;
    char m_length[3] = {};
    char m_type = 0;
    bool m_leftAlign = false;
};

// Formats one numeric conversion through the narrow snprintf and widens the result.
template <class VALUE> void PutNumber(WIDEOUTPUT& out, const CONVERSION& conversion, VALUE value)
{
    // Rebuilds the conversion as a narrow format with any '*' already replaced by its number, so
    // value is the only argument: flag 0, width 5 and type d become "%05d", and 42 prints as
    // 00042.
    char spec[48];
    int at = std::snprintf(spec, sizeof(spec), "%%%s", conversion.m_flags);
    if (conversion.m_width >= 0)
        at += std::snprintf(spec + at, sizeof(spec) - at, "%d", conversion.m_width);
    if (conversion.m_precision >= 0)
        at += std::snprintf(spec + at, sizeof(spec) - at, ".%d", conversion.m_precision);
    std::snprintf(spec + at, sizeof(spec) - at, "%s%c", conversion.m_length, conversion.m_type);

    char small[128];
    int length = std::snprintf(small, sizeof(small), spec, value);
    if (length < 0)
        return;
    // snprintf returns the length the whole text needs even when it was cut, so results of 128
    // characters or more, such as from %200d, are formatted again into a buffer that fits.
    if (static_cast<size_t>(length) < sizeof(small))
    {
        out.PutNarrow(small, static_cast<size_t>(length));
        return;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::snprintf(large.data(), large.size(), spec, value);
    out.PutNarrow(large.data(), static_cast<size_t>(length));
}

// Text conversions: precision limits the units taken, width pads with spaces.
template <class CHAR>
void PutText(WIDEOUTPUT& out, const CONVERSION& conversion, const CHAR* text, size_t length)
{
    // Precision cuts before width pads: %5.2s on "abc" takes 2 units and puts 3 spaces before
    // them.
    if (conversion.m_precision >= 0 && length > static_cast<size_t>(conversion.m_precision))
        length = static_cast<size_t>(conversion.m_precision);
    size_t padding = conversion.m_width > 0 && static_cast<size_t>(conversion.m_width) > length
                         ? static_cast<size_t>(conversion.m_width) - length
                         : 0;
    if (!conversion.m_leftAlign)
        for (size_t i = 0; i < padding; ++i)
            out.Put(L' ');
    for (size_t i = 0; i < length; ++i)
    {
        if constexpr (sizeof(CHAR) == 1)
            out.Put(WidenChar(text[i]));
        else
            out.Put(text[i]);
    }
    if (conversion.m_leftAlign)
        for (size_t i = 0; i < padding; ++i)
            out.Put(L' ');
}

bool IsLength(wchar_t c)
{
    return c == L'h' || c == L'l' || c == L'L' || c == L'z' || c == L'j' || c == L't' || c == L'q';
}

int ReadNumber(const wchar_t*& p)
{
    // Without digits the result is 0, so "%.f" has precision 0 rather than none.
    int value = 0;
    while (*p >= L'0' && *p <= L'9')
        value = value * 10 + static_cast<int>(*p++ - L'0');
    return value;
}

// Reads flags, width, precision and length after a '%'; p is left on the conversion character.
CONVERSION ReadConversion(const wchar_t*& p, va_list& args)
{
    CONVERSION conversion;
    size_t flagCount = 0;
    // A leading 0 is taken as a flag here, so in %08d the width read below is 8. Flags beyond the
    // seven that fit are skipped, not stored.
    while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0')
    {
        if (*p == L'-')
            conversion.m_leftAlign = true;
        if (flagCount + 1 < sizeof(conversion.m_flags))
            conversion.m_flags[flagCount++] = static_cast<char>(*p);
        ++p;
    }
    if (*p == L'*')
    {
        ++p;
        conversion.m_width = va_arg(args, int);
        // As in printf, a negative '*' width means left alignment: -6 becomes width 6 plus '-'.
        // PutText looks at m_leftAlign and PutNumber at the flag text, so both have to carry it.
        if (conversion.m_width < 0)
        {
            conversion.m_width = -conversion.m_width;
            conversion.m_leftAlign = true;
            if (flagCount + 1 < sizeof(conversion.m_flags))
                conversion.m_flags[flagCount++] = '-';
        }
    }
    else if (*p >= L'0' && *p <= L'9')
        conversion.m_width = ReadNumber(p);
    if (*p == L'.')
    {
        ++p;
        if (*p == L'*')
        {
            ++p;
            // A negative '*' precision stays negative, which PutNumber and PutText both treat as
            // not given.
            conversion.m_precision = va_arg(args, int);
        }
        else
            conversion.m_precision = ReadNumber(p);
    }
    size_t lengthCount = 0;
    for (; IsLength(*p); ++p)
    {
        if (*p == L'q')
            std::strcpy(conversion.m_length, "ll");
        else if (lengthCount < 2)
            conversion.m_length[lengthCount++] = static_cast<char>(*p);
    }
    conversion.m_type = *p > 0 && *p < 128 ? static_cast<char>(*p) : 0;
    return conversion;
}

void PutSigned(WIDEOUTPUT& out, const CONVERSION& conversion, va_list& args)
{
    // The fetched type has to match the passed one. h and hh reach the last branch because such
    // arguments are promoted to int; the length kept in the conversion lets snprintf narrow them
    // again, so %hhd with 257 prints 1.
    const char* length = conversion.m_length;
    if (!std::strcmp(length, "ll"))
        PutNumber(out, conversion, va_arg(args, long long));
    else if (!std::strcmp(length, "l"))
        PutNumber(out, conversion, va_arg(args, long));
    else if (!std::strcmp(length, "z") || !std::strcmp(length, "t"))
        PutNumber(out, conversion, va_arg(args, ptrdiff_t));
    else if (!std::strcmp(length, "j"))
        PutNumber(out, conversion, va_arg(args, intmax_t));
    else
        PutNumber(out, conversion, va_arg(args, int));
}

void PutUnsigned(WIDEOUTPUT& out, const CONVERSION& conversion, va_list& args)
{
    const char* length = conversion.m_length;
    if (!std::strcmp(length, "ll"))
        PutNumber(out, conversion, va_arg(args, unsigned long long));
    else if (!std::strcmp(length, "l"))
        PutNumber(out, conversion, va_arg(args, unsigned long));
    else if (!std::strcmp(length, "z") || !std::strcmp(length, "t"))
        PutNumber(out, conversion, va_arg(args, size_t));
    else if (!std::strcmp(length, "j"))
        PutNumber(out, conversion, va_arg(args, uintmax_t));
    else
        PutNumber(out, conversion, va_arg(args, unsigned int));
}

void PutConversion(WIDEOUTPUT& out, CONVERSION& conversion, va_list& args)
{
    bool narrowText = conversion.m_length[0] == 'h';
    switch (conversion.m_type)
    {
    case 'd':
    case 'i':
        PutSigned(out, conversion, args);
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        PutUnsigned(out, conversion, args);
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (conversion.m_length[0] == 'L')
            PutNumber(out, conversion, va_arg(args, long double));
        else
        {
            // A float argument arrives as double, so h or l is dropped from the spec.
            conversion.m_length[0] = 0;
            PutNumber(out, conversion, va_arg(args, double));
        }
        break;
    case 'p':
        conversion.m_length[0] = 0;
        PutNumber(out, conversion, va_arg(args, void*));
        break;
    case 'S':
        narrowText = true;
        [[fallthrough]];
    case 's':
        if (narrowText)
        {
            // The text is measured before precision is applied, so it has to be terminated even
            // for a conversion such as %.3hs.
            const char* text = va_arg(args, const char*);
            text = text ? text : "(null)";
            PutText(out, conversion, text, std::strlen(text));
        }
        else
        {
            const wchar_t* text = va_arg(args, const wchar_t*);
            text = text ? text : L"(null)";
            PutText(out, conversion, text, std::wcslen(text));
        }
        break;
    case 'C':
        narrowText = true;
        [[fallthrough]];
    case 'c':
    {
        int value = va_arg(args, int);
        if (narrowText)
        {
            char c = static_cast<char>(value);
            PutText(out, conversion, &c, 1);
        }
        else
        {
            wchar_t unit = static_cast<wchar_t>(value);
            PutText(out, conversion, &unit, 1);
        }
        break;
    }
    case 'n':
        // The pointer is fetched and dropped so that the following conversions still line up with
        // their arguments.
        va_arg(args, void*);
        break;
    default:
        break;
    }
}

} // namespace

int WideFormatV(wchar_t* out, size_t size, const wchar_t* format, va_list args)
{
    WIDEOUTPUT output{out, size};
    va_list work;
    // Where va_list is an array type, a va_list parameter is really a pointer and could not bind
    // to the va_list& the helpers take; a local copy can.
    va_copy(work, args);
    for (const wchar_t* p = format; p && *p; ++p)
    {
        if (*p != L'%')
        {
            output.Put(*p);
            continue;
        }
        ++p;
        if (*p == L'%')
        {
            output.Put(L'%');
            continue;
        }
        CONVERSION conversion = ReadConversion(p, work);
        // The format ended inside a conversion. Stopping here keeps the loop's ++p from stepping
        // over the terminator.
        if (*p == 0)
            break;
        PutConversion(output, conversion, work);
    }
    va_end(work);
    if (size > 0)
        out[output.m_count] = 0;
    // With size 0 not even the terminator could be stored, so an empty text also gives -1.
    if (output.m_overflow || size == 0)
        return -1;
    return static_cast<int>(output.m_count);
}

int WideFormat(wchar_t* out, size_t size, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = WideFormatV(out, size, format, args);
    va_end(args);
    return result;
}
