// Labels: the font copy and what the template hands it, the text box and character size in absolute units,
// the scale's marks, fitting, the named strings a template's text quotes.
#include "WidgetFixture.h"

// Shows labels built from templates and checks the text resource each one owns, which is the
// label's private copy of a font. A test configures a template first, since the label takes its
// settings from it when shown, then puts it on a screen as the control "w" and reads the result
// from the text resource. Scripts and native commands reach the same control as guiscreen.w, so a
// change made there can be compared with both the label and its resource. Some effects are
// expected at once and others only after Frame(), so where Frame() stands in a test is part of
// what is tested.
class LabelTest : public WidgetTest
{
protected:
    // The "GLBL:" prefix and the template's index name form the reference that ShowOne resolves.
    // The cast gives null when the shown control is missing or is not a label, so callers have to
    // assert on the result before using it.
    GUILABEL* ShowLabel(GUILABELMASTER* master, VECTOR2 pos, VECTOR2 size)
    {
        return dynamic_cast<GUILABEL*>(
            ShowOne((std::string("GLBL:") + master->GetIndexName()).c_str(), pos, size));
    }
    // A null label gives a null text, so a test can assert on the text alone and cover both
    // failures.
    static TEXTRESOURCE* Text(GUILABEL* label) { return label ? label->GetTextResource() : nullptr; }
};

TEST_F(LabelTest, InitHandsTheFontCopyTheTemplatesTextAlignmentsAndColourAndScriptsLayTextOutAtOnce)
{
    GUILABELMASTER* master = Label("caption");
    master->SetText(CONSTANTSTRING<wchar_t>(L"Hello"));
    master->SetTextAlignment(TEXTALIGNMENT_LEFT);
    master->SetTextAlignmentV(TEXTALIGNMENTV_BOTTOM);
    master->SetTextColor(RGBCOLOR(10, 20, 30));
    master->SetLineSpacingFactor(1.5f);
    // The control size multiplies the label's size to give the text box: 0.5 * 0.4 = 0.2 wide and
    // 1.0 * 0.2 = 0.2 high, as checked below.
    master->SetCtrlSize(VECTOR2(0.5f, 1.0f));
    GUILABEL* label = ShowLabel(master, VECTOR2(0.25f, 0.0f), VECTOR2(0.4f, 0.2f));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetType(), 9);
    TEXTRESOURCE* text = Text(label);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), L"Hello");
    EXPECT_EQ(Rgb(text->GetBaseColor()), Rgb(RGBCOLOR(10, 20, 30)));
    EXPECT_EQ(text->GetRenderPassOverride(), g_gui->GetMainLayer()->GetRenderPassFlag());
    // The screen is the whole screen: the label's centre is (0.5 + 0.25, 0.5), its size (0.4, 0.2).
    ExpectNear(text->GetScreenPosition(), VECTOR2(0.75f, 0.5f));
    ExpectNear(text->GetBoxSize(), VECTOR2(0.2f, 0.2f));
    // The character size follows the label's size but not the template's control size: x is 0.05 *
    // 0.4 = 0.02, not the 0.01 that a further factor of 0.5 would give.
    EXPECT_NEAR(text->GetScale().x, 0.05f * 0.4f, 1e-6f);
    EXPECT_NEAR(text->GetScale().y, 0.05f * 0.2f, 1e-6f);

    // No Frame() stands between this command and the checks, so the new text has to reach the font
    // copy, and the placement mark has to be cleared, within the command itself.
    EXPECT_TRUE(Native("guiscreen.w.Set Text Bye"));
    EXPECT_STREQ(text->GetText(), L"Bye");
    EXPECT_STREQ(label->GetText(), L"Bye");
    EXPECT_EQ(label->GetDirty() & GUICONTROL::DIRTY_PLACEMENT, 0u) << "placed in the same frame";
    EXPECT_TRUE(Lua("guiscreen.w.TextColor = CreateRgb(1, 2, 3)"));
    // The colour is read from the resource and then from the label, because the two hold it
    // separately and must agree.
    EXPECT_EQ(Rgb(text->GetBaseColor()), Rgb(RGBCOLOR(1, 2, 3)));
    EXPECT_EQ(Rgb(label->GetTextColor()), Rgb(RGBCOLOR(1, 2, 3)));
}

