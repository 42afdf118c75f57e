// How engine objects and values look inside Lua: object references, value userdata, the conversions between
// Lua values and script values, the prelude that defines the metatables, and the host functions they call.
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/Log.h"
#include "scripting/LuaValueFields.h"
#include "scripting/ScriptInterpreterLua.h"

const void* SCRIPTINTERPRETERLUA::m_valueMetatable = nullptr;

COMPLETESRESULT::COMPLETESRESULT(SRESULT value, ATTINFO* attribute, const SAFEID& owner, int index)
    : m_value(), m_owner(SAFEID::NOTVALID), m_attribute(nullptr), m_index(0)
{
    m_value = value;
    m_owner = owner;
    m_attribute = attribute;
    m_index = index;
}

const luaL_Reg SCRIPTINTERPRETERLUA::sKorvanHooks[] = {
    {"tlog", luaB_log},
    {"___SetAttribute", SetAttributeHook},
    {"___GetAttribute", GetAttributeHook},
    {"___CallMethod", CallMethodHook},
    {"___GetObject", GetObjectHook},
    {"___GetSafeId", GetSafeId},
    {"___CopyUserData", CopyUserData},
    {"___DestroySresult", DestroySresultHook},
    {"___GetSresultField", GetSresultFieldHook},
    {"___SetSresultField", SetSresultFieldHook},
    {"___AddSresult", AddSresult},
    {"___SubSresult", SubSresult},
    {"___MulSresult", MulSresult},
    {"___DivSresult", DivSresult},
    {"___ModSresult", ModSresult},
    {"___PowSresult", PowSresult},
    {"___EqSresult", EqSresult},
    {"___LtSresult", LtSresult},
    {"___LeSresult", LeSresult},
    {nullptr, nullptr},
};

const char SCRIPTINTERPRETERLUA::s_text_KorvanMetatable[] = R"lua(
local rawget, setmetatable, getmetatable, pairs, type = rawget, setmetatable, getmetatable, pairs, type

___SresultMetatable = {
    __gc = ___DestroySresult,
    __index = ___GetSresultField,
    __newindex = ___SetSresultField,
    __add = ___AddSresult,
    __sub = ___SubSresult,
    __mul = ___MulSresult,
    __div = ___DivSresult,
    __mod = ___ModSresult,
    __pow = ___PowSresult,
    __eq = ___EqSresult,
    __lt = ___LtSresult,
    __le = ___LeSresult,
}

___CustomAttsMetatable = {}

local function Record(t, name)
    local names = ___datas[rawget(t, "___data_type")]
    return names and names[name]
end

local function Customs(t, create)
    local key = ___GetSafeId(rawget(t, "___id"))
    local entry = ___CustomAttsMetatable[key]
    if entry == nil and create then
        entry = {}
        ___CustomAttsMetatable[key] = entry
    end
    return entry
end

function __AddAtt(t, value)
    if Record(t, value) then
        tlog("error: " .. value .. " is a reserved word")
        return
    end
    local entry = Customs(t, true)
    if entry[value] == nil then
        entry[value] = 0
    else
        tlog("error: " .. value .. " is already defined")
    end
end

function __DelAtt(t, value)
    if Record(t, value) then
        tlog("error: you cant delete " .. value .. " because is a reserved word")
        return
    end
    local entry = Customs(t, false)
    if entry ~= nil then
        entry[value] = nil
    end
end

function __ExistAtt(t, value)
    local entry = Customs(t, false)
    return entry ~= nil and entry[value] ~= nil
end

___KorvanMetatableArray = {
    __index = function(t, k) return ___GetAttribute(rawget(t, "varId"), rawget(t, "objId"), k) end,
    __newindex = function(t, k, v) ___SetAttribute(rawget(t, "varId"), rawget(t, "objId"), k, v) end,
}

-- Its __index and __newindex are the host's, set once this script has run.
___KorvanMetatable = {}

function V2ToString(v) return v.x .. "," .. v.y end
function V3ToString(v) return v.x .. "," .. v.y .. "," .. v.z end
function V4ToString(v) return v.x .. "," .. v.y .. "," .. v.z .. "," .. v.w end
function Ang3ToString(a) return a.y .. "," .. a.x .. "," .. a.z end
function RgbToString(c) return c.r .. "," .. c.g .. "," .. c.b end
function BoolToString(v) if v == true then return "true" end return "false" end
function NumToString(v) return "" .. v end
function ToNumber(v) return tonumber(v) end
function ToBool(v) return v == 1 or v == "1" or v == "true" or v == true end

function Copy(object)
    local copies = {}
    local function copy(o)
        local kind = type(o)
        if kind == "userdata" then
            return ___CopyUserData(o)
        elseif kind ~= "table" then
            return o
        elseif copies[o] then
            return copies[o]
        end
        local result = {}
        copies[o] = result
        for k, v in pairs(o) do
            result[copy(k)] = copy(v)
        end
        return setmetatable(result, getmetatable(o))
    end
    return copy(object)
end
)lua";

