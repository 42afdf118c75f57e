// Text drawn through a render pass: the boxes of the glyphs, computed here from the glyph records and the
// layout's scale, hold ink; the gaps between words and the blank cells do not; a colour tag colours its word.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TextFixture.h"
#include "text/TextBankReader.h"

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 456;
constexpr int GUI_PASS = 2;

struct BOX
{
    int x0, y0, x1, y1;
};

// The pixel box of a quad centred at c (screen units) of size s, shrunk by `inset` pixels on each side.
BOX PixelBox(const VECTOR3& c, const VECTOR3& s, int inset)
{
    return BOX{static_cast<int>((c.x - s.x / 2) * WIDTH) + inset,
               static_cast<int>((c.y - s.y / 2) * HEIGHT) + inset,
               static_cast<int>((c.x + s.x / 2) * WIDTH) - inset,
               static_cast<int>((c.y + s.y / 2) * HEIGHT) - inset};
}
} // namespace

class TextPictureTest : public TextTest
{
protected:
    int Ink(const BOX& b) const
    {
        return Covered(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, WIDTH), std::min(b.y1, HEIGHT));
    }

    // Writes the frame as a PPM beside the tests' build for a look (KORVAN_TEXT_PICTURES set).
    void Keep(const char* name) const
    {
        const char* folder = std::getenv("KORVAN_TEXT_PICTURES");
        if (!folder)
            return;
        FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (!out)
            return;
        std::fprintf(out, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                const uint32_t p = Pixel(x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, out);
            }
        std::fclose(out);
    }

    TEXTRESOURCE* Show(const char* font, const wchar_t* text, VECTOR2 at, VECTOR3 scale)
    {
        TEXTRESOURCE* resource = NewText(font);
        resource->SetRenderPassOverride(GUI_PASS);
        resource->SetScreenPosition(at);
        resource->SetScale(scale);
        resource->SetText(text);
        resource->Step();
        return resource;
    }

    // The box a character's ink lies in: a glyph with its own rectangle fills its quad; a grid cell's glyph
    // lies within its advance, centred in the cell.
    static BOX GlyphBox(TEXTRESOURCE* text, int i, const CHARINFO* glyph, int inset)
    {
        BOX box = PixelBox(text->GetCharCentre(i), text->GetCharScale(i), inset);
        if (glyph && glyph->cell != -1)
        {
            const float half = glyph->width * text->GetCharScale(i).x / 2;
            box.x0 = static_cast<int>((text->GetCharCentre(i).x - half) * WIDTH) + inset;
            box.x1 = static_cast<int>((text->GetCharCentre(i).x + half) * WIDTH) - inset;
        }
        return box;
    }

    // Each letter's box holds ink; the box of each blank and the gap between two words' letters hold none.
    void ExpectLettersInkAndGapsClear(TEXTRESOURCE* text, const wchar_t* letters)
    {
        TEXTMASTER* font = text->GetFont();
        int lastLetterRight = -1;
        bool afterBlank = false;
        for (int i = 0; letters[i]; ++i)
        {
            const wchar_t c = letters[i];
            const CHARINFO* glyph = font->GetCharInfo(c);
            if (c == L' ' || c == 0xA0)
            {
                if (text->GetCharDecal(i))
                {
                    EXPECT_EQ(Ink(GlyphBox(text, i, glyph, 1)), 0) << "blank " << i;
                }
                afterBlank = true;
                continue;
            }
            if (c >= 0xFFB0)
                continue;
            ASSERT_NE(glyph, nullptr) << int(c);
            const BOX box = GlyphBox(text, i, glyph, 0);
            EXPECT_GT(Ink(box), 0) << "letter " << int(c) << " at " << box.x0 << "," << box.y0;
            if (afterBlank && lastLetterRight >= 0)
            {
                EXPECT_EQ(Ink(BOX{lastLetterRight + 1, box.y0, box.x0 - 1, box.y1}), 0)
                    << "gap before " << int(c);
            }
            lastLetterRight = box.x1;
            afterBlank = false;
        }
    }
};

