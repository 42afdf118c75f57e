// The Lua interpreter's state: building it (libraries, hooks, prelude, name tables, the global table as the
// scripting root, "me"), running statement scripts as coroutines, evaluating expressions and compiling
// holders.
#include "scripting/ScriptInterpreterLua.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/App.h"
#include "foundation/Log.h"
#include "resources/FileHandlerWii.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "scripting/LuaInternalCompiler.h"
#include "scripting/ScriptBudget.h"
#include "scripting/lundump.h"

// Runs Lua scripts as coroutines of one long-lived state and compiles holders in short-lived
// states of their own. Init has to succeed first; without a state, running a script or expression
// fails. RunScript compiles a holder that has no bytes yet, loads it into a new thread, anchors
// that thread in the global table and hands it to ResumeScript, which keeps the anchor only when a
// yield was granted. EvaluateCommand instead runs on the main state in a protected call. Both
// switch "me" for the run and put it back afterwards.
SAFEID SCRIPTINTERPRETERLUA::m_currentMeId = SAFEID::NOTVALID;
std::vector<lua_State*> SCRIPTINTERPRETERLUA::m_currentCallbackStates;
// Threads now inside lua_resume, innermost last, because a command called by one script may run
// another.
std::vector<lua_State*> SCRIPTINTERPRETERLUA::m_resumedThreads;
// Filed by YieldScript, and taken out by TakeYieldOutcome (refusals) or CollectYields (all of a
// thread's requests).
std::vector<SCRIPTINTERPRETERLUA::YIELDREQUEST> SCRIPTINTERPRETERLUA::m_yieldRequests;

