// The Lua interpreter (type 1): the one Lua state of the run, the memory it lives in, the name tables through
// which Lua reaches commands and attributes, the host functions behind the binding, and running scripts as
// coroutines.
#pragma once

#include <vector>

#include <lua5.1/lua.hpp>

#include "command/CmdBase.h"
#include "command/ScriptResult.h"
#include "foundation/SafeId.h"
#include "scripting/ScriptInterpreter.h"

// An engine value inside a Lua full userdata, with the attribute it was read from (none when free-standing).
struct COMPLETESRESULT
{
    COMPLETESRESULT(SRESULT value, ATTINFO* attribute, const SAFEID& owner, int index);

    SRESULT m_value;
    SAFEID m_owner;
    ATTINFO* m_attribute;
    int m_index;
};

class SCRIPTINTERPRETERLUA : public SCRIPTINTERPRETER
{
public:
    static constexpr unsigned int TYPE = 1;

    SCRIPTINTERPRETERLUA();
    ~SCRIPTINTERPRETERLUA() override;

    void Init() override;
    bool RunScript(SCRIPTBASE<>* script, const SAFEID& context) override;
    SRESULT EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID& context) override;
    bool CompileScript(SCRIPTBASE<>* script) override;
    bool CompileExpression(SCRIPTBASE<1>* expression) override;
    const char* GetName() const override;
    const char* GetMyselfName() const override;
    void* YieldScript() override;
    void CancelScript(void* handle) override;
    bool ResumeScript(void* handle, const SAFEID& context) override;

    void RegisterBinding(int type, const char* name, int varSize, int id);
    void CreateThreadReference(lua_State* thread, const SAFEID& context);
    void PushMeHandle(SAFEID me, SAFEID* savedId, int* savedType);
    void PopMeHandle(SAFEID savedId, int savedType);
    lua_State* GetLuaState() const { return m_luaState; }

    // Returns the pool blocks that hold no live chunk to their heaps.
    static void ResetPools();

    // Conversions between Lua values and script values.
    static void GetSResultFromLua(lua_State* L, int index, SRESULT* out);
    static void PushSResultToLua(lua_State* L, const SRESULT& value, ATTINFO* attribute, const SAFEID& owner,
                                 int index);
    static void PushObjectRefToLua(lua_State* L, int type, const SAFEID& id);
    // After the prelude: names its value metatable in the registry and gives `___KorvanMetatable` its
    // __index and __newindex, the one place of the lookup rules of object references.
    static void BindPrelude(lua_State* L);
    // Forgets what BindPrelude found of the current state (its closing or a new state).
    static void ForgetBindings();
    // Told by KorvanLua_alloc of every block it frees, which may have held a value userdata the binding
    // knows.
    static void ForgetFreedMemory(const void* start, size_t size);
    // Registry name of the metatable of value userdata (the prelude's `___SresultMetatable`).
    static constexpr const char* VALUE_METATABLE = "___SresultMetatable";
    // That table of the current state, as a pointer; null while there is none.
    static const void* m_valueMetatable;

    // Host functions of the hook table.
    static int luaB_log(lua_State* L);
    static int SetAttributeHook(lua_State* L);
    static int GetAttributeHook(lua_State* L);
    static int CallMethodHook(lua_State* L);
    static int GetObjectHook(lua_State* L);
    static int GetSafeId(lua_State* L);
    static int CopyUserData(lua_State* L);
    static int DestroySresultHook(lua_State* L);
    static int GetSresultFieldHook(lua_State* L);
    static int SetSresultFieldHook(lua_State* L);
    static int AddSresult(lua_State* L);
    static int SubSresult(lua_State* L);
    static int MulSresult(lua_State* L);
    static int DivSresult(lua_State* L);
    static int ModSresult(lua_State* L);
    static int PowSresult(lua_State* L);
    static int EqSresult(lua_State* L);
    static int LtSresult(lua_State* L);
    static int LeSresult(lua_State* L);

    static int panic(lua_State* L);
    static int LuaCompiler(lua_State* L);
    static int LuaCompilerExp(lua_State* L);
    static int ByteCodeWriter(lua_State* L, const void* bytes, size_t size, void* data);

    static const luaL_Reg sKorvanHooks[];
    static const char s_text_KorvanMetatable[];

    // A YieldScript call not yet collected: granted ones by the ResumeScript of their thread, refused ones
    // (of a coroutine the interpreter did not start) by the command call on their thread, which then fails.
    struct YIELDREQUEST
    {
        lua_State* m_thread;
        bool m_granted;
    };
    enum YIELDOUTCOME
    {
        YIELD_NONE,
        YIELD_GRANTED,
        YIELD_REFUSED,
    };
    // What the command call on `thread` that just returned does: suspend its thread, fail, or go on.
    static YIELDOUTCOME TakeYieldOutcome(lua_State* thread);
    static bool HasYieldRequests() { return !m_yieldRequests.empty(); }

    // While Lua code of a script runs (in a resume or a protected call), the Lua allocator refuses a block
    // that would eat into its heap's reserve, which Lua raises as a memory error of the script; the
    // interpreter's own work around the calls runs unprotected, where an error would end the program, and may
    // use the reserve. Opened around each resume and protected call, and as not running at each entry.
    class SCRIPTRUNS
    {
    public:
        explicit SCRIPTRUNS(bool running) : m_saved(s_scriptRuns) { s_scriptRuns = running; }
        ~SCRIPTRUNS() { s_scriptRuns = m_saved; }
        SCRIPTRUNS(const SCRIPTRUNS&) = delete;
        SCRIPTRUNS& operator=(const SCRIPTRUNS&) = delete;

    private:
        bool m_saved;
    };
    static bool IsScriptRunning() { return s_scriptRuns; }

    static SAFEID m_currentMeId;
    static std::vector<lua_State*> m_currentCallbackStates;
    // The script threads ResumeScript is running, innermost last.
    static std::vector<lua_State*> m_resumedThreads;
    static std::vector<YIELDREQUEST> m_yieldRequests;

private:
    inline static bool s_scriptRuns = false;

    bool OpenLibraries();
    void PushThreadName(lua_State* thread);
    bool IsAnchored(lua_State* thread);
    void LogLuaError(lua_State* L, int status);
    // Forgets the yield requests of `thread`; true when one was granted.
    static bool CollectYields(lua_State* thread);
    bool PushMeTable();
    void SetMeFields(const SAFEID& id, int type);

    lua_State* m_luaState;
    bool m_isReady;
    int m_meReference; // registry reference of the "me" table
};

// The allocator function of every Lua state of the engine.
void* KorvanLua_alloc(void* userData, void* block, size_t oldSize, size_t newSize);
// The pool a block handed out by KorvanLua_alloc lives in (32 ... 4096), or 0 for a block of the heap "Lua2"
// or one it did not hand out.
unsigned long KorvanLua_poolOf(const void* block);
