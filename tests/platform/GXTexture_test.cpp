// Software GX texturing: every texture format decoded from a known texel pattern written here in the
// tiled layouts, palettes, wrap modes, filters and levels.
#include "GXFixture.h"

#include "gx/GXLanes.h"
#include "gx/GXTexture.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace
{

struct Rgba
{
    int r, g, b, a;
};

int Expand(int value, int bits)
{
    // Bit replication to 8 bits.
    int out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out = (out << bits) | value;
    return (out >> ((8 + bits - 1) / bits * bits - 8)) & 255;
}

// Writes texel (x, y) of `bitsPerTexel` bits at its place in a tiled texture of tiles tw x th.
void Place(std::vector<uint8_t>& texels, int width, int tw, int th, int bitsPerTexel, int x, int y, uint32_t value)
{
    const int tileBytes = tw * th * bitsPerTexel / 8;
    const int tilesPerRow = (width + tw - 1) / tw;
    const int tile = (y / th) * tilesPerRow + x / tw;
    const int index = (y % th) * tw + x % tw;
    uint8_t* base = texels.data() + tile * tileBytes;
    if (bitsPerTexel == 4)
    {
        uint8_t& byte = base[index / 2];
        byte = static_cast<uint8_t>(index % 2 ? (byte & 0xF0) | value : (byte & 0x0F) | value << 4);
    }
    else if (bitsPerTexel == 8)
        base[index] = static_cast<uint8_t>(value);
    else
    {
        base[2 * index] = static_cast<uint8_t>(value >> 8);
        base[2 * index + 1] = static_cast<uint8_t>(value);
    }
}

// Writes texel (x, y) of an RGBA8 texture: A and R in a tile's first 32 bytes, G and B in its second.
void PlaceRgba8(uint8_t* level, int width, int x, int y, Rgba c)
{
    uint8_t* tile = level + ((y / 4) * ((width + 3) / 4) + x / 4) * 64;
    const int at = ((y % 4) * 4 + x % 4) * 2;
    tile[at] = static_cast<uint8_t>(c.a), tile[at + 1] = static_cast<uint8_t>(c.r);
    tile[32 + at] = static_cast<uint8_t>(c.g), tile[33 + at] = static_cast<uint8_t>(c.b);
}

// Bytes that look unrelated from texel to texel and channel to channel.
int Scrambled(int x, int y, int channel)
{
    return ((x * 73 + y * 151 + channel * 89) ^ (x * y * 37 + channel * 13)) & 255;
}

int WrapTexel(int texel, int size, GXTexWrapMode mode)
{
    if (mode == GX_CLAMP)
        return std::clamp(texel, 0, size - 1);
    if (mode == GX_REPEAT)
        return ((texel % size) + size) % size;
    const int m = ((texel % (2 * size)) + 2 * size) % (2 * size);
    return m < size ? m : 2 * size - 1 - m;
}

Rgba FromRGB565(int v)
{
    return {Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5), 255};
}

Rgba FromRGB5A3(int v)
{
    if (v & 0x8000)
        return {Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5), 255};
    return {Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4), Expand((v >> 12) & 7, 3)};
}

} // namespace

class GXTexture : public GXFixture
{
protected:
    void SetUp() override
    {
        GXFixture::SetUp();
        UseTexturedVertices();
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    }

    void Load(const void* texels, int width, int height, uint32_t format, GXTexWrapMode wrap = GX_CLAMP,
              GXTexFilter filter = GX_NEAR, uint32_t tlut = GX_TLUT0)
    {
        if (format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2)
            GXInitTexObjCI(&m_object, texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                           static_cast<GXCITexFmt>(format), wrap, wrap, GX_FALSE, tlut);
        else
            GXInitTexObj(&m_object, texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                         static_cast<GXTexFmt>(format), wrap, wrap, GX_FALSE);
        GXInitTexObjLOD(&m_object, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&m_object, GX_TEXMAP0);
    }

    // Draws the texture 1:1 at (0, 0) as colour and at (16, 0) as its alpha, and checks every texel.
    void ExpectTexels(int width, int height, const std::function<Rgba(int, int)>& expected, const char* name)
    {
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        TexturedRect(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0, 1, 1);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
        TexturedRect(16, 0, 16.0f + width, static_cast<float>(height), 0, 0, 1, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Rgba want = expected(x, y);
                ASSERT_EQ(Pixel(x, y), Rgb(want.r, want.g, want.b)) << name << " texel " << x << "," << y;
                ASSERT_EQ(Pixel(16 + x, y), Rgb(want.a, want.a, want.a)) << name << " alpha " << x << "," << y;
            }
    }

    GXTexObj m_object;
};

TEST_F(GXTexture, EveryDirectFormatDecodesItsTexelPattern)
{
    struct Case
    {
        const char* name;
        uint32_t format;
        int tw, th, bits;
        std::function<uint32_t(int, int)> raw;
        std::function<Rgba(uint32_t)> decode;
    };
    const Case cases[] = {
        {"I4", GX_TF_I4, 8, 8, 4, [](int x, int y) { return uint32_t((x + 2 * y) & 15); },
         [](uint32_t v) { const int i = Expand(int(v), 4); return Rgba{i, i, i, i}; }},
        {"I8", GX_TF_I8, 8, 4, 8, [](int x, int y) { return uint32_t((x * 31 + y * 7) & 255); },
         [](uint32_t v) { const int i = int(v); return Rgba{i, i, i, i}; }},
        {"IA4", GX_TF_IA4, 8, 4, 8, [](int x, int y) { return uint32_t((15 - y) << 4 | (x * 2)); },
         [](uint32_t v) { const int i = Expand(int(v & 15), 4); return Rgba{i, i, i, Expand(int(v >> 4), 4)}; }},
        {"IA8", GX_TF_IA8, 4, 4, 16, [](int x, int y) { return uint32_t((255 - 10 * x) << 8 | (30 * y + x)); },
         [](uint32_t v) { const int i = int(v & 255); return Rgba{i, i, i, int(v >> 8)}; }},
        {"RGB565", GX_TF_RGB565, 4, 4, 16, [](int x, int y) { return uint32_t((x * 4) << 11 | (y * 8) << 5 | (x + y)); },
         [](uint32_t v) { return FromRGB565(int(v)); }},
        {"RGB5A3", GX_TF_RGB5A3, 4, 4, 16,
         [](int x, int y) {
             return x % 2 ? uint32_t(0x8000 | (x * 3) << 10 | (y * 4) << 5 | 17)
                          : uint32_t((y % 8) << 12 | x << 8 | (15 - y) << 4 | 9);
         },
         [](uint32_t v) { return FromRGB5A3(int(v)); }},
        {"Z8", GX_TF_Z8, 8, 4, 8, [](int x, int y) { return uint32_t(255 - x * 20 - y * 3); },
         [](uint32_t v) { const int i = int(v); return Rgba{i, i, i, i}; }},
        {"Z16 read as intensity and alpha", GX_TF_Z16, 4, 4, 16, [](int x, int y) { return uint32_t((x * 20 + 5) << 8 | (y * 25)); },
         // Stored low byte first: the high byte (second) is the intensity.
         [](uint32_t v) { const int high = int(v & 255); return Rgba{high, high, high, int(v >> 8)}; }},
    };
    for (const Case& test : cases)
    {
        std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, test.format, GX_FALSE, 0), 0);
        ASSERT_EQ(texels.size(), 8u * 8u * test.bits / 8u) << test.name;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                Place(texels, 8, test.tw, test.th, test.bits, x, y, test.raw(x, y));
        Load(texels.data(), 8, 8, test.format);
        ExpectTexels(8, 8, [&](int x, int y) { return test.decode(test.raw(x, y)); }, test.name);
    }
}