namespace
{
// Hook results wait here between the engine call and the push, so that no frame holds a value while Lua can
// raise an error.
SRESULT s_hookResult;

// The block of the full userdata at `index` when it has the metatable `metatable` and the engine's size
// for that kind, else null. A light userdata has no length.
void* EngineUserdata(lua_State* L, int index, const void* metatable, size_t size)
{
    void* block = lua_touserdata(L, index);
    if (!block || !metatable || lua_objlen(L, index) != size || !lua_getmetatable(L, index))
        return nullptr;
    const bool ours = lua_topointer(L, -1) == metatable;
    lua_pop(L, 1);
    return ours ? block : nullptr;
}

// The block last found to be a value userdata. Until its memory is freed (KorvanLua_alloc reports every free
// through ForgetFreedMemory) no other object can be there, so it need not be checked again.
const void* s_checkedValue = nullptr;

// A value userdata: the registry's VALUE_METATABLE, found once by BindPrelude, and the value's size.
[[gnu::always_inline]] inline COMPLETESRESULT* ValueUserdata(lua_State* L, int index)
{
    void* block = lua_touserdata(L, index);
    if (block && block == s_checkedValue && lua_type(L, index) == LUA_TUSERDATA)
        return static_cast<COMPLETESRESULT*>(block);
    block = EngineUserdata(L, index, SCRIPTINTERPRETERLUA::m_valueMetatable, sizeof(COMPLETESRESULT));
    if (block)
        s_checkedValue = block;
    return static_cast<COMPLETESRESULT*>(block);
}

// The SAFEID a value userdata holds; not valid when it holds none.
[[gnu::always_inline]] inline SAFEID IdOfValue(const COMPLETESRESULT* value)
{
    if (!value || value->m_value.GetType() != SRESULT::SAFEID || !value->m_value.m_pId)
        return SAFEID::NOTVALID;
    return *value->m_value.m_pId;
}

[[gnu::always_inline]] inline SAFEID IdFromLua(lua_State* L, int index)
{
    return IdOfValue(ValueUserdata(L, index));
}

// `index` counted from the bottom of the stack, so that it stays put while values are pushed.
[[gnu::always_inline]] inline int AbsoluteIndex(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

void PushFreeValue(lua_State* L, const SRESULT& value)
{
    SCRIPTINTERPRETERLUA::PushSResultToLua(L, value, nullptr, SAFEID::NOTVALID, 0);
}

// Pushes the waiting hook result and lets it go.
int PushHookResult(lua_State* L)
{
    PushFreeValue(L, s_hookResult);
    s_hookResult = SRESULT::EMPTY;
    return 1;
}

int TypeOfId(int id)
{
    return id & 1023;
}

int RowOfId(int id)
{
    return id >> 10;
}

bool IsRegisteredType(int type)
{
    return type >= 0 && type < g_cmdMaxRunnerTypes;
}

// The row an id names, or null when the id names none.
template <class ROW> ROW* RowOf(ROW* const* index, int id)
{
    const int type = TypeOfId(id);
    const int row = RowOfId(id);
    if (!IsRegisteredType(type) || row < 0 || !index[type])
        return nullptr;
    ROW* rows = index[type];
    for (int i = 0; i < row; ++i)
        if (!rows[i].m_name)
            return nullptr;
    return rows[row].m_name ? &rows[row] : nullptr;
}

SRESULT AttributeOf(const SAFEID& owner, ATTINFO* attribute, unsigned int index)
{
    CMDBASE* object = CMDBASE::GetObject(owner);
    return object ? object->GetAttributeAsSRESULT(attribute, index) : SRESULT();
}

// Whether `object` is of the class `type` or of one derived from it. A row runs the code of the class that
// declares it, which an object of another class does not have: a binding id comes from the script (a
// rewritten `___data_type`, a hand-made id), so the object is checked before a row is run on it.
bool FitsFatherClass(int objectType, int type, const char* what, const char* name)
{
    int steps = 0;
    for (int c = CmdFatherOf(objectType); c != CMDTYPE_NONEId && steps < g_cmdMaxRunnerTypes;
         c = CmdFatherOf(c))
    {
        if (c == type)
            return true;
        ++steps;
    }
    LOG::e("Trying to %s '%s' of %s on an object of type %s.", what, name, CmdNameOf(type),
           CmdNameOf(objectType));
    return false;
}

[[gnu::always_inline]] inline bool FitsClass(CMDBASE* object, int type, const char* what, const char* name)
{
    const int objectType = object->GetCmdType();
    return objectType == type || FitsFatherClass(objectType, type, what, name);
}

const char* NameOf(const CMDBASE* object)
{
    return object->m_registryKey.S()[0] ? object->m_registryKey.S() : object->GetName().S();
}

void LogUnrecognizedKey(const char* key, const SRESULT& value)
{
    LOG::e("unrecognized key '%s' for value of type %s!", key, SRESULTTYPENAME[value.GetType()]);
}

} // namespace

// -------------------------------------------------------------------------------------------------------------
// Conversions

void SCRIPTINTERPRETERLUA::GetSResultFromLua(lua_State* L, int index, SRESULT* out)
{
    switch (lua_type(L, index))
    {
    case LUA_TBOOLEAN:
        out->SetValue(lua_toboolean(L, index) != 0);
        return;
    case LUA_TNUMBER:
        out->SetValue(static_cast<float>(lua_tonumber(L, index)));
        return;
    case LUA_TSTRING:
        out->SetValue(lua_tostring(L, index));
        return;
    case LUA_TUSERDATA:
    {
        const COMPLETESRESULT* value = ValueUserdata(L, index);
        *out = value ? value->m_value : SRESULT::EMPTY;
        return;
    }
    case LUA_TLIGHTUSERDATA:
        LOG::e("LUA_TLIGHTUSERDATA is not supported as argument for scripting methods!");
        break;
    case LUA_TTABLE:
        LOG::e("LUA_TTABLE is not supported as argument for scripting methods!");
        break;
    case LUA_TFUNCTION:
        LOG::e("LUA_TFUNCTION is not supported as argument for scripting methods!");
        break;
    case LUA_TTHREAD:
        LOG::e("LUA_TTHREAD is not supported as argument for scripting methods!");
        break;
    default:
        break;
    }
    *out = SRESULT::EMPTY;
}

void SCRIPTINTERPRETERLUA::PushSResultToLua(lua_State* L, const SRESULT& value, ATTINFO* attribute,
                                            const SAFEID& owner, int index)
{
    switch (value.GetType())
    {
    case SRESULT::BOOL:
        lua_pushboolean(L, value.m_bool);
        return;
    case SRESULT::CHAR:
        lua_pushlstring(L, &value.m_char, 1);
        return;
    case SRESULT::FLOAT:
        lua_pushnumber(L, value.m_float);
        return;
    case SRESULT::INT:
        lua_pushnumber(L, value.m_int);
        return;
    case SRESULT::STRING:
        lua_pushstring(L, value.m_pString ? value.m_pString : "");
        return;
    default:
        break;
    }
    void* block = lua_newuserdata(L, sizeof(COMPLETESRESULT));
    new (block) COMPLETESRESULT(value, attribute, owner, index);
    luaL_getmetatable(L, VALUE_METATABLE);
    lua_setmetatable(L, -2);
}

void SCRIPTINTERPRETERLUA::PushObjectRefToLua(lua_State* L, int type, const SAFEID& id)
{
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, type);
    lua_setfield(L, -2, "___data_type");
    PushFreeValue(L, SRESULT(id));
    lua_setfield(L, -2, "___id");
    lua_pushliteral(L, "___KorvanMetatable");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_setmetatable(L, -2);
}

