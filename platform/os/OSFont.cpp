// The host's ROM font: a 5 x 8 bitmap design of our own for ASCII and the Latin-1 letters and signs, built
// into the 4-bit tiled glyph sheet that OSGetFontTexture hands out (layout in os/OS.h).
#include <atomic>
#include <cstring>
#include <iterator>
#include <string_view>

#include "os/OS.h"

namespace
{
constexpr int DESIGN_WIDTH = 5;
constexpr int DESIGN_HEIGHT = 8;
// 24 / 8 = 3, so a design fills the cell's height and at most 15 of its 24 columns.
constexpr int DESIGN_SCALE = OS_FONT_CELL_SIZE / DESIGN_HEIGHT;
constexpr int BAND_GLYPHS = 8;
// The count includes codes without a glyph: 0xFF - 0x20 + 1 = 224. Their cells stay in the sheet,
// so a cell follows from its code by subtraction alone.
constexpr int GLYPH_COUNT = OS_FONT_LAST_CHAR - OS_FONT_FIRST_CHAR + 1;
constexpr int SPACE_ADVANCE_COLUMNS = 4;
constexpr int TILE_SIZE = 8;
constexpr int TILE_BYTES = 32;
// Rounded up so that the last, partly filled row counts: (224 + 20) / 21 = 11 rows, which makes
// the sheet 264 pixels high.
constexpr int SHEET_ROWS = (GLYPH_COUNT + OS_FONT_CELLS_PER_ROW - 1) / OS_FONT_CELLS_PER_ROW;
constexpr int SHEET_HEIGHT = SHEET_ROWS * OS_FONT_CELL_SIZE;
// 264 / 8 = 33 rows of tiles at 2048 bytes each, 67,584 bytes in all.
constexpr size_t SHEET_BYTES = static_cast<size_t>(SHEET_HEIGHT / TILE_SIZE) * OS_FONT_SHEET_ROW_BYTES;
// The largest value a 4-bit pixel holds. SetSheetPixel does not mask the intensity, so a larger
// value would spill into the neighbouring pixel or be cut off.
constexpr uint8_t INK = 15;

static_assert(OS_FONT_SHEET_ROW_BYTES == OS_FONT_SHEET_WIDTH / TILE_SIZE * TILE_BYTES);
// 21 cells take 504 of the 512 pixels; the last 8 columns of the sheet stay clear.
static_assert(OS_FONT_CELLS_PER_ROW * OS_FONT_CELL_SIZE <= OS_FONT_SHEET_WIDTH);
// The header grows with the character range, since it holds one advance byte per code. It must end
// before the sheet starts, or drawing glyphs would overwrite the widths.
static_assert(sizeof(OSFontHeader) <= OS_FONT_SHEET_OFFSET);
static_assert(OS_FONT_SHEET_OFFSET + SHEET_BYTES <= OS_FONT_SIZE_ANSI);

// The glyphs, eight to a band: each band is eight rows of the eight designs side by side, '#' inked.
constexpr std::string_view GLYPH_BANDS[] = {
    // 20    21 !  22 "  23 #  24 $  25 %  26 &  27 '
    "..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#..",
    "..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#..",
    "..... ..#.. .#.#. ##### #.#.. ...#. #.#.. .#...",
    "..... ..#.. ..... .#.#. .###. ..#.. .#... .....",
    "..... ..#.. ..... ##### ..#.# .#... #.#.# .....",
    "..... ..... ..... .#.#. ####. #..## #..#. .....",
    "..... ..#.. ..... .#.#. ..#.. ...## .##.# .....",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // 28 (  29 )  2A *  2B +  2C ,  2D -  2E .  2F /
    "...#. .#... ..... ..... ..... ..... ..... .....",
    "..#.. ..#.. ..#.. ..#.. ..... ..... ..... ....#",
    ".#... ...#. #.#.# ..#.. ..... ..... ..... ...#.",
    ".#... ...#. .###. ##### ..... ##### ..... ..#..",
    ".#... ...#. #.#.# ..#.. ..... ..... ..... .#...",
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..... #....",
    "...#. .#... ..... ..... ..#.. ..... ..#.. .....",
    "..... ..... ..... ..... .#... ..... ..... .....",
    // 30 0  31 1  32 2  33 3  34 4  35 5  36 6  37 7
    ".###. ..#.. .###. ####. ...#. ##### ..##. #####",
    "#...# .##.. #...# ....# ..##. #.... .#... ....#",
    "#..## ..#.. ....# ....# .#.#. ####. #.... ...#.",
    "#.#.# ..#.. ...#. .###. #..#. ....# ####. ..#..",
    "##..# ..#.. ..#.. ....# ##### ....# #...# .#...",
    "#...# ..#.. .#... ....# ...#. #...# #...# .#...",
    ".###. .###. ##### ####. ...#. .###. .###. .#...",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // 38 8  39 9  3A :  3B ;  3C <  3D =  3E >  3F ?
    ".###. .###. ..... ..... ....# ..... #.... .###.",
    "#...# #...# ..... ..... ...#. ..... .#... #...#",
    "#...# #...# ..#.. ..#.. ..#.. ##### ..#.. ....#",
    ".###. .#### ..... ..... .#... ..... ...#. ..##.",
    "#...# ....# ..... ..... ..#.. ##### ..#.. ..#..",
    "#...# ...#. ..#.. ..#.. ...#. ..... .#... .....",
    ".###. .##.. ..... ..#.. ....# ..... #.... ..#..",
    "..... ..... ..... .#... ..... ..... ..... .....",
    // 40 @  41 A  42 B  43 C  44 D  45 E  46 F  47 G
    ".###. ..#.. ####. .#### ###.. ##### ##### .####",
    "#...# .#.#. #...# #.... #..#. #.... #.... #....",
    "#.### #...# #...# #.... #...# #.... #.... #....",
    "#.#.# #...# ####. #.... #...# ####. ####. #.###",
    "#.### ##### #...# #.... #...# #.... #.... #...#",
    "#.... #...# #...# #.... #..#. #.... #.... #...#",
    ".#### #...# ####. .#### ###.. ##### #.... .###.",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // 48 H  49 I  4A J  4B K  4C L  4D M  4E N  4F O
    "#...# .###. ..### #...# #.... #...# #...# .###.",
    "#...# ..#.. ...#. #..#. #.... ##.## ##..# #...#",
    "#...# ..#.. ...#. #.#.. #.... #.#.# #.#.# #...#",
    "##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#",
    "#...# ..#.. ...#. #.#.. #.... #...# #..## #...#",
    "#...# ..#.. #..#. #..#. #.... #...# #...# #...#",
    "#...# .###. .##.. #...# ##### #...# #...# .###.",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // 50 P  51 Q  52 R  53 S  54 T  55 U  56 V  57 W
    "####. .###. ####. .#### ##### #...# #...# #...#",
    "#...# #...# #...# #.... ..#.. #...# #...# #...#",
    "#...# #...# #...# #.... ..#.. #...# #...# #...#",
    "####. #...# ####. .###. ..#.. #...# #...# #.#.#",
    "#.... #.#.# #.#.. ....# ..#.. #...# .#.#. #.#.#",
    "#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.#",
    "#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#.",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // 58 X  59 Y  5A Z  5B [  5C \  5D ]  5E ^  5F _
    "#...# #...# ##### .###. ..... .###. ..#.. .....",
    ".#.#. #...# ....# .#... #.... ...#. .#.#. .....",
    ".#.#. .#.#. ...#. .#... .#... ...#. #...# .....",
    "..#.. ..#.. ..#.. .#... ..#.. ...#. ..... .....",
    ".#.#. ..#.. .#... .#... ...#. ...#. ..... .....",
    ".#.#. ..#.. #.... .#... ....# ...#. ..... .....",
    "#...# ..#.. ##### .###. ..... .###. ..... .....",
    "..... ..... ..... ..... ..... ..... ..... #####",
    // 60 `  61 a  62 b  63 c  64 d  65 e  66 f  67 g
    ".#... ..... #.... ..... ....# ..... ..##. .....",
    "..#.. ..... #.... ..... ....# ..... .#... .....",
    "...#. .###. ####. .#### .#### .###. ####. .####",
    "..... ....# #...# #.... #...# #...# .#... #...#",
    "..... .#### #...# #.... #...# ##### .#... #...#",
    "..... #...# #...# #.... #...# #.... .#... .####",
    "..... .#### ####. .#### .#### .#### .#... ....#",
    "..... ..... ..... ..... ..... ..... ..... .###.",
    // 68 h  69 i  6A j  6B k  6C l  6D m  6E n  6F o
    "#.... ..#.. ...#. #.... .##.. ..... ..... .....",
    "#.... ..... ..... #.... ..#.. ..... ..... .....",
    "####. .##.. ..##. #..#. ..#.. ##.#. ####. .###.",
    "#...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...#",
    "#...# ..#.. ...#. ##... ..#.. #.#.# #...# #...#",
    "#...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...#",
    "#...# .###. #..#. #..#. .###. #.#.# #...# .###.",
    "..... ..... .##.. ..... ..... ..... ..... .....",
    // 70 p  71 q  72 r  73 s  74 t  75 u  76 v  77 w
    "..... ..... ..... ..... .#... ..... ..... .....",
    "..... ..... ..... ..... .#... ..... ..... .....",
    "####. .#### #.##. .#### ####. #...# #...# #...#",
    "#...# #...# ##..# #.... .#... #...# #...# #...#",
    "#...# #...# #.... .###. .#... #...# .#.#. #.#.#",
    "####. .#### #.... ....# .#... #..## .#.#. #.#.#",
    "#.... ....# #.... ####. ..##. .##.# ..#.. .#.#.",
    "#.... ....# ..... ..... ..... ..... ..... .....",
    // 78 x  79 y  7A z  7B {  7C |  7D }  7E ~
    "..... ..... ..... ...## ..#.. ##... ..... .....",
    "..... ..... ..... ..#.. ..#.. ..#.. ..... .....",
    "#...# #...# ##### ..#.. ..#.. ..#.. .#... .....",
    ".#.#. #...# ...#. .#... ..#.. ...#. #.#.# .....",
    "..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#. .....",
    ".#.#. .#### .#... ..#.. ..#.. ..#.. ..... .....",
    "#...# ....# ##### ...## ..#.. ##... ..... .....",
    "..... .###. ..... ..... ..#.. ..... ..... .....",
};

// The Latin-1 signs from 0xA0 and the letters that are no ASCII letter with an accent, in code order.
constexpr std::string_view DRAWN_CODES = "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF"
                                         "\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF"
                                         "\xC6\xD0\xD7\xD8\xDE\xDF\xE6\xF0\xF7\xF8\xFE";
// A design here is found by the position of its code in DRAWN_CODES, not by the code itself, so
// both tables must keep the same order. The 43 codes need six bands, and the last band is filled
// up with five blank designs to keep its rows at full length.
constexpr std::string_view DRAWN_BANDS[] = {
    // A0  A1  A2  A3  A4  A5  A6  A7
    "..... ..#.. ..#.. ..##. ..... #...# ..#.. .###.",
    "..... ..... .#### .#..# #...# .#.#. ..#.. #....",
    "..... ..#.. #.#.. .#... .###. ..#.. ..#.. .##..",
    "..... ..#.. #.#.. ###.. .#.#. ##### ..... #..#.",
    "..... ..#.. #.#.. .#... .###. ..#.. ..#.. .##..",
    "..... ..#.. .#### .#... #...# ##### ..#.. ...#.",
    "..... ..#.. ..#.. ##### ..... ..#.. ..#.. ###..",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // A8  A9  AA  AB  AC  AD  AE  AF
    ".#.#. .###. .###. ..... ..... ..... .###. #####",
    "..... #...# ....# ..... ..... ..... #...# .....",
    "..... #.#.# .#### ..#.# ..... ..... ###.# .....",
    "..... ##..# #...# .#.#. ##### .###. #.#.# .....",
    "..... #.#.# .#### #.#.. ....# ..... ##..# .....",
    "..... #...# ..... .#.#. ....# ..... #.#.# .....",
    "..... .###. ##### ..#.# ..... ..... .###. .....",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // B0  B1  B2  B3  B4  B5  B6  B7
    ".##.. ..... .##.. ###.. ...#. ..... .#### .....",
    "#..#. ..#.. ...#. ...#. ..#.. ..... ###.# .....",
    "#..#. ..#.. ..#.. .##.. ..... #...# ###.# .....",
    ".##.. ##### .#... ...#. ..... #...# .##.# ..#..",
    "..... ..#.. .###. ###.. ..... #...# ..#.# .....",
    "..... ..#.. ..... ..... ..... ##..# ..#.# .....",
    "..... ##### ..... ..... ..... #.##. ..#.# .....",
    "..... ..... ..... ..... ..... #.... ..... .....",
    // B8  B9  BA  BB  BC  BD  BE  BF
    "..... ..#.. .###. ..... #...# #...# ##..# ..#..",
    "..... .##.. #...# ..... #..#. #..#. .#.#. .....",
    "..... ..#.. #...# #.#.. #.#.. #.#.. ##... ..#..",
    "..... ..#.. #...# .#.#. .#.#. .#.## ..#.# .##..",
    "..... .###. .###. ..#.# #.##. #...# .#.## #....",
    "..... ..... ..... .#.#. ..### ...#. #.### #...#",
    "..#.. ..... ##### #.#.. ...#. ..### ....# .###.",
    ".##.. ..... ..... ..... ..... ..... ..... .....",
    // C6  D0  D7  D8  DE  DF  E6  F0
    ".#### ###.. ..... .#### #.... .##.. ..... .#.#.",
    "#.#.. #..#. #...# #..## ####. #..#. ..... ..#..",
    "#.#.. #...# .#.#. #.#.# #...# #.#.. ##.#. .#.#.",
    "####. ###.# ..#.. #.#.# #...# #..#. ..#.# ....#",
    "#.#.. #...# .#.#. #.#.# ####. #...# ##### .####",
    "#.#.. #..#. #...# ##..# #.... #...# #.#.. #...#",
    "#.### ###.. ..... ####. #.... #.##. ##.## .###.",
    "..... ..... ..... ..... ..... ..... ..... .....",
    // F7  F8  FE                    
    "..... ..... ..... ..... ..... ..... ..... .....",
    "..#.. ..... #.... ..... ..... ..... ..... .....",
    "..... .#### ####. ..... ..... ..... ..... .....",
    "##### #..## #...# ..... ..... ..... ..... .....",
    "..... #.#.# #...# ..... ..... ..... ..... .....",
    "..#.. ##..# ####. ..... ..... ..... ..... .....",
    "..... ####. #.... ..... ..... ..... ..... .....",
    "..... ..... #.... ..... ..... ..... ..... .....",
};

// The Latin-1 letters from 0xC0 as an ASCII letter and an accent: ` grave, ' acute, ^ circumflex, ~ tilde,
// : diaeresis, o ring, , cedilla; "  " where the letter is drawn (DRAWN_CODES).
constexpr std::string_view COMPOSED_LETTERS = "A`A'A^A~A:Ao  C,E`E'E^E:I`I'I^I:"
                                              "  N~O`O'O^O~O:    U`U'U^U:Y'    "
                                              "a`a'a^a~a:ao  c,e`e'e^e:i`i'i^i:"
                                              "  n~o`o'o^o~o:    u`u'u^u:y'  y:";
// COMPOSED_LETTERS holds two characters for each code from here on, blanks included, so that the
// code gives the position. For 0xE9 it is 2 * 0x29 = 82, where the pair "e'" stands.
constexpr int FIRST_COMPOSED = 0xC0;
constexpr int FIRST_LATIN1 = 0xA0;
// The rows of a capital that stay when an accent takes the top two rows: the letter keeps its bars.
constexpr int CAPITAL_ROWS_UNDER_ACCENT[] = {0, 1, 3, 4, 6};

// Eight designs of five columns with one blank between neighbours and none after the last: 8 * 6 -
// 1 = 47 characters.
constexpr int BAND_ROW_LENGTH = BAND_GLYPHS * (DESIGN_WIDTH + 1) - 1;

// This counts 0x7F as well, whose blank design fills the last slot of the twelfth band.
constexpr int ASCII_GLYPHS = 0x80 - OS_FONT_FIRST_CHAR;

// Checks the tables while compiling, because BandRow and DesignRow index them without a test of
// their own. A row that is one character short would otherwise shift or cut the designs after the
// gap.
constexpr bool BandsAreWellFormed()
{
    // Both sides count single design rows: the strings times eight designs each, against the
    // glyphs times eight rows each. For ASCII that is 96 * 8 against 96 * 8, an exact fit; the
    // drawn table has 48 * 8 for the 43 * 8 it needs.
    if (std::size(GLYPH_BANDS) * BAND_GLYPHS < static_cast<size_t>(ASCII_GLYPHS * DESIGN_HEIGHT) ||
        std::size(DRAWN_BANDS) * BAND_GLYPHS < DRAWN_CODES.size() * DESIGN_HEIGHT)
        return false;
    for (std::string_view row : GLYPH_BANDS)
        if (row.size() != static_cast<size_t>(BAND_ROW_LENGTH))
            return false;
    for (std::string_view row : DRAWN_BANDS)
        if (row.size() != static_cast<size_t>(BAND_ROW_LENGTH))
            return false;
    return COMPOSED_LETTERS.size() == 2 * (OS_FONT_LAST_CHAR + 1 - FIRST_COMPOSED);
}
static_assert(BandsAreWellFormed());

// 0x7F and the codes 0x80 to 0x9F have no glyph.
bool HasGlyph(int code)
{
    // DesignRow relies on this test. A code from 0x80 to 0x9F is in neither Latin-1 table and
    // would give a negative position in COMPOSED_LETTERS.
    return code >= OS_FONT_FIRST_CHAR && code <= OS_FONT_LAST_CHAR && (code < 0x7F || code >= FIRST_LATIN1);
}

// `index` is the design's place in its table, and `row` runs from 0 to 7. The result is a view
// into a string literal, so it stays valid after the return.
std::string_view BandRow(const std::string_view* bands, int index, int row)
{
    // The first term picks the band and the row in it, the second the column where the design
    // starts. For 'A', index 33, and row 2 this is string 4 * 8 + 2 = 34 from character 6 on,
    // "#...#".
    return bands[index / BAND_GLYPHS * DESIGN_HEIGHT + row].substr((index % BAND_GLYPHS) * (DESIGN_WIDTH + 1),
                                                                    DESIGN_WIDTH);
}

// The two top rows of an accent.
std::string_view AccentRow(char accent, int row)
{
    // Only rows 0 and 1 are asked for. The cedilla does not come here, since DesignRow handles it
    // first; the ring's 'o' takes the default.
    switch (accent)
    {
    case '`':
        return row == 0 ? ".#..." : "..#..";
    case '\'':
        return row == 0 ? "...#." : "..#..";
    case '^':
        return row == 0 ? "..#.." : ".#.#.";
    case '~':
        return row == 0 ? ".##.#" : "#..#.";
    case ':':
        return row == 0 ? "....." : ".#.#.";
    default: // ring
        return row == 0 ? ".###." : ".#.#.";
    }
}

// One row of the design of a code that has a glyph.
std::string_view DesignRow(int code, int row)
{
    if (code < 0x80)
        return BandRow(GLYPH_BANDS, code - OS_FONT_FIRST_CHAR, row);
    // The cast gives the code the same type and sign as the characters of the literal, so codes
    // above 0x7F match where char is signed. This search comes before the composed letters because
    // their table has only blanks for the drawn codes: 0xC6 is found at position 32, the first
    // design of the fifth band.
    size_t drawn = DRAWN_CODES.find(static_cast<char>(code));
    if (drawn != std::string_view::npos)
        return BandRow(DRAWN_BANDS, static_cast<int>(drawn), row);
    char base = COMPOSED_LETTERS[2 * (code - FIRST_COMPOSED)];
    char accent = COMPOSED_LETTERS[2 * (code - FIRST_COMPOSED) + 1];
    // A cedilla takes only the bottom row, and the letter keeps its other seven rows at full
    // height. The base is an ASCII letter, so the nested call ends in the ASCII table at once.
    if (accent == ',')
        return row == DESIGN_HEIGHT - 1 ? std::string_view(".##..") : DesignRow(base, row);
    // The accent replaces the top two rows instead of being added to them. The small letters used
    // here have no ink there except the dot of the 'i', which the accent takes the place of.
    if (row < 2)
        return AccentRow(accent, row);
    bool capital = base >= 'A' && base <= 'Z';
    if (!capital)
        return DesignRow(base, row);
    // Under the accent a capital keeps five of its rows, down to the line.
    constexpr int kept = static_cast<int>(std::size(CAPITAL_ROWS_UNDER_ACCENT));
    // The five kept rows move to rows 2 to 6, and row 7 is blank. For 0xC0, row 5 shows row 4 of
    // the 'A', its crossbar, while its rows 2 and 5 are dropped.
    return row - 2 < kept ? DesignRow(base, CAPITAL_ROWS_UNDER_ACCENT[row - 2]) : std::string_view(".....");
}

// Points into the caller's buffer without owning it, so the buffer must stay alive and unchanged
// while it is the current font. Atomic, so that a lookup on another thread reads a whole pointer.
std::atomic<const OSFontHeader*> s_font{nullptr};

// `glyph` is the cell number, the code minus 0x20, and HasGlyph must hold for its code.
bool Inked(int glyph, int column, int row)
{
    return DesignRow(glyph + OS_FONT_FIRST_CHAR, row)[column] == '#';
}

// BuildGlyph finds the left and right edge of a design with this, which makes the widths
// proportional although the designs are all five columns wide.
bool ColumnInked(int glyph, int column)
{
    for (int row = 0; row < DESIGN_HEIGHT; ++row)
        if (Inked(glyph, column, row))
            return true;
    return false;
}

void SetSheetPixel(uint8_t* sheet, int x, int y, uint8_t intensity)
{
    // The four terms are the row of tiles, the tile in it, the pixel row in the tile and the byte
    // in that row. Pixel (27, 10) lies at 2048 + 3 * 32 + 2 * 4 + 1 = byte 2153, and as 27 is odd
    // it is the low nibble.
    uint8_t* byte = sheet + static_cast<size_t>(y / TILE_SIZE) * OS_FONT_SHEET_ROW_BYTES +
                    (x / TILE_SIZE) * TILE_BYTES + (y % TILE_SIZE) * (TILE_SIZE / 2) + (x % TILE_SIZE) / 2;
    // Two pixels share a byte, so the nibble of the neighbour is kept.
    if (x % 2 == 0)
        *byte = static_cast<uint8_t>((*byte & 0x0F) | (intensity << 4));
    else
        *byte = static_cast<uint8_t>((*byte & 0xF0) | intensity);
}

// Draws the glyph left-aligned into its cell and returns its advance width.
uint8_t BuildGlyph(uint8_t* sheet, int glyph)
{
    // Blank columns on the left are skipped so that the glyph starts at the cell's edge. The '!'
    // has ink only in column 2, which becomes column 0 of its cell.
    int first = 0;
    while (first < DESIGN_WIDTH && !ColumnInked(glyph, first))
        ++first;
    // No ink at all, as for the space and 0xA0: nothing is drawn and the width is 4 * 3 = 12. The
    // return also protects the search below, which stops only at an inked column.
    if (first == DESIGN_WIDTH)
        return SPACE_ADVANCE_COLUMNS * DESIGN_SCALE;
    int last = DESIGN_WIDTH - 1;
    while (!ColumnInked(glyph, last))
        --last;
    // Glyph 33, the 'A', goes to cell 12 of row 1, at pixel (288, 24).
    int cellX = glyph % OS_FONT_CELLS_PER_ROW * OS_FONT_CELL_SIZE;
    int cellY = glyph / OS_FONT_CELLS_PER_ROW * OS_FONT_CELL_SIZE;
    for (int row = 0; row < DESIGN_HEIGHT; ++row)
        for (int column = first; column <= last; ++column)
        {
            // Clear pixels are not written; they rely on the sheet having been zeroed before.
            if (!Inked(glyph, column, row))
                continue;
            // One design pixel becomes a block of 3 x 3 sheet pixels. The largest offsets are 4 *
            // 3 + 2 = 14 across and 7 * 3 + 2 = 23 down, so a glyph stays inside its cell.
            for (int dy = 0; dy < DESIGN_SCALE; ++dy)
                for (int dx = 0; dx < DESIGN_SCALE; ++dx)
                    SetSheetPixel(sheet, cellX + (column - first) * DESIGN_SCALE + dx,
                                  cellY + row * DESIGN_SCALE + dy, INK);
        }
    // The inked columns number last - first + 1, and one more is the gap to the next character.
    // The 'A' with all five columns advances 18 pixels, the '!' with one advances 6.
    return static_cast<uint8_t>((last - first + 2) * DESIGN_SCALE);
}

// The const is cast away because OSInitFont draws through this pointer and OSGetFontTexture hands
// it out as a plain void pointer.
uint8_t* SheetOf(const OSFontHeader* font)
{
    return reinterpret_cast<uint8_t*>(const_cast<OSFontHeader*>(font)) + OS_FONT_SHEET_OFFSET;
}
} // namespace

