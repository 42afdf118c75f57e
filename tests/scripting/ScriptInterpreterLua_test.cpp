// The Lua interpreter through the engine: objects by name, commands, attributes, arrays, custom attributes,
// expressions, coroutines that wait, "me", the libraries offered, and the allocator's size classes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include "LuaFixture.h"
#include "app/App.h"
#include "command/HookLists.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "resources/FileHandlerWiiDVD.h"
#include "scripting/KorvanLUA.h"

namespace
{
LUAPROBE* s_probe = nullptr;

CMDBASE* ProbeGetter()
{
    return s_probe;
}

// Children are found by handles of the first custom kind.
CMDBASE* ChildLookup(SAFEID id)
{
    if (!s_probe)
        return nullptr;
    for (LUAPROBE* child : s_probe->m_children)
        if (child->GetSafeId() == id)
            return child;
    return nullptr;
}

const CMDENUMWORD ALIGNWORDS[] = {"Left", "Centre", "Right", ""};

void RegisterLuaProbe()
{
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(LUAPROBE, CMDBASE)};
    RegisterCmdTypes(rows, 1, "LuaFixture");
}
} // namespace

KORVAN_CMD_DEFINE(LUAPROBE, CMDBASE)
KORVAN_CMD_DEFINE_TYPE_ID(LUAPROBE)

CMDINFO LUAPROBE::_CMD_LUAPROBE[] = {
    CmdRow("Ping", 0, 0, &LUAPROBE::Ping),
    CmdRow("Sum", 2, 3, &LUAPROBE::Sum),
    CmdRow("Echo", 1, 1, &LUAPROBE::Echo),
    KORVAN_CMD_END_ROW,
};

ATTINFO LUAPROBE::_ATT_LUAPROBE[] = {
    AttRow<ATTTYPE_INT>("Int", &LUAPROBE::GetInt, &LUAPROBE::SetInt),
    AttEnumRow("Align", ALIGNWORDS, &LUAPROBE::GetAlign, &LUAPROBE::SetAlign),
    AttRow<ATTTYPE_BOOL>("Flag", &LUAPROBE::GetFlag, &LUAPROBE::SetFlag),
    AttRow<ATTTYPE_FLOAT>("Real", &LUAPROBE::GetReal, &LUAPROBE::SetReal),
    AttRow<ATTTYPE_UNICODESTRING>("Wide", &LUAPROBE::GetWide, &LUAPROBE::SetWide),
    AttRow<ATTTYPE_STRING>("Text", &LUAPROBE::GetText, &LUAPROBE::SetText),
    AttRow<ATTTYPE_V2>("V2", &LUAPROBE::GetV2, &LUAPROBE::SetV2),
    AttRow<ATTTYPE_V3>("V3", &LUAPROBE::GetV3, &LUAPROBE::SetV3),
    AttRow<ATTTYPE_V4>("V4", &LUAPROBE::GetV4, &LUAPROBE::SetV4),
    AttRow<ATTTYPE_ANG>("Ang", &LUAPROBE::GetAng, &LUAPROBE::SetAng),
    AttRow<ATTTYPE_RGB>("Colour", &LUAPROBE::GetColour, &LUAPROBE::SetColour),
    AttRow<ATTTYPE_TEXTURE>("Texture", &LUAPROBE::GetTexture, &LUAPROBE::SetTexture),
    AttArrayRow<ATTTYPE_INT>("Slots", 4, &LUAPROBE::GetSlot, &LUAPROBE::SetSlot),
    KORVAN_ATT_END_ROW,
};

CMDBASE* LUAPROBE::FindObjectInMyContext(const char* name)
{
    for (LUAPROBE* child : m_children)
        if (std::strcmp(child->GetName().S(), name) == 0)
            return child;
    return nullptr;
}

SRESULT LUAPROBE::Ping(const CALLBACKARGUMENT& arguments)
{
    ++m_pings;
    m_lastContext = arguments.GetContext();
    m_calledAs = arguments.GetValueAt(0);
    SRESULT result;
    result.SetValue(true);
    return result;
}

SRESULT LUAPROBE::Sum(const CALLBACKARGUMENT& arguments)
{
    float total = 0.0f;
    m_argumentTypes.clear();
    for (unsigned int i = 1; i < arguments.GetCount(); ++i)
    {
        m_argumentTypes.push_back(arguments.GetValueAt(i).GetType());
        total += arguments.GetValueAt(i).GetFloat(0.0f);
    }
    SRESULT result;
    result.SetValue(total);
    return result;
}

SRESULT LUAPROBE::Echo(const CALLBACKARGUMENT& arguments)
{
    return arguments.GetValueAt(1);
}

