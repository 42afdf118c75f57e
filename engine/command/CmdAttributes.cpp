// Attribute access by name: the attribute lookup along the father chain, setting from text, from an evaluated
// expression and from a script value, and reading back as a script value, a text or a float.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/CmdBase.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "scripting/InterpolationManager.h"

namespace
{

// Moves values between texts, expressions and SRESULTs on one side and the typed setters and
// getters of an object's attributes on the other. A name goes through LocateAttributePtr to an
// ATTINFO row, whose m_type picks the switch case that calls the row's member function with the
// matching C++ type. Commands take the text route through SetAttribute or the evaluating route
// through SetAttributeEval, which hands its result to SetAttributeFromSREULT for non-enum types.
// Reading runs the other way, with GetPropValue as the checked entry to GetAttributeAsSRESULT. The
// row-level SetAttribute and GetAttributeAsSRESULT leave the index check to their callers.
template <int TYPE>
typename ATTVALUE<TYPE>::Get CallGetter(CMDBASE* object, const ATTINFO* attribute, unsigned long index)
{
    // The row keeps its getter in one common pointer type, and m_count tells which signature it
    // really has: above 1 it takes an index, otherwise none. bit_cast compares sizes but not
    // signatures, so TYPE has to fit the row's m_type, and a null m_getter must be ruled out
    // before this call.
    if (attribute->m_count > 1)
        return (object->*std::bit_cast<ATTARRAYGETTER<TYPE>>(attribute->m_getter))(index);
    return (object->*std::bit_cast<ATTSINGLEGETTER<TYPE>>(attribute->m_getter))();
}

// Counts characters, not bytes, up to the terminator; a null text counts as 0.
size_t WideLength(const wchar_t* text)
{
    size_t length = 0;
    while (text && text[length])
        ++length;
    return length;
}

// Passes length + 1 so that the terminator goes along: "abc" has length 3 and is handed over as 4
// characters. The word reference is the member of result that belongs to type, so the two must be
// picked together.
template <class T>
void SetTextData(SRESULT& result, SRESULT::SRESULTTYPE type, T*& word, const T* text, size_t length)
{
    result.SetData(type, word, text, static_cast<unsigned long>(length + 1));
}

// A null text becomes an empty one, so the result is still given the UNICODESTRING type and a
// terminated text.
void SetUnicode(SRESULT& result, const wchar_t* text)
{
    static const wchar_t empty[1] = {0};
    const wchar_t* source = text ? text : empty;
    SetTextData(result, SRESULT::UNICODESTRING, result.m_pUnicodeString, source, WideLength(source));
}

void SetString(SRESULT& result, const char* text)
{
    const char* source = text ? text : "";
    SetTextData(result, SRESULT::STRING, result.m_pString, source, std::strlen(source));
}
} // namespace

// Walks the table up to the code instead of indexing it directly, so a code past the closing empty
// word can't read beyond the table. With the words "on", "off", "" code 1 gives "off", while code
// 2 meets the end mark and gives null. Callers have to handle that null.
const char* EnumWord(const ATTINFO* attribute, int code)
{
    if (!attribute->m_enumWords || code < 0)
        return nullptr;
    for (int i = 0; attribute->m_enumWords[i][0]; ++i)
    {
        if (i == code)
            return attribute->m_enumWords[i];
    }
    return nullptr;
}

// A null or empty key is not a merge key.
bool CMDBASE::IsMergeKey(const char* key)
{
    return key && key[0] == '_';
}

// Appends the decoded text of in to what out already holds. Each known reference shrinks to one
// character, so the two lengths added together are room enough. The input is passed over once and
// decoded characters are not looked at again: "&amp;lt;" becomes "&lt;" and stays so.
void CMDBASE::TransformFromXml(GENSTRING<char>& out, GENSTRING<char>& in)
{
    static const struct
    {
        const char* reference;
        char character;
    } references[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};

    GENSTRING<char> joined;
    unsigned long start = out.Length();
    unsigned long total = start + in.Length();
    // Both texts are empty here, so out already has its final value.
    if (total == 0)
        return;
    joined.SetLength(total);
    char* target = joined.Buffer();
    if (!target)
        return;
    std::memcpy(target, out.S(), start);
    target += start;
    for (const char* p = in.S(); *p;)
    {
        if (*p != '&')
        {
            *target++ = *p++;
            continue;
        }
        // The ampersand is skipped before the lookup, which is why the table's words leave it out.
        // An unknown reference loses just the ampersand: "a&b" logs an error and gives "ab".
        ++p;
        bool known = false;
        for (const auto& entry : references)
        {
            size_t length = std::strlen(entry.reference);
            if (std::strncmp(p, entry.reference, length) == 0)
            {
                *target++ = entry.character;
                p += length;
                known = true;
                break;
            }
        }
        if (!known)
            LOG::e("unknown escape character");
    }
    *target = 0;
    // Assigned from the terminated text, because decoding can end well short of total.
    out = joined.S();
}

