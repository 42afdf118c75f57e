// Precompiled Lua chunks: the input loaded into the interpreter's state as a chunk of either byte order, and
// rewritten into the host's layout and into the console's (big-endian, 4-byte sizes, stripped). Source
// text is left to Lua's own parser.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua5.1/lua.hpp>

#include "FuzzSupport.h"
#include "command/CmdMgr.h"
#include "scripting/ScriptInterpreterLua.h"
#include "scripting/lundump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] != LUA_SIGNATURE[0])
        return 0;
    FuzzStartCommands();
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<unsigned char> out;
    LuaTranscodeChunk(data, size, LuaHostChunkLayout(), false, &out);
    out.clear();
    LuaTranscodeChunk(data, size, LUACHUNKLAYOUT{true, 4}, true, &out);

    auto* lua = static_cast<SCRIPTINTERPRETERLUA*>(g_cmdMgr->m_interpreters[SCRIPTINTERPRETERLUA::TYPE]);
    lua_State* L = lua->GetLuaState();
    const int top = lua_gettop(L);
    luaU_loadbuffer(L, bytes, size, "=fuzz");
    lua_settop(L, top);
    return 0;
}
