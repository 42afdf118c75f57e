// The chunk writer: dumps a compiled Lua function, optionally without debug information and in another
// layout.
#pragma once

#include <lua5.1/lua.hpp>

#include "scripting/lundump.h"

// Dumps the function on top of L's stack through `writer`, like lua_dump. `strip` leaves out the source name
// and all debug information; `swap` writes the other byte order. The writer's first non-zero result, else 0.
int luaT_dump(lua_State* L, lua_Writer writer, void* data, int strip, int swap);
// The same, in any layout (the console's: big-endian with 4-byte sizes).
int LuaDumpChunk(lua_State* L, lua_Writer writer, void* data, bool strip, const LUACHUNKLAYOUT& layout);
