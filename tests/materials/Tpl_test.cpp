// Palette files: every GX format written by the content writer and read back through the host binding and
// the software GX; header fields; damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MaterialsFixture.h"
#include "tpl/TPL.h"

using texturetools::TPLIMAGE;

namespace
{
// Channel values that every format keeps exactly: multiples of 17 survive 4 bits, of 0x24 + replication 3 bits.
constexpr uint8_t EXACT4[] = {0, 17, 34, 85, 136, 187, 238, 255};

// Widens a value of the given number of bits to 8 by repeating its bit pattern. The loop appends
// copies until at least 8 bits are filled; the final shift drops the surplus low ones. With value
// 19 and 5 bits, two copies give 627 in 10 bits, the shift is 10 - 8 = 2, and the result is 156.
// The value must fit its bits, or the copies overlap.
int Expand(int value, int bits)
{
    int out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out = (out << bits) | value;
    return (out >> ((8 + bits - 1) / bits * bits - 8)) & 255;
}

struct FormatCase
{
    const char* name;
    uint32_t format;
    // The pixel written at (x, y) and what the GX must read back there.
    void (*pixel)(int x, int y, uint8_t out[4], uint32_t* expected);
};

void Grey(int x, int y, uint8_t out[4], uint32_t* expected)
{
    const uint8_t i = EXACT4[(x + 3 * y) % 8];
    out[0] = out[1] = out[2] = out[3] = i;
    *expected = Rgba(i, i, i, i);
}

void GreyAlpha(int x, int y, uint8_t out[4], uint32_t* expected)
{
    // Alpha steps through the table five places for each x and grey only one, so they differ in
    // each odd column and an exchange of the two shows: at (1, 0) grey is 17 and alpha 187.
    const uint8_t i = EXACT4[(x + y) % 8], a = EXACT4[(x * 5 + y) % 8];
    out[0] = out[1] = out[2] = i;
    out[3] = a;
    *expected = Rgba(i, i, i, a);
}

void Colour565(int x, int y, uint8_t out[4], uint32_t* expected)
{
    // The masks keep the values within 5, 6 and 5 bits before widening. At (2, 1) they are 15, 17
    // and 7, written as 123, 69 and 57, which the format returns unchanged.
    const int r = (x * 7 + y) & 31, g = (x * 3 + y * 11) & 63, b = (x + y * 5) & 31;
    out[0] = static_cast<uint8_t>(Expand(r, 5));
    out[1] = static_cast<uint8_t>(Expand(g, 6));
    out[2] = static_cast<uint8_t>(Expand(b, 5));
    out[3] = 255;
    *expected = Rgba(out[0], out[1], out[2], 255);
}

void Colour5A3(int x, int y, uint8_t out[4], uint32_t* expected)
{
    // The format has two forms, and the pixels alternate between them like a chessboard. Odd
    // places are opaque with 5 bits a channel, so the 6-bit green of Colour565 has to be replaced.
    if ((x + y) % 2)
    {
        Colour565(x, y, out, expected);
        out[1] = static_cast<uint8_t>(Expand((x * 3 + y * 11) & 31, 5));
        *expected = Rgba(out[0], out[1], out[2], 255);
        return;
    }
    out[0] = EXACT4[x % 8];
    out[1] = EXACT4[y % 8];
    out[2] = EXACT4[(x + y) % 8];
    // The remainder by 7 keeps the 3-bit alpha at 0 to 6. A 7 would widen to 255, which is opaque
    // and belongs to the other form; 6 gives 219.
    out[3] = static_cast<uint8_t>(Expand((x + 2 * y) % 7, 3));
    *expected = Rgba(out[0], out[1], out[2], out[3]);
}

void Colour8(int x, int y, uint8_t out[4], uint32_t* expected)
{
    out[0] = static_cast<uint8_t>(x * 37 + y);
    out[1] = static_cast<uint8_t>(y * 53 + x);
    out[2] = static_cast<uint8_t>(x * y + 7);
    out[3] = static_cast<uint8_t>(255 - x * 9 - y);
    *expected = Rgba(out[0], out[1], out[2], out[3]);
}

// One exact 565 colour per 4 x 4 block.
void Blocks(int x, int y, uint8_t out[4], uint32_t* expected)
{
    // Whole-number division makes the arguments equal throughout a block: x 4 to 7 with y 0 to 3
    // all ask for Colour565(3, 0). CMPR stores two 565 colours for each such block, so a single
    // exact colour comes back without loss.
    Colour565(x / 4 * 3, y / 4 * 5, out, expected);
}

// A few distinct colours for the palette formats.
void Few(int x, int y, uint8_t out[4], uint32_t* expected)
{
    // Five remainders by three allow at most 15 colours, which fits the 16 that MakeImage passes
    // on and that C4 can index.
    Colour5A3((x + y) % 5, (x * y) % 3, out, expected);
}

const FormatCase FORMATS[] = {
    {"I4", GX_TF_I4, Grey},         {"I8", GX_TF_I8, Grey},           {"IA4", GX_TF_IA4, GreyAlpha},
    {"IA8", GX_TF_IA8, GreyAlpha},  {"RGB565", GX_TF_RGB565, Colour565}, {"RGB5A3", GX_TF_RGB5A3, Colour5A3},
    {"RGBA8", GX_TF_RGBA8, Colour8}, {"CMPR", GX_TF_CMPR, Blocks},     {"C4", GX_TF_C4, Few},
    {"C8", GX_TF_C8, Few},          {"C14X2", GX_TF_C14X2, Few},
};

TPLIMAGE MakeImage(const FormatCase& format, uint16_t width, uint16_t height, std::vector<uint32_t>* expected)
{
    TPLIMAGE image;
    image.width = width;
    image.height = height;
    image.format = format.format;
    expected->clear();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t pixel[4];
            uint32_t want;
            format.pixel(x, y, pixel, &want);
            // I formats read the writer's luminance of a grey pixel: the grey itself.
            image.rgba.insert(image.rgba.end(), pixel, pixel + 4);
            expected->push_back(want);
        }
    if (format.format == GX_TF_C4 || format.format == GX_TF_C8 || format.format == GX_TF_C14X2)
    {
        // EXPECT, not ASSERT: this function returns a value, and ASSERT needs a void one. The
        // pixels are cleared afterwards, as the image is now described by its indices and palette.
        EXPECT_TRUE(texturetools::MakeIndexed(image.rgba, 16, &image.indices, &image.palette));
        image.rgba.clear();
    }
    return image;
}
} // namespace

