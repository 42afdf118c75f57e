// PARSER: words, quotes, groups, blocks and '#' escapes; Explode, MergeArgv, Unescape; PARSERW::Explode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Parser.h"
#include "platform/LogRecorder.h"

namespace
{

// The parser's own messages among those logged (the pools log their block allocations too).
std::vector<std::string> ParseMessages(const LOGRECORDER& log)
{
    std::vector<std::string> found;
    // rfind with position 0 can match only at the start of the message, which makes it a prefix
    // test.
    for (const std::string& message : log.Lines())
        if (message.rfind("Parse>", 0) == 0 || message.rfind("ERROR! Max argc", 0) == 0)
            found.push_back(message);
    return found;
}

std::vector<std::string> Args(const PARSER& parser)
{
    std::vector<std::string> args;
    // The strings are copied out, so a list stays valid after the parser has gone on to another
    // line.
    for (int i = 0; i < parser.m_argc; ++i)
        args.push_back(parser.GetArgv(i));
    return args;
}

class ParserTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};

    PARSER m_parser;
};

TEST_F(ParserTest, SplitsLinesIntoArguments)
{
    struct CASE
    {
        const char* line;
        std::vector<std::string> args;
    };
    // Blanks, line ends and ';' are skipped between arguments, but a ';', quote or brace inside a
    // word stays part of it. A '(' ends the word, and its group becomes one argument without the
    // outer parentheses; a ')' in quotes does not close it. A block keeps its braces and gains a
    // space after the first one. Escapes are replaced inside quotes: "#:" gives ';', "#n", "#r"
    // and "#t" give control characters, and '#' before a quote gives that quote. Quoted text
    // inside groups and blocks keeps its quotes.
    const std::vector<CASE> cases = {
        {"", {}},
        {"  ; \t;\r\n ", {}},
        {"Set Text \"two words\"", {"Set", "Text", "two words"}},
        {"say 'single' \"\"", {"say", "single", ""}},
        {"a;b c", {"a;b", "c"}},
        {"word\"quoted\"{x}", {"word\"quoted\"{x}"}},
        {"Call(1, (2 + 3), \"x)\")", {"Call", "1, (2 + 3), \"x)\""}},
        {"(a b) c", {"a b", "c"}},
        {"If {Print \"}\"; {inner}} Else", {"If", "{ Print \"}\"; {inner}}", "Else"}},
        {"{a}{b}", {"{ a}", "{ b}"}},
        {"{}{}{}{}", {"{ }", "{ }", "{ }", "{ }"}},
        {"\"a#:b#n#r#t#\"#x\"", {"a;b\n\r\t\"x"}},
        {"'it#'s'", {"it's"}},
        {"f(\"a#:b\")", {"f", "\"a#;b\""}},
        {"f('#:')", {"f", "'#;'"}},
        {"{\"#:\" '#n'}", {"{ \"#;\" '#\n'}"}},
    };
    for (const CASE& c : cases)
    {
        // One parser serves all the cases, so each Parse must also drop the arguments of the line
        // before.
        ASSERT_TRUE(m_parser.Parse(c.line, nullptr)) << c.line;
        EXPECT_EQ(Args(m_parser), c.args) << c.line;
        EXPECT_TRUE(m_parser.IsParsed());
    }
    EXPECT_TRUE(ParseMessages(m_log).empty());
    // An index outside the arguments gives an empty string, not null, on both sides of the range.
    EXPECT_STREQ(m_parser.GetArgv(-1), "");
    EXPECT_STREQ(m_parser.GetArgv(m_parser.m_argc), "");
}

TEST_F(ParserTest, LongLinesAndManyBlocksStayInsideTheirBuffers)
{
    std::string line;
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i)
    {
        // Each block grows by the inserted space: "{7}" is read as three characters and comes out
        // as the four of "{ 7}".
        line += "{" + std::to_string(i) + "}";
        expected.push_back("{ " + std::to_string(i) + "}");
    }
    ASSERT_TRUE(m_parser.Parse(line.c_str(), nullptr));
    EXPECT_EQ(Args(m_parser), expected);

    // Empty blocks back to back write four characters for every two read (on a heap buffer, so the address
    // sanitizer sees any overrun).
    std::string blocks;
    // 340 blocks are 680 characters of input, and at four written for every two read they need
    // 1360 characters of output.
    for (int i = 0; i < 340; ++i)
        blocks += "{}";
    ASSERT_TRUE(m_parser.Parse(blocks.c_str(), nullptr));
    EXPECT_EQ(Args(m_parser), std::vector<std::string>(340, "{ }"));
}

