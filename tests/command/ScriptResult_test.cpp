// Script values: conversions, mismatch messages, text forms and the sharing and reuse of payload blocks.
#include "command/ScriptResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "platform/LogRecorder.h"
#include "materials/TextureDesc.h"
#include "scripting/RecordingInterpreter.h"
#include "scripting/ScriptInterpreter.h"

namespace
{
class ScriptResultTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};

    static std::string Message(const char* format, const char* typeName)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, typeName);
        return text;
    }
};

SRESULT MakeChar(char c)
{
    SRESULT r;
    r.SetData(SRESULT::CHAR, r.m_char, c);
    return r;
}
SRESULT MakeInt(int i)
{
    SRESULT r;
    r.SetData(SRESULT::INT, r.m_int, i);
    return r;
}
SRESULT MakeFloat(float f)
{
    SRESULT r;
    r.SetValue(f);
    return r;
}
SRESULT MakeBool(bool b)
{
    SRESULT r;
    r.SetValue(b);
    return r;
}
SRESULT MakeString(const char* text)
{
    SRESULT r;
    r.SetValue(text);
    return r;
}
SRESULT MakeWide(const wchar_t* text)
{
    SRESULT r;
    r.SetData(SRESULT::UNICODESTRING, r.m_pUnicodeString, text, std::wcslen(text) + 1);
    return r;
}
SRESULT MakeV2(float x, float y)
{
    const VECTOR2 v(x, y);
    SRESULT r;
    r.SetData(SRESULT::V2, r.m_pV2, &v);
    return r;
}
SRESULT MakeV3(float x, float y, float z)
{
    const VECTOR3 v(x, y, z);
    SRESULT r;
    r.SetData(SRESULT::V3, r.m_pV3, &v);
    return r;
}
SRESULT MakeV4(float x, float y, float z, float w)
{
    const VECTOR4 v(x, y, z, w);
    SRESULT r;
    r.SetData(SRESULT::V4, r.m_pV4, &v);
    return r;
}
SRESULT MakeAng(const QUATERNION& q)
{
    SRESULT r;
    r.SetData(SRESULT::ANG, r.m_pAng, &q);
    return r;
}
SRESULT MakeRGB(uint8_t red, uint8_t green, uint8_t blue)
{
    const RGBCOLOR c(red, green, blue);
    SRESULT r;
    r.SetData(SRESULT::RGB, r.m_pRGB, &c);
    return r;
}
SRESULT MakeTexture(const char* name, int frame)
{
    TEXTUREDESC t;
    t.m_name = name;
    t.m_frame = frame;
    SRESULT r;
    r.SetData(SRESULT::TEXTURE, r.m_pTexture, &t);
    return r;
}
SRESULT MakeScript(const char* text, unsigned int interpreterType = 0)
{
    const SCRIPTBASE<> s(text, interpreterType);
    SRESULT r;
    r.SetData(SRESULT::SCRIPT, r.m_pScript, &s);
    return r;
}
SRESULT MakeExpression(const char* text, unsigned int interpreterType = 0)
{
    const SCRIPTBASE<1> s(text, interpreterType);
    SRESULT r;
    r.SetData(SRESULT::SCRIPTEXPRESSION, r.m_pScriptExpression, &s);
    return r;
}
SRESULT MakeId(int serial, short index)
{
    return SRESULT(SAFEID(serial, index, SAFEIDTYPE_ACTOR));
}

// One value of every type, indexed by type.
std::vector<SRESULT> OneOfEachType()
{
    return {SRESULT(),
            MakeChar('c'),
            MakeInt(7),
            MakeString("text"),
            MakeWide(L"wide"),
            MakeFloat(1.5f),
            MakeBool(true),
            MakeV4(1, 2, 3, 4),
            MakeV3(1, 2, 3),
            MakeV2(1, 2),
            MakeAng(QUATERNION(10.0f, 20.0f, 30.0f)),
            MakeRGB(1, 2, 3),
            MakeTexture("tex", 1),
            MakeScript("a"),
            MakeExpression("b"),
            MakeId(1, 2)};
}

std::string Text(const SRESULT& value)
{
    char buffer[512];
    value.ToString(buffer, sizeof buffer);
    return buffer;
}
} // namespace

