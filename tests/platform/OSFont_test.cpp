// The ROM font: glyph places and advances, and the tiled 4-bit sheet decoded here tile by tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/OS.h"

namespace
{
// Reads the ROM font back through the OS calls and compares glyphs with designs drawn as text. A
// buffer object holds the font while a test runs: OSInitFont fills it, and OSGetFontTexture then
// gives a character's place in the sheet and its advance. The helpers unpack that 24 by 24 cell
// into intensities and turn these into rows of characters, the same form into which a design is
// scaled. The current font is global and outlives the call that set it, so tests that need one
// must keep the buffer alive until they are done.
constexpr int CELL = 24;

struct FONTBUFFER
{
    // A failed allocation is not checked here: OSInitFont answers false for a null buffer, and the
    // tests assert on its result.
    FONTBUFFER() : m_font(static_cast<OSFontHeader*>(std::aligned_alloc(32, OS_FONT_SIZE_ANSI))) {}
    ~FONTBUFFER()
    {
        // The font has to be withdrawn before the memory is freed, or the OS would go on pointing
        // into it.
        OSInitFont(nullptr);
        std::free(m_font);
    }
    OSFontHeader* m_font;
};

// Where a glyph sits: the start of the sheet, the pixel position of the cell's top left corner,
// and the advance, which is wider than the ink.
struct GLYPH
{
    const unsigned char* m_sheet = nullptr;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
};

GLYPH GlyphOf(char c)
{
    char text[2] = {c, '\0'};
    void* image = nullptr;
    GLYPH glyph;
    // The call returns the position after the character it used, which lets callers walk through a
    // string.
    EXPECT_EQ(OSGetFontTexture(text, &image, &glyph.m_x, &glyph.m_y, &glyph.m_width), text + 1);
    glyph.m_sheet = static_cast<const unsigned char*>(image);
    return glyph;
}

// The cell as rows of intensities: 8 x 8 tiles of 32 bytes, 64 tiles (2048 bytes) to a row of tiles, four
// bytes to a pixel row, the left pixel of each pair in the high nibble.
std::vector<std::vector<int>> DecodeCell(const GLYPH& glyph)
{
    // Starts at -1, which no nibble can hold, so a pixel left unfilled would show as '?' in the
    // picture.
    std::vector<std::vector<int>> cell(CELL, std::vector<int>(CELL, -1));
    for (int tileRow = 0; tileRow < 3; ++tileRow)
        for (int tileColumn = 0; tileColumn < 3; ++tileColumn)
        {
            // Cell corners are multiples of 24 and so of 8, which makes the divisions exact. For
            // 'A' at (288, 24) the first tile is at 3 * 2048 + 36 * 32 = 7296.
            const unsigned char* tile =
                glyph.m_sheet + (glyph.m_y / 8 + tileRow) * 2048 + (glyph.m_x / 8 + tileColumn) * 32;
            for (int byte = 0; byte < 32; ++byte)
            {
                // Byte 13 of a tile, for example, holds row 3, columns 2 and 3.
                int row = tileRow * 8 + byte / 4;
                int column = tileColumn * 8 + byte % 4 * 2;
                cell[row][column] = tile[byte] >> 4;
                cell[row][column + 1] = tile[byte] & 0x0F;
            }
        }
    return cell;
}

// A 5 x 8 design scaled by 3, as '#' and '.' rows.
std::vector<std::string> Scaled(const std::vector<std::string>& design)
{
    std::vector<std::string> rows;
    for (const std::string& line : design)
    {
        // Starts as a full row of blanks, so a narrow design is padded on the right: "#" becomes
        // three '#' and 21 '.'.
        std::string row(CELL, '.');
        for (size_t column = 0; column < line.size(); ++column)
            for (int d = 0; d < 3; ++d)
                row[column * 3 + d] = line[column];
        rows.insert(rows.end(), 3, row);
    }
    return rows;
}

// Only full and zero intensity have a sign of their own; anything between becomes '?' and fails
// the comparison.
std::vector<std::string> Picture(const std::vector<std::vector<int>>& cell)
{
    std::vector<std::string> rows;
    for (const std::vector<int>& line : cell)
    {
        std::string row;
        for (int intensity : line)
            row += intensity == 15 ? '#' : intensity == 0 ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}
} // namespace

TEST(OSFont, WithoutAFontThereIsNoImage)
{
    EXPECT_FALSE(OSInitFont(nullptr));
    // Points at itself just to be non-null, so the check below proves that the call cleared it.
    void* image = &image;
    int32_t x = 1, y = 1, width = 1;
    const char* text = "A";
    EXPECT_EQ(OSGetFontTexture(text, &image, &x, &y, &width), text + 1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(width, 0);
}

TEST(OSFont, GlyphsSitInCellsTwentyOneToASheetRow)
{
    EXPECT_EQ(OSGetFontEncode(), OS_FONT_ENCODE_ANSI);
    FONTBUFFER buffer;
    ASSERT_TRUE(OSInitFont(buffer.m_font));
    struct CASE
    {
        char m_char;
        int m_x;
        int m_y;
    };
    // The cell number is the code minus 0x20, with 21 cells to a row. 'A' is number 33, so it sits
    // in row 1, column 12, at (288, 24); '4' is number 20, the last of row 0.
    for (CASE c :
         {CASE{' ', 0, 0}, CASE{'4', 480, 0}, CASE{'5', 0, 24}, CASE{'A', 288, 24}, CASE{'~', 240, 96}})
    {
        GLYPH glyph = GlyphOf(c.m_char);
        // The sheet pointer is the same for these glyphs; only x and y tell them apart.
        EXPECT_EQ(glyph.m_sheet, reinterpret_cast<unsigned char*>(buffer.m_font) + 0x120) << c.m_char;
        EXPECT_EQ(glyph.m_x, c.m_x) << c.m_char;
        EXPECT_EQ(glyph.m_y, c.m_y) << c.m_char;
    }
    GLYPH question = GlyphOf('?');
    // Codes without a glyph of their own get the question mark's cell and advance.
    for (char other : {'\x7F', '\r', '\x80', '\x9F'})
    {
        GLYPH glyph = GlyphOf(other);
        EXPECT_EQ(glyph.m_x, question.m_x);
        EXPECT_EQ(glyph.m_y, question.m_y);
        EXPECT_EQ(glyph.m_width, question.m_width);
    }
    void* image = nullptr;
    int32_t x = 0, y = 0, width = 7;
    const char* end = "";
    EXPECT_EQ(OSGetFontTexture(end, &image, &x, &y, &width), end) << "the terminator is not passed";
    EXPECT_EQ(width, 0);
}

TEST(OSFont, GlyphsAreTheirDesignsScaledByThreeAndLeftAligned)
{
    FONTBUFFER buffer;
    ASSERT_TRUE(OSInitFont(buffer.m_font));
    struct CASE
    {
        char m_char;
        // Counts the empty column after the ink: 'H' is (5 + 1) * 3 = 18 and '|' is (1 + 1) * 3 =
        // 6. The space has no ink and advances by 12.
        int m_advance;
        std::vector<std::string> m_design;
    };
    const CASE cases[] = {
        {'H', 18, {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "....."}},
        {'g', 18, {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
        {'|', 6, {"#", "#", "#", "#", "#", "#", "#", "#"}},
        {'.', 6, {".", ".", ".", ".", ".", ".", "#", "."}},
        {' ', 12, {"", "", "", "", "", "", "", ""}},
        // Latin-1: an accent over a small letter's x-height; over a capital, which keeps five rows.
        {'\xE9', 18, {"...#.", "..#..", ".###.", "#...#", "#####", "#....", ".####", "....."}},
        {'\xF1', 18, {".##.#", "#..#.", "####.", "#...#", "#...#", "#...#", "#...#", "....."}},
        {'\xFC', 18, {".....", ".#.#.", "#...#", "#...#", "#...#", "#..##", ".##.#", "....."}},
        {'\xC9', 18, {"...#.", "..#..", "#####", "#....", "####.", "#....", "#####", "....."}},
        {'\xE7', 18, {".....", ".....", ".####", "#....", "#....", "#....", ".####", ".##.."}},
        {'\xBF', 18, {"..#..", ".....", "..#..", ".##..", "#....", "#...#", ".###.", "....."}},
    };
    for (const CASE& c : cases)
    {
        GLYPH glyph = GlyphOf(c.m_char);
        EXPECT_EQ(glyph.m_width, c.m_advance) << c.m_char;
        EXPECT_EQ(Picture(DecodeCell(glyph)), Scaled(c.m_design)) << c.m_char;
    }
}

TEST(OSFont, EveryGlyphIsInkedInsideItsAdvance)
{
    FONTBUFFER buffer;
    ASSERT_TRUE(OSInitFont(buffer.m_font));
    for (int code = 0x21; code <= 0xFF; ++code)
    {
        if (code >= 0x7F && code <= 0xA0)
            continue; // no glyph, and the no-break space

        GLYPH glyph = GlyphOf(static_cast<char>(code));
        std::vector<std::vector<int>> cell = DecodeCell(glyph);
        int inked = 0;
        int rightmost = -1;
        for (int row = 0; row < CELL; ++row)
            for (int column = 0; column < CELL; ++column)
            {
                // The sheet has 4 bits to a pixel, but the font uses only the two extremes, with
                // no smoothed edges.
                ASSERT_TRUE(cell[row][column] == 0 || cell[row][column] == 15) << code;
                if (cell[row][column])
                {
                    ++inked;
                    rightmost = std::max(rightmost, column);
                }
            }
        EXPECT_GT(inked, 0) << code;
        bool leftColumnInked = false;
        for (int row = 0; row < CELL; ++row)
            leftColumnInked = leftColumnInked || cell[row][0] != 0;
        EXPECT_TRUE(leftColumnInked) << "left-aligned, code " << code;
        // For 'H' the rightmost inked column is 14, which gives 14 + 1 + 3 = 18. The space is one
        // design column, three pixels wide.
        EXPECT_EQ(glyph.m_width, rightmost + 1 + 3) << "one column of space after the ink, code " << code;
    }
}
