// The scripting root object's commands that compare, combine and build values, convert them to text, read
// named strings and request attribute interpolations.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "command/CmdMgr.h"
#include "foundation/GameMath.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "foundation/PlatformUtil.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"
#include "media/SoundManager.h"
#include "render/Renderer.h"
#include "resources/ResourceMaster.h"
#include "scene/Camera.h"
#include "scripting/InterpolationManager.h"
#include "scripting/KernelCommands.h"
#include "text/UniStringsManager.h"

using namespace KERNELCOMMANDSUTIL;

namespace
{
// Size in characters, terminator included, of the stack buffers used for text conversion,
// formatting and concatenation, so they hold at most 511 characters of text. FormatValue also
// passes it to the printer as the limit of its output, so every buffer given to FormatValue must
// be at least this large.
constexpr int TEXT_BUFFER_SIZE = 512;

// How two values compare: whether equality and order are defined for the pair, and the outcome.
struct COMPARISON
{
    // The defaults describe a pair that cannot be compared. Both Defined flags must be checked
    // before the outcome is used, which is what IsEqual, IsLess and IsGreater do.
    bool m_equalDefined = false;
    bool m_equal = false;
    bool m_orderDefined = false;
    // Only the sign counts: negative when a comes before b, positive when it comes after. Text
    // comparisons store whatever magnitude the library returns, so testing for exactly -1 or 1
    // would fail.
    int m_order = 0;
};

// For numbers, where both equality and order make sense. A NaN operand fails all three tests,
// leaving equal false and order 0, so such a pair is neither equal, less nor greater.
template <typename T> COMPARISON Ordered(T a, T b)
{
    COMPARISON c;
    c.m_equalDefined = c.m_orderDefined = true;
    c.m_equal = a == b;
    c.m_order = a < b ? -1 : (a > b ? 1 : 0);
    return c;
}

// For types with no natural order, such as vectors, colours and flags. m_orderDefined stays false,
// so IsLess and IsGreater both answer false whatever the values are.
COMPARISON EqualOnly(bool equal)
{
    COMPARISON c;
    c.m_equalDefined = true;
    c.m_equal = equal;
    return c;
}

// Turns a strcmp-style difference into a comparison: 0 is equal, and the sign gives the order.
COMPARISON Texts(int difference)
{
    COMPARISON c;
    c.m_equalDefined = c.m_orderDefined = true;
    c.m_equal = difference == 0;
    c.m_order = difference;
    return c;
}

// A number of the types a real compares with, read as a real.
bool AsReal(const SRESULT& v, float& out)
{
    switch (v.GetType())
    {
    case SRESULT::FLOAT:
        out = v.m_float;
        return true;
    case SRESULT::INT:
        out = static_cast<float>(v.m_int);
        return true;
    case SRESULT::CHAR:
        out = static_cast<float>(v.m_char);
        return true;
    default:
        return false;
    }
}

// Reads a flag, or any number AsReal accepts with nonzero meaning true, so INT 5 gives true and
// FLOAT 0.0 gives false. Other types return false and leave out untouched.
bool AsFlag(const SRESULT& v, bool& out)
{
    float real = 0.0f;
    if (v.GetType() == SRESULT::BOOL)
        out = v.m_bool;
    else if (AsReal(v, real))
        out = real != 0.0f;
    else
        return false;
    return true;
}

// Two scripts match only when they use the same interpreter and their text is identical, case
// included. This is stricter than the comparison of plain strings, which ignores case.
template <class SCRIPT> bool SameScript(const SCRIPT& a, const SCRIPT& b)
{
    return a.m_interpreterType == b.m_interpreterType && std::strcmp(a.m_text.S(), b.m_text.S()) == 0;
}

// The comparison rules, chosen by the type of a.
COMPARISON Compare(const SRESULT& a, const SRESULT& b)
{
    // The rules are not symmetric, because the type of a picks the case. INT against CHAR is
    // defined, but CHAR against INT is not; BOOL true equals INT 5, but INT 5 against BOOL true is
    // undefined. Swapping the operands in a script can therefore change the answer.
    const SRESULTTYPE ta = a.GetType();
    const SRESULTTYPE tb = b.GetType();
    float ra = 0.0f;
    float rb = 0.0f;
    bool fa = false;
    bool fb = false;
    switch (ta)
    {
    case SRESULT::NOTSET:
        // Two unset values are equal; an unset value against any other type is undefined rather
        // than unequal.
        return tb == SRESULT::NOTSET ? EqualOnly(true) : COMPARISON();
    case SRESULT::CHAR:
        // The signed cast gives the same order on platforms where plain char is unsigned: byte
        // 0xE9 compares as -23, below 'A'.
        return tb == SRESULT::CHAR
                   ? Ordered<int>(static_cast<signed char>(a.m_char), static_cast<signed char>(b.m_char))
                   : COMPARISON();
    case SRESULT::INT:
        if (tb == SRESULT::INT)
            return Ordered(a.m_int, b.m_int);
        if (tb == SRESULT::CHAR)
            return Ordered<int>(a.m_int, static_cast<signed char>(b.m_char));
        // The integer is converted to single precision, which is exact only up to 16777216 in
        // magnitude. INT 16777217 therefore compares equal to FLOAT 16777216.0.
        return tb == SRESULT::FLOAT ? Ordered(static_cast<float>(a.m_int), b.m_float) : COMPARISON();
    case SRESULT::STRING:
        // Case is ignored, so "Door" equals "door". The wide text below follows the same rule, but
        // 8-bit and wide text are not comparable with each other.
        return tb == SRESULT::STRING ? Texts(stricmp(a.m_pString, b.m_pString)) : COMPARISON();
    case SRESULT::UNICODESTRING:
        return tb == SRESULT::UNICODESTRING ? Texts(wcsicmp(a.m_pUnicodeString, b.m_pUnicodeString))
                                            : COMPARISON();
    case SRESULT::FLOAT:
        // Accepts FLOAT, INT or CHAR on the right. A BOOL there is refused by AsReal, so the pair
        // is undefined.
        return AsReal(a, ra) && AsReal(b, rb) ? Ordered(ra, rb) : COMPARISON();
    case SRESULT::BOOL:
        return AsFlag(a, fa) && AsFlag(b, fb) ? EqualOnly(fa == fb) : COMPARISON();
    default:
        break;
    }
    // The types left over compare only with their own kind. This check must come before the second
    // switch, which reads the member selected by ta from both values.
    if (ta != tb)
        return COMPARISON();
    switch (ta)
    {
    case SRESULT::V4:
        // Components are compared exactly, with no tolerance, so vectors that went through
        // different calculations may differ in the last bit and count as unequal.
        return EqualOnly(a.m_pV4->x == b.m_pV4->x && a.m_pV4->y == b.m_pV4->y && a.m_pV4->z == b.m_pV4->z &&
                         a.m_pV4->w == b.m_pV4->w);
    case SRESULT::V3:
        return EqualOnly(a.m_pV3->x == b.m_pV3->x && a.m_pV3->y == b.m_pV3->y && a.m_pV3->z == b.m_pV3->z);
    case SRESULT::V2:
        return EqualOnly(a.m_pV2->x == b.m_pV2->x && a.m_pV2->y == b.m_pV2->y);
    case SRESULT::ANG:
        return EqualOnly(*a.m_pAng == *b.m_pAng);
    case SRESULT::RGB:
        return EqualOnly(a.m_pRGB->r == b.m_pRGB->r && a.m_pRGB->g == b.m_pRGB->g &&
                         a.m_pRGB->b == b.m_pRGB->b);
    case SRESULT::TEXTURE:
        return EqualOnly(*a.m_pTexture == *b.m_pTexture);
    case SRESULT::SCRIPT:
        return EqualOnly(SameScript(*a.m_pScript, *b.m_pScript));
    case SRESULT::SCRIPTEXPRESSION:
        return EqualOnly(SameScript(*a.m_pScriptExpression, *b.m_pScriptExpression));
    case SRESULT::SAFEID:
        return EqualOnly(*a.m_pId == *b.m_pId);
    default:
        return COMPARISON();
    }
}

COMPARISON CompareArguments(const CALLBACKARGUMENT& arguments)
{
    // Both operands are evaluated before either type is examined, in argument order, so any side
    // effects of the expressions happen left to right.
    const SRESULT a = EvaluateText(arguments, 1);
    const SRESULT b = EvaluateText(arguments, 2);
    return Compare(a, b);
}

bool IsEqual(const COMPARISON& c)
{
    // An undefined pair counts as not equal, which makes EvaluateNE true for it.
    return c.m_equalDefined && c.m_equal;
}

bool IsLess(const COMPARISON& c)
{
    return c.m_orderDefined && c.m_order < 0;
}

bool IsGreater(const COMPARISON& c)
{
    return c.m_orderDefined && c.m_order > 0;
}

enum ARITHMETIC
{
    ARITHMETIC_ADD,
    ARITHMETIC_SUB,
    ARITHMETIC_MULT,
    ARITHMETIC_DIV
};

SRESULT Real(float value)
{
    SRESULT result;
    result.SetValue(value);
    return result;
}

SRESULT Integer(int value)
{
    SRESULT result;
    result.SetData(SRESULT::INT, result.m_int, value);
    return result;
}

// Builds a wide text result. The length handed over includes the terminator, so L"abc" is passed
// as 4. The text must not be null, because wcslen reads it.
SRESULT Wide(const wchar_t* text)
{
    SRESULT result;
    result.SetData(SRESULT::UNICODESTRING, result.m_pUnicodeString, text,
                   static_cast<unsigned long>(std::wcslen(text) + 1));
    return result;
}

// Folds the arguments from left to right, with the type of the first one choosing the mode: a V3
// gives a V3 result, anything else goes through the scalar path. With first value 10.0,
// subtracting 3 and then 2 gives 8 - 3 = 5.0, returned as a FLOAT.
SRESULT Arithmetic(const CALLBACKARGUMENT& arguments, ARITHMETIC operation)
{
    const SRESULT first = EvaluateText(arguments, 1);
    const unsigned int count = arguments.GetCount();
    if (first.GetType() == SRESULT::V3)
    {
        VECTOR3 running = *first.m_pV3;
        for (unsigned int i = 2; i < count; ++i)
        {
            // Adding and subtracting take a vector from each further argument, while multiplying
            // and dividing take a single number that scales all three components.
            if (operation == ARITHMETIC_ADD || operation == ARITHMETIC_SUB)
            {
                VECTOR3 v(0.0f, 0.0f, 0.0f);
                CALLBACK_GET_ARGUMENT(arguments, v, i);
                // Subtraction is addition with the sign turned: (5,7,9) minus (4,5,6) becomes 5 +
                // -1*4, 7 + -1*5, 9 + -1*6, which is (1,2,3).
                const float sign = operation == ARITHMETIC_ADD ? 1.0f : -1.0f;
                running = VECTOR3(running.x + sign * v.x, running.y + sign * v.y, running.z + sign * v.z);
                continue;
            }
            float d = 0.0f;
            CALLBACK_GET_ARGUMENT(arguments, d, i);
            // Division is done as multiplication by the reciprocal, so dividing (2,4,6) by 2 uses
            // the factor 0.5 and gives (1,2,3).
            const float factor = operation == ARITHMETIC_MULT ? d : 1.0f / d;
            running = VECTOR3(running.x * factor, running.y * factor, running.z * factor);
        }
        SRESULT result;
        result.SetData(SRESULT::V3, result.m_pV3, &running);
        return result;
    }
    // Scalar division works only when the first value is a FLOAT. For any other non-vector type
    // the result is the integer 0 and the divisors are not read.
    if (operation == ARITHMETIC_DIV && first.GetType() != SRESULT::FLOAT)
        return Integer(0);
    float running = first.GetFloat(0.0f);
    for (unsigned int i = 2; i < count; ++i)
    {
        float d = 0.0f;
        CALLBACK_GET_ARGUMENT(arguments, d, i);
        switch (operation)
        {
        case ARITHMETIC_ADD:
            running += d;
            break;
        case ARITHMETIC_SUB:
            running -= d;
            break;
        case ARITHMETIC_MULT:
            running *= d;
            break;
        case ARITHMETIC_DIV:
            running /= d;
            break;
        }
    }
    return Real(running);
}

// Shared by the maximum and minimum commands. Everything is read as a float and the result is a
// FLOAT, so the largest of 3 and 7 comes back as 7.0. The comparison is strict, so on a tie the
// earlier argument is kept.
SRESULT Extreme(const CALLBACKARGUMENT& arguments, bool largest)
{
    float running = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, running, 1);
    for (unsigned int i = 2; i < arguments.GetCount(); ++i)
    {
        float v = 0.0f;
        CALLBACK_GET_ARGUMENT(arguments, v, i);
        if (largest ? v > running : v < running)
            running = v;
    }
    return Real(running);
}

