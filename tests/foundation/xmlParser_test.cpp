// Tests of the XML reader: its lenient rules, its errors, the node queries, and trees compared with a
// reference parser on real and generated documents.
#include "foundation/xmlParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LogRecorder.h"

#ifdef KORVAN_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace
{

// UTF-8 to UTF-16 units, one per wchar_t.
std::wstring widenUtf8(const std::string& text)
{
    std::wstring out;
    // The byte count is an upper bound: a sequence of up to three bytes gives one unit and one of
    // four bytes gives at most two.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned int code = c;
        size_t extra = 0;
        // The lead byte tells how many bytes follow and which of its low bits belong to the code.
        if (c >= 0xF0)
            code = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            code = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            code = c & 0x1F, extra = 1;
        ++i;
        // The size check ends a sequence that the text cuts short.
        for (size_t k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Codes above 0xFFFF become a surrogate pair even where wchar_t could hold them whole.
        // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<wchar_t>(code));
        }
    }
    return out;
}

// Makes wide text printable in test messages. Null gives an empty string, and anything outside
// ASCII becomes '?', so different texts can look alike here.
std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// Counts by asking for one index after another until getText returns null, the answer for an index
// past the last text.
int textCount(const XMLNode& node)
{
    int n = 0;
    while (node.getText(n))
        ++n;
    return n;
}

// Works like textCount, but the sign of the end is a clear section without an open tag.
int clearCount(const XMLNode& node)
{
    int n = 0;
    while (node.getClear(n).m_openTag)
        ++n;
    return n;
}

// nElement counts attributes, children, texts and clear sections together, so the attributes are
// what remains after taking off the other three.
int attributeCount(const XMLNode& node)
{
    return node.nElement() - node.nChildNode() - textCount(node) - clearCount(node);
}

// Records log lines while a test runs. GoogleTest builds a new fixture for each test, so the line
// counts start from nothing each time.
class XmlParserTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_WARNING};
};

