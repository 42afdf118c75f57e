// Scroll bars: the value clamped and snapped, the parts' placement and hit-test order, clicks on the parts
// through the pointer, the roll-overs, the empty range and the empty travel.
#include "WidgetFixture.h"

#include <cmath>

#include "models/Decal.h"

namespace
{
// With arrows and scroller 0.1 of the height wide (times 0.75) on a control area of (1, 1): the arrows'
// centres lie at -/+0.4625, each 0.075 wide; the scroller's travel runs from -0.3875 to 0.3875.
constexpr float ARROW_X = 0.4625f;
constexpr float PART_W = 0.075f;
// Half the bar less one arrow and half the scroller: 0.5 - 0.075 - 0.0375 = 0.3875. The scroller's
// centre stays within this distance of the middle, so its edge meets the arrow's at 0.425.
constexpr float TRAVEL = 0.3875f;
} // namespace

class ScrollBarTest : public WidgetTest
{
protected:
    // Makes a template with all eight pictures and the proportions behind the constants above. A
    // test that needs other settings changes the returned master before it shows the bar.
    GUISCROLLBARMASTER* NewBar(const char* name, VECTOR2 range = VECTOR2(0.0f, 10.0f), bool discrete = false)
    {
        GUISCROLLBARMASTER* master = static_cast<GUISCROLLBARMASTER*>(g_GUISCROLLBARManager->AddMaster(name));
        const char* pictures[] = {"sb_min",    "sb_max",    "sb_back",    "sb_scroll",
                                  "sb_min_hi", "sb_max_hi", "sb_back_hi", "sb_scroll_hi"};
        // Runs parallel to the picture names: entry i sets picture i. The four normal parts come
        // first and their roll-overs follow in the same order, so the two lists must change
        // together.
        void (GUISCROLLBARMASTER::*setters[])(const TEXTUREDESC&) = {
            &GUISCROLLBARMASTER::SetMinArrow,       &GUISCROLLBARMASTER::SetMaxArrow,
            &GUISCROLLBARMASTER::SetBackground,     &GUISCROLLBARMASTER::SetScroller,
            &GUISCROLLBARMASTER::SetRollMinArrow,   &GUISCROLLBARMASTER::SetRollMaxArrow,
            &GUISCROLLBARMASTER::SetRollBackground, &GUISCROLLBARMASTER::SetRollScroller};
        for (int i = 0; i < 8; ++i)
        {
            TEXTUREDESC texture;
            texture.m_name = pictures[i];
            (master->*setters[i])(texture);
        }
        master->SetMinArrowScale(VECTOR2(0.1f, 1.0f));
        master->SetMaxArrowScale(VECTOR2(0.1f, 1.0f));
        master->SetScrollerScale(VECTOR2(0.1f, 1.0f));
        master->SetRange(range);
        master->SetDiscrete(discrete);
        // With an area of (1, 1) control-relative positions run from -0.5 to 0.5 on both axes,
        // which the constants and the hit-test cases rely on.
        master->SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
        return master;
    }
    // The bar 0.8 wide and 0.1 high, centred on the screen.
    GUISCROLLBAR* ShowBar(const char* name)
    {
        // The cast gives null when the control shown is not a scroll bar, so the tests assert the
        // result before using it.
        return dynamic_cast<GUISCROLLBAR*>(
            ShowOne((std::string("GBAR:") + name).c_str(), VECTOR2(0.0f, 0.0f), VECTOR2(0.8f, 0.1f)));
    }
    // A control-relative x on the screen.
    static float ScreenX(float x) { return 0.5f + 0.8f * x; }
    // Takes a control-relative x and sends a full press and release at the bar's middle height.
    // For example, 0.4625 becomes 0.5 + 0.8 * 0.4625 = 0.87 on the screen.
    void ClickAt(float x)
    {
        Point(0, ScreenX(x), 0.5f);
        Button(0, JOYBUTTON_A, true);
        Button(0, JOYBUTTON_A, false);
    }
    // A part without a decal counts as not shown, so a roll-over slot that was never filled can be
    // asked about too.
    static bool Shows(GUISCROLLBAR* bar, int slot)
    {
        return bar->GetDecal(slot) && bar->GetDecal(slot)->IsActive();
    }
};

