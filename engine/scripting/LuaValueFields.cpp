// The lettered fields of script values as Lua reads and writes them on value userdata: v.x of a vector, a.y of
// an angle (pitch, yaw, roll), c.r of a colour, t.s and t.n of a texture reference.
#include "scripting/LuaValueFields.h"

#include <cstdint>
#include <cstring>

#include "foundation/Quaternion.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"

// The field name at `index` when it is one character, or 0.
char ValueFieldLetter(lua_State* L, int index)
{
    size_t length = 0;
    // The type test comes first because lua_tolstring would turn a number key into a string in
    // place on the stack, which confuses a running lua_next. Lua's length also counts embedded
    // zeros, so "x" gives 'x', while "xy", "" and the number 1 give 0.
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return name && length == 1 ? name[0] : 0;
}

// The field name at `index` as text, "" when it is no string.
const char* ValueFieldText(lua_State* L, int index)
{
    // A number key is not converted, so 5 gives "" and not "5". Text that comes from the stack
    // belongs to Lua and stays valid only while the state still references that string, so use it
    // before popping the key.
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return name ? name : "";
}

// Reads field `field` of `value` onto the stack; false when the value has no such field.
bool PushValueField(lua_State* L, const SRESULT& value, char field)
{
    // On true exactly one value has been pushed; on false the stack is as it was, so the caller
    // must not pop a result.
    switch (value.GetType())
    {
    case SRESULT::V2:
    {
        const VECTOR2& v = *value.m_pV2;
        if (field != 'x' && field != 'y')
            return false;
        lua_pushnumber(L, field == 'x' ? v.x : v.y);
        return true;
    }
    case SRESULT::V3:
    {
        const VECTOR3& v = *value.m_pV3;
        // strchr also matches the terminating zero of its string, so the letter 0, which
        // ValueFieldLetter gives for an unusable name, has to be ruled out before the search.
        const char* at = field ? std::strchr("xyz", field) : nullptr;
        if (!at)
            return false;
        const float components[] = {v.x, v.y, v.z};
        lua_pushnumber(L, components[at - "xyz"]);
        return true;
    }
    case SRESULT::V4:
    {
        const VECTOR4& v = *value.m_pV4;
        const char* at = field ? std::strchr("xyzw", field) : nullptr;
        if (!at)
            return false;
        const float components[] = {v.x, v.y, v.z, v.w};
        lua_pushnumber(L, components[at - "xyzw"]);
        return true;
    }
    case SRESULT::ANG:
    {
        // The value holds a quaternion, so x, y and z are not members to read: each is asked of
        // the quaternion as an angle.
        const QUATERNION& q = *value.m_pAng;
        if (field == 'x')
            lua_pushnumber(L, q.GetPitch());
        else if (field == 'y')
            lua_pushnumber(L, q.GetYaw());
        else if (field == 'z')
            lua_pushnumber(L, q.GetRoll());
        else
            return false;
        return true;
    }
    case SRESULT::RGB:
    {
        const RGBCOLOR& c = *value.m_pRGB;
        if (field == 'r')
            lua_pushinteger(L, c.r);
        else if (field == 'g')
            lua_pushinteger(L, c.g);
        else if (field == 'b')
            lua_pushinteger(L, c.b);
        else
            return false;
        return true;
    }
    case SRESULT::TEXTURE:
    {
        const TEXTUREDESC& t = *value.m_pTexture;
        // lua_pushstring pushes nil for a null pointer; the fallback keeps t.s a string when the
        // texture has no name.
        if (field == 's')
            lua_pushstring(L, t.m_name.S() ? t.m_name.S() : "");
        else if (field == 'n')
            lua_pushinteger(L, t.m_frame);
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

bool HasValueFields(SRESULTTYPE type)
{
    // These are the types PushValueField and ChangeValueField handle; a type added to one of the
    // three switches must be added to the others.
    switch (type)
    {
    case SRESULT::V2:
    case SRESULT::V3:
    case SRESULT::V4:
    case SRESULT::ANG:
    case SRESULT::RGB:
    case SRESULT::TEXTURE:
        return true;
    default:
        return false;
    }
}

// Changes field `field` of `value`; a letter the type does not have changes nothing.
void ChangeValueField(SRESULT& value, char field, double number, const char* text)
{
    const float f = static_cast<float>(number);
    switch (value.GetType())
    {
    case SRESULT::V2:
    {
        // The edit is made on a copy, which then goes to SetData together with the pointer the
        // value already holds; the other cases follow the same pattern. For an unknown letter the
        // copy is passed on unedited, so SetData runs either way.
        VECTOR2 v = *value.m_pV2;
        if (field == 'x')
            v.x = f;
        else if (field == 'y')
            v.y = f;
        value.SetData(SRESULT::V2, value.m_pV2, &v);
        break;
    }
    case SRESULT::V3:
    {
        VECTOR3 v = *value.m_pV3;
        if (field == 'x')
            v.x = f;
        else if (field == 'y')
            v.y = f;
        else if (field == 'z')
            v.z = f;
        value.SetData(SRESULT::V3, value.m_pV3, &v);
        break;
    }
    case SRESULT::V4:
    {
        VECTOR4 v = *value.m_pV4;
        if (field == 'x')
            v.x = f;
        else if (field == 'y')
            v.y = f;
        else if (field == 'z')
            v.z = f;
        else if (field == 'w')
            v.w = f;
        value.SetData(SRESULT::V4, value.m_pV4, &v);
        break;
    }
    case SRESULT::ANG:
    {
        QUATERNION q = *value.m_pAng;
        if (field == 'x')
            q.SetPitch(f);
        else if (field == 'y')
            q.SetYaw(f);
        else if (field == 'z')
            q.SetRoll(f);
        value.SetData(SRESULT::ANG, value.m_pAng, &q);
        break;
    }
    case SRESULT::RGB:
    {
        RGBCOLOR c = *value.m_pRGB;
        // The fraction is dropped and the low eight bits are kept, so a channel wraps instead of
        // clamping: 255.9 gives 255, 256 gives 0, 300 gives 44 and -1 gives 255.
        const uint8_t channel = static_cast<uint8_t>(static_cast<long long>(number) & 0xFF);
        if (field == 'r')
            c.r = channel;
        else if (field == 'g')
            c.g = channel;
        else if (field == 'b')
            c.b = channel;
        value.SetData(SRESULT::RGB, value.m_pRGB, &c);
        break;
    }
    case SRESULT::TEXTURE:
    {
        TEXTUREDESC t = *value.m_pTexture;
        // Only this field uses `text`; all others take `number`, and the frame is cut toward zero,
        // so 2.9 selects 2.
        if (field == 's')
            t.m_name = text;
        else if (field == 'n')
            t.m_frame = static_cast<int>(number);
        value.SetData(SRESULT::TEXTURE, value.m_pTexture, &t);
        break;
    }
    default:
        break;
    }
}
