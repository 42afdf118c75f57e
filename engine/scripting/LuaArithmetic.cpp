// Arithmetic and comparison of script values, and the host functions behind the operators of value userdata.
#include "scripting/LuaArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"
#include "scripting/ScriptInterpreterLua.h"

namespace
{
// Computes the operators on SRESULT script values and exposes them to Lua as host functions. A
// host function reads stack slots 1 and 2 into two SRESULTs, runs one operator or comparison on
// them and pushes a single result. The operand types choose the rule: numbers, vectors of one
// type, colours, rotations, or such a value with a scale on its right. An unset SRESULT is how an
// operator reports an unsupported pair, and Arithmetic turns it into nil. Arithmetic results pass
// through the shared s_result, which is emptied after the push.
bool IsNumber(const SRESULT& v)
{
    return v.GetType() == SRESULT::CHAR || v.GetType() == SRESULT::INT || v.GetType() == SRESULT::FLOAT;
}

// Narrower than IsNumber: a CHAR can be added to a number but cannot scale a vector, colour or
// rotation.
bool IsScale(const SRESULT& v)
{
    return v.GetType() == SRESULT::INT || v.GetType() == SRESULT::FLOAT;
}

float Float(const SRESULT& v)
{
    return v.GetFloat(0.0f);
}

SRESULT Number(float f)
{
    SRESULT r;
    r.SetValue(f);
    return r;
}

SRESULT V2(const VECTOR2& v)
{
    SRESULT r;
    r.SetData(SRESULT::V2, r.m_pV2, &v);
    return r;
}
SRESULT V3(const VECTOR3& v)
{
    SRESULT r;
    r.SetData(SRESULT::V3, r.m_pV3, &v);
    return r;
}
SRESULT V4(const VECTOR4& v)
{
    SRESULT r;
    r.SetData(SRESULT::V4, r.m_pV4, &v);
    return r;
}
SRESULT Ang(const QUATERNION& q)
{
    SRESULT r;
    r.SetData(SRESULT::ANG, r.m_pAng, &q);
    return r;
}
SRESULT Rgb(const RGBCOLOR& c)
{
    SRESULT r;
    r.SetData(SRESULT::RGB, r.m_pRGB, &c);
    return r;
}

// Clamps before the cast, because converting an out-of-range float to uint8_t is undefined. The
// fraction is dropped: 127.5 gives 127, and 300 gives 255.
uint8_t Channel(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Looks only at the type of a and reads b through the same pointer, so callers must check
// SameVectors first. The default branch takes whatever is neither V2 nor V3 as V4.
template <class OP> SRESULT Componentwise(const SRESULT& a, const SRESULT& b, OP op)
{
    switch (a.GetType())
    {
    case SRESULT::V2:
    {
        const VECTOR2 &x = *a.m_pV2, &y = *b.m_pV2;
        return V2(VECTOR2(op(x.x, y.x), op(x.y, y.y)));
    }
    case SRESULT::V3:
    {
        const VECTOR3 &x = *a.m_pV3, &y = *b.m_pV3;
        return V3(VECTOR3(op(x.x, y.x), op(x.y, y.y), op(x.z, y.z)));
    }
    default:
    {
        const VECTOR4 &x = *a.m_pV4, &y = *b.m_pV4;
        return V4(VECTOR4(op(x.x, y.x), op(x.y, y.y), op(x.z, y.z), op(x.w, y.w)));
    }
    }
}

bool IsVector(const SRESULT& v)
{
    return v.GetType() == SRESULT::V2 || v.GetType() == SRESULT::V3 || v.GetType() == SRESULT::V4;
}

// Both operands of one vector type.
bool SameVectors(const SRESULT& a, const SRESULT& b)
{
    return IsVector(a) && a.GetType() == b.GetType() && a.m_pData && b.m_pData;
}

// Number pairs are computed as floats and give a FLOAT even for two INTs, so INT 2 plus INT 3 is
// FLOAT 5. A pair that matches no rule, such as V2 with V3, falls through to the unset result.
SRESULT AddOrSubtract(const SRESULT& a, const SRESULT& b, bool add)
{
    const float sign = add ? 1.0f : -1.0f;
    if (IsNumber(a) && IsNumber(b))
        return Number(add ? Float(a) + Float(b) : Float(a) - Float(b));
    if (SameVectors(a, b))
        return Componentwise(a, b, [sign](float x, float y) { return x + sign * y; });
    if (a.GetType() == SRESULT::RGB && b.GetType() == SRESULT::RGB && a.m_pRGB && b.m_pRGB)
    {
        const RGBCOLOR &x = *a.m_pRGB, &y = *b.m_pRGB;
        // The sums are made in int, so they saturate instead of wrapping: 200 + 100 is held at
        // 255, and 50 - 80 at 0.
        auto mix = [add](uint8_t p, uint8_t q)
        { return static_cast<uint8_t>(add ? std::min(p + q, 255) : std::max(p - q, 0)); };
        return Rgb(RGBCOLOR(mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b)));
    }
    if (a.GetType() == SRESULT::ANG && b.GetType() == SRESULT::ANG && a.m_pAng && b.m_pAng)
        return Ang(add ? *a.m_pAng + *b.m_pAng : *a.m_pAng - *b.m_pAng);
    return SRESULT();
}

// Dereferences the payload without a check, so callers must test HasPayload first.
SRESULT Scaled(const SRESULT& a, float f, bool divide)
{
    switch (a.GetType())
    {
    case SRESULT::V2:
        // Without this test a zero divisor would put infinities or NaN into the components.
        if (divide && f == 0.0f)
            return V2(VECTOR2(0.0f, 0.0f));
        return V2(divide ? VECTOR2(a.m_pV2->x / f, a.m_pV2->y / f) : VECTOR2(a.m_pV2->x * f, a.m_pV2->y * f));
    case SRESULT::V3:
        if (divide && f == 0.0f)
            return V3(VECTOR3(0.0f, 0.0f, 0.0f));
        return V3(divide ? *a.m_pV3 / f : *a.m_pV3 * f);
    case SRESULT::V4:
    {
        if (divide && f == 0.0f)
            return V4(VECTOR4::UNIT);
        const VECTOR4& v = *a.m_pV4;
        return V4(divide ? VECTOR4(v.x / f, v.y / f, v.z / f, v.w / f)
                         : VECTOR4(v.x * f, v.y * f, v.z * f, v.w * f));
    }
    case SRESULT::RGB:
    {
        const RGBCOLOR& c = *a.m_pRGB;
        // Division by zero: a channel above 0 saturates, a channel of 0 stays 0.
        auto scale = [divide, f](uint8_t channel)
        {
            if (divide && f == 0.0f)
                return static_cast<uint8_t>(channel > 0 ? 255 : 0);
            // Results outside the range are clamped by Channel: 100 / 0.25 is 400 and becomes 255,
            // while a negative factor gives 0.
            return Channel(divide ? channel / f : channel * f);
        };
        return Rgb(RGBCOLOR(scale(c.r), scale(c.g), scale(c.b)));
    }
    case SRESULT::ANG:
        return Ang(divide ? *a.m_pAng / f : *a.m_pAng * f);
    default:
        return SRESULT();
    }
}

// Callers use m_pData to vouch for the typed pointer they then dereference. It says nothing about
// the type, which needs its own test.
bool HasPayload(const SRESULT& v)
{
    return v.m_pData != nullptr;
}

// The type of the left operand picks the rule, so operand order matters: INT on the left accepts
// CHAR and FLOAT, while CHAR on the left matches only CHAR.
bool Equal(const SRESULT& a, const SRESULT& b)
{
    const SRESULTTYPE tb = b.GetType();
    switch (a.GetType())
    {
    case SRESULT::NOTSET:
        return tb == SRESULT::NOTSET;
    case SRESULT::CHAR:
        return tb == SRESULT::CHAR && a.m_char == b.m_char;
    case SRESULT::INT:
        if (tb == SRESULT::INT || tb == SRESULT::CHAR)
            return a.GetInt(0) == b.GetInt(0);
        return tb == SRESULT::FLOAT && Float(a) == Float(b);
    case SRESULT::FLOAT:
        return IsNumber(b) && Float(a) == Float(b);
    case SRESULT::BOOL:
        // A number on the right is first reduced to a bool, so truth values are compared and not
        // magnitudes.
        return (tb == SRESULT::BOOL || IsNumber(b)) && a.GetBool(false) == b.GetBool(false);
    default:
        break;
    }
    // From here on the types must match exactly and both payloads must exist; two values of one
    // type with null payloads are therefore unequal.
    if (a.GetType() != tb || !HasPayload(a) || !HasPayload(b))
        return false;
    switch (a.GetType())
    {
    case SRESULT::STRING:
        // Text ignores case, so "Door" equals "door"; the texture names and script texts below are
        // compared with strcmp, where case counts.
        return stricmp(a.m_pString, b.m_pString) == 0;
    case SRESULT::UNICODESTRING:
        return wcsicmp(a.m_pUnicodeString, b.m_pUnicodeString) == 0;
    case SRESULT::V2:
        return a.m_pV2->x == b.m_pV2->x && a.m_pV2->y == b.m_pV2->y;
    case SRESULT::V3:
        return a.m_pV3->x == b.m_pV3->x && a.m_pV3->y == b.m_pV3->y && a.m_pV3->z == b.m_pV3->z;
    case SRESULT::V4:
        return a.m_pV4->x == b.m_pV4->x && a.m_pV4->y == b.m_pV4->y && a.m_pV4->z == b.m_pV4->z &&
               a.m_pV4->w == b.m_pV4->w;
    case SRESULT::ANG:
        return *a.m_pAng == *b.m_pAng;
    case SRESULT::RGB:
        return a.m_pRGB->r == b.m_pRGB->r && a.m_pRGB->g == b.m_pRGB->g && a.m_pRGB->b == b.m_pRGB->b;
    case SRESULT::TEXTURE:
        return std::strcmp(a.m_pTexture->m_name.S(), b.m_pTexture->m_name.S()) == 0 &&
               a.m_pTexture->m_frame == b.m_pTexture->m_frame;
    case SRESULT::SCRIPT:
        return a.m_pScript->m_interpreterType == b.m_pScript->m_interpreterType &&
               std::strcmp(a.m_pScript->m_text.S(), b.m_pScript->m_text.S()) == 0;
    case SRESULT::SCRIPTEXPRESSION:
        return a.m_pScriptExpression->m_interpreterType == b.m_pScriptExpression->m_interpreterType &&
               std::strcmp(a.m_pScriptExpression->m_text.S(), b.m_pScriptExpression->m_text.S()) == 0;
    case SRESULT::SAFEID:
        return *a.m_pId == *b.m_pId;
    default:
        return false;
    }
}

// a < b, or with `orEqual` a <= b; text only for the strict comparison.
bool Less(const SRESULT& a, const SRESULT& b, bool orEqual)
{
    const SRESULTTYPE ta = a.GetType();
    const SRESULTTYPE tb = b.GetType();
    if (ta == SRESULT::CHAR && tb == SRESULT::CHAR)
        return orEqual ? a.m_char <= b.m_char : a.m_char < b.m_char;
    if (ta == SRESULT::INT && (tb == SRESULT::INT || tb == SRESULT::CHAR))
        return orEqual ? a.GetInt(0) <= b.GetInt(0) : a.GetInt(0) < b.GetInt(0);
    // As soon as one side is a FLOAT, both are compared as floats.
    if ((ta == SRESULT::INT && tb == SRESULT::FLOAT) || (ta == SRESULT::FLOAT && IsNumber(b)))
        return orEqual ? Float(a) <= Float(b) : Float(a) < Float(b);
    // Pairs without an order, such as two vectors or mixed types, answer false instead of raising
    // an error.
    if (orEqual || ta != tb || !HasPayload(a) || !HasPayload(b))
        return false;
    if (ta == SRESULT::STRING)
        return stricmp(a.m_pString, b.m_pString) < 0;
    if (ta == SRESULT::UNICODESTRING)
        return wcsicmp(a.m_pUnicodeString, b.m_pUnicodeString) < 0;
    return false;
}

// A hook's result waits here between the operator and the push, so that no frame holds a value while Lua can
// raise an error.
SRESULT s_result;

// Runs op on the two stack operands and leaves exactly one value for Lua. A null message makes an
// unsupported pair fail silently.
int Arithmetic(lua_State* L, SRESULT (*op)(const SRESULT&, const SRESULT&), const char* message)
{
    {
        // The inner block destroys both operands before anything is pushed, since a Lua error
        // raised through longjmp would skip their destructors.
        SRESULT a;
        SRESULT b;
        SCRIPTINTERPRETERLUA::GetSResultFromLua(L, 1, &a);
        SCRIPTINTERPRETERLUA::GetSResultFromLua(L, 2, &b);
        s_result = op(a, b);
    }
    if (s_result.GetType() == SRESULT::NOTSET)
    {
        if (message)
            LOG::e("%s", message);
        lua_pushnil(L);
        return 1;
    }
    SCRIPTINTERPRETERLUA::PushSResultToLua(L, s_result, nullptr, SAFEID::NOTVALID, 0);
    // Releases the value the static still holds. If the push raises an error this line is skipped,
    // and the value stays until the next operator overwrites it.
    s_result = SRESULT::EMPTY;
    return 1;
}

// The answer is a plain bool with no destructor, so unlike Arithmetic this needs no static to
// carry it past the block.
int Comparison(lua_State* L, bool (*compare)(const SRESULT&, const SRESULT&))
{
    bool answer = false;
    {
        SRESULT a;
        SRESULT b;
        SCRIPTINTERPRETERLUA::GetSResultFromLua(L, 1, &a);
        SCRIPTINTERPRETERLUA::GetSResultFromLua(L, 2, &b);
        answer = compare(a, b);
    }
    lua_pushboolean(L, answer);
    return 1;
}
} // namespace

