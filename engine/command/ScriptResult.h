// Script values: a type tag and one payload word. Numbers, characters and flags live in the word; every other
// type keeps its payload in a reference-counted block that copies share and the last owner frees.
#pragma once

#include <cstddef>
#include <type_traits>

#include "foundation/HeapManager.h"

class SAFEID;
class VECTOR2;
class VECTOR3;
class VECTOR4;
class QUATERNION;
class RGBCOLOR;
class TEXTUREDESC;
template <int N> class SCRIPTBASE;

class SRESULT
{
public:
    enum SRESULTTYPE : unsigned int
    {
        NOTSET = 0,
        CHAR = 1,
        INT = 2,
        STRING = 3,
        UNICODESTRING = 4,
        FLOAT = 5,
        BOOL = 6,
        V4 = 7,
        V3 = 8,
        V2 = 9,
        ANG = 10,
        RGB = 11,
        TEXTURE = 12,
        SCRIPT = 13,
        SCRIPTEXPRESSION = 14,
        SAFEID = 15
    };
    static constexpr unsigned int TYPE_COUNT = 16;

    static const SRESULT EMPTY;
    static HEAP* s_pHeap;

    constexpr SRESULT() : m_pData(nullptr), m_type(NOTSET) {}
    SRESULT(const SRESULT& other);
    SRESULT(const ::SAFEID& id);
    ~SRESULT()
    {
        Release();
        m_pData = nullptr;
        m_type = NOTSET;
    }

    // Whether values of `type` keep their payload in a shared block: every type but NOTSET, CHAR, INT, FLOAT and
    // BOOL.
    static constexpr bool IsBlockType(SRESULTTYPE type)
    {
        return type < TYPE_COUNT && type != NOTSET && type != CHAR && type != INT && type != FLOAT && type != BOOL;
    }

    SRESULT& operator=(const SRESULT& other);
    void CopyFrom(const SRESULT& other);

    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    // The global delete frees a block by its address, whatever its heap.
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

    SRESULTTYPE GetType() const { return m_type; }

    void SetValue(SRESULT other);
    void SetValue(bool b);
    void SetValue(float f)
    {
        Release();
        m_float = f;
        m_type = FLOAT;
    }
    void SetValue(const char* text);

    // Word types: `word` is this value's own payload word seen as T.
    template <typename T>
    requires std::is_arithmetic_v<T>
    void SetData(const SRESULTTYPE& type, T& word, T value);
    // Block types: `word` is this value's own payload word seen as a T pointer.
    template <typename T> void SetData(const SRESULTTYPE& type, T*& word, const T* value);
    // Texts: `count` characters of `text`, terminator included.
    template <typename T> void SetData(const SRESULTTYPE& type, T*& word, const T* text, unsigned long count);

    char GetChar(char defaultValue) const;
    int GetInt(int defaultValue) const;
    float GetFloat(float defaultValue) const { return m_type == FLOAT ? m_float : GetFloatOfOtherType(defaultValue); }
    const char* GetString(const char* defaultValue) const;
    const wchar_t* GetUnicodeString(const wchar_t* defaultValue) const;
    bool GetBool(bool defaultValue) const;
    const VECTOR3& GetV3(const VECTOR3& defaultValue) const;
    const VECTOR4& GetV4(const VECTOR4& defaultValue) const;
    const VECTOR2& GetV2(const VECTOR2& defaultValue) const;
    const QUATERNION& GetAng(const QUATERNION& defaultValue) const;
    RGBCOLOR GetRGB(RGBCOLOR defaultValue) const;
    const TEXTUREDESC& GetTexture(const TEXTUREDESC& defaultValue) const;
    const SCRIPTBASE<0>& GetScript(const SCRIPTBASE<0>& defaultValue) const;
    const SCRIPTBASE<1>& GetScriptExpression(const SCRIPTBASE<1>& defaultValue) const;
    const ::SAFEID& GetId(const ::SAFEID& defaultValue) const;

    // Text forms; both return what snprintf returns (ToUnicode: -1 when the text did not fit).
    int ToString(char* buffer, int size) const;
    int ToUnicode(wchar_t* buffer, int size) const;

    // Payload word. The block types point just behind their block's reference count.
    union
    {
        char m_char;
        bool m_bool;
        int m_int;
        float m_float;
        void* m_pData;
        char* m_pString;
        wchar_t* m_pUnicodeString;
        VECTOR4* m_pV4;
        VECTOR3* m_pV3;
        VECTOR2* m_pV2;
        QUATERNION* m_pAng;
        RGBCOLOR* m_pRGB;
        TEXTUREDESC* m_pTexture;
        SCRIPTBASE<0>* m_pScript;
        SCRIPTBASE<1>* m_pScriptExpression;
        ::SAFEID* m_pId;
    };
    SRESULTTYPE m_type;

private:
    // Payload storage.
    static void* InternalAllocateMemory(unsigned long size, bool pooled);
    static void InternalFreeMemory(void* block, unsigned long size, bool pooled);
    template <typename T> void AllocateMemory(T*& word, const T* value);
    template <typename T> void AllocateMemoryArray(T*& word, const T* text, unsigned long count);
    template <typename T> void ReleaseData(T*& word);
    template <typename OLD, typename NEW>
    void TryToReuseMemory(OLD*& oldPayload, const SRESULTTYPE& newType, NEW*& word, const NEW* value);
    // Gives back the value's share of its block; a value of a word type has none.
    void Release()
    {
        if (IsBlockType(m_type))
            ReleaseBlock();
    }
    void ReleaseBlock();
    float GetFloatOfOtherType(float defaultValue) const;
};

typedef SRESULT::SRESULTTYPE SRESULTTYPE;

// Type names for messages, indexed by type.
extern const char SRESULTTYPENAME[SRESULT::TYPE_COUNT][18];

// A BOOL value: the result of every command that answers yes or no.
SRESULT BoolResult(bool value);
// An INT value.
SRESULT IntResult(int value);
