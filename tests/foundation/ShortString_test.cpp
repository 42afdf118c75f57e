// GENSTRING buffers and Print limits, FIXEDSTRING Print limits and conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PlatformUtil.h"
#include "foundation/ShortString.h"
#include "platform/LogRecorder.h"

namespace
{
// Checks two string types: GENSTRING, whose buffer grows on demand, and FIXEDSTRING, which holds
// 512 characters including the terminator. Most tests sit just below, on or above a size limit and
// check what is kept, how it is terminated and, for GENSTRING's Print, what is logged. The
// fixture's recorder captures that log. WideFormat is also called directly to show what it returns
// when the buffer is too small.
class ShortStringTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};
};

TEST_F(ShortStringTest, SetLengthPicksPoolSlotOrWholeKiloCharactersAndKeepsText)
{
    struct CASE
    {
        unsigned long n, capacity;
        bool heap;
    };
    // The steps leave room for a terminator: 511 still fits a 512 slot, while 512 moves to the
    // heap. Asking for 1023 already gives 2048.
    const CASE cases[] = {{1, 512, false}, {511, 512, false}, {512, 1024, true}, {1023, 2048, true}};
    for (const CASE& c : cases)
    {
        GENSTRING<char> text;
        text = "keep me";
        text.SetLength(c.n);
        EXPECT_EQ(text.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(text.IsHeapBuffer(), c.heap) << c.n;
        EXPECT_STREQ(text.S(), "keep me") << c.n;
    }
    GENSTRING<wchar_t> wide;
    wide = L"wide";
    wide.SetLength(700);
    // Capacity counts characters, not bytes, so the wide string gets the same 1024.
    EXPECT_EQ(wide.GetCapacity(), 1024u);
    EXPECT_EQ(std::wstring(wide.S()), L"wide");
}

TEST_F(ShortStringTest, EmptyOrNullReleasesAndSIsNeverNull)
{
    GENSTRING<char> text;
    EXPECT_STREQ(text.S(), "");
    text = "abc";
    EXPECT_EQ(text.Length(), 3u);
    // Assigning an empty text gives the buffer back, yet S() still returns a readable empty
    // string.
    text = "";
    EXPECT_EQ(text.GetCapacity(), 0u);
    EXPECT_STREQ(text.S(), "");
    text = "abc";
    text = static_cast<const char*>(nullptr);
    EXPECT_EQ(text.GetCapacity(), 0u);
    EXPECT_EQ(text.Length(), 0u);
}

TEST_F(ShortStringTest, LengthIsCountedAgainAfterWritingInPlace)
{
    GENSTRING<char> text;
    text = "abcdef";
    EXPECT_EQ(text.Length(), 6u);
    // Writing through Buffer() bypasses the string's own methods, so Length() cannot rely on the 6
    // it returned before.
    text.Buffer()[2] = 0;
    EXPECT_EQ(text.Length(), 2u);
}

TEST_F(ShortStringTest, CopiesOwnTheirBuffers)
{
    GENSTRING<char> a;
    a = "first";
    GENSTRING<char> b(a);
    a = "second";
    EXPECT_STREQ(b.S(), "first");
    b = a;
    EXPECT_STREQ(b.S(), "second");
    // Equal text in separate buffers: a later change to one cannot show up in the other.
    EXPECT_NE(a.S(), b.S());
}

TEST_F(ShortStringTest, GenstringPrintTruncatesAt16383WithMessage)
{
    GENSTRING<char> text;
    text.Print("%s-%d", "value", 42);
    EXPECT_STREQ(text.S(), "value-42");
    EXPECT_TRUE(m_log.Lines().empty() || m_log.Lines().back().find("truncated") == std::string::npos);

    std::string exact(16383, 'e');
    // Exactly at the limit, so nothing is cut.
    text.Print("%s", exact.c_str());
    EXPECT_EQ(text.Length(), 16383u);
    m_log.Clear();

    std::string big(20000, 'z');
    // The markers straddle the cut: index 16382 is the last character kept, and index 16383 has to
    // become the terminator.
    big[16382] = 'L';
    big[16383] = 'X';
    text.Print("%s", big.c_str());
    ASSERT_EQ(text.Length(), 16383u);
    EXPECT_EQ(text.S()[16382], 'L');
    EXPECT_EQ(text.S()[16383], 0);
    ASSERT_FALSE(m_log.Lines().empty());
    EXPECT_EQ(m_log.Lines().back(),
              "ERROR!! - Tried to write more than 16384 chars to a string, it was truncated!");

    text.Print("%s", "");
    EXPECT_EQ(text.GetCapacity(), 0u);
}

TEST_F(ShortStringTest, FixedPrintStopsAt509Characters)
{
    FIXEDSTRING<512, char> text;
    std::string big(600, 'q');
    text.Print("%s", big.c_str());
    // Print stops two characters short of the 511 that construction and Convert allow.
    EXPECT_EQ(text.Length(), 509u);
    text.Print("%d|%5.2f|%s", -7, 3.14159, "ok");
    EXPECT_STREQ(text.S(), "-7| 3.14|ok");

    FIXEDSTRING<512, wchar_t> wide;
    wide.Print(L"%s", std::wstring(600, L'w').c_str());
    EXPECT_EQ(wide.Length(), 509u);
}

TEST_F(ShortStringTest, WidePrintFormatsWithoutTheLocale)
{
    FIXEDSTRING<512, wchar_t> text;
    // In these wide formats %s takes a wide string and %S a narrow one, whose byte 0xE9 becomes
    // the unit 0xE9.
    text.Print(L"%s=%d, %.1f%% [%S] %c%-4s|%3d", L"\x20AC\x263A", 12, 99.5, "caf\xe9", L'\x3A9', L"ab", 5);
    EXPECT_EQ(std::wstring(text.S()), std::wstring(L"\x20AC\x263A=12, 99.5% [caf\xe9] \x3A9") + L"ab  |  5");
    text.Print(L"%d,%03d,%03d", 1, 234, 5);
    EXPECT_EQ(std::wstring(text.S()), L"1,234,005");
    // The precision in %5.3s cuts "abcdef" to "abc" before the width pads it to five.
    text.Print(L"%ls|%hs|%lld|%x|%5.3s|", L"wide", "narrow", 1234567890123LL, 255u, L"abcdef");
    EXPECT_EQ(std::wstring(text.S()), L"wide|narrow|1234567890123|ff|  abc|");
}

TEST_F(ShortStringTest, FixedConversionsCutAt511AndMarkWideUnits)
{
    FIXEDSTRING<512, char> narrow;
    // Convert keeps the low byte of each unit, so 0x20AC becomes 0xAC. GetShortstring below writes
    // '?' for it instead.
    narrow.Convert(L"A\x20AC\xE9");
    EXPECT_EQ(std::string(narrow.S()), "A\xAC\xE9");
    narrow.Convert(std::wstring(600, L'n').c_str());
    EXPECT_EQ(narrow.Length(), 511u);
    narrow.Convert(nullptr);
    EXPECT_EQ(narrow.Length(), 0u);

    FIXEDSTRING<512, wchar_t> wide(L"\xE9\x20AC");
    char out[512];
    wide.GetShortstring(out);
    EXPECT_EQ(std::string(out), "\xE9?");

    FIXEDSTRING<512, char> copy(std::string(700, 'c').c_str());
    EXPECT_EQ(copy.Length(), 511u);
}

TEST_F(ShortStringTest, WideFormatReportsOverflow)
{
    wchar_t small[6];
    EXPECT_EQ(WideFormat(small, 6, L"%s", L"abcde"), 5);
    // Six digits plus a terminator need seven places. The result is -1, but the buffer still holds
    // the first five digits, terminated.
    EXPECT_EQ(WideFormat(small, 6, L"%d", 123456), -1);
    EXPECT_EQ(std::wstring(small), L"12345");
}

} // namespace