namespace
{
// The compiler of the current CompileScript or CompileExpression reported an error.
bool s_compilerError = false;

// Seconds with a fraction: 1500 ms gives 1.5.
double ApplicationTime()
{
    return static_cast<double>(OSTicksToMilliseconds(OSGetTime())) / 1000.0;
}

// ---------------------------------------------------------------------------------------------------------------
// Files: the loaders of the libraries read scripts below the disc root only.

// A file, not a folder, below the disc root.
bool DiscFileExists(const char* path)
{
    if (!FILESYSTEM::IsDiscPath(path) || !g_fileHandlerWii)
        return false;
    char full[1024];
    std::snprintf(full, sizeof full, "%s%s", APP::m_gamePath, path);
    if (!g_fileHandlerWii->FileExists(full))
        return false;
    COMMONDIRHANDLER* folder = nullptr;
    // A path that opens as a folder is refused, and the handle that this test opened has to be
    // closed again.
    if (!g_fileHandlerWii->OpenDir(full, &folder))
        return true;
    g_fileHandlerWii->CloseDir(&folder);
    return false;
}

// The whole file in a new block (freed with delete[]), or null when it is not a readable disc file.
char* ReadDiscFile(const char* path, size_t* size)
{
    if (!DiscFileExists(path))
        return nullptr;
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return nullptr;
    char* copy = nullptr;
    if (loader->Open(path, false))
    {
        *size = loader->GetFileSize();
        const char* whole = loader->GetFileInBuffer();
        // The copy outlives the loader, which is deleted before returning. If this allocation
        // fails the caller sees null, whatever *size holds.
        copy = new (std::nothrow) char[*size + 1];
        if (copy)
        {
            // A file that opened but gave no buffer counts as an empty file, not as a failure.
            if (whole)
                std::memcpy(copy, whole, *size);
            else
                *size = 0;
        }
    }
    delete loader;
    return copy;
}

// Loads a disc script as a function on the stack; false with a message there instead.
bool LoadDiscFile(lua_State* L, const char* path)
{
    size_t size = 0;
    char* bytes = ReadDiscFile(path, &size);
    if (!bytes)
    {
        lua_pushfstring(L, "cannot open %s", path);
        return false;
    }
    // Lua reads a leading '@' in a chunk name as "this is a file name" and shows the path in its
    // messages. The string stays on the stack while the loader uses its pointer.
    lua_pushfstring(L, "@%s", path);
    const int status = luaU_loadbuffer(L, bytes, size, lua_tostring(L, -1));
    delete[] bytes;
    // Takes the chunk name out from under the function or the error message, so exactly one value
    // is left either way.
    lua_remove(L, -2);
    return status == 0;
}

int LoadFileFromDisc(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (LoadDiscFile(L, path))
        return 1;
    // Follows Lua's own convention for loadfile: nil first, then the message, hence the insert
    // below it.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int DoFileFromDisc(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const int base = lua_gettop(L);
    if (!LoadDiscFile(L, path))
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    // lua_call has consumed the function, so all that lies above base is results. With the path
    // alone on the stack base is 1; two results make the top 3, and 2 is returned.
    return lua_gettop(L) - base;
}

// The loader of require: each template of package.path with '?' replaced by the module name, '.' by '/'.
int RequireFromDisc(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    name = luaL_gsub(L, name, ".", "/");
    // The path string stays on the stack for the whole loop, because `templates` points into it.
    lua_getfield(L, LUA_ENVIRONINDEX, "path");
    const char* templates = lua_tostring(L, -1);
    if (!templates)
        return luaL_error(L, LUA_QL("package.path") " must be a string");
    luaL_Buffer tried;
    luaL_buffinit(L, &tried);
    while (*templates)
    {
        const char* end = std::strchr(templates, ';');
        const size_t length = end ? static_cast<size_t>(end - templates) : std::strlen(templates);
        lua_pushlstring(L, templates, length);
        // Steps over the ';' too, except after the last template, where it stops on the terminator
        // and ends the loop. Module "a.b" with template "?.lua" gives "a/b.lua".
        templates += end ? length + 1 : length;
        const char* candidate = luaL_gsub(L, lua_tostring(L, -1), "?", name);
        lua_remove(L, -2);
        if (DiscFileExists(candidate))
        {
            // A file that exists but does not load ends the search with an error; later templates
            // are not tried. Index 1 still holds the module name as the script wrote it, with its
            // dots.
            if (!LoadDiscFile(L, candidate))
                return luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s",
                                  lua_tostring(L, 1), candidate, lua_tostring(L, -1));
            return 1;
        }
        // Only the message may stay on top of the buffer's own stack slots, so the candidate is
        // removed before luaL_addvalue takes the message.
        lua_pushfstring(L, "\n\tno file " LUA_QS, candidate);
        lua_remove(L, -2);
        luaL_addvalue(&tried);
    }
    luaL_pushresult(&tried);
    // A string instead of a function tells require that nothing was found; require adds the text
    // to its own error.
    return 1;
}

// debug.debug reads commands from the standard input, which a run of the game does not offer.
int DebugPromptOff(lua_State*)
{
    return 0;
}

void ClearField(lua_State* L, const char* table, const char* field)
{
    lua_getglobal(L, table);
    // A global that is not a table is left alone, and the pop below balances the stack in both
    // cases.
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// The libraries opened one by one (no io), then everything that reaches the host beyond the disc taken out.
int OpenLibrariesProtected(lua_State* L)
{
    const lua_CFunction libraries[] = {luaopen_base,   luaopen_package, luaopen_table, luaopen_os,
                                       luaopen_string, luaopen_math,    luaopen_debug};
    for (lua_CFunction open : libraries)
    {
        lua_pushcfunction(L, open);
        lua_pushstring(L, "");
        lua_call(L, 1, 0);
    }
    // Has to follow the loop above, which creates the tables being trimmed.
    for (const char* field : {"execute", "getenv", "tmpname", "remove", "rename", "exit"})
        ClearField(L, "os", field);
    ClearField(L, "package", "loadlib");
    lua_getglobal(L, "debug");
    lua_pushcfunction(L, DebugPromptOff);
    lua_setfield(L, -2, "debug");
    lua_pop(L, 1);

    // These replace the base library's functions of the same names, so they are registered after
    // luaopen_base has run.
    lua_register(L, "loadfile", LoadFileFromDisc);
    lua_register(L, "dofile", DoFileFromDisc);

    lua_getglobal(L, "package");
    lua_pushstring(L, "?.lua");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    // The preload searcher stays; the disc searcher replaces the file and native-library searchers. It reads
    // package.path through its environment, as the library's own searchers do.
    lua_getfield(L, -1, "loaders");
    lua_createtable(L, 2, 0);
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, RequireFromDisc);
    // The stack here is package, old loaders, new loaders, function, so -4 is the package table
    // that becomes the function's environment.
    lua_pushvalue(L, -4);
    lua_setfenv(L, -2);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "loaders");
    lua_pop(L, 2);
    return 0;
}
} // namespace