TEST_F(XmlParserTest, UnclosedElementsAreKept)
{
    XMLResults results = {XML_ERROR_NONE, -1, -1};
    // Neither a nor b is closed. The end of the text closes both without an error, and passing a
    // tag name returns that element rather than the document.
    XMLNode a = XMLNode::parseString(L"<a><b x=\"1\"><c/>", L"a", &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    EXPECT_EQ(results.m_line, -1);
    ASSERT_EQ(a.nChildNode(), 1);
    XMLNode b = a.getChildNode(0);
    EXPECT_STREQ(b.getAttribute(L"x"), L"1");
    ASSERT_EQ(b.nChildNode(), 1);
    EXPECT_STREQ(b.getChildNode(0).GetName(), L"c");
}

// The end tag of a also closes the open c and b, which gives a warning but no position. Parsing
// goes on, so d becomes a sibling of a.
TEST_F(XmlParserTest, MismatchedEndTagClosesUpToTheElementItNames)
{
    XMLResults results = {XML_ERROR_NONE, -1, -1};
    XMLNode document = XMLNode::parseString(L"<a><b><c></a><d/>", nullptr, &results);
    EXPECT_EQ(results.m_error, XML_WARNING_UNMATCHED_END_TAG);
    EXPECT_EQ(results.m_line, -1) << "no position for a warning";
    // The document node itself has no name.
    EXPECT_EQ(document.GetName(), nullptr);
    ASSERT_EQ(document.nChildNode(), 2);
    EXPECT_STREQ(document.getChildNode(0).GetName(), L"a");
    EXPECT_STREQ(document.getChildNode(1).GetName(), L"d");
    XMLNode b = document.getChildNode(0).getChildNode(0);
    ASSERT_EQ(b.nChildNode(), 1);
    EXPECT_EQ(b.getChildNode(0).nChildNode(), 0);
}

TEST_F(XmlParserTest, EndTagsMatchIgnoringCase)
{
    XMLResults results;
    // Case is ignored both in matching end tags and in looking up names, and a blank before the
    // '>' is allowed. Names keep the case of their start tag.
    XMLNode a = XMLNode::parseString(L"<Object><Inner>t</INNER></object >", L"OBJECT", &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    EXPECT_STREQ(a.GetName(), L"Object");
    EXPECT_STREQ(a.getChildNode(L"inner").getText(), L"t");
}

// With no element open, an end tag that matches nothing stops the parse with a warning: a is kept
// and b is never read. The same mistake inside an open element is an error, as
// ErrorsComeWithTheirPosition shows.
TEST_F(XmlParserTest, StrayEndTagEndsTheParseAndKeepsTheTree)
{
    XMLResults results;
    XMLNode document = XMLNode::parseString(L"<a/></x><b/>", nullptr, &results);
    EXPECT_EQ(results.m_error, XML_WARNING_UNMATCHED_END_TAG);
    ASSERT_EQ(document.nChildNode(), 1);
    EXPECT_STREQ(document.getChildNode(0).GetName(), L"a");
}

// No end tag closes a declaration, so the elements after it become its children: the document has
// one child, and root and tail sit below that.
TEST_F(XmlParserTest, DeclarationTakesTheFollowingElementsAsChildren)
{
    const wchar_t* text = L"<?xml version=\"1.0\" encoding='UTF-8'?>\n<root a=\"1\"><x/></root><tail/>";
    XMLNode document = XMLNode::parseString(text);
    ASSERT_EQ(document.nChildNode(), 1);
    XMLNode declaration = document.getChildNode(0);
    EXPECT_TRUE(declaration.isDeclaration());
    EXPECT_STREQ(declaration.GetName(), L"xml");
    EXPECT_STREQ(declaration.getAttribute(L"version"), L"1.0");
    EXPECT_STREQ(declaration.getAttribute(L"encoding"), L"UTF-8");
    EXPECT_EQ(attributeCount(declaration), 2) << "the closing '?' adds no attribute";
    ASSERT_EQ(declaration.nChildNode(), 2);
    EXPECT_STREQ(declaration.getChildNode(1).GetName(), L"tail");

    // The search for a tag goes down through the declaration, so callers can ask for the root by
    // name whether or not the text starts with one.
    XMLNode root = XMLNode::parseString(text, L"ROOT");
    EXPECT_STREQ(root.GetName(), L"root");
    EXPECT_FALSE(root.isDeclaration());
    EXPECT_STREQ(root.getAttribute(L"A"), L"1");
    // Unquoted declaration values lose the trailing '?' too.
    EXPECT_STREQ(XMLNode::parseString(L"<?xml version=1.0?><r/>").getChildNode(0).getAttribute(L"version"),
                 L"1.0");
}

TEST_F(XmlParserTest, TagWalkFallsBackToTheLastChildExamined)
{
    // When no name matches, the result is the last child looked at, here b, and not an empty node.
    // A caller that needs a particular tag has to compare the name itself.
    EXPECT_STREQ(XMLNode::parseString(L"<a/><b/>", L"zz").GetName(), L"b");
    EXPECT_TRUE(XMLNode::parseString(L"", L"zz").isEmpty());
    // An empty text without a tag name still gives a document node, just one with no elements.
    XMLNode document = XMLNode::parseString(L"");
    EXPECT_FALSE(document.isEmpty());
    EXPECT_EQ(document.nElement(), 0);
}

// Clear sections are five kinds of markup whose content is stored as written, with no decoding and
// no child elements.
TEST_F(XmlParserTest, ClearSectionsKeepTheirTextUnchanged)
{
    const wchar_t* text = L"<a>one<!-- a <b> &amp; --><![CDATA[x<y>&z]]><!DOCTYPE d><pre>p</PRE>"
                          L"<SCRIPT>if a<b then</Script>two</a>";
    XMLResults results;
    XMLNode a = XMLNode::parseString(text, L"a", &results);
    ASSERT_EQ(results.m_error, XML_ERROR_NONE);
    EXPECT_EQ(a.nChildNode(), 0);
    struct Expected
    {
        const wchar_t* m_open;
        const wchar_t* m_value;
        const wchar_t* m_close;
    };
    // The tags come back in one fixed spelling, whatever the text used: <pre> is reported as <PRE>
    // and <SCRIPT> as <Script>. The blank after <!DOCTYPE belongs to the value.
    const Expected expected[] = {{L"<!--", L" a <b> &amp; ", L"-->"},
                                 {L"<![CDATA[", L"x<y>&z", L"]]>"},
                                 {L"<!DOCTYPE", L" d", L">"},
                                 {L"<PRE>", L"p", L"</PRE>"},
                                 {L"<Script>", L"if a<b then", L"</Script>"}};
    ASSERT_EQ(clearCount(a), 5);
    for (int i = 0; i < 5; ++i)
    {
        const XMLClear clear = a.getClear(i);
        EXPECT_STREQ(clear.m_openTag, expected[i].m_open) << i;
        EXPECT_STREQ(clear.m_value, expected[i].m_value) << i;
        EXPECT_STREQ(clear.m_closeTag, expected[i].m_close) << i;
    }
    ASSERT_EQ(textCount(a), 2);
    EXPECT_STREQ(a.getText(0), L"one");
    EXPECT_STREQ(a.getText(1), L"two");
    // Five clear sections and two texts.
    EXPECT_EQ(a.nElement(), 7);
}

TEST_F(XmlParserTest, EntityReferencesDecodeIgnoringCase)
{
    XMLNode a = XMLNode::parseString(L"<a v=\"&LT;x&Gt; &amp;amp; &APOS;&quot;\" w=&amp;>raw &amp; <b/>"
                                     L"  done &lt;&AMP;  </a>",
                                     L"a");
    // Decoding runs once: &amp;amp; becomes &amp; and is not decoded again.
    EXPECT_STREQ(a.getAttribute(L"v"), L"<x> &amp; '\"");
    EXPECT_STREQ(a.getAttribute(L"w"), L"&");
    // Text before a start tag is kept as written; text before an end tag is decoded.
    EXPECT_STREQ(a.getText(0), L"raw &amp;");
    // Blanks around a text are dropped before it is stored.
    EXPECT_STREQ(a.getText(1), L"done <&");
    EXPECT_TRUE(m_log.Lines().empty());

    // The eight characters are cut to seven, so the second reference lacks its ';'. It loses only
    // its '&' and leaves one line in the log.
    wchar_t* decoded = fromXMLString(L"&lt;&lt;", 7);
    EXPECT_STREQ(decoded, L"<lt") << "a reference cut by the length is not decoded";
    // The decoded string belongs to the caller, who releases it with free.
    free(decoded);
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

// A reference is decoded wherever its '&' stands: in any token of a text, in a quote that does not close,
// in a quoted or plain attribute value.
TEST_F(XmlParserTest, ReferencesAreFoundInEveryKindOfToken)
{
    struct TextCase
    {
        const wchar_t* m_text;
        const wchar_t* m_expected;
    };
    // These texts hold characters that also mean something inside a tag, such as quotes, '=' and
    // '/'. In a text they are plain characters and must come out unchanged around the decoded
    // references.
    const TextCase cases[] = {
        {L"<a>x \"q&amp;\" = y</a>", L"x \"q&\" = y"},
        {L"<a>x 'it&amp;s</a>", L"x 'it&s"},
        {L"<a>a/b &lt; c</a>", L"a/b < c"},
        {L"<a>'&amp;' \"&gt;</a>", L"'&' \">"},
    };
    for (const TextCase& c : cases)
    {
        XMLResults results;
        XMLNode a = XMLNode::parseString(c.m_text, L"a", &results);
        EXPECT_EQ(results.m_error, XML_ERROR_NONE) << narrow(c.m_text);
        EXPECT_STREQ(a.getText(), c.m_expected) << narrow(c.m_text);
    }
    XMLNode a = XMLNode::parseString(L"<a v='q&amp;' w=x&lt;y u=\"a'b&AMP;\"/>", L"a");
    EXPECT_STREQ(a.getAttribute(L"v"), L"q&");
    EXPECT_STREQ(a.getAttribute(L"w"), L"x<y");
    EXPECT_STREQ(a.getAttribute(L"u"), L"a'b&");
    EXPECT_TRUE(m_log.Lines().empty());
}

// Tags that begin like a clear section but are none are elements; an end tag whose name goes on after a '/'
// still closes the element it begins with.
TEST_F(XmlParserTest, NearClearTagsAreElements)
{
    XMLResults results;
    // A blank is enough to make the difference: <PRE > is an ordinary element while <PRE> opens a
    // clear section. The final </a/b> closes a.
    XMLNode a =
        XMLNode::parseString(L"<a><p/><Pr/><s/><Scrip/><!x/><!-/><PRE >q</PRE></a/b>", L"a", &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    ASSERT_EQ(a.nChildNode(), 7);
    const wchar_t* names[] = {L"p", L"Pr", L"s", L"Scrip", L"!x", L"!-", L"PRE"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(a.getChildNode(i).GetName(), names[i]) << i;
    EXPECT_EQ(clearCount(a), 0);
}

// Only the '&' is dropped and the rest stays, so AT&T reads as ATT. Numeric references such as
// &#233; are not decoded either. The four log lines come from one reference in the attribute and
// three in the text, in reading order.
TEST_F(XmlParserTest, UnknownReferenceLosesItsAmpersandAndTheParseGoesOn)
{
    XMLResults results;
    XMLNode a = XMLNode::parseString(L"<a v=\"AT&T\">R&D &#233; &nbsp;</a><b/>", nullptr, &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    ASSERT_EQ(a.nChildNode(), 2);
    EXPECT_STREQ(a.getChildNode(0).getAttribute(L"v"), L"ATT");
    EXPECT_STREQ(a.getChildNode(0).getText(), L"RD #233; nbsp;");
    ASSERT_EQ(m_log.Lines().size(), 4u);
    EXPECT_EQ(m_log.Lines()[0], "fromXMLString> unknown escape character: '&T'");
    EXPECT_EQ(m_log.Lines()[2], "fromXMLString> unknown escape character: '&#233'");
}

TEST_F(XmlParserTest, AttributesWithoutValue)
{
    // A value of null means either an attribute without '=' or no such attribute; only the count
    // tells them apart.
    XMLNode a = XMLNode::parseString(L"<a flag other=\"2\" last/>", L"a");
    EXPECT_EQ(attributeCount(a), 3);
    EXPECT_EQ(a.getAttribute(L"flag"), nullptr);
    EXPECT_EQ(a.getAttribute(L"last"), nullptr);
    EXPECT_EQ(a.getAttribute(L"missing"), nullptr);
    // The counter is where the search starts and, after a match, the index following it: other is
    // attribute 1, so it becomes 2.
    int i = 0;
    EXPECT_STREQ(a.getAttribute(L"other", &i), L"2");
    EXPECT_EQ(i, 2);
}

// Start tags read as their tokens say, whatever the spacing and quoting of the attributes.
TEST_F(XmlParserTest, AttributeFormsReadAsTheirTokensSay)
{
    struct Attribute
    {
        const wchar_t* m_name;
        const wchar_t* m_value; // null: written without "="
    };
    struct FormCase
    {
        const wchar_t* m_text;
        std::vector<Attribute> m_attributes;
        int m_children;
    };
    // A child count of -1 marks the case that must fail to parse instead of giving attributes.
    const FormCase cases[] = {
        {L"<a b = \"1\"\tc\n=\n'2' >", {{L"b", L"1"}, {L"c", L"2"}}, 0},
        {L"<a b=\"1\"c='2'/>", {{L"b", L"1"}, {L"c", L"2"}}, 0},
        {L"<a b=1 c=\"x y\"><d/></a>", {{L"b", L"1"}, {L"c", L"x y"}}, 1},
        {L"<a flag b='1' other>", {{L"flag", nullptr}, {L"b", L"1"}, {L"other", nullptr}}, 0},
        {L"<a b='say \"hi\"' c=\"it's\">", {{L"b", L"say \"hi\""}, {L"c", L"it's"}}, 0},
        {L"<a b=\"&lt;&amp;x\" c='' d=\"&quot;\"/>", {{L"b", L"<&x"}, {L"c", L""}, {L"d", L"\""}}, 0},
        {L"<a b=\"x/>y\" c=\"p>q\"><e/></a>", {{L"b", L"x/>y"}, {L"c", L"p>q"}}, 1},
        // A quote that meets a '<' first does not close: the value is a plain token from the quote on.
        {L"<a b=\"x <c/>", {{L"b", L"\"x"}}, -1},
    };
    for (const FormCase& c : cases)
    {
        XMLResults results;
        XMLNode a = XMLNode::parseString(c.m_text, L"a", &results);
        SCOPED_TRACE(narrow(c.m_text));
        if (c.m_children < 0)
        {
            EXPECT_EQ(results.m_error, XML_ERROR_UNEXPECTED_TOKEN);
            continue;
        }
        ASSERT_EQ(results.m_error, XML_ERROR_NONE);
        ASSERT_EQ(attributeCount(a), static_cast<int>(c.m_attributes.size()));
        int position = 0;
        for (const Attribute& attribute : c.m_attributes)
        {
            const int before = position;
            const wchar_t* value = a.getAttribute(attribute.m_name, &position);
            // The search resumes behind the previous attribute, so moving on by exactly one shows
            // that the names are stored in the written order with nothing between them.
            EXPECT_EQ(position, before + 1) << narrow(attribute.m_name);
            if (attribute.m_value)
                EXPECT_STREQ(value, attribute.m_value) << narrow(attribute.m_name);
            else
                EXPECT_EQ(value, nullptr) << narrow(attribute.m_name);
        }
        EXPECT_EQ(a.nChildNode(), c.m_children);
    }

    // A declaration's values lose a trailing '?', and the '?' before its '>' adds no attribute.
    XMLNode declaration =
        XMLNode::parseString(L"<?xml version=\"1.0?\" standalone='yes'?><r/>").getChildNode(0);
    EXPECT_TRUE(declaration.isDeclaration());
    EXPECT_EQ(attributeCount(declaration), 2);
    EXPECT_STREQ(declaration.getAttribute(L"version"), L"1.0");
    EXPECT_STREQ(declaration.getAttribute(L"standalone"), L"yes");
}

// Many attributes on one element keep their order and their order entries.
TEST_F(XmlParserTest, ManyAttributesKeepTheirOrder)
{
    // Enough attributes to make the storage for a single element grow far beyond its usual size.
    const int count = 3000;
    std::wstring text = L"<a";
    for (int i = 0; i < count; ++i)
        text += L" n" + std::to_wstring(i) + L"='" + std::to_wstring(i * 7) + L"'";
    text += L">tail</a>";
    XMLNode a = XMLNode::parseString(text.c_str(), L"a");
    ASSERT_EQ(attributeCount(a), count);
    // The extra entry is the text.
    EXPECT_EQ(a.nElement(), count + 1);
    int position = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::wstring name = L"n" + std::to_wstring(i);
        // Passing the position on also keeps this loop from searching from the start for each of
        // the 3000 names.
        const wchar_t* value = a.getAttribute(name.c_str(), &position);
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value, std::to_wstring(i * 7)) << i;
        EXPECT_EQ(position, i + 1);
    }
    EXPECT_STREQ(a.getText(), L"tail");
}

// One text that must fail, with the error and the place reported for it. Lines and columns count
// from 1.
struct ErrorCase
{
    const wchar_t* m_text;
    XMLError m_error;
    int m_line;
    int m_column;
};

// Each text fails to parse with its error at its line and column.
template <size_t N>
void ExpectErrors(const ErrorCase (&cases)[N])
{
    for (const ErrorCase& c : cases)
    {
        // The position starts at -1 so that a parse that reports nothing can't pass for one that
        // does.
        XMLResults results = {XML_ERROR_NONE, -1, -1};
        // After an error the caller gets an empty node and none of the elements read before it.
        EXPECT_TRUE(XMLNode::parseString(c.m_text, nullptr, &results).isEmpty()) << narrow(c.m_text);
        EXPECT_EQ(results.m_error, c.m_error) << narrow(c.m_text);
        EXPECT_EQ(results.m_line, c.m_line) << narrow(c.m_text);
        EXPECT_EQ(results.m_column, c.m_column) << narrow(c.m_text);
    }
}

TEST_F(XmlParserTest, ErrorsComeWithTheirPosition)
{
    // The column is the one just after the token that failed. In "<a>x > y</a>" the '>' is
    // character 6, so the error is at column 7. An unclosed CDATA section is reported after its
    // open tag, at column 13, not at the end of the text. A line break starts again at column 1.
    const ErrorCase cases[] = {
        {L"<a><>", XML_ERROR_MISSING_START_TAG_NAME, 1, 6},
        {L"<a></>", XML_ERROR_MISSING_END_TAG_NAME, 1, 7},
        {L"<a></a", XML_ERROR_MISSING_END_TAG_NAME, 1, 7},
        {L"<a><![CDATA[x", XML_ERROR_UNMATCHED_END_TAG, 1, 13},
        {L"<a>\n<b>\n</c></b></a>", XML_ERROR_UNMATCHED_END_TAG, 3, 5},
        {L"<a>x > y</a>", XML_ERROR_UNEXPECTED_TOKEN, 1, 7},
        {L"<a>x /></a>", XML_ERROR_UNEXPECTED_TOKEN, 1, 8},
        {L"<a b=\"1\" \"2\">", XML_ERROR_UNEXPECTED_TOKEN, 1, 13},
        {L"<a b=>", XML_ERROR_UNEXPECTED_TOKEN, 1, 7},
        {L"<a b", XML_ERROR_UNEXPECTED_TOKEN, 1, 5},
    };
    ExpectErrors(cases);

    // Without any text to point into, the position is 0, 0 rather than a place counted from 1.
    XMLResults results = {XML_ERROR_NONE, -1, -1};
    EXPECT_TRUE(XMLNode::parseString(nullptr, nullptr, &results).isEmpty());
    EXPECT_EQ(results.m_error, XML_ERROR_NO_ELEMENTS);
    EXPECT_EQ(results.m_line, 0);
    EXPECT_EQ(results.m_column, 0);

    results = {XML_ERROR_NONE, -1, -1};
    EXPECT_TRUE(XMLNode::parseFile("/nonexistent/file.xml", nullptr, &results).isEmpty());
    EXPECT_EQ(results.m_error, XML_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(results.m_line, 0);
    EXPECT_EQ(results.m_column, 0);
}

// A text cut anywhere: the error where the cut leaves the parse, counted from the text's end.
TEST_F(XmlParserTest, ErrorsAtTheEndOfTheText)
{
    // A text that ends inside a tag is an error whichever token is missing. Most are reported one
    // column past the last character; the unclosed comment is again reported just after its open
    // tag.
    const ErrorCase cases[] = {
        {L"<", XML_ERROR_MISSING_START_TAG_NAME, 1, 2},
        {L"<a", XML_ERROR_UNEXPECTED_TOKEN, 1, 3},
        {L"<a ", XML_ERROR_UNEXPECTED_TOKEN, 1, 4},
        {L"<a/", XML_ERROR_UNEXPECTED_TOKEN, 1, 4},
        {L"<a b=", XML_ERROR_UNEXPECTED_TOKEN, 1, 6},
        {L"<a b=\"c", XML_ERROR_UNEXPECTED_TOKEN, 1, 8},
        {L"<a b=\"c\"", XML_ERROR_UNEXPECTED_TOKEN, 1, 9},
        {L"<a>\n  <b c=\"1\"\n", XML_ERROR_UNEXPECTED_TOKEN, 3, 1},
        {L"<a></", XML_ERROR_MISSING_END_TAG_NAME, 1, 6},
        {L"<a x='1'></a", XML_ERROR_MISSING_END_TAG_NAME, 1, 13},
        {L"<a><!-- x", XML_ERROR_UNMATCHED_END_TAG, 1, 8},
        {L"<a>\n<?b", XML_ERROR_UNEXPECTED_TOKEN, 2, 4},
    };
    ExpectErrors(cases);

    // Cut outside a tag, the parse just ends: the elements read so far are the tree.
    XMLResults results = {XML_ERROR_NONE, -1, -1};
    XMLNode a = XMLNode::parseString(L"<a x='1'><b/>text", L"a", &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    EXPECT_STREQ(a.getAttribute(L"x"), L"1");
    EXPECT_EQ(a.nChildNode(), 1);
    EXPECT_EQ(a.getText(), nullptr) << "a text is only added when a tag follows it";
}

TEST_F(XmlParserTest, ErrorTexts)
{
    // The table is indexed by the numeric error code, so its order has to follow the enum.
    const wchar_t* texts[] = {L"No error",
                              L"Warning: Unmatched end tag",
                              L"Error: No XML data",
                              L"Error: First token not start tag",
                              L"Error: Missing start tag name",
                              L"Error: Missing end tag name",
                              L"Error: Unmatched quote",
                              L"Error: Unmatched end tag",
                              L"Error: Unexpected token found",
                              L"Error: Invalid tag found",
                              L"Error: No elements found",
                              L"Error: File not found",
                              L"Error: First Tag not found"};
    for (int i = 0; i <= 12; ++i)
        EXPECT_STREQ(XMLNode::getError(static_cast<XMLError>(i)), texts[i]) << i;
    // Codes past the last known one get a fallback text, so the result can be printed without a
    // check.
    EXPECT_STREQ(XMLNode::getError(static_cast<XMLError>(13)), L"Unknown");
}

TEST_F(XmlParserTest, NodeQueries)
{
    XMLNode root =
        XMLNode::parseString(L"<r><item n='1'/><Other/><ITEM n='2' n='3'/><item n='4'>t</item></r>", L"r");
    EXPECT_EQ(root.nChildNode(), 4);
    EXPECT_EQ(root.nChildNode(L"Item"), 3);
    EXPECT_EQ(root.nChildNode(L"none"), 0);

    std::vector<std::string> seen;
    // The counter carries the search from one match to the next. Matches at children 0, 2 and 3
    // move it to 1, 3 and 4, and the empty node that ends the loop leaves it alone.
    int i = 0;
    for (XMLNode item = root.getChildNode(L"item", &i); !item.isEmpty();
         item = root.getChildNode(L"item", &i))
        seen.push_back(narrow(item.getAttribute(L"N")));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ(i, 4) << "the counter stays after the last match";
    EXPECT_STREQ(root.getChildNode(L"other").GetName(), L"Other");

    // This element has n twice. Both are kept, and the counter reaches the second one; a lookup
    // from the start finds 2.
    XMLNode second = root.getChildNode(2);
    int a = 0;
    EXPECT_STREQ(second.getAttribute(L"n", &a), L"2");
    EXPECT_STREQ(second.getAttribute(L"n", &a), L"3");
    EXPECT_EQ(second.getAttribute(L"n", &a), nullptr);
    EXPECT_EQ(a, 2);

    XMLNode last = root.getChildNode(3);
    EXPECT_STREQ(last.getText(0), L"t");
    EXPECT_EQ(last.getText(1), nullptr);
    // Indexes below 0 and past the end give null or an empty node, which is what lets loops probe
    // until nothing comes back.
    EXPECT_EQ(last.getText(-1), nullptr);
    EXPECT_EQ(last.getClear(0).m_value, nullptr);
    EXPECT_EQ(last.nElement(), 2);
    EXPECT_TRUE(root.getChildNode(4).isEmpty());
    EXPECT_TRUE(root.getChildNode(-1).isEmpty());

    // A default node has no data behind it, yet each query has an answer, so calls can be chained
    // without testing every step.
    const XMLNode empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isDeclaration());
    EXPECT_EQ(empty.GetName(), nullptr);
    EXPECT_EQ(empty.nChildNode(), 0);
    EXPECT_EQ(empty.nChildNode(L"x"), 0);
    EXPECT_TRUE(empty.getChildNode(0).isEmpty());
    EXPECT_TRUE(empty.getChildNode(L"x").isEmpty());
    EXPECT_EQ(empty.getAttribute(L"x"), nullptr);
    EXPECT_EQ(empty.getText(), nullptr);
    EXPECT_EQ(empty.getClear().m_openTag, nullptr);
    EXPECT_EQ(empty.nElement(), 0);
}

TEST_F(XmlParserTest, ChildHandleOutlivesItsDocument)
{
    XMLNode child;
    {
        // The document handle goes at the end of this block. The handle on b must keep alive all
        // it reaches, names and attribute values included.
        XMLNode document = XMLNode::parseString(L"<?xml version='1'?><a><b x='1'><c/></b><d/></a>");
        child = document.getChildNode(0).getChildNode(0).getChildNode(0);
        XMLNode copy = document;
        copy = copy; // assigning a handle to itself keeps its data
        EXPECT_EQ(copy.nChildNode(), 1);
    }
    EXPECT_STREQ(child.GetName(), L"b");
    EXPECT_STREQ(child.getAttribute(L"x"), L"1");
    EXPECT_STREQ(child.getChildNode(0).GetName(), L"c");
}

TEST_F(XmlParserTest, AddChildAppends)
{
    XMLNode root = XMLNode::parseString(L"<r><a/></r>", L"r");
    // The name is allocated with malloc and not freed here: the node takes it over.
    wchar_t* name = static_cast<wchar_t*>(malloc(2 * sizeof(wchar_t)));
    name[0] = L'n';
    name[1] = 0;
    XMLNode added = root.addChild(name, 0);
    EXPECT_STREQ(added.GetName(), L"n");
    EXPECT_EQ(root.nChildNode(), 2);
    EXPECT_STREQ(root.getChildNode(1).GetName(), L"n");
    // A null name adds nothing and returns an empty node, so the element count stays at 2.
    EXPECT_TRUE(root.addChild(nullptr, 0).isEmpty());
    EXPECT_EQ(root.nElement(), 2);
}

// A parsed node keeps its arrays with its strings; added children move them out and keep the order.
TEST_F(XmlParserTest, AddChildGrowsAParsedNodeRepeatedly)
{
    XMLNode root = XMLNode::parseString(L"<r a='1'>text<c/></r>", L"r");
    // Adding two children makes the node grow once out of its parsed storage and once more after
    // that.
    for (const wchar_t* name : {L"x", L"y"})
    {
        wchar_t* copy = static_cast<wchar_t*>(malloc(2 * sizeof(wchar_t)));
        wcscpy(copy, name);
        root.addChild(copy, 0);
    }
    ASSERT_EQ(root.nChildNode(), 3);
    EXPECT_STREQ(root.getChildNode(2).GetName(), L"y");
    EXPECT_STREQ(root.getAttribute(L"a"), L"1");
    EXPECT_STREQ(root.getText(), L"text");
    // One attribute, one text and three children: c from the parse, then x and y.
    EXPECT_EQ(root.nElement(), 5);
}

TEST_F(XmlParserTest, DeepNestingNeitherOverflowsParsingNorRelease)
{
    // At this depth, one stack frame per level, in reading or in releasing, could exhaust the
    // stack.
    const int depth = 100000;
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"<a>";
    text += L"<leaf/>";
    for (int i = 0; i < depth; ++i)
        text += L"</a>";
    {
        // The block ends while this is the only handle, so the whole tree is released right here.
        XMLNode document = XMLNode::parseString(text.c_str());
        EXPECT_EQ(document.nChildNode(), 1);
    }
    XMLResults results;
    XMLNode node = XMLNode::parseString(text.c_str(), L"a", &results);
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    int levels = 0;
    // The bound on levels ends the walk if a node were ever to lead back to itself.
    while (node.nChildNode() == 1 && levels <= depth)
    {
        // The assignment lets go of the parent while moving to its child, so the tree must survive
        // on the child's handle alone.
        node = node.getChildNode(0);
        ++levels;
    }
    // The walk starts on the outermost a, so 99999 steps pass the inner ones and one more reaches
    // leaf.
    EXPECT_EQ(levels, depth);
    EXPECT_STREQ(node.GetName(), L"leaf");
}

// Handles on the nodes of several trees, kept, copied and assigned across other parses and releases: each
// tree stays whole while any handle on one of its nodes lives.
TEST_F(XmlParserTest, HandlesKeepTheirTreesAcrossOtherParses)
{
    XMLNode kept;
    XMLNode other;
    {
        XMLNode first = XMLNode::parseString(L"<r><a v='1'><b>deep</b></a><c/></r>", L"r");
        kept = first.getChildNode(L"a");
        XMLNode second = XMLNode::parseString(L"<s><t w='2'/></s>", L"s");
        other = second.getChildNode(0);
        XMLNode third = XMLNode::parseString(L"<u/>");
        third = second; // the third tree goes, the second gets a handle more
    }
    // Further parses are likely to reuse any memory that was released, so a tree freed too early
    // would show these values instead of its own.
    for (int i = 0; i < 3; ++i)
    {
        XMLNode noise = XMLNode::parseString(L"<n x='overwrite'>overwrite overwrite</n>", L"n");
        EXPECT_STREQ(noise.getAttribute(L"x"), L"overwrite");
    }
    EXPECT_STREQ(kept.getAttribute(L"v"), L"1");
    EXPECT_STREQ(kept.getChildNode(0).getText(), L"deep");
    EXPECT_STREQ(other.getAttribute(L"w"), L"2");

    XMLNode grandchild = kept.getChildNode(0);
    kept = other; // the first tree now lives only through its grandchild
    EXPECT_STREQ(kept.GetName(), L"t");
    EXPECT_STREQ(grandchild.GetName(), L"b");
    EXPECT_STREQ(grandchild.getText(), L"deep");
    other = XMLNode();
    // Both ways of emptying a handle are used, a new node and the shared empty one. The second
    // tree now depends on kept alone.
    grandchild = XMLNode::emptyXMLNode;
    EXPECT_STREQ(kept.getAttribute(L"w"), L"2");
}

// Strings and node counts past the size of the reader's largest block of memory.
TEST_F(XmlParserTest, LargeTextsAndManyNodes)
{
    // The same long string serves as an attribute value and as a text, with 60000 elements stored
    // between the two.
    const std::wstring big(700000, L'\x4e2d');
    const int elements = 60000;
    std::wstring text = L"<r v='" + big + L"'>";
    for (int i = 0; i < elements; ++i)
        text += L"<e i='" + std::to_wstring(i) + L"'>t" + std::to_wstring(i) + L"</e>";
    text += big + L"&amp;</r>";
    XMLResults results;
    XMLNode r = XMLNode::parseString(text.c_str(), L"r", &results);
    ASSERT_EQ(results.m_error, XML_ERROR_NONE);
    // One side is a std::wstring, so this compares the characters and not the pointers.
    EXPECT_EQ(r.getAttribute(L"v"), big);
    EXPECT_EQ(r.getText(), big + L"&");
    ASSERT_EQ(r.nChildNode(), elements);
    // Steps of 997 test 61 elements spread over the whole range instead of all 60000.
    for (int i = 0; i < elements; i += 997)
    {
        const XMLNode e = r.getChildNode(i);
        EXPECT_EQ(e.getAttribute(L"i"), std::to_wstring(i));
        EXPECT_EQ(e.getText(), L"t" + std::to_wstring(i));
    }
}

TEST_F(XmlParserTest, ParseFileReadsBigEndianUnits)
{
    const std::string path = ::testing::TempDir() + "xmlParser_test_utf16.xml";
    const std::wstring text = L"<a v=\"\x00e9\x4e2d\">ok</a>";
    {
        std::ofstream out(path, std::ios::binary);
        // Each character is written as two bytes, high byte first, with no byte-order mark in
        // front. The file's order is fixed this way whatever the machine's own is.
        for (wchar_t unit : text)
        {
            out.put(static_cast<char>(unit >> 8));
            out.put(static_cast<char>(unit & 0xFF));
        }
    }
    XMLResults results;
    XMLNode a = XMLNode::parseFile(path.c_str(), L"a", &results);
    // Removed before the checks, so a failing one leaves no file behind.
    std::remove(path.c_str());
    EXPECT_EQ(results.m_error, XML_ERROR_NONE);
    EXPECT_STREQ(a.getAttribute(L"v"), L"\x00e9\x4e2d");
    EXPECT_STREQ(a.getText(), L"ok");
}

TEST(XmlParserDeathTest, OpenFileHelperEndsTheProgramOnError)
{
    // The helper ends the process instead of returning an error, so the call has to run in a child
    // process, whose exit code is compared.
    EXPECT_EXIT(XMLNode::openFileHelper("/nonexistent/file.xml"), ::testing::ExitedWithCode(255), "");
}

#ifdef KORVAN_HAVE_PUGIXML

std::wstring trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    // A text of blanks alone has no first character to keep; without this return the substring
    // would start out of range.
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Our texts before a start tag keep their references, so a text matches when it or its decoding matches.
bool sameText(const wchar_t* ours, const std::wstring& reference)
{
    // The direct comparison comes first because decoding an already decoded text would strip its
    // plain '&' characters and log them.
    if (reference == ours)
        return true;
    wchar_t* decoded = fromXMLString(ours, wcslen(ours));
    const bool same = reference == decoded;
    // The decoded copy is ours to free, and only after the comparison has read it.
    free(decoded);
    return same;
}

// Empty when the two trees have the same names, attributes (names and values, in order), texts and clear
// sections (comments and CDATA) in order; otherwise the path to the first difference.
std::string compareTrees(const XMLNode& ours, const pugi::xml_node& reference, const std::string& path)
{
    const std::string here = path + "/" + reference.name();
    if (widenUtf8(reference.name()) != ours.GetName())
        return here + ": name " + narrow(ours.GetName());

    int attributes = 0;
    // Carried from one attribute to the next, so an attribute stored in another order is not
    // found. Missing ones show up here too.
    int position = 0;
    for (const pugi::xml_attribute& attribute : reference.attributes())
    {
        const wchar_t* value = ours.getAttribute(widenUtf8(attribute.name()).c_str(), &position);
        if (!value || widenUtf8(attribute.value()) != value)
            return here + ": attribute " + attribute.name();
        ++attributes;
    }
    // The loop goes over the reference's attributes, so only the count reveals extra ones on our
    // side.
    if (attributes != attributeCount(ours))
        return here + ": attribute count";

    // Each kind has its own index, so order is compared among children, among texts and among
    // clear sections, but not between the kinds.
    int child = 0;
    int text = 0;
    int clear = 0;
    for (const pugi::xml_node& node : reference.children())
    {
        switch (node.type())
        {
        case pugi::node_element:
        {
            const std::string difference = compareTrees(ours.getChildNode(child++), node, here);
            if (!difference.empty())
                return difference;
            break;
        }
        case pugi::node_pcdata:
        {
            // The reader drops blanks around a text, so the reference is trimmed before comparing,
            // and a text of blanks alone is skipped.
            const std::wstring value = trimmed(widenUtf8(node.value()));
            if (value.empty())
                break;
            const wchar_t* ourText = ours.getText(text++);
            if (!ourText || !sameText(ourText, value))
                return here + ": text " + std::to_string(text - 1) + " '" + narrow(ourText) + "'";
            break;
        }
        case pugi::node_cdata:
        case pugi::node_comment:
        {
            const XMLClear ourClear = ours.getClear(clear++);
            const wchar_t* open = node.type() == pugi::node_cdata ? L"<![CDATA[" : L"<!--";
            // The open tag is compared as well, so a comment can't stand in for a CDATA section
            // with the same content.
            if (!ourClear.m_value || wcscmp(ourClear.m_openTag, open) != 0 ||
                widenUtf8(node.value()) != ourClear.m_value)
                return here + ": clear section " + std::to_string(clear - 1);
            break;
        }
        default:
            break;
        }
    }
    // Anything left over on our side was never visited by the loop and shows only in the counts.
    if (child != ours.nChildNode() || text != textCount(ours) || clear != clearCount(ours))
        return here + ": element counts";
    return std::string();
}

void expectSameTree(const std::string& utf8)
{
    pugi::xml_document reference;
    // Comments have to be requested from pugixml, which skips them by default; without the flag
    // our clear sections would have no counterpart.
    const pugi::xml_parse_result parsed = reference.load_buffer(utf8.data(), utf8.size(),
                                                                pugi::parse_cdata | pugi::parse_comments |
                                                                    pugi::parse_escapes | pugi::parse_eol);
    ASSERT_TRUE(parsed) << parsed.description();
    const pugi::xml_node root = reference.document_element();

    const std::wstring text = widenUtf8(utf8);
    XMLResults results;
    // Looking up the root by name passes through a declaration, so both sides start at the same
    // element.
    XMLNode ours = XMLNode::parseString(text.c_str(), widenUtf8(root.name()).c_str(), &results);
    // The failed assert leaves only this function; the calling test continues with its next
    // statement.
    ASSERT_EQ(results.m_error, XML_ERROR_NONE) << "line " << results.m_line << " column " << results.m_column;
    EXPECT_EQ(compareTrees(ours, root, ""), "");
}

std::string generatedDocument()
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- generated -->\n<Korvan version=\"2\">\n";
    // Each object varies its quote style, numbers and version so that neighbouring subtrees differ
    // and a mix-up between them would show.
    for (int i = 0; i < 300; ++i)
    {
        out << "  <object type=\"ACTOR\" name=\"obj_" << i << "\" version='" << i % 7 << "'>\n";
        out << "    <properties n=\"Position\" k=\"" << i % 3 << "\" i=\"0\" l=\"1\">" << i << " 0.5 -"
            << i * 2 << "</properties>\n";
        // Characters of two, three and four UTF-8 bytes, so widening covers surrogate pairs, next
        // to all five named references.
        out << "    <properties n='Label' k='6' i='0' l='1'>caf\xc3\xa9 \xe4\xb8\xad &amp; &lt;b&gt; "
               "\xf0\x9f\x98\x80 &quot;q&quot; &apos;s&apos;</properties>\n";
        // Every tenth object, 30 in all, adds a CDATA section, a comment, an empty attribute value
        // and text mixed with elements. The text before <b> keeps its reference on our side, which
        // sameText allows for.
        if (i % 10 == 0)
            out << "    <code><![CDATA[if a < b then x = \"&\" end]]></code>\n"
                << "    <!-- note " << i << " --><empty flag=\"\"/>\n"
                << "    <mixed>before &amp; <b>bold</b> after &gt;</mixed>\n";
        out << "  </object>\n";
    }
    out << "</Korvan>\n";
    return out.str();
}

TEST(XmlParserReferenceTest, GeneratedDocumentMatchesReferenceParser)
{
    expectSameTree(generatedDocument());
}

TEST(XmlParserReferenceTest, SystemFilesMatchReferenceParser)
{
    // Files without an internal DTD subset: the reader ends a DOCTYPE section at its first '>'.
    const char* files[] = {"/usr/share/metainfo/org.freedesktop.appstream.cli.metainfo.xml",
                           "/usr/share/gdb/syscalls/i386-linux.xml", "/usr/share/X11/xkb/rules/evdev.xml",
                           "/usr/share/X11/xkb/rules/base.extras.xml"};
    int found = 0;
    for (const char* file : files)
    {
        std::ifstream in(file, std::ios::binary);
        // Which files exist depends on the system, so missing ones are passed over.
        if (!in)
            continue;
        ++found;
        std::ostringstream content;
        content << in.rdbuf();
        // Failures inside the helper name the file they belong to.
        SCOPED_TRACE(file);
        expectSameTree(content.str());
    }
    // With nothing compared the test reports itself as skipped, so an empty run does not count as
    // a pass.
    if (found == 0)
        GTEST_SKIP() << "none of the sample files is installed";
}

#endif

} // namespace
