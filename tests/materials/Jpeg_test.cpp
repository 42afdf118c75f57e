// JPEG images: decoded like Debian's djpeg decodes a file made by Debian's cjpeg, grey and colour, also as
// textures; damaged files and colour spaces without an RGB decode log and give no image.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


#include "JpegWriter.h"
#include "MaterialsFixture.h"
#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

namespace
{
// Texels of the pictures tiled as they are decoded, and the bands the decoder handed over.
class TESTTILER final : public IMAGETILER
{
public:
    std::vector<uint8_t> m_texels;
    std::vector<std::pair<unsigned int, unsigned int>> m_bands;
    bool m_refuse = false;

    void TakeRows(unsigned int first, unsigned int count, const uint8_t* rows) override
    {
        m_bands.emplace_back(first, count);
        IMAGETILER::TakeRows(first, count, rows);
    }

protected:
    uint8_t* TexelsFor(unsigned int, unsigned int, uint32_t bytes) override
    {
        m_texels.assign(bytes, 0xEE);
        return m_refuse ? nullptr : m_texels.data();
    }
};

// The texels of a whole decoded image: converted to ARGB, then tiled.
std::vector<uint8_t> TiledWhole(IMAGELOADER& image)
{
    EXPECT_TRUE(image.ConvertFormat(IMAGELOADER::FORMAT_A8R8G8B8));
    std::vector<uint8_t> texels(((image.GetWidth() + 3) / 4) * ((image.GetHeight() + 3) / 4) * 64, 0xEE);
    SwizzleTexture(image.GetPixels(), texels.data(), image.GetWidth(), image.GetHeight(), 4);
    return texels;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The pixel bytes of a binary PNM file (P5 or P6, maxval 255).
std::string PnmPixels(const std::string& pnm, int* width, int* height, int* channels)
{
    char kind[3] = {};
    int maxval = 0, consumed = 0;
    if (std::sscanf(pnm.c_str(), "%2s %d %d %d%n", kind, width, height, &maxval, &consumed) != 4 || maxval != 255)
        return {};
    *channels = kind[1] == '6' ? 3 : 1;
    return pnm.substr(static_cast<size_t>(consumed) + 1);
}

class JpegFiles : public TextureTest
{
protected:
    // Runs a Debian tool; false when it is missing or fails.
    static bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

    // A picture with edges and gradients made by cjpeg (grey with -grayscale), and djpeg's decode of it.
    bool MakeJpeg(bool grey, std::string* jpeg, std::string* decoded, int* width, int* height, int* channels)
    {
        const int w = 37, h = 23;
        std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                ppm += static_cast<char>(x * 7);
                ppm += static_cast<char>((x / 5 + y / 4) % 2 ? 220 : 30);
                ppm += static_cast<char>(y * 11);
            }
        const auto in = m_top / "in.ppm", out = m_top / "a.jpg", back = m_top / "back.pnm";
        std::ofstream(in, std::ios::binary) << ppm;
        if (!Run("cjpeg -quality 85 " + std::string(grey ? "-grayscale " : "") + in.string() + " > " + out.string()) ||
            !Run("djpeg -pnm " + out.string() + " > " + back.string()))
            return false;
        *jpeg = ReadAll(out);
        *decoded = PnmPixels(ReadAll(back), width, height, channels);
        return !decoded->empty();
    }
};
} // namespace