// -------------------------------------------------------------------------------------------------------------
// State

SCRIPTINTERPRETERLUA::SCRIPTINTERPRETERLUA()
    : SCRIPTINTERPRETER(TYPE), m_luaState(nullptr), m_isReady(false), m_meReference(LUA_NOREF)
{
}

SCRIPTINTERPRETERLUA::~SCRIPTINTERPRETERLUA()
{
    // The state is null when Init never ran or failed.
    if (m_luaState)
        lua_close(m_luaState);
    m_luaState = nullptr;
    ForgetBindings();
}

namespace
{
// Instructions between two calls of the count hook.
constexpr int HOOK_INTERVAL = 1000;

// Charges the instructions run since the last call to the script call's budget; a spent budget raises an
// error at every instruction of the thread from then on, so a protected call inside the script cannot go on.
void CountHook(lua_State* L, lua_Debug*)
{
    // The hook count is the interval in force, so the charge equals the instructions run since the
    // last call: 1000 normally, 1 once the budget is spent.
    if (SCRIPTBUDGET::Take(lua_gethookcount(L), "lua"))
        return;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "the script ran past its budget of %d steps in one call",
               static_cast<int>(SCRIPTBUDGET::s_steps));
}

// A full interval for the thread before a call runs it (a thread stopped before counts every instruction).
void WatchThread(lua_State* thread)
{
    lua_sethook(thread, CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
}
} // namespace

// Reached only by errors outside a protected call. Lua ends the process when this returns.
int SCRIPTINTERPRETERLUA::panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "");
    return 0;
}

// Ignores its arguments and returns no values to the script.
int SCRIPTINTERPRETERLUA::luaB_log(lua_State*)
{
    return 0;
}

bool SCRIPTINTERPRETERLUA::OpenLibraries()
{
    lua_gc(m_luaState, LUA_GCSTOP, 0);
    // The protected call turns an error raised while opening a library into a status; unprotected,
    // it would reach panic. The collector is restarted on failure as well.
    const int status = lua_cpcall(m_luaState, OpenLibrariesProtected, nullptr);
    lua_gc(m_luaState, LUA_GCRESTART, 0);
    if (status != 0)
    {
        LogLuaError(m_luaState, status);
        return false;
    }
    return true;
}

