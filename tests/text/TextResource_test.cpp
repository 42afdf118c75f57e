// Text resources: every tag and its bad forms, the expansion limit, the measures and the layout, FitHeight.
#include <cmath>

#include "TextFixture.h"
#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptingCmdTypes.h"

class TextResourceTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        if (HasFatalFailure())
            return;
        // The interpreters, for the expression tag.
        ProvideScriptingCmdTypes();
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_root = KERNELCOMMANDSCreator();
        m_manager->Init();
    }
    void TearDown() override
    {
        TextTest::TearDown();
        delete m_root;
        delete m_manager;
        g_cmdMgr = nullptr;
        WithdrawScriptingCmdTypes();
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
    }

    // The text after one step of a default-font copy; the copy stays for further checks.
    std::wstring Processed(const wchar_t* text)
    {
        m_text = NewText("_default");
        m_text->SetText(text);
        m_text->Step();
        return m_text->GetText();
    }

    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    TEXTRESOURCE* m_text = nullptr;
};

TEST_F(TextResourceTest, NamedStringTagsAndTheirDefault)
{
    g_UNISTRINGSManager->SetText("disc/who", L"Moonvale");
    EXPECT_EQ(Processed(L"Hi [:disc/who]!"), L"Hi Moonvale!");
    EXPECT_EQ(Processed(L"[:]"), L"[Not Found]");
    EXPECT_EQ(Processed(L"[:nobody]"), L"[Not Found]");
    // No named string was made by the lookups.
    EXPECT_EQ(g_UNISTRINGSManager->FindMaster("nobody"), nullptr);
    // A tag inside a named string is expanded too; a '[' without ':' is plain.
    g_UNISTRINGSManager->SetText("disc/outer", L"<[:disc/who]>");
    EXPECT_EQ(Processed(L"[x] [:disc/outer]"), L"[x] <Moonvale>");
}

TEST_F(TextResourceTest, ATagThatExpandsToItselfStopsAtTheDepthLimitAndShowsWhatIsLeft)
{
    g_UNISTRINGSManager->SetText("X", L"[:X]");
    g_UNISTRINGSManager->SetText("ping", L"p[:pong]");
    g_UNISTRINGSManager->SetText("pong", L"q[:ping]");
    ClearLog();
    EXPECT_EQ(Processed(L"a[:X]b"), L"a[:X]b");
    EXPECT_EQ(CountLogged("tags nested more than 8 deep"), 1);
    EXPECT_EQ(Processed(L"[:ping]!"), L"pqpqpqpq[:ping]!");
    EXPECT_EQ(CountLogged("tags nested more than 8 deep"), 2);
}

