// The fonts: both character-data readers on files made by the font tools and on damaged ones, the page names,
// and the default font's glyph cells.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "TextFixture.h"

namespace
{
// The values of one "char id=N" line of a description, read here with sscanf.
struct CHARLINE
{
    int id, x, y, width, height, xoffset, yoffset, xadvance, page;
};

bool FindCharLine(const std::string& description, int id, CHARLINE* line)
{
    std::istringstream in(description);
    std::string text;
    while (std::getline(in, text))
    {
        CHARLINE l{};
        if (std::sscanf(text.c_str(),
                        "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d",
                        &l.id, &l.x, &l.y, &l.width, &l.height, &l.xoffset, &l.yoffset, &l.xadvance,
                        &l.page) == 9 &&
            l.id == id)
        {
            *line = l;
            return true;
        }
    }
    return false;
}

int CommonValue(const std::string& description, const char* key)
{
    const size_t at = description.find(std::string(key) + "=");
    return at == std::string::npos ? -1 : std::atoi(description.c_str() + at + std::strlen(key) + 1);
}
} // namespace

class BitmapFontTest : public TextTest
{
};

TEST_F(BitmapFontTest, ABmFontFromTheToolGivesEveryLatinGlyphItsRecordInFontUnits)
{
    fonttools::BMFONT made;
    TEXTMASTER* font = MakeBmFont("body", "DejaVuSans.ttf", 24, &made);
    const float lineHeight = static_cast<float>(CommonValue(made.description, "lineHeight"));
    const float scale = static_cast<float>(CommonValue(made.description, "scaleW"));
    ASSERT_GT(lineHeight, 0.0f);
    EXPECT_NEAR(font->GetBMFontBase(), CommonValue(made.description, "base") / lineHeight, 1e-6);
    for (int id : {int('A'), int('g'), 0xE9 /* e acute */, 0xDF /* sharp s */, 0xBF /* inverted ? */})
    {
        CHARLINE line;
        ASSERT_TRUE(FindCharLine(made.description, id, &line)) << id;
        const CHARINFO* glyph = font->GetCharInfo(static_cast<wchar_t>(id));
        ASSERT_NE(glyph, nullptr) << id;
        EXPECT_FLOAT_EQ(glyph->width, line.width / lineHeight);
        EXPECT_FLOAT_EQ(glyph->height, line.height / lineHeight);
        EXPECT_FLOAT_EQ(glyph->xOffset, line.xoffset / lineHeight);
        EXPECT_FLOAT_EQ(glyph->yOffset, line.yoffset / lineHeight);
        EXPECT_FLOAT_EQ(glyph->xAdvance, line.xadvance / lineHeight);
        EXPECT_EQ(glyph->page, line.page);
        EXPECT_EQ(font->GetCharPos(static_cast<wchar_t>(id)), -1);
        const VECTOR4 uv = font->GetCharUV(static_cast<wchar_t>(id));
        EXPECT_FLOAT_EQ(uv.x, line.x / scale);
        EXPECT_FLOAT_EQ(uv.y, line.y / scale);
        EXPECT_FLOAT_EQ(uv.z, (line.x + line.width) / scale);
        EXPECT_FLOAT_EQ(uv.w, (line.y + line.height) / scale);
    }
    // Outside ASCII and Latin-1 there is nothing.
    EXPECT_EQ(font->GetCharInfo(0x0153), nullptr);
    EXPECT_EQ(font->GetCharShader(0x0153), -1);
    EXPECT_EQ(font->GetCharWidth(0x4E00), 0.0f);
}