void SCRIPTINTERPRETERLUA::Init()
{
    LOG::l("LUA INIT time: %f", ApplicationTime());
    m_luaState = lua_newstate(KorvanLua_alloc, nullptr);
    if (!m_luaState)
    {
        LOG::e("%s> could not create the lua state!", "Init");
        return;
    }
    lua_atpanic(m_luaState, panic);
    // Threads take the hook of the state they are made from.
    WatchThread(m_luaState);
    if (!OpenLibraries())
    {
        // With the state null again, later calls to run or cancel scripts return early.
        lua_close(m_luaState);
        m_luaState = nullptr;
        return;
    }
    luaL_register(m_luaState, "_G", sKorvanHooks);
    // luaL_register leaves the library table on the stack.
    lua_pop(m_luaState, 1);

    SCRIPTBASE<>* prelude = new SCRIPTBASE<>(s_text_KorvanMetatable, TYPE);
    // m_isReady is still false here, so ResumeScript leaves "me" alone; its table is only made
    // further down.
    if (prelude)
        RunScript(prelude, SAFEID::NOTVALID);
    BindPrelude(m_luaState);

    // Makes sure that ___datas has a table for CMDTYPE_NONEId, the type given to "me" when no
    // object is found.
    RegisterBinding(CMDTYPE_NONEId, "___dummy", 0, 0);
    for (int type = 0; type < g_cmdMaxRunnerTypes; ++type)
    {
        int steps = 0;
        // Walks from the type up through its fathers, so that inherited commands and attributes
        // are listed under the type itself. The step limit ends the walk even if the father table
        // held a cycle.
        for (int c = type; c >= 0 && c < g_cmdMaxRunnerTypes && steps < CMD_MAX_RUNNER_TYPES;
             c = __CBT_FATHERS[c], ++steps)
        {
            // A row with a null name ends the table. The id packs the owning type and the row: row
            // 3 of type 5 gives 5 + 1024 * 3 = 3077.
            if (const CMDINFO* commands = _CMD_INDEX[c])
                for (int row = 0; commands[row].m_name; ++row)
                    RegisterBinding(type, commands[row].m_name, 0, c + 1024 * row);
            if (const ATTINFO* attributes = _ATT_INDEX[c])
                for (int row = 0; attributes[row].m_name; ++row)
                    RegisterBinding(type, attributes[row].m_name, static_cast<int>(attributes[row].m_count),
                                    c + 1024 * row);
        }
    }

    lua_State* L = m_luaState;
    // The global table itself is dressed as an object reference, so it gets the same two fields
    // that "me" carries.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int rootType = g_scriptingRootObject ? g_scriptingRootObject->GetCmdType() : CMDTYPE_NONEId;
    const SAFEID rootId = g_scriptingRootObject ? g_scriptingRootObject->GetSafeId() : SAFEID::NOTVALID;
    lua_pushnumber(L, rootType);
    lua_setfield(L, -2, "___data_type");
    PushSResultToLua(L, SRESULT(rootId), nullptr, SAFEID::NOTVALID, 0);
    lua_setfield(L, -2, "___id");
    lua_getfield(L, -1, "___KorvanMetatable");
    // Set after both fields, so that writing them cannot trigger this metatable's metamethods.
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    PushObjectRefToLua(L, 0, SAFEID::NOTVALID);
    // One copy goes to the global "me", the other is used up by luaL_ref. The reference keeps the
    // table alive if a script overwrites the global.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, "me");
    m_meReference = luaL_ref(L, LUA_REGISTRYINDEX);

    // From here on ResumeScript switches "me" around each run.
    m_isReady = true;
    LOG::l("LUA READY time: %f", ApplicationTime());
    delete prelude;
}

// Stores a table with varSize and id at ___datas[type][name], creating the outer tables when they
// are missing. A name registered again for the same type replaces the earlier entry.
void SCRIPTINTERPRETERLUA::RegisterBinding(int type, const char* name, int varSize, int id)
{
    lua_State* L = m_luaState;
    if (!L || !name)
        return;
    const int top = lua_gettop(L);
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, varSize);
    lua_setfield(L, -2, "varSize");
    lua_pushnumber(L, id);
    lua_setfield(L, -2, "id");

    lua_getfield(L, LUA_GLOBALSINDEX, "___datas");
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        // Storing the table uses up one copy; the other stays as the table to work on.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_GLOBALSINDEX, "___datas");
    }
    lua_rawgeti(L, -1, type);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, type);
    }
    // The new entry sits just above the old top, whatever was pushed since. The final settop drops
    // all the working values.
    lua_pushvalue(L, top + 1);
    lua_setfield(L, -2, name);
    lua_settop(L, top);
}

// -------------------------------------------------------------------------------------------------------------
// Running

const char* SCRIPTINTERPRETERLUA::GetName() const
{
    return "lua";
}

const char* SCRIPTINTERPRETERLUA::GetMyselfName() const
{
    return "me";
}

void SCRIPTINTERPRETERLUA::LogLuaError(lua_State* L, int status)
{
    if (lua_isnil(L, -1))
    {
        LOG::e("LUA status %d, no error msg", status);
        return;
    }
    // Numbers count as strings here and are converted; tables and other error objects get the
    // fixed text.
    const char* message = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    LOG::e("LUA status %d: %s", status, message ? message : "(error object is not a string)");
    lua_pop(L, 1);
}

