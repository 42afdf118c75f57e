// Script holders (copy, compiled bytes, heap) and the class statics of the interpreter contract.
#include "scripting/ScriptInterpreter.h"

#include <cstring>

#include "foundation/Log.h"

// Implements the holders that carry a script's text, compiled bytes and interpreter type, and
// defines the compile buffer and error text that compilers share. Assignment and destruction both
// go through SetBinary, so one routine frees and replaces the compiled block. Blocks and holders
// made with new draw on a heap that GetHeap creates on first use.
unsigned int g_scriptInterpreterDefault = 0;

// Its constructor reads only a default that is set to 0 before any constructor runs.
template <int N> SCRIPTBASE<N> SCRIPTBASE<N>::EMPTY;

namespace
{
constexpr unsigned long COMPILE_BUFFER_START = 1024;

SAFEARRAYS<unsigned char, 1024, 1, 4>::POOL s_compileBufferPool;
} // namespace

// The pool is defined above because objects of one file are constructed in order, and the buffer
// takes its address.
SAFEARRAYS<unsigned char, 1024, 1, 4> SCRIPTINTERPRETER::m_compileBuffer(&s_compileBufferPool);
GENSTRING<char> SCRIPTINTERPRETER::m_compilerErrorStr;

namespace
{
struct CompileBufferStartup
{
    // Runs after the buffer's constructor, since this object is defined below it.
    CompileBufferStartup() { SCRIPTINTERPRETER::m_compileBuffer.SetSize(COMPILE_BUFFER_START); }
} s_compileBufferStartup;
} // namespace

template <int N>
SCRIPTBASE<N>::SCRIPTBASE()
    : m_pCompiled(nullptr), m_compiledSize(0), m_interpreterType(g_scriptInterpreterDefault)
{
}

template <int N>
SCRIPTBASE<N>::SCRIPTBASE(const char* text, unsigned int interpreterType)
    : m_pCompiled(nullptr), m_compiledSize(0), m_interpreterType(g_scriptInterpreterDefault)
{
    // Null or "" text ignores the given type, so the holder equals a default-constructed one.
    if (text && text[0])
    {
        m_text = text;
        m_interpreterType = interpreterType;
    }
}

// Delegation nulls m_pCompiled first; the assignment would otherwise free a garbage pointer.
template <int N> SCRIPTBASE<N>::SCRIPTBASE(const SCRIPTBASE& other) : SCRIPTBASE()
{
    *this = other;
}

template <int N> SCRIPTBASE<N>::~SCRIPTBASE()
{
    SetBinary(nullptr, 0);
    m_text.Clear();
}

template <int N> SCRIPTBASE<N>& SCRIPTBASE<N>::operator=(const SCRIPTBASE& other)
{
    if (&other == this)
        return *this;
    m_interpreterType = other.IsEmpty() ? g_scriptInterpreterDefault : other.m_interpreterType;
    m_text = other.m_text;
    SetBinary(other.m_pCompiled, other.m_compiledSize);
    return *this;
}

template <int N> void SCRIPTBASE<N>::SetBinary(const unsigned char* bytes, unsigned long size)
{
    unsigned char* copy = nullptr;
    if (bytes && size)
    {
        // Copied before the old block goes: the bytes may be the holder's own.
        copy = static_cast<unsigned char*>(GetHeap()->Align(32, size, __FILE__, __LINE__));
        if (copy)
            std::memcpy(copy, bytes, size);
        else
            LOG::e("SCRIPTBASE::SetBinary> Error - no memory for %lu compiled bytes", size);
    }
    if (m_pCompiled)
        GetHeap()->Deallocate(m_pCompiled);
    m_pCompiled = copy;
    // No input or a failed allocation both end with a null block and size 0.
    m_compiledSize = copy ? static_cast<unsigned int>(size) : 0;
}

template <int N> HEAP* SCRIPTBASE<N>::GetHeap()
{
    if (!s_pHeap)
        s_pHeap = HEAPFACTORY::CreateHeap("SCRIPTBASE");
    return s_pHeap;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor.
template <int N> void* SCRIPTBASE<N>::operator new(std::size_t size) noexcept
{
    return ::operator new(size, GetHeap(), __FILE__, __LINE__);
}

template <int N> void SCRIPTBASE<N>::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

template class SCRIPTBASE<0>;
template class SCRIPTBASE<1>;

SCRIPTINTERPRETER::~SCRIPTINTERPRETER() = default;

void SCRIPTINTERPRETER::SetScriptBinary(SCRIPTBASE<>* script, const unsigned char* bytes, unsigned long size)
{
    script->SetBinary(bytes, size);
}

void SCRIPTINTERPRETER::SetExpressionBinary(SCRIPTBASE<1>* expression, const unsigned char* bytes,
                                            unsigned long size)
{
    expression->SetBinary(bytes, size);
}
