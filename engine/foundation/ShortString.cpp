// GENSTRING on the pooled slots, FIXEDSTRING formatting and the wide-text conversions they share.
#include "foundation/ShortString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/Safestring.h"

namespace
{

constexpr int k_printBufferSize = 16384;
constexpr unsigned long k_shortstringUnits = 511;

// Counts the live GENSTRINGPOOLS objects. It is zero before any dynamic initialisation, so the
// first guard constructed, in whichever unit, builds the pools.
int g_poolGuards = 0;
GENSTRINGPOOLS::CHARPOOL* g_charPool = nullptr;
GENSTRINGPOOLS::WIDEPOOL* g_widePool = nullptr;
// Raw bytes rather than pool objects, so the pools get no static construction or destruction of
// their own and live exactly as long as the guard count is above zero.
alignas(GENSTRINGPOOLS::CHARPOOL) unsigned char g_charPoolStorage[sizeof(GENSTRINGPOOLS::CHARPOOL)];
alignas(GENSTRINGPOOLS::WIDEPOOL) unsigned char g_widePoolStorage[sizeof(GENSTRINGPOOLS::WIDEPOOL)];

// Copy at most limit units of text, then the terminator.
template <class FROM, class TO>
void CopyUnits(TO* out, const FROM* text, unsigned long limit, TO (*convert)(FROM))
{
    // Needs room for limit + 1 units in out, since the terminator comes on top of limit; a null
    // text gives an empty string.
    unsigned long i = 0;
    for (; text && text[i] && i < limit; ++i)
        out[i] = convert(text[i]);
    out[i] = 0;
}

} // namespace

GENSTRINGPOOLS::GENSTRINGPOOLS()
{
    if (g_poolGuards++ == 0)
    {
        g_charPool = new (g_charPoolStorage) CHARPOOL();
        g_widePool = new (g_widePoolStorage) WIDEPOOL();
    }
}

GENSTRINGPOOLS::~GENSTRINGPOOLS()
{
    // The last guard ends both pools. The pointers go back to null so that a GENSTRING released
    // later finds no pool and leaves its slot alone.
    if (--g_poolGuards == 0)
    {
        g_charPool->~CHARPOOL();
        g_widePool->~WIDEPOOL();
        g_charPool = nullptr;
        g_widePool = nullptr;
    }
}

// The argument is never read; its type picks the overload, which lets GENSTRING<T> pass a null T*.
// The result is null while no guard is alive.
GENSTRINGPOOLS::CHARPOOL* GENSTRINGPOOLS::GetPool(char*)
{
    return g_charPool;
}

GENSTRINGPOOLS::WIDEPOOL* GENSTRINGPOOLS::GetPool(wchar_t*)
{
    return g_widePool;
}

template <class T> GENSTRING<T>::GENSTRING(const GENSTRING& other)
{
    // The assignment below can reach Release, which reads m_text and m_flags, so the fields must
    // be set first.
    Init();
    *this = other.S();
}

template <class T> GENSTRING<T>& GENSTRING<T>::operator=(const GENSTRING& other)
{
    if (this != &other)
        *this = other.S();
    return *this;
}

template <class T> void GENSTRING<T>::Init()
{
    // Forgets the buffer without freeing it, so a string that owns one has to go through Release.
    m_text = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_flags = FLAG_LENGTHVALID;
}

template <class T> T* GENSTRING<T>::Buffer()
{
    // The caller may write through the returned pointer, so the cached length is dropped and
    // Length rescans. The pointer is null when the string holds no buffer.
    m_flags &= static_cast<uint8_t>(~FLAG_LENGTHVALID);
    return m_text;
}

template <class T> unsigned long GENSTRING<T>::Length()
{
    if (!(m_flags & FLAG_LENGTHVALID))
    {
        // The scan stops at m_capacity even if no terminator was written.
        unsigned long length = 0;
        while (m_text && length < m_capacity && m_text[length])
            ++length;
        m_length = static_cast<uint32_t>(length);
        m_flags |= FLAG_LENGTHVALID;
    }
    return m_length;
}

