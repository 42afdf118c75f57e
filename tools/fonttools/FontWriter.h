// Bitmap fonts for the disc from an outline font read through FreeType (the engine's two character-data
// formats): a BMFont text description (".fnt") with its page pictures, and the engine's own character table
// (16-bit big-endian lines "c,page,cell,width,voffset") for a grid font with its one page. Pages are white
// with the glyphs' coverage as alpha, written by the texture tools' writer as IA8 palette files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttools
{
// The characters the disc's fonts cover: printable ASCII and Latin-1 (U+00A0 to U+00FF).
std::vector<uint16_t> LatinCharacters();

struct FONTPAGE
{
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> rgba; // white, alpha = coverage
};

struct BMFONT
{
    std::string description; // the ".fnt" text
    std::vector<FONTPAGE> pages;
    int lineHeight = 0;
    int base = 0;
};

// Renders the characters at `pixels` per em into pages of pageSize x pageSize. `pageName` names the page
// pictures in the description ("<pageName>_<n>"). False (with a message) when the font cannot be read or a
// glyph does not fit a page.
bool MakeBmFont(const std::string& fontFile, int pixels, int pageSize,
                const std::vector<uint16_t>& characters, const std::string& pageName, BMFONT* out,
                std::string* error);

struct GRIDFONT
{
    std::vector<uint8_t> table; // the character table's bytes, byte-order mark first
    FONTPAGE page;
    int columns = 16;
    int rows = 16;
};

// Renders each character centred in a square cell of `cell` pixels, 16 columns a row, into one page; the
// table gives each character its cell, its advance width and its vertical offset in cell units.
bool MakeGridFont(const std::string& fontFile, int cell, const std::vector<uint16_t>& characters,
                  GRIDFONT* out, std::string* error);

// The pages as one palette file (IA8), and the table's text as UTF-16BE with its byte-order mark.
bool WritePagesTpl(const std::vector<FONTPAGE>& pages, std::vector<uint8_t>* file, std::string* error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
std::vector<uint8_t> Utf16Be(const std::u16string& text);
} // namespace fonttools
