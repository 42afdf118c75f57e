// Rich texts: the template and the control kind, the tag language (records, indices, runs, breaks), named
// strings and script values spliced in, the script tags, inline decals and the cache of character decals.
#include "RichTextFixture.h"

#include "models/Decal.h"

namespace
{
// Checks rich text by comparing what a control has built with what its tags should give: a test
// typically makes a template with Rich, shows it with ShowRich, then reads the records through
// Codes and the formatting runs through maps keyed by element index. Later texts are set on the
// same control, often through guiscreen.w in Lua, and are read back with no frame between. Only
// the script tag test steps frames itself, because there the result depends on time. Log messages
// cover tags and characters that were refused.
const RGBCOLOR WHITE(255, 255, 255);
}

TEST_F(RichTextTest, TheTemplateDefaultsAndTheControlKind)
{
    GUIRICHTEXTMASTER* master = static_cast<GUIRICHTEXTMASTER*>(g_GUIRICHTEXTManager->AddMaster("plain"));
    EXPECT_STREQ(g_GUIRICHTEXTManager->GetResourceTypeCode(), "GRTX");
    EXPECT_FLOAT_EQ(master->GetScale().x, 0.05f);
    EXPECT_FLOAT_EQ(master->GetDisplaySpeed(), -1.0f);
    EXPECT_FLOAT_EQ(master->GetScrollSpeed(), 0.5f);
    EXPECT_TRUE(master->GetLocalize());
    EXPECT_FALSE(master->GetIgnoreBreakLine());
    EXPECT_EQ(master->GetTextFormat(), RICHTEXTDISPLAYTYPE_NORMAL);
    EXPECT_EQ(master->GetAlignmentV(), RICHTEXTVALIGNMENT_TOP);
    EXPECT_STREQ(master->GetFont(7).S(), "") << "past the array's end";

    // The font array grows to the slot set; the enum words and the fonts come through the attribute rows.
    EXPECT_TRUE(Lua("resources['GRTX:plain'].Font[3] = 'rt/font'"));
    // Setting entry 3 makes entries 0 to 2 as well, hence four; entry 0 has no font name, so it
    // resolves to null.
    EXPECT_EQ(master->GetFontCount(), 4u);
    EXPECT_EQ(master->GetResolvedFont(3), m_font);
    EXPECT_EQ(master->GetResolvedFont(0), nullptr);
    EXPECT_TRUE(Lua("resources['GRTX:plain'].TextFormat = 'PAGEWRAP'"));
    EXPECT_EQ(master->GetTextFormat(), RICHTEXTDISPLAYTYPE_PAGEWRAP);

    GUIRICHTEXTMASTER* copy = static_cast<GUIRICHTEXTMASTER*>(g_GUIRICHTEXTManager->AddMaster("copy"));
    // Slot 0 gets a font first so that the clone has something to replace: afterwards it must be
    // unresolved, as in the source, while slot 3 resolves.
    copy->SetFont(0, CONSTANTSTRING<char>("rt/font"));
    ASSERT_TRUE(copy->DoCloneAttributes(master));
    EXPECT_EQ(copy->GetFontCount(), 4u) << "the source's names, not the old ones";
    EXPECT_EQ(copy->GetResolvedFont(0), nullptr);
    EXPECT_EQ(copy->GetResolvedFont(3), m_font);
    EXPECT_EQ(copy->GetTextFormat(), RICHTEXTDISPLAYTYPE_PAGEWRAP);
    // From a template of another widget kind: the common part is copied, and the answer is false.
    RESOURCEMASTER* label = g_GUILABELManager->AddMaster("not_rich");
    static_cast<GUICONTROLMASTER*>(label)->SetCtrlSize(VECTOR2(0.25f, 0.5f));
    // A false answer does not mean that nothing changed: the label's width of 0.25 arrives, while
    // the PAGEWRAP taken from the earlier clone stays.
    EXPECT_FALSE(copy->DoCloneAttributes(label));
    EXPECT_EQ(copy->GetCtrlSize().x, 0.25f);
    EXPECT_EQ(copy->GetTextFormat(), RICHTEXTDISPLAYTYPE_PAGEWRAP) << "its own attributes kept";

    Rich("kind", L"Hi");
    GUIRICHTEXT* text = ShowRich("kind");
    ASSERT_NE(text, nullptr);
    // The widget fixture's managers take kinds 5 to 10, so this expects the rich text kind right
    // after them; kinds depend on the order in which managers are made.
    EXPECT_EQ(text->GetType(), 11);
    EXPECT_EQ(EvalLua("guiscreen.w.Text").GetType(), SRESULT::UNICODESTRING);
    EXPECT_TRUE(Lua("guiscreen.w.Text = ToUniString('Bye')"));
    EXPECT_EQ(Codes(text), L"Bye") << "a script's text is laid out at once";
}

