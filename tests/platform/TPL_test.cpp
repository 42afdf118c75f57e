// Texture palette files: image sizes by format, binding with every offset inside the file, and the sample
// disc's save-banner pictures written by the TPL writer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "host/HostDisc.h"
#include "tpl/TPL.h"

namespace
{
// Stores the value most significant byte first, so 0x0020AF30 becomes 00 20 AF 30. It overwrites
// four bytes that must already exist and never grows the vector, so at + 4 must not exceed
// out.size().
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (24 - 8 * i));
}

// One 8 x 4 I8 image (32 bytes of data at 64) with a palette of two entries (data at 120).
std::vector<uint8_t> SmallFile()
{
    // Zero-filled, so every field not set below reads as 0. The offsets depend on each other: the
    // image data fills 64 to 95, the palette header starts at 100 and the file ends at 128. The
    // damage cases below rely on these positions.
    std::vector<uint8_t> file(128, 0);
    Put32(file, 0, 0x0020AF30);
    Put32(file, 4, 1);
    // The table at 12 has one pair of offsets per image: its image header, then its palette
    // header.
    Put32(file, 8, 12);
    Put32(file, 12, 20);          // image header
    Put32(file, 16, 100);         // palette header
    file[20] = 0, file[21] = 4;   // height 4
    file[22] = 0, file[23] = 8;   // width 8
    Put32(file, 24, 1);           // I8
    Put32(file, 28, 64);          // data
    Put32(file, 32, 1);           // wrap S repeat
    Put32(file, 48, 0x3F800000);  // LOD bias 1.0
    file[55] = 1;                 // unpacked
    file[100] = 0, file[101] = 2; // two palette entries
    Put32(file, 104, 5);
    Put32(file, 108, 120);
    for (int i = 0; i < 32; ++i)
        file[64 + i] = uint8_t(i);
    return file;
}

// A file that can't be opened gives an empty vector, not an error here, so the caller has to
// notice it.
std::vector<uint8_t> ReadRepositoryFile(const char* path)
{
    // The disc root is shared state that other tests set too, so it is set here before it is read.
    HostSetDiscRoot(nullptr);
    std::ifstream in(std::string(HostGetDiscRoot()) + "/data/art/" + path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(TPL, ImageSizesFollowTheTilesOfEachFormat)
{
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_RGB5A3, 192, 64), 0x6000u);
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_RGB5A3, 48, 48), 0x1200u);
    // Both sides round up to whole tiles before the bytes are counted: 10 x 10 in 8 x 8 tiles
    // takes 16 x 16 texels at half a byte, 128 bytes.
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_I4, 10, 10), 16u * 16 / 2);
    // I8 tiles are 8 x 4, so 9 x 5 grows to 16 x 8.
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_I8, 9, 5), 16u * 8);
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_RGBA8, 5, 4), 8u * 4 * 4);
    EXPECT_EQ(TPLImageSize(TPL_FORMAT_CMPR, 8, 8), 32u);
    EXPECT_EQ(TPLImageSize(7, 8, 8), 0u);
}

TEST(TPL, BindsWithinTheFileOnly)
{
    std::vector<uint8_t> file = SmallFile();
    TPLPalette palette;
    ASSERT_TRUE(TPLBind(&palette, file.data(), uint32_t(file.size())));
    ASSERT_EQ(palette.numDescriptors, 1u);
    TPLDescriptor* image = TPLGet(&palette, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->textureHeader->width, 8);
    EXPECT_EQ(image->textureHeader->height, 4);
    EXPECT_EQ(image->textureHeader->format, TPL_FORMAT_I8);
    // The descriptor points into the caller's buffer, so the file must outlive the palette's use.
    EXPECT_EQ(image->textureHeader->data, file.data() + 64);
    EXPECT_EQ(image->textureHeader->dataSize, 32u);
    EXPECT_EQ(image->textureHeader->wrapS, 1u);
    EXPECT_FLOAT_EQ(image->textureHeader->LODBias, 1.0f);
    EXPECT_EQ(image->textureHeader->unpacked, 1);
    ASSERT_NE(image->CLUTHeader, nullptr);
    EXPECT_EQ(image->CLUTHeader->numEntries, 2);
    EXPECT_EQ(image->CLUTHeader->format, 5u);
    EXPECT_EQ(image->CLUTHeader->data, file.data() + 120);
    EXPECT_EQ(TPLGet(&palette, 1), nullptr);

    struct Damage
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each entry overwrites one 32-bit field. Data at 100, for example, would need 32 bytes and
    // end at 132, past the 128 of the file.
    const Damage damages[] = {
        {"foreign magic", 0, 0x12345678},    {"image count past the table", 4, 0x10000000},
        {"table outside", 8, 0xFFFFFFF0},    {"image header outside", 12, 120},
        {"palette header outside", 16, 124}, {"data past the end", 28, 100},
        {"unknown format", 24, 7},           {"palette data past the end", 108, 127},
    };
    for (const Damage& damage : damages)
    {
        // A fresh copy each time, so that only one field is wrong per case.
        std::vector<uint8_t> bad = file;
        Put32(bad, damage.at, damage.value);
        EXPECT_FALSE(TPLBind(&palette, bad.data(), uint32_t(bad.size()))) << damage.what;
        // The palette still holds the good file's single descriptor when the first case runs, so a
        // failed bind has to clear it.
        EXPECT_EQ(palette.numDescriptors, 0u) << damage.what;
    }
    // The image data ends at 96, so each of these sizes loses at least its last byte.
    for (uint32_t size = 0; size < 96; ++size)
        EXPECT_FALSE(TPLBind(&palette, file.data(), size)) << "cut at " << size;
}

TEST(TPL, TheSampleDiscCarriesTheSaveBannerPictures)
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
        TPLPalette palette;
        // Also stops the test when the file was missing and came back empty, before the header is
        // dereferenced.
        ASSERT_TRUE(TPLBind(&palette, file.data(), uint32_t(file.size()))) << picture.file;
        ASSERT_EQ(palette.numDescriptors, 1u);
        const TPLHeader* header = TPLGet(&palette, 0)->textureHeader;
        EXPECT_EQ(header->width, picture.width);
        EXPECT_EQ(header->height, picture.height);
        // The texel check below depends on this format: its set top bit means opaque with five
        // bits a channel, so 10, 20, 60 shift down by three to 1, 2, 7.
        EXPECT_EQ(header->format, TPL_FORMAT_RGB5A3);
        // The top-left texel is the sky's top colour (10, 20, 60), opaque: 1 00001 00010 00111.
        EXPECT_EQ(header->data[0] << 8 | header->data[1], 0x8447) << picture.file;
    }
}