// -------------------------------------------------------------------------------------------------------------
// Objects, attributes and commands

namespace
{
// Pushes the text form of the SAFEID held by the value at `index`.
void PushSafeIdText(lua_State* L, int index)
{
    const SAFEID id = IdFromLua(L, index);
    lua_pushfstring(L, "%d_%d_%d", id.GetSerial(), static_cast<int>(id.GetIndex()),
                    static_cast<int>(id.GetType()));
}

// Raw frame bytes for one value, which is ended by hand before anything that can raise.
struct FRAMEVALUE
{
    alignas(SRESULT) unsigned char m_bytes[sizeof(SRESULT)];
};

// Pushes `value`, built in a FRAMEVALUE, and ends it. Numbers and flags go straight onto the stack, which
// cannot raise; any other value waits in s_hookResult while it is pushed.
[[gnu::always_inline]] inline int PushFrameValue(lua_State* L, SRESULT* value, ATTINFO* attribute,
                                                 const SAFEID& owner, int index)
{
    switch (value->GetType())
    {
    case SRESULT::BOOL:
        lua_pushboolean(L, value->m_bool);
        break;
    case SRESULT::FLOAT:
        lua_pushnumber(L, value->m_float);
        break;
    case SRESULT::INT:
        lua_pushnumber(L, value->m_int);
        break;
    default:
        s_hookResult = *value;
        value->~SRESULT();
        SCRIPTINTERPRETERLUA::PushSResultToLua(L, s_hookResult, attribute, owner, index);
        s_hookResult = SRESULT::EMPTY;
        return 1;
    }
    value->~SRESULT();
    return 1;
}

// Element `index` of `attribute`, bound as `id`, of the object whose `___id` is at `ownerIndex`.
int PushAttribute(lua_State* L, ATTINFO* attribute, int id, int ownerIndex, int index)
{
    if (!attribute)
        return 0;
    const SAFEID owner = IdFromLua(L, ownerIndex);
    if (index < 0 || index >= static_cast<int>(attribute->m_count))
    {
        LOG::e("getting index %d out of bounds of attribute %s", index, attribute->m_name);
        return 0;
    }
    CMDBASE* object = CMDBASE::GetObject(owner);
    if (object && !FitsClass(object, TypeOfId(id), "read attribute", attribute->m_name))
        return 0;
    FRAMEVALUE frame;
    SRESULT* value = ::new (frame.m_bytes) SRESULT(
        object ? object->GetAttributeAsSRESULT(attribute, static_cast<unsigned int>(index)) : SRESULT());
    if (attribute->m_type == ATTTYPE_ENUM)
    {
        const char* word = EnumWord(attribute, value->GetInt(0));
        value->~SRESULT();
        if (!word)
            return 0;
        lua_pushstring(L, word);
        return 1;
    }
    return PushFrameValue(L, value, attribute, owner, index);
}

// Writes the Lua value at `valueIndex` into element `index` of `attribute`, bound as `id`.
void StoreAttribute(lua_State* L, ATTINFO* attribute, int id, int ownerIndex, int index, int valueIndex)
{
    if (!attribute)
        return;
    const SAFEID owner = IdFromLua(L, ownerIndex);
    if (index < 0 || index >= static_cast<int>(attribute->m_count))
    {
        LOG::e("setting index %d out of bounds of attribute %s", index, attribute->m_name);
        return;
    }
    SRESULT value;
    SCRIPTINTERPRETERLUA::GetSResultFromLua(L, valueIndex, &value);
    if (attribute->m_type == ATTTYPE_ENUM && value.GetType() == SRESULT::STRING)
    {
        const int code = CMDBASE::LocateEnumCode(value.m_pString, attribute->m_enumWords);
        if (code < 0)
        {
            LOG::e("Invalid code %s in enum", value.m_pString);
            return;
        }
        value.SetData(SRESULT::INT, value.m_int, code);
    }
    CMDBASE* object = CMDBASE::GetObject(owner);
    if (object && FitsClass(object, TypeOfId(id), "write attribute", attribute->m_name))
        object->SetAttributeFromSREULT(attribute, &value, static_cast<unsigned int>(index));
}

// A bound command as its closures reach it: its row, its binding id, and its name as the value each call
// passes first, made once and shared by the calls. Entries live in a registry table of the state, by id,
// until the state is closed.
struct COMMANDENTRY
{
    CMDINFO* m_row;
    int m_id;
    SRESULT m_name;
};

void ForgetCachedBindings();

// Registry key of the table of entries, and registry name of their metatable.
char s_commandEntriesKey;
// Registry key of the table of the command closures and names that the binding slots keep; one for the state,
// so that every __index made for it finds the closures the cache names.
char s_commandClosuresKey;
const char COMMAND_ENTRY_METATABLE[] = "___CommandEntryMetatable";

// __gc of an entry, which refuses any other userdata; a second call releases nothing. The binding cache may
// point at the entry, so it starts afresh.
int ReleaseCommandEntry(lua_State* L)
{
    COMMANDENTRY* entry = static_cast<COMMANDENTRY*>(luaL_checkudata(L, 1, COMMAND_ENTRY_METATABLE));
    if (lua_objlen(L, 1) == sizeof(COMMANDENTRY))
        entry->m_name = SRESULT::EMPTY;
    ForgetCachedBindings();
    return 0;
}

// Pushes the registry table under `key`, made first when missing.
void PushRegistryTable(lua_State* L, char* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The entry of the command bound as `id`, made on first use; null when the id names no row.
COMMANDENTRY* CommandEntryOf(lua_State* L, int id)
{
    CMDINFO* row = RowOf(_CMD_INDEX, id);
    if (!row)
        return nullptr;
    PushRegistryTable(L, &s_commandEntriesKey);
    lua_rawgeti(L, -1, id);
    COMMANDENTRY* entry = static_cast<COMMANDENTRY*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!entry)
    {
        // The metatable is there before the entry holds a name, so that the collector always releases it.
        if (luaL_newmetatable(L, COMMAND_ENTRY_METATABLE))
        {
            lua_pushcfunction(L, ReleaseCommandEntry);
            lua_setfield(L, -2, "__gc");
        }
        entry = new (lua_newuserdata(L, sizeof(COMMANDENTRY))) COMMANDENTRY{row, id, SRESULT()};
        entry->m_name.SetValue(row->m_name);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        lua_rawseti(L, -2, id);
    }
    lua_pop(L, 1);
    return entry;
}

// Builds argument `index` in `where`, raw memory or a value that holds nothing: for a number or a flag its
// word and tag are set directly.
void ReadArgument(lua_State* L, int index, void* where)
{
    SRESULT* fresh = ::new (where) SRESULT();
    switch (lua_type(L, index))
    {
    case LUA_TNUMBER:
        fresh->m_float = static_cast<float>(lua_tonumber(L, index));
        fresh->m_type = SRESULT::FLOAT;
        return;
    case LUA_TBOOLEAN:
        fresh->m_bool = lua_toboolean(L, index) != 0;
        fresh->m_type = SRESULT::BOOL;
        return;
    default:
        SCRIPTINTERPRETERLUA::GetSResultFromLua(L, index, fresh);
        return;
    }
}

// Argument arrays up to this size live in the caller's frame.
constexpr int FRAME_ARGUMENTS = 8;

// Runs the command of `entry` on the object `target`, with the `count` Lua values from `firstArgument` on as
// its arguments.
int RunCommand(lua_State* L, const COMMANDENTRY* entry, const SAFEID& target, int firstArgument, int count)
{
    if (!entry)
        return 0;
    CMDINFO* command = entry->m_row;
    if (count < command->m_minArguments || count > command->m_maxArguments)
    {
        LOG::e("Incorrect argument count for function '%s:%s' (min:%d max:%d)",
               CMDBASETYPESTRINGS[TypeOfId(entry->m_id)], command->m_name, command->m_minArguments,
               command->m_maxArguments);
        lua_pushnil(L);
        return 1;
    }
    CMDBASE* object = CMDBASE::GetObject(target);
    if (!object)
    {
        if (target.Valid())
            LOG::w("Trying to run command '%s' over an object that was removed.", command->m_name);
        else
            LOG::e("Trying to run command '%s' over unexisting object.", command->m_name);
        lua_pushnil(L);
        return 1;
    }
    if (!FitsClass(object, TypeOfId(entry->m_id), "run command", command->m_name))
    {
        lua_pushnil(L);
        return 1;
    }

    // Raw bytes, not an array of values: Lua may leave this frame by longjmp.
    alignas(SRESULT) unsigned char frameValues[FRAME_ARGUMENTS * sizeof(SRESULT)];
    const int size = count + 1;
    const bool inFrame = size <= FRAME_ARGUMENTS;
    SRESULT* values = inFrame ? reinterpret_cast<SRESULT*>(frameValues) : new SRESULT[size];
    if (!values)
        return 0;
    // Value 0 is the entry's name itself, borrowed without a share: the entry outlives the call, and the
    // block is read only through const references and is not ended.
    std::memcpy(static_cast<void*>(values), static_cast<const void*>(&entry->m_name), sizeof(SRESULT));
    for (int i = 1; i <= count; ++i)
        ReadArgument(L, firstArgument + i - 1, static_cast<void*>(&values[i]));
    FRAMEVALUE frame;
    SRESULT* result = nullptr;
    {
        const CALLBACKARGUMENT arguments(values, static_cast<unsigned int>(size), CALLBACKARGUMENT::LUA,
                                         SCRIPTINTERPRETERLUA::m_currentMeId);
        SCRIPTINTERPRETERLUA::m_currentCallbackStates.push_back(L);
        result = ::new (frame.m_bytes) SRESULT(object->RunCmdInto(command, arguments));
        SCRIPTINTERPRETERLUA::m_currentCallbackStates.pop_back();
    }
    if (inFrame)
        std::destroy_n(values + 1, count);
    else
    {
        ::new (static_cast<void*>(values)) SRESULT();
        delete[] values;
    }

    if (SCRIPTINTERPRETERLUA::HasYieldRequests())
        switch (SCRIPTINTERPRETERLUA::TakeYieldOutcome(L))
        {
        case SCRIPTINTERPRETERLUA::YIELD_GRANTED:
            result->~SRESULT();
            return lua_yield(L, 0);
        case SCRIPTINTERPRETERLUA::YIELD_REFUSED:
            result->~SRESULT();
            return luaL_error(L, "'%s' cannot suspend a coroutine the script made itself", command->m_name);
        case SCRIPTINTERPRETERLUA::YIELD_NONE:
            break;
        }
    return PushFrameValue(L, result, nullptr, SAFEID::NOTVALID, 0);
}

// A command fetched from an object reference; upvalues: its entry, the object's `___id` when that was a value
// userdata when the closure was made (a userdata keeps its kind), else nil.
int CommandClosure(lua_State* L)
{
    const COMMANDENTRY* entry = static_cast<const COMMANDENTRY*>(lua_touserdata(L, lua_upvalueindex(1)));
    const COMPLETESRESULT* target =
        static_cast<const COMPLETESRESULT*>(lua_touserdata(L, lua_upvalueindex(2)));
    return RunCommand(L, entry, IdOfValue(target), 1, lua_gettop(L));
}

// A binding record `___datas[type][name]` as the metamethods use it.
struct BINDING
{
    lua_Number m_varSize;
    int m_id;
};

// Bindings already read, by type and name. A slot is found by the address of the name's string: the slot
// keeps that string alive (in the state's table of slot keeps, PushSlotKeeps), so no other string can take
// its memory while the slot holds it. The records are taken as Init wrote them: a slot is not refreshed when
// a script rewrites `___datas`.
struct BINDINGCACHE
{
    static constexpr unsigned int SLOTS = 512;
    static constexpr unsigned int MOST = SLOTS * 3 / 4;