// Searches the rows of the object's own type, then those of each father in turn, and returns the
// first match, so a type's own attribute hides one of the same name higher up. A startType other
// than CMDTYPE_NONEId begins the walk at that type instead. The walk ends at a type number out of
// range or at CMDTYPE_KERNELCOMMANDSId, whose rows are not searched.
ATTINFO* CMDBASE::LocateAttributePtr(const char* name, int startType)
{
    if (!name || !*name)
        return nullptr;
    unsigned int hash = QuickCmdHash(name);
    int type = startType == CMDTYPE_NONEId ? GetCmdType() : startType;
    for (int t = type; t >= 0 && t < g_cmdMaxRunnerTypes && t != CMDTYPE_KERNELCOMMANDSId; t = CmdFatherOf(t))
    {
        for (ATTINFO* row = _ATT_INDEX[t]; row && row->m_name; ++row)
        {
            // The hash is a cheap first filter; the names are still compared because two different
            // names can share a hash.
            if (row->m_hash == hash && CmdNamesEqual(row->m_name, name))
                return row;
        }
    }
    return nullptr;
}

// A word's code is its place in the table, and an empty word closes the table: with "on", "off",
// "" the word "off" gives 1. An unknown word gives -1, so callers test for code >= 0 before they
// use it. EnumWord is the way back from code to word.
int CMDBASE::LocateEnumCode(const char* word, const CMDENUMWORD* table)
{
    if (!table || !word)
        return -1;
    for (int code = 0; table[code][0]; ++code)
    {
        if (CmdNamesEqual(table[code], word))
            return code;
    }
    return -1;
}

