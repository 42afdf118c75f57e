// The CPU-side image: sizes, conversions, resizing, halving, block compression and loading by name; and the
// platform texture's GX tiling of images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MaterialsFixture.h"
#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

namespace
{
void Fill(IMAGELOADER& image, const std::vector<uint8_t>& bytes)
{
    std::memcpy(image.GetPixels(), bytes.data(), bytes.size());
}

std::vector<uint8_t> Pixels(const IMAGELOADER& image, size_t count)
{
    return std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + count);
}
} // namespace

TEST(ImageLoader, FormatTablesAndSizes)
{
    EXPECT_EQ(IMAGELOADER::GetImageSize(5, 5, 1, IMAGELOADER::FORMAT_DXT1), 32u);
    EXPECT_EQ(IMAGELOADER::GetImageSize(8, 4, 0, IMAGELOADER::FORMAT_DXT5), 32u);
    EXPECT_EQ(IMAGELOADER::GetImageSize(3, 2, 2, IMAGELOADER::FORMAT_R8G8B8), 36u);
    // 4-bit rows take whole bytes: 3 pixels a row need 2 bytes, a single pixel 1.
    EXPECT_EQ(IMAGELOADER::GetImageSize(3, 2, 1, IMAGELOADER::FORMAT_PALETTE4), 4u);
    EXPECT_EQ(IMAGELOADER::GetImageSize(1, 1, 1, IMAGELOADER::FORMAT_PALETTE4), 1u);
    EXPECT_EQ(IMAGELOADER::GetImageSize(4, 2, 1, IMAGELOADER::FORMAT_PALETTE4), 4u);
    EXPECT_EQ(IMAGELOADER::GetFormatBPP(IMAGELOADER::FORMAT_L8A8), 16u);
    EXPECT_EQ(IMAGELOADER::GetFormatComponents(IMAGELOADER::FORMAT_PALETTE4), 0u);
    EXPECT_EQ(IMAGELOADER::GetFormatBPP(static_cast<IMAGELOADER::FORMAT>(9)), 0u);
}