TEST_F(RichTextTest, TagsBecomeRecordsAndRunsInTextOrder)
{
    // In the expected codes '|' marks the record of an empty line. In "A\n\nB" the first break
    // only ends A's line, and the second ends an empty one, so a single '|' results; a break
    // straight after text, with or without '\r', leaves no record. B and C vanish in font slot 3,
    // as U+0101 does in slot 0: a character without a glyph gets no record and takes no index.
    struct CASE
    {
        const wchar_t* text;
        const wchar_t* codes;
        bool ignoreBreaks;
    } cases[] = {
        {L"A<:color,255 0 0>B", L"AB", false},
        {L"<:str,nosuch>", L"[Not Found]", false},
        {L"A\n\nB", L"A|B", false},
        {L"A\n\nB", L"AB", true},
        {L"\nA", L"|A", false},
        {L"A\n\n", L"A|", false},
        {L"A\r\nB\n", L"AB", false},
        {L"A<:br>B", L"AB", false},
        {L"A<:font,3>BC<:font,0>D", L"AD", false},
        // Refused tags are shown as they stand: a slot outside 0 to 15, no ',' or no '>', an unknown word.
        {L"<:font,16>A", L"<:font,16>A", false},
        {L"<:font,-1>", L"<:font,-1>", false},
        {L"<:color 1 2 3>A", L"<:color 1 2 3>A", false},
        {L"<:color,1 2 3", L"<:color,1 2 3", false},
        {L"<:what>A", L"<:what>A", false},
        {L"A\u0101B", L"AB", false},
    };
    int n = 0;
    for (const CASE& c : cases)
    {
        const std::string name = "tags" + std::to_string(n++);
        GUIRICHTEXTMASTER* master = Rich(name.c_str(), c.text);
        // The flag goes on the template before the control is shown, since the text is already
        // built when ShowRich returns.
        master->SetIgnoreBreakLine(c.ignoreBreaks);
        GUIRICHTEXT* text = ShowRich(name.c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Codes(text), c.codes) << testing::PrintToString(std::wstring(c.text));
        int expected = 0;
        for (const CHARDECALINFO* r = text->GetFirstRecord(); r; r = r->next)
            EXPECT_EQ(r->index, expected++) << "indices count the elements";
    }
    EXPECT_TRUE(Logged("Missing character decal, for character:"));
    EXPECT_TRUE(Logged("slot 16 refused"));
}