SRESULT operator+(const SRESULT& a, const SRESULT& b)
{
    return AddOrSubtract(a, b, true);
}

SRESULT operator-(const SRESULT& a, const SRESULT& b)
{
    return AddOrSubtract(a, b, false);
}

SRESULT operator*(const SRESULT& a, const SRESULT& b)
{
    if (IsNumber(a) && IsNumber(b))
        return Number(Float(a) * Float(b));
    // Multiplies component by component, not as a dot product: (1, 2, 3) * (4, 5, 6) gives (4, 10,
    // 18).
    if (SameVectors(a, b))
        return Componentwise(a, b, [](float x, float y) { return x * y; });
    if (!HasPayload(a))
        return SRESULT();
    // The scale must stand on the right: a vector times 2 is scaled, while 2 times a vector ends
    // as unset.
    if ((IsVector(a) || a.GetType() == SRESULT::RGB || a.GetType() == SRESULT::ANG) && IsScale(b))
        return Scaled(a, Float(b), false);
    // The quaternion product depends on the order of its operands, so a and b must not be swapped.
    if (a.GetType() == SRESULT::ANG && b.GetType() == SRESULT::ANG && b.m_pAng)
        return Ang(*a.m_pAng * *b.m_pAng);
    return SRESULT();
}

SRESULT operator/(const SRESULT& a, const SRESULT& b)
{
    // Two INTs also divide as floats: 7 / 2 gives 3.5.
    if (IsNumber(a) && IsNumber(b))
        return Number(Float(a) / Float(b));
    if (SameVectors(a, b))
        return Componentwise(a, b, [](float x, float y) { return x / y; });
    // HasPayload comes first because Scaled reads the payload unchecked.
    if (HasPayload(a) && (IsVector(a) || a.GetType() == SRESULT::RGB || a.GetType() == SRESULT::ANG) &&
        IsScale(b))
        return Scaled(a, Float(b), true);
    return SRESULT();
}