TEST_F(BitmapFontTest, TheDiscsFontsReadWithEveryGlyphOnAPageTheyName)
{
    // The committed files, read through the disc.
    for (const char* file : {"title.fnt", "body.fnt", "grid.tbl"})
    {
        std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/data/fonts/" + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        Write(std::string("data/fonts/") + file, bytes.str());
    }
    TEXTMASTER* title = NewFont("disc/title", "data/fonts/title.fnt");
    TEXTMASTER* grid = NewFont("disc/grid", "data/fonts/grid.tbl");
    for (wchar_t c : fonttools::LatinCharacters())
    {
        EXPECT_NE(title->GetCharInfo(c), nullptr) << int(c);
        EXPECT_GE(title->GetCharShader(c), 0);
        EXPECT_LT(title->GetCharShader(c), 4) << "the title font has four pages";
        EXPECT_EQ(grid->GetCharShader(c), 0);
        EXPECT_GE(grid->GetCharPos(c), 0);
        EXPECT_GT(grid->GetCharWidth(c), 0.0f);
    }
    // Grid cells run in the characters' order: 'A' is the 34th character.
    EXPECT_EQ(grid->GetCharPos(L'A'), 'A' - 0x20);
    EXPECT_EQ(grid->GetCharPos(0xA0), 95);
}

TEST_F(BitmapFontTest, ACutDescriptionKeepsTheGlyphsReadWholeAndSaysWhereItEnded)
{
    fonttools::BMFONT made;
    MakeBmFont("whole", "DejaVuSans.ttf", 20, &made);
    // Cut in the middle of the record of 'B' (its id read, its values not all there).
    const size_t at = made.description.find("char id=66 ");
    ASSERT_NE(at, std::string::npos);
    Write("data/fonts/cut.fnt", made.description.substr(0, at + 30));
    ClearLog();
    TEXTMASTER* font = NewFont("cut", "data/fonts/cut.fnt");
    EXPECT_NE(font->GetCharInfo(L'A'), nullptr);
    EXPECT_EQ(font->GetCharInfo(L'B'), nullptr);
    EXPECT_EQ(font->GetCharInfo(L'C'), nullptr);
    EXPECT_EQ(CountLogged("is cut after 34 of 191 chars"), 1);

    // Cut before the glyph count: no glyphs, a message naming the missing marker.
    Write("data/fonts/head.fnt", made.description.substr(0, made.description.find("scaleH")));
    TEXTMASTER* head = NewFont("head", "data/fonts/head.fnt");
    EXPECT_EQ(head->GetCharInfo(L'A'), nullptr);
    EXPECT_EQ(CountLogged("ends before scaleH"), 1);
}

TEST_F(BitmapFontTest, BadHeadersDuplicatesBlankGlyphsAndTheNameRule)
{
    const std::string head = "info face=\"x\" size=10 padding=2,4,6,8 spacing=1,1\n"
                             "common lineHeight=20 base=16 scaleW=100 scaleH=50 pages=1\n"
                             "page id=0 file=\"p\"\nchars count=4\n";
    Write("data/fonts/dup.txt.fnt.bak",
          head + "char id=65 x=0 y=0 width=10 height=10 xoffset=0 yoffset=2 xadvance=11 page=0 chnl=15\n"
                 "char id=65 x=10 y=20 width=4 height=6 xoffset=1 yoffset=3 xadvance=5 page=2 chnl=15\n"
                 "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
                 "char id=1000 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=7 page=0 chnl=15\n");
    // ".fnt" anywhere in the name reads the file as BMFont.
    TEXTMASTER* font = NewFont("dup", "data/fonts/dup.txt.fnt.bak");
    EXPECT_FLOAT_EQ(font->GetPadding()[1], 4.0f / 20.0f);
    const CHARINFO* a = font->GetCharInfo(L'A');
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->width, 4.0f / 20.0f) << "the later record wins";
    EXPECT_EQ(a->page, 2);
    EXPECT_FLOAT_EQ(a->left, 0.1f);
    EXPECT_FLOAT_EQ(a->bottom, 26.0f / 50.0f);
    // A space of width 0 has no glyph; a map-held character of width 0 is present.
    EXPECT_EQ(font->GetCharInfo(L' '), nullptr);
    ASSERT_NE(font->GetCharInfo(static_cast<wchar_t>(1000)), nullptr);
    EXPECT_FLOAT_EQ(font->GetCharInfo(static_cast<wchar_t>(1000))->xAdvance, 7.0f / 20.0f);

    ClearLog();
    Write("data/fonts/bad.fnt", "common lineHeight=20\n");
    TEXTMASTER* bad = NewFont("bad", "data/fonts/bad.fnt");
    EXPECT_EQ(CountLogged("TEXTMASTER::ParseBMFont - bad bmfont file"), 1);
    EXPECT_EQ(bad->GetCharInfo(L'A'), nullptr);
    Write("data/fonts/zero.fnt",
          "info padding=0,0,0,0 common lineHeight=0 base=0 scaleW=1 scaleH=1 chars count=0\n");
    NewFont("zero", "data/fonts/zero.fnt");
    EXPECT_EQ(CountLogged("bad lineHeight"), 1);
    NewFont("missing", "data/fonts/none.fnt");
    EXPECT_EQ(CountLogged("could not open font data file 'data/fonts/none.fnt' for font 'missing'"), 1);
}