TEST_F(ScrollBarTest, ValuesAreClampedAndADiscreteBarSnapsToTheDelta)
{
    NewBar("discrete", VECTOR2(0.0f, 10.0f), true);
    GUISCROLLBAR* bar = ShowBar("discrete");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetType(), 8);
    const struct
    {
        float in, out;
    } cases[] = {{3.4f, 3.0f}, {3.5f, 4.0f}, {12.0f, 10.0f}, {-1.0f, 0.0f}, {9.7f, 10.0f}};
    // 3.4 and 3.5 fall on either side of the rounding point between two steps, while 12 and -1
    // test the clamp to the range.
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Lua("guiscreen.w.Value = " + std::to_string(c.in)));
        EXPECT_FLOAT_EQ(bar->GetValue(), c.out) << c.in;
        // The value's share of the range is its share of the travel: 3 of 10 gives -0.3875 + 0.3 *
        // 0.775 = -0.155.
        EXPECT_NEAR(bar->GetScrollerX(), -TRAVEL + c.out / 10.0f * 2 * TRAVEL, 1e-5f);
    }
}

TEST_F(ScrollBarTest, StepsAndRangesKeepTheValueInside)
{
    NewBar("stepping");
    GUISCROLLBAR* bar = ShowBar("stepping");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Value = 9.5"));
    EXPECT_TRUE(EvalLua("guiscreen.w.StepUp()").GetBool(false));
    // A full step of 1 from 9.5 would give 10.5, so the result is held at the maximum.
    EXPECT_FLOAT_EQ(bar->GetValue(), 10.0f);
    EXPECT_TRUE(Native("guiscreen.w.StepDown"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 9.0f);
    EXPECT_TRUE(Lua("guiscreen.w.Range = CreateV2(0, 4)"));
    // Setting the range re-clamps the current value at once: 9 drops to 4 here, and the next range
    // lifts 4 to 6.
    EXPECT_FLOAT_EQ(bar->GetValue(), 4.0f);
    EXPECT_TRUE(Lua("guiscreen.w.Range = CreateV2(6, 8)"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 6.0f);
    // The parts' placement: arrows at the ends, the scroller at the start of its travel.
    DECALRESOURCE* minArrow = bar->GetDecal(GUISCROLLBAR::DECAL_MINARROW);
    ASSERT_NE(minArrow, nullptr);
    EXPECT_NEAR(minArrow->GetScreenPosition().x, ScreenX(-ARROW_X), 1e-5f);
    EXPECT_NEAR(minArrow->GetScale().x, PART_W * 0.8f, 1e-5f);
    // 6 is the minimum of the range (6, 8), so the scroller stands at the left end of its travel,
    // at 0.5 - 0.8 * 0.3875 = 0.19 on the screen.
    EXPECT_NEAR(bar->GetDecal(GUISCROLLBAR::DECAL_SCROLLER)->GetScreenPosition().x, ScreenX(-TRAVEL), 1e-5f);
    EXPECT_EQ(minArrow->GetZSort(), bar->GetDecal(GUISCROLLBAR::DECAL_BACKGROUND)->GetZSort() + 2);
}

TEST_F(ScrollBarTest, TheHitTestTakesTheArrowsFirstBoundsIncluded)
{
    NewBar("hits");
    GUISCROLLBAR* bar = ShowBar("hits");
    ASSERT_NE(bar, nullptr);
    // At the minimum the scroller (-0.425 to -0.35) touches the minimum arrow (-0.5 to -0.425).
    const struct
    {
        float x, y;
        int part;
    } cases[] = {
        {-ARROW_X - PART_W / 2, 0.0f, GUISCROLLBAR::DECAL_MINARROW},
        {-ARROW_X + PART_W / 2, 0.5f, GUISCROLLBAR::DECAL_MINARROW},
        {-ARROW_X + PART_W / 2, 0.51f, GUISCROLLBAR::DECAL_BACKGROUND},
        {-0.36f, 0.0f, GUISCROLLBAR::DECAL_SCROLLER},
        {0.0f, 0.0f, GUISCROLLBAR::DECAL_BACKGROUND},
        {ARROW_X, 0.0f, GUISCROLLBAR::DECAL_MAXARROW},
    };
    // At x = -0.425 the arrow and the scroller share an edge, and the arrow wins. Half the height,
    // 0.5, still counts as inside; at 0.51 no arrow or scroller matches and the answer falls back
    // to the background.
    for (const auto& c : cases)
        EXPECT_EQ(bar->CheckOverScrollbar(c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST_F(ScrollBarTest, ClicksStepOnTheArrowsAndJumpOnTheBar)
{
    NewBar("clicked");
    GUISCROLLBAR* bar = ShowBar("clicked");
    ASSERT_NE(bar, nullptr);
    ClickAt(0.0f);
    // x = 0 is the middle of the travel: 0.3875 / 0.775 * 10 = 5.
    EXPECT_NEAR(bar->GetValue(), 5.0f, 1e-4f);
    ClickAt(ARROW_X);
    EXPECT_NEAR(bar->GetValue(), 6.0f, 1e-4f);
    ClickAt(-ARROW_X);
    EXPECT_NEAR(bar->GetValue(), 5.0f, 1e-4f);
    // The scroller stands around 0 at value 5, so this click lands on the background and jumps:
    // (0.19375 + 0.3875) / 0.775 * 10 = 7.5.
    ClickAt(TRAVEL / 2);
    EXPECT_NEAR(bar->GetValue(), 7.5f, 1e-4f);
    // Left and right of the travel on the background: the ends.
    bar->SetValue(bar->GetValueFromPos(-0.42f));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.0f);
    // 0.42 lies between the end of the travel at 0.3875 and the arrow's edge at 0.425, so the
    // position is clamped to the maximum.
    bar->SetValue(bar->GetValueFromPos(0.42f));
    EXPECT_FLOAT_EQ(bar->GetValue(), 10.0f);
}

TEST_F(ScrollBarTest, HoveringThePartsShowsTheirRollOversAndLeavingRestoresThem)
{
    // A clickable above the bar takes the cursor first.
    NewBar("hovered");
    GUIGROUPMASTER* screen = Group("hover_screen");
    Button("top");
    // Its centre is at y = 0.5 - 0.4 = 0.1 on the screen, the point the pointer goes to later to
    // take the focus off the bar.
    Slot(screen, 0, "GGRP:top", "top", VECTOR2(0.0f, -0.4f), VECTOR2(0.2f, 0.1f));
    Slot(screen, 1, "GBAR:hovered", "w", VECTOR2(0.0f, 0.0f), VECTOR2(0.8f, 0.1f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("hover_screen"));
    Frame();
    GUISCROLLBAR* bar = dynamic_cast<GUISCROLLBAR*>(Child("w"));
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->GetHasFocus());
    const int scroller = GUISCROLLBAR::DECAL_SCROLLER;
    const int back = GUISCROLLBAR::DECAL_BACKGROUND;
    EXPECT_TRUE(Shows(bar, scroller));
    // Adding 4 to a part's slot gives the slot of its roll-over picture.
    EXPECT_FALSE(Shows(bar, scroller + 4));
    Point(0, ScreenX(-TRAVEL), 0.5f);
    ASSERT_TRUE(bar->GetHasFocus());
    EXPECT_EQ(bar->GetHovered(), scroller);
    EXPECT_TRUE(Shows(bar, scroller + 4));
    EXPECT_FALSE(Shows(bar, scroller));
    // The background changes to its roll-over along with the scroller, although only the scroller
    // is the hovered part.
    EXPECT_TRUE(Shows(bar, back + 4));
    EXPECT_FALSE(Shows(bar, back));
    Point(0, 0.5f, 0.1f);
    EXPECT_FALSE(bar->GetHasFocus());
    EXPECT_FALSE(Shows(bar, scroller + 4));
    EXPECT_TRUE(Shows(bar, scroller));
    EXPECT_FALSE(Shows(bar, back + 4));
    EXPECT_TRUE(Shows(bar, back));
}

TEST_F(ScrollBarTest, APartWithoutARollOverKeepsItsNormalPictureWhileHovered)
{
    // The background and the scroller have no roll-over picture; the arrows keep theirs.
    GUISCROLLBARMASTER* master = NewBar("plain");
    // An empty description takes away the roll-over that NewBar() has set. This happens before the
    // screen is shown, and the bar then has no decal in those slots.
    master->SetRollBackground(TEXTUREDESC());
    master->SetRollScroller(TEXTUREDESC());
    // A clickable above the bar takes the cursor first.
    GUIGROUPMASTER* screen = Group("plain_screen");
    Button("top");
    Slot(screen, 0, "GGRP:top", "top", VECTOR2(0.0f, -0.4f), VECTOR2(0.2f, 0.1f));
    Slot(screen, 1, "GBAR:plain", "w", VECTOR2(0.0f, 0.0f), VECTOR2(0.8f, 0.1f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("plain_screen"));
    Frame();
    GUISCROLLBAR* bar = dynamic_cast<GUISCROLLBAR*>(Child("w"));
    ASSERT_NE(bar, nullptr);
    const int scroller = GUISCROLLBAR::DECAL_SCROLLER;
    const int back = GUISCROLLBAR::DECAL_BACKGROUND;
    const int minArrow = GUISCROLLBAR::DECAL_MINARROW;
    EXPECT_EQ(bar->GetDecal(scroller + 4), nullptr);
    EXPECT_EQ(bar->GetDecal(back + 4), nullptr);
    // Parks the pointer on the other button first, so that the next move is what gives the bar its
    // focus.
    Point(0, 0.5f, 0.1f);
    ASSERT_FALSE(bar->GetHasFocus());
    Point(0, ScreenX(-TRAVEL), 0.5f);
    ASSERT_TRUE(bar->GetHasFocus());
    EXPECT_EQ(bar->GetHovered(), scroller);
    EXPECT_TRUE(Shows(bar, scroller));
    EXPECT_TRUE(Shows(bar, back));
    // An arrow with its roll-over still swaps.
    Point(0, 0.5f, 0.1f);
    // -0.45 lies inside the minimum arrow, which spans -0.5 to -0.425.
    Point(0, ScreenX(-0.45f), 0.5f);
    EXPECT_EQ(bar->GetHovered(), minArrow);
    EXPECT_TRUE(Shows(bar, minArrow + 4));
    EXPECT_FALSE(Shows(bar, minArrow));
    EXPECT_TRUE(Shows(bar, back));
}

TEST_F(ScrollBarTest, AnEmptyRangeOrAnEmptyTravelKeepsTheMinimumAndTheScrollerAtItsStart)
{
    NewBar("empty", VECTOR2(2.0f, 2.0f));
    GUISCROLLBAR* bar = ShowBar("empty");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Value = 5"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 2.0f);
    // A range of zero width gives no share to place the scroller by, so it rests at the start of
    // the travel.
    EXPECT_NEAR(bar->GetScrollerX(), -TRAVEL, 1e-5f);
    ClickAt(0.2f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 2.0f);

    GUISCROLLBARMASTER* wide = NewBar("no_travel");
    // A scale of 2 makes the scroller 2 * 0.75 = 1.5 wide, more than the whole bar, so no travel
    // is left. Positions then map to the minimum, while a value set directly is still kept.
    wide->SetScrollerScale(VECTOR2(2.0f, 1.0f));
    GUISCROLLBAR* stuck = ShowBar("no_travel");
    ASSERT_NE(stuck, nullptr);
    EXPECT_FLOAT_EQ(stuck->GetValueFromPos(0.3f), 0.0f);
    stuck->SetValue(7.0f);
    EXPECT_FLOAT_EQ(stuck->GetValue(), 7.0f);
    EXPECT_TRUE(std::isfinite(stuck->GetScrollerX()));
}
