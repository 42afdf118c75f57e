// CONSTANTSTRING: a stored text value owning a heap buffer of exactly its size on the heap "CONSTANTSTRING".
// The empty string holds no buffer; S() then gives a shared empty text, never null. Wide text holds one
// UTF-16 unit per wchar_t (see PlatformUtil.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/HeapManager.h"
#include "foundation/ShortString.h"

template <class T> class CONSTANTSTRING
{
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

public:
    CONSTANTSTRING();
    CONSTANTSTRING(const CONSTANTSTRING& other);
    CONSTANTSTRING(const T* text);
    ~CONSTANTSTRING() { Clear(); }

    CONSTANTSTRING& operator=(const T* text);
    CONSTANTSTRING& operator=(const CONSTANTSTRING& other) { return *this = other.S(); }

    const T* S() const { return m_text ? m_text : s_empty; }
    unsigned int Length() const { return m_length; }
    void Clear();

    // Stores the wide text narrowed (low 8 bits of each unit). The buffer only grows: Length() may then
    // exceed the text's length.
    const char* Convert(const wchar_t* text) requires std::is_same_v<T, char>;
    // Stores the 8-bit text widened byte for byte.
    const wchar_t* Convert(const char* text) requires std::is_same_v<T, wchar_t>;
    // An 8-bit copy of at most 511 units into out (at least 512 bytes); a unit above 0xFF becomes '?'.
    void GetShortstring(char* out) const requires std::is_same_v<T, wchar_t>;
    // Attribute text: a "WC" encoding is decoded, other text widened.
    void SetEncodedData(const char* text) requires std::is_same_v<T, wchar_t>;
    void GetEncoded(GENSTRING<char>& out) const requires std::is_same_v<T, wchar_t>;

    static HEAP* GetClassHeap();
    static const CONSTANTSTRING EMPTY;
    inline static HEAP* s_pHeap = nullptr;

private:
    // Replaces the buffer by one of units + 1 characters (length units); false when the heap cannot serve it.
    bool Allocate(unsigned long units);

    static constexpr T s_empty[1] = {0};

    T* m_text;
    uint32_t m_length;
};

template <class T> const CONSTANTSTRING<T> CONSTANTSTRING<T>::EMPTY;