TEST_F(BitmapFontTest, TheCharacterTableReportsDuplicatesAndBadLinesAndSkipsEmptyFields)
{
    fonttools::GRIDFONT made;
    MakeGridFont("mono", "DejaVuSansMono.ttf", 32, &made);
    TEXTMASTER* mono = Font("fonts/mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->GetCharPos(0xFF), 190);
    // DejaVu Sans Mono advances 0.6 em; the em is three quarters of the cell.
    EXPECT_NEAR(mono->GetCharWidth(L'M'), 0.6f * 24.0f / 32.0f, 1.0f / 32.0f);

    // Line 2 repeats 'A', line 3 has three fields, line 4 an empty field among four others, then a map glyph.
    Write("data/fonts/own.tbl",
          Table(u"A,0,33,0.6,0\nA,1,2,3,4\n\nB,0,34,0.5\r\nC,1,,35,0.7,0.1\n\x4E00,3,7,1,0.25\n"));
    ClearLog();
    TEXTMASTER* own = NewFont("own", "data/fonts/own.tbl");
    EXPECT_EQ(own->GetCharPos(L'A'), 33);
    EXPECT_FLOAT_EQ(own->GetCharWidth(L'A'), 0.6f);
    EXPECT_EQ(CountLogged("TEXTMASTER own Char 0x0041 has duplicated information! (line 2)"), 1);
    EXPECT_EQ(CountLogged("TEXTMASTER own Char 0x0042 has incorrect format!"), 1);
    EXPECT_EQ(own->GetCharInfo(L'B'), nullptr);
    EXPECT_EQ(own->GetCharShader(L'C'), 1);
    EXPECT_EQ(own->GetCharPos(L'C'), 35);
    EXPECT_FLOAT_EQ(own->GetCharVerticalOffsets(L'C'), 0.1f);
    EXPECT_EQ(own->GetCharShader(static_cast<wchar_t>(0x4E00)), 3);
    EXPECT_EQ(own->GetMapGlyphCount(), 1u);

    // Setting the data file on a loaded font rebuilds its glyphs; an empty name keeps them.
    own->SetCharactersDataFile(CONSTANTSTRING<char>("data/fonts/mono.tbl"));
    EXPECT_EQ(own->GetCharPos(L'A'), 'A' - 0x20);
    EXPECT_EQ(own->GetMapGlyphCount(), 0u);
    own->SetCharactersDataFile(CONSTANTSTRING<char>(""));
    EXPECT_EQ(own->GetCharPos(L'A'), 'A' - 0x20);
}

TEST_F(BitmapFontTest, PageNamesGrowInBlocksOfFourUpToTenAndNameTheirDecals)
{
    TEXTMASTER* font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("pages"));
    EXPECT_EQ(font->GetPageCapacity(), 0u);
    font->SetShaderNames(3, CONSTANTSTRING<char>("fonts/page3"));
    EXPECT_EQ(font->GetPageCapacity(), 4u);
    EXPECT_STREQ(font->GetShaderNames(0).S(), "");
    EXPECT_STREQ(font->GetShaderNames(3).S(), "fonts/page3");
    EXPECT_FALSE(font->GetPageDecal(0).Valid());
    // The decal manager made the decal template of the page's name.
    EXPECT_EQ(font->GetPageDecal(3), g_DECALManager->FindMaster("fonts/page3")->GetSafeId());
    font->SetShaderNames(9, CONSTANTSTRING<char>("fonts/page9"));
    EXPECT_EQ(font->GetPageCapacity(), 10u);
    EXPECT_STREQ(font->GetShaderNames(3).S(), "fonts/page3");
    EXPECT_TRUE(font->GetPageDecal(3).Valid());
    font->SetShaderNames(10, CONSTANTSTRING<char>("refused"));
    EXPECT_STREQ(font->GetShaderNames(10).S(), "");
    EXPECT_FALSE(font->GetPageDecal(10).Valid());

    TEXTMASTER* copy = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("copy"));
    font->SetSpacingHorizontal(0.25f);
    ASSERT_TRUE(copy->DoCloneAttributes(font));
    EXPECT_FLOAT_EQ(copy->GetSpacingHorizontal(), 0.25f);
    EXPECT_STREQ(copy->GetShaderNames(9).S(), "fonts/page9");
    EXPECT_EQ(copy->GetPageCapacity(), 10u);
}

