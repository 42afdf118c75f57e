// Controls and layers: the input transform, lazy absolute values and dirty marks, the hit test, the
// control commands, and the test widget's decal placement.
#include "GuiFixture.h"

#include "scene/Camera.h"

// Checks how the GUI turns layout and input into screen values: a layer's input transform, the
// position, opacity and dirty marks that controls take from their parents, the commands scripts
// call on them, and the hit test. Each control test builds templates and slots first, shows the
// screen and then looks the live controls up by slot name. Changes come in through Lua or native
// commands; absolute values can be read straight after, while decals are checked after a Frame has
// placed them.
TEST_F(GuiTest, TheInputTransformMapsTheCornersAndRefusesDegenerateOnes)
{
    GUILAYER* layer = g_gui->GetMainLayer();
    float x = 0.3f, y = 0.7f;
    layer->GuiToLayerCoords(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.3f) << "a layer that is not transformed leaves points";

    CAMERA* camera = g_renderer->GetCameraForRenderPassFlag(layer->GetRenderPassFlag());
    ASSERT_NE(camera, nullptr);
    // The transform depends on the camera's aspect ratio, so it is set before the corners are
    // given. At 4:3 the corners come back exactly as passed.
    camera->SetAspectRatio(4.0f / 3.0f);
    const VECTOR2 tl(0.1f, 0.2f), tr(0.8f, 0.1f), bl(0.2f, 0.9f), br(0.9f, 0.8f);
    // The corners go row by row (top left, top right, bottom left, bottom right), not around the
    // outline.
    ASSERT_TRUE(layer->SetInputTransformed(tl, tr, bl, br));
    const VECTOR2 corners[4][2] = {
        {VECTOR2(0, 0), tl}, {VECTOR2(1, 0), tr}, {VECTOR2(0, 1), bl}, {VECTOR2(1, 1), br}};
    for (const auto& corner : corners)
    {
        // Each corner of the unit square must land on the given corner and come back, which shows
        // that the two functions are inverses of each other.
        float cx = corner[0].x, cy = corner[0].y;
        layer->LayerToGuiCoords(&cx, &cy);
        ExpectNear(VECTOR2(cx, cy), corner[1], 1e-4f);
        layer->GuiToLayerCoords(&cx, &cy);
        ExpectNear(VECTOR2(cx, cy), corner[0], 1e-4f);
    }

    camera->SetAspectRatio(16.0f / 9.0f);
    // On a 16:9 camera the 4:3 area takes (4/3) / (16/9) = 0.75 of the width. That leaves 0.125 on
    // each side, so x runs from 0.125 to 0.875 while y is unchanged and the centre stays put.
    ASSERT_TRUE(layer->SetInputTransformed(VECTOR2(0, 0), VECTOR2(1, 0), VECTOR2(0, 1), VECTOR2(1, 1)));
    float lx = 0.0f, ly = 0.0f, rx = 1.0f, ry = 1.0f, mx = 0.5f, my = 0.5f;
    layer->LayerToGuiCoords(&lx, &ly);
    layer->LayerToGuiCoords(&rx, &ry);
    layer->GuiToLayerCoords(&mx, &my);
    ExpectNear(VECTOR2(lx, ly), VECTOR2(0.125f, 0.0f));
    ExpectNear(VECTOR2(rx, ry), VECTOR2(0.875f, 1.0f));
    ExpectNear(VECTOR2(mx, my), VECTOR2(0.5f, 0.5f));

    // Three corners on one line: refused, the transform stays.
    EXPECT_FALSE(layer->SetInputTransformed(VECTOR2(0, 0), VECTOR2(1, 0), VECTOR2(2, 0), VECTOR2(3, 0)));
    EXPECT_TRUE(Logged("form no quadrilateral"));
    float kx = 0.0f, ky = 0.0f;
    layer->LayerToGuiCoords(&kx, &ky);
    ExpectNear(VECTOR2(kx, ky), VECTOR2(0.125f, 0.0f));
}