uint16_t OSGetFontEncode()
{
    return OS_FONT_ENCODE_ANSI;
}

bool OSInitFont(OSFontHeader* font)
{
    if (!font)
    {
        // The old font is dropped too, so later lookups report no image until a font is built
        // again.
        s_font = nullptr;
        return false;
    }
    // Clears the header, the gap after it and the sheet, 288 + 67,584 = 67,872 bytes. The rest of
    // the buffer is left as it was.
    memset(font, 0, OS_FONT_SHEET_OFFSET + SHEET_BYTES);
    font->m_encoding = OS_FONT_ENCODE_ANSI;
    font->m_firstChar = OS_FONT_FIRST_CHAR;
    font->m_lastChar = OS_FONT_LAST_CHAR;
    font->m_invalidChar = '?';
    font->m_cellWidth = OS_FONT_CELL_SIZE;
    font->m_cellHeight = OS_FONT_CELL_SIZE;
    font->m_sheetWidth = OS_FONT_SHEET_WIDTH;
    font->m_sheetHeight = SHEET_HEIGHT;
    font->m_cellsPerRow = OS_FONT_CELLS_PER_ROW;
    font->m_sheetRowBytes = OS_FONT_SHEET_ROW_BYTES;
    uint8_t* sheet = SheetOf(font);
    // A code without a glyph keeps a blank cell and a width of 0. Lookups do not use that width,
    // since they turn such a code into '?' first.
    for (int glyph = 0; glyph < GLYPH_COUNT; ++glyph)
        font->m_advance[glyph] = HasGlyph(glyph + OS_FONT_FIRST_CHAR) ? BuildGlyph(sheet, glyph) : 0;
    // Stored last, so that a thread that picks up a newly built buffer finds its header and sheet
    // complete.
    s_font = font;
    return true;
}

