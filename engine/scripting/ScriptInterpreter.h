// The interpreter contract every script language implements, and the script holders it runs: SCRIPTBASE<> for
// statement scripts, SCRIPTBASE<1> for expression scripts.
#pragma once

#include "command/ScriptResult.h"
#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"
#include "foundation/SafeArrays.h"
#include "foundation/SafeId.h"
#include "foundation/ShortString.h"

// Interpreter type of new and empty script holders.
extern unsigned int g_scriptInterpreterDefault;

template <int N = 0> class SCRIPTBASE
{
public:
    static SCRIPTBASE EMPTY;

    SCRIPTBASE();
    SCRIPTBASE(const char* text, unsigned int interpreterType);
    SCRIPTBASE(const SCRIPTBASE& other);
    ~SCRIPTBASE();

    SCRIPTBASE& operator=(const SCRIPTBASE& other);
    void SetBinary(const unsigned char* bytes, unsigned long size);

    // Empty: no text (or an empty one) and no compiled bytes.
    bool IsEmpty() const { return m_text.S()[0] == 0 && m_pCompiled == nullptr; }

    static HEAP* GetHeap();
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    // The global delete frees a block by its address, whatever its heap.
    static void operator delete(void* p) noexcept;

    unsigned char* m_pCompiled;
    unsigned int m_compiledSize;
    CONSTANTSTRING<char> m_text;
    unsigned int m_interpreterType;

private:
    inline static HEAP* s_pHeap = nullptr;
};

extern template class SCRIPTBASE<0>;
extern template class SCRIPTBASE<1>;

class SCRIPTINTERPRETER
{
    KORVAN_HEAP_ROOT(SCRIPTINTERPRETER)

public:
    explicit SCRIPTINTERPRETER(unsigned int type) : m_type(type) {}
    virtual ~SCRIPTINTERPRETER();

    virtual void Init() = 0;
    virtual bool RunScript(SCRIPTBASE<>* script, const SAFEID& context) = 0;
    virtual SRESULT EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID& context) = 0;
    virtual bool CompileScript(SCRIPTBASE<>* script) = 0;
    virtual bool CompileExpression(SCRIPTBASE<1>* expression) = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetMyselfName() const = 0;
    virtual void* YieldScript() = 0;
    virtual void CancelScript(void* handle) = 0;
    virtual bool ResumeScript(void* handle, const SAFEID& context) = 0;

    static void SetScriptBinary(SCRIPTBASE<>* script, const unsigned char* bytes, unsigned long size);
    static void SetExpressionBinary(SCRIPTBASE<1>* expression, const unsigned char* bytes,
                                    unsigned long size);

    unsigned int GetType() const { return m_type; }

    // Compiled bytes collect here before they are copied into a holder.
    static SAFEARRAYS<unsigned char, 1024, 1, 4> m_compileBuffer;
    // Text of the last compiler error.
    static GENSTRING<char> m_compilerErrorStr;

protected:
    unsigned int m_type;
};