TEST_F(RichTextTest, RunsStartAtTheIndexOfTheNextElement)
{
    // Tags take no index, so A to H are 0 to 7 and a run is keyed by the element after its tag:
    // the red at B is 1, the opacity and scale at C are both 2. The alignment word is found inside
    // "xxcenterxx", but its case matters. "1 2" is ignored for want of a third value, while the
    // space after "300 -1" is enough for blue to read as 0; 300 becomes 44, or 0x2C, and -1
    // becomes 255.
    Rich("runs", L"A<:color,255 0 0>B<:op,0.5><:scale,2>C<:align,xxcenterxx>D<:align,Center>E<:color,1 2>F"
                 L"<:color,300 -1 >G<:align,right>\nH");
    GUIRICHTEXT* text = ShowRich("runs");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Codes(text), L"ABCDEFGH");
    const auto& colors = text->GetColorRuns();
    ASSERT_EQ(colors.size(), 3u) << "the tag without its third value is ignored";
    EXPECT_EQ(Rgb(colors.at(0)), Rgb(WHITE));
    EXPECT_EQ(Rgb(colors.at(1)), 0xFF0000u);
    EXPECT_EQ(Rgb(colors.at(6)), 0x2CFF00u) << "300 and -1 modulo 256, a missing blue reads 0";
    EXPECT_FLOAT_EQ(text->GetOpacityRuns().at(2), 0.5f);
    EXPECT_FLOAT_EQ(text->GetScaleRuns().at(2), 2.0f);
    const auto& align = text->GetAlignmentRuns();
    ASSERT_EQ(align.size(), 3u) << "Center with a capital changes nothing";
    EXPECT_EQ(align.at(3), RICHTEXTALIGNMENT_CENTER);
    EXPECT_EQ(align.at(7), RICHTEXTALIGNMENT_RIGHT);
    // Breaks hold the index of the first element of each line, the first line included. The
    // newline has no record of its own, so the second line starts at H, index 7, as does the right
    // alignment written before the newline.
    EXPECT_EQ(text->GetBreaks(), (std::set<int>{0, 7}));
}

TEST_F(RichTextTest, NamedStringsSpliceInWithTheirTagsAndStopAtTheDepthLimit)
{
    g_UNISTRINGSManager->SetText("rt/outer", L"x<:str,rt/inner>y");
    g_UNISTRINGSManager->SetText("rt/inner", L"<:color,0 0 255>in");
    g_UNISTRINGSManager->SetText("rt/self", L"<:str,rt/self>s");
    Rich("strings", L"<:str,rt/outer>|<:str,rt/self>");
    GUIRICHTEXT* text = ShowRich("strings");
    ASSERT_NE(text, nullptr);
    // Eight named strings deep, each adding its 's' as it returns.
    EXPECT_EQ(Codes(text), L"xiny|ssssssss");
    // Index 1 is the 'i' of the inner string, after the 'x' of the outer one: runs are keyed by
    // position in the whole spliced text, not within the string that holds the tag.
    EXPECT_EQ(Rgb(text->GetColorRuns().at(1)), 0x0000FFu);
    EXPECT_TRUE(Logged("nested more than 8 deep"));
}

// Strings that splice themselves in several times over grow by a power of the depth limit (five copies: two
// characters in each of 97,656 strings): the text stops at its bounds, with one message.
TEST_F(RichTextTest, AStringThatSplicesItselfInManyTimesIsCutAtTheTextsBounds)
{
    std::wstring fan = L"ab";
    std::wstring bare;
    for (int i = 0; i < 5; ++i)
        fan += L"<:str,rt/fan>";
    for (int i = 0; i < 9; ++i)
        bare += L"<:str,rt/bare>";
    g_UNISTRINGSManager->SetText("rt/fan", fan.c_str());
    g_UNISTRINGSManager->SetText("rt/bare", bare.c_str());
    Rich("fan", L"<:str,rt/fan>");
    GUIRICHTEXT* text = ShowRich("fan");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Codes(text).size(), static_cast<size_t>(GUIRICHTEXT::RECORDS_MAX));
    // Each string puts its own "ab" before its splices, so the text opens with one pair for each
    // level on the way down.
    EXPECT_EQ(Codes(text).substr(0, 6), L"ababab");
    EXPECT_EQ(LoggedCount("the text is cut at 4096 records"), 1);
    // Nine copies and no characters: 5,380,840 strings without the bound on splices.
    Rich("bare", L"<:str,rt/bare>z");
    text = ShowRich("bare");
    ASSERT_NE(text, nullptr);
    // The 'z' stands after the splice and the spliced strings hold no characters, so the bound is
    // reached before a single record is made.
    EXPECT_EQ(Codes(text), L"") << "the rest of the text is left out";
    EXPECT_EQ(LoggedCount("the text is cut at 4096 named strings and script values"), 1);
}