void SCRIPTINTERPRETERLUA::PushThreadName(lua_State* thread)
{
    // The name goes on the main state's stack, not the thread's, because the anchors are globals
    // of the main state.
    lua_pushfstring(m_luaState, "___thread%p", static_cast<void*>(thread));
}

void SCRIPTINTERPRETERLUA::CreateThreadReference(lua_State* thread, const SAFEID&)
{
    PushThreadName(thread);
    // lua_pushthread pushes a thread onto its own stack, so it has to be moved across to serve as
    // the value. The raw write bypasses the global table's metatable.
    lua_pushthread(thread);
    lua_xmove(thread, m_luaState, 1);
    lua_rawset(m_luaState, LUA_GLOBALSINDEX);
}

bool SCRIPTINTERPRETERLUA::IsAnchored(lua_State* thread)
{
    PushThreadName(thread);
    lua_rawget(m_luaState, LUA_GLOBALSINDEX);
    // Compares pointers only and never looks into the handle, which may be stale. A missing anchor
    // reads as nil, which gives a null thread and so false.
    const bool anchored = lua_tothread(m_luaState, -1) == thread;
    lua_pop(m_luaState, 1);
    return anchored;
}

void SCRIPTINTERPRETERLUA::CancelScript(void* handle)
{
    if (!m_luaState || !handle)
        return;
    SCRIPTRUNS host(false);
    lua_State* thread = static_cast<lua_State*>(handle);
    // A yield granted during the command that cancels it no longer suspends the script.
    CollectYields(thread);
    PushThreadName(thread);
    // Assigning nil removes the anchor, after which the collector may free the thread once nothing
    // else refers to it.
    lua_pushnil(m_luaState);
    lua_rawset(m_luaState, LUA_GLOBALSINDEX);
}

bool SCRIPTINTERPRETERLUA::RunScript(SCRIPTBASE<>* script, const SAFEID& context)
{
    if (!script || script->IsEmpty() || !m_luaState)
        return false;
    SCRIPTRUNS host(false);
    // The new thread also lies on the main stack, which keeps it from being collected until the
    // anchor exists; the pop at the end removes it.
    lua_State* thread = lua_newthread(m_luaState);
    bool result = false;
    if (!thread)
    {
        LOG::e("could not create new thread to run lua script!");
    }
    else
    {
        int status = 0;
        // Compiled bytes stay in the holder, so later runs skip this step. If compiling fails, the
        // text is loaded directly into the thread, which either works or leaves the error there
        // for the log.
        if (!script->m_pCompiled && !CompileScript(script))
        {
            LOG::w("%s> Could not compile script!", "RunScript");
            status = luaL_loadstring(thread, script->m_text.S());
        }
        else
        {
            status = luaU_loadbuffer(thread, reinterpret_cast<const char*>(script->m_pCompiled),
                                     script->m_compiledSize, "");
        }
        if (status != 0)
        {
            LogLuaError(thread, status);
        }
        else
        {
            CreateThreadReference(thread, context);
            // Also true when the script merely suspended, so true does not mean that it has
            // finished.
            result = ResumeScript(thread, context);
        }
    }
    lua_pop(m_luaState, 1);
    return result;
}

// Both starts a fresh thread and continues a suspended one.
bool SCRIPTINTERPRETERLUA::ResumeScript(void* handle, const SAFEID& context)
{
    lua_State* thread = static_cast<lua_State*>(handle);
    if (!thread || !m_luaState)
        return false;
    SCRIPTRUNS host(false);
    // Only its anchor keeps a script's thread alive: without it the handle may name freed memory.
    if (!IsAnchored(thread))
    {
        LOG::e("%s> the script was dropped and cannot be resumed", "ResumeScript");
        return false;
    }
    SAFEID savedId;
    int savedType = CMDTYPE_NONEId;
    if (m_isReady)
        PushMeHandle(context, &savedId, &savedType);
    m_resumedThreads.push_back(thread);
    int status = 0;
    {
        // The budget and script marks cover only the resume itself; the block ends them before the
        // bookkeeping below.
        SCRIPTBUDGET::CALL call;
        SCRIPTRUNS script(true);
        WatchThread(thread);
        status = lua_resume(thread, 0);
    }
    m_resumedThreads.pop_back();
    const bool yieldGranted = CollectYields(thread);
    bool result = true;
    // Both conditions are needed. A script that calls coroutine.yield by itself has no granted
    // request, so it counts as failed and is dropped; one that finished after a grant is dropped
    // too, but returns true.
    if (status == LUA_YIELD && yieldGranted)
    {
        result = true;
    }
    else
    {
        if (status != 0)
        {
            LogLuaError(thread, status);
            result = false;
        }
        CancelScript(thread);
    }
    if (m_isReady)
        PopMeHandle(savedId, savedType);
    return result;
}

