// Script values: construction, the typed getters with their conversions, and the two text forms.
#include "command/ScriptResult.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"
#include "scripting/ScriptInterpreter.h"

// Sets script values, reads them back as a requested type and prints them as text. Construction,
// assignment and the SetValue forms here go through CopyFrom or SetData, which change payload and
// type tag together. A getter tests the tag first: a match returns the payload, the numeric
// getters also convert from a few other types, and the rest logs the type's name and returns the
// caller's default. ToUnicode builds on ToString for everything but wide text. The name rows must
// keep the order of the SRESULTTYPE values, because TypeName indexes them by tag.
const char SRESULTTYPENAME[SRESULT::TYPE_COUNT][18] = {
    "NOTSET", "CHAR", "INT",     "STRING", "UNICODESTRING",    "FLOAT",  "BOOL", "V4", "V3", "V2",
    "ANG",    "RGB",  "TEXTURE", "SCRIPT", "SCRIPTEXPRESSION", "SAFEID",
};

// The constexpr constructor makes this a constant-initialised object, so static initialisers of
// other units can already use it.
const SRESULT SRESULT::EMPTY;

namespace
{
const char* TypeName(SRESULTTYPE type)
{
    // A tag beyond the table gives an empty name instead of a read past the last row.
    return type < SRESULT::TYPE_COUNT ? SRESULTTYPENAME[type] : "";
}

// Decimal integer at the start of a text, as atoi reads it, held to the int range.
int TextToInt(const char* text)
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, strtol can return more than an int holds: "3000000000" becomes
    // INT_MAX here. A text without a leading number gives 0.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Truncation toward zero, held to the int range; NaN gives the lowest int.
int FloatToInt(float f)
{
    if (std::isnan(f) || f < -2147483648.0f)
        return INT_MIN;
    // The limit is 2^31, because a float cannot hold INT_MAX exactly. The low limit -2^31 is
    // INT_MIN itself, so there a plain less-than is enough.
    if (f >= 2147483648.0f)
        return INT_MAX;
    return static_cast<int>(f);
}

// Writes a wide text narrowed to its low bytes, as snprintf would write it with "%s".
int NarrowInto(char* buffer, int size, const wchar_t* text)
{
    const int length = static_cast<int>(std::wcslen(text));
    if (size > 0)
    {
        // One place is kept for the terminator. The full length is returned even when the text is
        // cut: with size 4, "hello" leaves "hel" in the buffer and the result is 5.
        const int written = length < size - 1 ? length : size - 1;
        for (int i = 0; i < written; ++i)
            buffer[i] = static_cast<char>(text[i] & 0xFF);
        buffer[written] = 0;
    }
    return length;
}

// One template serves both script kinds, since it needs just their interpreter type and their
// text.
template <typename SCRIPT> int ScriptToString(const SCRIPT& script, char* buffer, std::size_t size)
{
    return std::snprintf(buffer, size, "%s %s", InterpreterName(script.m_interpreterType), script.m_text.S());
}
} // namespace

SRESULT BoolResult(bool value)
{
    SRESULT result;
    result.SetValue(value);
    return result;
}

SRESULT IntResult(int value)
{
    SRESULT result;
    // SetValue has no int form, and its bool and float forms would match an int equally well, so
    // the type is named explicitly.
    result.SetData(SRESULT::INT, result.m_int, value);
    return result;
}

// The tag must be NOTSET before the copy, because CopyFrom releases whatever block the old tag
// claims.
SRESULT::SRESULT(const SRESULT& other) : m_pData(nullptr), m_type(NOTSET)
{
    CopyFrom(other);
}

SRESULT::SRESULT(const ::SAFEID& id) : m_pData(nullptr), m_type(NOTSET)
{
    SetData(SAFEID, m_pId, &id);
}

SRESULT& SRESULT::operator=(const SRESULT& other)
{
    CopyFrom(other);
    return *this;
}

// The by-value parameter holds its own share of a block while the copy runs and gives it back on
// return.
void SRESULT::SetValue(SRESULT other)
{
    CopyFrom(other);
}

void SRESULT::SetValue(bool b)
{
    SetData(BOOL, m_bool, b);
}

