// korvan_font: bitmap fonts for the disc from an outline font (Debian's fonts-dejavu-core, through FreeType).
//
//   korvan_font bmfont FONT.ttf PIXELS PAGESIZE PAGENAME OUT.fnt OUT.tpl
//       the BMFont text description of ASCII and Latin-1 at PIXELS per em, its pages PAGENAME_0, _1, ... as
//       the images of one IA8 palette file
//   korvan_font grid FONT.ttf CELL OUT.tbl OUT.tpl
//       the engine's own character table (UTF-16BE) of a grid font of CELL x CELL cells, 16 a row, and its
//       page
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FontWriter.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: korvan_font bmfont FONT.ttf PIXELS PAGESIZE PAGENAME OUT.fnt OUT.tpl\n"
                         "       korvan_font grid FONT.ttf CELL OUT.tbl OUT.tpl\n");
    return 2;
}

int Fail(const std::string& error)
{
    std::fprintf(stderr, "korvan_font: %s\n", error.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    std::string error;
    if (mode == "bmfont" && argc == 8)
    {
        fonttools::BMFONT font;
        if (!fonttools::MakeBmFont(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                                   fonttools::LatinCharacters(), argv[5], &font, &error))
            return Fail(error);
        std::vector<uint8_t> tpl;
        if (!fonttools::WritePagesTpl(font.pages, &tpl, &error) ||
            !fonttools::WriteFile(
                argv[6], std::vector<uint8_t>(font.description.begin(), font.description.end()), &error) ||
            !fonttools::WriteFile(argv[7], tpl, &error))
            return Fail(error);
        std::printf("%s: %zu pages, line height %d\n", argv[6], font.pages.size(), font.lineHeight);
        return 0;
    }
    if (mode == "grid" && argc == 6)
    {
        fonttools::GRIDFONT font;
        if (!fonttools::MakeGridFont(argv[2], std::atoi(argv[3]), fonttools::LatinCharacters(), &font,
                                     &error))
            return Fail(error);
        std::vector<uint8_t> tpl;
        if (!fonttools::WritePagesTpl({font.page}, &tpl, &error) ||
            !fonttools::WriteFile(argv[4], font.table, &error) || !fonttools::WriteFile(argv[5], tpl, &error))
            return Fail(error);
        std::printf("%s: %d x %d cells\n", argv[4], font.columns, font.rows);
        return 0;
    }
    return Usage();
}