// Only files a request and suspends nothing itself. The returned thread is the handle that
// ResumeScript and CancelScript accept, and null means that the script cannot wait.
void* SCRIPTINTERPRETERLUA::YieldScript()
{
    if (m_currentCallbackStates.empty())
    {
        LOG::e("cannot invoke YieldScript from outside a script callback!");
        return nullptr;
    }
    lua_State* thread = m_currentCallbackStates.back();
    // Only the script thread this interpreter is resuming suspends, from a chain of Lua functions (no C
    // function under the command). A coroutine the script made itself would be resumed by nothing: its
    // command call fails instead.
    const bool resumedHere = !m_resumedThreads.empty() && m_resumedThreads.back() == thread;
    bool yieldable = resumedHere && lua_status(thread) == 0;
    lua_Debug frame;
    // Level 0 is the command being called, so the search starts with its caller. A pcall further
    // down is a C function and makes the answer no.
    for (int level = 1; yieldable && lua_getstack(thread, level, &frame); ++level)
    {
        lua_getinfo(thread, "S", &frame);
        yieldable = frame.what[0] != 'C';
    }
    if (!yieldable)
    {
        LOG::e("could not yield lua!");
        // A refusal is recorded only for a coroutine the script made; the main state and a resumed
        // thread with a C function in its chain just get null.
        if (!resumedHere && thread != m_luaState)
            m_yieldRequests.push_back({thread, false});
        return nullptr;
    }
    m_yieldRequests.push_back({thread, true});
    return thread;
}

bool SCRIPTINTERPRETERLUA::CollectYields(lua_State* thread)
{
    bool granted = false;
    for (auto request = m_yieldRequests.begin(); request != m_yieldRequests.end();)
    {
        if (request->m_thread != thread)
        {
            ++request;
            continue;
        }
        // Every request of the thread is removed, refused ones included, and a single grant is
        // enough for true.
        granted = granted || request->m_granted;
        request = m_yieldRequests.erase(request);
    }
    return granted;
}

SCRIPTINTERPRETERLUA::YIELDOUTCOME SCRIPTINTERPRETERLUA::TakeYieldOutcome(lua_State* thread)
{
    for (auto request = m_yieldRequests.rbegin(); request != m_yieldRequests.rend(); ++request)
    {
        if (request->m_thread != thread)
            continue;
        // A grant stays in the list for CollectYields to find after the resume, while a refusal is
        // used up here.
        if (request->m_granted)
            return YIELD_GRANTED;
        // base() of a reverse iterator points one element past the one it names, so next() is
        // needed to erase the request itself.
        m_yieldRequests.erase(std::next(request).base());
        return YIELD_REFUSED;
    }
    return YIELD_NONE;
}

// On true the table is left on the stack for the caller to pop; on false the stack is as before.
bool SCRIPTINTERPRETERLUA::PushMeTable()
{
    lua_State* L = m_luaState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_meReference);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    LOG::e("%s> the table of \"me\" is missing", "PushMeHandle");
    return false;
}

// Expects the "me" table on top of the stack. After a key and a value are pushed it lies at -3.
void SCRIPTINTERPRETERLUA::SetMeFields(const SAFEID& id, int type)
{
    lua_State* L = m_luaState;
    lua_pushliteral(L, "___id");
    PushSResultToLua(L, SRESULT(id), nullptr, SAFEID::NOTVALID, 0);
    lua_rawset(L, -3);
    lua_pushliteral(L, "___data_type");
    lua_pushnumber(L, type);
    lua_rawset(L, -3);
}

