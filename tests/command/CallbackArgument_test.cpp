// Command arguments: texts of native calls, typed values of Lua calls, and the readers shared by both.
#include "command/CallbackArgument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "platform/LogRecorder.h"

namespace
{
// Google Test builds a new fixture for each test, so the recorder's line counts never include
// lines from another test.
class CallbackArgumentTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};
};

// A native call: every value is the argument's text.
struct NativeCall
{
    // Word 0 is the command name, so the arguments proper count from 1.
    explicit NativeCall(std::vector<const char*> words) : values(words.size())
    {
        for (size_t i = 0; i < words.size(); ++i)
            values[i].SetValue(words[i]);
    }
    // The third argument is 0 for a native call, while the typed tests below pass 1. The block is
    // handed a pointer into this object's vector, so the NativeCall must outlive it and the vector
    // must not be resized meanwhile.
    CALLBACKARGUMENT Block() { return CALLBACKARGUMENT(values.data(), values.size(), 0, SAFEID::NOTVALID); }
    std::vector<SRESULT> values;
};
} // namespace

TEST_F(CallbackArgumentTest, NativeNumbersReadThroughTheirText)
{
    NativeCall call({"Cmd", "12", "1.5", "0", "2"});
    const CALLBACKARGUMENT arguments = call.Block();
    int i = -1;
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 1));
    EXPECT_EQ(i, 12);
    // The target type decides how the text is read: "1.5" gives 1 as an int and 1.5 as a float.
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 2));
    EXPECT_EQ(i, 1);
    float f = 0;
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, f, 2));
    EXPECT_EQ(f, 1.5f);
    // Starting from true shows that the reader really writes false for "0"; the next read then has
    // to turn it back for "2".
    bool b = true;
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, b, 3));
    EXPECT_FALSE(b);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, b, 4));
    EXPECT_TRUE(b);
    // Past the last argument: the empty text, read as zero, still true.
    i = 5;
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 9));
    EXPECT_EQ(i, 0);
}

TEST_F(CallbackArgumentTest, NativeVectorsAndAnglesAreScannedFromTheText)
{
    NativeCall call({"Cmd", "1 2 3", "abc", "4 5", "90 0 0"});
    const CALLBACKARGUMENT arguments = call.Block();
    // The nines make a cleared vector distinguishable from an untouched one.
    VECTOR3 v3(9, 9, 9);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, v3, 1));
    EXPECT_EQ(v3.x, 1.0f);
    EXPECT_EQ(v3.z, 3.0f);
    // A failed vector read returns false and still writes the target, setting all three parts to
    // zero.
    EXPECT_FALSE(CALLBACK_GET_ARGUMENT(arguments, v3, 2));
    EXPECT_EQ(v3.x, 0.0f);
    EXPECT_EQ(v3.y, 0.0f);
    EXPECT_EQ(v3.z, 0.0f);
    VECTOR2 v2(9, 9);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, v2, 3));
    EXPECT_EQ(v2.y, 5.0f);
    // Index 7 is past the last argument. An int read there succeeds with 0, but a vector finds no
    // numbers in the empty text, fails and is zeroed.
    EXPECT_FALSE(CALLBACK_GET_ARGUMENT(arguments, v2, 7));
    EXPECT_EQ(v2.x, 0.0f);

    QUATERNION q(1, 2, 3, 4);
    // Unlike the vectors, a quaternion keeps its old value when a native read fails.
    EXPECT_FALSE(CALLBACK_GET_ARGUMENT(arguments, q, 2));
    EXPECT_TRUE(q == QUATERNION(1, 2, 3, 4));
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, q, 4));
    // The text holds three angles, not the four components of the quaternion.
    EXPECT_TRUE(q == QUATERNION(90.0f, 0.0f, 0.0f));
}

TEST_F(CallbackArgumentTest, GetArgvPrintsNonTextValues)
{
    std::vector<SRESULT> values(3);
    values[0].SetValue("Cmd");
    values[1].SetValue(2.5f);
    values[2].SetValue("text");
    const CALLBACKARGUMENT arguments(values.data(), values.size(), 0, SAFEID::NOTVALID);
    const CALLBACKARGUMENT::PARSERLEGACY* reader = arguments.GetReader();
    EXPECT_STREQ(reader->GetArgv(1), "2.500000");
    // A printed value lives in the static m_string, so a caller that needs it past the next
    // printed value must copy it. A text value, checked next, comes back as its own pointer.
    EXPECT_EQ(reader->GetArgv(1), CALLBACKARGUMENT::PARSERLEGACY::m_string);
    EXPECT_EQ(reader->GetArgv(2), values[2].m_pString);
    // With three values, index 3 is the first missing one and yields the empty text, not null.
    EXPECT_STREQ(reader->GetArgv(3), "");
    int i = 0;
    EXPECT_TRUE(reader->GetInt(i, 1, SAFEID::NOTVALID));
    EXPECT_EQ(i, 2);
}

