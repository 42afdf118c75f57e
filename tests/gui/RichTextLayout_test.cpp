// Rich-text layout: line metrics, word wrap, pages, the placement of glyphs, the reveal over time with its
// fade, and the scrolling column with its clipping. Expected values come from the fixture font's measures
// (RichTextFixture.h): glyphs 0.6 wide and 0.8 high at y offset 0.1, base 0.8, line height 1; the blank and
// '-' advance 0.4; the templates' wrap width and page limit are 10 font units.
#include <algorithm>
#include <vector>

#include "RichTextFixture.h"

#include "models/Decal.h"

namespace
{
std::vector<int> LineStarts(const GUIRICHTEXT* text)
{
    std::vector<int> starts;
    for (const auto& [line, info] : text->GetLineInfo())
        starts.push_back(info.first);
    return starts;
}

std::wstring Lines(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += i ? L"\nA" : L"A";
    return text;
}
} // namespace

TEST_F(RichTextTest, LinesMeasureTheirAscentDescentAndWidth)
{
    g_DECALManager->AddMaster("rt/icon");
    struct CASE
    {
        const wchar_t* text;
        float spacing, ascent, descent, width;
    } cases[] = {
        {L"AB ", 0.0f, 0.8f, 0.2f, 1.2f},                   // the trailing blank does not count
        {L"A B", 0.0f, 0.8f, 0.2f, 1.6f},                   // an inner one does
        {L"A<:scale,2>B", 0.0f, 1.6f, 0.4f, 1.8f},          // the larger run sets both
        {L"A", 0.5f, 0.8f, 0.7f, 0.6f},                     // the template's spacing goes below
        {L"A<:decal,rt/icon 0 1 0.25 0>", 0.0f, 0.8f, 0.2f, 2.1f}, // SIZE x (1 + 2 PAD)
    };
    int n = 0;
    for (const CASE& c : cases)
    {
        const std::string name = "metrics" + std::to_string(n++);
        Rich(name.c_str(), c.text)->SetSpacingVertical(c.spacing);
        GUIRICHTEXT* text = ShowRich(name.c_str());
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->NumLines(), 1);
        const RTLINEINFO& line = text->GetLineInfo().at(0);
        EXPECT_NEAR(line.ascent, c.ascent, 1e-5f) << name;
        EXPECT_NEAR(line.descent, c.descent, 1e-5f) << name;
        EXPECT_NEAR(line.height, c.ascent + c.descent, 1e-5f) << name;
        EXPECT_NEAR(line.width, c.width, 1e-5f) << name;
    }
}

TEST_F(RichTextTest, WordWrapBreaksAtBlanksAfterHyphensAndCutsLongWords)
{
    g_DECALManager->AddMaster("rt/icon");
    const std::wstring eight(8, L'A');
    struct CASE
    {
        std::wstring text;
        int format;
        std::vector<int> starts;
    } cases[] = {
        // 4.2 + 0.4 + 4.8 fits the width of 10; a second word of ten A's does not.
        {L"AAAAAAA " + eight, RICHTEXTDISPLAYTYPE_WORDWRAP, {0}},
        {L"AAAAAAA " + eight + L"AA", RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 8}},
        // The eleventh A after the hyphen overflows (3.8 + 6.6): the break after the hyphen is the last one.
        {L"A AAAA-" + std::wstring(11, L'A'), RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 7}},
        // No blank: cut at the seventeenth A (16 x 0.6 = 9.6).
        {std::wstring(20, L'A'), RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 16}},
        // An element wider than the line keeps its line to itself.
        {L"<:decal,rt/icon 0 20 0 0>AB", RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 1}},
        // Blanks at the overflow are skipped, the next line starts at the word.
        {std::wstring(16, L'A') + L"   B", RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 19}},
        // Paragraphs always start lines; NORMAL never wraps.
        {L"A\nB", RICHTEXTDISPLAYTYPE_NORMAL, {0, 1}},
        {std::wstring(40, L'A'), RICHTEXTDISPLAYTYPE_NORMAL, {0}},
        {L"A\n\nB", RICHTEXTDISPLAYTYPE_WORDWRAP, {0, 1, 2}},
    };
    int n = 0;
    for (const CASE& c : cases)
    {
        const std::string name = "wrap" + std::to_string(n++);
        Rich(name.c_str(), c.text.c_str(), c.format);
        GUIRICHTEXT* text = ShowRich(name.c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(LineStarts(text), c.starts) << name;
        EXPECT_EQ(text->NumPages(), 1) << name;
    }
}

