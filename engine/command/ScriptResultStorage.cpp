// Payload blocks of script values: a reference count followed by the payload, taken from three fixed-size
// pools or from the heap "SRESULT", shared by copies and freed by the last owner.
#include <boost/pool/pool.hpp>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "command/ScriptResult.h"
#include "foundation/Log.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"
#include "scripting/ScriptInterpreter.h"

namespace
{
// Stores the payloads that script values share. A block is an int count followed by the payload,
// and a value's word points at the payload, so the count is found by stepping back a header whose
// size depends on the type. SetData makes a block with count 1, CopyFrom adds a share, and Release
// drops one or frees the block when the count is 1. Allocation and freeing both choose pool or
// heap from the block size and a pooled flag, so the two calls must agree on them. A value with a
// block tag has a payload; a failed allocation leaves it NOTSET.
constexpr unsigned long BLOCK_ALIGNMENT = 32;

HEAP* FindOrCreateHeap(const char* name, const char* parent)
{
    HEAP* heap = HEAPFACTORY::FindHeap(name);
    return heap ? heap : HEAPFACTORY::CreateHeap(name, parent);
}

// Chunks of the pool of SIZE-byte blocks come from a heap of their own.
template <unsigned long SIZE> struct SresultAllocator
{
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;

    static HEAP* s_heap;

    static const char* HeapName()
    {
        if constexpr (SIZE == 8)
            return "8b SRESULT pool";
        else if constexpr (SIZE == 12)
            return "12b SRESULT pool";
        else
            return "16b SRESULT pool";
    }
    static HEAP* GetHeap()
    {
        // The heap is looked up once and then cached. It is found by name first, so an existing
        // heap of that name is shared rather than made again.
        if (!s_heap)
            s_heap = FindOrCreateHeap(HeapName(), "MEM1");
        return s_heap;
    }
    static char* malloc(size_type bytes)
    {
        return static_cast<char*>(GetHeap()->Align(BLOCK_ALIGNMENT, bytes, __FILE__, __LINE__));
    }
    static void free(char* block) { GetHeap()->Deallocate(block); }
};

// Null is a constant initialiser, so it is in place before any static initialiser runs and cannot
// wipe out a heap cached early.
template <unsigned long SIZE> HEAP* SresultAllocator<SIZE>::s_heap = nullptr;

constexpr unsigned long FIRST_CHUNK_BLOCKS = 32;

// Made on first use, so values set by other units' static initialisers find them.
boost::pool<SresultAllocator<8>>& Pool1()
{
    // The second argument is the number of blocks in the first chunk, here 32 blocks of 8 bytes.
    static boost::pool<SresultAllocator<8>> pool(8, FIRST_CHUNK_BLOCKS);
    return pool;
}
boost::pool<SresultAllocator<12>>& Pool2()
{
    static boost::pool<SresultAllocator<12>> pool(12, FIRST_CHUNK_BLOCKS);
    return pool;
}
boost::pool<SresultAllocator<16>>& Pool3()
{
    static boost::pool<SresultAllocator<16>> pool(16, FIRST_CHUNK_BLOCKS);
    return pool;
}

// The pools and their heaps exist from start-up on.
struct StorageStartup
{
    // Heaps are made before the pools that draw their chunks from them. If another unit's
    // initialiser was faster, these calls just find what exists.
    StorageStartup()
    {
        SresultAllocator<8>::GetHeap();
        SresultAllocator<12>::GetHeap();
        SresultAllocator<16>::GetHeap();
        Pool1();
        Pool2();
        Pool3();
    }
} s_storageStartup;

HEAP* GetValueHeap()
{
    if (!SRESULT::s_pHeap)
        SRESULT::s_pHeap = FindOrCreateHeap("SRESULT", "MEM1");
    return SRESULT::s_pHeap;
}

// Texts differ from the other payloads: their length varies, they need no destructor and they
// bypass the pools.
template <typename T> constexpr bool IS_TEXT = std::is_same_v<T, char> || std::is_same_v<T, wchar_t>;

// The count sits at the start of the block; the payload follows at its own alignment.
template <typename T> constexpr unsigned long HeaderSize()
{
    // A char payload gets 4 bytes of header with a 4-byte int, although its own alignment is 1,
    // because the count must fit. A type aligned to 8 gets 8, with the count in the first 4.
    return alignof(T) > sizeof(int) ? alignof(T) : sizeof(int);
}

template <typename T> constexpr unsigned long BlockSize()
{
    // A 12-byte payload aligned to 4 makes a 4 + 12 = 16 byte block and comes from a pool; a
    // 16-byte payload makes 20 and comes from the heap.
    return HeaderSize<T>() + sizeof(T);
}

template <typename T> unsigned long TextBlockSize(unsigned long count)
{
    // The count includes the terminator: "abc" takes 4 + 4 = 8 bytes.
    return HeaderSize<T>() + count * sizeof(T);
}

template <typename T> unsigned long TextLength(const T* text)
{
    if constexpr (std::is_same_v<T, char>)
        return std::strlen(text);
    else
        return std::wcslen(text);
}

template <typename T> void* BlockOf(T* payload)
{
    return reinterpret_cast<char*>(payload) - HeaderSize<T>();
}

template <typename T> int& RefCount(T* payload)
{
    return *static_cast<int*>(BlockOf(payload));
}

template <typename T> T* PayloadOf(void* block)
{
    return reinterpret_cast<T*>(static_cast<char*>(block) + HeaderSize<T>());
}

// Header size of the block held by a value of `type`.
unsigned long HeaderSizeOf(SRESULTTYPE type)
{
    // Each case must name the type of the matching union member. A wrong header size would make
    // CopyFrom change memory other than the count.
    switch (type)
    {
    case SRESULT::STRING:
        return HeaderSize<char>();
    case SRESULT::UNICODESTRING:
        return HeaderSize<wchar_t>();
    case SRESULT::V4:
        return HeaderSize<VECTOR4>();
    case SRESULT::V3:
        return HeaderSize<VECTOR3>();
    case SRESULT::V2:
        return HeaderSize<VECTOR2>();
    case SRESULT::ANG:
        return HeaderSize<QUATERNION>();
    case SRESULT::RGB:
        return HeaderSize<RGBCOLOR>();
    case SRESULT::TEXTURE:
        return HeaderSize<TEXTUREDESC>();
    case SRESULT::SCRIPT:
        return HeaderSize<SCRIPTBASE<0>>();
    case SRESULT::SCRIPTEXPRESSION:
        return HeaderSize<SCRIPTBASE<1>>();
    case SRESULT::SAFEID:
        return HeaderSize<::SAFEID>();
    default:
        return 0;
    }
}


// Does the work of RefCount where the payload type is known only from the tag at run time, as in
// CopyFrom.
int& SharedCount(void* payload, SRESULTTYPE type)
{
    return *reinterpret_cast<int*>(static_cast<char*>(payload) - HeaderSizeOf(type));
}
} // namespace