// Component 0 to 3 (x, y, z, w) of a value; unset (logged) for a value without it.
SRESULT Component(const CALLBACKARGUMENT& arguments, int component)
{
    // Indexed by component, so the order must stay X, Y, Z, W to match the 0 to 3 passed by GetX
    // to GetW.
    static const char* const MESSAGES[] = {
        "GETX - evaluated expression has not X component", "GETY - evaluated expression has not Y component",
        "GETZ - evaluated expression has not Z component", "GETW - evaluated expression has not W component"};
    const SRESULT v = EvaluateText(arguments, 1);
    switch (v.GetType())
    {
    case SRESULT::V2:
        // Each case checks the component against the size of its type before indexing. One that is
        // too high breaks out to the log message: asking a V2 for Z (2) fails, while a V4 accepts
        // all four and needs no check.
        if (component < 2)
            return Real(component == 0 ? v.m_pV2->x : v.m_pV2->y);
        break;
    case SRESULT::V3:
        if (component < 3)
        {
            const float values[] = {v.m_pV3->x, v.m_pV3->y, v.m_pV3->z};
            return Real(values[component]);
        }
        break;
    case SRESULT::V4:
    {
        const float values[] = {v.m_pV4->x, v.m_pV4->y, v.m_pV4->z, v.m_pV4->w};
        return Real(values[component]);
    }
    case SRESULT::RGB:
        if (component < 3)
        {
            // Colour channels come back as INT, unlike the FLOAT components of the other types.
            const int values[] = {v.m_pRGB->r, v.m_pRGB->g, v.m_pRGB->b};
            return Integer(values[component]);
        }
        break;
    case SRESULT::ANG:
        if (component < 3)
        {
            // Angles are exposed as x = pitch, y = yaw, z = roll. CreateANG3 takes its arguments
            // as yaw, pitch, roll, so its first argument corresponds to GetY, not GetX.
            const float values[] = {v.m_pAng->GetPitch(), v.m_pAng->GetYaw(), v.m_pAng->GetRoll()};
            return Real(values[component]);
        }
        break;
    default:
        break;
    }
    LOG::e("%s", MESSAGES[component]);
    return SRESULT();
}

