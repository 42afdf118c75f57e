// Progress bars: the value clamped to the range, the fill's width, position and texture cut from the value
// and the offsets, the commands, the background a script replaces, the faults of the range.
#include "WidgetFixture.h"

#include "models/Decal.h"

// Checks how a progress bar turns its value into a visible fill. The range, offsets and textures
// live in the template, the value lives in the bar, and the fill decal's width, position and
// texture cut are derived from both. Tests change the value by script or directly, or alter the
// template behind a bar already on screen, and then measure the decal's edges. The background is a
// separate decal sorted just below the fill, and it can be replaced without disturbing it.
class ProgressBarTest : public WidgetTest
{
protected:
    // Both textures are set so that a shown bar has a fill decal and a background decal, which the
    // tests read.
    GUIPROGRESSBARMASTER* NewBar(const char* name, VECTOR2 range = VECTOR2(0.0f, 1.0f))
    {
        GUIPROGRESSBARMASTER* master =
            static_cast<GUIPROGRESSBARMASTER*>(g_GUIPROGRESSBARManager->AddMaster(name));
        TEXTUREDESC fill;
        fill.m_name = "bar_fill";
        master->SetProgressTexture(fill);
        TEXTUREDESC back;
        back.m_name = "bar_back";
        master->SetBackgroundTexture(back);
        master->SetRange(range);
        return master;
    }
    // The bar 0.5 wide and 0.1 high, centred on the screen.
    GUIPROGRESSBAR* ShowBar(const char* name)
    {
        return dynamic_cast<GUIPROGRESSBAR*>(
            ShowOne((std::string("GPGB:") + name).c_str(), VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.1f)));
    }
    // The fill decal's left edge, right edge (screen units) and its texture's right edge.
    static void ExpectFill(GUIPROGRESSBAR* bar, float left, float right, float uRight)
    {
        // An assertion in a helper ends only the helper, so the calling test carries on after a
        // missing fill.
        DECALRESOURCE* fill = bar->GetFillDecal();
        ASSERT_NE(fill, nullptr);
        // The decal is placed by its centre, so a fill that grows from the left has to move as
        // well as widen. The edges are worked out from centre and width to check both together.
        const float centre = fill->GetScreenPosition().x;
        const float width = fill->GetScale().x;
        EXPECT_NEAR(centre - width / 2, left, 1e-5f);
        EXPECT_NEAR(centre + width / 2, right, 1e-5f);
        EXPECT_NEAR(fill->GetTextureCoords().z, uRight, 1e-5f);
    }
};

TEST_F(ProgressBarTest, ValuesAreClampedToTheRangeAndTheFillGrowsFromTheLeft)
{
    NewBar("ten", VECTOR2(0.0f, 10.0f));
    GUIPROGRESSBAR* bar = ShowBar("ten");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetType(), 2);
    // The bar spans x from 0.25 to 0.75.
    struct CASE
    {
        const char* script;
        float value;
        float right;
    } cases[] = {
        {"guiscreen.w.Value = 2.5", 2.5f, 0.375f}, {"guiscreen.w.Value = -5", 0.0f, 0.25f},
        {"guiscreen.w.Value = 15", 10.0f, 0.75f},  {"guiscreen.w.IncrementByValue(-4)", 6.0f, 0.55f},
        {"guiscreen.w.Increment()", 7.0f, 0.6f},   {"guiscreen.w.IncrementByValue(-20)", 0.0f, 0.25f},
    };
    // The cases run in order on one bar and build on each other: 10 - 4 = 6, then one increment of
    // 1 gives 7, then -20 is clamped to 0. Reordering them changes the expected values.
    for (const CASE& c : cases)
    {
        EXPECT_TRUE(Lua(c.script)) << c.script;
        EXPECT_FLOAT_EQ(bar->GetValue(), c.value) << c.script;
        // The texture is cut in step with the width and not squeezed: value 2.5 of 10 puts the
        // right edge at 0.25 + 0.5 * 0.25 = 0.375 and the texture's edge at 0.25.
        ExpectFill(bar, 0.25f, c.right, (c.right - 0.25f) / 0.5f);
    }
    DECALRESOURCE* back = bar->GetBackgroundDecal();
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->GetScale().x, 0.5f, 1e-6f);
    EXPECT_EQ(bar->GetFillDecal()->GetZSort(), back->GetZSort() + 1);
}