HEAP* SRESULT::s_pHeap = nullptr;

void* SRESULT::InternalAllocateMemory(unsigned long size, bool pooled)
{
    // Sizes are matched exactly: a pooled request of 10 bytes is not rounded up to 12 but goes to
    // the heap.
    if (pooled && size == 8)
        return Pool1().malloc();
    if (pooled && size == 12)
        return Pool2().malloc();
    if (pooled && size == 16)
        return Pool3().malloc();
    return GetValueHeap()->Align(BLOCK_ALIGNMENT, size, __FILE__, __LINE__);
}

// Size and flag must be those of the allocation, or the block would go back to an owner that never
// gave it out.
void SRESULT::InternalFreeMemory(void* block, unsigned long size, bool pooled)
{
    if (pooled && size == 8)
        Pool1().free(block);
    else if (pooled && size == 12)
        Pool2().free(block);
    else if (pooled && size == 16)
        Pool3().free(block);
    else
        GetValueHeap()->Deallocate(block);
}

template <typename T> void SRESULT::AllocateMemory(T*& word, const T* value)
{
    void* block = InternalAllocateMemory(BlockSize<T>(), true);
    if (!block)
    {
        LOG::e("SRESULT::AllocateMemory> Error - no memory for a %lu byte block", BlockSize<T>());
        word = nullptr;
        return;
    }
    *static_cast<int*>(block) = 1;
    // The payload is constructed first and assigned second, so a null value leaves a
    // default-constructed payload.
    T* payload = new (PayloadOf<T>(block)) T();
    if (value)
        *payload = *value;
    word = payload;
}