TEST_F(CallbackArgumentTest, TextValuesAndTheWideTextRefusal)
{
    std::vector<SRESULT> values(3);
    values[0].SetValue("Cmd");
    values[1].SetValue("name");
    values[2].SetValue(true);
    const CALLBACKARGUMENT native(values.data(), values.size(), 0, SAFEID::NOTVALID);
    const char* text = nullptr;
    native.GetValue(text, 1);
    EXPECT_EQ(text, values[1].m_pString);
    // GetValue does not print other types as GetArgv does: a bool yields the empty text.
    native.GetValue(text, 2);
    EXPECT_STREQ(text, "");
    native.GetValue(text, 5);
    EXPECT_STREQ(text, "");
    native.GetValue(text, 0);
    EXPECT_STREQ(text, "Cmd");

    const wchar_t* wide = L"untouched";
    native.GetValue(wide, 1);
    EXPECT_STREQ(wide, L"untouched");
    // Exactly one line also shows that the earlier reads, including those of a bool and a missing
    // value, recorded nothing.
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(m_log.Lines()[0],
              "CALLBACK_GET_ARGUMENT is not supported for wchar_t* in KVN, use SRESULT instead and "
              "evaluate if necessary");

    std::vector<SRESULT> typed(3);
    typed[0].SetValue("Cmd");
    // The length 5 counts the four letters and the terminator.
    typed[1].SetData(SRESULT::UNICODESTRING, typed[1].m_pUnicodeString, L"wide", 5);
    typed[2].SetValue(1.0f);
    const CALLBACKARGUMENT lua(typed.data(), typed.size(), 1, SAFEID::NOTVALID);
    lua.GetValue(wide, 1);
    EXPECT_EQ(wide, typed[1].m_pUnicodeString);
    // In a typed call a value that is no wide text replaces the target with an empty one, where
    // the native call left it untouched.
    lua.GetValue(wide, 2);
    EXPECT_STREQ(wide, L"");
}

TEST_F(CallbackArgumentTest, TypedCallsConvertTheValuesThemselves)
{
    std::vector<SRESULT> values(4);
    values[0].SetValue("Cmd");
    values[1].SetValue(2.75f);
    const VECTOR3 v(1, 2, 3);
    values[2].SetData(SRESULT::V3, values[2].m_pV3, &v);
    values[3].SetValue("7");
    const CALLBACKARGUMENT arguments(values.data(), values.size(), 1, SAFEID(1, 2, SAFEIDTYPE_ACTOR));
    EXPECT_EQ(arguments.GetContext(), SAFEID(1, 2, SAFEIDTYPE_ACTOR));

    int i = 0;
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 1));
    // The fraction is cut off, not rounded: 2.75 gives 2.
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 3));
    // A text value inside a typed call still converts to a number.
    EXPECT_EQ(i, 7);
    VECTOR3 out(0, 0, 0);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, out, 2));
    EXPECT_EQ(out.y, 2.0f);
    // A typed call never scans text: a float is no vector.
    EXPECT_FALSE(CALLBACK_GET_ARGUMENT(arguments, out, 1));
    EXPECT_EQ(out.x, 0.0f);

    // Absent values read as the empty value: zero defaults and the wrong-type message.
    m_log.Clear();
    QUATERNION q(1, 2, 3, 4);
    EXPECT_FALSE(CALLBACK_GET_ARGUMENT(arguments, q, 8));
    // In a typed call the failed read overwrites the quaternion with the zero orientation, while
    // the native one keeps it.
    EXPECT_TRUE(q == g_zeroOrientation);
    EXPECT_TRUE(CALLBACK_GET_ARGUMENT(arguments, i, 8));
    EXPECT_EQ(i, 0);
    ASSERT_EQ(m_log.Lines().size(), 2u);
    EXPECT_EQ(m_log.Lines()[1], "SRESULT::GetInt> Error - Wrong value type (NOTSET)");
}