TEST_F(RichTextTest, PagesHoldLinesUpToTheLimitAndPagingStopsAtTheEnds)
{
    Rich("ten", Lines(10).c_str(), RICHTEXTDISPLAYTYPE_PAGEWRAP);
    GUIRICHTEXT* ten = ShowRich("ten");
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->NumLines(), 10);
    EXPECT_EQ(ten->NumPages(), 1) << "exactly the limit stays on one page";

    Rich("eleven", Lines(25).c_str(), RICHTEXTDISPLAYTYPE_PAGEWRAP);
    GUIRICHTEXT* text = ShowRich("eleven");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(EvalLua("guiscreen.w.NumPages()").GetFloat(0.0f), 3.0f);
    EXPECT_EQ(EvalLua("guiscreen.w.NumLines()").GetFloat(0.0f), 25.0f);
    EXPECT_NEAR(text->GetPageInfo().at(2).height, 5.0f, 1e-5f);
    EXPECT_NEAR(text->GetTotalHeight(), 25.0f, 1e-4f);
    EXPECT_EQ(text->GetDisplayFirst()->index, 0);
    EXPECT_EQ(text->GetDisplayEnd()->index, 10);

    EXPECT_EQ(EvalLua("guiscreen.w.PrevPage()").GetFloat(-1.0f), 0.0f);
    EXPECT_EQ(EvalLua("guiscreen.w.NextPage()").GetFloat(-1.0f), 1.0f);
    Frame();
    EXPECT_EQ(text->GetDisplayFirst()->index, 10);
    EXPECT_EQ(text->GetRecordDecal(Record(text, 0)), nullptr) << "page 0 gave its decals up";
    EXPECT_NE(text->GetRecordDecal(Record(text, 10)), nullptr);
    EXPECT_EQ(text->GetCachedCount(0), 0) << "the page's decals moved over to page 1";
    EXPECT_EQ(EvalLua("guiscreen.w.NextPage()").GetFloat(-1.0f), 2.0f);
    EXPECT_EQ(EvalLua("guiscreen.w.NextPage()").GetFloat(-1.0f), 2.0f) << "the last page stays";
    Frame();
    EXPECT_EQ(text->GetDisplayEnd(), nullptr);
    EXPECT_EQ(text->GetCachedCount(0), 5) << "five lines fewer";
    EXPECT_TRUE(Lua("guiscreen.w.Page = 7"));
    EXPECT_EQ(EvalLua("guiscreen.w.Page").GetFloat(-1.0f), 2.0f) << "clamped";
}

