// Working strings: GENSTRING (text on pooled 512-character slots, longer text on heap buffers of whole
// kilo-characters, with a cached length) and FIXEDSTRING (a plain in-place buffer with printf-style Print).
// Wide text holds one UTF-16 unit per wchar_t (see PlatformUtil.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/MemoryManager.h"

template <class T> struct GENSTRINGSLOT
{
    T m_text[512];
};

// The two process-wide slot pools of GENSTRING. Every unit that includes this header holds one guard object:
// the first guard to be constructed makes the pools, the last to be destroyed frees them, so a string with
// static storage can use them from its constructor to its destructor.
class GENSTRINGPOOLS
{
public:
    using CHARPOOL = MEMORYMANAGER<GENSTRINGSLOT<char>, 32, 32>;
    using WIDEPOOL = MEMORYMANAGER<GENSTRINGSLOT<wchar_t>, 32, 32>;

    GENSTRINGPOOLS();
    ~GENSTRINGPOOLS();

    // Null once the pools are gone at exit.
    static CHARPOOL* GetPool(char*);
    static WIDEPOOL* GetPool(wchar_t*);
};

static GENSTRINGPOOLS s_genstringPoolsGuard;

template <class T> class GENSTRING
{
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

public:
    static constexpr unsigned long SLOT_LENGTH = 512;
    static constexpr unsigned long HEAP_GRANULE = 1024;

    GENSTRING() { Init(); }
    GENSTRING(const GENSTRING& other);
    GENSTRING& operator=(const GENSTRING& other);
    virtual ~GENSTRING() { Release(); }

    void Init();
    const T* S() const { return m_text ? m_text : s_empty; }
    // The buffer for writing in place (after SetLength); the cached length is counted again on its next
    // query.
    T* Buffer();
    unsigned long Length();
    // Makes room for n characters plus the terminator, keeping the text; n = 0 releases the buffer.
    void SetLength(unsigned long n);
    void Release();
    void Clear() { Release(); }
    unsigned long GetCapacity() const { return m_capacity; }
    bool IsHeapBuffer() const { return (m_flags & FLAG_HEAP) != 0; }

    GENSTRING& operator=(const T* text);

    // printf-style formatting; the result is cut at 16,383 characters.
    __attribute__((format(printf, 2, 3))) void Print(const char* format,
                                                     ...) requires std::is_same_v<T, char>;

    // Building wide text from 8-bit attribute text: ask EncodedLength, SetLength, then Decode or
    // FromSingleChar.
    static bool EncodedLength(const char* text, unsigned long* n) requires std::is_same_v<T, wchar_t>;
    static void Decode(wchar_t* out, const char* text, unsigned long n) requires std::is_same_v<T, wchar_t>;
    static void FromSingleChar(wchar_t* out, const char* text,
                               unsigned long n) requires std::is_same_v<T, wchar_t>;

    static T* gencpy(T* destination, const T* source);
    static size_t genlen(const T* text);

private:
    static constexpr uint8_t FLAG_LENGTHVALID = 1;
    static constexpr uint8_t FLAG_HEAP = 2;
    static constexpr T s_empty[1] = {0};

    T* m_text;
    uint32_t m_capacity;
    uint32_t m_length;
    uint8_t m_flags;
};

// Writes the "WC" encoding of text into out.
void WCEncode(const wchar_t* text, GENSTRING<char>& out);
// Writes an 8-bit copy of at most 511 units into out (at least 512 bytes); a unit above 0xFF becomes '?'.
void WideToShortstring(const wchar_t* text, char* out);

template <int N, class T> class FIXEDSTRING
{
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

public:
    FIXEDSTRING() { m_text[0] = 0; }
    FIXEDSTRING(const T* text) { *this = text; }

    // Copies at most N - 1 characters.
    FIXEDSTRING& operator=(const T* text);
    const T* S() const { return m_text; }
    T* Buffer() { return m_text; }
    size_t Length() const { return GENSTRING<T>::genlen(m_text); }

    // printf-style formatting cut at 509 characters. The wide form follows WideFormatV (PlatformUtil.h).
    __attribute__((format(printf, 2, 3))) void Print(const char* format,
                                                     ...) requires std::is_same_v<T, char>;
    void Print(const wchar_t* format, ...) requires std::is_same_v<T, wchar_t>;

    // Narrows at most N - 1 units (low 8 bits of each).
    const char* Convert(const wchar_t* text) requires std::is_same_v<T, char>;
    void GetShortstring(char* out) const requires std::is_same_v<T, wchar_t>;
    // Attribute text: a "WC" encoding is decoded, other text widened; at most N - 1 units.
    void SetEncodedData(const char* text) requires std::is_same_v<T, wchar_t>;
    void GetEncoded(GENSTRING<char>& out) const requires std::is_same_v<T, wchar_t>;

private:
    T m_text[N];
};
