// Compiled chunks: holders keep the stripped chunk plus one zero byte; chunks in the other byte order and
// chunks written for the console (made by the engine's own writer) load and run; damaged chunks are refused.
#include <cstring>
#include <vector>

#include "LuaFixture.h"
#include "scripting/LuaInternalCompiler.h"

namespace
{
int Collect(lua_State*, const void* bytes, size_t size, void* data)
{
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    out->insert(out->end(), from, from + size);
    return 0;
}

// The chunk of `source` in `layout`, written through the engine's writer.
std::vector<unsigned char> Chunk(const char* source, const LUACHUNKLAYOUT& layout, bool strip = true)
{
    std::vector<unsigned char> bytes;
    lua_State* L = lua_newstate(KorvanLua_alloc, nullptr);
    EXPECT_EQ(luaL_loadstring(L, source), 0);
    EXPECT_EQ(LuaDumpChunk(L, Collect, &bytes, strip, layout), 0);
    lua_close(L);
    return bytes;
}

class LuaChunksTest : public LuaFixture
{
protected:
    bool RunChunk(const std::vector<unsigned char>& bytes)
    {
        SCRIPTBASE<> holder("", SCRIPTINTERPRETERLUA::TYPE);
        holder.m_interpreterType = SCRIPTINTERPRETERLUA::TYPE;
        holder.SetBinary(bytes.data(), bytes.size());
        return m_manager->RunScript(&holder, m_probe->GetSafeId());
    }

    static constexpr const char* SOURCE =
        "local t = {1.5, 'two', true}; me.Ping(); answer = t[1] * 4 .. t[2]; "
        "local function f(n) if n > 1 then return n * f(n - 1) end return 1 end; fact = f(5)";
};

TEST_F(LuaChunksTest, HoldersKeepTheStrippedChunkAndOneZeroByte)
{
    SCRIPTBASE<> holder(SOURCE, SCRIPTINTERPRETERLUA::TYPE);
    ASSERT_TRUE(Lua()->CompileScript(&holder));
    const std::vector<unsigned char> dumped = Chunk(SOURCE, LuaHostChunkLayout());
    ASSERT_EQ(holder.m_compiledSize, dumped.size() + 1);
    EXPECT_EQ(std::vector<unsigned char>(holder.m_pCompiled, holder.m_pCompiled + dumped.size()), dumped);
    EXPECT_EQ(holder.m_pCompiled[dumped.size()], 0);
    // Stripped: shorter than the chunk with its debug information.
    EXPECT_LT(dumped.size(), Chunk(SOURCE, LuaHostChunkLayout(), false).size());
    ASSERT_TRUE(m_manager->RunScript(&holder, m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 1);
}

TEST_F(LuaChunksTest, ChunksOfTheOtherByteOrderAndOfTheConsoleRun)
{
    LUACHUNKLAYOUT swapped = LuaHostChunkLayout();
    swapped.m_bigEndian = !swapped.m_bigEndian;
    const LUACHUNKLAYOUT console{true, 4};
    for (const LUACHUNKLAYOUT& layout : {swapped, console})
    {
        const std::vector<unsigned char> bytes = Chunk(SOURCE, layout);
        EXPECT_EQ(bytes[6], layout.m_bigEndian ? 0 : 1);
        EXPECT_EQ(bytes[8], layout.m_sizeTBytes);
        ASSERT_TRUE(RunChunk(bytes));
        EXPECT_EQ(EvalText("answer"), "6two");
        EXPECT_EQ(Eval("fact").GetFloat(0), 120.0f);
        Run("answer = nil; fact = nil");
    }
    EXPECT_EQ(m_probe->m_pings, 2);
    // luaT_dump with swap set writes the other byte order.
    lua_State* L = lua_newstate(KorvanLua_alloc, nullptr);
    luaL_loadstring(L, SOURCE);
    std::vector<unsigned char> viaDump;
    EXPECT_EQ(luaT_dump(L, Collect, &viaDump, 1, 1), 0);
    lua_close(L);
    EXPECT_EQ(viaDump, Chunk(SOURCE, swapped));
}

TEST_F(LuaChunksTest, DamagedChunksAreRefusedWithTheirReason)
{
    std::vector<unsigned char> versioned = Chunk(SOURCE, LuaHostChunkLayout());
    versioned[4] = 0x52;
    EXPECT_FALSE(RunChunk(versioned));
    EXPECT_TRUE(Logged("bad header in precompiled chunk"));

    std::vector<unsigned char> truncated = Chunk(SOURCE, LUACHUNKLAYOUT{true, 4});
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(RunChunk(truncated));
    EXPECT_TRUE(Logged("unexpected end in precompiled chunk"));

    std::vector<unsigned char> shortHeader(truncated.begin(), truncated.begin() + 8);
    EXPECT_FALSE(RunChunk(shortHeader));
    EXPECT_EQ(m_probe->m_pings, 0);

    std::vector<unsigned char> out;
    EXPECT_STREQ(LuaTranscodeChunk(truncated.data(), truncated.size(), LuaHostChunkLayout(), false, &out),
                 "unexpected end");
}

TEST_F(LuaChunksTest, AHostChunkDeclaringMoreBytesThanItHoldsIsRefusedByTheChunkReader)
{
    // The source name's length, just after the 12-byte header, claims a terabyte: Lua's own reader would
    // ask for that buffer first and report running out of memory.
    std::vector<unsigned char> bytes = Chunk(SOURCE, LuaHostChunkLayout(), false);
    const size_t claimed = size_t(1) << 40;
    std::memcpy(bytes.data() + 12, &claimed, sizeof(claimed));
    EXPECT_FALSE(RunChunk(bytes));
    EXPECT_TRUE(Logged("unexpected end in precompiled chunk"));
    EXPECT_FALSE(Logged("not enough memory"));
    EXPECT_EQ(m_probe->m_pings, 0);
}
} // namespace
