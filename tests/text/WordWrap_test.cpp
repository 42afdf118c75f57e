// The line finder on a table of texts and widths, and the character classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostLog.h"
#include "text/wordwrap.h"

namespace
{
// Every character 1 wide, except those of the table below.
uint32_t Width(TEXTRESOURCE*, wchar_t c)
{
    return c == L'W' ? 7u : 1u;
}

struct LINES
{
    std::vector<std::wstring> lines;
    bool cut = false;
};

// The lines the finder makes of the text: each from its start to its line end.
LINES Wrap(const std::wstring& text, uint32_t width)
{
    LINES out;
    const wchar_t* p = text.c_str();
    for (int guard = 0; p && guard < 100; ++guard)
    {
        const wchar_t* end = nullptr;
        const wchar_t* next = WordWrap_FindNextLineW(p, width, &end, nullptr, &out.cut);
        out.lines.push_back(end ? std::wstring(p, end + 1) : std::wstring());
        p = next;
    }
    return out;
}

std::vector<std::pair<HostLogLevel, std::string>> g_logged;
void Record(HostLogLevel level, const char* message) { g_logged.emplace_back(level, message); }
} // namespace

class WordWrapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WordWrap_SetCallback(Width, nullptr);
        WordWrap_SetOption(WORDWRAP_OPTION_LINERULES);
    }
};

TEST_F(WordWrapTest, LinesOfATableOfTextsAndWidths)
{
    struct CASE
    {
        const wchar_t* text;
        uint32_t width;
        std::vector<std::wstring> lines;
        bool cut;
    };
    const CASE cases[] = {
        {L"abc def", 5, {L"abc", L"def"}, false},
        {L"abcdefg", 5, {L"abcde", L"fg"}, true},
        {L"abcd-efghi", 7, {L"abcd-", L"efghi"}, false},
        {L"ab   cd", 3, {L"ab", L"cd"}, false},
        {L"ab\ncd", 10, {L"ab", L"cd"}, false},
        {L"ab \n\ncd", 10, {L"ab", L"", L"cd"}, false},
        {L"      ", 3, {L""}, false},
        {L"Wab", 5, {L"W", L"ab"}, false},
        {L"one two three", 100, {L"one two three"}, false},
        {L"a\tb c", 3, {L"a\tb", L"c"}, false},
        // Kanji break anywhere; a Latin word may break before a Kanji.
        {L"\x6F22\x5B57\x6F22\x5B57", 3, {L"\x6F22\x5B57\x6F22", L"\x5B57"}, false},
        {L"ab\x6F22\x5B57", 3, {L"ab\x6F22", L"\x5B57"}, false},
        {L"abc\x6F22", 3, {L"abc", L"\x6F22"}, false},
        // An ideographic full stop stays on its Kanji's line; a line never ends with a full-width
        // parenthesis.
        {L"\x6F22\x5B57\x3002", 2, {L"\x6F22", L"\x5B57\x3002"}, false},
        {L"\x6F22\xFF08\x5B57", 2, {L"\x6F22", L"\xFF08\x5B57"}, false},
    };
    for (const CASE& c : cases)
    {
        const LINES got = Wrap(c.text, c.width);
        EXPECT_EQ(got.lines, c.lines)
            << std::string(c.text, c.text + wcslen(c.text)).size() << " width " << c.width;
        EXPECT_EQ(got.cut, c.cut) << c.width;
    }
}

TEST_F(WordWrapTest, TheFirstCallOfTheSpecimenAndTheCutWarning)
{
    const wchar_t* text = L"abc def";
    const wchar_t* end = nullptr;
    bool cut = false;
    EXPECT_EQ(WordWrap_FindNextLineW(text, 5, &end, nullptr, &cut), text + 4);
    EXPECT_EQ(end, text + 2);
    EXPECT_FALSE(cut);
    // A word longer than the line is cut at the line's end, with a warning.
    g_logged.clear();
    HostLogSetSink(&Record);
    EXPECT_EQ(WordWrap_FindNextLineW(text, 5, &end, nullptr, &cut), text + 4);
    EXPECT_TRUE(g_logged.empty());
    const wchar_t* word = L"abcdefg";
    EXPECT_EQ(WordWrap_FindNextLineW(word, 5, &end, nullptr, &cut), word + 5);
    HostLogSetSink(nullptr);
    EXPECT_EQ(end, word + 4);
    EXPECT_TRUE(cut);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0].first, HOSTLOG_WARNING);
    EXPECT_NE(g_logged[0].second.find(
                  "There is a word cut by the wordwrap! The container is too small or the font size is too big!"),
              std::string::npos);
    // Without a callback, or with no text: nothing.
    EXPECT_EQ(WordWrap_FindNextLineW(L"", 5, &end, nullptr, nullptr), nullptr);
    EXPECT_EQ(end, nullptr);
}

TEST_F(WordWrapTest, HangulBreaksAtBlanksOnlyWithItsOption)
{
    const std::wstring korean = L"\xD55C\xAD6D\xC5B4 \xBB38\xC7A5";
    // Without the option Hangul is East Asian: a line breaks before any syllable (the one before it here
    // being the blank, which then ends the line).
    EXPECT_EQ(Wrap(korean, 4).lines, (std::vector<std::wstring>{L"\xD55C\xAD6D\xC5B4 ", L"\xBB38\xC7A5"}));
    EXPECT_EQ(Wrap(korean, 2).lines,
              (std::vector<std::wstring>{L"\xD55C\xAD6D", L"\xC5B4 ", L"\xBB38\xC7A5"}));
    WordWrap_SetOption(WORDWRAP_OPTION_LINERULES | WORDWRAP_OPTION_HANGULBLANKS);
    EXPECT_EQ(Wrap(korean, 4).lines, (std::vector<std::wstring>{L"\xD55C\xAD6D\xC5B4", L"\xBB38\xC7A5"}));
    const LINES cut = Wrap(korean, 2);
    EXPECT_TRUE(cut.cut) << "a Korean word longer than the line is cut";
}

TEST_F(WordWrapTest, TheClassifiersAddTheStraightDoubleQuote)
{
    EXPECT_TRUE(IsNonBeginningChar(0x3002));
    EXPECT_TRUE(IsNonBeginningChar(L'"'));
    EXPECT_TRUE(IsNonBeginningChar(L'!'));
    EXPECT_FALSE(IsNonBeginningChar(L'a'));
    EXPECT_TRUE(IsNonEndingChar(0xFF08));
    EXPECT_TRUE(IsNonEndingChar(L'"'));
    EXPECT_TRUE(IsNonEndingChar(L'('));
    EXPECT_FALSE(IsNonEndingChar(L')'));
    EXPECT_TRUE(IsEastAsianChar(0x6F22));
    EXPECT_TRUE(IsEastAsianChar(0xAC00)) << "Hangul without the option";
    EXPECT_TRUE(IsEastAsianChar(0xFF01));
    EXPECT_FALSE(IsEastAsianChar(0xFFE0));
    EXPECT_FALSE(IsEastAsianChar(L'A'));
    // The line finder's own sets do not hold the straight quote: a break before it is allowed.
    WordWrap_SetCallback(Width, nullptr);
    const LINES quoted = Wrap(L"\x6F22\"\x5B57", 1);
    EXPECT_EQ(quoted.lines.size(), 3u);
}