// Takes two CHARs or two INTs, never a mixture, and gives an INT in both cases.
SRESULT operator%(const SRESULT& a, const SRESULT& b)
{
    const bool chars = a.GetType() == SRESULT::CHAR && b.GetType() == SRESULT::CHAR;
    const bool ints = a.GetType() == SRESULT::INT && b.GetType() == SRESULT::INT;
    if (!chars && !ints)
        return SRESULT();
    const int x = chars ? a.m_char : a.m_int;
    const int y = chars ? b.m_char : b.m_int;
    // No remainder by zero; by -1 it is 0 (and computing it could trap on the most negative value).
    if (y == 0)
        return SRESULT();
    SRESULT r;
    // The remainder takes the sign of the dividend, so -7 % 3 is -1, where Lua's own % on numbers
    // gives 2.
    r.SetData(SRESULT::INT, r.m_int, y == -1 ? 0 : x % y);
    return r;
}

SRESULT operator^(const SRESULT& a, const SRESULT& b)
{
    // Both operands must be FLOAT; an INT exponent gives the unset result. The power is computed
    // in double and then narrowed.
    if (a.GetType() != SRESULT::FLOAT || b.GetType() != SRESULT::FLOAT)
        return SRESULT();
    return Number(
        static_cast<float>(std::pow(static_cast<double>(a.m_float), static_cast<double>(b.m_float))));
}