TEST_F(ParserTest, UnterminatedInputFails)
{
    bool open = true;
    // With a flag to write to, an unclosed block is reported through the flag alone and nothing is
    // logged. Parse still returns false and leaves no arguments.
    EXPECT_FALSE(m_parser.Parse("If {Print a", &open));
    EXPECT_TRUE(open);
    EXPECT_TRUE(ParseMessages(m_log).empty());
    EXPECT_EQ(m_parser.m_argc, 0);
    EXPECT_FALSE(m_parser.IsParsed());

    // Without the flag the same line is logged as an error, since the caller has no other way to
    // learn the reason.
    EXPECT_FALSE(m_parser.Parse("If {Print a", nullptr));
    EXPECT_EQ(ParseMessages(m_log), std::vector<std::string>{"Parse> Error parsing \"If {Print a\""});

    // An open quote or parenthesis, or a '#' with nothing after it, is an error even when the flag
    // is passed. The flag is still true from the open block, so the first round shows that Parse
    // clears it.
    for (const char* line : {"say \"open", "f(a", "say 'x", "\"ends in escape#"})
    {
        m_log.Clear();
        EXPECT_FALSE(m_parser.Parse(line, &open)) << line;
        EXPECT_FALSE(open) << line;
        EXPECT_EQ(m_parser.m_argc, 0);
        EXPECT_EQ(ParseMessages(m_log),
                  std::vector<std::string>{std::string("Parse> Error parsing \"") + line + "\""});
    }
    // Earlier failures leave nothing behind that stops the same parser from taking a good line.
    ASSERT_TRUE(m_parser.Parse("ok now", &open));
    EXPECT_FALSE(open);
}

TEST_F(ParserTest, ExplodeKeepsOnlyNonEmptyPieces)
{
    // The second argument is a set of characters, each of which splits. Having no pieces at all
    // still counts as success, as the next two calls show.
    EXPECT_TRUE(m_parser.Explode(";;one;two,,three;", ";,"));
    EXPECT_EQ(Args(m_parser), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(m_parser.Explode(";;;", ";"));
    EXPECT_EQ(m_parser.m_argc, 0);
    EXPECT_TRUE(m_parser.Explode("", ";"));
    EXPECT_EQ(m_parser.m_argc, 0);
}

TEST_F(ParserTest, MergeArgvJoinsNeighbours)
{
    m_parser.Explode("a;b;c;d", ";");
    // The two numbers are the first and the last index, both included. With last not above first
    // there is nothing to join: the call returns false and the arguments stay.
    EXPECT_FALSE(m_parser.MergeArgv(2, 2, ';'));
    EXPECT_FALSE(m_parser.MergeArgv(3, 1, ';'));
    EXPECT_EQ(m_parser.m_argc, 4);
    EXPECT_TRUE(m_parser.MergeArgv(1, 2, ';'));
    EXPECT_EQ(Args(m_parser), (std::vector<std::string>{"a", "b;c", "d"}));
    // Indices are clamped into the arguments.
    EXPECT_TRUE(m_parser.MergeArgv(-5, 99, '|'));
    // The range -5 to 99 became 0 to 2. Only the new joins use '|'; the ';' from the earlier merge
    // is now plain text.
    EXPECT_EQ(Args(m_parser), (std::vector<std::string>{"a|b;c|d"}));

    m_parser.Explode("x;y", ";");
    EXPECT_TRUE(m_parser.MergeArgv(0, 1, ';'));
    EXPECT_EQ(Args(m_parser), (std::vector<std::string>{"x;y"}));

    // Every separator between two pieces comes back, not only the last one.
    m_parser.Explode("x;;;y;z", ";");
    EXPECT_TRUE(m_parser.MergeArgv(0, 2, ';'));
    EXPECT_EQ(Args(m_parser), (std::vector<std::string>{"x;;;y;z"}));
}

TEST_F(ParserTest, UnescapeReplacesEscapesInPlace)
{
    GENSTRING<char> text;
    text = "line#nnext#:#t#r##x#";
    EXPECT_EQ(text.Length(), 20u);
    m_parser.Unescape(text);
    EXPECT_STREQ(text.S(), "line\nnext;\t\r#x");
    // Five escapes shrink by one character each and the lone '#' at the end is dropped: 20 - 5 - 1
    // = 14. "##" gives a single '#', and the x after it is not taken for an escape.
    EXPECT_EQ(text.Length(), 14u);
    EXPECT_EQ(m_parser.m_argc, 0);

    text = "a#nb";
    m_parser.Unescape(text);
    EXPECT_EQ(text.Length(), 3u);
    GENSTRING<char> empty;
    m_parser.Unescape(empty);
    EXPECT_STREQ(empty.S(), "");
}

TEST_F(ParserTest, WideExplodeSplitsAndCapsThePieces)
{
    PARSERW wide;
    // Both the text and the set of separators hold characters beyond ASCII. The two spaces after
    // "one" give no empty piece, so three remain.
    EXPECT_TRUE(wide.Explode(L"\x20AC one  two\x263A", L" \x263A"));
    ASSERT_EQ(wide.m_argc, 3);
    EXPECT_EQ(std::wstring(wide.GetArgv(0)), L"\x20AC");
    EXPECT_EQ(std::wstring(wide.GetArgv(2)), L"two");
    EXPECT_EQ(std::wstring(wide.GetArgv(3)), L"");

    std::wstring many;
    for (int i = 0; i < PARSERW::MAX_ARGC + 5; ++i)
        many += L"p ";
    m_log.Clear();
    // Reaching the limit is not a failure: the first MAX_ARGC pieces are kept, and each of the
    // five left over logs its own message.
    EXPECT_TRUE(wide.Explode(many.c_str(), L" "));
    EXPECT_EQ(wide.m_argc, PARSERW::MAX_ARGC);
    EXPECT_EQ(ParseMessages(m_log), std::vector<std::string>(5, "ERROR! Max argc reached when parsing!"));
}

} // namespace