    struct SLOT
    {
        const char* m_address; // null when free
        int m_type;
        BINDING m_binding;
        void* m_row;
        // For a command: the `___id` userdata of the closure kept for this slot (PushCommandClosure), or
        // null.
        const void* m_closureTarget;
    };

    unsigned int m_used;
    SLOT m_slots[SLOTS];
};

// The cache of the one Lua state whose metamethods use it; emptied when a state is bound or closed, since its
// rows point into that state.
BINDINGCACHE s_bindingCache;

void ForgetCachedBindings()
{
    std::memset(&s_bindingCache, 0, sizeof s_bindingCache);
}

unsigned int SlotOf(const char* name, int type)
{
    const auto word = reinterpret_cast<uintptr_t>(name) >> 3;
    return static_cast<unsigned int>((word ^ (static_cast<uintptr_t>(type) * 0x9E3779B1u)) &
                                     (BINDINGCACHE::SLOTS - 1));
}

// Keys of a slot in the state's table of slot keeps: the command closure it gives, and its name.
int ClosureKeyOf(const BINDINGCACHE::SLOT* slot)
{
    return static_cast<int>(slot - s_bindingCache.m_slots) + 1;
}

int NameKeyOf(const BINDINGCACHE::SLOT* slot)
{
    return ClosureKeyOf(slot) + static_cast<int>(BINDINGCACHE::SLOTS);
}

// Pushes the state's table of what the binding slots keep alive, made first when missing with an array part
// for every key.
void PushSlotKeeps(lua_State* L)
{
    lua_pushlightuserdata(L, &s_commandClosuresKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 2 * BINDINGCACHE::SLOTS, 0);
    lua_pushlightuserdata(L, &s_commandClosuresKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The row of a record: the COMMANDENTRY of a command (varSize 0), the ATTINFO of an attribute; null when the
// id names none.
void* RowOfBinding(lua_State* L, const BINDING& binding)
{
    return binding.m_varSize == 0 ? static_cast<void*>(CommandEntryOf(L, binding.m_id))
                                  : static_cast<void*>(RowOf(_ATT_INDEX, binding.m_id));
}

// The metamethods of object references are C closures over the key strings they read.
enum OBJECTUPVALUE
{
    UPVALUE_DATA_TYPE = 1,
    UPVALUE_ID,
    UPVALUE_DATAS,
    UPVALUE_CUSTOMS,
    UPVALUE_VARSIZE,
    UPVALUE_RECORD_ID,
    UPVALUE_ARRAY_METATABLE,
    UPVALUE_VARID,
    UPVALUE_OBJID,
    UPVALUE_MAX,
    UPVALUE_TLOG,
    UPVALUE_COUNT = UPVALUE_TLOG,
    // __index only: the state's table of what the binding slots keep (PushSlotKeeps).
    UPVALUE_CLOSURES = UPVALUE_COUNT + 1,
};

const char* const OBJECTUPVALUEKEYS[] = {
    "___data_type",
    "___id",
    "___datas",
    "___CustomAttsMetatable",
    "varSize",
    "id",
    "___KorvanMetatableArray",
    "varId",
    "objId",
    "max",
    "tlog",
};

int Upvalue(OBJECTUPVALUE which)
{
    return lua_upvalueindex(which);
}

// Pushes the raw field of the table at `table` named by an upvalue key.
void PushKeyed(lua_State* L, int table, OBJECTUPVALUE key)
{
    lua_pushvalue(L, Upvalue(key));
    lua_rawget(L, table);
}

// Pushes field `key` (a value on the stack) of the value at `table`, nil when that is no table.
void PushFieldOfTable(lua_State* L, int table, int key)
{
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(L) + table + 1;
    if (!lua_istable(L, table))
    {
        lua_pushnil(L);
        return;
    }
    lua_pushvalue(L, key);
    lua_gettable(L, table);
}

// Calls the global `tlog` with the concatenation of the `count` values on top of the stack.
void Tlog(lua_State* L, int count)
{
    lua_concat(L, count);
    lua_pushvalue(L, Upvalue(UPVALUE_TLOG));
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_insert(L, -2);
    lua_call(L, 1, 0);
}

// Pushes the custom attributes of the object whose `___id` is at `idIndex`, its entry of
// `___CustomAttsMetatable`, and returns true; false with nothing pushed when it has none (or that is no
// table).
[[gnu::always_inline]] inline bool PushCustomEntry(lua_State* L, int idIndex)
{
    PushKeyed(L, LUA_GLOBALSINDEX, UPVALUE_CUSTOMS);
    // Without any custom attribute the id's text is not needed.
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        if (lua_next(L, -2))
        {
            lua_pop(L, 2);
            PushSafeIdText(L, idIndex);
            lua_gettable(L, -2);
            if (lua_istable(L, -1))
            {
                lua_replace(L, -2);
                return true;
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return false;
}

// Reads the record `___datas[type][name]` for the `___data_type` at `typeIndex` and the name at 2; false
// when there is none (a record is a table whose varSize and id are numbers).
bool ReadRecord(lua_State* L, int typeIndex, BINDING* out)
{
    const int top = lua_gettop(L);
    if (typeIndex < 0)
        typeIndex += top + 1;
    PushKeyed(L, LUA_GLOBALSINDEX, UPVALUE_DATAS);
    PushFieldOfTable(L, -1, typeIndex);
    PushFieldOfTable(L, -1, 2);
    const int record = lua_gettop(L);
    bool found = false;
    if (lua_istable(L, record))
    {
        lua_pushvalue(L, Upvalue(UPVALUE_VARSIZE));
        lua_gettable(L, record);
        lua_pushvalue(L, Upvalue(UPVALUE_RECORD_ID));
        lua_gettable(L, record);
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER)
        {
            out->m_varSize = lua_tonumber(L, -2);
            out->m_id = static_cast<int>(lua_tointeger(L, -1));
            found = true;
        }
    }
    lua_settop(L, top);
    return found;
}

// The key at 2 of a metamethod of object references, with its text when it is a string.
struct FIELDNAME
{
    const char* m_text; // null when the key is no string
    size_t m_length;
};

[[gnu::always_inline]] inline FIELDNAME ReadFieldName(lua_State* L)
{
    FIELDNAME name{nullptr, 0};
    if (lua_type(L, 2) == LUA_TSTRING)
        name.m_text = lua_tolstring(L, 2, &name.m_length);
    return name;
}

// A reference's `___data_type`: a whole number is a cache key, -88 marks a removed object.
struct OBJECTTYPE
{
    bool m_whole;
    int m_type;
};

[[gnu::always_inline]] inline OBJECTTYPE ReadObjectType(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return {false, 0};
    const lua_Number number = lua_tonumber(L, index);
    const bool whole = number >= INT_MIN && number <= INT_MAX && static_cast<int>(number) == number;
    return {whole, whole ? static_cast<int>(number) : 0};
}

bool IsRemoved(const OBJECTTYPE& type)
{
    return type.m_whole && type.m_type == -88;
}

// The binding of the name at 2 for the `___data_type` `objectType`, at `typeIndex`, and the row it names;
// false when the name is not bound.
[[gnu::always_inline]] inline bool FindBinding(lua_State* L, FIELDNAME field, OBJECTTYPE objectType,
                                               int typeIndex, BINDING* binding, void** row,
                                               BINDINGCACHE::SLOT** cached = nullptr)
{
    const char* name = field.m_text;
    const int type = objectType.m_type;
    const bool cacheable = name && objectType.m_whole;
    BINDINGCACHE* cache = &s_bindingCache;
    unsigned int slot = cacheable ? SlotOf(name, type) : 0;
    if (cacheable)
        for (;; slot = (slot + 1) & (BINDINGCACHE::SLOTS - 1))
        {
            BINDINGCACHE::SLOT& entry = cache->m_slots[slot];
            if (!entry.m_address)
                break;
            if (entry.m_address == name && entry.m_type == type)
            {
                *binding = entry.m_binding;
                *row = entry.m_row;
                if (cached)
                    *cached = &entry;
                return true;
            }
        }
    if (!ReadRecord(L, typeIndex, binding))
        return false;
    *row = RowOfBinding(L, *binding);
    if (cacheable && cache->m_used < BINDINGCACHE::MOST)
    {
        BINDINGCACHE::SLOT& entry = cache->m_slots[slot];
        ++cache->m_used;
        entry.m_address = name;
        entry.m_type = type;
        entry.m_binding = *binding;
        entry.m_row = *row;
        entry.m_closureTarget = nullptr;
        PushSlotKeeps(L);
        lua_pushvalue(L, 2);
        lua_rawseti(L, -2, NameKeyOf(&entry));
        lua_pop(L, 1);
        if (cached)
            *cached = &entry;
    }
    return true;
}

// The custom attribute functions AddProp, DelProp and ExistProp of an object; upvalues: the object
// reference, the name of the global function that does the work.
int CustomAttributeCall(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, count + 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The global function behind a custom attribute call of that name, or null.
const char* CustomAttributeFunction(const FIELDNAME& field)
{
    const char* name = field.m_text;
    const size_t length = field.m_length;
    if (!name)
        return nullptr;
    if (length == 7 && std::memcmp(name, "AddProp", 7) == 0)
        return "__AddAtt";
    if (length == 7 && std::memcmp(name, "DelProp", 7) == 0)
        return "__DelAtt";
    if (length == 9 && std::memcmp(name, "ExistProp", 9) == 0)
        return "__ExistAtt";
    return nullptr;
}

// A new array proxy for `binding` of the object whose `___id` is at `idIndex`.
void PushArrayProxy(lua_State* L, const BINDING& binding, int idIndex)
{
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, Upvalue(UPVALUE_VARID));
    lua_pushnumber(L, binding.m_id);
    lua_rawset(L, -3);
    lua_pushvalue(L, Upvalue(UPVALUE_OBJID));
    lua_pushvalue(L, idIndex);
    lua_rawset(L, -3);
    lua_pushvalue(L, Upvalue(UPVALUE_MAX));
    lua_pushnumber(L, binding.m_varSize);
    lua_rawset(L, -3);
    PushKeyed(L, LUA_GLOBALSINDEX, UPVALUE_ARRAY_METATABLE);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

// Pushes the closure of the command `row` over the `___id` at `idIndex`. A binding slot keeps the closure it
// made last, in the state's table of slot keeps, and gives it again while the reference asking
// holds the very same `___id` userdata (which that closure keeps alive, so no other can take its memory): a
// script that calls commands through one reference makes no closure, and so no garbage, after the first call
// of each.
void PushCommandClosure(lua_State* L, void* row, int idIndex, BINDINGCACHE::SLOT* slot)
{
    const void* target = lua_touserdata(L, idIndex);
    const int closures = Upvalue(UPVALUE_CLOSURES);
    const int key = slot ? ClosureKeyOf(slot) : 0;
    if (slot && target && slot->m_closureTarget == target)
    {
        lua_rawgeti(L, closures, key);
        return;
    }
    // Only a value userdata is kept; anything else names no object, now or later.
    const bool value = ValueUserdata(L, idIndex) != nullptr;
    idIndex = AbsoluteIndex(L, idIndex);
    lua_pushlightuserdata(L, row);
    if (value)
        lua_pushvalue(L, idIndex);
    else
        lua_pushnil(L);
    lua_pushcclosure(L, CommandClosure, 2);
    if (slot && value)
    {
        lua_pushvalue(L, -1);
        lua_rawseti(L, closures, key);
        slot->m_closureTarget = target;
    }
}

// __index of object references (t, name): the removed mark, the custom attribute calls, a bound command or
// attribute, a custom attribute, else a child. The values it pushes are reached from the top, so that the
// stack need not be cut to its two arguments first.
int ObjectIndex(lua_State* L)
{
    const FIELDNAME name = ReadFieldName(L);
    // A call with no name gets nil for it.
    if (!name.m_text)
        lua_settop(L, 2);
    PushKeyed(L, 1, UPVALUE_DATA_TYPE);
    const OBJECTTYPE type = ReadObjectType(L, -1);
    if (IsRemoved(type))
    {
        lua_pushliteral(L, "LUA WARNING: ___KorvanMetatable.__index: object was removed");
        Tlog(L, 1);
        lua_pushvalue(L, 1);
        return 1;
    }
    if (const char* function = CustomAttributeFunction(name))
    {
        lua_pushvalue(L, 1);
        lua_pushstring(L, function);
        lua_pushcclosure(L, CustomAttributeCall, 2);
        return 1;
    }
    // On top: the `___data_type`, then the `___id`.
    PushKeyed(L, 1, UPVALUE_ID);
    // A bound name is looked up first: it is never a custom attribute's, since AddProp refuses every name
    // the object's type binds.
    BINDING binding{};
    void* row = nullptr;
    BINDINGCACHE::SLOT* slot = nullptr;
    if (!FindBinding(L, name, type, -2, &binding, &row, &slot))
    {
        const int idIndex = lua_gettop(L);
        if (PushCustomEntry(L, idIndex))
        {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_settop(L, idIndex);
        }
        // GetObjectHook takes the name and the context's `___id`.
        lua_replace(L, 1);
        lua_settop(L, 2);
        lua_insert(L, 1);
        return SCRIPTINTERPRETERLUA::GetObjectHook(L);
    }
    if (binding.m_varSize == 0)
    {
        PushCommandClosure(L, row, -1, slot);
        return 1;
    }
    if (binding.m_varSize == 1)
        return PushAttribute(L, static_cast<ATTINFO*>(row), binding.m_id, -1, 0);
    PushArrayProxy(L, binding, lua_gettop(L));
    return 1;
}

// __newindex of object references (t, name, value): the removed mark, a bound plain attribute, a global
// variable of the global table, a custom attribute; everything else is refused through tlog.
int ObjectNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    PushKeyed(L, 1, UPVALUE_DATA_TYPE);
    const int typeIndex = 4;
    const OBJECTTYPE type = ReadObjectType(L, typeIndex);
    if (IsRemoved(type))
    {
        lua_pushliteral(L, "LUA WARNING: ___KorvanMetatable.__newindex: object was removed");
        Tlog(L, 1);
        return 0;
    }
    BINDING binding{};
    void* row = nullptr;
    if (FindBinding(L, ReadFieldName(L), type, typeIndex, &binding, &row))
    {
        if (binding.m_varSize == 1)
        {
            PushKeyed(L, 1, UPVALUE_ID);
            StoreAttribute(L, static_cast<ATTINFO*>(row), binding.m_id, lua_gettop(L), 0, 3);
            return 0;
        }
        lua_pushliteral(L, "error: ");
        lua_pushvalue(L, 2);
        if (binding.m_varSize == 0)
        {
            lua_pushliteral(L, " is a registered function and cannot be overriden");
            Tlog(L, 3);
            return 0;
        }
        lua_pushliteral(L, " is an array of ");
        lua_pushnumber(L, binding.m_varSize);
        lua_pushliteral(L, " attributes");
        Tlog(L, 5);
        return 0;
    }
    if (lua_rawequal(L, 1, LUA_GLOBALSINDEX))
    {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    PushKeyed(L, 1, UPVALUE_ID);
    if (PushCustomEntry(L, 5))
    {
        const int entry = 6;
        lua_pushvalue(L, 2);
        lua_gettable(L, entry);
        if (!lua_isnil(L, -1))
        {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_settable(L, entry);
            return 0;
        }
    }
    lua_pushliteral(L, "error: ");
    lua_pushvalue(L, 2);
    lua_pushliteral(L, " is not a registered attribute");
    Tlog(L, 3);
    return 0;
}

void PushObjectMetamethod(lua_State* L, lua_CFunction metamethod)
{
    for (const char* key : OBJECTUPVALUEKEYS)
        lua_pushstring(L, key);
    const bool index = metamethod == ObjectIndex;
    if (index)
        PushSlotKeeps(L);
    lua_pushcclosure(L, metamethod, index ? UPVALUE_CLOSURES : UPVALUE_COUNT);
}
} // namespace

void SCRIPTINTERPRETERLUA::ForgetBindings()
{
    ForgetCachedBindings();
    m_valueMetatable = nullptr;
    s_checkedValue = nullptr;
}

void SCRIPTINTERPRETERLUA::ForgetFreedMemory(const void* start, size_t size)
{
    const char* begin = static_cast<const char*>(start);
    const char* checked = static_cast<const char*>(s_checkedValue);
    if (checked >= begin && checked < begin + size)
        s_checkedValue = nullptr;
}

void SCRIPTINTERPRETERLUA::BindPrelude(lua_State* L)
{
    ForgetBindings();
    lua_getfield(L, LUA_GLOBALSINDEX, "___SresultMetatable");
    m_valueMetatable = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
    if (m_valueMetatable)
        lua_setfield(L, LUA_REGISTRYINDEX, VALUE_METATABLE);
    else
        lua_pop(L, 1);

    lua_getfield(L, LUA_GLOBALSINDEX, "___KorvanMetatable");
    if (lua_istable(L, -1))
    {
        const int metatable = lua_gettop(L);
        PushObjectMetamethod(L, ObjectIndex);
        lua_setfield(L, metatable, "__index");
        PushObjectMetamethod(L, ObjectNewIndex);
        lua_setfield(L, metatable, "__newindex");
    }
    lua_pop(L, 1);
}

int SCRIPTINTERPRETERLUA::GetObjectHook(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const char* name = lua_tostring(L, 1);
    const SAFEID context = IdFromLua(L, 2);
    CMDBASE* object = CMDBASE::GetObject(context);
    if (!object)
    {
        if (!context.Valid())
        {
            LOG::e("Trying to resolve '%s' on invalid context object", name);
            return 0;
        }
        LOG::w("Trying to resolve '%s' on the context of an object that was removed", name);
        PushObjectRefToLua(L, -88, context);
        return 1;
    }
    CMDBASE* found = nullptr;
    if (std::strcmp(name, "parent") == 0)
    {
        found = object->GetCmdParent();
        if (!found)
        {
            LOG::e("Could not find parent for object '%s'", object->m_registryKey.S());
            return 0;
        }
    }
    else
    {
        found = object->FindObjectInMyContext(name);
        if (!found)
        {
            if (object != g_scriptingRootObject)
                LOG::e("Could not find '%s' as a child of object '%s'", name, NameOf(object));
            return 0;
        }
    }
    PushObjectRefToLua(L, found->GetCmdType(), found->GetSafeId());
    return 1;
}

int SCRIPTINTERPRETERLUA::GetAttributeHook(lua_State* L)
{
    const int id = static_cast<int>(lua_tointeger(L, 1));
    return PushAttribute(L, RowOf(_ATT_INDEX, id), id, 2, static_cast<int>(lua_tointeger(L, 3)));
}

int SCRIPTINTERPRETERLUA::SetAttributeHook(lua_State* L)
{
    const int id = static_cast<int>(lua_tointeger(L, 1));
    StoreAttribute(L, RowOf(_ATT_INDEX, id), id, 2, static_cast<int>(lua_tointeger(L, 3)), 4);
    return 0;
}

int SCRIPTINTERPRETERLUA::CallMethodHook(lua_State* L)
{
    const COMMANDENTRY* entry = CommandEntryOf(L, static_cast<int>(lua_tointeger(L, 1)));
    return RunCommand(L, entry, IdFromLua(L, 2), 3, lua_gettop(L) - 2);
}

// -------------------------------------------------------------------------------------------------------------
// Values

int SCRIPTINTERPRETERLUA::GetSafeId(lua_State* L)
{
    PushSafeIdText(L, 1);
    return 1;
}

int SCRIPTINTERPRETERLUA::CopyUserData(lua_State* L)
{
    GetSResultFromLua(L, 1, &s_hookResult);
    return PushHookResult(L);
}

int SCRIPTINTERPRETERLUA::DestroySresultHook(lua_State* L)
{
    // Left holding nothing, so that a second call releases nothing.
    if (COMPLETESRESULT* value = ValueUserdata(L, 1))
        value->m_value = SRESULT::EMPTY;
    return 0;
}

int SCRIPTINTERPRETERLUA::GetSresultFieldHook(lua_State* L)
{
    const char field = ValueFieldLetter(L, 2);
    const char* key = ValueFieldText(L, 2);
    const COMPLETESRESULT* value = ValueUserdata(L, 1);
    if (value && value->m_owner.Valid())
        s_hookResult =
            AttributeOf(value->m_owner, value->m_attribute, static_cast<unsigned int>(value->m_index));
    else
        GetSResultFromLua(L, 1, &s_hookResult);
    if (!field || !PushValueField(L, s_hookResult, field))
    {
        LogUnrecognizedKey(key, s_hookResult);
        s_hookResult = SRESULT::EMPTY;
        return 0;
    }
    s_hookResult = SRESULT::EMPTY;
    return 1;
}

int SCRIPTINTERPRETERLUA::SetSresultFieldHook(lua_State* L)
{
    const char field = ValueFieldLetter(L, 2);
    const char* key = ValueFieldText(L, 2);
    const double number = lua_tonumber(L, 3);
    const char* text = lua_isstring(L, 3) ? lua_tostring(L, 3) : "";
    COMPLETESRESULT* value = ValueUserdata(L, 1);
    if (!value)
        return 0;
    const bool owned = value->m_owner.Valid();
    SRESULT changed =
        owned ? AttributeOf(value->m_owner, value->m_attribute, static_cast<unsigned int>(value->m_index))
              : value->m_value;
    if (!field || !HasValueFields(changed.GetType()))
    {
        LogUnrecognizedKey(key, changed);
        return 0;
    }
    ChangeValueField(changed, field, number, text);
    if (!owned)
    {
        value->m_value = changed;
        return 0;
    }
    if (CMDBASE* object = CMDBASE::GetObject(value->m_owner))
        object->SetAttributeFromSREULT(value->m_attribute, &changed,
                                       static_cast<unsigned int>(value->m_index));
    return 0;
}