TEST_F(JpegFiles, DecodesAsDjpegDoes)
{
    for (bool grey : {false, true})
    {
        SCOPED_TRACE(grey ? "grey" : "colour");
        std::string jpeg, expected;
        int width = 0, height = 0, channels = 0;
        ASSERT_TRUE(MakeJpeg(grey, &jpeg, &expected, &width, &height, &channels))
            << "cjpeg and djpeg (libjpeg-turbo-progs) are needed";
        IMAGELOADER image;
        ASSERT_TRUE(image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, jpeg.data(), static_cast<unsigned>(jpeg.size())));
        EXPECT_EQ(image.GetFormat(), grey ? IMAGELOADER::FORMAT_L8 : IMAGELOADER::FORMAT_R8G8B8);
        EXPECT_EQ(image.GetComponents(), static_cast<unsigned>(channels));
        EXPECT_EQ(image.GetFileFormat(), IMAGELOADER::FILEFORMAT_JPEG);
        EXPECT_EQ(image.GetKind(), IMAGELOADER::KIND_FLAT);
        ASSERT_EQ(image.GetWidth(), static_cast<unsigned>(width));
        ASSERT_EQ(image.GetHeight(), static_cast<unsigned>(height));
        ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height * channels);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetPixels()), expected.size()), expected);
    }
}

TEST_F(JpegFiles, ADiffuseTextureFromAJpegFile)
{
    for (bool grey : {false, true})
    {
        SCOPED_TRACE(grey ? "grey" : "colour");
        std::string jpeg, expected;
        int width = 0, height = 0, channels = 0;
        ASSERT_TRUE(MakeJpeg(grey, &jpeg, &expected, &width, &height, &channels));
        const std::string name = grey ? "grey" : "photo";
        Write("data/art/" + name + ".jpg", jpeg);
        TEXTUREMASTER* master = AddTexture(name.c_str(), BITMAPTYPE_DIFFUSE);
        master->SetDiffuseFile((name + ".jpg").c_str());
        Acquire(master);
        ASSERT_EQ(master->GetTexWidth(), static_cast<uint32_t>(width));
        EXPECT_EQ(master->GetTexFormat(), uint32_t(GX_TF_RGBA8));
        // Every texel is djpeg's pixel (grey as equal red, green and blue), opaque.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = reinterpret_cast<const uint8_t*>(expected.data()) + (y * width + x) * channels;
                const uint32_t want = grey ? Rgba(p[0], p[0], p[0], 255) : Rgba(p[0], p[1], p[2], 255);
                if (ReadTexel(master->GetTexObj(), nullptr, x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << "texel " << x << ", " << y;
            }
        EXPECT_EQ(wrong, 0);
        master->ReleaseRef();
    }

    TEXTUREMASTER* missing = AddTexture("missing", BITMAPTYPE_DIFFUSE);
    missing->SetDiffuseFile("nowhere.jpg");
    ClearLog();
    Acquire(missing);
    EXPECT_TRUE(Logged("BuildDiffuseTexture> Error loading code created texture:ZRTT:missing"));
    EXPECT_EQ(missing->GetTexWidth(), 0u);
    EXPECT_EQ(missing->GetLoadState(), RESOURCELOAD_READY);
    missing->ReleaseRef();
}

TEST_F(JpegFiles, TiledAsDecodedLikeTheWholeImage)
{
    // Grey and colour, whole and damaged: a picture tiled band by band as it is decoded loads exactly when the
    // whole image loads, with the texels of the whole image converted and tiled; the bands are whole tile
    // rows, in order, but the last.
    for (bool grey : {false, true})
    {
        SCOPED_TRACE(grey ? "grey" : "colour");
        std::string jpeg, expected;
        int width = 0, height = 0, channels = 0;
        ASSERT_TRUE(MakeJpeg(grey, &jpeg, &expected, &width, &height, &channels));
        std::vector<std::string> files = {jpeg};
        for (size_t cut = 0; cut < jpeg.size(); cut += 29)
            files.push_back(jpeg.substr(0, cut));
        for (size_t at = 0; at < jpeg.size(); at += 5)
        {
            files.push_back(jpeg);
            files.back()[at] = static_cast<char>(files.back()[at] ^ 0x80);
        }
        int decoded = 0;
        for (std::string& bytes : files)
        {
            std::string copy = bytes;
            IMAGELOADER whole, tiled;
            TESTTILER tiler;
            const bool wholeLoaded =
                whole.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, copy.data(), static_cast<unsigned>(copy.size()));
            ClearLog();
            const bool tiledLoaded = tiled.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, bytes.data(),
                                                          static_cast<unsigned>(bytes.size()), &tiler);
            ASSERT_EQ(tiledLoaded, wholeLoaded) << "file " << (&bytes - files.data());
            if (!tiledLoaded)
            {
                EXPECT_TRUE(Logged("LoadFromMemory> Cannot load: (from memory)"));
                EXPECT_EQ(tiled.GetWidth(), 0u);
                continue;
            }
            ++decoded;
            EXPECT_EQ(tiled.GetPixels(), nullptr);
            EXPECT_EQ(tiled.GetFormat(), whole.GetFormat());
            ASSERT_EQ(tiled.GetWidth(), whole.GetWidth());
            ASSERT_EQ(tiled.GetHeight(), whole.GetHeight());
            ASSERT_EQ(tiler.m_texels, TiledWhole(whole)) << "file " << (&bytes - files.data());
            unsigned int next = 0;
            for (const auto& [first, count] : tiler.m_bands)
            {
                EXPECT_EQ(first, next);
                EXPECT_TRUE(count % 4 == 0 || first + count == tiled.GetHeight());
                next = first + count;
            }
            EXPECT_EQ(next, tiled.GetHeight());
        }
        EXPECT_GT(decoded, 1);

        // A receiver that refuses the picture fails the load.
        TESTTILER refusing;
        refusing.m_refuse = true;
        IMAGELOADER image;
        EXPECT_FALSE(image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, jpeg.data(),
                                          static_cast<unsigned>(jpeg.size()), &refusing));
        EXPECT_TRUE(refusing.m_bands.empty());
    }
}