template <typename T> void SRESULT::AllocateMemoryArray(T*& word, const T* text, unsigned long count)
{
    // Not pooled even when the size is 8, 12 or 16, which matches the flag ReleaseData passes for
    // texts.
    void* block = InternalAllocateMemory(TextBlockSize<T>(count), false);
    if (!block)
    {
        LOG::e("SRESULT::AllocateMemoryArray> Error - no memory for a %lu character text", count);
        word = nullptr;
        return;
    }
    *static_cast<int*>(block) = 1;
    T* payload = PayloadOf<T>(block);
    std::memcpy(payload, text, count * sizeof(T));
    word = payload;
}

// Leaves the word pointing at the old block, so the caller must overwrite or clear it, and set the
// tag, straight afterwards.
template <typename T> void SRESULT::ReleaseData(T*& word)
{
    T* payload = word;
    int& count = RefCount(payload);
    if (count != 1)
    {
        --count;
        return;
    }
    if constexpr (IS_TEXT<T>)
    {
        // The block does not record its size, so it is worked out again from the terminator.
        InternalFreeMemory(BlockOf(payload), TextBlockSize<T>(TextLength(payload) + 1), false);
    }
    else
    {
        payload->~T();
        InternalFreeMemory(BlockOf(payload), BlockSize<T>(), true);
    }
}

template <typename OLD, typename NEW>
void SRESULT::TryToReuseMemory(OLD*& oldPayload, const SRESULTTYPE& newType, NEW*& word, const NEW* value)
{
    OLD* old = oldPayload;
    int& count = RefCount(old);
    // The reuse branch exists only for equal types, since the old pointer could not be assigned to
    // a word of another type.
    if constexpr (std::is_same_v<OLD, NEW>)
    {
        // Only a sole owner may overwrite in place; with a count of 2 or more the change would
        // show in the other values.
        if (count == 1 && m_type == newType)
        {
            // A value set from its own payload already holds it.
            if (value != old)
            {
                old->~OLD();
                NEW* payload = new (old) NEW();
                if (value)
                    *payload = *value;
            }
            word = old;
            return;
        }
    }
    if (count == 1)
    {
        old->~OLD();
        InternalFreeMemory(BlockOf(old), BlockSize<OLD>(), true);
    }
    else
    {
        // The other owners keep the old payload unchanged, and this value moves on to a new block
        // of its own.
        --count;
    }
    AllocateMemory(word, value);
}

void SRESULT::ReleaseBlock()
{
    // Turns the run-time tag into the typed payload pointer, so that the right destructor and
    // block size are used. A block type without a case here would never be freed.
    switch (m_type)
    {
    case STRING:
        ReleaseData(m_pString);
        break;
    case UNICODESTRING:
        ReleaseData(m_pUnicodeString);
        break;
    case V4:
        ReleaseData(m_pV4);
        break;
    case V3:
        ReleaseData(m_pV3);
        break;
    case V2:
        ReleaseData(m_pV2);
        break;
    case ANG:
        ReleaseData(m_pAng);
        break;
    case RGB:
        ReleaseData(m_pRGB);
        break;
    case TEXTURE:
        ReleaseData(m_pTexture);
        break;
    case SCRIPT:
        ReleaseData(m_pScript);
        break;
    case SCRIPTEXPRESSION:
        ReleaseData(m_pScriptExpression);
        break;
    case SAFEID:
        ReleaseData(m_pId);
        break;
    default:
        break;
    }
}

template <typename T>
requires std::is_arithmetic_v<T>
void SRESULT::SetData(const SRESULTTYPE& type, T& word, T value)
{
    // Must come before the write: the word still holds the block pointer that Release follows.
    Release();
    word = value;
    m_type = type;
}

template <typename T> void SRESULT::SetData(const SRESULTTYPE& type, T*& word, const T* value)
{
    // The tag here is still the old one and selects the old payload, while the type argument
    // describes the new one.
    switch (m_type)
    {
    case V4:
        TryToReuseMemory(m_pV4, type, word, value);
        break;
    case V3:
        TryToReuseMemory(m_pV3, type, word, value);
        break;
    case V2:
        TryToReuseMemory(m_pV2, type, word, value);
        break;
    case ANG:
        TryToReuseMemory(m_pAng, type, word, value);
        break;
    case RGB:
        TryToReuseMemory(m_pRGB, type, word, value);
        break;
    case TEXTURE:
        TryToReuseMemory(m_pTexture, type, word, value);
        break;
    case SCRIPT:
        TryToReuseMemory(m_pScript, type, word, value);
        break;
    case SCRIPTEXPRESSION:
        TryToReuseMemory(m_pScriptExpression, type, word, value);
        break;
    case SAFEID:
        TryToReuseMemory(m_pId, type, word, value);
        break;
    default:
        // No block, or a text block, which is never reused for another payload.
        Release();
        AllocateMemory(word, value);
        break;
    }
    // A failed allocation leaves a null word, and the tag then says NOTSET, so no getter or
    // release follows the null pointer.
    m_type = word ? type : NOTSET;
}

