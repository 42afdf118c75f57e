// korvan_fuzz_seeds OUT DISC: writes the seed corpus of each fuzz target into OUT/<target>/, from the
// content of the sample disc DISC and from small samples of each format like those the unit tests use.
// Binary seeds are made here: entity files by a little-endian writer, precompiled Lua chunks by compiling
// Lua sources and dumping them in every layout the chunk reader takes.
#include "ClipWriter.h"
#include "SoundBankWriter.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "FontWriter.h"
#include "PathWriter.h"
#include "app/NetMan.h"
#include "command/CmdBase.h"
#include "resources/EntityFileWriter.h"
#include "animation/CalFiles.h"
#include "ColMeshWriter.h"
#include "RvmWriter.h"
#include "TplWriter.h"
#include "resources/VirtualFileSystem.h"
#include "scripting/LuaInternalCompiler.h"
#include "scripting/lundump.h"

namespace
{
namespace fs = std::filesystem;

// Files the seeds under the output folder and numbers them per target. The names depend on nothing
// but the order of the Add calls, so a run with the same calls writes over the same files, while
// seeds left from a longer run stay in place.
class SEEDS
{
public:
    explicit SEEDS(fs::path out) : m_out(std::move(out)) {}

    // Takes the bytes as they are, zero bytes included, provided the caller built the string with
    // its full length.
    void Add(const std::string& target, const std::string& bytes)
    {
        const fs::path folder = m_out / target;
        // Does nothing for a folder that exists, so it can run for every seed.
        fs::create_directories(folder);
        char name[32];
        // The first use of a target creates its count at 0, and the name takes the value before
        // the increment: seed-000, seed-001 and so on. Three digits are a minimum width, so the
        // thousand and first seed is seed-1000.
        std::snprintf(name, sizeof(name), "seed-%03d", m_counts[target]++);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    // Adds up the calls of Add over the targets, for the closing message of main.
    int Total() const
    {
        int total = 0;
        for (const auto& entry : m_counts)
            total += entry.second;
        return total;
    }

private:
    fs::path m_out;
    // Seeds added so far for each target, which is also the number of the next one.
    std::map<std::string, int> m_counts;
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The files of a disc folder with the extension, in name order.
std::vector<std::string> DiscFiles(const fs::path& folder, const char* extension)
{
    std::vector<fs::path> paths;
    // With an error code the iterator does not throw for a missing folder but starts at its end,
    // so a disc without that folder simply adds no files.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            paths.push_back(entry.path());
    // Directory order is unspecified. Sorting keeps the seed numbers the same from one run to the
    // next.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> contents;
    for (const fs::path& path : paths)
        contents.push_back(ReadFile(path));
    return contents;
}

// A UTF-16LE text bank cut after its first `fields` text fields and closed again.
std::string BankHead(const std::string& bank, int fields)
{
    // Widens ASCII to UTF-16LE by putting a zero byte after each character: "<" becomes 3C 00.
    auto units = [](const char* text)
    {
        std::string out;
        for (const char* p = text; *p; ++p)
            out += std::string{*p, '\0'};
        return out;
    };
    const std::string fieldEnd = units("</textfield>");
    // Byte offset just past the last closing tag found, where the next search starts.
    size_t end = 0;
    for (int field = 0; field < fields; ++field)
    {
        const size_t at = bank.find(fieldEnd, end);
        // A bank with fewer fields is returned whole; it already has its own ending.
        if (at == std::string::npos)
            return bank;
        end = at + fieldEnd.size();
    }
    // The cut dropped the bank's closing tag, so one is added to keep the shortened text well
    // formed.
    return bank.substr(0, end) + units("\n</textbank>\n");
}

// A master of the targets' type FUZZMASTER with one value of every attribute, and an actor FUZZACTOR.
std::string EveryValueBinary(const std::string& compiledChunk)
{
    // The order matters three times: the type definition lists the attributes in it, the entity
    // "every" gives its values in it, and the entity "compiled" walks it again. An attribute added
    // here needs its value line at the same place below.
    const std::vector<std::pair<std::string, int>> attributes = {{"Int", ATTTYPE_INT},
                                                                 {"Flag", ATTTYPE_BOOL},
                                                                 {"Real", ATTTYPE_FLOAT},
                                                                 {"Wide", ATTTYPE_UNICODESTRING},
                                                                 {"FixedWide", ATTTYPE_FIXEDUNICODESTRING},
                                                                 {"Text", ATTTYPE_STRING},
                                                                 {"FixedText", ATTTYPE_FIXEDSTRING},
                                                                 {"V2", ATTTYPE_V2},
                                                                 {"V3", ATTTYPE_V3},
                                                                 {"V4", ATTTYPE_V4},
                                                                 {"Ang", ATTTYPE_ANG},
                                                                 {"Colour", ATTTYPE_RGB},
                                                                 {"Texture", ATTTYPE_TEXTURE},
                                                                 {"Script", ATTTYPE_SCRIPT},
                                                                 {"Mode", ATTTYPE_ENUM},
                                                                 {"Slots", ATTTYPE_FLOAT},
                                                                 {"Missing", ATTTYPE_INT}};
    BINARYFILE file;
    // The second number is the count of type definitions that follow, here FUZZMASTER and
    // FUZZACTOR.
    file.U16(2).U16(2);
    // 90 is the number by which the entities below name this type, as 91 is for FUZZACTOR. The
    // last number is how many attribute definitions follow, each a name and a type byte.
    file.U16(90).Str("FUZZMASTER").U16(1).U16(static_cast<uint16_t>(attributes.size()));
    for (const auto& attribute : attributes)
        file.Str(attribute.first).U8(static_cast<uint8_t>(attribute.second));
    file.U16(91).Str("FUZZACTOR").U16(0).U16(1).Str("Int").U8(ATTTYPE_INT);

    // Three entities follow: "every", "compiled" and "hero".
    file.U16(3);
    // An entity is its type's number and its name, then one entry per attribute in the order of
    // the definition: '1', a count of values and the values, or '0' alone for an attribute without
    // a value.
    file.U16(90).Str("every");
    file.U8('1').U16(1).U32(42);
    file.U8('1').U16(1).U8(1);
    file.U8('1').U16(1).F32(2.5f);
    // The wide strings are preceded by their length in characters, not bytes: "wide!" has 5 and
    // takes 10 bytes. The plain one carries a 32-bit length, the fixed one a 16-bit length.
    file.U8('1').U16(1).U32(5).Units("wide!");
    file.U8('1').U16(1).U16(3).Units("fix");
    file.U8('1').U16(1).Str("text");
    file.U8('1').U16(1).U16(5).Raw("fixed");
    file.U8('1').U16(1).F32(1).F32(2);
    file.U8('1').U16(1).F32(1).F32(2).F32(3);
    file.U8('1').U16(1).F32(1).F32(2).F32(3).F32(4);
    file.U8('1').U16(1).F32(0.5f).F32(0.25f).F32(0.125f);
    file.U8('1').U16(1).U8(10).U8(20).U8(30);
    file.U8('1').U16(1).U32(2).Str("textures/sky.tpl");
    // A script value begins with its form, 1 for source text and 2 for a compiled chunk, then its
    // language, 0 for the engine's own commands and 1 for Lua.
    file.U8('1').U16(1).U8(1).U32(0).Str("Log hello");
    file.U8('1').U16(1).U32(1);
    // The one attribute here with several values: the count is 3, and three floats follow.
    file.U8('1').U16(3).F32(1).F32(2).F32(3);
    file.U8('1').U16(1).U32(7);
    file.U16(90).Str("compiled");
    // The second master leaves every attribute without a value except Script, which holds the Lua
    // chunk. The chunk is raw bytes behind an explicit 32-bit size, since it contains zero bytes;
    // an empty chunk gives a size of 0.
    for (const auto& attribute : attributes)
    {
        if (attribute.first == "Script")
            file.U8('1')
                .U16(1)
                .U8(2)
                .U32(1)
                .U32(static_cast<uint32_t>(compiledChunk.size()))
                .Raw(compiledChunk);
        else
            file.U8('0');
    }
    // The actor's type has a single attribute, so one entry completes it.
    file.U16(91).Str("hero").U8('1').U16(1).U32(4);
    file.Trailer();
    return file.m_bytes;
}

// Two script masters, one read from its file; and a file with no entity.
std::vector<std::string> SmallBinaries()
{
    // One type with two attributes, FromFile and Script. The two entities are mirror images:
    // "Config" sets FromFile and has no script, "Inline" has a script and leaves FromFile unset.
    BINARYFILE scripts;
    scripts.U16(1)
        .U16(1)
        .U16(40)
        .Str("SCRIPTSMASTER")
        .U16(1)
        .U16(2)
        .Str("FromFile")
        .U8(ATTTYPE_BOOL)
        .Str("Script")
        .U8(ATTTYPE_SCRIPT);
    scripts.U16(2);
    scripts.U16(40).Str("Config").U8('1').U16(1).U8(1).U8('0');
    scripts.U16(40).Str("Inline").U8('0').U8('1').U16(1).U8(1).U32(1).Str("Log(\"inline\")");
    scripts.Trailer();

    BINARYFILE empty;
    // No types and no entities, so the trailer follows the counts directly.
    empty.U16(2).U16(0).U16(0).Trailer();
    return {scripts.m_bytes, empty.m_bytes};
}

// Callback for the chunk dump, which hands over the chunk in pieces; out is the std::string that
// collects them. Returning 0 lets the dump go on, and any other value would stop it.
int WriteChunk(lua_State*, const void* bytes, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Sources chosen for what they put into a chunk: constants of several types, nested functions,
// variable arguments, upvalues, jumps, and strings with line breaks. They are compiled but not run
// here.
const char* const LUA_SAMPLES[] = {
    "local t = {1, 2.5, 'three', true, nil, x = {y = 'z'}}\n"
    "local function count(...) return select('#', ...) end\n"
    "for i, v in ipairs(t) do t[i] = tostring(v) .. i end\n"
    "return count(unpack(t)), #t",
    "local up = 0\n"
    "local function make(n) return function(k) up = up + n * k; return up end end\n"
    "local f = make(3)\n"
    "while up < 100 do if f(2) % 7 == 0 then break end end\n"
    "repeat up = up - 1 until up < 50\n"
    "return up",
    "local s = string.rep('ab', 3) .. [[long\nstring]]\n"
    "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
    "return coroutine.resume(co, 1), s:upper(), -1e300, 0x7fffffff",
};

// Every layout the reader takes: the host's, and both byte orders with 4- and 8-byte sizes.
const LUACHUNKLAYOUT CHUNK_LAYOUTS[] = {{false, 8}, {true, 4}, {false, 4}, {true, 8}};

// Compiles each source and dumps it in four layouts, with and without debug information, so a
// source gives up to eight chunks. The first chunk is the first good source in the host's layout
// with its debug information, provided that dump succeeds; main reuses it in an entity file.
std::vector<std::string> LuaChunks(const std::vector<std::string>& sources)
{
    std::vector<std::string> chunks;
    lua_State* L = luaL_newstate();
    for (const std::string& source : sources)
    {
        // The '=' tells Lua to use the rest of the chunk name as it stands. Loading only compiles
        // and leaves the function, or on failure a message, on top of the stack.
        if (luaL_loadbuffer(L, source.data(), source.size(), "=seed") != 0)
        {
            std::fprintf(stderr, "seed source does not compile: %s\n", lua_tostring(L, -1));
            // Removes the error message, so that the stack is level again for the next source.
            lua_pop(L, 1);
            continue;
        }
        for (const LUACHUNKLAYOUT& layout : CHUNK_LAYOUTS)
        {
            for (bool strip : {false, true})
            {
                std::string chunk;
                // The function has to stay on the stack through both loops, since each dump reads
                // it again; it is popped after the last one. A layout whose dump fails is left
                // out.
                if (LuaDumpChunk(L, WriteChunk, &chunk, strip, layout) == 0)
                    chunks.push_back(chunk);
            }
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    return chunks;
}

// Scripts in the engine's command language: nested calls, blocks in braces, quoted text, timers
// and comments. They go to the parser target as well as to the interpreter's.
const char* const KVN_SAMPLES[] = {
    "Log hello; LogVal (Add 1 2 3); If (Eq 1 1) {Log yes} {Log no}",
    "While (Lt (IncTimer t) 3) {Log \"loop #: done\"}; Delay 1 {Log later}",
    "LogVal (ToString (CreateV3 1 2 3)); LogVal (GetX (CreateV4 1 2 3 4)); TimeFactor",
    "If 1 {Log a;Log b}; StrLen 'quoted text'; @literal; -4.5; # comment",
    "LogVal (Exist my); resources.RunScript x; Wait 1; WaitFrames 2; SetDefaultInterpreter lua",
    "Interpolate probe Value 0 1 2; CreateInterpolation probe Value \"0 1 2\"; RemoveInterpolation probe "
    "Value",
    "LogVal (Max 1 (Min 2 3) (Div 8 2 0) (Mult 2 (Sub 5 1)) (Or 0 (And 1 (Not 0))))",
};

// Lines that test how words are split: nesting of groups and blocks, escapes with '#', a block
// that is not closed, empty commands between semicolons, and blanks at both ends.
const char* const PARSER_SAMPLES[] = {
    "Command word 'single quoted' \"double quoted\" (group (nested) 'q') {block {inner} \"q\"} end",
    "Escapes #n #t #r #: ## #\" #' tail",
    "If 1 {Log a;;Log b",
    "a;b;;c; d ;;",
    "  leading and trailing blanks\t\r\n",
};

// The first sample is a tour of the syntax; the others have mismatched tags, an attribute value
// without its closing quote, and text and a stray end tag outside the root.
const char* const XML_SAMPLES[] = {
    "<?xml version=\"1.0\"?><!-- comment --><Korvan a=\"1\" b='2' c><x/><y>text &amp; &lt;more&gt; &#65;"
    "</y><![CDATA[raw <data> &amp;]]><!DOCTYPE thing></Korvan>",
    "<Korvan><a><b><c>deep</c></b></a><unclosed><a></b></Korvan>",
    "<Korvan attr=\"unterminated></Korvan>",
    "text before <Korvan/> text after </stray>",
};

// Object elements without a surrounding document; main passes each through EntityXml. Besides
// valid values they have tags in capitals, an unknown type and language, a negative index and a
// second object with a name used before.
const char* const ENTITY_XML_OBJECTS[] = {
    "<object type=\"FUZZMASTER\" name=\"a\" version=\"1\"><properties>"
    "<p n=\"Int\" k=\"_int\">12</p><p n=\"Flag\">1</p><p n=\"Real\">2.5</p><p n=\"Wide\">wide</p>"
    "<p n=\"FixedWide\">fixed wide</p><p n=\"Text\"><![CDATA[fish &amp; chips]]></p>"
    "<p n=\"FixedText\">fixed</p><p n=\"V2\">1 2</p><p n=\"V3\">1 2 3</p><p n=\"V4\">1 2 3 4</p>"
    "<p n=\"Ang\">0 90 0</p><p n=\"Colour\">10 20 30</p><p n=\"Texture\">sky 2</p>"
    "<p n=\"Script\" l=\"kvn\">Log a</p><p n=\"Mode\">On</p><p n=\"Slots\" i=\"2\">7</p>"
    "<p n=\"Slots\" i=\"4\">8</p><p n=\"Slots\" i=\"-1\">9</p></properties></object>",
    "<OBJECT type=\"FUZZMASTER\" name=\"b\"><Properties><P n=\"Script\" l=\"lua\">Log(\"x\")</P>"
    "<p n=\"Script\" l=\"nolang\">Quit</p></Properties></OBJECT>"
    "<object type=\"FUZZMASTER\" name=\"newer\" version=\"2\"/><object type=\"FUZZMASTER\" name=\"a\"/>",
    "<object type=\"FUZZACTOR\" name=\"hero\"><properties><p n=\"Int\">4</p></properties></object>"
    "<object type=\"UNKNOWN\" name=\"x\"/><object type=\"SCRIPTSMASTER\" name=\"Inline\"><properties>"
    "<p n=\"Script\" l=\"lua\">return 1</p></properties></object>",
};

// Strings rather than plain pointers, because the last sample contains zero bytes: its 12 bytes
// are the mark FF FE, four letters and a line feed in UTF-16LE, and the length must be given for
// them all to be kept.
const std::string LINE_SAMPLES[] = {
    "first line\nsecond line\r\nthird line\rlast line without end",
    "a line longer than the small buffer takes, cut with an error logged\n\n\r\n\n",
    std::string("\xff\xfew\0i\0d\0e\0\n\0", 12),
};

// The first text sets an action for many events, the second has a time that is no number and one
// without a command, the third lacks the equals sign. They serve the file loader too.
const char* const TIMELINE_SAMPLES[] = {
    "OnTime = 0.5 Log half\nOnFrame = 30 Log frame30\nrun=1.0 Log one\nOnStart = Log start\n"
    "OnEnd = Log end\nOnExit = Log exit\nendrun = Log endrun\nOnAbort = Log abort\nOnStop = Log stop\n"
    "OnLoop = Log loop\nOnFirstLoop = Log first\nCustom = Log custom\n",
    "  \t\n   OnTime=notanumber\r\nOnTime = 2\n",
    "OnTime 0.5 missing equals\n",
};
// GX display lists after the byte that picks the vertex set-up (gx_display_list_fuzz.cpp): direct float
// positions; 16-bit indexed positions and normals with direct colours, lit; 8-bit indexed positions and
// texture coordinates with every other command of the list format and an unknown byte at the end.
std::vector<std::string> DisplayLists()
{
    // Starts a seed with the set-up byte, which comes before the display list proper.
    auto list = [](uint8_t setup) { return std::string(1, static_cast<char>(setup)); };
    // Appends the low eight bits of each value, so the callers can compute bytes as plain ints.
    auto put = [](std::string& bytes, std::initializer_list<int> values)
    {
        for (int value : values)
            bytes.push_back(static_cast<char>(value));
    };
    auto putFloat = [&](std::string& bytes, float value)
    {
        // Copies the float's bits and sends the highest byte first, the order GX reads: 1.0f
        // becomes 3F 80 00 00.
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        put(bytes, {static_cast<int>(bits >> 24), static_cast<int>(bits >> 16 & 255),
                    static_cast<int>(bits >> 8 & 255), static_cast<int>(bits & 255)});
    };
    std::vector<std::string> lists;
    std::string direct = list(0x00);
    // A drawing command is one byte followed by a 16-bit vertex count, high byte first. The count
    // of 3 must match the nine floats below, three to a vertex.
    put(direct, {0x90, 0x00, 0x03});
    for (float value : {-1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        putFloat(direct, value);
    lists.push_back(direct);

    std::string lit = list(0x56);
    put(lit, {0x80, 0x00, 0x04});
    // Eight bytes a vertex: a 16-bit position index, a 16-bit normal index and four colour bytes.
    // The last vertex has position 9, normal 15 and colour FF 80 C0 C0.
    for (int vertex = 0; vertex < 4; ++vertex)
        put(lit, {0x00, vertex * 3, 0x01, vertex * 5, 0xFF, 0x80, 0x40 * vertex, 0xC0});
    lists.push_back(lit);

    std::string commands = list(0xA1);
    // Commands that draw nothing come first, so a reader has to step over each by its right length
    // to reach the drawing commands.
    put(commands, {0x00, 0x08, 0x50, 0x00, 0x00, 0x00, 0x01, 0x61, 0x00, 0x00, 0x00, 0x0F, 0x48});
    put(commands, {0x10, 0x00, 0x00, 0x10, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00});
    // Two bytes a vertex here, a position index and a texture coordinate index: a count of 5 takes
    // the ten bytes 1 to 10. The commands below follow the same rule.
    put(commands, {0x98, 0x00, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    put(commands, {0xA0, 0x00, 0x04, 11, 12, 13, 14, 15, 16, 17, 18});
    put(commands, {0xB8, 0x00, 0x02, 19, 20, 21, 22, 0xA8, 0x00, 0x02, 23, 24, 25, 26, 0xFF});
    lists.push_back(commands);
    return lists;
}
} // namespace

// Scripted input files: every event of the format, and a few lines around the limits.
const char* const PADSCRIPT_SAMPLES[] = {
    "# remote 1 joins and presses A\n0 1 connect\n10 1 press A\n11 1 release A\n",
    "1 1 connect nunchuk\n2 1 stick -1 1\n3 1 shake 12\n4 1 pointer 0.5 0.5\n5 1 pointer away\n",
    "1 2 connect classic\n2 2 rstick 0.25 -0.75\n3 2 extension none\n4 2 battery 1\n5 2 disconnect\n",
    "1 3 connect\r\n2 3 press plus minus home 1 2 up down left right Z C B\r\n3 3 release home\r\n",
    "5 4 connect\n600 reset\n601 power\n",
    "4294967295 1 connect\n"};

// Tween kinds and their parameter strings, a line each.
const char* const TWEEN_SAMPLES[] = {"B2Move\n(0,0),(10,20),2",
                                     "B2FadeToLoop\n0,1,1",
                                     "B2FadeToAndBackLoop\n0,1,2",
                                     "B2Scale2ToSwitch\n(1, 2),(3, 4),1",
                                     "B2Rotate3\n(0,0,0),(90,0,0),2",
                                     "B2Goto3\n(1,2,3),4",
                                     "b2die\n0",
                                     "B2MoveToLoop\n(100,50),1e-30",
                                     "B2Rotate2To\n90,-1"};
// Scripted-effect scripts: every command, a replay by goto, a random step, a pause.
const char* const SCFX_SAMPLES[] = {
    "0 add master FZAT:dot pos \"0 1 0\" ang \"0 0 0\" rot \"10 0 0\" scale \"1 1 1\" opa 1 ZSort 2 "
    "specific 3 track 0;3 fade target 0 time 20 track 0;4 scale target \"2 2 2\" time 10 track 0;"
    "5 moveTo target \"1 2 3\" relative 1 time 15 track 0;6 moveTo target \"0 0 5\" lineal 1 time 9 track 0;"
    "7 atAngTo target \"90 0 0\" time 12 track 0;8 rotateTo target \"0 45 0\" time 12 track 0;"
    "30 remove track 0;40 quit",
    "0 add master FZAT:dot track 1;0 addNumber master FZAT:dot format 1 track 2;"
    "0 addText master nolabel track 3;20 goto time 0;25 run script \"Log %s\"",
    "0 add master FZAT:dot track 7;10 randStep from 20 to 40;15 pause;50 goto time 60;60 goto time 60",
    "\n3 quit; 6 unknown;9 fade colour red track 9;12 add track -1"};
// Lines of key=command, some with a leading minus, plus blank lines, a blank before the '=', a
// line without one, and a command with an '=' of its own.
const char* const KEYBINDING_SAMPLES[] = {"up=Log('u')\n\n-up=Log('-u')", "buta=Click()\nbutb=x = 1",
                                          "up =Log('x')\nnoequals\nf12=Log(12)", "-butrs=a\nbutLT=b\nq=c"};
// Animated models' configuration files: keys and values with their blanks, comments, includes of the file
// itself and of paths off the disc, lines without a value.
const char* const MODELCONFIG_SAMPLES[] = {"# hero\nskeleton = hero.csf\nmesh=hero.cmf\n\tanimation \t=\t walk:walk.caf:1  \n",
                                           "; a comment\ninclude = model.cfg\nmaterial=hero.mat.txt\n",
                                           "include=../../../../outside.cfg\nskeleton\n=\nOnEnd = walk Done()\n"};
// Particle key rows: time, colour, opacity and scale lines per key, with gaps and every key form.
const char* const PARTICLEKEY_SAMPLES[] = {"0\n1,1,1\n1\n1,1\n1\n\n\n\n2\n%(0.5,0.5,0.5)\n%0.5\n%(2,2)",
                                           "0\nr%(1,0,0)\nr%0.5\nr%(1,1)\n0.5\njunk\n\n3,3\n1\n0,0,1\n0\n",
                                           "1\n\n\n\n\n\n\n\n\n\n\n\n12"};
// Small palette files in several formats (one with levels, one with a palette) and texture indices.
std::vector<std::string> TextureSeeds(bool index)
{
    // The flag chooses the kind of seed: texture index files when set, palette files otherwise.
    // The two go to different targets, so main calls this once for each.
    std::vector<std::string> out;
    if (index)
    {
        // An empty index, one entry, and three entries over two packs, the last with the number
        // -1.
        const std::vector<std::vector<texturetools::TEXTUREINDEXENTRY>> indices = {
            {}, {{"a", "pack", 0}}, {{"a", "pack", 0}, {"b", "pack", 1}, {"c", "other", -1}}};
        for (const auto& entries : indices)
        {
            const std::vector<uint8_t> bytes = texturetools::WriteTextureIndex(entries);
            out.emplace_back(bytes.begin(), bytes.end());
        }
        return out;
    }
    // Four bytes of RGBA per pixel, which the writer converts to the format asked for.
    texturetools::TPLIMAGE direct;
    direct.width = 8;
    direct.height = 8;
    direct.format = GX_TF_RGB5A3;
    direct.rgba.assign(8 * 8 * 4, 0x80);
    direct.maxLod = 2;
    texturetools::TPLIMAGE indexed;
    indexed.width = 8;
    indexed.height = 4;
    indexed.format = GX_TF_C8;
    // One index for each of the 8 x 4 pixels, all picking entry 1 of the palette. The palette
    // lists entries of four bytes, so that is 4, 5, 6 with alpha 128, and entry 0 goes unused.
    indexed.indices.assign(32, 1);
    indexed.palette = {1, 2, 3, 255, 4, 5, 6, 128};
    texturetools::TPLIMAGE compressed;
    compressed.width = 8;
    compressed.height = 8;
    compressed.format = GX_TF_CMPR;
    compressed.rgba.assign(8 * 8 * 4, 0x40);
    // One file with a single image and one with two, so that the image table is read with more
    // than one entry as well.
    for (const auto& images : {std::vector<texturetools::TPLIMAGE>{direct},
                               std::vector<texturetools::TPLIMAGE>{indexed, compressed}})
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // An image set the writer refuses just gives no seed.
        if (texturetools::WriteTpl(images, &bytes, &error))
            out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

// Network packets for the netmessage target: a selector byte (bit 0 the member receives, bits 1 to 3 the
// sending peer), then a packet holding one engine message of each kind as the engine writes it.
std::vector<std::string> NetPackets()
{
    // The network actor that the messages about an existing actor refer to.
    const SAFEID actor(0, 0, SAFEIDTYPE_NETACTOR);
    std::vector<std::vector<unsigned char>> messages;
    // Keeps a copy of the message's bytes, because the message objects in the loops below are gone
    // after each pass.
    auto add = [&](NETOUTMSG& msg)
    {
        const unsigned char* bytes = msg.m_stream.GetData();
        messages.emplace_back(bytes, bytes + msg.m_stream.GetNumberOfBytesUsed());
    };
    NETOUTMSG create(NMT_ACTOR_CREATE);
    create.m_stream.Write(SAFEID(9, 3, SAFEIDTYPE_NETACTOR));
    create.m_stream.Write(static_cast<int32_t>(0));
    create.m_stream.Write(static_cast<uint8_t>(4));
    // Four bytes for three letters: the terminating zero is sent too.
    create.m_stream.WriteBytes(reinterpret_cast<const unsigned char*>("net"), 4);
    add(create);
    // These four kinds carry nothing but the actor's id.
    for (uint8_t type : {NMT_ACTOR_DESTROY, NMT_OWNERSHIP, NMT_HOST_RESYNC, NMT_RESYNC_REQUEST})
    {
        NETOUTMSG msg(type);
        msg.m_stream.Write(actor);
        add(msg);
    }
    NETOUTMSG vars(NMT_ACTOR_VARS);
    vars.m_stream.Write(actor);
    vars.m_stream.Write1();
    vars.m_stream.Write(static_cast<int32_t>(1234));
    add(vars);
    NETOUTMSG internal(NMT_ACTOR_MSG);
    internal.m_stream.Write(actor);
    internal.m_stream.Write(static_cast<uint8_t>(40));
    add(internal);
    // Three kinds with the same body of two bytes.
    for (uint8_t type : {NMT_PLAYER_INFO, NMT_PROFILE_REQUEST, NMT_PROFILE_RESPONSE})
    {
        NETOUTMSG msg(type);
        msg.m_stream.Write(static_cast<uint8_t>(3));
        msg.m_stream.Write(static_cast<uint8_t>(0xA5));
        add(msg);
    }
    // Sequence 0 is sent without times; the later ones carry two floats, one of them negative.
    for (uint8_t sequence : {0, 2, 19, 20})
    {
        NETOUTMSG msg(NMT_TIMESYNC);
        msg.m_stream.Write(sequence);
        if (sequence > 0)
        {
            msg.m_stream.Write(0.25f);
            msg.m_stream.Write(-0.5f);
        }
        add(msg);
    }
    NETOUTMSG keepAlive(NMT_KEEPALIVE);
    add(keepAlive);
    NETOUTMSG game(40);
    game.m_stream.Write(static_cast<uint32_t>(7));
    add(game);

    std::vector<std::string> out;
    // 0x01 has bit 0 set and peer 0, so the member receives; 0x02 has bit 0 clear and peer 1.
    for (unsigned char selector : {0x01, 0x02})
    {
        // After the selector the packet has one byte and a float ahead of its messages. The
        // messages then follow, each behind its size, so one seed runs through every kind in turn.
        BitStream packet(NETPEER::PACKET_BYTES);
        packet.Write(static_cast<uint8_t>(selector));
        packet.Write(static_cast<uint8_t>(1));
        packet.Write(2.0f);
        for (const std::vector<unsigned char>& msg : messages)
        {
            WriteMsgSize(packet, static_cast<unsigned int>(msg.size()));
            packet.WriteBytes(msg.data(), static_cast<unsigned int>(msg.size()));
        }
        out.emplace_back(reinterpret_cast<const char*>(packet.GetData()), packet.GetNumberOfBytesUsed());
    }
    // One packet per message, and a message whose size prefix takes two bytes.
    for (const std::vector<unsigned char>& msg : messages)
    {
        // The same packet start with other values. Packets with a single message let the fuzzer
        // change one kind without disturbing the rest.
        BitStream packet(64);
        packet.Write(static_cast<uint8_t>(0x01));
        packet.Write(static_cast<uint8_t>(0));
        packet.Write(3.0f);
        WriteMsgSize(packet, static_cast<unsigned int>(msg.size()));
        packet.WriteBytes(msg.data(), static_cast<unsigned int>(msg.size()));
        out.emplace_back(reinterpret_cast<const char*>(packet.GetData()), packet.GetNumberOfBytesUsed());
    }
    // Written by hand: the selector, a byte, the float 2.0 as 40 00 00 00, the size as 80 50, and
    // the type 0x28, which is 40. The size 0x50 is 80: the type byte and the 79 bytes appended
    // below. The length 9 is given because the literal contains zeros.
    std::string wide("\x01\x01\x40\x00\x00\x00\x80\x50\x28", 9);
    wide.append(79, '\x07');
    out.push_back(wide);
    return out;
}

// Static-model files in each layout: a coloured quad with a textured material, a tag and a piece.
std::vector<std::string> ModelSeeds()
{
    modeltools::MODEL model;
    model.m_format = RVFColorLighted3D;
    // Corners in order around a unit square in the plane z = 0.
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        modeltools::VERTEX v;
        v.m_position = VECTOR3(xs[i], ys[i], 0.0f);
        model.m_vertices.push_back(v);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    model.m_faces = {RenderFace{{0, 1, 2}}, RenderFace{{0, 2, 3}}};
    modeltools::MATERIAL material;
    material.m_name = "bark";
    // Faces count from 0, so a last face of 1 puts both triangles under this material.
    material.m_lastFace = 1;
    material.m_layers.resize(1);
    material.m_layers[0].m_diffuseName = "bark.tpl";
    model.m_materials.push_back(material);
    modeltools::TAG tag;
    tag.m_name = "top";
    model.m_tags.push_back(tag);
    std::vector<std::string> out;
    for (modeltools::LAYOUT layout : {modeltools::LAYOUT_PORTABLE, modeltools::LAYOUT_PORTABLE_BIGENDIAN,
                                      modeltools::LAYOUT_PORTABLE_PACKED, modeltools::LAYOUT_WIINATIVE})
    {
        // A fresh copy for each layout, so that the piece added to one does not carry over into
        // the next.
        modeltools::MODEL written = model;
        // The native layout is written without pieces. The others get one piece with a single
        // face, an extra vertex and three corner records, the last of which has -1 in its first
        // field.
        if (layout != modeltools::LAYOUT_WIINATIVE)
        {
            written.m_pieces.resize(1);
            written.m_pieceFaces = {RenderFace{{0, 1, 2}}};
            written.m_extraVertices.resize(1);
            written.m_corners = {RVMCORNERRECORD{0, 0}, RVMCORNERRECORD{0, 1}, RVMCORNERRECORD{-1, 0}};
        }
        std::vector<uint8_t> bytes;
        std::string error;
        // A layout the writer cannot produce is left out, and the others still become seeds.
        if (modeltools::WriteRvm(written, layout, &bytes, &error))
            out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

// Collision-mesh files: a split quad pair with materials per face and extra vectors, and a lone triangle.
std::vector<std::string> ColMeshSeeds()
{
    modeltools::COLMESH pair;
    pair.m_materials = {"stone", "grass"};
    pair.m_faceMaterials = true;
    pair.m_extraVectors = true;
    // With one face allowed per leaf, three faces cannot share a leaf and the tree has to branch.
    pair.m_leafFaces = 1;
    pair.m_positions = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0), VECTOR3(2, 0, 0), VECTOR3(2, 0, 1),
                        VECTOR3(3, 1, 0)};
    // The number after the three corners is the face's material: the first face is stone, the
    // other two grass. The third face joins the first two through positions 1, 2 and 3.
    pair.m_faces = {modeltools::COLMESHFACE{{0, 1, 2}, 0}, modeltools::COLMESHFACE{{3, 4, 5}, 1},
                    modeltools::COLMESHFACE{{2, 1, 3}, 1}};
    modeltools::COLMESH lone;
    // Everything else keeps its default, so this mesh names no materials and sets none of the
    // options above.
    lone.m_positions = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0)};
    lone.m_faces = {modeltools::COLMESHFACE{{0, 1, 2}, 0}};
    std::vector<std::string> out;
    for (const modeltools::COLMESH* mesh : {&pair, &lone})
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (modeltools::WriteColMesh(*mesh, &bytes, &error))
            out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

// Small banks: a stereo PCM sub-sound beside a Vorbis one, and a looping mono PCM one.
// Three small clips as the clip writer encodes them: silent, with a tone, and silent with two subtitle
// tracks; none when ffmpeg is missing.
std::vector<std::string> ClipSeeds()
{
    std::vector<std::string> clips;
    // -1 is not a pitch but marks the clip with subtitles. It is clamped to 0 for toneHz below,
    // which makes that clip silent.
    for (float tone : {0.0f, 440.0f, -1.0f})
    {
        CLIPDESC clip;
        // Three frames at the default 10 a second last 300 ms, and the latest cue ends exactly
        // there.
        clip.frames = {{40, 100, 160}, {200, 60, 120}, {120, 200, 80}};
        clip.width = 32;
        clip.height = 16;
        clip.toneHz = std::max(tone, 0.0f);
        // Two tracks whose cues overlap in time. The texts have a character outside ASCII, a line
        // break, and the '&', '<' and '>' that the clip writer must escape.
        if (tone < 0.0f)
            clip.subtitles = {{{0, 120, "Caf\u00e9 & <tea>"}, {150, 300, "two\nlines"}},
                              {{40, 260, "\u20ac 5"}}};
        // The tone goes into the name, giving 0, 440 and -1, so the three clips use separate files
        // in the temporary folder.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("korvan_seed_clip_" + std::to_string(int(tone)) + ".webm"))
                                     .string();
        std::string why;
        // A clip that cannot be encoded is skipped, so the other seeds are still written on a host
        // without ffmpeg.
        if (!WriteClip(clip, path, &why))
            continue;
        std::ifstream in(path, std::ios::binary);
        clips.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
    }
    return clips;
}

// Makes two banks: a PCM source beside a Vorbis one, so that both codecs occur in one file, and a
// single PCM source with loop points.
std::vector<std::string> SoundBankSeeds()
{
    SOUNDBANKSOURCE pcm = ToneSource("pcm", 440.0f, 0.02f, 0.5f, 22050, 2);
    pcm.m_vorbis = false;
    SOUNDBANKSOURCE vorbis = ToneSource("vorbis", 880.0f, 0.05f, 0.5f);
    SOUNDBANKSOURCE loop = ToneSource("loop", 220.0f, 0.02f, 0.5f, 8000);
    loop.m_vorbis = false;
    // The loop starts and ends inside the sound, so the reader meets loop points that differ from
    // its two ends.
    loop.m_loopStart = 10;
    loop.m_loopEnd = 100;
    std::vector<std::string> banks;
    for (const std::vector<SOUNDBANKSOURCE>& sources :
         {std::vector<SOUNDBANKSOURCE>{pcm, vorbis}, std::vector<SOUNDBANKSOURCE>{loop}})
    {
        std::string why;
        std::vector<unsigned char> bank = WriteSoundBank(sources, &why);
        banks.emplace_back(bank.begin(), bank.end());
    }
    return banks;
}

// Path files and repositories of the path tools: a path with every field and commands in both languages, an
// empty one, hand-written text lines, and repositories of two tracks in every spelling.
void AddPathSeeds(SEEDS& seeds)
{
    // Builds one path and writes it in both forms, then does the same for a repository, so the
    // binary and text seeds describe the same content.
    PATHSOURCE path;
    for (int i = 0; i < 4; ++i)
    {
        PATHSOURCEPOINT point;
        // The values grow with i so that the points differ: point 3 has angle 45, radius 4,
        // position (6, 1.5, 3) and tangent (1, 0, -2).
        point.m_angle = 15.0f * i;
        point.m_radius = 1.0f + i;
        point.m_position = {2.0f * i, 0.5f * i, i % 2 ? 3.0f : 0.0f};
        point.m_tangent = {1.0f, 0.0f, i % 2 ? -2.0f : 2.0f};
        path.m_points.push_back(point);
    }
    // Points 1 and 3 get commands and the other two stay without, so both cases occur in one file.
    // The Lua command holds both kinds of quote, a '#' and a tab, characters that a text form has
    // to treat with care.
    path.m_points[1].m_interpreter = "kvn";
    path.m_points[1].m_command = "scene.lamp.Move (CreateV3 1 0 0)";
    path.m_points[3].m_interpreter = "lua";
    path.m_points[3].m_command = "print(\"#\", 'a\tb')";
    seeds.Add("path_binary", WritePathBinary(path));
    seeds.Add("path_text", WritePathText(path));
    seeds.Add("path_binary", WritePathBinary(PATHSOURCE()));
    // By hand, to have what the writer may not produce: a first point with few fields, and a last
    // one with escaped quotes in its command and a word after it.
    seeds.Add("path_text", "Points= 2\nAngle= 5 Radius= 2\nAngle= 1 Radius= 1 Integer= 4 Length= 0 Position= 1 2 3 "
                           "Up= 0 1 0 Tangent= 0 0 1 Command= kvn \"say #\"hi#\" then\" after\n");
    REPOSITORYSOURCE repository;
    repository.m_frameDelta = 2;
    repository.m_tracks.resize(2);
    repository.m_tracks[0].m_name = "first";
    repository.m_tracks[0].m_positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {4.0f, 0.0f, 1.0f}};
    // The second track gets a name but no positions.
    repository.m_tracks[1].m_name = "second";
    seeds.Add("repository_binary", WriteRepositoryBinary(repository));
    // The same repository again with this switch on. It stays on for the two text forms below.
    repository.m_paramLength = true;
    seeds.Add("repository_binary", WriteRepositoryBinary(repository));
    seeds.Add("repository_text", WriteRepositoryText(repository, true));
    seeds.Add("repository_text", WriteRepositoryText(repository, false));
    seeds.Add("repository_text", "frames:3\nTotal:2\nfirst\nmany\n\n1\n1 2 3\n");
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s OUT DISC\n", argv[0]);
        return 2;
    }
    // The output folder needs no preparation, as Add creates the folders it writes to.
    SEEDS seeds(argv[1]);
    const fs::path disc = argv[2];
    const std::vector<std::string> templates = DiscFiles(disc / "data/templates", ".kxr");
    std::vector<std::string> luaSources = DiscFiles(disc / "data/scripts", ".lua");

    // The disc's templates are plain XML and entity files at once, so they serve both targets.
    for (const std::string& xml : templates)
    {
        seeds.Add("xml", xml);
        seeds.Add("entity_xml", xml);
    }
    for (const char* xml : XML_SAMPLES)
        seeds.Add("xml", xml);
    for (const char* objects : ENTITY_XML_OBJECTS)
    {
        seeds.Add("entity_xml", EntityXml(objects));
        seeds.Add("xml", EntityXml(objects));
    }

    // The built-in samples go behind the disc's scripts, so the first chunk comes from the disc
    // when it has a script that compiles.
    luaSources.insert(luaSources.end(), std::begin(LUA_SAMPLES), std::end(LUA_SAMPLES));
    const std::vector<std::string> chunks = LuaChunks(luaSources);
    for (const std::string& chunk : chunks)
        seeds.Add("lua_chunk", chunk);

    // Without any chunk the entity file is still made, with an empty compiled script.
    seeds.Add("entity_binary", EveryValueBinary(chunks.empty() ? std::string() : chunks.front()));
    for (const std::string& binary : SmallBinaries())
        seeds.Add("entity_binary", binary);

    for (const char* script : KVN_SAMPLES)
    {
        seeds.Add("kvn", script);
        seeds.Add("parser", script);
    }
    for (const char* line : PARSER_SAMPLES)
        seeds.Add("parser", line);
    for (const std::string& text : LINE_SAMPLES)
        seeds.Add("fileloader", text);
    for (const char* text : TIMELINE_SAMPLES)
    {
        seeds.Add("timeline", text);
        seeds.Add("fileloader", text);
    }
    for (const char* text : PADSCRIPT_SAMPLES)
        seeds.Add("padscript", text);
    AddPathSeeds(seeds);
    for (const char* text : TWEEN_SAMPLES)
        seeds.Add("tween", text);
    for (const char* text : KEYBINDING_SAMPLES)
        seeds.Add("keybindings", text);
    for (const char* text : SCFX_SAMPLES)
        seeds.Add("scfx", text);
    for (const char* text : PARTICLEKEY_SAMPLES)
        seeds.Add("particle_keys", text);
    for (const char* text : MODELCONFIG_SAMPLES)
        seeds.Add("model_config", text);
    for (const std::string& bytes : DisplayLists())
        seeds.Add("gx_display_list", bytes);
    // From here on the disc's own files come first for a target and the made ones after them. A
    // disc without such files still leaves the made seeds.
    for (const std::string& file : DiscFiles(disc / "data/art", ".tpl"))
        seeds.Add("tpl", file);
    for (const std::string& file : TextureSeeds(false))
        seeds.Add("tpl", file);
    for (const std::string& file : DiscFiles(disc / "data/art", ".idx"))
        seeds.Add("texture_index", file);
    for (const std::string& file : TextureSeeds(true))
        seeds.Add("texture_index", file);
    for (const std::string& file : DiscFiles(disc / "data/art", ".jpg"))
        seeds.Add("jpeg", file);
    for (const std::string& packet : NetPackets())
        seeds.Add("netmessage", packet);
    for (const std::string& file : DiscFiles(disc / "data/art/rvm", ".rvw"))
        seeds.Add("model", file);
    for (const std::string& file : ModelSeeds())
        seeds.Add("model", file);
    for (const std::string& file : ColMeshSeeds())
        seeds.Add("colmesh", file);
    // Skeletal animation: skeletons, extended animations of every flags layout, console meshes of both
    // layouts (the file writers of tests/animation).
    for (int version : {699, 1000, 1010})
        seeds.Add("cal_skeleton", SkeletonFile(version, 4));
    {
        // Two tracks of two keys each, shared by the three animations, which differ in version and
        // flags. Only the last one passes keys of its own as the third argument.
        const std::vector<std::vector<TESTKEY>> tracks = {{{0, 0, 0, 0}, {1, 1, 0, 0}}, {{0, 0, 0, 0}, {0.5f, 0, 1, 0}}};
        seeds.Add("cal_animation", AnimationFile(1000, 0, {}, 1.0f, tracks));
        seeds.Add("cal_animation", AnimationFile(1001, 1, {}, 1.0f, tracks));
        seeds.Add("cal_animation", AnimationFile(1010, 2, {{0, 0, 0, 0}, {1, 2, 0, 0}}, 1.0f, tracks));
    }
    // Both values of the flag with one and two sets give four meshes.
    for (bool magic : {true, false})
        for (uint32_t sets : {1u, 2u})
            seeds.Add("cal_mesh", MeshFile(magic, sets, 2));
    for (const std::string& file : DiscFiles(disc / "data/sound", ".fsb"))
        seeds.Add("soundbank", file);
    for (const std::string& bank : SoundBankSeeds())
        seeds.Add("soundbank", bank);
    for (const std::string& clip : ClipSeeds())
        seeds.Add("moviekit", clip);
    // Save indexes: empty, and the example of one content with one file.
    VFS_EntryFile index;
    // The index is written before anything is added to it: the first pass gives the empty one, the
    // second the one with a content and a file. What the second pass adds is not written.
    for (int contents = 0; contents < 2; ++contents)
    {
        // WriteToBuffer gets a bare pointer, so the string must have its full size beforehand. The
        // size is asked for again on each pass because the index has grown.
        std::string image(index.GetBufferSize(), '\0');
        index.WriteToBuffer(reinterpret_cast<unsigned char*>(image.data()));
        seeds.Add("entrydir", image);
        index.m_contents.push_back(VFS_Content("TriviaData"));
        index.m_contents.back().m_files.push_back(VFS_File("trivia.bin"));
    }
    // Game records ("trivia.bin"): version 21 with an all-zero body and its checksum 0x37A2C141, padded to
    // 5,664 bytes as a write into an existing content leaves it, with two text questions counted, of
    // another version, and cut.
    {
        std::string record(5648, '\0');
        record[0] = 21;
        const char checksum[4] = {'\x37', '\xA2', '\xC1', '\x41'};
        // Overwrites bytes 4 to 7 with the checksum, highest byte first, and leaves the length at
        // 5,648.
        record.replace(4, 4, checksum, 4);
        seeds.Add("trivia_record", record);
        // 5,648 + 16 = 5,664 bytes.
        seeds.Add("trivia_record", record + std::string(16, '\0'));
        std::string counted = record;
        // A copy of the record with this one byte changed; its checksum bytes stay those of the
        // all-zero body.
        counted[9] = 2;
        seeds.Add("trivia_record", counted);
        std::string old = record;
        old[0] = 20;
        seeds.Add("trivia_record", old);
        // The cut keeps the version and the checksum but ends early in the body.
        seeds.Add("trivia_record", record.substr(0, 100));
    }
    // Fonts: the disc's, and small ones the font tools make from DejaVu (whole, and cut in a glyph record).
    for (const std::string& file : DiscFiles(disc / "data/fonts", ".fnt"))
        seeds.Add("bmfont", file);
    for (const std::string& file : DiscFiles(disc / "data/fonts", ".tbl"))
        seeds.Add("chartable", file);
    {
        const std::string dejavu = std::string(KORVAN_DEJAVU_DIR) + "/DejaVuSans.ttf";
        // A small set with a purpose: two plain letters, the space, which takes MakeBmFont's path
        // for blanks, and two characters beyond ASCII.
        const std::vector<uint16_t> few = {'A', 'b', ' ', 0xE9, 0xDF};
        fonttools::BMFONT bm;
        std::string error;
        // When the font is not installed both makers fail and these seeds are left out.
        if (fonttools::MakeBmFont(dejavu, 12, 64, few, "fuzz", &bm, &error))
        {
            seeds.Add("bmfont", bm.description);
            // 98 is 'b'. Its record starts with 39 characters up to the end of the width field, so
            // 40 characters end the text just after the first letter of "height".
            seeds.Add("bmfont", bm.description.substr(0, bm.description.find("char id=98") + 40));
        }
        fonttools::GRIDFONT grid;
        // A cell of 8 renders the font at 8 * 3 / 4 = 6 pixels, and the five characters take one
        // row.
        if (fonttools::MakeGridFont(dejavu, 8, few, &grid, &error))
            seeds.Add("chartable", std::string(grid.table.begin(), grid.table.end()));
    }
    // Text banks and tagged texts: the head of each of the disc's banks (UTF-16LE) for both, and texts with every
    // tag. The whole banks hold the questions (some 870 KB each): a corpus of them outgrows the engine's heaps
    // that the fuzzer's own copies come from.
    for (const std::string& file : DiscFiles(disc / "data/languages", ".xml"))
    {
        const std::string head = BankHead(file, 12);
        seeds.Add("textbank", head);
        // The tagged texts start without the two bytes in which a UTF-16 file has its byte-order
        // mark.
        seeds.Add("texttags", head.substr(2));
    }
    for (const char* tagged : {"Hi [:a]! &:255 0 0;red%:0.5; {:p 2 1 1 0}!:1.5;big!:0;@:1;",
                               "[:c][:c]{:p 1 2}&:1 2;%:;!:;[:a", "one two-three\nfour five six seven"})
    {
        std::string units;
        // A zero byte after each character makes UTF-16LE of the ASCII text, as in BankHead.
        for (const char* p = tagged; *p; ++p)
            units += std::string{*p, '\0'};
        seeds.Add("texttags", units);
    }
    // Rich-text tags: a format byte, then the text in 16-bit little-endian units; every tag, refused ones too.
    const char* richTexts[] = {
        "A<:color,255 0 0>B<:op,0.5><:scale,2>C<:align,center>D\n\nE<:font,1>F<:font,3>G<:font,0>H",
        "<:str,a><:str,c><:str,nosuch><:eval,1><:run,x><:runo,y><:runc,z><:runc,>I<:br>J",
        "<:font,16>K<:color 1 2 3>L<:color,1 2<:what>M<:decal,icon 1 2 0.1 -0.5 0>N<:decal,icon 1>",
        "one two-three four five six seven eight nine ten eleven twelve\nthirteen fourteen fifteen"};
    // Runs on across the texts and is not reset: four texts with two variants each take the
    // formats 0 to 7 once, so the third text gets 4 and 5.
    int format = 0;
    for (const char* tagged : richTexts)
        for (int variant = 0; variant < 2; ++variant)
        {
            // The format is a single byte, so the 16-bit units after it begin at an odd offset.
            std::string units(1, static_cast<char>(format++ % 8));
            for (const char* p = tagged; *p; ++p)
                units += std::string{*p, '\0'};
            seeds.Add("richtexttags", units);
        }
    std::printf("%d fuzz seeds written to %s\n", seeds.Total(), argv[1]);
    return 0;
}