TEST_F(GXTexture, RGBA8KeepsAlphaRedThenGreenBlueHalves)
{
    std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0), 0);
    ASSERT_EQ(texels.size(), 256u);
    auto colour = [](int x, int y) { return Rgba{x * 30, y * 30, x * y, 100 + x}; };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            PlaceRgba8(texels.data(), 8, x, y, colour(x, y));
    Load(texels.data(), 8, 8, GX_TF_RGBA8);
    ExpectTexels(8, 8, colour, "RGBA8");
}

TEST_F(GXTexture, PalettedFormatsLookUpEachPaletteFormat)
{
    struct Case
    {
        const char* name;
        uint32_t format;
        int tw, th, bits;
        GXTlutFmt paletteFormat;
        uint32_t slot;
        int entries;
        std::function<uint32_t(int, int)> index;
    };
    const Case cases[] = {
        {"C4 / RGB565", GX_TF_C4, 8, 8, 4, GX_TL_RGB565, GX_TLUT1, 16, [](int x, int y) { return uint32_t((x + y) & 15); }},
        {"C8 / IA8", GX_TF_C8, 8, 4, 8, GX_TL_IA8, GX_TLUT2, 256, [](int x, int y) { return uint32_t(x * 8 + y); }},
        {"C14X2 / RGB5A3", GX_TF_C14X2, 4, 4, 16, GX_TL_RGB5A3, GX_BIGTLUT0, 1064,
         [](int x, int y) { return uint32_t(1000 + x * 8 + y); }},
    };
    for (const Case& test : cases)
    {
        std::vector<uint8_t> palette(test.entries * 2);
        auto entry = [](int i) { return static_cast<uint16_t>(i * 2654435761u >> 16); };
        for (int i = 0; i < test.entries; ++i)
        {
            palette[2 * i] = static_cast<uint8_t>(entry(i) >> 8);
            palette[2 * i + 1] = static_cast<uint8_t>(entry(i));
        }
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, palette.data(), test.paletteFormat, static_cast<uint16_t>(test.entries));
        GXLoadTlut(&tlut, test.slot);
        std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, test.format, GX_FALSE, 0), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                Place(texels, 8, test.tw, test.th, test.bits, x, y, test.index(x, y));
        Load(texels.data(), 8, 8, test.format, GX_CLAMP, GX_NEAR, test.slot);
        ExpectTexels(
            8, 8,
            [&](int x, int y) {
                const int v = entry(static_cast<int>(test.index(x, y)));
                switch (test.paletteFormat)
                {
                case GX_TL_IA8: return Rgba{v & 255, v & 255, v & 255, v >> 8};
                case GX_TL_RGB565: return FromRGB565(v);
                default: return FromRGB5A3(v);
                }
            },
            test.name);
    }
}

TEST_F(GXTexture, CMPRBlocksDecodeBothColourModes)
{
    // Four 4x4 blocks in one 8x8 tile: top-left, top-right, bottom-left, bottom-right.
    const uint16_t colours[4][2] = {{0xF800, 0x001F}, {0x07E0, 0xFFFF}, {0x001F, 0xF800}, {0x0000, 0x0000}};
    std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, GX_TF_CMPR, GX_FALSE, 0), 0);
    ASSERT_EQ(texels.size(), 32u);
    auto indexOf = [](int x, int y) { return (x + y) & 3; };
    for (int block = 0; block < 4; ++block)
    {
        uint8_t* at = texels.data() + block * 8;
        at[0] = static_cast<uint8_t>(colours[block][0] >> 8), at[1] = static_cast<uint8_t>(colours[block][0]);
        at[2] = static_cast<uint8_t>(colours[block][1] >> 8), at[3] = static_cast<uint8_t>(colours[block][1]);
        for (int row = 0; row < 4; ++row)
        {
            uint8_t bits = 0;
            for (int column = 0; column < 4; ++column)
                bits = static_cast<uint8_t>(bits << 2 | indexOf(column, row));
            at[4 + row] = bits;
        }
    }
    Load(texels.data(), 8, 8, GX_TF_CMPR);
    ExpectTexels(
        8, 8,
        [&](int x, int y) {
            const int block = (y / 4) * 2 + x / 4;
            const int c0 = colours[block][0], c1 = colours[block][1];
            const Rgba a = FromRGB565(c0), b = FromRGB565(c1);
            switch (indexOf(x % 4, y % 4))
            {
            case 0: return a;
            case 1: return b;
            case 2:
                return c0 > c1 ? Rgba{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3, 255}
                               : Rgba{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255};
            default:
                return c0 > c1 ? Rgba{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3, 255}
                               : Rgba{0, 0, 0, 0};
            }
        },
        "CMPR");
}

TEST_F(GXTexture, WrapModesRepeatMirrorOrClampOutsideTheTexture)
{
    // A 4 x 1 I8 texture 0, 60, 120, 180 (8x4 tiles: one tile) drawn over s in [-1, 2) on 24 pixels.
    std::vector<uint8_t> texels(32, 0);
    for (int x = 0; x < 4; ++x)
        texels[x] = static_cast<uint8_t>(60 * x);
    for (GXTexWrapMode mode : {GX_CLAMP, GX_REPEAT, GX_MIRROR})
    {
        Load(texels.data(), 4, 1, GX_TF_I8, mode);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        TexturedRect(0, 0, 24, 1, -1.0f, 0.0f, 2.0f, 1.0f);
        for (int px = 0; px < 24; ++px)
        {
            const int u = static_cast<int>(std::floor(((px + 0.5) / 24.0 * 3.0 - 1.0) * 4.0));
            int texel;
            if (mode == GX_CLAMP)
                texel = std::clamp(u, 0, 3);
            else if (mode == GX_REPEAT)
                texel = ((u % 4) + 4) % 4;
            else
            {
                const int m = ((u % 8) + 8) % 8;
                texel = m < 4 ? m : 7 - m;
            }
            EXPECT_EQ(Pixel(px, 0), Rgb(60 * texel, 60 * texel, 60 * texel)) << "mode " << mode << " pixel " << px;
        }
    }
}

