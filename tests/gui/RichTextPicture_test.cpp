// A rich text drawn through the GUI's render pass: a white glyph, a glyph of a colour tag and an untinted inline
// picture, at the pixels that the placement gives (computed here from the fixture font's measures).
#include "RichTextFixture.h"
#include "SnapshotPassFixture.h"

using RichTextPictureTest = SNAPSHOTPASSTEST<RichTextTest>;

TEST_F(RichTextPictureTest, GlyphsAndPicturesInkTheirBoxesInTheirColours)
{
    Swatch("rt/page", 0xFFFFFF, SB_REPLACE);
    Swatch("rt/icon", 0x0000FF, SB_REPLACE);
    g_DECALManager->GetResourceMasterId("rt/icon");
    Rich("drawn", L"A<:color,255 0 0>A<:decal,rt/icon 0 1 0 0 0>");
    ASSERT_NE(ShowRich("drawn"), nullptr);
    Draw();
    // Font units of 0.1 x 0.1 of the screen from its top-left corner: glyphs 0.6 x 0.8 from 0.1 below the
    // line's top, advancing 0.6; the picture 1 x 1 from the top at x 1.2.
    const struct
    {
        float x, y;
        uint32_t rgb;
        const char* what;
    } cases[] = {
        {0.005f, 0.015f, 0xFFFFFF, "the first glyph's top-left"},
        {0.055f, 0.085f, 0xFFFFFF, "its bottom-right"},
        {0.03f, 0.005f, 0x000000, "above it"},
        {0.03f, 0.095f, 0x000000, "below it"},
        {0.065f, 0.05f, 0xFF0000, "the red glyph"},
        {0.115f, 0.05f, 0xFF0000, "its right edge"},
        {0.125f, 0.005f, 0x0000FF, "the picture's top-left"},
        {0.215f, 0.095f, 0x0000FF, "its bottom-right"},
        {0.225f, 0.05f, 0x000000, "past the picture"},
        {0.5f, 0.5f, 0x000000, "the rest of the screen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y), c.rgb) << c.what;
}