TEST_F(BitmapFontTest, TheDefaultFontDrawsItsBitmapIntoCellsOfASixteenByEightGrid)
{
    TEXTMASTER* font = Font("_default");
    ASSERT_NE(font, nullptr);
    for (int code = 0; code < 600; ++code)
    {
        const bool printable = code >= 0x20 && code <= 0x7E;
        EXPECT_EQ(font->GetCharInfo(static_cast<wchar_t>(code)) != nullptr, printable) << code;
        if (!printable)
            continue;
        EXPECT_FLOAT_EQ(font->GetCharWidth(static_cast<wchar_t>(code)), 0.9f);
        EXPECT_EQ(font->GetCharPos(static_cast<wchar_t>(code)), code - 0x20);
        EXPECT_EQ(font->GetCharShader(static_cast<wchar_t>(code)), 0);
    }
    EXPECT_STREQ(font->GetShaderNames(0).S(), "fonts/_default");
    ASSERT_NE(g_SHADERManager->FindMaster("fonts/_default"), nullptr);
    auto* decal = static_cast<DECALMASTER*>(g_DECALManager->FindMaster("fonts/_default"));
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(decal->GetNeverRotate());

    // Each glyph's 16 rows sit in cell (g mod 16, g div 16) of the picture, white and opaque where set.
    const IMAGELOADER* image = g_TEXTManager->GetDefaultFontImage();
    ASSERT_NE(image, nullptr);
    int inked = 0;
    for (int g = 0; g < 95; ++g)
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* pixel =
                    image->GetPixels() + (((g / 16) * 16 + row) * 128 + (g % 16) * 8 + x) * 2;
                const bool set = (sDefaultFontData[static_cast<size_t>(g * 16 + row)] & (0x80 >> x)) != 0;
                EXPECT_EQ(pixel[0], set ? 0xFF : 0);
                EXPECT_EQ(pixel[1], set ? 0xFF : 0);
                inked += set;
            }
    EXPECT_GT(inked, 95 * 12);
    // Capitals span rows 1 to 10; the descender of 'g' reaches row 14; the space is blank.
    auto rows = [](char c)
    {
        int first = 16, last = -1;
        for (int row = 0; row < 16; ++row)
            if (sDefaultFontData[static_cast<size_t>((c - 0x20) * 16 + row)])
            {
                first = std::min(first, row);
                last = std::max(last, row);
            }
        return std::make_pair(first, last);
    };
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ(rows(c), std::make_pair(1, 10)) << c;
    EXPECT_EQ(rows('g').second, 14);
    EXPECT_EQ(rows(' ').second, -1);
    // Every printable glyph but the space has ink, and no two glyphs are drawn alike.
    for (int a = 1; a < 95; ++a)
        for (int b = a + 1; b < 95; ++b)
            EXPECT_NE(0, std::memcmp(&sDefaultFontData[static_cast<size_t>(a * 16)],
                                     &sDefaultFontData[static_cast<size_t>(b * 16)], 16))
                << char(a + 0x20) << " and " << char(b + 0x20);

    // A second load builds nothing again.
    g_TEXTManager->CreateDefaultFont();
    EXPECT_EQ(g_TEXTManager->GetDefaultFontImage(), image);
}