// "me" is the interpreter's own table, whatever a script did to the global of that name; its fields are
// read and written raw, so that nothing here can raise outside a protected call.
void SCRIPTINTERPRETERLUA::PushMeHandle(SAFEID me, SAFEID* savedId, int* savedType)
{
    lua_State* L = m_luaState;
    CMDBASE* object = CMDBASE::GetObject(me);
    const int type = object ? object->GetCmdType() : CMDTYPE_NONEId;
    *savedId = SAFEID::NOTVALID;
    *savedType = CMDTYPE_NONEId;
    // Set even when the table is missing, because PopMeHandle restores it in that case too.
    m_currentMeId = me;
    if (!PushMeTable())
        return;
    lua_pushliteral(L, "___id");
    lua_rawget(L, -2);
    {
        SRESULT saved;
        GetSResultFromLua(L, -1, &saved);
        // Any other kind of value leaves the saved id at NOTVALID.
        if (saved.GetType() == SRESULT::SAFEID)
            *savedId = *saved.m_pId;
    }
    lua_pushliteral(L, "___data_type");
    // The old id still lies under the key, so the table is one slot deeper than in the first read.
    lua_rawget(L, -3);
    *savedType = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 2);
    SetMeFields(me, type);
    lua_pop(L, 1);
}

// Nested runs must restore in reverse order, each with the values its own PushMeHandle saved.
void SCRIPTINTERPRETERLUA::PopMeHandle(SAFEID savedId, int savedType)
{
    m_currentMeId = savedId;
    if (!PushMeTable())
        return;
    SetMeFields(savedId, savedType);
    lua_pop(m_luaState, 1);
}

// Returns an unset result when there is nothing to run or the run fails. The expression runs on
// the main state, which is not a resumed script thread, so YieldScript refuses it.
SRESULT SCRIPTINTERPRETERLUA::EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID& context)
{
    SRESULT result;
    if (!expression || expression->IsEmpty() || !m_luaState)
        return result;
    SCRIPTRUNS host(false);
    lua_State* L = m_luaState;
    SAFEID savedId;
    int savedType = CMDTYPE_NONEId;
    PushMeHandle(context, &savedId, &savedType);
    const int base = lua_gettop(L);
    int status = 0;
    if (!expression->m_pCompiled && !CompileExpression(expression))
    {
        LOG::w("%s> Could not compile script!", "EvaluateCommand");
        // The parentheses make the text an expression and cut a call with several results to its
        // first value. The same form is used in LuaCompilerExp and the two have to agree.
        lua_pushfstring(L, "return(%s)", expression->m_text.S());
        status = luaL_loadstring(L, lua_tostring(L, -1));
        lua_remove(L, -2);
    }
    else
    {
        status = luaU_loadbuffer(L, reinterpret_cast<const char*>(expression->m_pCompiled),
                                 expression->m_compiledSize, "");
    }
    if (status == 0)
    {
        SCRIPTBUDGET::CALL call;
        SCRIPTRUNS script(true);
        WatchThread(L);
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    }
    if (status != 0)
        LogLuaError(L, 1);
    else if (lua_gettop(L) > base)
        GetSResultFromLua(L, -1, &result);
    // Drops whatever results or messages remain, however the run ended.
    lua_settop(L, base);
    PopMeHandle(savedId, savedType);
    return result;
}

// -------------------------------------------------------------------------------------------------------------
// Compiling

int SCRIPTINTERPRETERLUA::ByteCodeWriter(lua_State*, const void* bytes, size_t size, void*)
{
    const unsigned long count = m_compileBuffer.Count();
    // The dump arrives in pieces, each added at the end: with 10 bytes present, 4 more make the
    // size 14 and are written from offset 10. A nonzero return tells the dumper to stop.
    if (!m_compileBuffer.SetSize(count + size))
        return 1;
    std::memcpy(m_compileBuffer.Data() + count, bytes, size);
    return 0;
}

