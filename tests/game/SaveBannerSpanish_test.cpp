// The save banner in Spanish: a script switches the GUI's language to Spanish, the next save writes the banner
// with the Spanish title and the Spanish banner and icon pictures of the sample disc, which the switch names.
#include "SaveFixture.h"

#include "media/WavCapture.h"
#include "nand/NAND.h"

namespace
{
std::string SampleDiscFile(const std::string& path) { return ReadAll(std::string(KORVAN_SAMPLE_DISC) + "/" + path); }

// The pixels of a palette file's one image: its first image header's data offset (bytes 8 to 11 of the header
// its table names), `size` bytes from there.
std::string ImageOf(const std::string& file, size_t size)
{
    auto at = [&](size_t offset)
    {
        return offset + 4 <= file.size() ? size_t(uint8_t(file[offset])) << 24 | size_t(uint8_t(file[offset + 1])) << 16 |
                                               size_t(uint8_t(file[offset + 2])) << 8 | uint8_t(file[offset + 3])
                                         : file.size();
    };
    const size_t data = at(at(at(8)) + 8);
    return data + size <= file.size() ? file.substr(data, size) : "";
}

class SaveBannerSpanishTest : public SaveTest
{
protected:
    void SetUp() override
    {
        m_title = _GAME_DATA_WII_TITLE_;
        m_banner = _GAME_DATA_WII_BANNERTEXTURE_PATH_;
        m_icon = _GAME_DATA_WII_ICONS_PATH_;
        SaveTest::SetUp();
    }
    void TearDown() override
    {
        SaveTest::TearDown();
        _GAME_DATA_WII_TITLE_ = m_title;
        _GAME_DATA_WII_BANNERTEXTURE_PATH_ = m_banner;
        _GAME_DATA_WII_ICONS_PATH_ = m_icon;
    }
    const wchar_t* m_title = nullptr;
    const char* m_banner = nullptr;
    const char* m_icon = nullptr;
};
} // namespace

TEST_F(SaveBannerSpanishTest, ASwitchToSpanishSavesTheSpanishTitleAndPicturesOfTheDisc)
{
    // The disc's banner pictures, the usual and the Spanish ones.
    const char* const pictures[] = {"Wii_SaveContent_banner.tpl", "Wii_SaveContent_icon.tpl",
                                    "Wii_SaveContent_banner_spanish.tpl", "Wii_SaveContent_icon_spanish.tpl"};
    for (const char* picture : pictures)
    {
        const std::string bytes = SampleDiscFile(std::string("data/art/") + picture);
        ASSERT_FALSE(bytes.empty()) << picture << " is not on the sample disc";
        Write(std::string("data/art/") + picture, bytes);
    }
    const std::string banner = ImageOf(SampleDiscFile("data/art/Wii_SaveContent_banner_spanish.tpl"),
                                       NAND_BANNER_TEXTURE_SIZE);
    const std::string icon =
        ImageOf(SampleDiscFile("data/art/Wii_SaveContent_icon_spanish.tpl"), NAND_BANNER_ICON_SIZE);
    ASSERT_EQ(banner.size(), NAND_BANNER_TEXTURE_SIZE);
    ASSERT_EQ(icon.size(), NAND_BANNER_ICON_SIZE);
    EXPECT_NE(banner, ImageOf(SampleDiscFile("data/art/Wii_SaveContent_banner.tpl"), NAND_BANNER_TEXTURE_SIZE))
        << "the Spanish banner is a picture of its own";
    EXPECT_NE(icon, ImageOf(SampleDiscFile("data/art/Wii_SaveContent_icon.tpl"), NAND_BANNER_ICON_SIZE));

    Lua("gui.Language = \"spanish\"");
    EXPECT_TRUE(Gui("SaveTriviaData()").GetBool(false));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(CountLogged("SAVED"), 1);
    EXPECT_FALSE(Logged("NAND_WriteBannerFile> no banner texture data/art/Wii_SaveContent_banner_spanish.tpl"));
    EXPECT_FALSE(Logged("NAND_WriteBannerFile> no banner texture data/art/Wii_SaveContent_icon_spanish.tpl"));

    const std::string written = ReadAll((Home() / "banner.bin").string());
    ASSERT_EQ(written.size(), NANDBannerSize(1));
    // The title in 16-bit units, high byte first, after the 32 bytes of signature, flags and speeds.
    const std::wstring spanish = L"Cine Qua? Umbralinda";
    std::string title;
    for (wchar_t c : spanish)
        title += {char(uint16_t(c) >> 8), char(c & 0xFF)};
    EXPECT_EQ(written.substr(0x20, title.size()), title);
    EXPECT_EQ(written.substr(0x20 + title.size(), 2), std::string(2, '\0'));
    EXPECT_TRUE(written.substr(0xA0, NAND_BANNER_TEXTURE_SIZE) == banner) << "the Spanish banner picture";
    EXPECT_TRUE(written.substr(0xA0 + NAND_BANNER_TEXTURE_SIZE, NAND_BANNER_ICON_SIZE) == icon)
        << "the Spanish icon";
}
