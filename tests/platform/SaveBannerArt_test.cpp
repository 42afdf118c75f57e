// The sample disc's save-banner pictures: palette files of one opaque RGB5A3 image each.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "host/HostDisc.h"
#include "tpl/TPL.h"

namespace
{
// Reads each banner palette from the repository's art directory, binds it and holds its descriptor
// count, size, format and first texel to a table of expected values.
std::vector<uint8_t> ReadRepositoryFile(const char* path)
{
    // The root has to be set before the next line builds the path from it.
    HostSetDiscRoot(nullptr);
    std::ifstream in(std::string(HostGetDiscRoot()) + "/data/art/" + path, std::ios::binary);
    // A file that cannot be opened gives an empty vector here, with no error of its own.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(SaveBannerArt, TheSampleDiscCarriesTheSaveBannerPictures)
{
    struct Picture
    {
        const char* file;
        uint16_t width;
        uint16_t height;
    };
    for (const Picture& picture :
         {Picture{"Wii_SaveContent_banner.tpl", 192, 64}, Picture{"Wii_SaveContent_icon.tpl", 48, 48}})
    {
        std::vector<uint8_t> file = ReadRepositoryFile(picture.file);
        TPLPalette* palette = TPLBind(file.data(), uint32_t(file.size()));
        ASSERT_NE(palette, nullptr) << picture.file;
        // An ASSERT rather than an EXPECT, since the next line asks for descriptor 0.
        ASSERT_EQ(palette->numDescriptors, 1u);
        const TPLHeader* header = TPLGet(palette, 0)->textureHeader;
        EXPECT_EQ(header->width, picture.width);
        EXPECT_EQ(header->height, picture.height);
        EXPECT_EQ(header->format, uint32_t(GX_TF_RGB5A3));
        // The top-left texel is the sky's top colour (10, 20, 60), opaque: 1 00001 00010 00111.
        EXPECT_EQ(header->data[0] << 8 | header->data[1], 0x8447) << picture.file;
        TPLUnbind(palette);
    }
}