TEST_F(ProgressBarTest, TheDefaultTemplateFillsAtOneIncrementAndTheOffsetsBoundTheFill)
{
    NewBar("unit");
    GUIPROGRESSBAR* bar = ShowBar("unit");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(EvalNative("guiscreen.w.Increment").GetBool(false));
    // One increment already fills the range of 0 to 1, so this second command must leave the value
    // clamped at 1.
    EXPECT_TRUE(Native("guiscreen.w.Increment"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f);
    ExpectFill(bar, 0.25f, 0.75f, 1.0f);

    GUIPROGRESSBARMASTER* master = static_cast<GUIPROGRESSBARMASTER*>(bar->GetMaster());
    // The fill runs from start at the minimum to 1 - end at the maximum, held within 0 and 1.
    // Offsets of 0.6 and 0.6 cross over, so the full value gives 0.4 and the minimum 0.6; a start
    // of -0.5 gives 0, and an end of -0.5 would give 1.5 and is held at 1.
    const struct
    {
        float start, end, value, fill;
    } cases[] = {{0.1f, 0.1f, 0.0f, 0.1f}, {0.1f, 0.1f, 1.0f, 0.9f},  {0.6f, 0.6f, 1.0f, 0.4f},
                 {0.6f, 0.6f, 0.0f, 0.6f}, {-0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        // The offsets change in the template after the bar was made, so the bar has to read them
        // from there. Some neighbouring cases repeat the same value and still expect a new fill.
        master->SetBarStartOffset(c.start);
        master->SetBarEndOffset(c.end);
        bar->SetValue(c.value);
        EXPECT_NEAR(bar->GetFill(), c.fill, 1e-6f);
        ExpectFill(bar, 0.25f, 0.25f + 0.5f * c.fill, c.fill);
    }
}

TEST_F(ProgressBarTest, TheBackgroundAttributeReplacesTheBackgroundAndLeavesTheFill)
{
    NewBar("replaced");
    GUIPROGRESSBAR* bar = ShowBar("replaced");
    ASSERT_NE(bar, nullptr);
    // Ids and not pointers are kept, so the test can tell a surviving decal from a new one and can
    // look up the old background after its release.
    const SAFEID fill = bar->GetFillDecal()->GetSafeId();
    const SAFEID back = bar->GetBackgroundDecal()->GetSafeId();
    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('bar_other', 0)"));
    EXPECT_EQ(bar->GetFillDecal()->GetSafeId(), fill);
    EXPECT_EQ(g_resources->GetResource(back), nullptr);
    ASSERT_NE(bar->GetBackgroundDecal(), nullptr);
    // The new background has to take the old one's place below the fill and be sized to the bar at
    // once, as no Frame() comes before these checks.
    EXPECT_EQ(bar->GetBackgroundDecal()->GetZSort(), bar->GetFillDecal()->GetZSort() - 1);
    EXPECT_NEAR(bar->GetBackgroundDecal()->GetScale().x, 0.5f, 1e-6f);
    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('', 0)"));
    EXPECT_EQ(bar->GetBackgroundDecal(), nullptr);
    EXPECT_NE(bar->GetFillDecal(), nullptr);
}

TEST_F(ProgressBarTest, AValueOutsideAChangedRangeIsReportedOnceAndAnEmptyRangeShowsAFullBar)
{
    GUIPROGRESSBARMASTER* master = NewBar("changing", VECTOR2(0.0f, 10.0f));
    GUIPROGRESSBAR* bar = ShowBar("changing");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Value = 8"));
    // The range shrinks in the template while the bar holds 8, so a value that was valid when set
    // is now outside it.
    master->SetRange(VECTOR2(0.0f, 4.0f));
    EXPECT_TRUE(Lua("guiscreen.w.RelOpacity = 0.5"));
    Frame();
    Frame();
    Frame();
    // Three steps give a single report, and the placement mark is clear afterwards.
    EXPECT_EQ(LoggedCount("Value for progress bar out of range"), 1);
    EXPECT_EQ(bar->GetDirty() & GUICONTROL::DIRTY_PLACEMENT, 0u);
    // The fill still shows 8 of the former 10, which is 0.8 of the width with its right edge at
    // 0.25 + 0.5 * 0.8 = 0.65.
    ExpectFill(bar, 0.25f, 0.65f, 0.8f);

    // A range with equal ends has no width to divide by, so the share of the range is undefined
    // and the bar is expected to show as full.
    master->SetRange(VECTOR2(3.0f, 3.0f));
    bar->SetValue(3.0f);
    EXPECT_FLOAT_EQ(bar->GetFill(), 1.0f);
    ExpectFill(bar, 0.25f, 0.75f, 1.0f);
}

TEST_F(ProgressBarTest, ANewBarStartsAtTheRangeMinimumAndTemplatesCopyTheirKind)
{
    GUIPROGRESSBARMASTER* master = NewBar("from_two", VECTOR2(2.0f, 5.0f));
    master->SetIncrement(0.5f);
    master->SetPos(VECTOR2(0.1f, 0.2f));
    master->SetBarStartOffset(0.2f);
    master->SetBarEndOffset(0.3f);
    GUIPROGRESSBAR* bar = ShowBar("from_two");
    ASSERT_NE(bar, nullptr);
    // No value has been set, so the 2 can only come from the minimum of the range 2 to 5.
    EXPECT_FLOAT_EQ(EvalLua("guiscreen.w.Value").GetFloat(0.0f), 2.0f);
    // The copy begins with the helper's range of 0 to 1 and no offsets set here, so the checks
    // below see values that cloning brought over.
    GUIPROGRESSBARMASTER* copy = NewBar("copy");
    ASSERT_TRUE(copy->DoCloneAttributes(master));
    ExpectNear(copy->GetRange(), VECTOR2(2.0f, 5.0f));
    EXPECT_FLOAT_EQ(copy->GetIncrement(), 0.5f);
    ExpectNear(copy->GetPos(), VECTOR2(0.1f, 0.2f));
    EXPECT_FLOAT_EQ(copy->GetBarStartOffset(), 0.2f);
    EXPECT_FLOAT_EQ(copy->GetBarEndOffset(), 0.3f);
    EXPECT_STREQ(copy->GetProgressTexture().m_name.S(), "bar_fill");
}
