// CONSTANTSTRING: buffers on its heap, empty values without a buffer, and the conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ConstString.h"

namespace
{

TEST(CONSTANTSTRING, LivesOnItsHeapAndEmptyValuesHoldNoBuffer)
{
    CONSTANTSTRING<char> name;
    ASSERT_NE(CONSTANTSTRING<char>::s_pHeap, nullptr);
    EXPECT_STREQ(CONSTANTSTRING<char>::s_pHeap->GetName(), "CONSTANTSTRING");
    EXPECT_EQ(HEAPFACTORY::FindHeap("CONSTANTSTRING"), CONSTANTSTRING<char>::s_pHeap);
    EXPECT_STREQ(name.S(), "");

    name = "actor";
    EXPECT_EQ(name.Length(), 5u);
    EXPECT_STREQ(name.S(), "actor");
    // The text starts on a 32-byte boundary, the alignment of the heap's blocks.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(name.S()) % 32, 0u);

    name = "";
    EXPECT_EQ(name.Length(), 0u);
    // Without a buffer S() still gives a readable empty text, so callers need no null check, even
    // after a null pointer was assigned.
    EXPECT_NE(name.S(), nullptr);
    EXPECT_STREQ(name.S(), "");
    name = "again";
    name = static_cast<const char*>(nullptr);
    EXPECT_STREQ(name.S(), "");
    EXPECT_STREQ(CONSTANTSTRING<char>::EMPTY.S(), "");
}

TEST(CONSTANTSTRING, SelfAssignmentChangesNothing)
{
    CONSTANTSTRING<char> name("camera");
    const char* before = name.S();
    name = name;
    // Here the source is the string's own buffer. Freeing it before copying would read released
    // memory; the unchanged address shows that the buffer was kept.
    name = name.S();
    EXPECT_EQ(name.S(), before);
    EXPECT_STREQ(name.S(), "camera");
    // A tail of its own text is copied before the old buffer goes.
    name = name.S() + 3;
    EXPECT_STREQ(name.S(), "era");
}

TEST(CONSTANTSTRING, CopiesAreIndependent)
{
    CONSTANTSTRING<wchar_t> a(L"wide");
    CONSTANTSTRING<wchar_t> b(a);
    a = L"other";
    EXPECT_EQ(std::wstring(b.S()), L"wide");
    EXPECT_NE(static_cast<const void*>(a.S()), static_cast<const void*>(b.S()));
}

TEST(CONSTANTSTRING, ConversionsWidenAndNarrowByteForByte)
{
    CONSTANTSTRING<wchar_t> wide;
    // Where char is signed, 0xE9 and 0xFF are negative, so widening has to go through an unsigned
    // byte to avoid sign extension.
    wide.Convert("A\xE9\xFF");
    ASSERT_EQ(wide.Length(), 3u);
    EXPECT_EQ(wide.S()[1], static_cast<wchar_t>(0xE9));
    EXPECT_EQ(wide.S()[2], static_cast<wchar_t>(0xFF));

    CONSTANTSTRING<char> narrow;
    narrow.Convert(L"xy\x20AC");
    // Narrowing keeps the low byte: 0x20AC becomes 0xAC.
    EXPECT_EQ(std::string(narrow.S()), "xy\xAC");
    // The buffer only grows: a shorter text keeps the stored length.
    narrow.Convert(L"z");
    EXPECT_STREQ(narrow.S(), "z");
    EXPECT_EQ(narrow.Length(), 3u);
    narrow.Convert(L"");
    EXPECT_STREQ(narrow.S(), "");
}

TEST(CONSTANTSTRING, ShortstringCutsAt511AndMarksWideUnits)
{
    CONSTANTSTRING<wchar_t> wide(L"\xE9\x20AC");
    char out[512];
    wide.GetShortstring(out);
    // Unlike Convert, this replaces a unit that does not fit in a byte: 0xE9 is kept, but 0x20AC
    // becomes a question mark.
    EXPECT_EQ(std::string(out), "\xE9?");
    wide = std::wstring(800, L'a').c_str();
    wide.GetShortstring(out);
    // 511 characters and the terminator fill the 512 bytes of out exactly.
    EXPECT_EQ(std::strlen(out), 511u);
}

} // namespace