// The attribute text of an interpolation request: a name, or a name and an element index expression.
void AttributeAndIndex(const CALLBACKARGUMENT& arguments, unsigned int i, GENSTRING<char>& name, int& index)
{
    const char* text = RawText(arguments, i);
    PARSER words;
    index = 0;
    // Two or more words mean a name followed by an index, so "Scale 2" gives name "Scale" and
    // index 2. The index word is evaluated in the caller's context, so it can be an expression;
    // words after the second are ignored. One word, or text that does not parse, is taken whole as
    // the name with index 0.
    if (words.Parse(text, nullptr) && words.m_argc >= 2)
    {
        name = words.GetArgv(0);
        index = EvaluateExpression(words.GetArgv(1), arguments.GetContext(), arguments.GetInterpreterType())
                    .GetInt(0);
        return;
    }
    name = text;
}

// Reads a trailing argument that scripts may leave out, giving 0 when the list is too short.
int OptionalInteger(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    int value = 0;
    if (i < arguments.GetCount())
        CALLBACK_GET_ARGUMENT(arguments, value, i);
    return value;
}

// The binary digits of ToBinary, most significant first.
void BinaryDigits(const CALLBACKARGUMENT& arguments, char* out)
{
    int number = 0;
    CALLBACK_GET_ARGUMENT(arguments, number, 1);
    // Working on the unsigned pattern keeps the shifts well defined for negative numbers; -1
    // prints as 32 ones.
    const unsigned int bits = static_cast<unsigned int>(number);
    int digits = arguments.GetCount() > 2 ? OptionalInteger(arguments, 2) : 0;
    // Without a positive digit count, the width runs from the highest set bit: 5 is binary 101,
    // its top bit is 2, so 3 digits. The scan stops above bit 0, so 0 and 1 both keep the initial
    // width of 1.
    if (digits <= 0)
    {
        digits = 1;
        for (int bit = 31; bit > 0; --bit)
            if (bits & (1u << bit))
            {
                digits = bit + 1;
                break;
            }
    }
    // Caps the width at the size of the number. More digits would overrun the callers'
    // 33-character buffers and shift by 32 or more, which is undefined.
    if (digits > 32)
        digits = 32;
    // Position i reads bit digits-1-i. A requested width pads or cuts on the left: 5 in 8 digits
    // is 00000101, and in 2 digits it is 01.
    for (int i = 0; i < digits; ++i)
        out[i] = (bits >> (digits - 1 - i)) & 1u ? '1' : '0';
    out[digits] = 0;
}