void LuaFixture::SetUp()
{
    g_kernel = &m_kernel;
    m_manager = CMDMGRCreator();
    g_cmdMgr = m_manager;
    m_root = KERNELCOMMANDSCreator();
    static bool s_registered = false;
    if (!s_registered)
        CMDMGR::RegisterRootNamespaceObject("luaprobe", ProbeGetter);
    s_registered = true;
    m_probe = new LUAPROBE();
    s_probe = m_probe;
    CMDMGR::InitRootNamespaceObject(m_probe, "luaprobe");
    m_child = new LUAPROBE();
    m_child->SetName(CONSTANTSTRING<char>("kid"));
    m_child->m_parent = m_probe;
    m_child->m_safeId = SAFEID(7, 0, SAFEIDTYPE_CUSTOM);
    m_savedCustomCount = CMDMGR::m_customSafeIdTypeCount;
    m_savedCustomLookup = CMDMGR::m_customSafeIdManagers[0];
    CMDMGR::m_customSafeIdManagers[0] = ChildLookup;
    CMDMGR::m_customSafeIdTypeCount = 1;
    m_probe->m_children.push_back(m_child);

    g_FUNCLIST_CmdLoadRunners.PushBack(RegisterLuaProbe);
    KorvanLUAInit(nullptr);
    m_manager->Init();
}

void LuaFixture::TearDown()
{
    if (HasFailure())
        for (const std::string& line : m_log.Lines())
            std::fprintf(stderr, "log: %s\n", line.c_str());
    delete m_manager;
    g_cmdMgr = nullptr;
    delete m_root;
    s_probe = nullptr;
    delete m_child;
    delete m_probe;
    CMDMGR::m_customSafeIdManagers[0] = m_savedCustomLookup;
    CMDMGR::m_customSafeIdTypeCount = m_savedCustomCount;
    g_kernel = nullptr;
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}

bool LuaFixture::Run(const char* text, SAFEID context)
{
    return m_manager->Run(text, context, SCRIPTINTERPRETERLUA::TYPE);
}

SRESULT LuaFixture::Eval(const char* text, SAFEID context)
{
    return m_manager->EvaluateCommand(text, context, SCRIPTINTERPRETERLUA::TYPE);
}

std::string LuaFixture::EvalText(const char* text)
{
    SRESULT value = Eval(text);
    return value.GetType() == SRESULT::STRING ? value.m_pString : "<not text>";
}