TEST_F(GXTexture, LinearFilterWeighsTheFourNearestTexels)
{
    // 2 x 1 I8: 0 and 255; LINEAR samples around (u - 0.5) in 1/256 texel, clamped at the edges.
    std::vector<uint8_t> texels(32, 0);
    texels[1] = 255;
    Load(texels.data(), 2, 1, GX_TF_I8, GX_CLAMP, GX_LINEAR);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    TexturedRect(0, 0, 16, 1, 0, 0, 1, 1);
    for (int px = 0; px < 16; ++px)
    {
        const double u = (px + 0.5) / 16.0 * 2.0 * 256.0 - 128.0;
        const int fixed = static_cast<int>(std::floor(u));
        const int x0 = std::clamp(fixed >> 8, 0, 1), x1 = std::clamp((fixed >> 8) + 1, 0, 1);
        const int f = fixed & 255;
        const int top = (x0 ? 255 : 0) * (256 - f) + (x1 ? 255 : 0) * f;
        const int expected = (top * 256 + 32768) >> 16;
        const int got = static_cast<int>(Pixel(px, 0) & 255);
        EXPECT_NEAR(got, expected, 1) << px;
    }
    EXPECT_EQ(Pixel(0, 0) & 255, 0u) << "clamped left of the first texel centre";
    EXPECT_EQ(Pixel(15, 0) & 255, 255u);
}

TEST_F(GXTexture, LinearFilterIsExactInEveryComponentAndWrapMode)
{
    // RGBA8 of scrambled bytes drawn over 256 x 64 pixels for s and t in [-0.5, 1.5): every coordinate is a
    // short binary fraction, so each pixel's point is known exactly and its four texels and weights with it.
    struct Case
    {
        int width, height;
        GXTexWrapMode wrap;
    };
    const Case cases[] = {{16, 8, GX_CLAMP}, {16, 8, GX_REPEAT}, {16, 8, GX_MIRROR},
                          {12, 6, GX_CLAMP}, {12, 6, GX_REPEAT}, {12, 6, GX_MIRROR}};
    constexpr int PIXELS_X = 256, PIXELS_Y = 64;
    for (const Case& test : cases)
    {
        std::vector<uint8_t> texels(GXGetTexBufferSize(static_cast<uint16_t>(test.width),
                                                       static_cast<uint16_t>(test.height), GX_TF_RGBA8, GX_FALSE, 0));
        for (int y = 0; y < test.height; ++y)
            for (int x = 0; x < test.width; ++x)
                PlaceRgba8(texels.data(), test.width, x, y,
                           {Scrambled(x, y, 0), Scrambled(x, y, 1), Scrambled(x, y, 2), Scrambled(x, y, 3)});
        Load(texels.data(), test.width, test.height, GX_TF_RGBA8, test.wrap, GX_LINEAR);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        TexturedRect(0, 0, PIXELS_X, PIXELS_Y, -0.5f, -0.5f, 1.5f, 1.5f);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
        TexturedRect(0, PIXELS_Y, PIXELS_X, 2 * PIXELS_Y, -0.5f, -0.5f, 1.5f, 1.5f);
        for (int py = 0; py < PIXELS_Y; ++py)
            for (int px = 0; px < PIXELS_X; ++px)
            {
                const double s = -0.5 + (px + 0.5) * 2.0 / PIXELS_X, t = -0.5 + (py + 0.5) * 2.0 / PIXELS_Y;
                const int u = static_cast<int>(std::floor(s * test.width * 256.0)) - 128;
                const int v = static_cast<int>(std::floor(t * test.height * 256.0)) - 128;
                const int fu = u & 255, fv = v & 255;
                const int x0 = WrapTexel(u >> 8, test.width, test.wrap), x1 = WrapTexel((u >> 8) + 1, test.width, test.wrap);
                const int y0 = WrapTexel(v >> 8, test.height, test.wrap), y1 = WrapTexel((v >> 8) + 1, test.height, test.wrap);
                int want[4];
                for (int c = 0; c < 4; ++c)
                {
                    const int top = Scrambled(x0, y0, c) * (256 - fu) + Scrambled(x1, y0, c) * fu;
                    const int bottom = Scrambled(x0, y1, c) * (256 - fu) + Scrambled(x1, y1, c) * fu;
                    want[c] = (top * (256 - fv) + bottom * fv + 32768) >> 16;
                }
                ASSERT_EQ(Pixel(px, py), Rgb(want[0], want[1], want[2]))
                    << test.width << "x" << test.height << " wrap " << test.wrap << " pixel " << px << "," << py;
                ASSERT_EQ(Pixel(px, PIXELS_Y + py), Rgb(want[3], want[3], want[3]))
                    << test.width << "x" << test.height << " wrap " << test.wrap << " alpha " << px << "," << py;
            }
    }
}