template <typename T>
void SRESULT::SetData(const SRESULTTYPE& type, T*& word, const T* text, unsigned long count)
{
    // The new text is copied before the old one is released: it may be the value's own text.
    T* copy = nullptr;
    AllocateMemoryArray(copy, text, count);
    Release();
    word = copy;
    m_type = copy ? type : NOTSET;
}

void SRESULT::CopyFrom(const SRESULT& other)
{
    // Assigning a value to itself changes nothing and leaves the count alone.
    if (&other == this)
        return;
    switch (other.m_type)
    {
    case NOTSET:
        Release();
        m_pData = nullptr;
        m_type = NOTSET;
        return;
    case CHAR:
    {
        const char c = other.m_char;
        Release();
        m_char = c;
        break;
    }
    case BOOL:
    {
        const bool b = other.m_bool;
        Release();
        m_bool = b;
        break;
    }
    case INT:
    case FLOAT:
    {
        // INT and FLOAT share this path: the word is carried over as a bit pattern, not converted.
        const int bits = other.m_int;
        Release();
        m_int = bits;
        break;
    }
    default:
    {
        // A tag outside the enum has no known payload, so the target keeps its old value.
        if (!IsBlockType(other.m_type))
            return;
        void* payload = other.m_pData;
        // The new share is taken before the old one is given back. If both values already share a
        // block with count 2, it goes to 3 and back to 2, and the block stays.
        ++SharedCount(payload, other.m_type);
        Release();
        m_pData = payload;
        break;
    }
    }
    m_type = other.m_type;
}


// As the operator is noexcept, a null result makes the new-expression yield null without running
// the constructor.
void* SRESULT::operator new(std::size_t size) noexcept
{
    return ::operator new(size, GetValueHeap(), __FILE__, __LINE__);
}

void* SRESULT::operator new[](std::size_t size) noexcept
{
    return ::operator new[](size, GetValueHeap(), __FILE__, __LINE__);
}

void SRESULT::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void SRESULT::operator delete[](void* p) noexcept
{
    ::operator delete[](p);
}

// The SetData bodies are visible only in this unit, so other units can link just the types listed
// here. A new block type needs a line here and cases in HeaderSizeOf, ReleaseBlock and SetData.
template void SRESULT::SetData<char>(const SRESULTTYPE&, char&, char);
template void SRESULT::SetData<int>(const SRESULTTYPE&, int&, int);
template void SRESULT::SetData<bool>(const SRESULTTYPE&, bool&, bool);
template void SRESULT::SetData<float>(const SRESULTTYPE&, float&, float);
template void SRESULT::SetData<char>(const SRESULTTYPE&, char*&, const char*, unsigned long);
template void SRESULT::SetData<wchar_t>(const SRESULTTYPE&, wchar_t*&, const wchar_t*, unsigned long);
template void SRESULT::SetData<VECTOR2>(const SRESULTTYPE&, VECTOR2*&, const VECTOR2*);
template void SRESULT::SetData<VECTOR3>(const SRESULTTYPE&, VECTOR3*&, const VECTOR3*);
template void SRESULT::SetData<VECTOR4>(const SRESULTTYPE&, VECTOR4*&, const VECTOR4*);
template void SRESULT::SetData<QUATERNION>(const SRESULTTYPE&, QUATERNION*&, const QUATERNION*);
template void SRESULT::SetData<RGBCOLOR>(const SRESULTTYPE&, RGBCOLOR*&, const RGBCOLOR*);
template void SRESULT::SetData<TEXTUREDESC>(const SRESULTTYPE&, TEXTUREDESC*&, const TEXTUREDESC*);
template void SRESULT::SetData<SCRIPTBASE<0>>(const SRESULTTYPE&, SCRIPTBASE<0>*&, const SCRIPTBASE<0>*);
template void SRESULT::SetData<SCRIPTBASE<1>>(const SRESULTTYPE&, SCRIPTBASE<1>*&, const SCRIPTBASE<1>*);
template void SRESULT::SetData<::SAFEID>(const SRESULTTYPE&, ::SAFEID*&, const ::SAFEID*);