namespace
{
using LuaInterpreterTest = LuaFixture;

TEST_F(LuaInterpreterTest, FindsObjectsByNameAndCallsTheirCommands)
{
    ASSERT_TRUE(Run("luaprobe.Ping(); luaprobe.kid.Ping(); total = luaprobe.Sum(1, 2, 4)"));
    EXPECT_EQ(m_probe->m_pings, 1);
    EXPECT_EQ(m_child->m_pings, 1);
    SRESULT total = Eval("total");
    EXPECT_EQ(total.GetType(), SRESULT::FLOAT);
    EXPECT_EQ(total.GetFloat(0), 7.0f);
    // Lua numbers reach commands as FLOAT, also without a fraction.
    EXPECT_EQ(m_probe->m_argumentTypes,
              (std::vector<SRESULTTYPE>{SRESULT::FLOAT, SRESULT::FLOAT, SRESULT::FLOAT}));
    EXPECT_EQ(EvalText("luaprobe.kid.parent.Echo('up')"), "up");
}

TEST_F(LuaInterpreterTest, ChecksArgumentCountsAndMissingObjects)
{
    EXPECT_EQ(Eval("luaprobe.Ping(1) == nil").GetBool(false), true);
    EXPECT_TRUE(Logged("Incorrect argument count for function 'LUAPROBE:Ping' (min:0 max:0)"));
    EXPECT_EQ(Eval("luaprobe.Sum(1) == nil").GetBool(false), true);
    EXPECT_EQ(m_probe->m_pings, 0);
    // An unknown child logs and reads nil; an unknown global reads nil without a message.
    EXPECT_EQ(Eval("luaprobe.nobody == nil").GetBool(false), true);
    EXPECT_TRUE(Logged("Could not find 'nobody' as a child of object 'luaprobe'"));
    m_log.Clear();
    EXPECT_EQ(Eval("nothing_here == nil").GetBool(false), true);
    EXPECT_EQ(m_log.Count(), 0u);
    // A table argument arrives unset, with its message.
    EXPECT_EQ(Eval("luaprobe.Echo({})").GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Logged("LUA_TTABLE is not supported as argument for scripting methods!"));
}

TEST_F(LuaInterpreterTest, ReadsAndWritesAttributesOfEveryKind)
{
    ASSERT_TRUE(
        Run("luaprobe.Int = 5; luaprobe.Align = 'right'; luaprobe.Flag = true; luaprobe.Real = 2.5;"
            "luaprobe.Text = 'hello'; luaprobe.V3 = CreateV3(4, 5, 6); luaprobe.Colour = CreateRgb(7, 8, 9);"
            "luaprobe.V2 = CreateV2(1, 2); luaprobe.V4 = CreateV4(1, 2, 3, 4)"));
    EXPECT_EQ(m_probe->m_int, 5);
    EXPECT_EQ(m_probe->m_align, 2);
    EXPECT_TRUE(m_probe->m_flag);
    EXPECT_EQ(m_probe->m_real, 2.5f);
    EXPECT_STREQ(m_probe->m_text.S(), "hello");
    EXPECT_EQ(m_probe->m_v3.y, 5.0f);
    EXPECT_EQ(m_probe->m_colour.b, 9);
    EXPECT_EQ(m_probe->m_v4.w, 4.0f);

    EXPECT_EQ(EvalText("luaprobe.Align"), "Right");
    EXPECT_EQ(Eval("luaprobe.Int").GetFloat(0), 5.0f);
    EXPECT_EQ(EvalText("V3ToString(luaprobe.V3)"), "4,5,6");
    EXPECT_EQ(EvalText("RgbToString(luaprobe.Colour)"), "7,8,9");
    EXPECT_EQ(EvalText("V2ToString(luaprobe.V2) .. ' ' .. V4ToString(luaprobe.V4)"), "1,2 1,2,3,4");
    EXPECT_EQ(Eval("luaprobe.Wide").GetType(), SRESULT::UNICODESTRING);

    ASSERT_TRUE(Run("luaprobe.Align = 'Nope'"));
    EXPECT_TRUE(Logged("Invalid code Nope in enum"));
    EXPECT_EQ(m_probe->m_align, 2);

    // A field written on a value read from the object moves the object; on a copy it changes only the copy.
    ASSERT_TRUE(Run("luaprobe.V3.x = 40; local c = Copy(luaprobe.V3); c.y = 99; copyY = c.y"));
    EXPECT_EQ(m_probe->m_v3.x, 40.0f);
    EXPECT_EQ(m_probe->m_v3.y, 5.0f);
    EXPECT_EQ(Eval("copyY").GetFloat(0), 99.0f);
    ASSERT_TRUE(Run("luaprobe.Texture.s = 'wall'; luaprobe.Texture.n = 3; luaprobe.Colour.r = 300"));
    EXPECT_STREQ(m_probe->m_texture.m_name.S(), "wall");
    EXPECT_EQ(m_probe->m_texture.m_frame, 3);
    EXPECT_EQ(m_probe->m_colour.r, 300 & 0xFF);
    EXPECT_EQ(Eval("luaprobe.V3.q").GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Logged("unrecognized key 'q' for value of type"));
    // Assigning to a command changes nothing.
    ASSERT_TRUE(Run("luaprobe.Ping = 3; luaprobe.Ping()"));
    EXPECT_EQ(m_probe->m_pings, 1);
}

TEST_F(LuaInterpreterTest, ArrayAttributesAreProxiesBoundedByTheirCount)
{
    ASSERT_TRUE(
        Run("luaprobe.Slots[0] = 5; luaprobe.Slots[3] = 8; luaprobe.Slots[4] = 1; luaprobe.Slots.x = 2"));
    EXPECT_EQ(m_probe->m_slots[0], 2);
    EXPECT_EQ(m_probe->m_slots[3], 8);
    EXPECT_TRUE(Logged("setting index 4 out of bounds of attribute Slots"));
    EXPECT_EQ(Eval("luaprobe.Slots.max").GetFloat(0), 4.0f);
    EXPECT_EQ(Eval("luaprobe.Slots[3]").GetFloat(0), 8.0f);
    EXPECT_EQ(Eval("luaprobe.Slots[4] == nil").GetBool(false), true);
    EXPECT_TRUE(Logged("getting index 4 out of bounds of attribute Slots"));
}

TEST_F(LuaInterpreterTest, CustomAttributesLiveBesideTheBoundNames)
{
    ASSERT_TRUE(
        Run("luaprobe.AddProp('Score'); first = luaprobe.Score; luaprobe.Score = 5;"
            "luaprobe.AddProp('Score'); luaprobe.AddProp('Ping'); exists = luaprobe.ExistProp('Score')"));
    EXPECT_EQ(Eval("first").GetFloat(-1), 0.0f);
    EXPECT_EQ(Eval("luaprobe.Score").GetFloat(0), 5.0f);
    EXPECT_EQ(Eval("exists").GetBool(false), true);
    EXPECT_EQ(Eval("luaprobe.kid.Score == nil").GetBool(false), true);
    ASSERT_TRUE(Run("luaprobe.DelProp('Score')"));
    EXPECT_EQ(Eval("luaprobe.ExistProp('Score')").GetBool(true), false);
}

TEST_F(LuaInterpreterTest, ACommandFetchedOnceRunsAtEachCallOnTheObjectItCameFrom)
{
    ASSERT_TRUE(Run("ping = luaprobe.kid.Ping; ping(); ping(); other = luaprobe.Ping; same = ping == other;"
                    "gone = luaprobe.kid"));
    EXPECT_EQ(m_child->m_pings, 2);
    EXPECT_EQ(m_probe->m_pings, 0);
    EXPECT_EQ(Eval("same").GetBool(true), false);
    // Kept after its object went away, it logs and gives nil.
    m_probe->m_children.clear();
    EXPECT_EQ(Eval("ping() == nil").GetBool(false), true);
    EXPECT_TRUE(Logged("Trying to run command 'Ping' over an object that was removed."));
    EXPECT_EQ(m_child->m_pings, 2);
    // A name resolved on it gives a removed reference, whose every field is the reference itself.
    EXPECT_EQ(
        Eval("(function() local r = gone.anything; return r.Ping == r and r.Real == r end)()").GetBool(false),
        true);
    EXPECT_TRUE(Logged("Trying to resolve 'anything' on the context of an object that was removed"));
}

TEST_F(LuaInterpreterTest, CommandsCalledThroughOneReferenceMakeNoGarbage)
{
    // A reference fetching the same command again gets the same function; another reference to another
    // object gets its own, and each runs on its own object however the fetches alternate.
    ASSERT_TRUE(Run("local p, k = luaprobe, luaprobe.kid; first = p.Ping; again = p.Ping == first;"
                    "local kp = k.Ping; differs = kp ~= first;"
                    "for i = 1, 3 do p.Ping(); k.Ping(); first() end; kp(); sum = p.Sum(2, 3) + k.Sum(1, 1)"));
    EXPECT_TRUE(Eval("again").GetBool(false));
    EXPECT_TRUE(Eval("differs").GetBool(false));
    EXPECT_EQ(m_probe->m_pings, 6);
    EXPECT_EQ(m_child->m_pings, 4);
    EXPECT_EQ(Eval("sum").GetFloat(0), 7.0f);
    // Calls through one reference leave nothing for the collector once the first call of each is made.
    ASSERT_TRUE(Run("local p = luaprobe; p.Ping(); p.Sum(1, 2); collectgarbage('stop');"
                    "local before = collectgarbage('count');"
                    "for i = 1, 2000 do p.Ping(); p.Sum(i, 2) end;"
                    "grown = collectgarbage('count') - before; collectgarbage('restart')"));
    EXPECT_EQ(m_probe->m_pings, 2007);
    EXPECT_LT(Eval("grown").GetFloat(1e9f), 1.0f);
}

TEST_F(LuaInterpreterTest, ANameNeverReachesTheBindingOfACollectedName)
{
    // A name made at run time is bound for a while, looked up and unbound by a script that then ends, so that
    // its string is collected. Of many new names of the same length, each bound to Sum for one call, some
    // take that string's memory: each must still call Sum.
    ASSERT_TRUE(Run("local t = luaprobe.___data_type; local name = string.rep('Q', 3);"
                    "___datas[t][name] = ___datas[t].Real; luaprobe[name] = 7; ___datas[t][name] = nil"));
    ASSERT_EQ(m_probe->m_real, 7.0f);
    ASSERT_TRUE(
        Run("local t = luaprobe.___data_type; collectgarbage(); local names = {};"
            "for i = 1, 2000 do"
            "  names[i] = string.char(97 + i % 26, 97 + math.floor(i / 26) % 26, 48 + math.floor(i / 676))"
            "end;"
            "total = 0;"
            "for i = 1, 2000 do"
            "  ___datas[t][names[i]] = ___datas[t].Sum; total = total + luaprobe[names[i]](2, 3);"
            "  ___datas[t][names[i]] = nil "
            "end"));
    EXPECT_EQ(Eval("total").GetFloat(0), 10000.0f);
}

TEST_F(LuaInterpreterTest, TheIndexMetamethodCalledByHandGivesWhatTheFieldGives)
{
    // Extra arguments are ignored and a missing name reads nil, on every path of the lookup.
    ASSERT_TRUE(Run("local index = getmetatable(luaprobe).__index;"
                    "sum = index(luaprobe, 'Sum', 99)(1, 2); real = index(luaprobe, 'Real', 99);"
                    "kidPings = index(luaprobe, 'kid', 99).Ping; none = index(luaprobe) == nil"));
    EXPECT_EQ(Eval("sum").GetFloat(0), 3.0f);
    EXPECT_EQ(Eval("real").GetFloat(0), m_probe->m_real);
    ASSERT_TRUE(Run("kidPings()"));
    EXPECT_EQ(m_child->m_pings, 1);
    EXPECT_TRUE(Eval("none").GetBool(false));
}

TEST_F(LuaInterpreterTest, ACommandFetchedFromAReferenceWithoutAnIdRunsOnNothing)
{
    // A reference whose `___id` holds no id gives a command that names no object, also after the field is
    // mended; fetched again, the command runs on the object the id names.
    ASSERT_TRUE(
        Run("r = setmetatable({___data_type = luaprobe.___data_type, ___id = 'x'}, ___KorvanMetatable);"
            "local ping = r.Ping; first = ping() == nil; r.___id = luaprobe.___id;"
            "second = ping() == nil; r.Ping(); r.Ping()"));
    EXPECT_TRUE(Eval("first").GetBool(false));
    EXPECT_TRUE(Eval("second").GetBool(false));
    EXPECT_TRUE(Logged("Trying to run command 'Ping' over unexisting object."));
    EXPECT_EQ(m_probe->m_pings, 2);
}

TEST_F(LuaInterpreterTest, LongNamesAreBoundLikeShortOnes)
{
    // A bound name of any length gives its row at every lookup, and a script's own global of a long name
    // stays a global.
    ASSERT_TRUE(Run("local t = luaprobe.___data_type; local long = string.rep('LongCommandName', 4);"
                    "___datas[t][long] = ___datas[t].Sum; total = 0;"
                    "for i = 1, 50 do total = total + luaprobe[long](i, 1) end;"
                    "thisIsAScriptGlobalWithAVeryLongNameIndeed = 4; global = "
                    "thisIsAScriptGlobalWithAVeryLongNameIndeed"));
    EXPECT_EQ(Eval("total").GetFloat(0), 1325.0f);
    EXPECT_EQ(Eval("global").GetFloat(0), 4.0f);
}

TEST_F(LuaInterpreterTest, ARowRunsOnlyOnObjectsOfItsClassOrItsChildren)
{
    // A binding id of another class, given by hand or reached through a rewritten `___data_type`, is refused
    // with a message and runs nothing; the rows of a father class run on its children.
    ASSERT_TRUE(
        Run("local root, probe = _G.___data_type, luaprobe.___data_type;"
            "byHand = ___CallMethod(___datas[root].Delay.id, luaprobe.___id, 1, 'x') == nil;"
            "local forged = setmetatable({___data_type = root, ___id = luaprobe.___id}, ___KorvanMetatable);"
            "byType = forged.SpawnPos(1) == nil;"
            "read = ___GetAttribute(___datas[probe].Int.id, _G.___id, 0) == nil;"
            "___SetAttribute(___datas[probe].Int.id, _G.___id, 0, 5);"
            "luaprobe.kid.CleanMyDelays(); name = luaprobe.kid.Name"));
    EXPECT_TRUE(Eval("byHand").GetBool(false));
    EXPECT_TRUE(Eval("byType").GetBool(false));
    EXPECT_TRUE(Eval("read").GetBool(false));
    EXPECT_TRUE(Logged("Trying to run command 'Delay' of KERNELCOMMANDS on an object of type LUAPROBE."));
    EXPECT_TRUE(Logged("Trying to run command 'SpawnPos' of KERNELCOMMANDS on an object of type LUAPROBE."));
    EXPECT_TRUE(Logged("Trying to read attribute 'Int' of LUAPROBE on an object of type KERNELCOMMANDS."));
    EXPECT_TRUE(Logged("Trying to write attribute 'Int' of LUAPROBE on an object of type KERNELCOMMANDS."));
    EXPECT_FALSE(Logged("Trying to run command 'CleanMyDelays'"));
    EXPECT_EQ(m_probe->m_int, 0);
    EXPECT_EQ(EvalText("name"), "kid");
}

TEST_F(LuaInterpreterTest, ACommandsNameValueIsMadeOnceAndLetGoWithTheInterpreter)
{
    ASSERT_TRUE(Run("luaprobe.Ping()"));
    const char* name = m_probe->m_calledAs.GetString(nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Ping");
    // Fetched closures, the same row reached from another object, and the prelude's call path all pass it.
    ASSERT_TRUE(Run("for i = 1, 500 do luaprobe.Ping() end; local ping = luaprobe.kid.Ping; ping();"
                    "local p = luaprobe; ___CallMethod(___datas[p.___data_type].Ping.id, p.___id)"));
    EXPECT_EQ(m_probe->m_pings, 502);
    EXPECT_EQ(m_child->m_pings, 1);
    EXPECT_EQ(m_probe->m_calledAs.GetString(nullptr), name);
    EXPECT_EQ(m_child->m_calledAs.GetString(nullptr), name);
    // The block's count sits just before the text: the interpreter's share and the two copies kept here.
    const int* shares = reinterpret_cast<const int*>(name) - 1;
    EXPECT_EQ(*shares, 3);
    delete m_manager;
    m_manager = nullptr;
    g_cmdMgr = nullptr;
    EXPECT_EQ(*shares, 2);
    EXPECT_STREQ(m_probe->m_calledAs.GetString(nullptr), "Ping");
}

TEST_F(LuaInterpreterTest, ExpressionsGiveOneValue)
{
    SRESULT two = Eval("1 + 1");
    EXPECT_EQ(two.GetType(), SRESULT::FLOAT);
    EXPECT_EQ(two.GetFloat(0), 2.0f);
    EXPECT_EQ(Eval("x = 1").GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Logged("LUA COMPILER ERROR:> "));
    EXPECT_TRUE(Logged("EvaluateCommand> Could not compile script!"));
    // A command that returns nothing gives a value, not nil.
    EXPECT_EQ(Eval("luaprobe.Echo(nil) ~= nil").GetBool(false), true);
    EXPECT_EQ(Eval("").GetType(), SRESULT::NOTSET);
}

TEST_F(LuaInterpreterTest, SyntaxErrorsFailTheRun)
{
    EXPECT_FALSE(Run("this is not lua"));
    EXPECT_TRUE(Logged("LUA COMPILER ERROR:> "));
    EXPECT_TRUE(Logged("RunScript> Could not compile script!"));
    EXPECT_TRUE(Logged("LUA status 3: "));
}

TEST_F(LuaInterpreterTest, MeIsTheContextObject)
{
    ASSERT_TRUE(Run("me.Ping(); meName = me.kid.Echo('k')", m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 1);
    EXPECT_EQ(m_probe->m_lastContext, m_probe->GetSafeId());
    EXPECT_EQ(EvalText("meName"), "k");
    EXPECT_EQ(Eval("me.Int", m_probe->GetSafeId()).GetFloat(-1), 0.0f);
    m_log.Clear();
    EXPECT_EQ(Eval("me.Int == nil").GetBool(false), true);
    EXPECT_TRUE(Logged("Trying to resolve 'Int' on invalid context object"));
}

TEST_F(LuaInterpreterTest, AScriptThatWaitsIsResumedByTheQueuesOnALaterFrame)
{
    ASSERT_TRUE(Run("me.Ping(); Wait(1); me.Ping(); Wait(1); me.Ping()", m_probe->GetSafeId()));
    EXPECT_EQ(m_probe->m_pings, 1);
    m_kernel.m_gameTime = 0.5f;
    m_manager->Step();
    EXPECT_EQ(m_probe->m_pings, 1);
    m_kernel.m_gameTime = 1.5f;
    m_manager->Step();
    EXPECT_EQ(m_probe->m_pings, 2);
    EXPECT_EQ(m_probe->m_lastContext, m_probe->GetSafeId());
    m_kernel.m_gameTime = 3.0f;
    m_manager->Step();
    EXPECT_EQ(m_probe->m_pings, 3);
    // Ended: its anchor is gone.
    EXPECT_EQ(Eval("(function() for k in pairs(_G) do if string.find(k, '___thread') then return k end end "
                   "return 'none' end)()")
                  .GetString(""),
              std::string("none"));
}

TEST_F(LuaInterpreterTest, YieldsThatCannotSuspendAreRefused)
{
    EXPECT_EQ(Lua()->YieldScript(), nullptr);
    EXPECT_TRUE(Logged("cannot invoke YieldScript from outside a script callback!"));
    // An expression runs on the main state; a pcall puts a C function under the command.
    Eval("Wait(1)");
    EXPECT_TRUE(Logged("could not yield lua!"));
    m_log.Clear();
    ASSERT_TRUE(Run("pcall(Wait, 1); me.Ping()", m_probe->GetSafeId()));
    EXPECT_TRUE(Logged("could not yield lua!"));
    EXPECT_EQ(m_probe->m_pings, 1);
    // Lua's own yield at the top level drops the script.
    EXPECT_FALSE(Run("coroutine.yield()"));
    EXPECT_TRUE(Logged("LUA status 1"));
}

TEST_F(LuaInterpreterTest, ACoroutineTheScriptMadeCannotWaitAndTheScriptGoesOn)
{
    ASSERT_TRUE(
        Run("local co = coroutine.create(function() Wait(1) end);"
            "ok, message = coroutine.resume(co); co = nil; collectgarbage(); me.Ping(); Wait(1); me.Ping()",
            m_probe->GetSafeId()));
    EXPECT_TRUE(Logged("could not yield lua!"));
    EXPECT_FALSE(Eval("ok").GetBool(true));
    EXPECT_EQ(Eval("type(message)").GetString(""), std::string("string"));
    // The script itself stopped at its own Wait only, and the queues hold nothing else.
    EXPECT_EQ(m_probe->m_pings, 1);
    Run("collectgarbage()");
    m_kernel.m_gameTime = 2.0f;
    m_manager->Step();
    EXPECT_EQ(m_probe->m_pings, 2);
    for (DELAYEDSCRIPT* queue : m_manager->m_queues)
        EXPECT_EQ(queue, nullptr);
}

TEST_F(LuaInterpreterTest, AScriptThatReplacesMeLeavesTheInterpreterWorking)
{
    for (const char* replacement :
         {"rawset(me, '___id', nil); rawset(me, '___data_type', 'x')", "me = nil", "me = 5"})
    {
        EXPECT_TRUE(Run(replacement, m_probe->GetSafeId())) << replacement;
        EXPECT_TRUE(Run("luaprobe.Ping()", m_probe->GetSafeId())) << replacement;
        EXPECT_EQ(Eval("1 + 1", m_probe->GetSafeId()).GetFloat(0), 2.0f) << replacement;
    }
    EXPECT_EQ(m_probe->m_pings, 3);
}

TEST_F(LuaInterpreterTest, EngineFinalisersRefuseUserdataThatAreNotTheirs)
{
    // Every finaliser the registry reaches, given a userdata of no size and a value userdata of another
    // kind, refuses it (a Lua error) and leaves the value as it was.
    ASSERT_TRUE(Run("luaprobe.Ping(); local v = CreateV3(1, 2, 3); checked = 0; accepted = 0;"
                    "for _, mt in pairs(debug.getregistry()) do"
                    "  local gc = type(mt) == 'table' and rawget(mt, '__gc');"
                    "  if gc and mt ~= ___SresultMetatable then"
                    "    checked = checked + 1;"
                    "    if pcall(gc, newproxy()) then accepted = accepted + 1 end;"
                    "    if pcall(gc, v) then accepted = accepted + 1 end;"
                    "  end "
                    "end; after = V3ToString(v); ___DestroySresult(newproxy())"));
    EXPECT_GE(Eval("checked").GetFloat(0), 1.0f);
    EXPECT_EQ(Eval("accepted").GetFloat(-1), 0.0f);
    EXPECT_EQ(EvalText("after"), "1,2,3");
    // A command still runs with its name after the attempts.
    ASSERT_TRUE(Run("luaprobe.Ping()"));
    EXPECT_STREQ(m_probe->m_calledAs.GetString(""), "Ping");
}

TEST_F(LuaInterpreterTest, DebugDebugReturnsAtOnceWithoutReadingInput)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const char typed[] = "typed = 1\ncont\n";
    ASSERT_EQ(write(pipeEnds[1], typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    const int savedInput = dup(0);
    dup2(pipeEnds[0], 0);
    const bool ran = Run("debug.debug(); done = true");
    __fpurge(stdin);
    if (savedInput >= 0)
    {
        dup2(savedInput, 0);
        close(savedInput);
    }
    else
    {
        close(0);
    }
    clearerr(stdin);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    char left[64] = {};
    const ssize_t unread = read(pipeEnds[0], left, sizeof left);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Eval("done").GetBool(false));
    EXPECT_TRUE(Eval("typed == nil").GetBool(false));
    EXPECT_EQ(unread, static_cast<ssize_t>(sizeof typed - 1));
}

TEST_F(LuaInterpreterTest, OnlyTheKeptLibrariesAreOffered)
{
    for (const char* name : {"io", "os.execute", "os.getenv", "os.tmpname", "os.remove", "os.rename",
                             "os.exit", "package.loadlib", "package.loaders[3]"})
    {
        const std::string text = std::string(name) + " == nil";
        EXPECT_TRUE(Eval(text.c_str()).GetBool(false)) << name;
    }
    for (const char* name : {"os.clock", "os.time", "string.format", "table.insert", "math.floor",
                             "debug.traceback", "coroutine.create", "require"})
    {
        const std::string text = std::string(name) + " ~= nil";
        EXPECT_TRUE(Eval(text.c_str()).GetBool(false)) << name;
    }
    // File loading reaches nothing outside the disc.
    EXPECT_TRUE(Eval("loadfile('/etc/passwd') == nil").GetBool(false));
    EXPECT_TRUE(Eval("loadfile('../../etc/passwd') == nil").GetBool(false));
    EXPECT_TRUE(Eval("not pcall(dofile, '/etc/passwd')").GetBool(false));
    EXPECT_TRUE(Eval("not pcall(require, 'nosuchmodule')").GetBool(false));
}

// The Lua interpreter over a temporary disc with a script, a folder and a folder named like a module file.
class LuaDiscTest : public LuaFixture
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvan-luadisc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_disc = pattern;
        std::filesystem::create_directories(m_disc / "scripts");
        std::filesystem::create_directories(m_disc / "module.lua");
        std::ofstream(m_disc / "scripts" / "five.lua") << "return 5";
        std::ofstream(m_disc / "answer.lua") << "return 42";
        HostSetDiscRoot(m_disc.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        LuaFixture::SetUp();
    }

    void TearDown() override
    {
        LuaFixture::TearDown();
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_disc);
    }

    std::filesystem::path m_disc;
};

TEST_F(LuaDiscTest, FoldersAreNotFilesToTheLoaders)
{
    EXPECT_EQ(Eval("dofile('scripts/five.lua')").GetFloat(0), 5.0f);
    EXPECT_EQ(Eval("require('answer')").GetFloat(0), 42.0f);
    const char* const refused[] = {
        "loadfile('scripts') == nil",
        "not pcall(dofile, 'scripts')",
        "not pcall(dofile, 'scripts/')",
        "not pcall(require, 'module')",
    };
    for (const char* expression : refused)
        EXPECT_TRUE(Eval(expression).GetBool(false)) << expression;
    EXPECT_FALSE(Logged("couldn't load a content file"));
}

TEST_F(LuaInterpreterTest, NameTablesHoldEveryTypesCommandsAndAttributesAndTheFathers)
{
    const std::string type = std::to_string(CMDTYPE_LUAPROBEId);
    EXPECT_EQ(Eval(("___datas[" + type + "].Ping.varSize").c_str()).GetFloat(-1), 0.0f);
    EXPECT_EQ(Eval(("___datas[" + type + "].Slots.varSize").c_str()).GetFloat(-1), 4.0f);
    EXPECT_EQ(Eval(("___datas[" + type + "].Slots.id").c_str()).GetFloat(-1),
              static_cast<float>(CMDTYPE_LUAPROBEId + 1024 * 12));
    // Inherited from CMDBASE.
    EXPECT_TRUE(Eval(("___datas[" + type + "].RunScript ~= nil").c_str()).GetBool(false));
    EXPECT_TRUE(Eval("___datas[-1].___dummy ~= nil and next(___datas[-1], next(___datas[-1])) == nil")
                    .GetBool(false));
}

struct SIZECLASS
{
    size_t size;
    unsigned long pool;
};

TEST(LuaAllocatorTest, SizesLandInTheirPoolsAndTheHeap)
{
    const SIZECLASS classes[] = {{32, 32},    {33, 64},     {192, 192},   {193, 736},   {736, 736},
                                 {737, 2048}, {2048, 2048}, {2049, 4096}, {4096, 4096}, {4097, 0}};
    for (const SIZECLASS& c : classes)
    {
        void* block = KorvanLua_alloc(nullptr, nullptr, 0, c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(KorvanLua_poolOf(block), c.pool) << c.size;
        std::memset(block, 0xAB, c.size);
        EXPECT_EQ(KorvanLua_alloc(nullptr, block, c.size, 0), nullptr);
    }
    EXPECT_EQ(KorvanLua_alloc(nullptr, nullptr, 64, 0), nullptr);
}

TEST(LuaAllocatorTest, ShrinksKeepTheBlockAndFreesFindThePoolByAddress)
{
    // A shrink, also into a smaller class, returns the block unchanged.
    char* block = static_cast<char*>(KorvanLua_alloc(nullptr, nullptr, 0, 100));
    std::memcpy(block, "abcdefghijklmnopqrstuvwxyz", 27);
    EXPECT_EQ(KorvanLua_alloc(nullptr, block, 100, 70), block);
    EXPECT_EQ(KorvanLua_alloc(nullptr, block, 70, 20), block);
    EXPECT_EQ(KorvanLua_poolOf(block), 192ul);
    EXPECT_STREQ(block, "abcdefghijklmnopqrstuvwxyz");
    // Freed with its shrunk size, it goes back to the pool it came from (the front of its free list).
    KorvanLua_alloc(nullptr, block, 20, 0);
    void* again = KorvanLua_alloc(nullptr, nullptr, 0, 150);
    EXPECT_EQ(again, block);
    void* small = KorvanLua_alloc(nullptr, nullptr, 0, 20);
    EXPECT_NE(small, block);
    EXPECT_EQ(KorvanLua_poolOf(small), 32ul);

    // A grow of a shrunk block takes a block of the new size's class and frees the old one by address.
    char* wide = static_cast<char*>(KorvanLua_alloc(nullptr, nullptr, 0, 300));
    std::memcpy(wide, "0123456789", 11);
    EXPECT_EQ(KorvanLua_alloc(nullptr, wide, 300, 11), wide);
    char* grown = static_cast<char*>(KorvanLua_alloc(nullptr, wide, 11, 40));
    EXPECT_EQ(KorvanLua_poolOf(grown), 64ul);
    EXPECT_EQ(std::memcmp(grown, "0123456789", 11), 0);
    EXPECT_EQ(KorvanLua_alloc(nullptr, nullptr, 0, 700), wide);

    // A heap block shrunk to a pool size stays a heap block and goes back to the heap.
    char* large = static_cast<char*>(KorvanLua_alloc(nullptr, nullptr, 0, 5000));
    large[0] = 'z';
    EXPECT_EQ(KorvanLua_alloc(nullptr, large, 5000, 100), large);
    EXPECT_EQ(KorvanLua_poolOf(large), 0ul);
    KorvanLua_alloc(nullptr, large, 100, 0);
    void* after = KorvanLua_alloc(nullptr, nullptr, 0, 100);
    EXPECT_NE(after, large);
    EXPECT_EQ(KorvanLua_poolOf(after), 192ul);

    KorvanLua_alloc(nullptr, again, 150, 0);
    KorvanLua_alloc(nullptr, small, 20, 0);
    KorvanLua_alloc(nullptr, grown, 40, 0);
    KorvanLua_alloc(nullptr, wide, 700, 0);
    KorvanLua_alloc(nullptr, after, 100, 0);
}

TEST(LuaAllocatorTest, ResetPoolsReturnsEmptyBlocksAfterFreesInAnyOrder)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 500; ++i)
        blocks.push_back(KorvanLua_alloc(nullptr, nullptr, 0, 48));
    // Every other one first, then the rest backwards: the free list is far from address order.
    for (size_t i = 0; i < blocks.size(); i += 2)
        KorvanLua_alloc(nullptr, blocks[i], 48, 0);
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2)
        KorvanLua_alloc(nullptr, blocks[i], 48, 0);
    SCRIPTINTERPRETERLUA::ResetPools();
    for (void* block : blocks)
        EXPECT_EQ(KorvanLua_poolOf(block), 0ul);
    void* fresh = KorvanLua_alloc(nullptr, nullptr, 0, 48);
    EXPECT_EQ(KorvanLua_poolOf(fresh), 64ul);
    KorvanLua_alloc(nullptr, fresh, 48, 0);
}
} // namespace