TEST_F(GXTexture, RGBA8AndZ24X8OfTheSameBytesSampleAlike)
{
    // Z24X8 texels are the RGBA8 bytes read through the general fetch, RGBA8 through the one inlined in the
    // sampler: every filter, wrap and size, drawn minified, magnified and rotated, gives the same pixels.
    struct Case
    {
        int width, height;
        GXTexWrapMode wrap;
        GXTexFilter minFilter, magFilter;
        bool mipmap;
    };
    const Case cases[] = {
        {16, 16, GX_CLAMP, GX_LINEAR, GX_LINEAR, false},
        {20, 12, GX_REPEAT, GX_LINEAR, GX_LINEAR, false},
        {12, 20, GX_MIRROR, GX_LINEAR, GX_LINEAR, false},
        {200, 150, GX_CLAMP, GX_NEAR, GX_NEAR, false},
        {16, 16, GX_REPEAT, GX_LIN_MIP_LIN, GX_LINEAR, true},
        {32, 16, GX_MIRROR, GX_NEAR_MIP_LIN, GX_NEAR, true},
        {16, 32, GX_CLAMP, GX_LIN_MIP_NEAR, GX_NEAR, true},
    };
    for (const Case& test : cases)
    {
        const uint16_t width = static_cast<uint16_t>(test.width), height = static_cast<uint16_t>(test.height);
        std::vector<uint8_t> texels(GXGetTexBufferSize(width, height, GX_TF_RGBA8, test.mipmap, 10));
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(Scrambled(static_cast<int>(i % 61), static_cast<int>(i / 61), 0));
        std::vector<uint32_t> frames[2];
        const GXTexFmt formats[2] = {GX_TF_RGBA8, GX_TF_Z24X8};
        for (int f = 0; f < 2; ++f)
        {
            ClearEfb({0, 0, 0, 0});
            GXInitTexObj(&m_object, texels.data(), width, height, formats[f], test.wrap, test.wrap,
                         test.mipmap ? GX_TRUE : GX_FALSE);
            GXInitTexObjLOD(&m_object, test.minFilter, test.magFilter, 0, 10, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&m_object, GX_TEXMAP0);
            GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
            TexturedRect(0, 0, 96, 80, -0.3f, -0.7f, 1.9f, 1.3f);      // magnified
            TexturedRect(100, 0, 124, 20, -1.1f, 0.2f, 2.7f, 3.1f);    // minified
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);                           // rotated, uneven scales
            const float xs[4] = {140, 230, 210, 130}, ys[4] = {10, 30, 110, 90};
            const float ss[4] = {0.1f, 1.7f, 1.3f, -0.4f}, ts[4] = {-0.2f, 0.3f, 2.2f, 1.1f};
            for (int i = 0; i < 4; ++i)
            {
                GXPosition3f32(xs[i], ys[i], -0.5f);
                GXColor1u32(0xFFFFFFFF);
                GXTexCoord2f32(ss[i], ts[i]);
            }
            GXEnd();
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
            TexturedRect(0, 120, 96, 200, -0.3f, -0.7f, 1.9f, 1.3f);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 240; ++x)
                    frames[f].push_back(Pixel(x, y));
        }
        EXPECT_EQ(frames[0], frames[1]) << test.width << "x" << test.height << " wrap " << test.wrap << " filters "
                                        << test.minFilter << "/" << test.magFilter;
        EXPECT_NE(frames[0][40 * 240 + 40], 0u) << "the texture is drawn";
    }
}

TEST_F(GXTexture, MipmapLevelFollowsTheTexelStepPerPixel)
{
    // 8x8, 4x4 and 2x2 RGBA8 levels of red, green and blue, one after another.
    std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_TRUE, 4), 0);
    ASSERT_EQ(texels.size(), 256u + 64u + 64u + 64u);
    const Rgba levels[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    size_t offset = 0;
    for (int level = 0, size = 8; level < 4; ++level, size /= 2)
    {
        const Rgba c = levels[level < 3 ? level : 2];
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t* tile = texels.data() + offset + ((y / 4) * ((size + 3) / 4) + x / 4) * 64;
                const int at = ((y % 4) * 4 + x % 4) * 2;
                tile[at] = 255, tile[at + 1] = static_cast<uint8_t>(c.r);
                tile[32 + at] = static_cast<uint8_t>(c.g), tile[33 + at] = static_cast<uint8_t>(c.b);
            }
        offset += static_cast<size_t>(((size + 3) / 4) * ((size + 3) / 4) * 64);
    }
    GXInitTexObj(&m_object, texels.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_TRUE);
    GXInitTexObjLOD(&m_object, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 3, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&m_object, GX_TEXMAP0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    TexturedRect(0, 0, 8, 8, 0, 0, 1, 1);   // one texel a pixel: level 0
    TexturedRect(10, 0, 14, 4, 0, 0, 1, 1); // two: level 1
    TexturedRect(20, 0, 22, 2, 0, 0, 1, 1); // four: level 2
    EXPECT_EQ(Pixel(3, 3), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(11, 1), Rgb(0, 255, 0));
    EXPECT_EQ(Pixel(20, 0), Rgb(0, 0, 255));
}