int SCRIPTINTERPRETERLUA::AddSresult(lua_State* L)
{
    return Arithmetic(L, operator+, "Trying to add two uncompatible types");
}

int SCRIPTINTERPRETERLUA::SubSresult(lua_State* L)
{
    return Arithmetic(L, operator-, "Trying to substract two uncompatible types");
}

int SCRIPTINTERPRETERLUA::MulSresult(lua_State* L)
{
    return Arithmetic(L, operator*, "Trying to multiply two uncompatible types");
}

int SCRIPTINTERPRETERLUA::DivSresult(lua_State* L)
{
    return Arithmetic(L, operator/, "Trying to divide two uncompatible types");
}

int SCRIPTINTERPRETERLUA::ModSresult(lua_State* L)
{
    // With no message, an unsupported pair or a zero divisor gives nil without a log entry.
    return Arithmetic(L, operator%, nullptr);
}

int SCRIPTINTERPRETERLUA::PowSresult(lua_State* L)
{
    return Arithmetic(L, operator^, nullptr);
}

int SCRIPTINTERPRETERLUA::EqSresult(lua_State* L)
{
    return Comparison(L, Equal);
}

int SCRIPTINTERPRETERLUA::LtSresult(lua_State* L)
{
    // The lambda fixes orEqual and, having no captures, converts to the function pointer
    // Comparison takes. Lua evaluates a > b as b < a, so this serves both operators.
    return Comparison(L, [](const SRESULT& a, const SRESULT& b) { return Less(a, b, false); });
}

int SCRIPTINTERPRETERLUA::LeSresult(lua_State* L)
{
    return Comparison(L, [](const SRESULT& a, const SRESULT& b) { return Less(a, b, true); });
}