TEST_F(TextPictureTest, TheDefaultFontAndAToolFontInkTheirGlyphBoxesAndNotTheGaps)
{
    SnapshotPass(GUI_PASS);
    // The default font at twice its pixels: a cell 16 x 32.
    const VECTOR3 big(16.0f / WIDTH, 32.0f / HEIGHT * 0.75f, 1.0f);
    const wchar_t* line = L"Hello, quiz world!";
    TEXTRESOURCE* builtIn = Show("_default", line, VECTOR2(0.5f, 0.25f), big);
    fonttools::BMFONT made;
    MakeBmFont("body", "DejaVuSans.ttf", 32, &made);
    // One font unit (the line height) 40 pixels high.
    const wchar_t* accented = L"Caf\x00E9 \x00BFQu\x00E9 &:255 40 40;r\x00EDo? Stra\x00DF"
                              L"e";
    TEXTRESOURCE* disc = Show("fonts/body", accented, VECTOR2(0.5f, 0.6f),
                              VECTOR3(40.0f / WIDTH, 40.0f / HEIGHT * 0.75f, 1.0f));
    StepFrame(0.0f);
    DrawFrame();
    Keep("text_picture");
    ExpectLettersInkAndGapsClear(builtIn, line);
    ExpectLettersInkAndGapsClear(disc, disc->GetText());
    // Nothing is drawn outside the two lines.
    EXPECT_EQ(Covered(0, 0, WIDTH, 60), 0);
    EXPECT_EQ(Covered(0, 400, WIDTH, HEIGHT), 0);
    // The red word after the colour tag is red; the letters before it stay white.
    const std::wstring shown = disc->GetText();
    const int r = static_cast<int>(shown.find(L'r'));
    const BOX red = PixelBox(disc->GetCharCentre(r), disc->GetCharScale(r), 0);
    int redPixels = 0, whitePixels = 0;
    for (int y = red.y0; y < red.y1; ++y)
        for (int x = red.x0; x < red.x1; ++x)
        {
            const uint32_t p = Pixel(x, y);
            const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF;
            redPixels += pr > 100 && pg < pr / 2;
            whitePixels += pr > 100 && pg > pr * 3 / 4;
        }
    EXPECT_GT(redPixels, 10);
    EXPECT_EQ(whitePixels, 0);
    const BOX c = PixelBox(disc->GetCharCentre(0), disc->GetCharScale(0), 0);
    int white = 0;
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x)
            white += ((Pixel(x, y) >> 8) & 0xFF) > 150;
    EXPECT_GT(white, 10);
}

TEST_F(TextPictureTest, TheDiscsNamedStringsInEachLanguageInkEveryLetterInTheDiscsFonts)
{
    // The disc's templates, fonts, pages and banks, loaded as the resource root loads them.
    auto copy = [this](const std::string& path)
    {
        std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/" + path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << path;
        Write(path, bytes.str());
    };
    // The whole of the disc's data, so that every file a template names is there.
    const std::filesystem::path disc = std::string(KORVAN_SAMPLE_DISC);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disc / "data"))
        if (entry.is_regular_file())
            copy(std::filesystem::relative(entry.path(), disc).string());

    for (RESOURCEMANAGER* manager : std::initializer_list<RESOURCEMANAGER*>{
             g_TEXTUREManager, g_SHADERManager, g_TEXTManager, g_UNISTRINGSManager})
        manager->LoadDefaultMasters(false);
    // Every page the index binds has its texture template.
    ASSERT_EQ(CountLogged("Texture index file is out of date"), 0);
    ASSERT_NE(Font("fonts/title"), nullptr);
    EXPECT_EQ(std::wstring(g_UNISTRINGSManager->GetText("disc/title", L"")), L"Welcome to Moonvale");
    SnapshotPass(GUI_PASS);
    const char* languages[] = {"english", "french", "spanish", "german", "italian"};
    struct LINE
    {
        const char* font;
        const char* name;
        float y;
        float height; // pixels a font unit
    };
    const LINE lines[] = {{"fonts/title", "disc/title", 0.15f, 40.0f},
                          {"fonts/body", "disc/body", 0.4f, 20.0f},
                          {"fonts/body", "disc/question", 0.55f, 20.0f},
                          {"fonts/grid", "disc/letters", 0.75f, 22.0f}};
    std::vector<TEXTRESOURCE*> shown;
    for (const LINE& line : lines)
    {
        // Grid cells are square: the same pixels across as down.
        shown.push_back(Show(line.font, L"", VECTOR2(0.5f, line.y),
                             VECTOR3(line.height / WIDTH, line.height / HEIGHT * 0.75f, 1.0f)));
    }
    for (const char* language : languages)
    {
        ASSERT_TRUE(ApplyLanguageTextBank(language)) << language;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            shown[i]->SetText(g_UNISTRINGSManager->GetText(lines[i].name, L""));
            shown[i]->Step();
        }
        StepFrame(0.0f);
        DrawFrame();
        Keep((std::string("disc_") + language).c_str());
        for (size_t i = 0; i < shown.size(); ++i)
        {
            SCOPED_TRACE(std::string(language) + " " + lines[i].name);
            ExpectLettersInkAndGapsClear(shown[i], shown[i]->GetText());
        }
    }
}