TEST_F(GXTexture, TextureMatrixAndPointOffsetsMoveTheCoordinates)
{
    std::vector<uint8_t> texels(32, 0);
    for (int x = 0; x < 4; ++x)
        texels[x] = static_cast<uint8_t>(60 * x);
    Load(texels.data(), 4, 1, GX_TF_I8);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    // s' = s / 2 + 0.5: the left half of the quad reads texels 2 and 3.
    Mtx matrix = {{0.5f, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(matrix, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    TexturedRect(0, 0, 8, 1, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), Rgb(120, 120, 120));
    EXPECT_EQ(Pixel(7, 0), Rgb(180, 180, 180));

    // A point of 4 pixels with offsets of one: s runs from 0 to 1 across it.
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXEnableTexOffsets(GX_TEXCOORD0, GX_FALSE, GX_TRUE);
    GXSetPointSize(24, GX_TO_ONE);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(12.0f, 12.0f, -0.5f);
    GXColor1u32(0xFFFFFFFF);
    GXTexCoord2f32(0.0f, 0.0f);
    GXEnd();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(10 + x, 10), Rgb(60 * x, 60 * x, 60 * x)) << x;
}

TEST_F(GXTexture, UnreadableTexturesAreLoggedAndDrawBlack)
{
    GXInitTexObj(&m_object, nullptr, 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&m_object, GX_TEXMAP0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    TexturedRect(0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_FALSE(Messages().empty());
}

// The lane samplers (a run of texels, a group of eight, a span) against the one-texel sample over every
// format, every wrap along s and t, the nearest (fetched and decoded) and the linear filter, on random
// texels and palettes (one shorter than its indices, one absent), sizes not powers of two (7 and 15 among
// them, whose quotients in floats round), one texel, and a row longer than 32 KiB, at random coordinates and
// at texel edges and extremes.
TEST(GXTexelLanes, EveryFormatWrapAndFilterGivesTheOneTexelSample)
{
    std::mt19937 random(48);
    auto bytes = [&](size_t count)
    {
        std::vector<uint8_t> out(count);
        for (uint8_t& byte : out)
            byte = static_cast<uint8_t>(random());
        return out;
    };
    std::vector<float> coordinates = {0.0f,
                                      -0.0f,
                                      0.5f,
                                      1.0f,
                                      0.99999994f,
                                      -1.0f,
                                      -1.5f,
                                      2.75f,
                                      -7.3f,
                                      1e9f,
                                      -1e9f,
                                      std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      1.0f / 3,
                                      -1.0f / 24,
                                      123.456f};
    // Near the texture, and far from it on whole periods (where a quotient in floats may round).
    std::uniform_real_distribution<float> nearby(-2.5f, 2.5f);
    std::uniform_int_distribution<int> far(-150000, 150000);
    while (coordinates.size() < 160)
        coordinates.push_back(nearby(random));
    while (coordinates.size() < 240)
        coordinates.push_back(static_cast<float>(far(random)) / (coordinates.size() % 2 ? 1 : 2));
    const uint32_t formats[] = {GX_TF_I4,     GX_TF_I8,    GX_TF_IA4, GX_TF_IA8,  GX_TF_RGB565,
                                GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_C4,  GX_TF_C8,   GX_TF_C14X2,
                                GX_TF_CMPR,   GX_TF_Z8,    GX_TF_Z16, GX_TF_Z24X8};
    const int sizes[][2] = {{24, 20}, {32, 16}, {7, 15}, {5, 3}, {1, 1}, {2100, 4}};
    const GXTexWrapMode wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    for (uint32_t format : formats)
        for (const auto& size : sizes)
        {
            const uint16_t width = static_cast<uint16_t>(size[0]), height = static_cast<uint16_t>(size[1]);
            const std::vector<uint8_t> texels = bytes(GXGetTexBufferSize(width, height, format, GX_FALSE, 0));
            const bool indexed = format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2;
            for (int palette = 0; palette < (indexed ? 3 : 1); ++palette)
                for (GXTexWrapMode wrapS : wraps)
                    for (GXTexWrapMode wrapT : wraps)
                        // nearest fetched, decoded; linear read in place, from a decoded copy
                        for (int variant = 0; variant < 4; ++variant)
                        {
                            gx::TextureMap map;
                            map.m_loaded = true;
                            GXInitTexObj(&map.m_object, texels.data(), width, height,
                                         static_cast<GXTexFmt>(format), wrapS, wrapT, GX_FALSE);
                            const GXTexFilter filter = variant >= 2 ? GX_LINEAR : GX_NEAR;
                            GXInitTexObjLOD(&map.m_object, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE,
                                            GX_ANISO_1);
                            if ((variant == 1 && width * height <= 128 * 128) ||
                                (variant == 3 && width * height <= 32 * 32))
                                map.m_texels = std::make_shared<gx::DecodedTexels>();
                            if (indexed && palette < 2)
                            {
                                // Entries past a short palette read 0.
                                auto entries = std::make_shared<gx::Palette>();
                                entries->m_format = static_cast<uint8_t>(random() % 3);
                                const std::vector<uint8_t> values = bytes(palette == 0 ? 2 * 16384 : 2 * 100);
                                for (size_t i = 0; i + 1 < values.size(); i += 2)
                                    entries->m_entries.push_back(
                                        static_cast<uint16_t>(values[i] << 8 | values[i + 1]));
                                gx::DecodePalette(entries.get());
                                map.m_palette = entries;
                            }
                            gx::TextureView view;
                            ASSERT_TRUE(gx::PrepareTexture(map, &view));
                            if (variant == 3 && view.m_decoded)
                                view.m_decoded->Level();
                            std::vector<float> ss(coordinates), ts(coordinates);
                            std::shuffle(ts.begin(), ts.end(), random);
                            const int n = 13; // a group of eight, one of four and a scalar tail
                            const float zero[gx::SPAN] = {};
                            for (size_t start = 0; start + n <= ss.size(); start += n)
                            {
                                uint32_t run[n], group[8];
                                int span[4][gx::SPAN];
                                gx::SampleTexels(view, ss.data() + start, ts.data() + start, n, run);
                                gx::SampleTexels8(view, ts.data() + start, ss.data() + start, group);
                                gx::SampleSpan(view, ss.data() + start, ts.data() + start, zero, zero, n,
                                               span);
                                for (int i = 0; i < n; ++i)
                                {
                                    const float s = ss[start + i], t = ts[start + i];
                                    const uint32_t one = gx::SampleTexture(view, s, t, 0.0f);
                                    const uint32_t fromSpan = static_cast<uint32_t>(
                                        span[0][i] | span[1][i] << 8 | span[2][i] << 16 | span[3][i] << 24);
                                    ASSERT_EQ(run[i], one)
                                        << "format " << format << " " << width << "x" << height << " wraps "
                                        << wrapS << "," << wrapT << " variant " << variant << " palette "
                                        << palette << " at " << s << ", " << t;
                                    ASSERT_EQ(fromSpan, one)
                                        << "span, format " << format << " variant " << variant;
                                    if (i < 8)
                                    {
                                        ASSERT_EQ(group[i], gx::SampleTexture(view, t, s, 0.0f))
                                            << "group, format " << format << " " << width << "x" << height
                                            << " wraps " << wrapS << "," << wrapT << " variant " << variant;
                                    }
                                }
                            }
                        }
        }
}

#if defined(__AVX2__)
namespace
{
// The lanes' reader of a view against the one-texel sample on groups whose points read one pair of texel
// rows, at `step` texels a pixel from each column of the level and past its edges, at texel rows inside it and
// past them; and its nearest texels through (x, y) pairs against the format's fetch.
template <class L>
void ExpectReaderAlongTexelRows(const gx::TextureView& view, float step, const uint32_t* decoded,
                                const std::string& what)
{
    constexpr int GROUP = L::COUNT, HALF = L::COUNT / 2;
    gx::TiledTexelReader<L> reader;
    ASSERT_TRUE(reader.Prepare(view)) << what;
    reader.ReadDecoded(decoded);
    const int width = view.m_widths[0], height = view.m_heights[0];
    // Points off the texel centres, and on them (at one texel a pixel along a centre row: fractions of 0).
    for (float offset : {0.3f, 0.5f})
        for (int column = -3; column < width + 3; ++column)
            for (float row : {-1.2f, 0.5f, 2.3f, static_cast<float>(height) - 0.7f})
            {
                float s[GROUP];
                for (int i = 0; i < GROUP; ++i)
                    s[i] = (static_cast<float>(column) + offset + step * static_cast<float>(i)) /
                           static_cast<float>(width);
                // The second half on the same texel rows, and a row further down (its rows read anew); and
                // the first half alone, whose rows' second half is a copy of its first.
                for (float down : {0.0f, 1.0f})
                    for (int halves : {1, 2})
                    {
                        const float t[2] = {row / static_cast<float>(height),
                                            (row + down) / static_cast<float>(height)};
                        typename L::Int rows[4], texels[2];
                        reader.Linear(L::LoadF(s), L::LoadF(s + HALF), L::SetF(t[0]), L::SetF(t[1]), halves,
                                      rows);
                        gx::TexelsOfRows<L>(rows, texels);
                        uint32_t out[GROUP];
                        for (int half = 0; half < 2; ++half)
                            L::Store(out + HALF * half, texels[half]);
                        for (int i = 0; i < GROUP; ++i)
                        {
                            const int sampled = halves == 2 ? i : i % HALF;
                            ASSERT_EQ(out[i], gx::SampleTexture(view, s[sampled], t[sampled / HALF], 0.0f))
                                << what << " lanes " << GROUP << " step " << step << " column " << column
                                << " row " << row << " down " << down << " halves " << halves << " lane "
                                << i;
                        }
                    }
            }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += GROUP)
        {
            int32_t values[GROUP];
            for (int i = 0; i < GROUP; ++i)
                values[i] = (x + i) % width | ((y + i / HALF) % height) << 16;
            const typename L::Int pairs[2] = {L::Load(values), L::Load(values + HALF)};
            gx::TexelPairs<L> found[2];
            reader.NearestPairs(pairs, found);
            uint32_t out[GROUP];
            for (int half = 0; half < 2; ++half)
                L::Store(out + HALF * half, L::Or(found[half].m_rb, L::ShiftLeft32(found[half].m_ga, 8)));
            for (int i = 0; i < GROUP; ++i)
            {
                const uint32_t px = static_cast<uint32_t>(values[i] & 0xFFFF), py = static_cast<uint32_t>(values[i] >> 16);
                ASSERT_EQ(out[i], view.m_fetch(view.m_levels[0], static_cast<uint32_t>(width), px, py, view.m_palette))
                    << what << " lanes " << GROUP << " nearest at " << px << ", " << py;
            }
        }
}

// A loaded level of the texels read LINEAR at every size, wrapped alike on both axes, with a place for the
// decoded copy that a small level gets as it is prepared.
gx::TextureMap LinearMap(const std::vector<uint8_t>& texels, uint16_t width, uint16_t height, uint32_t format,
                         GXTexWrapMode wrap)
{
    gx::TextureMap map;
    map.m_loaded = true;
    map.m_texels = std::make_shared<gx::DecodedTexels>();
    GXInitTexObj(&map.m_object, texels.data(), width, height, static_cast<GXTexFmt>(format), wrap, wrap,
                 GX_FALSE);
    GXInitTexObjLOD(&map.m_object, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return map;
}
} // namespace

// Both lane sets' readers (built with AVX2 as the GX is) on rows of points that read one pair of texel rows
// (read as whole tile rows where their wrapped columns lie within sixteen texels): steps of a texel, less and
// more, every format with a lane reader, sizes of a few tiles and of one, every wrap, the halves on the same
// texel rows and on different ones; a small level's texels also read from its decoded copy.
TEST(GXTexelLanes, ReadersAlongTexelRowsGiveTheOneTexelSample)
{
    std::mt19937 random(11);
    auto bytes = [&](size_t count)
    {
        std::vector<uint8_t> out(count);
        for (uint8_t& byte : out)
            byte = static_cast<uint8_t>(random());
        return out;
    };
    const uint32_t formats[] = {GX_TF_I4,     GX_TF_I8,    GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565,
                                GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_C4,  GX_TF_C8,  GX_TF_C14X2};
    const int sizes[][2] = {{40, 12}, {7, 15}, {130, 9}, {16, 4}, {12, 5}};
    const GXTexWrapMode wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    for (uint32_t format : formats)
        for (const auto& size : sizes)
            for (GXTexWrapMode wrap : wraps)
            {
                const uint16_t width = static_cast<uint16_t>(size[0]), height = static_cast<uint16_t>(size[1]);
                const std::vector<uint8_t> texels = bytes(GXGetTexBufferSize(width, height, format, GX_FALSE, 0));
                gx::TextureMap map = LinearMap(texels, width, height, format, wrap);
                if (format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2)
                {
                    auto entries = std::make_shared<gx::Palette>();
                    entries->m_format = static_cast<uint8_t>(random() % 3);
                    const std::vector<uint8_t> values = bytes(2 * 16384);
                    for (size_t i = 0; i + 1 < values.size(); i += 2)
                        entries->m_entries.push_back(static_cast<uint16_t>(values[i] << 8 | values[i + 1]));
                    gx::DecodePalette(entries.get());
                    map.m_palette = entries;
                }
                gx::TextureView view;
                ASSERT_TRUE(gx::PrepareTexture(map, &view));
                const std::string what = "format " + std::to_string(format) + " " + std::to_string(width) + "x" +
                                         std::to_string(height) + " wrap " + std::to_string(wrap);
                // Read in place, and from the decoded copy of a small level.
                const uint32_t* decoded = view.m_decoded ? view.m_decoded->Level() : nullptr;
                ASSERT_EQ(decoded != nullptr, width * height <= 32 * 32) << what;
                for (const uint32_t* copy : {static_cast<const uint32_t*>(nullptr), decoded})
                    for (float step : {1.0f, 0.75f, 0.4f, 0.13f, 1.3f})
                    {
                        ExpectReaderAlongTexelRows<gx::Lanes8>(view, step, copy, what);
                        ExpectReaderAlongTexelRows<gx::Lanes16>(view, step, copy, what);
                    }
            }
}

// The sixteen-lane reader of the 16-bit formats along texel rows against their texels decoded here: a
// 256 x 256 level holding every value once (texel (x, y) is y * 256 + x), sampled at each texel's centre
// (the texel itself) and half a texel to its right (the rounded mean of it and the next, repeated past the
// last column), so that every value passes through the decoding of loaded rows and of gathered texels.
TEST(GXTexelLanes, ReaderDecodesEverySixteenBitValue)
{
    constexpr int SIZE = 256, GROUP = gx::Lanes16::COUNT, HALF = GROUP / 2;
    auto ia8 = [](int v) { return Rgba{v & 255, v & 255, v & 255, v >> 8}; }; // A, then I
    const std::pair<uint32_t, std::function<Rgba(int)>> formats[] = {
        {GX_TF_IA8, ia8}, {GX_TF_RGB565, FromRGB565}, {GX_TF_RGB5A3, FromRGB5A3}};
    for (const auto& [format, decode] : formats)
    {
        std::vector<uint8_t> texels(GXGetTexBufferSize(SIZE, SIZE, format, GX_FALSE, 0));
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                Place(texels, SIZE, 4, 4, 16, x, y, static_cast<uint32_t>(y * SIZE + x));
        const gx::TextureMap map = LinearMap(texels, SIZE, SIZE, format, GX_REPEAT);
        gx::TextureView view;
        ASSERT_TRUE(gx::PrepareTexture(map, &view));
        gx::TiledTexelReader<gx::Lanes16> reader;
        ASSERT_TRUE(reader.Prepare(view));
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; x += GROUP)
                for (int across : {0, 1})
                {
                    float s[GROUP];
                    for (int i = 0; i < GROUP; ++i)
                        s[i] = (static_cast<float>(x + i) + 0.5f + 0.5f * static_cast<float>(across)) / SIZE;
                    const auto t = gx::Lanes16::SetF((static_cast<float>(y) + 0.5f) / SIZE);
                    gx::Lanes16::Int rows[4], texels[2];
                    reader.Linear(gx::Lanes16::LoadF(s), gx::Lanes16::LoadF(s + HALF), t, t, 2, rows);
                    gx::TexelsOfRows<gx::Lanes16>(rows, texels);
                    uint32_t out[GROUP];
                    for (int half = 0; half < 2; ++half)
                        gx::Lanes16::Store(out + HALF * half, texels[half]);
                    for (int i = 0; i < GROUP; ++i)
                    {
                        const Rgba c0 = decode(y * SIZE + x + i), c1 = decode(y * SIZE + (x + i + 1) % SIZE);
                        auto mix = [&](int a, int b) { return across ? (a + b + 1) >> 1 : a; };
                        const uint32_t expected =
                            static_cast<uint32_t>(mix(c0.r, c1.r) | mix(c0.g, c1.g) << 8 |
                                                  mix(c0.b, c1.b) << 16 | mix(c0.a, c1.a) << 24);
                        ASSERT_EQ(out[i], expected)
                            << "format " << format << " texel " << x + i << ", " << y << " across " << across;
                    }
                }
    }
}

namespace
{
// A level whose tiles are, by where they lie: in the top left quarter one value (A), beside it another (B),
// below them a mix of A's, of random ones, of A's with one byte changed and, for the 4-bit formats, of a byte
// repeated whose halves differ. The tile's bytes as gx::GetTileShape gives them; a uniform tile's bytes
// repeat its texel's (RGBA8: an A, R pair over its first half, a G, B pair over its second).
std::vector<uint8_t> PatchworkLevel(uint32_t format, int width, int height, std::mt19937& random)
{
    gx::TileShape shape{};
    EXPECT_TRUE(gx::GetTileShape(format, &shape));
    std::vector<uint8_t> level(
        GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format, GX_FALSE, 0));
    const int tilesPerRow = (width + shape.m_width - 1) / shape.m_width;
    const int tileRows = (height + shape.m_height - 1) / shape.m_height;
    const int bits = format == GX_TF_RGBA8 ? 32 : 8 * shape.m_bytes / (shape.m_width * shape.m_height);
    auto uniform = [&](uint8_t* tile, uint32_t value)
    {
        for (int i = 0; i < shape.m_bytes; ++i)
            if (bits == 32) // A, R in the first half, G, B in the second
                tile[i] = static_cast<uint8_t>(value >> (i < 32 ? 8 * (i % 2) : 16 + 8 * (i % 2)));
            else if (bits == 16)
                tile[i] = static_cast<uint8_t>(value >> 8 * (i % 2));
            else if (bits == 8)
                tile[i] = static_cast<uint8_t>(value);
            else
                tile[i] = static_cast<uint8_t>((value & 15) * 17);
    };
    const uint32_t a = static_cast<uint32_t>(random()), b = a ^ 0x5A5A5A5Au;
    for (int ty = 0; ty < tileRows; ++ty)
        for (int tx = 0; tx < tilesPerRow; ++tx)
        {
            uint8_t* tile = level.data() + (static_cast<size_t>(ty) * tilesPerRow + tx) * shape.m_bytes;
            if (2 * ty < tileRows)
            {
                uniform(tile, 2 * tx < tilesPerRow ? a : b);
                continue;
            }
            switch (random() % 4)
            {
            case 0:
                uniform(tile, a);
                break;
            case 1:
                uniform(tile, a);
                tile[random() % shape.m_bytes] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 2:
                if (bits == 4)
                {
                    std::fill(tile, tile + shape.m_bytes, static_cast<uint8_t>(0x12));
                    break;
                }
                [[fallthrough]];
            default:
                for (int i = 0; i < shape.m_bytes; ++i)
                    tile[i] = static_cast<uint8_t>(random());
            }
        }
    return level;
}

// The reader of a patchwork level with its uniform tiles against the one-texel sample: boxes of first texels
// (the first column and row a LINEAR sample reads), where the reader finds one value, give it at points of
// every first texel inside; a box inside the quarter of A gives A's.
template <class L>
void ExpectUniformTiles(const gx::TextureView& view, const gx::UniformTiles& tiles, std::mt19937& random,
                        const std::string& what)
{
    constexpr int HALF = L::COUNT / 2;
    gx::TiledTexelReader<L> reader;
    ASSERT_TRUE(reader.Prepare(view)) << what;
    reader.ReadUniform(&tiles);
    const int width = view.m_widths[0], height = view.m_heights[0];
    const uint32_t a = view.m_fetch(view.m_levels[0], static_cast<uint32_t>(width), 0, 0, view.m_palette);
    std::uniform_int_distribution<int> column(-6, width + 4), row(-6, height + 4), size(0, 7);
    std::uniform_int_distribution<int> quarter(0, std::min(width, height) / 4 - 9);
    for (int box = 0; box < 3000; ++box)
    {
        const bool inside = box % 3 == 0;
        int x[2] = {column(random), 0}, y[2] = {row(random), 0};
        if (inside)
            x[0] = quarter(random), y[0] = quarter(random);
        x[1] = x[0] + size(random), y[1] = y[0] + size(random);
        // The bounds spread over the lanes, the least and the greatest among others between them.
        int32_t lows[2][HALF], highs[2][HALF];
        for (int i = 0; i < HALF; ++i)
        {
            lows[0][i] = i == HALF - 1 ? x[0] : x[1], highs[0][i] = i == 1 ? x[1] : x[0];
            lows[1][i] = i == 1 ? y[0] : y[1], highs[1][i] = i == 0 ? y[1] : y[0];
        }
        gx::TexelPairs<L> pairs;
        const bool found =
            reader.Uniform(L::Load(lows[0]), L::Load(highs[0]), L::Load(lows[1]), L::Load(highs[1]), &pairs);
        ASSERT_TRUE(found || !inside) << what << " box at " << x[0] << ", " << y[0];
        if (!found)
            continue;
        uint32_t value[HALF];
        L::Store(value, L::Or(pairs.m_rb, L::ShiftLeft32(pairs.m_ga, 8)));
        if (inside)
        {
            ASSERT_EQ(value[0], a) << what;
        }
        for (int py = y[0]; py <= y[1]; ++py)
            for (int px = x[0]; px <= x[1]; ++px)
                for (float fraction : {0.0f, 0.3f, 0.99f})
                {
                    const float s = (static_cast<float>(px) + 0.5f + fraction) / static_cast<float>(width);
                    const float t =
                        (static_cast<float>(py) + 0.5f + 0.5f * fraction) / static_cast<float>(height);
                    ASSERT_EQ(value[0], gx::SampleTexture(view, s, t, 0.0f))
                        << what << " box " << x[0] << ".." << x[1] << " x " << y[0] << ".." << y[1] << " at "
                        << px << ", " << py;
                }
    }
}
} // namespace

// The tiles of one value of every format with a lane reader, found once, against the one-texel sample: boxes
// of texels the reader finds one value (tiles of one value beside tiles of another, and beside tiles one byte
// apart; in every wrap, clamped past the edges), and boxes inside tiles of one value.
TEST(GXTexelLanes, UniformTilesGiveTheOneTexelSample)
{
    std::mt19937 random(23);
    const uint32_t formats[] = {GX_TF_I4,     GX_TF_I8,    GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565,
                                GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_C4,  GX_TF_C8,  GX_TF_C14X2};
    const int sizes[][2] = {{96, 64}, {70, 45}};
    const GXTexWrapMode wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    for (uint32_t format : formats)
        for (const auto& size : sizes)
            for (GXTexWrapMode wrap : wraps)
            {
                const uint16_t width = static_cast<uint16_t>(size[0]),
                               height = static_cast<uint16_t>(size[1]);
                const std::vector<uint8_t> texels = PatchworkLevel(format, width, height, random);
                gx::TextureMap map;
                map.m_loaded = true;
                GXInitTexObj(&map.m_object, texels.data(), width, height, static_cast<GXTexFmt>(format), wrap,
                             wrap, GX_FALSE);
                GXInitTexObjLOD(&map.m_object, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
                if (format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2)
                {
                    auto entries = std::make_shared<gx::Palette>();
                    entries->m_format = static_cast<uint8_t>(random() % 3);
                    for (int i = 0; i < 16384; ++i)
                        entries->m_entries.push_back(static_cast<uint16_t>(random()));
                    gx::DecodePalette(entries.get());
                    map.m_palette = entries;
                }
                gx::TextureView view;
                ASSERT_TRUE(gx::PrepareTexture(map, &view));
                ASSERT_TRUE(gx::ReadsUniformTiles(view));
                gx::UniformTiles tiles(view);
                ASSERT_TRUE(tiles.Holds(view));
                ASSERT_FALSE(tiles.Found());
                ASSERT_TRUE(tiles.Find());
                ASSERT_TRUE(tiles.Found() && tiles.Find());
                const std::string what = "format " + std::to_string(format) + " " + std::to_string(width) +
                                         "x" + std::to_string(height) + " wrap " + std::to_string(wrap);
                ExpectUniformTiles<gx::Lanes8>(view, tiles, random, what);
                ExpectUniformTiles<gx::Lanes16>(view, tiles, random, what);
            }
}
namespace
{
// The first texels (FirstTexels) of a table of coordinates, ascending, in the lanes of a reader of a
// `size` x `size` level in `wrap`: never fewer for a larger coordinate, those of -infinity for one not a
// number, and floor(c * size - 1/2) where the product is exact (the uniform tiles' look bounds every
// pixel's first texels by those of its least and greatest coordinates).
template <class L> void ExpectFirstTexelsKeepOrder(int size, GXTexWrapMode wrap)
{
    constexpr int HALF = L::COUNT / 2;
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> ascending = {-inf, -1e30f,    -3.5f, -1.0f / 64, -tiny, -0.0f, 0.0f,
                                          tiny, 1.0f / 64, 0.5f,  1.0f,       3.25f, 1e30f, inf};
    std::vector<uint8_t> texels(GXGetTexBufferSize(static_cast<uint16_t>(size), static_cast<uint16_t>(size),
                                                   GX_TF_RGBA8, GX_FALSE, 0));
    const gx::TextureMap map =
        LinearMap(texels, static_cast<uint16_t>(size), static_cast<uint16_t>(size), GX_TF_RGBA8, wrap);
    gx::TextureView view;
    ASSERT_TRUE(gx::PrepareTexture(map, &view));
    gx::TiledTexelReader<L> reader;
    ASSERT_TRUE(reader.Prepare(view));
    auto first = [&](float s, float t)
    {
        typename L::Int columns, rows;
        reader.FirstTexels(L::SetF(s), L::SetF(t), &columns, &rows);
        int32_t out[2][HALF];
        L::Store(out[0], columns);
        L::Store(out[1], rows);
        return std::make_pair(out[0][HALF - 1], out[1][0]);
    };
    const std::string what = "size " + std::to_string(size) + " wrap " + std::to_string(wrap);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(first(nan, nan), first(-inf, -inf)) << what;
    for (size_t i = 0; i < ascending.size(); ++i)
    {
        const auto [column, row] = first(ascending[i], ascending[ascending.size() - 1 - i]);
        if (i > 0)
        {
            const auto [lastColumn, lastRow] = first(ascending[i - 1], ascending[ascending.size() - i]);
            EXPECT_LE(lastColumn, column) << what << " at " << ascending[i];
            EXPECT_GE(lastRow, row) << what << " at " << ascending[i];
        }
    }
    for (int m = -200; m <= 200; m += 7)
    {
        const float c = static_cast<float>(m) / 64.0f;
        const int expected = static_cast<int>(std::floor(static_cast<double>(m) * size / 64.0 - 0.5));
        EXPECT_EQ(first(c, c), std::make_pair(expected, expected)) << what << " at " << c;
    }
}
} // namespace

// Both lane sets' first texels of coordinates in order, in every wrap, at sizes of a texel to several tiles.
TEST(GXTexelLanes, FirstTexelsKeepTheCoordinatesOrder)
{
    for (int size : {1, 7, 16, 130})
        for (GXTexWrapMode wrap : {GX_CLAMP, GX_REPEAT, GX_MIRROR})
        {
            ExpectFirstTexelsKeepOrder<gx::Lanes8>(size, wrap);
            ExpectFirstTexelsKeepOrder<gx::Lanes16>(size, wrap);
        }
}
#endif