TEST_F(TextResourceTest, ColourOpacityAndSizeTagsAndTheirBadForms)
{
    EXPECT_EQ(Processed(L"a &:255 0 0;red"), L"a \xFFB9red");
    ASSERT_EQ(m_text->GetColorTagCount(), 1);
    EXPECT_EQ(m_text->GetColorTag(0).r, 255);
    EXPECT_EQ(m_text->GetColorTag(0).g, 0);
    // Values keep their low 8 bits.
    Processed(L"&:256 257   258;x");
    EXPECT_EQ(m_text->GetColorTag(0).r, 0);
    EXPECT_EQ(m_text->GetColorTag(0).b, 2);

    ClearLog();
    EXPECT_EQ(Processed(L"x&:255 0;y"), L"x255 0y");
    EXPECT_EQ(CountLogged("Error at scanning values for color in text"), 1);
    EXPECT_EQ(Processed(L"x%:;y"), L"xy");
    EXPECT_EQ(CountLogged("Error at scanning values for opacity in text"), 1);
    EXPECT_EQ(Processed(L"x!:;y"), L"xy");
    EXPECT_EQ(CountLogged("Error at scanning values for size in text"), 1);

    // Opacity: the marker takes the table's entry at the colour pass.
    EXPECT_EQ(Processed(L"a%:0.25;b"), L"a\xFFB8"
                                       L"b");
    ASSERT_EQ(m_text->GetOpacityTagCount(), 1);
    EXPECT_FLOAT_EQ(m_text->GetOpacityTag(0), 0.25f);
    ASSERT_NE(m_text->GetCharDecal(0), nullptr);
    ASSERT_NE(m_text->GetCharDecal(2), nullptr);
    EXPECT_EQ(m_text->GetCharDecal(1), nullptr) << "the marker has no glyph";
    EXPECT_FLOAT_EQ(m_text->GetCharDecal(0)->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(m_text->GetCharDecal(2)->GetOpacity(), 0.25f);
    EXPECT_EQ(m_text->GetCharDecal(2)->GetOpacityByte(), 63);

    // Sizes apply from the tag's position on; a size of 0 takes the one before.
    EXPECT_EQ(Processed(L"!:1.5;ab!:1;c"), L"abc");
    EXPECT_FLOAT_EQ(m_text->GetCharSize(0), 1.5f);
    EXPECT_FLOAT_EQ(m_text->GetCharSize(1), 1.5f);
    EXPECT_FLOAT_EQ(m_text->GetCharSize(2), 1.0f);
    Processed(L"!:2;a!:0;b");
    EXPECT_FLOAT_EQ(m_text->GetCharSize(1), 2.0f);

    // A tag without its closer leaves the rest as typed.
    ClearLog();
    EXPECT_EQ(Processed(L"a&:1 2 3;b @:1 + c"), L"a\xFFB9"
                                                L"b @:1 + c");
    EXPECT_EQ(CountLogged("tag error, @: is not closed"), 1);
}

TEST_F(TextResourceTest, PictureTagsUpToSixteen)
{
    std::wstring text;
    for (int i = 0; i < 17; ++i)
        text += L"{:icons/star " + std::to_wstring(i) + L" 1 1.5 0.25" + (i == 3 ? L" 0" : L"") + L"}";
    ClearLog();
    const std::wstring processed = Processed(text.c_str());
    ASSERT_EQ(processed.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(processed[static_cast<size_t>(i)], static_cast<wchar_t>(0xFFC0 + i));
    EXPECT_EQ(CountLogged("max decal reached"), 1);
    EXPECT_EQ(m_text->GetPictureCount(), 16);
    EXPECT_EQ(m_text->GetPicture(5).frame, 5);
    EXPECT_FLOAT_EQ(m_text->GetPicture(5).advance, 1.5f);
    EXPECT_FLOAT_EQ(m_text->GetPicture(5).verticalOffset, 0.25f);
    EXPECT_EQ(m_text->GetPicture(5).tint, 1);
    EXPECT_EQ(m_text->GetPicture(3).tint, 0);
    // The decal manager made the named template; each picture has a decal showing its frame.
    EXPECT_EQ(m_text->GetPicture(0).decal, g_DECALManager->FindMaster("icons/star")->GetSafeId());
    ASSERT_NE(m_text->GetCharDecal(7), nullptr);
    EXPECT_EQ(m_text->GetCharDecal(7)->GetDecalOrder(), 7);
    EXPECT_FLOAT_EQ(m_text->GetCharHorizontalSize(0xFFC7), 1.5f);
    // Bad parameters remove the tag.
    EXPECT_EQ(Processed(L"a{:icons/star 1 2}b"), L"ab");
    EXPECT_EQ(CountLogged("Error at scanning decal in text"), 1);
    // Codes past the sixteen pictures have no decal and no width.
    EXPECT_EQ(Processed(L"a\xFFD3"
                        L"b")
                  .size(),
              3u);
    EXPECT_EQ(m_text->GetCharDecal(1), nullptr);
    EXPECT_EQ(m_text->GetCharHorizontalSize(0xFFD3), 0.0f);
    EXPECT_EQ(CountLogged("Invalid code for extra decal"), 1);
}

TEST_F(TextResourceTest, ExpressionTagsByTheirValuesType)
{
    g_UNISTRINGSManager->SetText("disc/name", L"Luna");
    EXPECT_EQ(Processed(L"n=@:RandInt 42 42;"), L"n=42");
    EXPECT_EQ(Processed(L"f=@:1.5;"), L"f=1.500000");
    EXPECT_EQ(Processed(L"s=@:GetUnistring disc/name;"), L"s=Luna");
    ClearLog();
    EXPECT_EQ(Processed(L"v=@:CreateV2(1, 2);"), L"v=");
    EXPECT_EQ(CountLogged("Error - Variable in TEXT - Type not supported"), 1);
}

TEST_F(TextResourceTest, TheLayoutCentresLinesAndBreaksThemInTheBox)
{
    TEXTMASTER* font = Font("_default");
    font->SetSpacingHorizontal(0.1f);
    m_text = NewText("_default");
    m_text->SetScreenPosition(VECTOR2(0.5f, 0.5f));
    m_text->SetScale(VECTOR3(0.02f, 0.03f, 1.0f));
    m_text->SetText(L"ab cd");
    m_text->Step();
    // One line of 5 characters (the space is a blank cell of the font): 5 x 0.9 and 5 x 0.1 spacing, the last
    // one kept at the end of the text.
    EXPECT_FLOAT_EQ(m_text->GetTotalWidth(0), 5.0f);
    const float sx = 0.02f;
    const float sy = 0.03f / 0.75f;
    EXPECT_NEAR(m_text->GetCharCentre(0).x, 0.5f - sx * 5.0f / 2 + sx * 0.45f, 1e-5);
    EXPECT_NEAR(m_text->GetCharCentre(1).x - m_text->GetCharCentre(0).x, sx * 1.0f, 1e-5);
    EXPECT_NEAR(m_text->GetCharCentre(0).y, 0.5f, 1e-5) << "centred on one line: the line's middle";
    EXPECT_NEAR(m_text->GetCharScale(0).y, sy, 1e-6);
    ASSERT_NE(m_text->GetCharDecal(0), nullptr);
    EXPECT_NEAR(m_text->GetCharDecal(0)->GetScreenPosition().x, m_text->GetCharCentre(0).x, 1e-6);
    ASSERT_NE(m_text->GetCharDecal(2), nullptr) << "the default font's space draws its blank cell";
    EXPECT_EQ(m_text->GetCharDecal(2)->GetDecalOrder(), 0);

    // A box 3 units wide (in x scale) breaks after the blank; LEFT and TOP start at the box's corner.
    m_text->SetBoxSize(VECTOR2(sx * 3.0f, 0.2f));
    m_text->SetAlignment(TEXTALIGNMENT_LEFT);
    m_text->SetVerticalAlignment(TEXTALIGNMENTV_TOP);
    m_text->Step();
    EXPECT_TRUE(m_text->GetCharWrap(2));
    // A line broken at a single blank is measured without it (and without the spacing after "b").
    EXPECT_FLOAT_EQ(m_text->GetTotalWidth(0), 0.9f * 2 + 0.1f);
    EXPECT_NEAR(m_text->GetCharCentre(0).x, 0.5f - sx * 1.5f + sx * 0.45f, 1e-5);
    EXPECT_NEAR(m_text->GetCharCentre(0).y, 0.5f - 0.1f + sy * 0.5f, 1e-5);
    EXPECT_NEAR(m_text->GetCharCentre(3).y - m_text->GetCharCentre(0).y, sy, 1e-5);
    EXPECT_NEAR(m_text->GetCharCentre(3).x, m_text->GetCharCentre(0).x, 1e-5);

    // A colour marker counts its spacing in the centred width but does not advance; at the end of the text
    // the last spacing stays.
    m_text->SetBoxSize(VECTOR2(0.0f, 0.0f));
    m_text->SetAlignment(TEXTALIGNMENT_CENTER);
    m_text->SetText(L"a&:1 2 3;b");
    m_text->Step();
    EXPECT_FLOAT_EQ(m_text->GetTotalWidth(0), 0.9f * 2 + 0.1f * 3);
    EXPECT_NEAR(m_text->GetCharCentre(2).x - m_text->GetCharCentre(0).x, sx * 1.0f, 1e-5);
    // A lone carriage return ends the width measure but not the line.
    m_text->SetText(L"ab\rcd");
    m_text->Step();
    EXPECT_FLOAT_EQ(m_text->GetTotalWidth(0), 0.9f * 2 + 0.1f);
    EXPECT_NEAR(m_text->GetCharCentre(3).y, m_text->GetCharCentre(0).y, 1e-6);
    font->SetSpacingHorizontal(0.0f);
}

TEST_F(TextResourceTest, DecalsAreKeptForUnchangedPagesAndReleasedPastTheEnd)
{
    m_text = NewText("_default");
    m_text->SetText(L"abcd");
    m_text->Step();
    const SAFEID first = m_text->GetCharDecalId(0);
    const SAFEID last = m_text->GetCharDecalId(3);
    ASSERT_TRUE(first.Valid());
    m_text->SetText(L"xb");
    m_text->Step();
    EXPECT_EQ(m_text->GetCharDecalId(0), first) << "same page: the decal shows the new cell";
    EXPECT_EQ(m_text->GetCharDecal(0)->GetDecalOrder(), 'x' - 0x20);
    EXPECT_FALSE(m_text->GetCharDecalId(3).Valid());
    EXPECT_EQ(g_resources->GetResource(last), nullptr) << "given back";
    EXPECT_EQ(m_text->GetCharCount(), 2u);
}

TEST_F(TextResourceTest, FitHeightSearchesDownInStepsOfOneTwentieth)
{
    m_text = NewText("_default");
    m_text->SetText(L"abcdefgh");
    m_text->Step();
    // Eight characters of 0.9 units; at size (0.01, 0.04) x f a line is 0.04 f / 0.75 high.
    // A box one line high at f = 0.9 (and wide enough): 1.0 and 0.95 are too high, 0.9 fits.
    m_text->SetBoxSize(VECTOR2(0.08f, 0.9f * 0.04f / 0.75f + 1e-6f));
    EXPECT_NEAR(m_text->FitHeight(VECTOR2(0.01f, 0.04f)), 0.9f, 1e-4);
    // A box of many lines but 0.06 wide: the word (7.2 units) is cut until 0.06 / (0.01 f) holds it, f = 0.8.
    m_text->SetBoxSize(VECTOR2(0.06f, 1.0f));
    EXPECT_NEAR(m_text->FitHeight(VECTOR2(0.01f, 0.04f)), 0.8f, 1e-4);
    // A box that nothing fits: about 0.1 after 19 tries.
    m_text->SetBoxSize(VECTOR2(0.0001f, 0.0001f));
    EXPECT_NEAR(m_text->FitHeight(VECTOR2(0.01f, 0.04f)), 0.1f, 1e-3);
}