TEST_F(RichTextTest, ScriptValuesAreShownButTheirScriptTagsAreNot)
{
    CMDMGR::SetScriptInterpreterDefault(SCRIPTINTERPRETERLUA::TYPE);
    g_UNISTRINGSManager->SetText("rt/word", L"<:color,0 255 0>ok<:eval,rtran()>");
    ASSERT_TRUE(Lua("rtnumber = 42; rtcount = 0; function rtran() rtcount = rtcount + 1; return 'bad' end"));
    // The first two values are shown: the number as 42, and the wide string with its colour tag
    // applied and its eval tag left as plain text. The boolean and the narrow string add nothing,
    // so the codes end at the second '-'.
    Rich("values", L"<:eval,rtnumber>-<:eval,GetUnistring('rt/word')>-<:eval,true><:eval,'narrow'>");
    GUIRICHTEXT* text = ShowRich("values");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Codes(text), L"42-ok<:eval,rtran()>-");
    EXPECT_EQ(EvalLua("rtcount").GetInt(-1), 0) << "a script value never runs script";
    // "42-" takes indices 0 to 2, so the green run begins at the 'o'.
    EXPECT_EQ(Rgb(text->GetColorRuns().at(3)), 0x00FF00u) << "its formatting tags apply";
    EXPECT_TRUE(Logged("GUIRICHTEXT: The script value can't be displayed: (type:"));

    // An expression that gives the control a new text ends the build it ran in.
    ASSERT_TRUE(Lua("function rtswap() guiscreen.w.Text = ToUniString('new'); return 1 end"));
    // The outer build has already read the 'a' when rtswap replaces the text. Neither the returned
    // 1 nor the 'b' may be added after that, or they would end up in the new text.
    EXPECT_TRUE(Lua("guiscreen.w.Text = ToUniString('a<:eval,rtswap()>b')"));
    EXPECT_EQ(Codes(text), L"new");
    CMDMGR::SetScriptInterpreterDefault(0);
}

TEST_F(RichTextTest, ScriptTagsRunOnPlacementAndRevealAndPerCharacter)
{
    Script("rt/placed", "rtrun = (rtrun or 0) + 1");
    Script("rt/optional", "rtoptional = (rtoptional or 0) + 1");
    Script("rt/each", "rteach = (rteach or 0) + 1");
    GUIRICHTEXTMASTER* master =
        Rich("scripts", L"<:runc,rt/each>A<:run,rt/placed><:runo,rt/optional>B<:runc, >C<:run,nosuch>");
    // Ten characters a second, so 0.1 s each. The default of -1 would not do here, because the
    // test needs a moment when A is visible and B is not.
    master->SetDisplaySpeed(10.0f);
    GUIRICHTEXT* text = ShowRich("scripts");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(Logged("GUIRICHTEXT:  Tag error, '<:run,': SCRIPTMASTER:'nosuch' Not found"));
    EXPECT_EQ(text->GetRunScripts().size(), 1u);
    EXPECT_EQ(text->GetCharScriptRuns().size(), 2u);
    // The number of placement passes is not fixed by the test, so the later checks count from this
    // value.
    const int placed = EvalLua("rtrun").GetInt(0);
    EXPECT_GE(placed, 1) << "the placement pass runs it";
    EXPECT_EQ(EvalLua("rteach").GetInt(0), 1) << "A appeared in the first frame";
    EXPECT_EQ(EvalLua("rtoptional").GetInt(0), 0);
    // B falls due 0.1 s after A, C 0.1 s after B.
    for (int i = 0; i < 4; ++i)
        Frame(0.05f);
    // The run tag stands before B and fires when B does. Four frames of 0.05 s make 0.2 s, enough
    // for B.
    EXPECT_EQ(EvalLua("rtrun").GetInt(0), placed + 1) << "and again as B appears";
    EXPECT_EQ(EvalLua("rtoptional").GetInt(0), 1);
    EXPECT_EQ(EvalLua("rteach").GetInt(0), 2) << "A and B; the empty runc stopped it before C";

    // A page change places the range again and restarts the display; showing the rest at once skips runo.
    EXPECT_TRUE(Lua("guiscreen.w.Page = 0"));
    Frame();
    // This run comes from the placement alone, as B is not due yet; the per-character script
    // counts A a second time.
    EXPECT_EQ(EvalLua("rtrun").GetInt(0), placed + 2);
    EXPECT_EQ(EvalLua("rteach").GetInt(0), 3);
    EXPECT_TRUE(EvalLua("guiscreen.w.DisplayFullText()").GetBool(false));
    Frame();
    // B appears here with the rest, so the run tag fires once more and the per-character script
    // counts B. C still adds nothing, being after the empty runc.
    EXPECT_EQ(EvalLua("rtrun").GetInt(0), placed + 3);
    EXPECT_EQ(EvalLua("rtoptional").GetInt(0), 1);
    EXPECT_EQ(EvalLua("rteach").GetInt(0), 4);
    EXPECT_TRUE(EvalLua("guiscreen.w.TextIsDisplayed()").GetBool(false));
}

