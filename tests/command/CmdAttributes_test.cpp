// Attribute access by name: the text form of every value type, the "Set" command, script values, the float
// and short-text readers, and growing arrays.
#include <boost/pool/pool.hpp>
#include <cmath>
#include <gtest/gtest.h>

#include "CmdProbe.h"

namespace
{
class CmdAttributesTest : public ::testing::Test
{
protected:
    // Runs before each test, so the registration has to bear repeated calls. The probe member is
    // already constructed by then, but no attribute is looked up before this is done.
    void SetUp() override { RegisterProbeTypes(); }

    // The final 0 names no script language, which matters just for script attributes; the script
    // test passes 1 directly instead.
    void Set(const char* name, const char* text, int index = 0)
    {
        probe.SetAttribute(probe.LocateAttributePtr(name, CMDTYPE_NONEId), index, text, 0);
    }
    // Returns a std::string copy because the buffer it is printed into ends with this function.
    std::string Text(const char* name, int index = 0)
    {
        GENSTRING<char> out;
        probe.GetPropStringValue(probe.LocateAttributePtr(name, CMDTYPE_NONEId), index, out);
        return out.S();
    }

    PROBE probe;
};

TEST_F(CmdAttributesTest, NumbersAndFlagsReadTheirDecimalPrefix)
{
    Set("Int", "12abc");
    EXPECT_EQ(probe.m_int, 12);
    // Text without leading digits stores 0 and does not keep the earlier 12.
    Set("Int", "abc");
    EXPECT_EQ(probe.m_int, 0);
    Set("Flag", "2");
    EXPECT_TRUE(probe.m_flag);
    // Flags are read as numbers, so the word "true" has no digits and gives false.
    Set("Flag", "true");
    EXPECT_FALSE(probe.m_flag);
    Set("Real", "1.25x");
    EXPECT_FLOAT_EQ(probe.m_real, 1.25f);
    EXPECT_EQ(Text("Real"), "1.2500");
    Set("Flag", "5");
    // A flag keeps just its truth, so 5 prints back as 1.
    EXPECT_EQ(Text("Flag"), "1");
}

TEST_F(CmdAttributesTest, EnumerationsTakeTheirWordsInAnyCase)
{
    Set("Align", "right");
    EXPECT_EQ(probe.m_align, 2);
    // An unknown word leaves the attribute as it was, here the 2 from "right".
    Set("Align", "rigth");
    EXPECT_EQ(probe.m_align, 2);
    EXPECT_EQ(Text("Align"), "RIGHT");
    // The code is the word's position in the list, counted from 0; a null list gives -1, the same
    // as no match would need.
    EXPECT_EQ(CMDBASE::LocateEnumCode("Center", PROBEALIGNSTRINGS), 1);
    EXPECT_EQ(CMDBASE::LocateEnumCode("Center", nullptr), -1);
    FIXEDSTRING<512, char> shortText;
    // The short form gives the number of the enumeration, while the property text and the script
    // value give its word.
    probe.GetShortStringAttribute(shortText, "Align", 0);
    EXPECT_STREQ(shortText.S(), "2");
    EXPECT_STREQ(probe.GetPropValue(probe.LocateAttributePtr("Align", CMDTYPE_NONEId), 0).GetString(""),
                 "RIGHT");
}

TEST_F(CmdAttributesTest, VectorsFollowTheirOwnParseRules)
{
    Set("V2", "7");
    EXPECT_FLOAT_EQ(probe.m_v2.x, 7.0f);
    EXPECT_FLOAT_EQ(probe.m_v2.y, 0.0f);
    // Two numbers are too few for a three-part vector, so x ends as 0 and not 1. The two-part and
    // four-part vectors instead take what is there and fill the rest with 0.
    Set("Pos", "1 2");
    EXPECT_FLOAT_EQ(probe.m_v3.x, 0.0f);
    EXPECT_FLOAT_EQ(probe.m_v3.y, 0.0f);
    EXPECT_FLOAT_EQ(probe.m_v3.z, 0.0f);
    Set("V4", "1 2");
    EXPECT_EQ(Text("V4"), "1.0000 2.0000 0.0000 0.0000");
    Set("Pos", "3 4 0");
    EXPECT_EQ(Text("Pos"), "3.0000 4.0000 0.0000");
    // A vector read as one float gives its length: 3, 4, 0 gives the root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(probe.GetAttributeAsFloat("Pos", 0), 5.0f);
    EXPECT_FLOAT_EQ(probe.GetAttributeAsFloat("Flag", 0), 0.0f);
    EXPECT_FLOAT_EQ(probe.GetAttributeAsFloat("nothing", 0), 0.0f);
}

TEST_F(CmdAttributesTest, ColoursKeepTheLowEightBits)
{
    Set("Colour", "300 -1 16");
    // 300 - 256 = 44, and -1 wraps to 255.
    EXPECT_EQ(probe.m_colour.r, 44);
    EXPECT_EQ(probe.m_colour.g, 255);
    EXPECT_EQ(probe.m_colour.b, 16);
    EXPECT_EQ(Text("Colour"), "44 255 16");
    // Missing channels become 0; the old 255 and 16 are not kept.
    Set("Colour", "5");
    EXPECT_EQ(Text("Colour"), "5 0 0");
}

TEST_F(CmdAttributesTest, OrientationsRoundTripThroughTheirAngles)
{
    Set("Angle", "30 0 0");
    std::string text = Text("Angle");
    // Resetting to zero first proves that the printed text alone restores the orientation.
    Set("Angle", "0 0 0");
    Set("Angle", text.c_str());
    EXPECT_EQ(Text("Angle"), text);
    float yaw = 0, pitch = 0, roll = 0;
    probe.m_ang.GetAngles(&yaw, &pitch, &roll);
    // Yaw is the first of the three numbers. The tolerance allows for rounding in the float
    // conversions.
    EXPECT_NEAR(yaw, 30.0f, 1e-3f);
}

TEST_F(CmdAttributesTest, TexturesNeedExactlyANameAndAFrame)
{
    Set("Texture", "Font 3");
    EXPECT_STREQ(probe.m_texture.m_name.S(), "Font");
    EXPECT_EQ(probe.m_texture.m_frame, 3);
    // The quotes hold a name with a space together as one word, and the printed form puts them
    // back so that it can be set again.
    Set("Texture", "\"my font\" 4");
    EXPECT_STREQ(probe.m_texture.m_name.S(), "my font");
    EXPECT_EQ(Text("Texture"), "\"my font\" 4");
    // A name without a frame is refused as a whole, so the earlier texture stays.
    Set("Texture", "Font");
    EXPECT_STREQ(probe.m_texture.m_name.S(), "my font");
    FIXEDSTRING<512, char> shortText;
    probe.GetShortStringAttribute(shortText, "Texture", 0);
    // The short form drops the quotes, so it is for reading and would split into three words if
    // set again.
    EXPECT_STREQ(shortText.S(), "my font 4");
}

TEST_F(CmdAttributesTest, TextsUnescapeAndWideTextsUseTheEncoding)
{
    Set("Text", "a &lt;b&gt; &amp; &quot;c&quot;");
    EXPECT_STREQ(probe.m_text.S(), "a <b> & \"c\"");
    Set("FixedText", "x&apos;y");
    EXPECT_STREQ(probe.m_fixedText.S(), "x'y");
    // Plain text is accepted for a wide attribute; the encoded form is accepted too, as the
    // FixedWide step shows.
    Set("Wide", "hello");
    EXPECT_EQ(probe.m_wide.S()[0], L'h');
    std::string encoded = Text("Wide");
    EXPECT_EQ(encoded.substr(0, 2), "WC");
    // The encoding is the prefix "WC" plus three characters for each wide one: 2 + 3 * 5 = 17.
    EXPECT_EQ(encoded.size(), 2u + 3u * 5u);
    Set("FixedWide", encoded.c_str());
    EXPECT_EQ(Text("FixedWide"), encoded);
    FIXEDSTRING<512, char> shortText;
    // The short form of a wide text is the plain text, not the encoding.
    probe.GetShortStringAttribute(shortText, "FixedWide", 0);
    EXPECT_STREQ(shortText.S(), "hello");
}

TEST_F(CmdAttributesTest, ScriptsTakeTheCallersLanguageOrTheDefault)
{
    // The last argument is stored as the script's interpreter type.
    probe.SetAttribute(probe.LocateAttributePtr("Script", CMDTYPE_NONEId), 0, "Print 1", 1);
    EXPECT_STREQ(probe.m_script.m_text.S(), "Print 1");
    EXPECT_EQ(probe.m_script.m_interpreterType, 1u);
    EXPECT_EQ(Text("Script"), "Print 1");
    // Set passes 0 as the language, so the type falls back from 1 to the default while the text is
    // emptied.
    Set("Script", "");
    EXPECT_TRUE(probe.m_script.IsEmpty());
    EXPECT_EQ(probe.m_script.m_interpreterType, g_scriptInterpreterDefault);
}

TEST_F(CmdAttributesTest, ScriptValuesConvertByType)
{
    ATTINFO* slots = probe.LocateAttributePtr("Slots", CMDTYPE_NONEId);
    ATTINFO* real = probe.LocateAttributePtr("Real", CMDTYPE_NONEId);
    SRESULT value;
    value.SetValue(3.5f);
    probe.SetAttributeFromSREULT(real, &value, 0);
    EXPECT_FLOAT_EQ(probe.m_real, 3.5f);
    probe.SetAttributeFromSREULT(slots, &value, 3);
    // The 3 is 3.5 cut to an int, not the slot's index, though both are 3 here.
    EXPECT_EQ(probe.m_slots[3], 3);
    LOGRECORDER log(HOSTLOG_ERROR);
    // Slots holds four elements, so index 4 is the first invalid one; it is reported as an error.
    probe.SetAttributeFromSREULT(slots, &value, 4);
    EXPECT_TRUE(log.Saw("Index 4, of the attribute Slots is out of range"));

    EXPECT_EQ(probe.GetAttributeAsSRESULT(real, 0).GetType(), SRESULT::FLOAT);
    // The -1 is the fallback, so reading 3 shows that the value came from the slot.
    EXPECT_EQ(probe.GetPropValue(slots, 3).GetInt(-1), 3);
    // Real is a single value, so index 1 is out of range and gives an unset result besides the
    // logged error.
    EXPECT_EQ(probe.GetPropValue(real, 1).GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(
        log.Saw("CMDBASE::GetPropValue> trying to get value of variable Real at invalid range 1 (size=1)"));
    Set("Pos", "1 2 3");
    SRESULT v3 = probe.GetAttributeAsSRESULT(probe.LocateAttributePtr("Pos", CMDTYPE_NONEId), 0);
    EXPECT_FLOAT_EQ(v3.GetV3(VECTOR3::ZERO).y, 2.0f);
}

// An element type for GrowArray. The default of 42 lets the test recognise elements that were
// constructed and not just allocated.
struct TRACKELEMENT
{
    int m_value = 42;
    static boost::pool<>* myPool;
};
// One chunk is one element, so an array of n elements is a run of n chunks.
boost::pool<>* TRACKELEMENT::myPool = new boost::pool<>(sizeof(TRACKELEMENT));

TEST(GrowArrayTest, GrowsByStepAndCapsAtTheMaximum)
{
    TRACKELEMENT* array = nullptr;
    unsigned int count = 0;
    // The template arguments are the maximum, 32, and the step, 4. Index 5 needs six elements,
    // rounded up to 8.
    EXPECT_TRUE((CMDBASE::GrowArray<32, 4, TRACKELEMENT>(array, count, 5)));
    EXPECT_EQ(count, 8u);
    array[5].m_value = 7;
    // Index 2 already fits, so the count stays 8.
    EXPECT_TRUE((CMDBASE::GrowArray<32, 4, TRACKELEMENT>(array, count, 2)));
    EXPECT_EQ(count, 8u);
    EXPECT_TRUE((CMDBASE::GrowArray<32, 4, TRACKELEMENT>(array, count, 30)));
    EXPECT_EQ(count, 32u);
    // The 7 written before growing from 8 to 32 must survive the move, and the added elements must
    // hold their default.
    EXPECT_EQ(array[5].m_value, 7);
    EXPECT_EQ(array[31].m_value, 42);
    // The pool frees as many chunks as it is told, so the count must be the array's current one.
    TRACKELEMENT::myPool->ordered_free(array, count);

    // Past the maximum the array still grows, to the maximum; the result says the index is not held.
    struct CASE
    {
        unsigned int index;
        unsigned int count;
    } cases[] = {{32, 32}, {40, 32}, {1000, 32}};
    for (const CASE& c : cases)
    {
        TRACKELEMENT* fresh = nullptr;
        unsigned int freshCount = 0;
        EXPECT_FALSE((CMDBASE::GrowArray<32, 4, TRACKELEMENT>(fresh, freshCount, c.index))) << c.index;
        EXPECT_EQ(freshCount, c.count) << c.index;
        // An ASSERT stops the test here, because the next check reads through the pointer.
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh[31].m_value, 42);
        TRACKELEMENT::myPool->ordered_free(fresh, freshCount);
    }
    TRACKELEMENT* single = nullptr;
    unsigned int singleCount = 0;
    // With a step of 1 nothing is rounded up: index 0 gives exactly one element.
    EXPECT_TRUE((CMDBASE::GrowArray<10, 1, TRACKELEMENT>(single, singleCount, 0)));
    EXPECT_EQ(singleCount, 1u);
    TRACKELEMENT::myPool->ordered_free(single, singleCount);
}
} // namespace