TEST_F(GuiTest, AbsoluteValuesFollowTheParentChainAndTheMarksPlaceTheDrawables)
{
    Widget("dot", "dot");
    GUIGROUPMASTER* panel = Group("panel");
    Slot(panel, 0, "GTST:dot", "corner", VECTOR2(0.5f, 0.5f));
    Slot(panel, 1, "GTST:dot", "side", VECTOR2(0.5f, 0.0f), VECTOR2(0.5f, 0.5f));
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GGRP:panel", "panel", VECTOR2(0.0f, 0.0f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    TESTWIDGET* corner = static_cast<TESTWIDGET*>(Child("corner"));
    TESTWIDGET* side = static_cast<TESTWIDGET*>(Child("side"));
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(side, nullptr);
    // (0.5, 0.5) of the full screen: its bottom-right corner.
    ExpectNear(corner->GetAbsScreenPos(), VECTOR2(1.0f, 1.0f));
    ExpectNear(Child("panel")->GetAbsScreenPos(), VECTOR2(0.5f, 0.5f));
    EXPECT_GT(corner->m_placements, 0) << "placed when the screen was shown";
    DECALRESOURCE* decal = corner->Decal();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetOverrideRenderPasses(), g_gui->GetMainLayer()->GetRenderPassFlag());
    ExpectNear(decal->GetScreenPosition(), VECTOR2(1.0f, 1.0f));
    EXPECT_EQ(decal->GetZSort(), 120);

    // Nothing changed: the step places nothing.
    corner->m_placedMarks = 0;
    // The marks were cleared just above, so any placing done in this step would show up in them.
    Frame();
    EXPECT_EQ(corner->m_placedMarks, 0u);
    // The panel turns by 90 degrees: (0.5, 0) of it lies 0.5 x 1.33333 below its centre.
    EXPECT_TRUE(Lua("guiscreen.panel.RelOrientation = 90"));
    Frame();
    EXPECT_NE(side->m_placedMarks & GUICONTROL::DIRTY_POS, 0u);
    // Half the panel's width becomes a vertical distance, scaled by the 4:3 aspect: 0.5 + 0.66667
    // = 1.16667, below the screen's bottom edge. The x is back at the panel's centre.
    ExpectNear(side->GetAbsScreenPos(), VECTOR2(0.5f, 0.5f + 0.5f * 1.33333f), 1e-4f);
    // The result is relative to the control's own centre, so its own position gives zero.
    const VECTOR2 back = side->AbsToRelScreenPos(side->GetAbsScreenPos());
    ExpectNear(back, VECTOR2(0.0f, 0.0f));
    EXPECT_TRUE(Lua("guiscreen.panel.RelOrientation = 0"));

    // Hidden, the panel makes everything below it transparent; its children keep their own switch.
    EXPECT_TRUE(Native("guiscreen.panel.Set Visible false"));
    EXPECT_FLOAT_EQ(corner->GetAbsOpacity(), 0.0f);
    EXPECT_FALSE(corner->IsVisible());
    EXPECT_TRUE(corner->GetVisible());
    EXPECT_TRUE(Lua("guiscreen.panel.Visible = true; guiscreen.panel.RelOpacity = 0.5"));
    EXPECT_FLOAT_EQ(corner->GetAbsOpacity(), 0.5f);
    Frame();
    // 0.5 x 255 = 127.5, cut down to 127 and not rounded up.
    EXPECT_EQ(decal->GetOpacityByte(), 127);

    // A control of no size has no inside: the offset is given back as it is.
    EXPECT_TRUE(Lua("guiscreen.panel.RelSize = CreateV2(0, 0)"));
    // The panel's centre is (0.5, 0.5), so the plain offset is (0.1, 0.2); dividing it by the size
    // would divide by zero. The fallback (9, 9) makes a call without a vector result fail the
    // check.
    const SRESULT rel = EvalLua("guiscreen.panel.AbsToRelScreenPos(CreateV2(0.6, 0.7))");
    ExpectNear(rel.GetV2(VECTOR2(9, 9)), VECTOR2(0.1f, 0.2f));
}

TEST_F(GuiTest, ControlCommandsCloseTweenAndNameTheirTemplates)
{
    Widget("dot", "dot");
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GTST:dot", "dot", VECTOR2(0.0f, 0.0f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    EXPECT_STREQ(EvalLua("guiscreen.dot.GetMasterName()").GetString(""), "dot");
    EXPECT_TRUE(EvalLua("guiscreen.dot.QueueBh2('B2FadeTo', '1,0,1')").GetBool(false));
    // The fallback is the opposite of the expected answer, so a call that returns no bool cannot
    // pass as a refusal.
    EXPECT_FALSE(EvalLua("guiscreen.dot.QueueBh2('NoSuchTween', '1')").GetBool(true)) << "no tween made";
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NEAR(Child("dot")->GetRelOpacity(), 0.5f, 0.02f) << "a Real control fades by the raw step";
    ExpectNear(EvalLua("guiscreen.dot.GetAbsScreenPos()").GetV2(VECTOR2(9, 9)), VECTOR2(0.5f, 0.5f));
    EXPECT_FALSE(EvalLua("guiscreen.dot.ForceCursorOver()").GetBool(true)) << "not clickable";
    GUICONTROL* dot = Child("dot");
    // The id is read before Close so that the lookup afterwards needs nothing from the closed
    // control.
    const SAFEID id = dot->GetSafeId();
    EXPECT_TRUE(Native("guiscreen.dot.Close"));
    EXPECT_EQ(g_gui->GetControl(id), nullptr);
    EXPECT_EQ(Child("dot"), nullptr);
    // Destroying the control once more after Close, and running a frame on top, has no check of
    // its own: the test passes if neither crashes.
    dot->Destroy();
    Frame();
}

TEST_F(GuiTest, TheHitTestMeasuresTheMouseAreaInControlSizeUnits)
{
    GUIGROUPMASTER* button = Button("b");
    button->SetCtrlSize(VECTOR2(2.0f, 2.0f));
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GGRP:b", "b", VECTOR2(0.0f, 0.0f), VECTOR2(0.4f, 0.4f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    GUICLICKABLE* b = static_cast<GUICLICKABLE*>(Child("b"));
    ASSERT_NE(b, nullptr);
    // Absolute size 0.4: CtrlSize 2 with a unit area covers 0.8 around the centre, borders included.
    struct CASE
    {
        // A point on the screen and whether it hits. The area reaches 0.4 from the centre each
        // way, from 0.1 to 0.9, so the second and third cases lie on its border and the last two
        // just outside.
        float x, y;
        bool over;
    } cases[] = {{0.5f, 0.5f, true},
                 {0.9f, 0.5f, true},
                 {0.1f, 0.1f, true},
                 {0.91f, 0.5f, false},
                 {0.5f, 0.095f, false}};
    for (const CASE& c : cases)
        EXPECT_EQ(b->CheckOver(c.x, c.y), c.over) << c.x << "," << c.y;
    // The offset is changed on the template while the control is on screen, and the hit test
    // follows at once. It moves the area to the right without enlarging it: 1.1 was outside and is
    // now inside, 0.25 the other way round.
    button->SetMouseAreaOffset(VECTOR2(0.5f, 0.0f));
    EXPECT_TRUE(b->CheckOver(1.1f, 0.5f));
    EXPECT_FALSE(b->CheckOver(0.25f, 0.5f));
}