// Makes room for n units plus the terminator and keeps the present text. A buffer that is large
// enough stays as it is, and 0 frees it. If allocation fails the string ends up empty with a null
// m_text, which callers have to check.
template <class T> void GENSTRING<T>::SetLength(unsigned long n)
{
    if (n == 0)
    {
        Release();
        return;
    }
    if (n + 1 <= m_capacity)
        return;
    T* text = nullptr;
    unsigned long capacity = 0;
    uint8_t flags = 0;
    // A missing pool or a failed slot allocation leaves text null and falls through to the heap,
    // even for a short string.
    if (n + 1 <= SLOT_LENGTH)
    {
        if (auto* pool = GENSTRINGPOOLS::GetPool(static_cast<T*>(nullptr)))
            if (auto* slot = pool->AllocObj())
            {
                text = slot->m_text;
                capacity = SLOT_LENGTH;
            }
    }
    if (!text)
    {
        // Rounds up to whole granules and always exceeds n + 1: when n + 1 is exactly one granule,
        // the result is two.
        capacity = ((n + 1) / HEAP_GRANULE + 1) * HEAP_GRANULE;
        text = new (std::nothrow) T[capacity];
        flags = FLAG_HEAP;
        if (!text)
        {
            Release();
            return;
        }
    }
    // The old capacity is below n + 1 here, so copying all of it fits the new buffer.
    if (m_text)
        std::memcpy(text, m_text, m_capacity * sizeof(T));
    else
        text[0] = 0;
    // Must follow the copy, as it frees the old buffer, and precede the assignments, as it resets
    // the fields. The new flags lack FLAG_LENGTHVALID, so the next Length scans.
    Release();
    m_text = text;
    m_capacity = static_cast<uint32_t>(capacity);
    m_flags = flags;
}

template <class T> void GENSTRING<T>::Release()
{
    if (m_text)
    {
        if (m_flags & FLAG_HEAP)
            delete[] m_text;
        else if (auto* pool = GENSTRINGPOOLS::GetPool(static_cast<T*>(nullptr)))
        {
            // The slot is recovered from its text pointer, which requires m_text to sit at the
            // very start of GENSTRINGSLOT.
            auto* slot = reinterpret_cast<GENSTRINGSLOT<T>*>(m_text);
            pool->DeallocObj(&slot);
        }
    }
    Init();
}

template <class T> GENSTRING<T>& GENSTRING<T>::operator=(const T* text)
{
    size_t length = text ? genlen(text) : 0;
    if (length == 0)
    {
        Release();
        return *this;
    }
    SetLength(length);
    if (!m_text)
        return *this;
    // The text may be a tail of this string's own buffer. It then already fits, so SetLength keeps
    // the buffer, and memmove copes with the overlap.
    std::memmove(m_text, text, (length + 1) * sizeof(T));
    m_flags &= static_cast<uint8_t>(~FLAG_LENGTHVALID);
    return *this;
}

template <class T> T* GENSTRING<T>::gencpy(T* destination, const T* source)
{
    if constexpr (std::is_same_v<T, char>)
        return std::strcpy(destination, source);
    else
        return std::wcscpy(destination, source);
}

template <class T> size_t GENSTRING<T>::genlen(const T* text)
{
    if constexpr (std::is_same_v<T, char>)
        return std::strlen(text);
    else
        return std::wcslen(text);
}

template class GENSTRING<char>;
template class GENSTRING<wchar_t>;

// The members for one character type come after the class instantiations above, which therefore leave them
// out for the other type, and are instantiated one by one.
template <class T> void GENSTRING<T>::Print(const char* format, ...) requires std::is_same_v<T, char>
{
    // Formatting goes to a local buffer first, so the arguments may point into this string's own
    // text.
    char buffer[k_printBufferSize];
    va_list args;
    va_start(args, format);
    int result = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had: 20000 is cut to 16383 and logged,
    // while a negative result empties the string.
    unsigned long length = result < 0 ? 0 : static_cast<unsigned long>(result);
    if (length > k_printBufferSize - 1)
    {
        length = k_printBufferSize - 1;
        buffer[length] = 0;
        LOG::e("ERROR!! - Tried to write more than %d chars to a string, it was truncated!",
               k_printBufferSize);
    }
    if (length == 0)
    {
        Release();
        return;
    }
    *this = buffer;
}

template <class T>
bool GENSTRING<T>::EncodedLength(const char* text, unsigned long* n) requires std::is_same_v<T, wchar_t>
{
    // Sets n to the wide units the text will yield: "WCBBA" gives 1 and true, "WCAB" gives its
    // byte count 4 and false, and null gives 0 and false.
    size_t length = text ? std::strlen(text) : 0;
    size_t units = 0;
    if (WCIsEncoded(text, length, &units))
    {
        *n = units;
        return true;
    }
    *n = length;
    return false;
}

template <class T>
void GENSTRING<T>::Decode(wchar_t* out, const char* text, unsigned long n) requires std::is_same_v<T, wchar_t>
{
    // Expects n from EncodedLength and room for n + 1 units in out; the 2 skips the "WC" prefix,
    // which isn't checked again.
    for (unsigned long i = 0; i < n; ++i)
        out[i] = WCDecodeUnit(text + 2 + 3 * i);
    out[n] = 0;
}