// A label without a text resource must stay usable: it keeps what a script gives it, and calls
// that would need the font do nothing.
TEST_F(LabelTest, WithoutAFontTheLabelOnlyStoresItsText)
{
    for (const char* font : {"", "no_such_font"})
    {
        // The font string is appended to the template's name so that each pass of the loop
        // registers a template of its own.
        GUILABELMASTER* master = Label((std::string("plain") + font).c_str(), font);
        master->SetText(CONSTANTSTRING<wchar_t>(L"Template"));
        GUILABEL* label = ShowLabel(master, VECTOR2(0.0f, 0.0f), VECTOR2(1.0f, 1.0f));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Text(label), nullptr);
        EXPECT_STREQ(label->GetText(), L"") << "the template's text goes only with a font copy";
        EXPECT_TRUE(Native("guiscreen.w.Set Text Later"));
        EXPECT_STREQ(label->GetText(), L"Later");
        // There is nothing to measure without a text resource, so the fit must return without
        // touching the scale, which stays at 1.
        label->FitHeight();
        EXPECT_FLOAT_EQ(label->GetTextScale(), 1.0f);
    }
}

TEST_F(LabelTest, ANewScaleTakesEffectAtTheNextStepAndTheSameScaleMarksNothing)
{
    GUILABEL* label = ShowLabel(Label("scaled"), VECTOR2(0.0f, 0.0f), VECTOR2(1.0f, 1.0f));
    TEXTRESOURCE* text = Text(label);
    ASSERT_NE(text, nullptr);
    // A label starts with scale 1, so this assignment changes nothing and must not set the size
    // mark. It also shows that the mark was clear before the next assignment sets it.
    EXPECT_TRUE(Lua("guiscreen.w.TextScale = 1"));
    EXPECT_EQ(label->GetDirty() & GUICONTROL::DIRTY_SIZE, 0u);
    EXPECT_TRUE(Lua("guiscreen.w.TextScale = 2"));
    EXPECT_NE(label->GetDirty() & GUICONTROL::DIRTY_SIZE, 0u);
    EXPECT_NEAR(text->GetScale().x, 0.05f, 1e-6f) << "not before the step";
    Frame();
    // With a label size of 1 the character size is 0.05 * 2 = 0.1 on both axes.
    EXPECT_NEAR(text->GetScale().x, 0.1f, 1e-6f);
    EXPECT_NEAR(text->GetScale().y, 0.1f, 1e-6f);
    const SRESULT scale = EvalLua("guiscreen.w.TextScale");
    EXPECT_FLOAT_EQ(scale.GetFloat(0.0f), 2.0f);
}

// Two labels of the same absolute geometry (box 1 x 1, characters 0.05) but different sizes and templates
// are fitted with the same factor: the fit measures in the units the placement uses.
TEST_F(LabelTest, FitHeightMeasuresInTheUnitsOfThePlacement)
{
    // The text is long enough to overflow the box at scale 1. With a short text both labels could
    // keep scale 1 and the comparison of the factors would prove nothing.
    const wchar_t* words =
        L"one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        L"fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree";
    GUILABELMASTER* whole = Label("whole");
    whole->SetTextSize(VECTOR2(0.4f, 0.4f));
    whole->SetText(CONSTANTSTRING<wchar_t>(words));
    GUILABELMASTER* half = Label("half");
    // Doubled template values cancel the halved slot size: characters are 0.8 * 0.5 = 0.4 against
    // 0.4 * 1, and the box is 2 * 0.5 = 1 against 1 * 1.
    half->SetTextSize(VECTOR2(0.8f, 0.8f));
    half->SetCtrlSize(VECTOR2(2.0f, 2.0f));
    half->SetText(CONSTANTSTRING<wchar_t>(words));
    GUIGROUPMASTER* screen = Group("fit_screen");
    Slot(screen, 0, "GLBL:whole", "whole", VECTOR2(0.0f, 0.0f), VECTOR2(1.0f, 1.0f));
    Slot(screen, 1, "GLBL:half", "half", VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.5f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("fit_screen"));
    Frame();
    GUILABEL* a = dynamic_cast<GUILABEL*>(Child("whole"));
    GUILABEL* b = dynamic_cast<GUILABEL*>(Child("half"));
    ASSERT_TRUE(a && b);
    // Equal boxes are the precondition for comparing the two factors further down.
    ExpectNear(Text(a)->GetBoxSize(), Text(b)->GetBoxSize());
    a->FitHeight();
    b->FitHeight();
    EXPECT_LT(a->GetTextScale(), 1.0f) << "the text needs shrinking";
    // The lower bound catches a fit that collapses the text instead of settling on a usable
    // factor.
    EXPECT_GT(a->GetTextScale(), 0.1f);
    EXPECT_FLOAT_EQ(a->GetTextScale(), b->GetTextScale());
    // The applied scale was left alone: giving the old scale back re-places nothing.
    EXPECT_TRUE(Lua("guiscreen.whole.TextScale = 1"));
    // The fit has changed the stored scale, but no step has applied it. Going back to 1 therefore
    // matches what is already placed, and the size mark stays clear.
    EXPECT_EQ(a->GetDirty() & GUICONTROL::DIRTY_SIZE, 0u);
    EXPECT_FLOAT_EQ(a->GetTextScale(), 1.0f);
}