TEST_F(RichTextTest, GlyphsArePlacedByAlignmentBaseAndOffsets)
{
    struct CASE
    {
        const wchar_t* text;
        int align;
        int alignV;
    } cases[] = {
        {L"AB", RICHTEXTALIGNMENT_LEFT, RICHTEXTVALIGNMENT_TOP},
        {L"<:align,center>AB", RICHTEXTALIGNMENT_CENTER, RICHTEXTVALIGNMENT_CENTER},
        {L"<:align,right>AB", RICHTEXTALIGNMENT_RIGHT, RICHTEXTVALIGNMENT_BOTTOM},
    };
    int n = 0;
    for (const CASE& c : cases)
    {
        const std::string name = "place" + std::to_string(n++);
        Rich(name.c_str(), c.text)->SetAlignmentV(c.alignV);
        // Half the screen each way: font units of 0.5 x 0.1 across and 0.5 / 0.75 x 0.075 down.
        GUIRICHTEXT* text = ShowRich(name.c_str(), VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.5f));
        ASSERT_NE(text, nullptr);
        const VECTOR2 centre = text->GetAbsScreenPos();
        const VECTOR2 size = text->GetAbsSize();
        const float ux = 0.5f * 0.1f;
        const float uy = 0.5f / 0.75f * 0.075f;
        const float width = 1.2f * ux; // two advances of 0.6
        const float height = 1.0f * uy; // one line
        float left = centre.x - size.x / 2.0f;
        if (c.align == RICHTEXTALIGNMENT_CENTER)
            left = centre.x - width / 2.0f;
        else if (c.align == RICHTEXTALIGNMENT_RIGHT)
            left = centre.x + size.x / 2.0f - width;
        float top = centre.y - size.y / 2.0f;
        if (c.alignV == RICHTEXTVALIGNMENT_CENTER)
            top = centre.y - height / 2.0f;
        else if (c.alignV == RICHTEXTVALIGNMENT_BOTTOM)
            top = centre.y + size.y / 2.0f - height;
        // Centre: pen + y unit x (ascent - base) + (x unit x (xo + w/2), y unit x (VO + yo + h/2)).
        for (int i = 0; i < 2; ++i)
        {
            DECALRESOURCE* decal = text->GetRecordDecal(Record(text, i));
            ASSERT_NE(decal, nullptr);
            const VECTOR2 expected(left + ux * (0.6f * i + 0.3f), top + uy * (0.8f - 0.8f) + uy * (0.1f + 0.4f));
            ExpectNear(decal->GetScreenPosition(), expected);
            EXPECT_NEAR(decal->GetScale().x, 0.6f * ux, 1e-5f);
            EXPECT_NEAR(decal->GetScale().y, 0.8f * uy, 1e-5f);
        }
    }
}

TEST_F(RichTextTest, CharactersAppearAtTheDisplaySpeedAndFadeIn)
{
    GUIRICHTEXTMASTER* master = Rich("reveal", L"ABCDEFGH");
    master->SetDisplaySpeed(10.0f);
    master->SetFadeSpeed(0.5f);
    GUIRICHTEXT* text = ShowRich("reveal");
    ASSERT_NE(text, nullptr);
    // Character n falls due 0.1 n s after the start of the first frame (1/60 s long) and fades over 0.5 s.
    float t = 1.0f / 60.0f;
    for (int frame = 0; frame <= 20; ++frame)
    {
        const float since = t - 0.4f;
        const float expected = since < 0.0f ? 0.0f : std::min(1.0f, since / 0.5f);
        EXPECT_NEAR(Opacity(text, 4), expected, 2e-3f) << "at " << t;
        Frame(0.05f);
        t += 0.05f;
    }
    EXPECT_FALSE(text->TextIsDisplayed()) << "H fell due at 0.7 s and fades until 1.2 s";
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.05f);
    EXPECT_TRUE(EvalLua("guiscreen.w.TextIsDisplayed()").GetBool(false));
    EXPECT_FLOAT_EQ(Opacity(text, 7), 1.0f);
}

TEST_F(RichTextTest, PauseStopsTheRevealAndASpeedOfZeroWaitsForDisplayFullText)
{
    GUIRICHTEXTMASTER* paused = Rich("paused", L"ABCD");
    paused->SetDisplaySpeed(10.0f);
    paused->SetFadeSpeed(0.2f);
    GUIRICHTEXT* text = ShowRich("paused");
    ASSERT_NE(text, nullptr);
    Frame(0.05f);
    EXPECT_TRUE(Lua("guiscreen.w.Pause = true"));
    const float fading = Opacity(text, 0);
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    EXPECT_FLOAT_EQ(Opacity(text, 0), 1.0f) << "the fade in progress went on (from " << fading << ")";
    EXPECT_FLOAT_EQ(Opacity(text, 1), 0.0f) << "nothing new appeared";
    EXPECT_TRUE(Lua("guiscreen.w.Pause = false"));
    Frame(0.05f);
    EXPECT_GT(Opacity(text, 1), 0.0f);

    GUIRICHTEXTMASTER* waiting = Rich("waiting", L"AB\n\nCD");
    waiting->SetDisplaySpeed(0.0f);
    text = ShowRich("waiting");
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame(0.5f);
    EXPECT_FLOAT_EQ(Opacity(text, 0), 0.0f);
    EXPECT_FALSE(text->TextIsDisplayed());
    EXPECT_TRUE(EvalLua("guiscreen.w.DisplayFullText()").GetBool(false));
    Frame();
    EXPECT_FLOAT_EQ(Opacity(text, 4), 1.0f) << "a fade of 0 s: opaque at once";
    EXPECT_TRUE(text->TextIsDisplayed()) << "the empty line's placeholder faded too";

    // The template default shows everything in the first frame.
    Rich("atonce", L"ABCD");
    text = ShowRich("atonce");
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Opacity(text, i), 1.0f);
    EXPECT_TRUE(text->TextIsDisplayed());
}