template <class T>
void GENSTRING<T>::FromSingleChar(wchar_t* out, const char* text,
                                  unsigned long n) requires std::is_same_v<T, wchar_t>
{
    for (unsigned long i = 0; i < n; ++i)
        out[i] = WidenChar(text[i]);
    out[n] = 0;
}

template void GENSTRING<char>::Print(const char*, ...);
template bool GENSTRING<wchar_t>::EncodedLength(const char*, unsigned long*);
template void GENSTRING<wchar_t>::Decode(wchar_t*, const char*, unsigned long);
template void GENSTRING<wchar_t>::FromSingleChar(wchar_t*, const char*, unsigned long);

void WCEncode(const wchar_t* text, GENSTRING<char>& out)
{
    size_t units = text ? std::wcslen(text) : 0;
    // The encoding takes 2 + 3 * units characters, so this leaves one to spare: one unit asks for
    // 6 and uses 5. A null or empty text still produces "WC", not an empty string.
    out.SetLength(3 * (units + 1));
    char* buffer = out.Buffer();
    if (!buffer)
        return;
    buffer[0] = 'W';
    buffer[1] = 'C';
    for (size_t i = 0; i < units; ++i)
        WCEncodeUnit(text[i], buffer + 2 + 3 * i);
    buffer[2 + 3 * units] = 0;
}

void WideToShortstring(const wchar_t* text, char* out)
{
    // Requires 512 bytes at out. Units above 0xFF become '?' before NarrowChar sees them, whereas
    // FIXEDSTRING::Convert hands it each unit directly.
    CopyUnits<wchar_t, char>(out, text, k_shortstringUnits,
                             [](wchar_t unit)
                             { return static_cast<unsigned int>(unit) > 0xFF ? '?' : NarrowChar(unit); });
}

template <int N, class T> FIXEDSTRING<N, T>& FIXEDSTRING<N, T>::operator=(const T* text)
{
    CopyUnits<T, T>(m_text, text, N - 1, [](T c) { return c; });
    return *this;
}

template class FIXEDSTRING<512, char>;
template class FIXEDSTRING<512, wchar_t>;

// The members for one character type come after the class instantiations above, which therefore leave them
// out for the other type, and are instantiated one by one.
template <int N, class T>
void FIXEDSTRING<N, T>::Print(const char* format, ...) requires std::is_same_v<T, char>
{
    va_list args;
    va_start(args, format);
    // With N = 512 the size passed is 510, so at most 509 characters are kept and the rest is
    // dropped without a log entry. Output goes straight into m_text, so no argument may point into
    // it.
    std::vsnprintf(m_text, N - 2, format, args);
    va_end(args);
}

template <int N, class T>
void FIXEDSTRING<N, T>::Print(const wchar_t* format, ...) requires std::is_same_v<T, wchar_t>
{
    va_list args;
    va_start(args, format);
    WideFormatV(m_text, N - 2, format, args);
    va_end(args);
}

template <int N, class T>
const char* FIXEDSTRING<N, T>::Convert(const wchar_t* text) requires std::is_same_v<T, char>
{
    CopyUnits<wchar_t, char>(m_text, text, N - 1, NarrowChar);
    // Points into this object, so the next write to it changes the returned text.
    return m_text;
}

template <int N, class T>
void FIXEDSTRING<N, T>::GetShortstring(char* out) const requires std::is_same_v<T, wchar_t>
{
    WideToShortstring(m_text, out);
}

template <int N, class T>
void FIXEDSTRING<N, T>::SetEncodedData(const char* text) requires std::is_same_v<T, wchar_t>
{
    unsigned long units = 0;
    bool encoded = GENSTRING<wchar_t>::EncodedLength(text, &units);
    // Leaves room for the terminator that both branches write at index units. The limit counts
    // decoded units, not bytes, so an encoded text of 600 units keeps its first 511 whole.
    if (units > N - 1)
        units = N - 1;
    if (encoded)
        GENSTRING<wchar_t>::Decode(m_text, text, units);
    else
        GENSTRING<wchar_t>::FromSingleChar(m_text, text, units);
}

template <int N, class T>
void FIXEDSTRING<N, T>::GetEncoded(GENSTRING<char>& out) const requires std::is_same_v<T, wchar_t>
{
    WCEncode(m_text, out);
}

template void FIXEDSTRING<512, char>::Print(const char*, ...);
template void FIXEDSTRING<512, wchar_t>::Print(const wchar_t*, ...);
template const char* FIXEDSTRING<512, char>::Convert(const wchar_t*);
template void FIXEDSTRING<512, wchar_t>::GetShortstring(char*) const;
template void FIXEDSTRING<512, wchar_t>::SetEncodedData(const char*);
template void FIXEDSTRING<512, wchar_t>::GetEncoded(GENSTRING<char>&) const;