void SRESULT::SetValue(const char* text)
{
    // Null is stored as an empty text. The count passed on includes the terminator, so "abc" is
    // stored as 4 characters.
    const char* source = text ? text : "";
    SetData(STRING, m_pString, source, std::strlen(source) + 1);
}

char SRESULT::GetChar(char defaultValue) const
{
    if (m_type == CHAR)
        return m_char;
    LOG::e("SRESULT::GetChar> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

// FLOAT 3.9 gives 3 and -3.9 gives -3; STRING "12abc" gives 12, and "abc" gives 0 without an
// error. A CHAR is not converted but gives the default.
int SRESULT::GetInt(int defaultValue) const
{
    switch (m_type)
    {
    case INT:
        return m_int;
    case FLOAT:
        return FloatToInt(m_float);
    case BOOL:
        return m_bool ? 1 : 0;
    case STRING:
        return TextToInt(m_pString);
    default:
        LOG::e("SRESULT::GetInt> Error - Wrong value type (%s)", TypeName(m_type));
        return defaultValue;
    }
}

float SRESULT::GetFloatOfOtherType(float defaultValue) const
{
    switch (m_type)
    {
    case INT:
        return static_cast<float>(m_int);
    case BOOL:
        return m_bool ? 1.0f : 0.0f;
    case STRING:
        return static_cast<float>(std::atof(m_pString));
    default:
        LOG::e("SRESULT::GetFloat> Error - Wrong value type (%s)", TypeName(m_type));
        return defaultValue;
    }
}

// The pointer leads into the shared block, so it lasts only until the last value holding that
// block lets go of it.
const char* SRESULT::GetString(const char* defaultValue) const
{
    if (m_type == STRING)
        return m_pString;
    LOG::e("SRESULT::GetString> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const wchar_t* SRESULT::GetUnicodeString(const wchar_t* defaultValue) const
{
    if (m_type == UNICODESTRING)
        return m_pUnicodeString;
    LOG::e("SRESULT::GetUnicodeString> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

bool SRESULT::GetBool(bool defaultValue) const
{
    switch (m_type)
    {
    case BOOL:
        return m_bool;
    case FLOAT:
        return m_float != 0.0f;
    case INT:
        return m_int != 0;
    case CHAR:
        return m_char != 0;
    case STRING:
        // The text is judged by its leading integer: "1" and "-1" are true, while "0", "0.5" and
        // "true" are false.
        return TextToInt(m_pString) != 0;
    default:
        LOG::e("SRESULT::GetBool> Error - Wrong value type (%s)", TypeName(m_type));
        return defaultValue;
    }
}

// The result refers either to the shared payload or to the caller's own default object, so it must
// not outlive whichever of the two was returned. The other getters that return references work the
// same way.
const VECTOR3& SRESULT::GetV3(const VECTOR3& defaultValue) const
{
    if (m_type == V3)
        return *m_pV3;
    LOG::e("SRESULT::GetV3> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const VECTOR4& SRESULT::GetV4(const VECTOR4& defaultValue) const
{
    if (m_type == V4)
        return *m_pV4;
    LOG::e("SRESULT::GetV4> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const VECTOR2& SRESULT::GetV2(const VECTOR2& defaultValue) const
{
    if (m_type == V2)
        return *m_pV2;
    LOG::e("SRESULT::GetV2> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const QUATERNION& SRESULT::GetAng(const QUATERNION& defaultValue) const
{
    if (m_type == ANG)
        return *m_pAng;
    LOG::e("SRESULT::GetANG> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

RGBCOLOR SRESULT::GetRGB(RGBCOLOR defaultValue) const
{
    if (m_type == RGB)
        return *m_pRGB;
    LOG::e("SRESULT::GetRGB> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const TEXTUREDESC& SRESULT::GetTexture(const TEXTUREDESC& defaultValue) const
{
    if (m_type == TEXTURE)
        return *m_pTexture;
    LOG::e("SRESULT::GetTexture> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const SCRIPTBASE<0>& SRESULT::GetScript(const SCRIPTBASE<0>& defaultValue) const
{
    if (m_type == SCRIPT)
        return *m_pScript;
    LOG::e("SRESULT::GetScript> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const SCRIPTBASE<1>& SRESULT::GetScriptExpression(const SCRIPTBASE<1>& defaultValue) const
{
    if (m_type == SCRIPTEXPRESSION)
        return *m_pScriptExpression;
    LOG::e("SRESULT::GetScriptExpression> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

const ::SAFEID& SRESULT::GetId(const ::SAFEID& defaultValue) const
{
    if (m_type == SAFEID)
        return *m_pId;
    LOG::e("SRESULT::GetId> Error - Wrong value type (%s)", TypeName(m_type));
    return defaultValue;
}

int SRESULT::ToString(char* buffer, int size) const
{
    // A negative size must become 0 here, since converted directly to size_t it would be a huge
    // limit. With limit 0, snprintf writes nothing and still returns the length. INT 12345 with
    // size 4 writes "123" and returns 5.
    const std::size_t limit = size > 0 ? static_cast<std::size_t>(size) : 0;
    switch (m_type)
    {
    case CHAR:
        return std::snprintf(buffer, limit, "%c", m_char);
    case INT:
        return std::snprintf(buffer, limit, "%d", m_int);
    case STRING:
        return std::snprintf(buffer, limit, "%s", m_pString);
    case UNICODESTRING:
        return NarrowInto(buffer, size, m_pUnicodeString);
    case FLOAT:
        return std::snprintf(buffer, limit, "%f", m_float);
    case BOOL:
        return std::snprintf(buffer, limit, "%s", m_bool ? "true" : "false");
    case V4:
        return std::snprintf(buffer, limit, "%f %f %f %f", m_pV4->x, m_pV4->y, m_pV4->z, m_pV4->w);
    case V3:
        return std::snprintf(buffer, limit, "%f %f %f", m_pV3->x, m_pV3->y, m_pV3->z);
    case V2:
        return std::snprintf(buffer, limit, "%f %f", m_pV2->x, m_pV2->y);
    case ANG:
        // An angle is printed as yaw, pitch and roll, not as the quaternion's components.
        return std::snprintf(buffer, limit, "%f %f %f", m_pAng->GetYaw(), m_pAng->GetPitch(),
                             m_pAng->GetRoll());
    case RGB:
        return std::snprintf(buffer, limit, "%d %d %d", m_pRGB->r, m_pRGB->g, m_pRGB->b);
    case TEXTURE:
        return std::snprintf(buffer, limit, "%s %d", m_pTexture->m_name.S(), m_pTexture->m_frame);
    case SCRIPT:
        return ScriptToString(*m_pScript, buffer, limit);
    case SCRIPTEXPRESSION:
        return ScriptToString(*m_pScriptExpression, buffer, limit);
    case SAFEID:
        return std::snprintf(buffer, limit, "%d %d", static_cast<int>(m_pId->GetIndex()), m_pId->GetSerial());
    default:
        // A value that is not set prints as an empty text of length 0; without room for the
        // terminator the result is -1.
        if (size <= 0)
            return -1;
        buffer[0] = 0;
        return 0;
    }
}

int SRESULT::ToUnicode(wchar_t* buffer, int size) const
{
    if (size <= 0)
        return -1;
    if (m_type == UNICODESTRING)
    {
        const int length = static_cast<int>(std::wcslen(m_pUnicodeString));
        // With size 4, a text of 3 units fits and returns 3; one of 4 units is cut to 3 plus the
        // terminator and returns -1.
        const int written = length < size ? length : size - 1;
        std::wmemcpy(buffer, m_pUnicodeString, written);
        buffer[written] = 0;
        return length < size ? length : -1;
    }
    // Every other form is 8-bit text, widened one byte to one unit.
    std::unique_ptr<char[]> narrow(new char[size]);
    const int length = ToString(narrow.get(), size);
    // ToString reports the uncut length, so it is held to what the temporary buffer really
    // contains; a failed format gives an empty text.
    const int written = length < 0 ? 0 : (length < size ? length : size - 1);
    for (int i = 0; i < written; ++i)
        buffer[i] = static_cast<unsigned char>(narrow[i]);
    buffer[written] = 0;
    return length >= 0 && length < size ? length : -1;
}
