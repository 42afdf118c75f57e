// The widgets drawn through the GUI's render pass: the progress bar's filled width (without a background), a
// picture's corners, a label's glyph boxes and a button's rollover under the pointer, at pixels computed here
// from the placement.
#include "WidgetFixture.h"
#include "SnapshotPassFixture.h"
#include "text/Text.h"

namespace
{
constexpr int WIDTH = SNAPSHOT_WIDTH;
constexpr int HEIGHT = SNAPSHOT_HEIGHT;
} // namespace

using WidgetPictureTest = SNAPSHOTPASSTEST<WidgetTest>;

TEST_F(WidgetPictureTest, TheProgressBarFillsItsFractionOfTheWidth)
{
    Swatch("fill", 0x00FF00);
    GUIPROGRESSBARMASTER* master =
        static_cast<GUIPROGRESSBARMASTER*>(g_GUIPROGRESSBARManager->AddMaster("bar"));
    master->SetProgressTexture(Texture("fill"));
    master->SetRange(VECTOR2(0.0f, 4.0f));
    // 0.5 wide and 0.2 high at the screen's centre: x from 0.25 to 0.75.
    ASSERT_NE(ShowOne("GPGB:bar", VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.2f)), nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Value = 1"));
    Draw();
    // A quarter: the fill ends at 0.25 + 0.125 = 0.375.
    EXPECT_EQ(Pixel(0.26f, 0.5f), 0x00FF00u);
    EXPECT_EQ(Pixel(0.37f, 0.5f), 0x00FF00u);
    EXPECT_EQ(Pixel(0.38f, 0.5f), 0x000000u);
    EXPECT_EQ(Pixel(0.24f, 0.5f), 0x000000u);
    EXPECT_EQ(Pixel(0.5f, 0.39f), 0x000000u);
    EXPECT_TRUE(Lua("guiscreen.w.Value = 3"));
    Draw();
    EXPECT_EQ(Pixel(0.62f, 0.5f), 0x00FF00u);
    EXPECT_EQ(Pixel(0.63f, 0.5f), 0x000000u);
}

TEST_F(WidgetPictureTest, APictureCoversItsAreaToItsCorners)
{
    Swatch("photo", 0xFF8000);
    GUIPICTUREMASTER* master = static_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->AddMaster("photo"));
    master->SetTexture(Texture("photo"));
    // 0.4 x 0.3 centred at (0.6, 0.4): x from 0.4 to 0.8, y from 0.25 to 0.55.
    ASSERT_NE(ShowOne("GPCT:photo", VECTOR2(0.1f, -0.1f), VECTOR2(0.4f, 0.3f)), nullptr);
    Draw();
    const struct
    {
        float x, y;
        uint32_t rgb;
    } cases[] = {{0.405f, 0.255f, 0xFF8000}, {0.795f, 0.255f, 0xFF8000}, {0.405f, 0.545f, 0xFF8000},
                 {0.795f, 0.545f, 0xFF8000}, {0.395f, 0.4f, 0},          {0.805f, 0.4f, 0},
                 {0.6f, 0.245f, 0},          {0.6f, 0.555f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y), c.rgb) << c.x << "," << c.y;
}

TEST_F(WidgetPictureTest, TheButtonShowsItsRolloverUnderThePointer)
{
    Swatch("idle", 0x404040);
    Swatch("lit", 0xFFFF00);
    GUIBUTTONMASTER* master = static_cast<GUIBUTTONMASTER*>(g_GUIBUTTONManager->AddMaster("b"));
    master->SetTexture(Texture("idle"));
    master->SetRolloverTexture(Texture("lit"));
    GUIGROUPMASTER* screen = Group("two_buttons");
    Slot(screen, 0, "GBUT:b", "left", VECTOR2(-0.25f, 0.0f), VECTOR2(0.3f, 0.2f));
    Slot(screen, 1, "GBUT:b", "right", VECTOR2(0.25f, 0.0f), VECTOR2(0.3f, 0.2f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("two_buttons"));
    Frame();
    Point(0, 0.75f, 0.5f);
    Draw();
    EXPECT_EQ(Pixel(0.75f, 0.5f), 0xFFFF00u);
    EXPECT_EQ(Pixel(0.25f, 0.5f), 0x404040u);
    Point(0, 0.25f, 0.5f);
    Draw();
    EXPECT_EQ(Pixel(0.75f, 0.5f), 0x404040u);
    EXPECT_EQ(Pixel(0.25f, 0.5f), 0xFFFF00u);
}

TEST_F(WidgetPictureTest, ALabelInksItsGlyphBoxesAndLeavesItsBlankClear)
{
    GUILABELMASTER* master = Label("caption");
    master->SetText(CONSTANTSTRING<wchar_t>(L"H H"));
    master->SetTextSize(VECTOR2(0.1f, 0.4f));
    // The label is 0.5 x 0.25 at the centre; its characters 0.05 x 0.1 of the screen.
    GUILABEL* label =
        dynamic_cast<GUILABEL*>(ShowOne("GLBL:caption", VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.25f)));
    ASSERT_NE(label, nullptr);
    Draw();
    TEXTRESOURCE* text = label->GetTextResource();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetCharCount(), 3u);
    int inked[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        const VECTOR3& c = text->GetCharCentre(i);
        const VECTOR3& s = text->GetCharScale(i);
        for (float y = c.y - s.y / 2 + 0.003f; y < c.y + s.y / 2 - 0.003f; y += 1.0f / HEIGHT)
            for (float x = c.x - s.x / 2 + 0.003f; x < c.x + s.x / 2 - 0.003f; x += 1.0f / WIDTH)
                inked[i] += Pixel(x, y) != 0;
    }
    EXPECT_GT(inked[0], 0);
    EXPECT_EQ(inked[1], 0) << "the blank";
    EXPECT_GT(inked[2], 0);
    // The glyphs lie within the label's box: x from 0.25 to 0.75, centred vertically.
    EXPECT_GT(text->GetCharCentre(0).x, 0.25f);
    EXPECT_LT(text->GetCharCentre(2).x, 0.75f);
    EXPECT_NEAR(text->GetCharCentre(1).x, 0.5f, 0.01f) << "centred";
    EXPECT_EQ(Pixel(0.5f, 0.2f), 0u);
}
