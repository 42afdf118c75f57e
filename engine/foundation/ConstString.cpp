// CONSTANTSTRING: heap-owned text values and their 8-bit, wide and "WC" conversions.
#include "foundation/ConstString.h"

#include <cstring>

#include "foundation/PlatformUtil.h"

// Keeps each text in a buffer of its own, which assignment and the conversions obtain through
// Allocate and Clear gives back. Allocate sets the length but writes no characters, so its callers
// fill the buffer afterwards. A failed allocation leaves an empty string instead of reporting an
// error. Each character type has its own heap pointer, but CreateHeap looks heaps up by name, so
// both lead to one heap.
template <class T> HEAP* CONSTANTSTRING<T>::GetClassHeap()
{
    if (!s_pHeap)
        s_pHeap = HEAPFACTORY::CreateHeap("CONSTANTSTRING");
    return s_pHeap;
}

template <class T> CONSTANTSTRING<T>::CONSTANTSTRING() : m_text(nullptr), m_length(0)
{
    GetClassHeap();
}

// The delegated constructor nulls m_text first, so the assignment finds no old buffer to free.
template <class T> CONSTANTSTRING<T>::CONSTANTSTRING(const CONSTANTSTRING& other) : CONSTANTSTRING()
{
    *this = other.S();
}

template <class T> CONSTANTSTRING<T>::CONSTANTSTRING(const T* text) : CONSTANTSTRING()
{
    *this = text;
}

template <class T> void CONSTANTSTRING<T>::Clear()
{
    // GenericFree ignores null, so clearing an empty string is harmless.
    HEAPFACTORY::GenericFree(m_text);
    m_text = nullptr;
    m_length = 0;
}

template <class T> bool CONSTANTSTRING<T>::Allocate(unsigned long units)
{
    // The old buffer goes before the new one is requested, so a caller still reading from it must
    // detach it first.
    Clear();
    HEAP* heap = GetClassHeap();
    if (!heap)
        return false;
    // The extra unit is for the terminator, which m_length leaves out: "abc" takes 4 units and has
    // length 3.
    m_text = static_cast<T*>(heap->Align(32, (units + 1) * sizeof(T), __FILE__, __LINE__));
    if (!m_text)
        return false;
    m_length = static_cast<uint32_t>(units);
    return true;
}

template <class T> CONSTANTSTRING<T>& CONSTANTSTRING<T>::operator=(const T* text)
{
    if (text == m_text && m_text)
        return *this;
    size_t length = text ? GENSTRING<T>::genlen(text) : 0;
    if (length == 0)
    {
        Clear();
        return *this;
    }
    // The source may lie inside the buffer being replaced.
    T* old = m_text;
    // Detaching hides the old buffer from the Clear in Allocate, so a source such as S() + 3 stays
    // readable until the copy is done.
    m_text = nullptr;
    if (Allocate(length))
        std::memcpy(m_text, text, (length + 1) * sizeof(T));
    HEAPFACTORY::GenericFree(old);
    return *this;
}

template class CONSTANTSTRING<char>;
template class CONSTANTSTRING<wchar_t>;

// The members for one character type come after the class instantiations above, which therefore leave them
// out for the other type, and are instantiated one by one.
template <class T>
const char* CONSTANTSTRING<T>::Convert(const wchar_t* text) requires std::is_same_v<T, char>
{
    size_t length = text ? std::wcslen(text) : 0;
    if (m_text)
        std::memset(m_text, 0, m_length);
    // Empty text keeps the zeroed buffer: S() reads as empty while Length() is unchanged.
    if (length == 0)
        return S();
    // m_length acts as the capacity here: 3 units stored over a length of 5 reuse the buffer, 8
    // units replace it.
    if (m_length < length)
    {
        if (!Allocate(length))
            return S();
    }
    for (size_t i = 0; i < length; ++i)
        m_text[i] = NarrowChar(text[i]);
    m_text[length] = 0;
    return S();
}

template <class T>
const wchar_t* CONSTANTSTRING<T>::Convert(const char* text) requires std::is_same_v<T, wchar_t>
{
    Clear();
    size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || !Allocate(length))
        return S();
    GENSTRING<wchar_t>::FromSingleChar(m_text, text, length);
    return S();
}

template <class T> void CONSTANTSTRING<T>::GetShortstring(char* out) const requires std::is_same_v<T, wchar_t>
{
    WideToShortstring(S(), out);
}

template <class T>
void CONSTANTSTRING<T>::SetEncodedData(const char* text) requires std::is_same_v<T, wchar_t>
{
    unsigned long units = 0;
    bool encoded = GENSTRING<wchar_t>::EncodedLength(text, &units);
    if (units == 0 || !Allocate(units))
    {
        // Needed for a count of 0, where Allocate is skipped and the old text would otherwise
        // remain.
        Clear();
        return;
    }
    if (encoded)
        GENSTRING<wchar_t>::Decode(m_text, text, units);
    else
        GENSTRING<wchar_t>::FromSingleChar(m_text, text, units);
}

template <class T>
void CONSTANTSTRING<T>::GetEncoded(GENSTRING<char>& out) const requires std::is_same_v<T, wchar_t>
{
    WCEncode(S(), out);
}

// These bodies are visible only in this unit, so a new member limited to one character type needs
// its own line here to link elsewhere.
template const char* CONSTANTSTRING<char>::Convert(const wchar_t*);
template const wchar_t* CONSTANTSTRING<wchar_t>::Convert(const char*);
template void CONSTANTSTRING<wchar_t>::GetShortstring(char*) const;
template void CONSTANTSTRING<wchar_t>::SetEncodedData(const char*);
template void CONSTANTSTRING<wchar_t>::GetEncoded(GENSTRING<char>&) const;
