// The reader of precompiled Lua chunks: accepts chunks of either byte order, and chunks written for the
// console (4-byte sizes), by rewriting them into the host's own layout before Lua loads them.
#pragma once

#include <cstddef>
#include <vector>

#include <lua5.1/lua.hpp>

// The layout of a chunk: byte order and size of a size_t; ints and instructions are 4 bytes, numbers 8.
struct LUACHUNKLAYOUT
{
    bool m_bigEndian;
    unsigned char m_sizeTBytes;
};

// The layout Lua itself reads and writes on this machine.
LUACHUNKLAYOUT LuaHostChunkLayout();

// Rewrites a chunk into `layout`; with `strip`, source names and debug information are left out. Null on
// success, else the reason ("unexpected end", "bad header", "bad size", "bad integer", "bad constant",
// "code too deep").
const char* LuaTranscodeChunk(const unsigned char* bytes, size_t size, const LUACHUNKLAYOUT& layout,
                              bool strip, std::vector<unsigned char>* out);

// Loads source text or a precompiled chunk as luaL_loadbuffer does; a chunk that cannot be read leaves
// "<name>: <reason> in precompiled chunk" on the stack and gives LUA_ERRSYNTAX.
int luaU_loadbuffer(lua_State* L, const char* bytes, size_t size, const char* name);
