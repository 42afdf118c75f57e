// Reading a command's arguments: texts of a native call evaluated on demand, typed values of a Lua call
// converted.
#include "command/CallbackArgument.h"

#include <cstdio>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Quaternion.h"
#include "foundation/vector.h"

// Turns the arguments of one call into C++ values by two routes, chosen on m_interpreterType. A
// native call goes from GetArgument to the PARSERLEGACY reader, which takes the text from GetArgv
// and evaluates it in the call's context; a typed call converts the stored SRESULT directly.
// Nothing is cached, so reading a native argument twice evaluates it twice. The const char*
// overloads skip evaluation and give the stored pointer. Non-text values are printed into the one
// static m_string buffer that the readers share.
char CALLBACKARGUMENT::PARSERLEGACY::m_string[CALLBACKARGUMENT::PARSERLEGACY::STRING_SIZE];

namespace
{
// The value of an argument's text, evaluated by the command manager's native interpreter in the context.
// Without one (objects used on their own) the text itself is the value, so numbers read as themselves.
SRESULT EvaluateArgument(const char* text, const SAFEID& context)
{
    if (g_cmdMgr && g_cmdMgr->m_interpreters[CALLBACKARGUMENT::NATIVE])
        return EvaluateExpression(text, context, CALLBACKARGUMENT::NATIVE);
    SRESULT result;
    // An empty text is not stored, so the result stays as constructed and the reader's conversion
    // decides the outcome.
    if (text[0])
        result.SetValue(text);
    return result;
}
} // namespace

// Gives the stored pointer for a text and prints anything else into m_string. A pointer to
// m_string keeps its text only until the next non-text argument is read, by this or another
// reader, so use or copy it first. Past the last argument the result is an empty text, not null.
const char* CALLBACKARGUMENT::PARSERLEGACY::GetArgv(unsigned int i) const
{
    if (i >= m_pOwner->m_count)
        return "";
    const SRESULT& value = m_pOwner->m_pValues[i];
    if (value.m_type == SRESULT::STRING)
        return value.m_pString;
    value.ToString(m_string, STRING_SIZE);
    return m_string;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetInt(int& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    out = result.GetInt(0);
    return true;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetFloat(float& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    out = result.GetFloat(0.0f);
    return true;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetBool(bool& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    out = result.GetBool(false);
    return true;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetV3(VECTOR3& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    // An expression that evaluates to a vector wins. Otherwise the unevaluated text is read as
    // plain numbers, so "1 2 3" works without being an expression.
    if (result.m_type == SRESULT::V3)
    {
        out = *result.m_pV3;
        return true;
    }
    if (std::sscanf(GetArgv(i), "%f %f %f", &out.x, &out.y, &out.z) == 3)
        return true;
    // sscanf may have filled some components before it stopped: "1 2" sets x and y and returns 2.
    // Zeroing keeps such a half-read vector from the caller.
    out = VECTOR3(0.0f, 0.0f, 0.0f);
    return false;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetV2(VECTOR2& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    if (result.m_type == SRESULT::V2)
    {
        out = *result.m_pV2;
        return true;
    }
    if (std::sscanf(GetArgv(i), "%f %f", &out.x, &out.y) == 2)
        return true;
    out = VECTOR2(0.0f, 0.0f);
    return false;
}

bool CALLBACKARGUMENT::PARSERLEGACY::GetAng(QUATERNION& out, unsigned int i, const SAFEID& context) const
{
    const SRESULT result = EvaluateArgument(GetArgv(i), context);
    if (result.m_type == SRESULT::ANG)
    {
        out = *result.m_pAng;
        return true;
    }
    // The angles go to locals first, so after a failed read out still has the value the caller
    // gave it, unlike in GetV3 and GetV2, which zero it.
    float yaw, pitch, roll;
    if (std::sscanf(GetArgv(i), "%f %f %f", &yaw, &pitch, &roll) != 3)
        return false;
    out.Set(yaw, pitch, roll);
    return true;
}

void CALLBACKARGUMENT::GetValue(const char*& out, unsigned int i) const
{
    // Only a value already stored as text is given; a number or a missing argument gives the empty
    // text. The pointer belongs to the argument's value and is good no longer than that value
    // keeps its text.
    out = i < m_count && m_pValues[i].m_type == SRESULT::STRING ? m_pValues[i].m_pString : "";
}

void CALLBACKARGUMENT::GetValue(const wchar_t*& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
    {
        LOG::e(
            "CALLBACK_GET_ARGUMENT is not supported for wchar_t* in KVN, use SRESULT instead and evaluate if "
            "necessary");
        // out is left as the caller set it, so it needs a value before the call.
        return;
    }
    out = i < m_count && m_pValues[i].m_type == SRESULT::UNICODESTRING ? m_pValues[i].m_pUnicodeString : L"";
}

bool CALLBACKARGUMENT::GetArgument(int& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetInt(out, i, m_context);
    out = GetValueAt(i).GetInt(0);
    return true;
}

bool CALLBACKARGUMENT::GetArgument(float& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetFloat(out, i, m_context);
    out = GetValueAt(i).GetFloat(0.0f);
    return true;
}

bool CALLBACKARGUMENT::GetArgument(bool& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetBool(out, i, m_context);
    out = GetValueAt(i).GetBool(false);
    return true;
}

bool CALLBACKARGUMENT::GetArgument(VECTOR3& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetV3(out, i, m_context);
    out = GetValueAt(i).GetV3(VECTOR3::ZERO);
    // The type check tells a real vector from the zero default handed to GetV3.
    return GetValueAt(i).m_type == SRESULT::V3;
}

bool CALLBACKARGUMENT::GetArgument(VECTOR2& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetV2(out, i, m_context);
    out = GetValueAt(i).GetV2(VECTOR2::ZERO);
    return GetValueAt(i).m_type == SRESULT::V2;
}

bool CALLBACKARGUMENT::GetArgument(QUATERNION& out, unsigned int i) const
{
    if (m_interpreterType == NATIVE)
        return m_pReader->GetAng(out, i, m_context);
    out = GetValueAt(i).GetAng(g_zeroOrientation);
    return GetValueAt(i).m_type == SRESULT::ANG;
}

bool CALLBACKARGUMENT::GetArgument(const char*& out, unsigned int i) const
{
    GetValue(out, i);
    // Separates a stored empty text from the "" that GetValue gives for a missing or non-text
    // argument.
    return i < m_count && m_pValues[i].m_type == SRESULT::STRING;
}

bool CALLBACKARGUMENT::GetArgument(const wchar_t*& out, unsigned int i) const
{
    GetValue(out, i);
    return m_interpreterType != NATIVE && i < m_count && m_pValues[i].m_type == SRESULT::UNICODESTRING;
}