TEST_F(ScriptResultTest, ValuesOfEveryTypeCarryTheirTag)
{
    const std::vector<SRESULT> values = OneOfEachType();
    ASSERT_EQ(values.size(), SRESULT::TYPE_COUNT);
    for (unsigned int type = 0; type < SRESULT::TYPE_COUNT; ++type)
        EXPECT_EQ(values[type].m_type, type) << SRESULTTYPENAME[type];
}

TEST_F(ScriptResultTest, GetIntConvertsAndSaturates)
{
    struct Case
    {
        SRESULT value;
        int expected;
    };
    const Case cases[] = {
        {MakeInt(-7), -7},
        {MakeFloat(2.9f), 2},
        {MakeFloat(-2.9f), -2},
        {MakeFloat(3.0e9f), INT_MAX},
        {MakeFloat(-3.0e9f), INT_MIN},
        {MakeFloat(2147483648.0f), INT_MAX},
        {MakeFloat(-2147483648.0f), INT_MIN},
        {MakeFloat(INFINITY), INT_MAX},
        {MakeFloat(-INFINITY), INT_MIN},
        {MakeFloat(NAN), INT_MIN},
        {MakeBool(true), 1},
        {MakeBool(false), 0},
        {MakeString("12abc"), 12},
        {MakeString("abc"), 0},
        {MakeString("99999999999"), INT_MAX},
        {MakeString("-99999999999"), INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.GetInt(55), c.expected) << Text(c.value);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ScriptResultTest, GetFloatAndGetBoolConvert)
{
    EXPECT_EQ(MakeInt(-3).GetFloat(9.0f), -3.0f);
    EXPECT_EQ(MakeString("1.5e2").GetFloat(9.0f), 150.0f);
    EXPECT_EQ(MakeBool(true).GetFloat(9.0f), 1.0f);
    EXPECT_EQ(MakeFloat(0.25f).GetFloat(9.0f), 0.25f);

    struct Case
    {
        SRESULT value;
        bool expected;
    };
    const Case cases[] = {
        {MakeChar(0), false},    {MakeChar('a'), true},  {MakeString("0"), false}, {MakeString("abc"), false},
        {MakeString("2"), true}, {MakeFloat(NAN), true}, {MakeFloat(0.0f), false}, {MakeFloat(-0.0f), false},
        {MakeInt(0), false},     {MakeInt(-1), true},    {MakeBool(false), false}, {MakeBool(true), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.GetBool(!c.expected), c.expected)
            << SRESULTTYPENAME[c.value.m_type] << " " << Text(c.value);
    EXPECT_TRUE(m_log.Lines().empty());
}

// Every getter, on every type it does not accept, logs its message with the type's name and returns the
// default.
TEST_F(ScriptResultTest, GettersRefuseOtherTypesWithTheirMessage)
{
    const VECTOR2 v2(9, 9);
    const VECTOR3 v3(9, 9, 9);
    const VECTOR4 v4(9, 9, 9, 9);
    const QUATERNION ang(1, 2, 3, 4);
    const TEXTUREDESC texture;
    const SCRIPTBASE<> script;
    const SCRIPTBASE<1> expression;
    const SAFEID id(5, 5, SAFEIDTYPE_ACTOR);
    const char* const text = "default";
    const wchar_t* const wide = L"default";

    struct Getter
    {
        const char* format;
        std::vector<unsigned int> accepted;
        // True when the getter returned its default.
        std::function<bool(const SRESULT&)> returnsDefault;
    };
    const Getter getters[] = {
        {"SRESULT::GetChar> Error - Wrong value type (%s)",
         {SRESULT::CHAR},
         [](const SRESULT& r) { return r.GetChar('#') == '#'; }},
        {"SRESULT::GetInt> Error - Wrong value type (%s)",
         {SRESULT::INT, SRESULT::FLOAT, SRESULT::BOOL, SRESULT::STRING},
         [](const SRESULT& r) { return r.GetInt(-99) == -99; }},
        {"SRESULT::GetFloat> Error - Wrong value type (%s)",
         {SRESULT::INT, SRESULT::FLOAT, SRESULT::BOOL, SRESULT::STRING},
         [](const SRESULT& r) { return r.GetFloat(-99.0f) == -99.0f; }},
        {"SRESULT::GetString> Error - Wrong value type (%s)",
         {SRESULT::STRING},
         [&](const SRESULT& r) { return r.GetString(text) == text; }},
        {"SRESULT::GetUnicodeString> Error - Wrong value type (%s)",
         {SRESULT::UNICODESTRING},
         [&](const SRESULT& r) { return r.GetUnicodeString(wide) == wide; }},
        {"SRESULT::GetBool> Error - Wrong value type (%s)",
         {SRESULT::BOOL, SRESULT::FLOAT, SRESULT::INT, SRESULT::CHAR, SRESULT::STRING},
         [](const SRESULT& r) { return r.GetBool(false) == false && r.GetBool(true) == true; }},
        {"SRESULT::GetV3> Error - Wrong value type (%s)",
         {SRESULT::V3},
         [&](const SRESULT& r) { return &r.GetV3(v3) == &v3; }},
        {"SRESULT::GetV4> Error - Wrong value type (%s)",
         {SRESULT::V4},
         [&](const SRESULT& r) { return &r.GetV4(v4) == &v4; }},
        {"SRESULT::GetV2> Error - Wrong value type (%s)",
         {SRESULT::V2},
         [&](const SRESULT& r) { return &r.GetV2(v2) == &v2; }},
        {"SRESULT::GetANG> Error - Wrong value type (%s)",
         {SRESULT::ANG},
         [&](const SRESULT& r) { return &r.GetAng(ang) == &ang; }},
        {"SRESULT::GetRGB> Error - Wrong value type (%s)",
         {SRESULT::RGB},
         [](const SRESULT& r)
         {
             const RGBCOLOR c = r.GetRGB(RGBCOLOR(7, 8, 9));
             return c.r == 7 && c.g == 8 && c.b == 9;
         }},
        {"SRESULT::GetTexture> Error - Wrong value type (%s)",
         {SRESULT::TEXTURE},
         [&](const SRESULT& r) { return &r.GetTexture(texture) == &texture; }},
        {"SRESULT::GetScript> Error - Wrong value type (%s)",
         {SRESULT::SCRIPT},
         [&](const SRESULT& r) { return &r.GetScript(script) == &script; }},
        {"SRESULT::GetScriptExpression> Error - Wrong value type (%s)",
         {SRESULT::SCRIPTEXPRESSION},
         [&](const SRESULT& r) { return &r.GetScriptExpression(expression) == &expression; }},
        {"SRESULT::GetId> Error - Wrong value type (%s)",
         {SRESULT::SAFEID},
         [&](const SRESULT& r) { return &r.GetId(id) == &id; }},
    };

    const std::vector<SRESULT> values = OneOfEachType();
    for (const Getter& getter : getters)
    {
        for (unsigned int type = 0; type < SRESULT::TYPE_COUNT; ++type)
        {
            const bool accepted =
                std::find(getter.accepted.begin(), getter.accepted.end(), type) != getter.accepted.end();
            m_log.Clear();
            const bool gaveDefault = getter.returnsDefault(values[type]);
            if (accepted)
            {
                EXPECT_TRUE(m_log.Lines().empty()) << getter.format << " on " << SRESULTTYPENAME[type];
                continue;
            }
            EXPECT_TRUE(gaveDefault) << getter.format << " on " << SRESULTTYPENAME[type];
            ASSERT_FALSE(m_log.Lines().empty()) << getter.format << " on " << SRESULTTYPENAME[type];
            EXPECT_EQ(m_log.Lines()[0], Message(getter.format, SRESULTTYPENAME[type]));
        }
    }
}

TEST_F(ScriptResultTest, BlockGettersReturnThePayloadItself)
{
    const SRESULT v3 = MakeV3(1, 2, 3);
    EXPECT_EQ(&v3.GetV3(VECTOR3::ZERO), v3.m_pV3);
    EXPECT_EQ(v3.GetV3(VECTOR3::ZERO).z, 3.0f);
    const SRESULT text = MakeString("abc");
    EXPECT_STREQ(text.GetString(nullptr), "abc");
    EXPECT_EQ(text.GetString(nullptr), text.m_pString);
    const SRESULT id = MakeId(1234, 5);
    EXPECT_EQ(id.GetId(SAFEID::NOTVALID), SAFEID(1234, 5, SAFEIDTYPE_ACTOR));
    const SRESULT rgb = MakeRGB(255, 0, 16);
    EXPECT_EQ(rgb.GetRGB(RGBCOLOR(0, 0, 0)).b, 16);
    EXPECT_EQ(MakeChar('x').GetChar(0), 'x');
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ScriptResultTest, UnsetValuesGiveDefaultsAndEmptyText)
{
    const SRESULT fresh;
    for (const SRESULT* value : {&SRESULT::EMPTY, &fresh})
    {
        EXPECT_EQ(value->m_type, SRESULT::NOTSET);
        m_log.Clear();
        EXPECT_EQ(value->GetInt(3), 3);
        EXPECT_EQ(value->GetBool(true), true);
        ASSERT_EQ(m_log.Lines().size(), 2u);
        EXPECT_EQ(m_log.Lines()[0], "SRESULT::GetInt> Error - Wrong value type (NOTSET)");
        char buffer[4] = "xyz";
        EXPECT_EQ(value->ToString(buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
        wchar_t wide[4] = L"xyz";
        EXPECT_EQ(value->ToUnicode(wide, 4), 0);
        EXPECT_EQ(wide[0], L'\0');
        EXPECT_EQ(value->ToString(buffer, 0), -1);
    }
}

TEST_F(ScriptResultTest, ToStringFormsOfEveryType)
{
    // Scripts are named by the interpreters the command manager holds.
    RECORDINGCMDMGR manager;
    const QUATERNION orientation(40.0f, 25.0f, 10.0f);
    char angles[128];
    std::snprintf(angles, sizeof angles, "%f %f %f", orientation.GetYaw(), orientation.GetPitch(),
                  orientation.GetRoll());

    struct Case
    {
        SRESULT value;
        std::string expected;
    };
    const Case cases[] = {
        {MakeChar('q'), "q"},
        {MakeInt(-42), "-42"},
        {MakeString("some text"), "some text"},
        {MakeWide(L"wide"), "wide"},
        {MakeFloat(1.5f), "1.500000"},
        {MakeBool(true), "true"},
        {MakeBool(false), "false"},
        {MakeV4(1, 2, 3, 4), "1.000000 2.000000 3.000000 4.000000"},
        {MakeV3(1, -2, 3), "1.000000 -2.000000 3.000000"},
        {MakeV2(1, 2), "1.000000 2.000000"},
        {MakeAng(orientation), angles},
        {MakeRGB(255, 0, 16), "255 0 16"},
        {MakeTexture("", 3), " 3"},
        {MakeTexture("stone", 12), "stone 12"},
        {MakeScript("print(1)", 1), "lua print(1)"},
        {MakeExpression("Add 1 2", 0), "kvn Add 1 2"},
        {MakeScript("x", 3), " x"},
        {MakeId(1234, 5), "5 1234"},
        {SRESULT(SAFEID::NOTVALID), "-1 -1"},
        {SRESULT(), ""},
    };
    for (const Case& c : cases)
    {
        char buffer[256];
        const int length = c.value.ToString(buffer, sizeof buffer);
        EXPECT_EQ(buffer, c.expected) << SRESULTTYPENAME[c.value.m_type];
        EXPECT_EQ(length, static_cast<int>(c.expected.size()));

        wchar_t wide[256];
        EXPECT_EQ(c.value.ToUnicode(wide, 256), static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::wstring(wide), std::wstring(c.expected.begin(), c.expected.end()))
            << SRESULTTYPENAME[c.value.m_type];
    }
    // The angles are printed yaw first, and a rotation about one axis shows in its own column only.
    char yawOnly[128];
    MakeAng(QUATERNION(30.0f, 0.0f, 0.0f)).ToString(yawOnly, sizeof yawOnly);
    float yaw = 0, pitch = 1, roll = 1;
    ASSERT_EQ(std::sscanf(yawOnly, "%f %f %f", &yaw, &pitch, &roll), 3);
    EXPECT_NEAR(yaw, 30.0f, 1e-3f);
    EXPECT_NEAR(pitch, 0.0f, 1e-3f);
    EXPECT_NEAR(roll, 0.0f, 1e-3f);
}

TEST_F(ScriptResultTest, WideAndNarrowTextsConvertUnitByUnit)
{
    const SRESULT narrow = MakeString("caf\xE9");
    wchar_t wide[16];
    EXPECT_EQ(narrow.ToUnicode(wide, 16), 4);
    EXPECT_EQ(wide[3], wchar_t(0xE9));

    const wchar_t units[] = {L'a', wchar_t(0x263A), L'b', 0};
    const SRESULT unicode = MakeWide(units);
    EXPECT_EQ(unicode.ToUnicode(wide, 16), 3);
    EXPECT_EQ(wide[1], wchar_t(0x263A));
    char text[16];
    EXPECT_EQ(unicode.ToString(text, sizeof text), 3);
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 0x3A);
}

TEST_F(ScriptResultTest, ShortBuffersCutTheTextAndZeroSizeWritesNothing)
{
    const SRESULT text = MakeString("hello world");
    char buffer[5];
    EXPECT_EQ(text.ToString(buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "hell");
    wchar_t wide[5];
    EXPECT_EQ(text.ToUnicode(wide, 5), -1);
    EXPECT_EQ(std::wstring(wide), L"hell");
    EXPECT_EQ(MakeWide(L"hello").ToUnicode(wide, 5), -1);
    EXPECT_EQ(std::wstring(wide), L"hell");

    for (const SRESULT& value : OneOfEachType())
    {
        char narrowSentinel[2] = {'#', '#'};
        value.ToString(narrowSentinel, 0);
        EXPECT_EQ(narrowSentinel[0], '#') << SRESULTTYPENAME[value.m_type];
        wchar_t wideSentinel[2] = {L'#', L'#'};
        EXPECT_EQ(value.ToUnicode(wideSentinel, 0), -1);
        EXPECT_EQ(wideSentinel[0], L'#') << SRESULTTYPENAME[value.m_type];
    }
}

TEST_F(ScriptResultTest, CopiesShareTheBlockAndSelfAssignmentChangesNothing)
{
    SRESULT copy;
    {
        const SRESULT original = MakeString("shared text");
        copy = original;
        EXPECT_EQ(copy.m_pString, original.m_pString);
    }
    EXPECT_STREQ(copy.GetString(""), "shared text");

    for (SRESULT& value : OneOfEachType())
    {
        const std::string before = Text(value);
        const void* payload = value.m_pData;
        SRESULT& alias = value;
        value = alias;
        value.CopyFrom(alias);
        EXPECT_EQ(Text(value), before) << SRESULTTYPENAME[value.m_type];
        if (value.m_type >= SRESULT::STRING && value.m_type != SRESULT::FLOAT &&
            value.m_type != SRESULT::BOOL)
        {
            EXPECT_EQ(value.m_pData, payload);
        }
        SRESULT sharer(value);
        value = sharer;
        EXPECT_EQ(Text(value), before);
    }
}

TEST_F(ScriptResultTest, LastOwnerFreesTheBlockOnce)
{
    void* first;
    {
        SRESULT a = MakeV3(1, 2, 3);
        first = a.m_pData;
        {
            SRESULT b = a;
            EXPECT_EQ(b.m_pData, first);
        }
        // Still held by a: a new block must come from elsewhere.
        const SRESULT other = MakeV3(4, 5, 6);
        EXPECT_NE(other.m_pData, first);
        EXPECT_EQ(a.GetV3(VECTOR3::ZERO).x, 1.0f);
    }
    // Freed exactly once: it comes out of the pool once, then a different block follows.
    const SRESULT again = MakeV3(7, 8, 9);
    const SRESULT next = MakeV3(7, 8, 9);
    EXPECT_EQ(again.m_pData, first);
    EXPECT_NE(next.m_pData, first);
}

TEST_F(ScriptResultTest, SameTypeReusesAnUnsharedBlockOnly)
{
    SRESULT value = MakeV3(1, 2, 3);
    void* block = value.m_pData;
    const VECTOR3 second(4, 5, 6);
    value.SetData(SRESULT::V3, value.m_pV3, &second);
    EXPECT_EQ(value.m_pData, block);
    EXPECT_EQ(value.GetV3(VECTOR3::ZERO).y, 5.0f);

    const SRESULT copy = value;
    const VECTOR3 third(7, 8, 9);
    value.SetData(SRESULT::V3, value.m_pV3, &third);
    EXPECT_NE(value.m_pData, block);
    EXPECT_EQ(copy.m_pData, block);
    EXPECT_EQ(copy.GetV3(VECTOR3::ZERO).y, 5.0f);
    EXPECT_EQ(value.GetV3(VECTOR3::ZERO).y, 8.0f);

    // Set from its own payload: nothing changes.
    value.SetData(SRESULT::V3, value.m_pV3, value.m_pV3);
    EXPECT_EQ(value.GetV3(VECTOR3::ZERO).z, 9.0f);
}

TEST_F(ScriptResultTest, SmallPayloadsComeFromTheTwelveBytePool)
{
    void* freed;
    {
        const SRESULT id = MakeId(1, 1);
        freed = id.m_pData;
    }
    SRESULT value = MakeString("text");
    const VECTOR2 v(1, 2);
    value.SetData(SRESULT::V2, value.m_pV2, &v);
    EXPECT_EQ(value.m_pData, freed);

    value.SetValue("back to text");
    EXPECT_STREQ(value.GetString(""), "back to text");
    const SRESULT id = MakeId(2, 2);
    EXPECT_EQ(id.m_pData, freed);

    // A V2 and a handle have equal blocks but never hand one to each other in place.
    SRESULT v2 = MakeV2(1, 2);
    void* v2Block = v2.m_pData;
    const SRESULT blocker = MakeV2(3, 4);
    const SAFEID handle(3, 3, SAFEIDTYPE_ACTOR);
    v2.SetData(SRESULT::SAFEID, v2.m_pId, &handle);
    EXPECT_EQ(v2.GetId(SAFEID::NOTVALID), handle);
    EXPECT_EQ(v2.m_pData, v2Block); // freed, then the most recent free block comes out again
}

TEST_F(ScriptResultTest, TextsAlwaysGetANewBlock)
{
    SRESULT value = MakeString("first");
    const char* old = value.m_pString;
    value.SetValue("second");
    EXPECT_NE(value.m_pString, old);
    EXPECT_STREQ(value.GetString(""), "second");

    // Its own text as the new one.
    value.SetValue(value.GetString(""));
    EXPECT_STREQ(value.GetString(""), "second");

    value.SetValue(static_cast<const char*>(nullptr));
    EXPECT_EQ(value.m_type, SRESULT::STRING);
    EXPECT_STREQ(value.GetString("x"), "");
}

TEST_F(ScriptResultTest, TextureValuesOwnTheirNameCopy)
{
    SRESULT value = MakeTexture("old", 1);
    void* block = value.m_pData;
    TEXTUREDESC replacement;
    replacement.m_name = "new";
    replacement.m_frame = 2;
    value.SetData(SRESULT::TEXTURE, value.m_pTexture, &replacement);
    EXPECT_EQ(value.m_pData, block);
    EXPECT_STREQ(value.GetTexture(TEXTUREDESC::DEFAULT).m_name.S(), "new");
    EXPECT_NE(value.GetTexture(TEXTUREDESC::DEFAULT).m_name.S(), replacement.m_name.S());
    EXPECT_EQ(value.GetTexture(TEXTUREDESC::DEFAULT).m_frame, 2);
    EXPECT_STREQ(replacement.m_name.S(), "new");
    EXPECT_TRUE(value.GetTexture(TEXTUREDESC::DEFAULT) == replacement);
}

TEST_F(ScriptResultTest, ScriptValueFromAnEmptyScriptTakesTheDefaultType)
{
    SCRIPTBASE<> empty;
    g_scriptInterpreterDefault = 1;
    SRESULT value;
    value.SetData(SRESULT::SCRIPT, value.m_pScript, &empty);
    g_scriptInterpreterDefault = 0;
    EXPECT_EQ(value.GetScript(SCRIPTBASE<>::EMPTY).m_interpreterType, 1u);
    EXPECT_TRUE(value.GetScript(SCRIPTBASE<>::EMPTY).IsEmpty());

    SCRIPTBASE<> withText("go()", 1);
    const unsigned char bytes[] = {1, 2, 3};
    withText.SetBinary(bytes, sizeof bytes);
    value.SetData(SRESULT::SCRIPT, value.m_pScript, &withText);
    const SCRIPTBASE<>& held = value.GetScript(SCRIPTBASE<>::EMPTY);
    EXPECT_STREQ(held.m_text.S(), "go()");
    EXPECT_EQ(held.m_interpreterType, 1u);
    ASSERT_EQ(held.m_compiledSize, 3u);
    EXPECT_NE(held.m_pCompiled, withText.m_pCompiled);
    EXPECT_EQ(std::memcmp(held.m_pCompiled, bytes, 3), 0);
}

TEST_F(ScriptResultTest, ValuesMadeOnTheHeapComeFromTheValueHeap)
{
    SRESULT* value = new SRESULT(MakeInt(3));
    ASSERT_NE(value, nullptr);
    EXPECT_NE(HEAPFACTORY::FindHeap("SRESULT"), nullptr);
    EXPECT_EQ(SRESULT::s_pHeap, HEAPFACTORY::FindHeap("SRESULT"));
    EXPECT_EQ(value->GetInt(0), 3);
    delete value;
}