// Converts one text by the row's type and calls the setter. The index is passed on unchecked, so
// the caller tests it with HoldsIndex first. A row without a setter ends the call silently, and a
// null text is treated as an empty one, which gives 0 for numbers and zeros for vectors.
void CMDBASE::SetAttribute(ATTINFO* attribute, int index, const char* text, unsigned int interpreterType)
{
    if (!attribute || !attribute->m_setter)
        return;
    if (!text)
        text = "";
    unsigned long at = static_cast<unsigned long>(index);
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
        CallSetter<ATTTYPE_INT>(this, attribute, at, std::atoi(text));
        break;
    case ATTTYPE_ENUM:
    {
        int code = LocateEnumCode(text, attribute->m_enumWords);
        // An unknown word leaves the attribute as it was, without a message.
        if (code >= 0)
            CallSetter<ATTTYPE_ENUM>(this, attribute, at, code);
        break;
    }
    case ATTTYPE_BOOL:
        // The text is read as a number: "2" sets true, while a word such as "true" reads as 0 and
        // sets false.
        CallSetter<ATTTYPE_BOOL>(this, attribute, at, std::atoi(text) != 0);
        break;
    case ATTTYPE_FLOAT:
        CallSetter<ATTTYPE_FLOAT>(this, attribute, at, static_cast<float>(std::atof(text)));
        break;
    case ATTTYPE_UNICODESTRING:
    {
        CONSTANTSTRING<wchar_t> value;
        value.SetEncodedData(text);
        CallSetter<ATTTYPE_UNICODESTRING>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_FIXEDUNICODESTRING:
    {
        FIXEDSTRING<512, wchar_t> value;
        value.SetEncodedData(text);
        CallSetter<ATTTYPE_FIXEDUNICODESTRING>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_STRING:
    case ATTTYPE_FIXEDSTRING:
    {
        // Both narrow text types have their XML references decoded before they are stored.
        // TransformFromXml appends to its output, so unescaped has to start out empty.
        GENSTRING<char> raw;
        GENSTRING<char> unescaped;
        raw = text;
        TransformFromXml(unescaped, raw);
        if (attribute->m_type == ATTTYPE_STRING)
        {
            CONSTANTSTRING<char> value;
            value = unescaped.S();
            CallSetter<ATTTYPE_STRING>(this, attribute, at, value);
        }
        else
        {
            FIXEDSTRING<512, char> value(unescaped.S());
            CallSetter<ATTTYPE_FIXEDSTRING>(this, attribute, at, value);
        }
        break;
    }
    case ATTTYPE_V2:
    {
        // The zeros matter because sscanf leaves unread components alone: "5" sets 5 0. The
        // four-component case relies on the same rule.
        VECTOR2 value(0.0f, 0.0f);
        std::sscanf(text, "%f %f", &value.x, &value.y);
        CallSetter<ATTTYPE_V2>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_V3:
    {
        VECTOR3 value(0.0f, 0.0f, 0.0f);
        // Three components are taken together or not at all: "1 2" sets 0 0 0, whereas the two-
        // and four-component cases keep what was read.
        if (std::sscanf(text, "%f %f %f", &value.x, &value.y, &value.z) != 3)
            value.SetZero();
        CallSetter<ATTTYPE_V3>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_V4:
    {
        VECTOR4 value(0.0f, 0.0f, 0.0f, 0.0f);
        std::sscanf(text, "%f %f %f %f", &value.x, &value.y, &value.z, &value.w);
        CallSetter<ATTTYPE_V4>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_ANG:
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        // The order is yaw, pitch, roll, the same in which GetPropStringValue prints them. Angles
        // missing from the text stay 0.
        std::sscanf(text, "%f %f %f", &yaw, &pitch, &roll);
        CallSetter<ATTTYPE_ANG>(this, attribute, at, QUATERNION(yaw, pitch, roll));
        break;
    }
    case ATTTYPE_RGB:
    {
        int red = 0;
        int green = 0;
        int blue = 0;
        std::sscanf(text, "%d %d %d", &red, &green, &blue);
        // Only the low eight bits of each part are kept, so values wrap and are not clamped: 300
        // becomes 44 and -1 becomes 255.
        CallSetter<ATTTYPE_RGB>(this, attribute, at,
                                RGBCOLOR(static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                                         static_cast<uint8_t>(blue & 0xFF)));
        break;
    }
    case ATTTYPE_TEXTURE:
    {
        PARSER parser;
        // Exactly two words are needed, the name and the frame number. With any other count the
        // setter isn't called and the old texture stays.
        if (!parser.Parse(text, nullptr) || parser.m_argc != 2)
            break;
        TEXTUREDESC value;
        value.m_name = parser.GetArgv(0);
        value.m_frame = std::atoi(parser.GetArgv(1));
        CallSetter<ATTTYPE_TEXTURE>(this, attribute, at, value);
        break;
    }
    case ATTTYPE_SCRIPT:
    {
        // The one case that uses interpreterType: the script is built from its text together with
        // the language it is written in. An empty text gives a default script without a language
        // being passed.
        SCRIPTBASE<0> value = *text ? SCRIPTBASE<0>(text, interpreterType) : SCRIPTBASE<0>();
        CallSetter<ATTTYPE_SCRIPT>(this, attribute, at, value);
        break;
    }
    default:
        break;
    }
}

// Sets several attributes in one call, starting at argument 1. A single attribute takes a name and
// a value, an array one a name, an index and a value. For "speed 5 slot 2 7", with slot an array,
// i goes from 1 to 3 and then to 6, with the values at 2 and 5. Entries that fail are logged and
// passed over, and the call returns true all the same.
SRESULT CMDBASE::SetAttribute(const CALLBACKARGUMENT& arguments)
{
    unsigned int count = arguments.GetCount();
    for (unsigned int i = 1; i < count;)
    {
        const char* name = "";
        arguments.GetValue(name, i);
        // A merge key is stepped over silently and by itself; the argument after it is taken as
        // the next name.
        if (IsMergeKey(name))
        {
            ++i;
            continue;
        }
        ATTINFO* attribute = LocateAttributePtr(name, CMDTYPE_NONEId);
        if (!attribute)
        {
            LOG::e("%s> ERROR: Unable to locate attribute: %s", "SetAttribute", name);
            // Without a row there is no telling whether an index follows, so just the name is
            // skipped and the next argument is tried as a name.
            ++i;
            continue;
        }
        if (!attribute->m_setter)
        {
            LOG::e("CMDBASE::SetAttribute> ERROR: The pointer of the attribute %s is NULL", name);
            ++i;
            continue;
        }
        int index = 0;
        unsigned int valuePosition = i + 1;
        unsigned int step = 2;
        if (attribute->m_count > 1)
        {
            arguments.GetArgument(index, i + 1);
            valuePosition = i + 2;
            step = 3;
        }
        // Tested after step has been chosen, so a bad index still skips its value and the next
        // name is read from the right place.
        if (!attribute->HoldsIndex(index))
        {
            LOG::e("CMDBASE::SetAttribute> ERROR: Index %d, of the attribute %s is out of range", index,
                   name);
        }
        else
        {
            const char* value = "";
            arguments.GetValue(value, valuePosition);
            SetAttribute(attribute, index, value, arguments.GetInterpreterType());
        }
        i += step;
    }
    return BoolResult(true);
}

// Evaluates a native expression in the given context and stores the result in the named attribute.
// Name and index are checked first, so a call with a bad one fails before the expression is run
// and causes none of its effects.
bool CMDBASE::SetAttributeEval(const char* name, int index, const char* expression, SAFEID context)
{
    if (!name)
    {
        LOG::e("CMDBASE::SetAttributeEval> ERROR: NULL attribute name ");
        return false;
    }
    ATTINFO* attribute = LocateAttributePtr(name, CMDTYPE_NONEId);
    if (!attribute)
    {
        LOG::e("CMDBASE::SetAttributeEval> ERROR: Unable to locate attribute: %s", name);
        return false;
    }
    if (attribute->m_count > 1 && !attribute->HoldsIndex(index))
    {
        LOG::e("CMDBASE::SetAttributeEval> ERROR: Index %d, of the attribute %s is out of range", index,
               name);
        return false;
    }
    SRESULT result = EvaluateExpression(expression, context, CALLBACKARGUMENT::NATIVE);
    // A result without a type means the expression gave no value; stopping here keeps the setter
    // from being called with a default.
    if (result.GetType() == SRESULT::NOTSET)
    {
        LOG::e("CMDBASE::SetAttributeEval> ERROR: Invalid expression: %s", expression ? expression : "");
        return false;
    }
    // An expression gives an enum as a word, which must be looked up here because
    // SetAttributeFromSREULT would take the result as a number. An unknown word changes nothing,
    // yet the call still returns true.
    if (attribute->m_type == ATTTYPE_ENUM)
    {
        int code = LocateEnumCode(result.GetString(""), attribute->m_enumWords);
        if (code >= 0 && attribute->m_setter)
            CallSetter<ATTTYPE_ENUM>(this, attribute, static_cast<unsigned long>(index), code);
    }
    else if (attribute->m_type <= ATTTYPE_SCRIPT)
    {
        SetAttributeFromSREULT(attribute, &result, static_cast<unsigned int>(index));
    }
    return true;
}

// More than three arguments mean that an index stands between the name and the expression. The
// expression is fetched with GetValue as plain text, so it is evaluated just once, by the overload
// called at the end.
SRESULT CMDBASE::SetAttributeEval(const CALLBACKARGUMENT& arguments)
{
    const char* name = "";
    const char* expression = "";
    int index = 0;
    arguments.GetValue(name, 1);
    if (arguments.GetCount() > 3)
    {
        arguments.GetArgument(index, 2);
        arguments.GetValue(expression, 3);
    }
    else
    {
        arguments.GetValue(expression, 2);
    }
    return BoolResult(SetAttributeEval(name, index, expression, arguments.GetContext()));
}

// Differs from SetAttributeEval in that the name argument is itself an expression, whose result is
// the attribute's name. Name, index and value are evaluated as native expressions in the call's
// context, whatever language the call came in. An empty name fails the lookup, and the call
// returns false.
SRESULT CMDBASE::SetAttributeIndirect(const CALLBACKARGUMENT& arguments)
{
    const char* nameText = "";
    const char* expression = "";
    arguments.GetValue(nameText, 1);
    SRESULT name = EvaluateExpression(nameText, arguments.GetContext(), CALLBACKARGUMENT::NATIVE);
    int index = 0;
    if (arguments.GetCount() > 3)
    {
        const char* indexText = "";
        arguments.GetValue(indexText, 2);
        index = EvaluateExpression(indexText, arguments.GetContext(), CALLBACKARGUMENT::NATIVE).GetInt(0);
        arguments.GetValue(expression, 3);
    }
    else
    {
        arguments.GetValue(expression, 2);
    }
    return BoolResult(SetAttributeEval(name.GetString(""), index, expression, arguments.GetContext()));
}

// Passes the object's own m_safeId along with the script name. The result is false without a
// command manager or when the manager's call fails.
SRESULT CMDBASE::RunScript(const CALLBACKARGUMENT& arguments)
{
    const char* master = "";
    arguments.GetValue(master, 1);
    return BoolResult(g_cmdMgr && g_cmdMgr->RunScriptMaster(master, m_safeId));
}

// Limits the cleaning to this object by passing its m_safeId. The result is true even when there
// is no manager to ask.
SRESULT CMDBASE::CleanMyDelays(const CALLBACKARGUMENT&)
{
    if (g_cmdMgr)
        g_cmdMgr->CleanAllCommands(false, m_safeId);
    return BoolResult(true);
}

// Queues a timed change of an attribute. Five arguments put the two values at 2 and 3 and the
// seconds at 4; a sixth means an index at 2, which moves the rest up by one, so first becomes 3
// and the seconds are read from 5. The result is true whether or not anything was queued.
SRESULT CMDBASE::InterpolateAtt(const CALLBACKARGUMENT& arguments)
{
    const char* attribute = "";
    arguments.GetValue(attribute, 1);
    int index = 0;
    unsigned int first = 2;
    if (arguments.GetCount() > 5)
    {
        arguments.GetArgument(index, 2);
        first = 3;
    }
    float seconds = 0.0f;
    arguments.GetArgument(seconds, first + 2);
    const int mode = 0;
    // GetValueAt gives SRESULT::EMPTY for a missing argument, so neither address is null. Both
    // values are passed on unevaluated, together with the context.
    if (g_cmdMgr && g_cmdMgr->m_interpolationManager)
        g_cmdMgr->m_interpolationManager->Queue(this, attribute, &arguments.GetValueAt(first),
                                                &arguments.GetValueAt(first + 1), seconds,
                                                arguments.GetContext(), mode, index);
    return BoolResult(true);
}

// Stores a typed value, each case asking the SRESULT for the attribute's type and giving a zero,
// empty or default value to fall back on. Unlike the text overload of SetAttribute it tests the
// index of an array itself and logs a missing setter.
void CMDBASE::SetAttributeFromSREULT(ATTINFO* attribute, SRESULT* value, unsigned int index)
{
    if (!attribute || !value)
        return;
    // Callers cast a signed index to unsigned, so -1 arrives as 4294967295 and fails the same test
    // as an index that is too large. The message casts it back and shows -1.
    if (attribute->m_count > 1 && index >= attribute->m_count)
    {
        LOG::e("CMDBASE::SetAttribute> ERROR: Index %d, of the attribute %s is out of range",
               static_cast<int>(index), attribute->m_name);
        return;
    }
    if (!attribute->m_setter)
    {
        LOG::e("CMDBASE::SetAttribute> ERROR: The pointer of the attribute %s is NULL", attribute->m_name);
        return;
    }
    static const wchar_t emptyWide[1] = {0};
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
    // An enum goes through the int setter form, with the value taken as the code and no look at
    // the word table.
    case ATTTYPE_ENUM:
        CallSetter<ATTTYPE_INT>(this, attribute, index, value->GetInt(0));
        break;
    case ATTTYPE_BOOL:
        CallSetter<ATTTYPE_BOOL>(this, attribute, index, value->GetBool(false));
        break;
    case ATTTYPE_FLOAT:
        CallSetter<ATTTYPE_FLOAT>(this, attribute, index, value->GetFloat(0.0f));
        break;
    case ATTTYPE_UNICODESTRING:
    {
        CONSTANTSTRING<wchar_t> text;
        text = value->GetUnicodeString(emptyWide);
        CallSetter<ATTTYPE_UNICODESTRING>(this, attribute, index, text);
        break;
    }
    case ATTTYPE_FIXEDUNICODESTRING:
    {
        FIXEDSTRING<512, wchar_t> text(value->GetUnicodeString(emptyWide));
        CallSetter<ATTTYPE_FIXEDUNICODESTRING>(this, attribute, index, text);
        break;
    }
    case ATTTYPE_STRING:
    {
        CONSTANTSTRING<char> text;
        text = value->GetString("");
        CallSetter<ATTTYPE_STRING>(this, attribute, index, text);
        break;
    }
    case ATTTYPE_FIXEDSTRING:
    {
        FIXEDSTRING<512, char> text(value->GetString(""));
        CallSetter<ATTTYPE_FIXEDSTRING>(this, attribute, index, text);
        break;
    }
    case ATTTYPE_V2:
        CallSetter<ATTTYPE_V2>(this, attribute, index, value->GetV2(VECTOR2::ZERO));
        break;
    case ATTTYPE_V3:
        CallSetter<ATTTYPE_V3>(this, attribute, index, value->GetV3(VECTOR3::ZERO));
        break;
    case ATTTYPE_V4:
        CallSetter<ATTTYPE_V4>(this, attribute, index, value->GetV4(VECTOR4::ZERO));
        break;
    case ATTTYPE_ANG:
        CallSetter<ATTTYPE_ANG>(this, attribute, index, value->GetAng(g_zeroOrientation));
        break;
    case ATTTYPE_RGB:
        CallSetter<ATTTYPE_RGB>(this, attribute, index, value->GetRGB(RGBCOLOR::BLACK));
        break;
    case ATTTYPE_TEXTURE:
        CallSetter<ATTTYPE_TEXTURE>(this, attribute, index, value->GetTexture(TEXTUREDESC::DEFAULT));
        break;
    case ATTTYPE_SCRIPT:
        CallSetter<ATTTYPE_SCRIPT>(this, attribute, index, value->GetScript(SCRIPTBASE<0>::EMPTY));
        break;
    default:
        LOG::e("Not supported type. Attribute %s can't be set.", attribute->m_name);
        break;
    }
}

// Reads one attribute into an SRESULT of the matching type. The index is not tested here;
// GetPropValue does that before it calls. A missing row or getter gives back the result as it was
// constructed.
SRESULT CMDBASE::GetAttributeAsSRESULT(ATTINFO* attribute, unsigned int index)
{
    SRESULT result;
    if (!attribute || !attribute->m_getter)
        return result;
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
    // An enum comes back as its numeric code; GetPropValue handles enums before it gets here, so
    // that its callers receive the word.
    case ATTTYPE_ENUM:
        result.SetData(SRESULT::INT, result.m_int, CallGetter<ATTTYPE_INT>(this, attribute, index));
        break;
    case ATTTYPE_BOOL:
        result.SetValue(CallGetter<ATTTYPE_BOOL>(this, attribute, index));
        break;
    case ATTTYPE_FLOAT:
        result.SetValue(CallGetter<ATTTYPE_FLOAT>(this, attribute, index));
        break;
    case ATTTYPE_UNICODESTRING:
        SetUnicode(result, CallGetter<ATTTYPE_UNICODESTRING>(this, attribute, index).S());
        break;
    case ATTTYPE_FIXEDUNICODESTRING:
        SetUnicode(result, CallGetter<ATTTYPE_FIXEDUNICODESTRING>(this, attribute, index));
        break;
    case ATTTYPE_STRING:
        SetString(result, CallGetter<ATTTYPE_STRING>(this, attribute, index).S());
        break;
    case ATTTYPE_FIXEDSTRING:
        SetString(result, CallGetter<ATTTYPE_FIXEDSTRING>(this, attribute, index));
        break;
    case ATTTYPE_V2:
        // The getter returns a reference, which is what allows its address to be taken. The three-
        // and four-component vectors, the angles, the texture and the script work the same way.
        result.SetData(SRESULT::V2, result.m_pV2, &CallGetter<ATTTYPE_V2>(this, attribute, index));
        break;
    case ATTTYPE_V3:
        result.SetData(SRESULT::V3, result.m_pV3, &CallGetter<ATTTYPE_V3>(this, attribute, index));
        break;
    case ATTTYPE_V4:
        result.SetData(SRESULT::V4, result.m_pV4, &CallGetter<ATTTYPE_V4>(this, attribute, index));
        break;
    case ATTTYPE_ANG:
        result.SetData(SRESULT::ANG, result.m_pAng, &CallGetter<ATTTYPE_ANG>(this, attribute, index));
        break;
    case ATTTYPE_RGB:
    {
        // The colour is held in a local so that SetData has an address to read from. That local
        // ends with this block.
        RGBCOLOR colour = CallGetter<ATTTYPE_RGB>(this, attribute, index);
        result.SetData(SRESULT::RGB, result.m_pRGB, &colour);
        break;
    }
    case ATTTYPE_TEXTURE:
        result.SetData(SRESULT::TEXTURE, result.m_pTexture,
                       &CallGetter<ATTTYPE_TEXTURE>(this, attribute, index));
        break;
    case ATTTYPE_SCRIPT:
        result.SetData(SRESULT::SCRIPT, result.m_pScript,
                       &CallGetter<ATTTYPE_SCRIPT>(this, attribute, index));
        break;
    default:
        LOG::e("Not supported type. Attribute %s value can't be returned.", attribute->m_name);
        break;
    }
    return result;
}

// The checked way to read an attribute as a script value. An out-of-range index is logged and
// gives an empty SRESULT, as do a null row and a type beyond ATTTYPE_SCRIPT, the latter two
// without a message.
SRESULT CMDBASE::GetPropValue(ATTINFO* attribute, int index)
{
    if (!attribute)
        return SRESULT();
    if (!attribute->HoldsIndex(index))
    {
        LOG::e("CMDBASE::GetPropValue> trying to get value of variable %s at invalid range %d (size=%d)",
               attribute->m_name, index, static_cast<int>(attribute->m_count));
        return SRESULT();
    }
    if (attribute->m_type == ATTTYPE_ENUM)
    {
        SRESULT result;
        if (!attribute->m_getter)
            return result;
        const char* word = EnumWord(attribute, CallGetter<ATTTYPE_ENUM>(this, attribute, index));
        // A code without a word in the table gives an empty text, so the result is a STRING either
        // way.
        SetString(result, word ? word : "");
        return result;
    }
    if (attribute->m_type > ATTTYPE_SCRIPT)
        return SRESULT();
    return GetAttributeAsSRESULT(attribute, static_cast<unsigned int>(index));
}

// Writes the attribute as text into out. With no row, no getter, a bad index or an unhandled type,
// out keeps its old content, so a caller that reuses a string should clear it first.
void CMDBASE::GetPropStringValue(ATTINFO* attribute, int index, GENSTRING<char>& out)
{
    if (!attribute || !attribute->m_getter)
        return;
    if (!attribute->HoldsIndex(index))
    {
        LOG::e(
            "CMDBASE::GetPropStringValue> trying to get value of variable %s at invalid range %d (size=%d)",
            attribute->m_name, index, static_cast<int>(attribute->m_count));
        return;
    }
    unsigned long at = static_cast<unsigned long>(index);
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
        out.Print("%d", CallGetter<ATTTYPE_INT>(this, attribute, at));
        break;
    case ATTTYPE_BOOL:
        out.Print("%d", CallGetter<ATTTYPE_BOOL>(this, attribute, at) ? 1 : 0);
        break;
    case ATTTYPE_ENUM:
    {
        const char* word = EnumWord(attribute, CallGetter<ATTTYPE_ENUM>(this, attribute, at));
        out = word ? word : "";
        break;
    }
    case ATTTYPE_FLOAT:
        // Four decimals are kept, here and in the vector and angle cases: 0.5 is written as
        // "0.5000", and 0.00001 comes out as "0.0000".
        out.Print("%.4f", static_cast<double>(CallGetter<ATTTYPE_FLOAT>(this, attribute, at)));
        break;
    case ATTTYPE_UNICODESTRING:
        CallGetter<ATTTYPE_UNICODESTRING>(this, attribute, at).GetEncoded(out);
        break;
    case ATTTYPE_FIXEDUNICODESTRING:
    {
        // The getter gives a bare wide pointer, so the text is put into a FIXEDSTRING to have
        // GetEncoded available.
        FIXEDSTRING<512, wchar_t> text(CallGetter<ATTTYPE_FIXEDUNICODESTRING>(this, attribute, at));
        text.GetEncoded(out);
        break;
    }
    case ATTTYPE_STRING:
        // The text goes out as stored; the XML references that SetAttribute decoded are not put
        // back.
        out = CallGetter<ATTTYPE_STRING>(this, attribute, at).S();
        break;
    case ATTTYPE_FIXEDSTRING:
    {
        const char* text = CallGetter<ATTTYPE_FIXEDSTRING>(this, attribute, at);
        out = text ? text : "";
        break;
    }
    case ATTTYPE_V2:
    {
        const VECTOR2& v = CallGetter<ATTTYPE_V2>(this, attribute, at);
        out.Print("%.4f %.4f", static_cast<double>(v.x), static_cast<double>(v.y));
        break;
    }
    case ATTTYPE_V3:
    {
        const VECTOR3& v = CallGetter<ATTTYPE_V3>(this, attribute, at);
        out.Print("%.4f %.4f %.4f", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
        break;
    }
    case ATTTYPE_V4:
    {
        const VECTOR4& v = CallGetter<ATTTYPE_V4>(this, attribute, at);
        out.Print("%.4f %.4f %.4f %.4f", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z), static_cast<double>(v.w));
        break;
    }
    case ATTTYPE_ANG:
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        CallGetter<ATTTYPE_ANG>(this, attribute, at).GetAngles(&yaw, &pitch, &roll);
        out.Print("%.4f %.4f %.4f", static_cast<double>(yaw), static_cast<double>(pitch),
                  static_cast<double>(roll));
        break;
    }
    case ATTTYPE_RGB:
    {
        RGBCOLOR c = CallGetter<ATTTYPE_RGB>(this, attribute, at);
        out.Print("%d %d %d", c.r, c.g, c.b);
        break;
    }
    case ATTTYPE_TEXTURE:
    {
        const TEXTUREDESC& t = CallGetter<ATTTYPE_TEXTURE>(this, attribute, at);
        // The name is written in quotes, as in "wall" 3, whereas GetShortStringAttribute leaves
        // the quotes off.
        out.Print("\"%s\" %d", t.m_name.S(), t.m_frame);
        break;
    }
    case ATTTYPE_SCRIPT:
        // Only the script's text is written, not the language it is in.
        out = CallGetter<ATTTYPE_SCRIPT>(this, attribute, at).m_text.S();
        break;
    default:
        break;
    }
}