TEST_F(RichTextTest, InlineDecalsNeedTheirFiveValuesAndAKnownMaster)
{
    g_DECALManager->AddMaster("rt/icon");
    // After the name come frame, size, padding, vertical offset and an optional tint, so "3 1.5
    // 0.1 -0.2" is complete and the next tag adds a tint of 0. The last two stop after the padding
    // and leave no record; unlike in the colour tag, a trailing space does not stand in for the
    // missing value.
    Rich("decals", L"A<:decal,rt/icon 3 1.5 0.1 -0.2>B<:decal,rt/icon 1 1 0 0 0>"
                   L"<:decal,rt/icon 1 1 0>C<:decal,rt/icon 1 1 0 >");
    GUIRICHTEXT* text = ShowRich("decals");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Codes(text), L"A#B#C");
    const CHARDECALINFO* icon = Record(text, 1);
    // The record's info may be read as an inline decal only once IsDecal has confirmed the kind.
    ASSERT_TRUE(icon && icon->IsDecal());
    const RTINLINEDECAL* values = static_cast<const RTINLINEDECAL*>(icon->info);
    EXPECT_EQ(values->frame, 3);
    EXPECT_FLOAT_EQ(values->size, 1.5f);
    EXPECT_FLOAT_EQ(values->pad, 0.1f);
    EXPECT_FLOAT_EQ(values->verticalOffset, -0.2f);
    EXPECT_EQ(values->tint, 1) << "absent TINT";
    EXPECT_EQ(static_cast<const RTINLINEDECAL*>(Record(text, 3)->info)->tint, 0);
    ASSERT_NE(text->GetRecordDecal(icon), nullptr);
    EXPECT_EQ(text->GetRecordDecal(icon)->GetDecalOrder(), 3) << "its frame";
}

TEST_F(RichTextTest, CharacterDecalsAreCachedPerSlotAndReused)
{
    Rich("cache", L"AAAA");
    GUIRICHTEXT* text = ShowRich("cache");
    ASSERT_NE(text, nullptr);
    const CHARDECALINFO* first = text->GetFirstRecord();
    EXPECT_EQ(first->slot, 0) << "font slot 0, page 0";
    ASSERT_NE(text->GetRecordDecal(first), nullptr);
    EXPECT_EQ(text->GetRecordDecal(first)->GetDepth(), 0);
    EXPECT_FLOAT_EQ(text->GetRecordDecal(first)->GetTextureCoords().z, 0.1f) << "the glyph's rectangle: 6 of 60";
    const int copies = g_resources->GetCopyCount();

    EXPECT_TRUE(Lua("guiscreen.w.Text = ToUniString('A')"));
    // Four decals were in use and the new text needs one, so three go to the stack of slot 0.
    EXPECT_EQ(text->GetCachedCount(0), 3);
    EXPECT_EQ(text->GetCacheDepth(), 3);
    EXPECT_EQ(g_resources->GetCopyCount(), copies) << "cached, not released";
    EXPECT_TRUE(Lua("guiscreen.w.Text = ToUniString('AAAAA')"));
    EXPECT_EQ(text->GetCachedCount(0), 0);
    // Five are needed and four exist, one in use and three cached, so exactly one new copy is
    // made.
    EXPECT_EQ(g_resources->GetCopyCount(), copies + 1);

    // The cache is capped through its deepest stack.
    text->SetText(CONSTANTSTRING<wchar_t>(std::wstring(1100, L'A').c_str()));
    EXPECT_TRUE(Lua("guiscreen.w.Text = ToUniString('')"));
    // Emptying the text gives back 1100 decals, of which the stack keeps 1024.
    EXPECT_EQ(text->GetCachedCount(0), 1024);
    EXPECT_EQ(text->NumLines(), 0);
    EXPECT_EQ(text->NumPages(), 0);
}