const char* OSGetFontTexture(const char* text, void** image, int32_t* x, int32_t* y, int32_t* width)
{
    // Read once, so the test and the uses below see the same font even if another thread changes
    // the current one in between.
    const OSFontHeader* font = s_font;
    if (!text || *text == '\0' || !font)
    {
        *image = nullptr;
        *x = *y = *width = 0;
        // Without a font the text still moves on by one character, so a loop that runs to the
        // terminator ends. A null text comes back as null.
        return text && *text ? text + 1 : text;
    }
    // Through unsigned char, as a signed char would make the codes from 0x80 up negative and turn
    // accented letters into '?'.
    int code = static_cast<unsigned char>(*text);
    // Control characters end here as well: a line feed, 0x0A, is below the first code and shows as
    // '?', so a caller that breaks lines must handle it before the lookup.
    if (code < font->m_firstChar || code > font->m_lastChar || !HasGlyph(code))
        code = font->m_invalidChar;
    // For 0xE9 this is 233 - 32 = 201, that is cell 12 of row 9, at x 288 and y 216.
    int glyph = code - font->m_firstChar;
    *image = SheetOf(font);
    *x = glyph % font->m_cellsPerRow * font->m_cellWidth;
    *y = glyph / font->m_cellsPerRow * font->m_cellHeight;
    *width = font->m_advance[glyph];
    // One byte is one character in this encoding, so the step is the same for a replaced code.
    return text + 1;
}