// Looks the attribute up by name and writes it into a fixed text. An empty or unknown name clears
// out, but a bad index, a missing getter or a type without a case leaves it untouched, so a caller
// can't take old content for a fresh value.
void CMDBASE::GetShortStringAttribute(FIXEDSTRING<512, char>& out, const char* name, int index)
{
    if (!name || !*name)
    {
        out = "";
        return;
    }
    ATTINFO* attribute = LocateAttributePtr(name, CMDTYPE_NONEId);
    if (!attribute)
    {
        LOG::e("CMDBASE::GetShortStringAttribute> ERROR: Unable to locate attribute: %s", name);
        out = "";
        return;
    }
    if (!attribute->HoldsIndex(index))
    {
        LOG::e("CMDBASE::GetShortStringAttribute> trying to get value of variable %s at invalid range %d "
               "(size=%d)",
               name, index, static_cast<int>(attribute->m_count));
        return;
    }
    if (!attribute->m_getter)
        return;
    unsigned long at = static_cast<unsigned long>(index);
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
    // An enum is written as its number here, while GetPropStringValue writes its word.
    case ATTTYPE_ENUM:
        out.Print("%d", CallGetter<ATTTYPE_INT>(this, attribute, at));
        break;
    case ATTTYPE_BOOL:
        out.Print("%d", CallGetter<ATTTYPE_BOOL>(this, attribute, at) ? 1 : 0);
        break;
    case ATTTYPE_FLOAT:
        // Prints six decimals, so 0.5 gives "0.500000", against four in GetPropStringValue.
        out.Print("%f", static_cast<double>(CallGetter<ATTTYPE_FLOAT>(this, attribute, at)));
        break;
    case ATTTYPE_UNICODESTRING:
        // Writes straight into the buffer of out instead of assigning to it.
        WideToShortstring(CallGetter<ATTTYPE_UNICODESTRING>(this, attribute, at).S(), out.Buffer());
        break;
    case ATTTYPE_FIXEDUNICODESTRING:
        WideToShortstring(CallGetter<ATTTYPE_FIXEDUNICODESTRING>(this, attribute, at), out.Buffer());
        break;
    case ATTTYPE_STRING:
        out = CallGetter<ATTTYPE_STRING>(this, attribute, at).S();
        break;
    case ATTTYPE_FIXEDSTRING:
    {
        const char* text = CallGetter<ATTTYPE_FIXEDSTRING>(this, attribute, at);
        out = text ? text : "";
        break;
    }
    case ATTTYPE_V2:
    case ATTTYPE_V3:
    case ATTTYPE_V4:
    case ATTTYPE_ANG:
    case ATTTYPE_RGB:
    {
        GENSTRING<char> text;
        // These types share the format of GetPropStringValue. The index and the getter were tested
        // above, so the call gets past its own early returns and text is filled.
        GetPropStringValue(attribute, index, text);
        out = text.S();
        break;
    }
    case ATTTYPE_TEXTURE:
    {
        const TEXTUREDESC& t = CallGetter<ATTTYPE_TEXTURE>(this, attribute, at);
        out.Print("%s %d", t.m_name.S(), t.m_frame);
        break;
    }
    default:
        break;
    }
}