TEST_F(LabelTest, TheDependencyWalkFindsTheNamedStringsTheTextQuotes)
{
    // All three strings exist, so disc/three can only be left out because of how the text writes
    // it, not because the lookup failed.
    g_UNISTRINGSManager->SetText("disc/one", L"One");
    g_UNISTRINGSManager->SetText("disc/two", L"Two");
    g_UNISTRINGSManager->SetText("disc/three", L"Three");
    GUILABELMASTER* master = Label("quoting");
    // A quote needs both the opening "[:" and the closing "]". The third form lacks the colon and
    // the last one is never closed, so neither counts.
    master->SetText(
        CONSTANTSTRING<wchar_t>(L"[:disc/one] and [:disc/two] but not [disc/three] nor [:disc/three"));
    std::map<CMDBASE*, ENTITYDATA*> objects;
    std::set<std::string> files;
    master->FindObjectDependencies(1, &objects, &files);
    EXPECT_TRUE(Logged("FindObjectDependencies> 'quoting' found unistring:disc/one"));
    EXPECT_TRUE(Logged("FindObjectDependencies> 'quoting' found unistring:disc/two"));
    EXPECT_FALSE(Logged("found unistring:disc/three"));
}

TEST_F(LabelTest, TemplatesCopyTheirOwnKindWholeAndOnlyTheCommonPartOfAnother)
{
    GUILABELMASTER* source = Label("source", "fonts/x");
    source->SetText(CONSTANTSTRING<wchar_t>(L"T"));
    source->SetTextSize(VECTOR2(0.1f, 0.2f));
    source->SetLineSpacingFactor(2.0f);
    source->SetTextAlignment(TEXTALIGNMENT_RIGHT);
    source->SetTextAlignmentV(TEXTALIGNMENTV_TOP);
    source->SetTextColor(RGBCOLOR(1, 2, 3));
    source->SetCtrlSize(VECTOR2(0.5f, 0.5f));
    // The copy starts with a different font argument from the source, so the font check below
    // shows that cloning overwrote it.
    GUILABELMASTER* copy = Label("copy", "");
    ASSERT_TRUE(copy->DoCloneAttributes(source));
    EXPECT_STREQ(copy->GetText().S(), L"T");
    EXPECT_STREQ(copy->GetFont().S(), "fonts/x");
    ExpectNear(copy->GetTextSize(), VECTOR2(0.1f, 0.2f));
    EXPECT_FLOAT_EQ(copy->GetLineSpacingFactor(), 2.0f);
    EXPECT_EQ(copy->GetTextAlignment(), TEXTALIGNMENT_RIGHT);
    EXPECT_EQ(copy->GetTextAlignmentV(), TEXTALIGNMENTV_TOP);
    EXPECT_EQ(Rgb(copy->GetTextColor()), Rgb(RGBCOLOR(1, 2, 3)));
    GUIPICTUREMASTER* picture = static_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->AddMaster("picture"));
    // A false answer does not mean that nothing was copied: the control size, which both kinds
    // share, has still come across.
    EXPECT_FALSE(picture->DoCloneAttributes(source));
    ExpectNear(picture->GetCtrlSize(), VECTOR2(0.5f, 0.5f));
    // The enumerations read and write as words.
    copy->SetAttribute(copy->LocateAttributePtr("TextAlignment", copy->GetCmdType()), 0, "LEFT", 0);
    copy->SetAttribute(copy->LocateAttributePtr("TextAlignmentV", copy->GetCmdType()), 0, "BOTTOM", 0);
    EXPECT_EQ(copy->GetTextAlignment(), TEXTALIGNMENT_LEFT);
    EXPECT_EQ(copy->GetTextAlignmentV(), TEXTALIGNMENTV_BOTTOM);
}

TEST_F(LabelTest, ClosingTheLabelReleasesItsFontCopy)
{
    GUILABEL* label = ShowLabel(Label("closing"), VECTOR2(0.0f, 0.0f), VECTOR2(1.0f, 1.0f));
    ASSERT_NE(Text(label), nullptr);
    // The id is taken before closing because the pointer must not be used once the resource is
    // released; looking the id up afterwards is how the release is seen.
    const SAFEID id = Text(label)->GetSafeId();
    EXPECT_TRUE(Lua("guiscreen.w.Close()"));
    EXPECT_EQ(TextOf(id), nullptr);
}
