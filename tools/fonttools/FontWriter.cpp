// Rendering glyphs through FreeType and writing the two character-data formats.
#include "FontWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "TplWriter.h"

namespace fonttools
{
namespace
{
// Owns the FreeType handles for one font while its glyphs are rendered. Both start null, so a FACE
// whose opening stopped halfway releases just what it got. Pass it by pointer: a copy would
// release the same handles a second time.
struct FACE
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FACE()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces that still belong
        // to the library.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// On failure whatever was opened stays in *face, and the caller's FACE releases it when it goes
// out of scope.
bool OpenFace(const std::string& file, int pixels, FACE* face, std::string* error)
{
    // FreeType returns 0 for success, and the || tries the face only once the library is up. Index
    // 0 is the first face in the font file.
    if (FT_Init_FreeType(&face->library) || FT_New_Face(face->library, file.c_str(), 0, &face->face))
    {
        *error = "cannot read the font " + file;
        return false;
    }
    // A width of 0 means the same as the height, so the em is square.
    if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixels)))
    {
        *error = "the font " + file + " has no size " + std::to_string(pixels);
        return false;
    }
    return true;
}

// A copy of one rendered glyph, needed because FreeType reuses the face's single glyph slot at the
// next load. left and top run from the pen position on the baseline to the bitmap's left edge and
// up to its top row; coverage holds one byte per pixel, row after row without padding.
struct GLYPH
{
    uint16_t code = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

bool Render(FT_Face face, uint16_t code, GLYPH* glyph, std::string* error)
{
    // Loads and rasterises in one call. A character the font lacks is not an error here: FreeType
    // then loads glyph 0, the font's missing-glyph shape.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER))
    {
        *error = "no glyph for U+" + std::to_string(code);
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph->code = code;
    glyph->width = static_cast<int>(slot->bitmap.width);
    glyph->height = static_cast<int>(slot->bitmap.rows);
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    // The advance is in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel. 600
    // (9.375 pixels) gives 632 >> 6 = 9, and 610 gives 642 >> 6 = 10.
    glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph->coverage.assign(static_cast<size_t>(glyph->width * glyph->height), 0);
    // Source rows lie pitch bytes apart, which can differ from the width, so the copy goes pixel
    // by pixel into the packed array.
    for (int y = 0; y < glyph->height; ++y)
        for (int x = 0; x < glyph->width; ++x)
            glyph->coverage[static_cast<size_t>(y * glyph->width + x)] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return true;
}

// A page starts white and fully transparent. Blit changes nothing but alpha, so the colour stays
// white under and around the glyphs.
FONTPAGE NewPage(int width, int height)
{
    FONTPAGE page;
    page.width = static_cast<uint16_t>(width);
    page.height = static_cast<uint16_t>(height);
    page.rgba.assign(static_cast<size_t>(width * height * 4), 0);
    for (size_t i = 0; i < page.rgba.size(); i += 4)
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
    return page;
}

// Draws a glyph's coverage into the page's alpha with its top left pixel at (x0, y0).
void Blit(FONTPAGE* page, const GLYPH& glyph, int x0, int y0)
{
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
        {
            const int px = x0 + x;
            const int py = y0 + y;
            // Pixels off the page are dropped. MakeGridFont can ask for them, as a glyph may reach
            // past its cell at the page's edge.
            if (px < 0 || py < 0 || px >= page->width || py >= page->height)
                continue;
            // Alpha is the fourth byte of a pixel: on a page 64 wide, pixel (3, 2) has it at (2 *
            // 64 + 3) * 4 + 3 = 527.
            uint8_t& alpha = page->rgba[static_cast<size_t>((py * page->width + px) * 4 + 3)];
            // The larger value wins, so the empty corner of one glyph's box does not erase a
            // neighbour it overlaps.
            alpha = std::max(alpha, glyph.coverage[static_cast<size_t>(y * glyph.width + x)]);
        }
}
} // namespace

// Gives 95 + 96 = 191 codes in rising order, leaving out the control codes 0x7F to 0x9F.
// MakeGridFont numbers its cells by this order.
std::vector<uint16_t> LatinCharacters()
{
    std::vector<uint16_t> characters;
    for (uint16_t c = 0x20; c <= 0x7E; ++c)
        characters.push_back(c);
    for (uint16_t c = 0xA0; c <= 0xFF; ++c)
        characters.push_back(c);
    return characters;
}

// Packs the glyphs and collects their lines in one pass, then puts the header in front, since the
// number of pages is known only at the end. On failure *out may already hold some pages.
bool MakeBmFont(const std::string& fontFile, int pixels, int pageSize,
                const std::vector<uint16_t>& characters, const std::string& pageName, BMFONT* out,
                std::string* error)
{
    FACE face;
    if (!OpenFace(fontFile, pixels, &face, error))
        return false;
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    out->base = static_cast<int>((metrics.ascender + 32) >> 6);
    out->lineHeight = static_cast<int>((metrics.height + 32) >> 6);
    out->pages.clear();
    out->pages.push_back(NewPage(pageSize, pageSize));
    // Shelves, left to right and top to bottom, one pixel between glyphs.
    int x = 1;
    int y = 1;
    // Height of the tallest glyph in the current row so far.
    int shelf = 0;
    std::string chars;
    int count = 0;
    for (uint16_t code : characters)
    {
        GLYPH glyph;
        if (!Render(face.face, code, &glyph, error))
            return false;
        // A blank (space, no-break space) gets a clear rectangle as wide as its advance, so that it has a
        // glyph: a BMFont glyph of width 0 would advance by the font's spacing only.
        const bool blank = glyph.width == 0 || glyph.height == 0;
        if (blank)
        {
            glyph.width = std::max(1, glyph.advance);
            glyph.height = 1;
            glyph.left = 0;
            // With top equal to the base, the yoffset written below comes out as 0.
            glyph.top = out->base;
            glyph.coverage.assign(static_cast<size_t>(glyph.width), 0);
        }
        // Two extra pixels leave a clear one on either side, so a 64 pixel page takes glyphs up to
        // 62. This also guarantees that the glyph fits once a new row or page is opened.
        if (glyph.width + 2 > pageSize || glyph.height + 2 > pageSize)
        {
            *error = "a glyph does not fit a page of " + std::to_string(pageSize);
            return false;
        }
        // On a 64 pixel page at x = 50, a glyph 13 wide still fits (50 + 13 + 1 = 64) and one 14
        // wide starts a new row.
        if (x + glyph.width + 1 > pageSize)
        {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        // Tested after the row change, so that y is already the glyph's final row. A tall glyph in
        // mid-row can also end the page, hence the reset of x.
        if (y + glyph.height + 1 > pageSize)
        {
            out->pages.push_back(NewPage(pageSize, pageSize));
            x = 1;
            y = 1;
            shelf = 0;
        }
        const int page = static_cast<int>(out->pages.size()) - 1;
        Blit(&out->pages.back(), glyph, x, y);
        char line[200];
        // yoffset runs down from the top of the line to the glyph's top row: base 12 and top 9
        // give 3.
        std::snprintf(
            line, sizeof(line),
            "char id=%-5u x=%-4d y=%-4d width=%-4d height=%-4d xoffset=%-4d yoffset=%-4d xadvance=%-4d "
            "page=%-2d chnl=15\n",
            code, x, y, glyph.width, glyph.height, glyph.left, out->base - glyph.top, glyph.advance, page);
        chars += line;
        ++count;
        x += glyph.width + 1;
        shelf = std::max(shelf, glyph.height);
    }
    // FreeType leaves these names null when the font has none.
    const std::string family = face.face->family_name ? face.face->family_name : "";
    const std::string style = face.face->style_name ? face.face->style_name : "";
    char head[600];
    std::snprintf(
        head, sizeof(head),
        "info face=\"%s %s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=1,1 outline=0\n"
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d packed=0 alphaChnl=1 redChnl=4 "
        "greenChnl=4 blueChnl=4\n",
        family.c_str(), style.c_str(), pixels, out->lineHeight, out->base, pageSize, pageSize,
        static_cast<int>(out->pages.size()));
    std::string description = head;
    for (size_t n = 0; n < out->pages.size(); ++n)
        description +=
            "page id=" + std::to_string(n) + " file=\"" + pageName + "_" + std::to_string(n) + "\"\n";
    description += "chars count=" + std::to_string(count) + "\n" + chars + "kernings count=0\n";
    out->description = description;
    return true;
}

bool MakeGridFont(const std::string& fontFile, int cell, const std::vector<uint16_t>& characters,
                  GRIDFONT* out, std::string* error)
{
    FACE face;
    // The line (ascender to descender) a little under the cell's height.
    if (!OpenFace(fontFile, cell * 3 / 4, &face, error))
        return false;
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    const int ascender = static_cast<int>((metrics.ascender + 32) >> 6);
    // FreeType gives the descender as a negative number below the baseline, so it is negated to a
    // height before rounding.
    const int descender = static_cast<int>((-metrics.descender + 32) >> 6);
    // Centres the line in the cell: a cell of 32 with ascender 22 and descender 6 puts the
    // baseline at (32 - 28) / 2 + 22 = 24.
    const int baseline = (cell - (ascender + descender)) / 2 + ascender;
    out->columns = 16;
    // Rounded up to whole rows, then to a power of two below: 191 characters need 12 rows and get
    // 16.
    out->rows = static_cast<int>((characters.size() + 15) / 16);
    int rows = 1;
    while (rows < out->rows)
        rows *= 2;
    out->rows = rows;
    out->page = NewPage(cell * out->columns, cell * out->rows);
    std::u16string table;
    table.push_back(u'\xFEFF');
    int index = 0;
    for (uint16_t code : characters)
    {
        GLYPH glyph;
        if (!Render(face.face, code, &glyph, error))
            return false;
        // Cells fill row by row: index 35 is column 3 of row 2.
        const int column = index % out->columns;
        const int row = index / out->columns;
        // The advance box centred in the cell: the text resource centres a cell on half the glyph's width.
        const int penX = (cell - glyph.advance) / 2;
        Blit(&out->page, glyph, column * cell + penX + glyph.left, row * cell + baseline - glyph.top);
        char line[80];
        // The character itself goes in front of this text. For 'A' as character 33, with an
        // advance of 16 in a cell of 32, the line reads A,0,33,0.5000,0.
        std::snprintf(line, sizeof(line), ",0,%d,%.4f,0\n", index,
                      static_cast<double>(glyph.advance) / static_cast<double>(cell));
        table.push_back(static_cast<char16_t>(code));
        for (const char* p = line; *p; ++p)
            table.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
        ++index;
    }
    out->table = Utf16Be(table);
    return true;
}

// Splits each unit by shifts, so the result does not depend on the host's byte order: U+00E9
// becomes 00 E9, and the mark U+FEFF becomes FE FF.
std::vector<uint8_t> Utf16Be(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    }
    return bytes;
}

// Images keep the order of the pages, so a page number in the font description is also the image's
// index in the palette file.
bool WritePagesTpl(const std::vector<FONTPAGE>& pages, std::vector<uint8_t>* file, std::string* error)
{
    std::vector<texturetools::TPLIMAGE> images;
    for (const FONTPAGE& page : pages)
    {
        texturetools::TPLIMAGE image;
        image.width = page.width;
        image.height = page.height;
        image.format = GX_TF_IA8;
        image.rgba = page.rgba;
        image.wrapS = GX_CLAMP;
        image.wrapT = GX_CLAMP;
        images.push_back(image);
    }
    return texturetools::WriteTpl(images, file, error);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // A failed open puts the stream in a failed state in which the write does nothing, so the one
    // test below covers it too.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace fonttools
