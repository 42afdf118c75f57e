// The chunk writer: Lua dumps the function in the host's layout, and the chunk is rewritten in the layout
// asked for before it reaches the caller's writer.
#include "scripting/LuaInternalCompiler.h"

#include <vector>

namespace
{
// The writer's result for a dump Lua could not make or the rewrite refused.
constexpr int DUMP_FAILED = 1;

int Collect(lua_State*, const void* bytes, size_t size, void* data)
{
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    out->insert(out->end(), from, from + size);
    return 0;
}
} // namespace

int LuaDumpChunk(lua_State* L, lua_Writer writer, void* data, bool strip, const LUACHUNKLAYOUT& layout)
{
    std::vector<unsigned char> native;
    if (lua_dump(L, Collect, &native) != 0)
        return DUMP_FAILED;
    std::vector<unsigned char> chunk;
    if (LuaTranscodeChunk(native.data(), native.size(), layout, strip, &chunk))
        return DUMP_FAILED;
    return writer(L, chunk.data(), chunk.size(), data);
}

int luaT_dump(lua_State* L, lua_Writer writer, void* data, int strip, int swap)
{
    LUACHUNKLAYOUT layout = LuaHostChunkLayout();
    if (swap)
        layout.m_bigEndian = !layout.m_bigEndian;
    return LuaDumpChunk(L, writer, data, strip != 0, layout);
}