TEST_F(RichTextTest, TheScrollingColumnMovesLineByLineClipsAndWraps)
{
    GUIRICHTEXTMASTER* master = Rich("scroll", Lines(12).c_str(), RICHTEXTDISPLAYTYPE_SCROLL);
    master->SetScrollSpeed(0.5f);
    GUIRICHTEXT* text = ShowRich("scroll");
    ASSERT_NE(text, nullptr);
    // The first frame scrolled 1/60 s x 0.5; each further frame of 0.5 s scrolls 0.25 font units.
    float offset = 0.5f / 60.0f;
    EXPECT_NEAR(text->GetScrollOffset(), offset, 1e-4f);
    EXPECT_EQ(text->GetEndLine(), 11) << "ten lines fill the page limit; once moved, an eleventh shows below";
    Frame(0.5f);
    offset += 0.25f;
    EXPECT_EQ(text->GetLine(), 0);
    // A of line 0 spans 0.1 to 0.9 of its line: 0.1 + offset has gone past the top and is cut off.
    const CHARDECALINFO* top = Record(text, 0);
    DECALRESOURCE* decal = text->GetRecordDecal(top);
    ASSERT_NE(decal, nullptr);
    const float uy = 1.0f / 0.75f * 0.075f;
    const float cut = (offset - 0.1f) * uy;
    EXPECT_NEAR(decal->GetScale().y, 0.8f * uy - cut, 1e-4f);
    const float edge = text->GetAbsScreenPos().y - text->GetAbsSize().y / 2.0f;
    EXPECT_NEAR(decal->GetScreenPosition().y - decal->GetScale().y / 2.0f, edge, 1e-4f) << "cut at the top edge";
    EXPECT_NEAR(decal->GetTextureCoords().y, 0.1f * cut / (0.8f * uy), 1e-4f) << "its v range in proportion";

    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    offset += 0.75f;
    EXPECT_EQ(EvalLua("guiscreen.w.Line").GetFloat(-1.0f), 1.0f) << "line 0 has passed the top";
    EXPECT_NEAR(text->GetPercentage(), offset / 12.0f, 1e-4f);
    EXPECT_EQ(text->GetDisplayFirst()->index, 1);

    // A script sets the fraction: the line holding that offset comes to the top.
    EXPECT_TRUE(Lua("guiscreen.w.Percentage = 0.5"));
    Frame(0.5f);
    EXPECT_EQ(text->GetLine(), 6);
    EXPECT_NEAR(text->GetPercentage(), 0.5f, 1e-4f);
    offset = 6.0f;
    while (offset + 0.25f <= 12.0f)
    {
        Frame(0.5f);
        offset += 0.25f;
    }
    EXPECT_EQ(text->GetLine(), 11);
    Frame(0.5f);
    EXPECT_EQ(text->GetLine(), 0) << "past the end the column starts again";
    EXPECT_FLOAT_EQ(text->GetPercentage(), 0.0f);
    EXPECT_FLOAT_EQ(text->GetScrollOffset(), 0.0f);
}

TEST_F(RichTextTest, AZeroScaleIsTakenAsOne)
{
    GUIRICHTEXTMASTER* master = Rich("flat", L"AAA", RICHTEXTDISPLAYTYPE_WORDWRAP);
    master->SetScale(VECTOR2(0.0f, 0.075f));
    GUIRICHTEXT* text = ShowRich("flat");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(Logged("a zero Scale component is taken as 1"));
    // One font unit across: 0.6 fits, 1.2 does not.
    EXPECT_EQ(LineStarts(text), (std::vector<int>{0, 1, 2}));
}