TEST(ImageLoader, Conversions)
{
    struct Case
    {
        IMAGELOADER::FORMAT from, to;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {IMAGELOADER::FORMAT_R8G8B8, IMAGELOADER::FORMAT_A8R8G8B8, {10, 20, 30}, {255, 10, 20, 30}},
        {IMAGELOADER::FORMAT_L8A8, IMAGELOADER::FORMAT_A8R8G8B8, {10, 200}, {200, 10, 10, 10}},
        {IMAGELOADER::FORMAT_L8, IMAGELOADER::FORMAT_A8R8G8B8, {77}, {255, 77, 77, 77}},
        {IMAGELOADER::FORMAT_A8R8G8B8, IMAGELOADER::FORMAT_R8G8B8, {9, 1, 2, 3}, {1, 2, 3}},
        {IMAGELOADER::FORMAT_L8A8, IMAGELOADER::FORMAT_R8G8B8, {40, 99}, {40, 40, 40}},
        // Palette entries are red, green, blue, alpha; a 4-bit row takes the high nibble first.
        {IMAGELOADER::FORMAT_PALETTE8, IMAGELOADER::FORMAT_A8R8G8B8, {1}, {8, 5, 6, 7}},
        {IMAGELOADER::FORMAT_PALETTE4, IMAGELOADER::FORMAT_R8G8B8, {0x10}, {5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        IMAGELOADER image;
        ASSERT_TRUE(image.Allocate(1, 1, c.from));
        Fill(image, c.in);
        auto* palette = static_cast<IMAGELOADER::RGBQUAD*>(std::malloc(2 * sizeof(IMAGELOADER::RGBQUAD)));
        palette[0] = {1, 2, 3, 4};
        palette[1] = {5, 6, 7, 8};
        image.SetPalette(palette);
        ASSERT_TRUE(image.ConvertFormat(c.to));
        EXPECT_EQ(image.GetFormat(), c.to);
        EXPECT_EQ(Pixels(image, c.out.size()), c.out);
        EXPECT_EQ(image.GetPalette(), nullptr);
    }

    // Refusals leave the image as it was.
    IMAGELOADER image;
    ASSERT_TRUE(image.Allocate(6, 6, IMAGELOADER::FORMAT_A8R8G8B8));
    EXPECT_FALSE(image.ConvertFormat(IMAGELOADER::FORMAT_DXT1));
    EXPECT_FALSE(image.ConvertFormat(IMAGELOADER::FORMAT_PALETTE8));
    IMAGELOADER grey;
    ASSERT_TRUE(grey.Allocate(2, 2, IMAGELOADER::FORMAT_L8));
    uint8_t out[16];
    EXPECT_FALSE(grey.ConvertFormatBuffer(2, 2, 2, 1, IMAGELOADER::FORMAT_L8, grey.GetPixels(), IMAGELOADER::FORMAT_L8A8,
                                          out, nullptr));
    EXPECT_FALSE(grey.ConvertFormatBuffer(2, 2, 2, 1, IMAGELOADER::FORMAT_PALETTE8, grey.GetPixels(),
                                          IMAGELOADER::FORMAT_R8G8B8, out, nullptr));
    EXPECT_EQ(grey.GetFormat(), IMAGELOADER::FORMAT_L8);
}

TEST(ImageLoader, ResizingAndHalving)
{
    IMAGELOADER image;
    ASSERT_TRUE(image.Allocate(2, 1, IMAGELOADER::FORMAT_L8));
    Fill(image, {0, 100});
    ASSERT_TRUE(image.ResizeFilter(4, 1, 1));
    EXPECT_EQ(Pixels(image, 4), (std::vector<uint8_t>{0, 50, 100, 100}));
    EXPECT_EQ(image.GetPitch(), 4u);
    ASSERT_TRUE(image.Resize(2, 2, 1));
    // Point sampling: x * 4 / 2 for each of the two rows of the one source row.
    EXPECT_EQ(Pixels(image, 4), (std::vector<uint8_t>{0, 100, 0, 100}));
    EXPECT_FALSE(image.Resize(2, 2, 1));

    IMAGELOADER halved;
    ASSERT_TRUE(halved.Allocate(2, 2, IMAGELOADER::FORMAT_L8));
    Fill(halved, {1, 2, 3, 4});
    ASSERT_TRUE(halved.Downsample2X());
    EXPECT_EQ(halved.GetWidth(), 1u);
    EXPECT_EQ(halved.GetPixels()[0], 2);
    EXPECT_FALSE(halved.Downsample2X());

    IMAGELOADER odd;
    ASSERT_TRUE(odd.Allocate(6, 4, IMAGELOADER::FORMAT_L8A8));
    EXPECT_FALSE(odd.Downsample2X());
    IMAGELOADER nibbles;
    ASSERT_TRUE(nibbles.Allocate(4, 4, IMAGELOADER::FORMAT_PALETTE4));
    EXPECT_FALSE(nibbles.Downsample2X());
    EXPECT_FALSE(nibbles.Resize(8, 8, 1));
}

TEST(ImageLoader, BlockCompression)
{
    // One colour: both 565 words equal, every index 0.
    std::vector<uint8_t> solid(16 * 4);
    for (size_t i = 0; i < solid.size(); i += 4)
    {
        solid[i] = 200;
        solid[i + 1] = 100;
        solid[i + 2] = 50;
        solid[i + 3] = 255;
    }
    uint8_t block[16];
    IMAGELOADER::CompressDXT1Buffer(4, 4, solid.data(), block);
    const uint16_t expected = (200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3);
    EXPECT_EQ(block[0] | block[1] << 8, expected);
    EXPECT_EQ(block[2] | block[3] << 8, expected);
    EXPECT_EQ(block[4] | block[5] | block[6] | block[7], 0);

    // Black and white halves: white is colour 0 (the greater), pixels take index 0 or 1; alpha 0 and 255.
    std::vector<uint8_t> halves(16 * 4, 0);
    for (int i = 0; i < 16; ++i)
        if (i % 4 >= 2)
            std::memset(&halves[i * 4], 255, 4);
    IMAGELOADER::CompressDXT5Buffer(4, 4, halves.data(), block);
    EXPECT_EQ(block[0], 255);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[8] | block[9] << 8, 0xFFFF);
    EXPECT_EQ(block[10] | block[11] << 8, 0);
    uint32_t colorIndices = block[12] | block[13] << 8 | block[14] << 16 | static_cast<uint32_t>(block[15]) << 24;
    uint64_t alphaIndices = 0;
    for (int b = 0; b < 6; ++b)
        alphaIndices |= static_cast<uint64_t>(block[2 + b]) << (8 * b);
    for (int i = 0; i < 16; ++i)
    {
        const bool white = i % 4 >= 2;
        EXPECT_EQ((colorIndices >> (2 * i)) & 3, white ? 0u : 1u) << i;
        // Alpha index 0 is the high alpha, 1 the low one.
        EXPECT_EQ((alphaIndices >> (3 * i)) & 7, white ? 0u : 1u) << i;
    }
}

TEST(ImageLoader, SwizzleIntoGxTiles)
{
    // 8 x 4 ARGB pixels: two tiles, the second holding x = 4..7; AR pairs then GB pairs.
    std::vector<uint8_t> argb(8 * 4 * 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> tiles(128, 0xEE);
    SwizzleTexture(argb.data(), tiles.data(), 8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* pixel = &argb[(y * 8 + x) * 4];
            const int tile = (x / 4) * 64, n = y * 4 + x % 4;
            EXPECT_EQ(tiles[tile + 2 * n], pixel[0]);
            EXPECT_EQ(tiles[tile + 2 * n + 1], pixel[1]);
            EXPECT_EQ(tiles[tile + 32 + 2 * n], pixel[2]);
            EXPECT_EQ(tiles[tile + 33 + 2 * n], pixel[3]);
        }
    // Luminance-alpha pixels keep their two bytes in 32-byte tiles; texels outside a 3 x 2 image stay unwritten.
    const uint8_t la[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> ia(32, 0xEE);
    SwizzleTexture(const_cast<uint8_t*>(la), ia.data(), 3, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(ia.begin(), ia.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));
    EXPECT_EQ(std::vector<uint8_t>(ia.begin() + 8, ia.begin() + 14), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(ia[16], 0xEE);
}

TEST(ImageLoader, SwizzleOfImagesWithPartialTiles)
{
    // Every texel of ARGB, RGB, grey and luminance-alpha images at the place the tile layout gives it, for
    // sizes with and without partial tiles and bands of fewer than four rows (RGB and grey opaque, grey as
    // equal red, green and blue); the texels outside the image stay unwritten.
    struct SIZE
    {
        unsigned long bytes, width, height;
    };
    for (const SIZE& size : {SIZE{4, 13, 7}, SIZE{4, 16, 8}, SIZE{4, 21, 9}, SIZE{4, 1, 1}, SIZE{4, 3, 13},
                             SIZE{4, 64, 6}, SIZE{2, 7, 5}, SIZE{2, 8, 8}, SIZE{3, 13, 7}, SIZE{3, 16, 8},
                             SIZE{3, 22, 9}, SIZE{3, 3, 5}, SIZE{3, 64, 4}, SIZE{1, 13, 7}, SIZE{1, 16, 4},
                             SIZE{1, 2, 3}})
    {
        const unsigned long bytes = size.bytes, width = size.width, height = size.height;
        const unsigned long texelBytes = bytes == 2 ? 2 : 4;
        const unsigned long tilesPerRow = (width + 3) / 4, tileBytes = texelBytes * 16;
        std::vector<uint8_t> pixels(width * height * bytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7 + 3 + (i >> 8) * 101);
        std::vector<uint8_t> tiles(tilesPerRow * ((height + 3) / 4) * tileBytes, 0xEE);
        SwizzleTexture(pixels.data(), tiles.data(), width, height, bytes);
        std::vector<bool> written(tiles.size(), false);
        for (unsigned long y = 0; y < height; ++y)
            for (unsigned long x = 0; x < width; ++x)
            {
                const uint8_t* pixel = &pixels[(y * width + x) * bytes];
                // The texel's bytes: alpha, red, green, blue (intensity, alpha for IA8).
                uint8_t texel[4] = {pixel[0], pixel[bytes > 1 ? 1 : 0], 0, 0};
                if (bytes == 4)
                    std::memcpy(texel, pixel, 4);
                else if (bytes == 3)
                    texel[0] = 255, texel[1] = pixel[0], texel[2] = pixel[1], texel[3] = pixel[2];
                else if (bytes == 1)
                    texel[0] = 255, texel[1] = texel[2] = texel[3] = pixel[0];
                const size_t tile = ((y / 4) * tilesPerRow + x / 4) * tileBytes, n = (y % 4) * 4 + x % 4;
                for (unsigned long b = 0; b < texelBytes; ++b)
                {
                    const size_t at = tile + (b < 2 ? 2 * n + b : 32 + 2 * n + b - 2);
                    EXPECT_EQ(tiles[at], texel[b]) << bytes << " bytes, " << width << " x " << height << ", " << x
                                                   << "," << y;
                    written[at] = true;
                }
            }
        for (size_t i = 0; i < tiles.size(); ++i)
            EXPECT_TRUE(written[i] || tiles[i] == 0xEE) << width << " x " << height << ", byte " << i;
    }
}

TEST(ImageLoader, RgbToArgbForEveryWidth)
{
    // Widths around the four- and sixteen-pixel steps: each pixel's alpha 255, then its red, green and blue.
    for (unsigned int width : {1u, 3u, 4u, 5u, 8u, 11u, 15u, 16u, 17u, 20u, 35u, 48u})
    {
        std::vector<uint8_t> rgb(width * 2 * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 13 + 1);
        std::vector<uint8_t> argb(width * 2 * 4, 0);
        IMAGELOADER image;
        ASSERT_TRUE(image.ConvertFormatBuffer(width, 2, width * 3, 3, IMAGELOADER::FORMAT_R8G8B8, rgb.data(),
                                              IMAGELOADER::FORMAT_A8R8G8B8, argb.data(), nullptr));
        for (unsigned int i = 0; i < width * 2; ++i)
        {
            EXPECT_EQ(argb[4 * i], 255) << width << " pixel " << i;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(argb[4 * i + 1 + c], rgb[3 * i + c]) << width << " pixel " << i;
        }
    }
}

class ImageFiles : public TextureTest
{
};

TEST_F(ImageFiles, LoadChoosesByName)
{
    Write("data/art/a.png", "not decoded");
    Write("data/art/a.bmp", "x");
    IMAGELOADER image;
    ClearLog();
    EXPECT_FALSE(image.Load("data/art/a.png"));
    EXPECT_TRUE(Logged("LoadFromMemory> Unsupported file format: 2"));
    EXPECT_TRUE(Logged("Load> Cannot load: data/art/a.png"));
    EXPECT_FALSE(image.Load("data/art/a.bmp"));
    EXPECT_TRUE(Logged("Load> Unsupported file format: data/art/a.bmp"));
    EXPECT_FALSE(image.Load("data/art/none.jpg"));
    EXPECT_TRUE(Logged("Load> Cannot load: data/art/none.jpg"));
    EXPECT_EQ(image.GetWidth(), 0u);
}

TEST_F(ImageFiles, LuminanceAlphaImagesBecomeIa8)
{
    IMAGELOADER image;
    ASSERT_TRUE(image.Allocate(2, 1, IMAGELOADER::FORMAT_L8A8));
    Fill(image, {90, 30, 160, 250});
    TEXTUREMASTER* master = m_manager->GetCodeCreatedTexture("la", &image);
    EXPECT_EQ(master->GetTexFormat(), uint32_t(GX_TF_IA8));
    // The two bytes stay in order in the IA8 tiles, where GX reads the first as alpha and the second as
    // intensity (the default font's pixels are 0x0000 or 0xFFFF, the same either way).
    EXPECT_EQ(ReadTexel(master->GetTexObj(), nullptr, 0, 0), Rgba(30, 30, 30, 90));
    EXPECT_EQ(ReadTexel(master->GetTexObj(), nullptr, 1, 0), Rgba(250, 250, 250, 160));
}