#ifdef KORVAN_SAMPLE_DISC
#include "app/App.h"
#include "host/HostDisc.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"

// The sample disc's rich-text templates, read with its fonts and named strings: every character has its glyph,
// the title's font, the colours and the inline picture are there, and the paged one turns pages.
TEST_F(RichTextTest, TheDiscsTemplatesLayOutInTheDiscsFonts)
{
    // The disc root and file handler must be ready before the file system, and that before the
    // managers load. Strings and fonts come before the templates that refer to them.
    HostSetDiscRoot(KORVAN_SAMPLE_DISC);
    APP::m_gamePath[0] = 0;
    g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
    ASSERT_TRUE(g_fileHandlerWii->Init());
    g_fileSystem = FILESYSTEMCreator();
    g_UNISTRINGSManager->LoadDefaultMasters(false);
    g_TEXTManager->LoadDefaultMasters(false);
    g_GUIRICHTEXTManager->LoadDefaultMasters(false);
    for (const char* name : {"WidgetsRichText", "WidgetsRichTextScroll"})
    {
        SCOPED_TRACE(name);
        GUIRICHTEXTMASTER* master = dynamic_cast<GUIRICHTEXTMASTER*>(g_GUIRICHTEXTManager->FindMaster(name));
        ASSERT_NE(master, nullptr);
        ASSERT_NE(master->GetResolvedFont(0), nullptr);
        ASSERT_NE(master->GetResolvedFont(1), nullptr);
        GUIRICHTEXT* text = ShowRich(name, VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.4f));
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(Logged("Missing character decal")) << "every character has its glyph";
        EXPECT_FALSE(Logged("Tag error")) << "every tag is well formed";
        int titleGlyphs = 0, pictures = 0;
        for (const CHARDECALINFO* r = text->GetFirstRecord(); r; r = r->next)
        {
            // A record's slot is ten times the font slot plus the font page, so 10 to 19 are the
            // pages of font slot 1, the title's.
            titleGlyphs += r->IsGlyph() && r->slot >= 10 && r->slot < 20;
            pictures += r->IsDecal();
        }
        EXPECT_GT(titleGlyphs, 5);
        EXPECT_EQ(pictures, 1);
        EXPECT_GT(text->GetColorRuns().size(), 2u);
        // Heights are in font units, so dividing by the scale converts a share of the screen: at a
        // scale of 0.05, 0.75 would be 15 units.
        EXPECT_GT(text->GetTotalHeight(), 0.75f / master->GetScale().y) << "more than a page, to turn or scroll";
    }
    // The loop ended on the scrolling template, so the paged one has to be shown again before its
    // pages are read.
    GUIRICHTEXT* paged = ShowRich("WidgetsRichText", VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.4f));
    ASSERT_NE(paged, nullptr);
    EXPECT_GE(paged->NumPages(), 2);
    EXPECT_EQ(std::wstring(paged->GetText().S()).find(L"<:font,1>"), 0u) << "the tags read from the file";
    // Torn down in the reverse order of creation, with the globals set to null so that no later
    // test finds a dangling pointer.
    delete g_fileSystem;
    g_fileSystem = nullptr;
    delete g_fileHandlerWii;
    g_fileHandlerWii = nullptr;
    HostSetDiscRoot(nullptr);
}
#endif