// The conversion letters a value of the type may fill.
const char* ConversionsFor(SRESULTTYPE type)
{
    // A null result marks a type that cannot be formatted. ToFormattedUniString tests for it
    // before calling FormatTakesOne, which hands the list to strchr and so needs a real string.
    switch (type)
    {
    case SRESULT::CHAR:
        return "c";
    case SRESULT::INT:
    case SRESULT::BOOL:
        return "diouxX";
    case SRESULT::FLOAT:
        return "fFeEgGaA";
    case SRESULT::STRING:
        return "s";
    default:
        return nullptr;
    }
}

// True when the format holds exactly one conversion, plain (flags, width and precision as digits only) and
// of a letter the value's type may fill.
bool FormatTakesOne(const wchar_t* format, SRESULTTYPE type)
{
    // For a FLOAT, "%05.1f" passes, and so does "100%% %f", since a doubled percent prints a
    // literal sign and takes no value. "%f/%f" fails because the printer receives just one value.
    // "%*f" and "%lf" fail because neither the star nor a length prefix is in the allowed letters.
    const char* allowed = ConversionsFor(type);
    int conversions = 0;
    for (const wchar_t* p = format; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        while (*p && std::wcschr(L"-+ #0", *p))
            ++p;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        if (*p == L'.')
        {
            ++p;
            while (*p >= L'0' && *p <= L'9')
                ++p;
        }
        // The end of text is tested first because strchr also finds the terminator, which would
        // let a format ending in a lone % pass. The 0x7F limit stops a wide character from being
        // narrowed into an allowed letter.
        if (!*p || *p > 0x7F || !std::strchr(allowed, static_cast<char>(*p)))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Passes the value to the printer as the exact type its conversion expects. Variadic arguments are
// not checked or converted to match the format, so the format must already have passed
// FormatTakesOne for this value's type.
int FormatValue(wchar_t* out, const wchar_t* format, const SRESULT& value)
{
    switch (value.GetType())
    {
    case SRESULT::CHAR:
        return WideFormat(out, TEXT_BUFFER_SIZE, format, static_cast<int>(WidenChar(value.m_char)));
    case SRESULT::INT:
        return WideFormat(out, TEXT_BUFFER_SIZE, format, value.m_int);
    case SRESULT::BOOL:
        return WideFormat(out, TEXT_BUFFER_SIZE, format, value.m_bool ? 1 : 0);
    case SRESULT::FLOAT:
        return WideFormat(out, TEXT_BUFFER_SIZE, format, static_cast<double>(value.m_float));
    // Only STRING values arrive here, because ToFormattedUniString returns earlier for wide text
    // and for types without conversions.
    default:
    {
        // Wide formatting reads %s as wide text: the 8-bit text is widened unit by unit.
        wchar_t text[TEXT_BUFFER_SIZE];
        int length = 0;
        for (const char* p = value.m_pString; *p && length < TEXT_BUFFER_SIZE - 1; ++p)
            text[length++] = WidenChar(*p);
        text[length] = 0;
        return WideFormat(out, TEXT_BUFFER_SIZE, format, text);
    }
    }
}
} // namespace

// RandInt and RandFloat both scale by the 0 to 32767 range of this value, so a generator with
// another range would need their divisors changed too.
int KERNELCOMMANDSUTIL::NextRandom()
{
    return ConsoleRand();
}

// ---------------------------------------------------------------------------------------------------------------
// Comparison and logic

SRESULT KERNELCOMMANDS::EvaluateEQ(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(IsEqual(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateNE(const CALLBACKARGUMENT& arguments)
{
    // True also for pairs that cannot be compared, such as a string and a number.
    return BoolResult(!IsEqual(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateLT(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(IsLess(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateLE(const CALLBACKARGUMENT& arguments)
{
    // Defined as "not greater", so it is also true for a pair without an order: two different
    // vectors, or a string against a number. EvaluateGE does the same with "not less", so both can
    // be true for values that are not equal.
    return BoolResult(!IsGreater(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateGT(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(IsGreater(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateGE(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(!IsLess(CompareArguments(arguments)));
}

SRESULT KERNELCOMMANDS::EvaluateNOT(const CALLBACKARGUMENT& arguments)
{
    bool flag = false;
    CALLBACK_GET_ARGUMENT(arguments, flag, 1);
    return BoolResult(!flag);
}

SRESULT KERNELCOMMANDS::EvaluateAND(const CALLBACKARGUMENT& arguments)
{
    // Stops at the first false argument and leaves the later ones unread, so a script can put a
    // guard first. With no arguments the result is true.
    for (unsigned int i = 1; i < arguments.GetCount(); ++i)
    {
        bool flag = false;
        CALLBACK_GET_ARGUMENT(arguments, flag, i);
        if (!flag)
            return BoolResult(false);
    }
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::EvaluateOR(const CALLBACKARGUMENT& arguments)
{
    // Stops at the first true argument and leaves the rest unread. With no arguments the result is
    // false.
    for (unsigned int i = 1; i < arguments.GetCount(); ++i)
    {
        bool flag = false;
        CALLBACK_GET_ARGUMENT(arguments, flag, i);
        if (flag)
            return BoolResult(true);
    }
    return BoolResult(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Arithmetic and random numbers

SRESULT KERNELCOMMANDS::EvaluateADD(const CALLBACKARGUMENT& arguments)
{
    return Arithmetic(arguments, ARITHMETIC_ADD);
}

SRESULT KERNELCOMMANDS::EvaluateSUB(const CALLBACKARGUMENT& arguments)
{
    return Arithmetic(arguments, ARITHMETIC_SUB);
}

SRESULT KERNELCOMMANDS::EvaluateMULT(const CALLBACKARGUMENT& arguments)
{
    return Arithmetic(arguments, ARITHMETIC_MULT);
}

SRESULT KERNELCOMMANDS::EvaluateDIV(const CALLBACKARGUMENT& arguments)
{
    return Arithmetic(arguments, ARITHMETIC_DIV);
}

SRESULT KERNELCOMMANDS::EvaluateMAX(const CALLBACKARGUMENT& arguments)
{
    return Extreme(arguments, true);
}

SRESULT KERNELCOMMANDS::EvaluateMIN(const CALLBACKARGUMENT& arguments)
{
    return Extreme(arguments, false);
}

SRESULT KERNELCOMMANDS::RandInt(const CALLBACKARGUMENT& arguments)
{
    int low = 0;
    int high = 0;
    CALLBACK_GET_ARGUMENT(arguments, low, 1);
    CALLBACK_GET_ARGUMENT(arguments, high, 2);
    // Equal or reversed bounds give the lower argument as it stands, without drawing a random
    // number.
    if (low >= high)
        return Integer(low);
    // In single precision, as the console did; the sum is taken wide so that no range overflows.
    const float span = (static_cast<float>(high) - static_cast<float>(low) + 1.0f) *
                       (static_cast<float>(NextRandom()) / 32768.0f);
    // Dividing by 32768 keeps the fraction below 1, and the cast drops the decimals. For 1 to 6
    // with a draw of 16384 the span is 6 * 0.5 = 3, giving 4; a draw of 32767 gives 5.9998, cut to
    // 5, giving 6.
    const long long value = static_cast<long long>(low) + static_cast<long long>(span);
    // Large bounds are rounded when turned into floats, which can widen the range. For 16777217 to
    // 16777219 the span is computed from 5 values instead of 3, and a high draw would reach
    // 16777221 without this clamp.
    return Integer(value > high ? high : static_cast<int>(value));
}

SRESULT KERNELCOMMANDS::RandFloat(const CALLBACKARGUMENT& arguments)
{
    float low = 0.0f;
    float high = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, low, 1);
    CALLBACK_GET_ARGUMENT(arguments, high, 2);
    if (low >= high)
        return Real(low);
    // Dividing by 32767 lets the fraction reach exactly 1, so the upper bound can be returned,
    // unlike the divisor in RandInt that keeps it below 1.
    return Real(low + (high - low) * (static_cast<float>(NextRandom()) / 32767.0f));
}

// ---------------------------------------------------------------------------------------------------------------
// Values

SRESULT KERNELCOMMANDS::StrLen(const CALLBACKARGUMENT& arguments)
{
    // Only text has a length here. A number is not turned into text first, so the integer 1234
    // gives 0.
    const SRESULT v = EvaluateText(arguments, 1);
    switch (v.GetType())
    {
    case SRESULT::CHAR:
        return Integer(1);
    case SRESULT::STRING:
        return Integer(static_cast<int>(std::strlen(v.m_pString)));
    case SRESULT::UNICODESTRING:
        return Integer(static_cast<int>(std::wcslen(v.m_pUnicodeString)));
    default:
        return Integer(0);
    }
}

SRESULT KERNELCOMMANDS::Exist(const CALLBACKARGUMENT& arguments)
{
    // The argument is used as a literal object path, not evaluated as an expression, and resolved
    // from the caller's context.
    return BoolResult(FindObject(RawText(arguments, 1), arguments.GetContext()) != nullptr);
}

SRESULT KERNELCOMMANDS::GetX(const CALLBACKARGUMENT& arguments)
{
    return Component(arguments, 0);
}

SRESULT KERNELCOMMANDS::GetY(const CALLBACKARGUMENT& arguments)
{
    return Component(arguments, 1);
}

SRESULT KERNELCOMMANDS::GetZ(const CALLBACKARGUMENT& arguments)
{
    return Component(arguments, 2);
}

SRESULT KERNELCOMMANDS::GetW(const CALLBACKARGUMENT& arguments)
{
    return Component(arguments, 3);
}

SRESULT KERNELCOMMANDS::CreateV2(const CALLBACKARGUMENT& arguments)
{
    VECTOR2 v(0.0f, 0.0f);
    CALLBACK_GET_ARGUMENT(arguments, v.x, 1);
    CALLBACK_GET_ARGUMENT(arguments, v.y, 2);
    SRESULT result;
    result.SetData(SRESULT::V2, result.m_pV2, &v);
    return result;
}

SRESULT KERNELCOMMANDS::CreateV3(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 v(0.0f, 0.0f, 0.0f);
    CALLBACK_GET_ARGUMENT(arguments, v.x, 1);
    CALLBACK_GET_ARGUMENT(arguments, v.y, 2);
    CALLBACK_GET_ARGUMENT(arguments, v.z, 3);
    SRESULT result;
    result.SetData(SRESULT::V3, result.m_pV3, &v);
    return result;
}

SRESULT KERNELCOMMANDS::CreateV4(const CALLBACKARGUMENT& arguments)
{
    VECTOR4 v(0.0f, 0.0f, 0.0f, 0.0f);
    CALLBACK_GET_ARGUMENT(arguments, v.x, 1);
    CALLBACK_GET_ARGUMENT(arguments, v.y, 2);
    CALLBACK_GET_ARGUMENT(arguments, v.z, 3);
    CALLBACK_GET_ARGUMENT(arguments, v.w, 4);
    SRESULT result;
    result.SetData(SRESULT::V4, result.m_pV4, &v);
    return result;
}

SRESULT KERNELCOMMANDS::CreateANG3(const CALLBACKARGUMENT& arguments)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, yaw, 1);
    CALLBACK_GET_ARGUMENT(arguments, pitch, 2);
    CALLBACK_GET_ARGUMENT(arguments, roll, 3);
    const QUATERNION angle(yaw, pitch, roll);
    SRESULT result;
    result.SetData(SRESULT::ANG, result.m_pAng, &angle);
    return result;
}

SRESULT KERNELCOMMANDS::CreateRGB(const CALLBACKARGUMENT& arguments)
{
    int components[3] = {0, 0, 0};
    for (unsigned int i = 0; i < 3; ++i)
        CALLBACK_GET_ARGUMENT(arguments, components[i], i + 1);
    // Keeps the low eight bits of each channel, so values wrap instead of being clamped: 300
    // becomes 44, 256 becomes 0 and -1 becomes 255.
    const RGBCOLOR colour(static_cast<uint8_t>(components[0] & 0xFF),
                          static_cast<uint8_t>(components[1] & 0xFF),
                          static_cast<uint8_t>(components[2] & 0xFF));
    SRESULT result;
    result.SetData(SRESULT::RGB, result.m_pRGB, &colour);
    return result;
}

SRESULT KERNELCOMMANDS::CreateTextureDesc(const CALLBACKARGUMENT& arguments)
{
    TEXTUREDESC texture;
    // The texture name is taken as raw text, so it is not evaluated; the frame is read as an
    // ordinary argument.
    texture.m_name = RawText(arguments, 1);
    CALLBACK_GET_ARGUMENT(arguments, texture.m_frame, 2);
    SRESULT result;
    result.SetData(SRESULT::TEXTURE, result.m_pTexture, &texture);
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Interpolation requests

SRESULT KERNELCOMMANDS::CreateInterpolation(const CALLBACKARGUMENT& arguments)
{
    GENSTRING<char> attribute;
    int index = 0;
    // Argument 1 is the object path, 2 the attribute with an optional index, 3 is forwarded as raw
    // text and 4 is an optional mode. The object is passed on as a path here, while
    // CreateInterpolation2 resolves it first.
    AttributeAndIndex(arguments, 2, attribute, index);
    const int mode = OptionalInteger(arguments, 4);
    if (g_cmdMgr && g_cmdMgr->m_interpolationManager)
        g_cmdMgr->m_interpolationManager->Queue(RawText(arguments, 1), attribute.S(), RawText(arguments, 3),
                                                arguments.GetContext(), mode, index);
    // The answer is true even when no manager exists and nothing was queued, so a script cannot
    // use it to tell whether the interpolation started.
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::CreateInterpolation2(const CALLBACKARGUMENT& arguments)
{
    GENSTRING<char> attribute;
    int index = 0;
    AttributeAndIndex(arguments, 2, attribute, index);
    const SRESULT start = arguments.GetValueAt(3);
    const SRESULT end = arguments.GetValueAt(4);
    float seconds = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, seconds, 5);
    const int mode = OptionalInteger(arguments, 6);
    CMDBASE* object = FindObject(RawText(arguments, 1), arguments.GetContext());
    // An object path that does not resolve drops the request without a log message, and the
    // command still answers true.
    if (object && g_cmdMgr && g_cmdMgr->m_interpolationManager)
        g_cmdMgr->m_interpolationManager->Queue(object, attribute.S(), &start, &end, seconds,
                                                arguments.GetContext(), mode, index);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::RemoveInterpolation(const CALLBACKARGUMENT& arguments)
{
    // The attribute text is passed whole, without the name and index split that the create
    // commands perform.
    if (g_cmdMgr && g_cmdMgr->m_interpolationManager)
        g_cmdMgr->m_interpolationManager->RemoveInterpolationsFor(
            RawText(arguments, 1), RawText(arguments, 2), arguments.GetContext());
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Text

SRESULT KERNELCOMMANDS::ToString(const CALLBACKARGUMENT& arguments)
{
    const SRESULT& v = arguments.GetValueAt(1);
    // Text that is already a STRING is returned directly, so it does not go through the
    // 512-character buffer used for the other types.
    if (v.GetType() == SRESULT::STRING)
        return v;
    char text[TEXT_BUFFER_SIZE];
    text[0] = 0;
    v.ToString(text, TEXT_BUFFER_SIZE);
    SRESULT result;
    result.SetValue(text);
    return result;
}

SRESULT KERNELCOMMANDS::ToUniString(const CALLBACKARGUMENT& arguments)
{
    const SRESULT& v = arguments.GetValueAt(1);
    if (v.GetType() == SRESULT::UNICODESTRING)
        return v;
    wchar_t text[TEXT_BUFFER_SIZE];
    text[0] = 0;
    v.ToUnicode(text, TEXT_BUFFER_SIZE);
    return Wide(text);
}

SRESULT KERNELCOMMANDS::ToFormattedUniString(const CALLBACKARGUMENT& arguments)
{
    const SRESULT& v = arguments.GetValueAt(2);
    // Text that is already wide is returned as it is, and the format argument is not looked at.
    if (v.GetType() == SRESULT::UNICODESTRING)
        return v;
    if (!ConversionsFor(v.GetType()))
    {
        // The modulo keeps the index inside the type name table even for an unexpected type code.
        // The later message needs no such step, because ConversionsFor has by then accepted the
        // type.
        LOG::e("Cannot use ToFormattedUniString with a %s",
               SRESULTTYPENAME[v.GetType() % SRESULT::TYPE_COUNT]);
        return Wide(L"");
    }
    wchar_t format[TEXT_BUFFER_SIZE];
    format[0] = 0;
    arguments.GetValueAt(1).ToUnicode(format, TEXT_BUFFER_SIZE);
    // Script text is the format: only one plain conversion that fits the value is let through to the printer.
    if (!FormatTakesOne(format, v.GetType()))
    {
        LOG::e("ToFormattedUniString> format does not take exactly one %s value, text left unformatted",
               SRESULTTYPENAME[v.GetType()]);
        // Returns the format itself, so the screen shows the raw text with its percent signs and
        // the mistake is easy to spot.
        return Wide(format);
    }
    wchar_t text[TEXT_BUFFER_SIZE];
    text[0] = 0;
    FormatValue(text, format, v);
    return Wide(text);
}

SRESULT KERNELCOMMANDS::ToBinary(const CALLBACKARGUMENT& arguments)
{
    // Room for the 32 digits BinaryDigits can write at most, plus the terminator.
    char digits[33];
    BinaryDigits(arguments, digits);
    SRESULT result;
    result.SetValue(digits);
    return result;
}

SRESULT KERNELCOMMANDS::ToUniBinary(const CALLBACKARGUMENT& arguments)
{
    char digits[33];
    BinaryDigits(arguments, digits);
    wchar_t wide[33];
    size_t i = 0;
    for (; digits[i]; ++i)
        wide[i] = WidenChar(digits[i]);
    wide[i] = 0;
    return Wide(wide);
}

SRESULT KERNELCOMMANDS::GetUnistring(const CALLBACKARGUMENT& arguments)
{
    const wchar_t* text =
        g_UNISTRINGSManager ? g_UNISTRINGSManager->GetText(RawText(arguments, 1), L"") : L"";
    // A missing string manager and a null lookup both end as empty text, which protects the wcslen
    // call in Wide.
    return Wide(text ? text : L"");
}

SRESULT KERNELCOMMANDS::UniStringCat(const CALLBACKARGUMENT& arguments)
{
    const wchar_t* first = L"";
    const wchar_t* second = L"";
    CALLBACK_GET_ARGUMENT(arguments, first, 1);
    CALLBACK_GET_ARGUMENT(arguments, second, 2);
    wchar_t text[TEXT_BUFFER_SIZE];
    size_t length = 0;
    // Both parts go into one buffer with a shared length, so the joined text is cut at 511
    // characters: 500 followed by 20 keeps just the first 11 of the second part.
    for (const wchar_t* part : {first, second})
        for (const wchar_t* p = part; p && *p && length < TEXT_BUFFER_SIZE - 1; ++p)
            text[length++] = *p;
    text[length] = 0;
    return Wide(text);
}

SRESULT KERNELCOMMANDS::PlaySound(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    // The master lookup tells an unknown sound name apart from a failure to obtain an instance,
    // and each case logs its own message and answers false. It also supplies the Loop attribute
    // checked before the instance is requested.
    RESOURCEMASTER* master = g_SOUNDManager ? g_SOUNDManager->GetMaster(name) : nullptr;
    if (!master)
    {
        LOG::e("%s> sound %s not found", "PlaySound", name);
        return BoolResult(false);
    }
    if (NumberAttribute(master, "Loop", 0) != 0)
        LOG::w("using PlaySound with non-looping may lead to the sound looping for ever");
    RESOURCE* copy = g_SOUNDManager->GetResource(name);
    if (!copy)
    {
        LOG::e("%s> could not get an instance of sound %s", "PlaySound", name);
        return BoolResult(false);
    }
    copy->Activate(true);
    return BoolResult(true);
}

SRESULT KERNELCOMMANDS::OrthoProject(const CALLBACKARGUMENT& arguments)
{
    bool orthogonal = false;
    CALLBACK_GET_ARGUMENT(arguments, orthogonal, 1);
    // Without a main camera the request is dropped rather than remembered, and the command still
    // answers true.
    if (RENDERER::m_mainCamera)
        RENDERER::m_mainCamera->SetCameraType(orthogonal ? CAMERATYPE_ORTHOGONAL : CAMERATYPE_PERSPECTIVE);
    return BoolResult(true);
}