namespace
{
// Compiles the source on top of the stack and stores the stripped chunk through `store`.
template <class HOLDER>
void CompileHolder(lua_State* L, HOLDER* holder, void (*store)(HOLDER*, const unsigned char*, unsigned long))
{
    const char* source = lua_tostring(L, -1);
    // Leaves either the compiled function, which the dump reads from the top, or the error
    // message.
    if (luaL_loadstring(L, source) != 0)
    {
        SCRIPTINTERPRETER::m_compilerErrorStr.Print("LUA COMPILER ERROR:> %s:\n", lua_tostring(L, -1));
        s_compilerError = true;
        LOG::e("%s", SCRIPTINTERPRETER::m_compilerErrorStr.S());
        return;
    }
    // The buffer is shared by all compilations, so bytes of the previous one have to go first.
    SCRIPTINTERPRETER::m_compileBuffer.SetSize(0);
    if (luaT_dump(L, SCRIPTINTERPRETERLUA::ByteCodeWriter, holder, 1, 0) != 0)
    {
        SCRIPTINTERPRETER::m_compilerErrorStr = "Could not dump proto!";
        s_compilerError = true;
        LOG::e("%s", SCRIPTINTERPRETER::m_compilerErrorStr.S());
        return;
    }
    // A zero byte follows the chunk and is counted in the stored size: a dump of 200 bytes is
    // stored as 201.
    const unsigned char end = 0;
    SCRIPTINTERPRETERLUA::ByteCodeWriter(L, &end, 1, holder);
    store(holder, SCRIPTINTERPRETER::m_compileBuffer.Data(), SCRIPTINTERPRETER::m_compileBuffer.Count());
}

template <class HOLDER> bool CompileInTemporaryState(HOLDER* holder, lua_CFunction body)
{
    // Cleared before the null check, so a refused call does not leave an older error showing.
    SCRIPTINTERPRETER::m_compilerErrorStr.Clear();
    s_compilerError = false;
    if (!holder)
        return false;
    lua_State* L = lua_newstate(KorvanLua_alloc, nullptr);
    if (!L)
    {
        LOG::e("%s> could not create a lua state to compile in!", "Compile");
        return false;
    }
    lua_atpanic(L, SCRIPTINTERPRETERLUA::panic);
    // lua_cpcall passes the holder as light userdata, which the body reads at index 1.
    const int status = lua_cpcall(L, body, holder);
    // CompileHolder reports its own errors and returns normally. This catches errors raised
    // through Lua instead, such as running out of memory, which would otherwise pass as success.
    if (status != 0 && !s_compilerError)
    {
        s_compilerError = true;
        LOG::e("LUA status %d: %s", status, lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    }
    lua_close(L);
    return !s_compilerError;
}
} // namespace

int SCRIPTINTERPRETERLUA::LuaCompiler(lua_State* L)
{
    SCRIPTBASE<>* script = static_cast<SCRIPTBASE<>*>(lua_touserdata(L, 1));
    lua_pushstring(L, script->m_text.S());
    CompileHolder(L, script, SCRIPTINTERPRETER::SetScriptBinary);
    return 0;
}

int SCRIPTINTERPRETERLUA::LuaCompilerExp(lua_State* L)
{
    SCRIPTBASE<1>* expression = static_cast<SCRIPTBASE<1>*>(lua_touserdata(L, 1));
    // The text a+1 is compiled as return(a+1), so that running the chunk yields its value.
    lua_pushfstring(L, "return(%s)", expression->m_text.S());
    CompileHolder(L, expression, SCRIPTINTERPRETER::SetExpressionBinary);
    return 0;
}

// When the source does not compile, nothing is stored and the holder keeps the bytes it had.
bool SCRIPTINTERPRETERLUA::CompileScript(SCRIPTBASE<>* script)
{
    return CompileInTemporaryState(script, LuaCompiler);
}

bool SCRIPTINTERPRETERLUA::CompileExpression(SCRIPTBASE<1>* expression)
{
    return CompileInTemporaryState(expression, LuaCompilerExp);
}