TEST_F(JpegFiles, DamagedFilesLogAndGiveNoImage)
{
    std::string jpeg, expected;
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(MakeJpeg(false, &jpeg, &expected, &width, &height, &channels));
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < jpeg.size(); cut += cut < 700 ? 1 : 37)
        damaged.push_back(jpeg.substr(0, cut));
    for (size_t at = 0; at < jpeg.size(); at += 3)
        for (char flip : {'\x01', '\x80', '\xFF'})
        {
            std::string bytes = jpeg;
            bytes[at] = static_cast<char>(bytes[at] ^ flip);
            damaged.push_back(bytes);
        }
    int refused = 0;
    for (const std::string& bytes : damaged)
    {
        IMAGELOADER image;
        ClearLog();
        std::string copy = bytes;
        if (image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, copy.data(), static_cast<unsigned>(copy.size())))
        {
            // Decoded (a truncated tail reads as the end of the image): a whole image of its header's size.
            ASSERT_NE(image.GetPixels(), nullptr);
            EXPECT_GT(image.GetWidth() * image.GetHeight(), 0u);
            continue;
        }
        ++refused;
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(image.GetWidth(), 0u);
        EXPECT_TRUE(Logged("LoadFromMemory> Cannot load: (from memory)"));
    }
    // The header cuts at least are refused.
    EXPECT_GT(refused, 100);
}

TEST_F(JpegFiles, AFourComponentJpegIsRefusedWithTheDecodersMessage)
{
    // An 8 x 8 CMYK picture encoded with libjpeg: colour JPEGs decode to RGB, which libjpeg does not make from
    // CMYK.
    const std::vector<uint8_t> pixels(8 * 8 * 4, 90);
    const std::vector<uint8_t> file =
        texturetools::EncodeJpeg(pixels.data(), 8, 8, texturetools::JPEGPIXELS::CMYK, 75);
    std::string cmyk(file.begin(), file.end());

    IMAGELOADER image;
    ClearLog();
    EXPECT_FALSE(image.LoadFromMemory(IMAGELOADER::FILEFORMAT_JPEG, cmyk.data(), static_cast<unsigned>(cmyk.size())));
    EXPECT_TRUE(Logged("LoadJPG> Unsupported color conversion request"));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0u);
}