TEST(Tpl, EveryFormatReadsBackThroughTheGx)
{
    // Sizes with partial tiles in both directions for every tile shape.
    for (const FormatCase& format : FORMATS)
    {
        SCOPED_TRACE(format.name);
        // Neither side is a multiple of 4 or 8, the tile sides in use, so the last tile of each
        // row and column is partly padding.
        const uint16_t width = 13, height = 6;
        std::vector<uint32_t> expected;
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(texturetools::WriteTpl({MakeImage(format, width, height, &expected)}, &file, &error)) << error;
        // Binding points into the file's bytes, so the vector must stay alive and must not be
        // resized until TPLUnbind.
        TPLPalette* palette = TPLBind(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(palette, nullptr);
        TPLDescriptor* descriptor = TPLGet(palette, 0);
        const TPLHeader& header = *descriptor->textureHeader;
        EXPECT_EQ(header.width, width);
        EXPECT_EQ(header.height, height);
        EXPECT_EQ(header.format, format.format);
        GXTexObj object;
        GXInitTexObj(&object, header.data, header.width, header.height, static_cast<GXTexFmt>(header.format),
                     GX_CLAMP, GX_CLAMP, GX_FALSE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(ReadTexel(object, descriptor->CLUTHeader, x, y), expected[y * width + x])
                    << "texel " << x << ", " << y;
        TPLUnbind(palette);
    }
}

TEST(Tpl, HeaderFieldsAndPalettesBindAsWritten)
{
    TPLIMAGE first;
    first.width = 8;
    first.height = 8;
    first.format = GX_TF_RGB565;
    first.rgba.assign(8 * 8 * 4, 200);
    first.wrapS = GX_MIRROR;
    first.wrapT = GX_CLAMP;
    first.minFilter = GX_LIN_MIP_NEAR;
    first.magFilter = GX_NEAR;
    first.lodBias = -1.5f;
    first.edgeLod = 1;
    first.maxLod = 3;
    TPLIMAGE second;
    second.width = 4;
    second.height = 2;
    second.format = GX_TF_C8;
    second.indices = {0, 1, 2, 0, 1, 2, 0, 1};
    second.palette = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128};
    second.paletteFormat = GX_TL_RGB5A3;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(texturetools::WriteTpl({first, second}, &file, &error)) << error;
    TPLPalette* palette = TPLBind(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->numDescriptors, 2u);

    const TPLDescriptor* a = TPLGet(palette, 0);
    EXPECT_EQ(a->CLUTHeader, nullptr);
    EXPECT_EQ(a->textureHeader->wrapS, uint32_t(GX_MIRROR));
    EXPECT_EQ(a->textureHeader->wrapT, uint32_t(GX_CLAMP));
    EXPECT_EQ(a->textureHeader->minFilter, uint32_t(GX_LIN_MIP_NEAR));
    EXPECT_EQ(a->textureHeader->magFilter, uint32_t(GX_NEAR));
    EXPECT_FLOAT_EQ(a->textureHeader->LODBias, -1.5f);
    EXPECT_EQ(a->textureHeader->edgeLODEnable, 1);
    EXPECT_EQ(a->textureHeader->minLOD, 0);
    EXPECT_EQ(a->textureHeader->maxLOD, 3);

    const TPLDescriptor* b = TPLGet(palette, 1);
    ASSERT_NE(b->CLUTHeader, nullptr);
    EXPECT_EQ(b->CLUTHeader->numEntries, 3);
    // Each palette entry takes two bytes, high byte first, so entry 2 lies at bytes 4 and 5 and
    // must read 0x400F: alpha 128 becomes 4 in three bits, and blue 255 becomes 15 in four.
    EXPECT_EQ(b->CLUTHeader->format, uint32_t(GX_TL_RGB5A3));
    // Entry 2: blue with alpha 128 in the 3-bit-alpha form 0 aaa rrrr gggg bbbb.
    EXPECT_EQ(b->CLUTHeader->data[4] << 8 | b->CLUTHeader->data[5], (128 >> 5) << 12 | 0x000F);
    // An index at or beyond the count gives entry 0.
    EXPECT_EQ(TPLGet(palette, 2), a);
    EXPECT_EQ(TPLGet(palette, 0xFFFFFFFFu), a);
    TPLUnbind(palette);
}

TEST(Tpl, DamagedFilesAreRefusedOrBoundInsideTheFile)
{
    TPLIMAGE image;
    image.width = 8;
    image.height = 4;
    image.format = GX_TF_C4;
    image.indices.assign(32, 1);
    image.palette = {1, 2, 3, 255, 4, 5, 6, 255};
    TPLIMAGE mip;
    mip.width = 8;
    mip.height = 8;
    mip.format = GX_TF_RGBA8;
    mip.rgba.assign(8 * 8 * 4, 9);
    mip.maxLod = 2;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(texturetools::WriteTpl({image, mip}, &file, &error)) << error;

    auto check = [&](const std::vector<uint8_t>& bytes) {
        // The bound descriptors must point into the bytes given, texels and palettes whole.
        TPLPalette* palette = TPLBind(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (!palette)
            return false;
        const uint8_t* end = bytes.data() + bytes.size();
        for (uint32_t i = 0; i < palette->numDescriptors; ++i)
        {
            const TPLHeader& header = *palette->descriptorArray[i].textureHeader;
            // Equal limits mean a single level, so levels is 0 and the size is asked for one;
            // limits 0 and 2 give three. The larger limit is taken because a flipped byte may
            // leave minLOD above maxLOD.
            const uint32_t levels = header.minLOD != header.maxLOD ? std::max(header.minLOD, header.maxLOD) : 0;
            const uint32_t bytesNeeded = GXGetTexBufferSize(header.width, header.height, header.format,
                                                            levels ? GX_TRUE : GX_FALSE, static_cast<uint8_t>(levels + 1));
            EXPECT_GE(header.data, bytes.data());
            EXPECT_LE(header.data + bytesNeeded, end);
            if (const TPLClutHeader* clut = palette->descriptorArray[i].CLUTHeader)
            {
                EXPECT_LE(clut->data + clut->numEntries * 2, end);
            }
        }
        TPLUnbind(palette);
        return true;
    };
    ASSERT_TRUE(check(file));
    for (size_t cut = 0; cut < file.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        // No prefix may bind, not even the file without its last byte: it ends with data that a
        // descriptor needs.
        EXPECT_FALSE(check(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut))));
    }
    // Flipped bytes in the headers and tables: refused with a message, or bound inside the file.
    for (size_t at = 0; at < 256 && at < file.size(); ++at)
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            SCOPED_TRACE(at);
            std::vector<uint8_t> damaged = file;
            damaged[at] ^= flip;
            // The result is ignored, since a flipped byte may still leave a file that binds. What
            // counts here are the bounds checks inside the lambda.
            check(damaged);
        }
}