// Gives one number for an attribute: numbers are converted, a bool becomes 1 or 0 and a vector
// becomes its length. An error and an unsupported type both give 0, so the result alone doesn't
// tell them from a real 0.
float CMDBASE::GetAttributeAsFloat(const char* name, int index)
{
    if (!name || !*name)
        return 0.0f;
    ATTINFO* attribute = LocateAttributePtr(name, CMDTYPE_NONEId);
    if (!attribute)
    {
        LOG::e("CMDBASE::GetAttributeAsFloat> ERROR: Unable to locate attribute: %s", name);
        return 0.0f;
    }
    if (!attribute->HoldsIndex(index))
    {
        LOG::e(
            "CMDBASE::GetAttributeAsFloat> trying to get value of variable %s at invalid range %d (size=%d)",
            name, index, static_cast<int>(attribute->m_count));
        return 0.0f;
    }
    if (!attribute->m_getter)
        return 0.0f;
    unsigned long at = static_cast<unsigned long>(index);
    switch (attribute->m_type)
    {
    case ATTTYPE_INT:
    case ATTTYPE_ENUM:
        // Whole numbers above 16777216 may be rounded, as a float has 24 bits of precision:
        // 16777217 comes back as 16777216.
        return static_cast<float>(CallGetter<ATTTYPE_INT>(this, attribute, at));
    case ATTTYPE_BOOL:
        return CallGetter<ATTTYPE_BOOL>(this, attribute, at) ? 1.0f : 0.0f;
    case ATTTYPE_FLOAT:
        return CallGetter<ATTTYPE_FLOAT>(this, attribute, at);
    case ATTTYPE_V2:
    {
        const VECTOR2& v = CallGetter<ATTTYPE_V2>(this, attribute, at);
        // The length of the vector: 3 and 4 give 5. The sign and direction of the components are
        // lost.
        return std::sqrt(v.x * v.x + v.y * v.y);
    }
    case ATTTYPE_V3:
    {
        const VECTOR3& v = CallGetter<ATTTYPE_V3>(this, attribute, at);
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    case ATTTYPE_V4:
    {
        const VECTOR4& v = CallGetter<ATTTYPE_V4>(this, attribute, at);
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    }
    // Texts, angles, colours, textures and scripts have no number here and give 0 without a
    // message.
    default:
        return 0.0f;
    }
}
