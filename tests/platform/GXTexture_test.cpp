// Software GX texturing: every texture format decoded from a known texel pattern written here in the
// tiled layouts, palettes, wrap modes, filters and levels.
#include "GXFixture.h"

#include <functional>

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
        {
            const Rgba c = colour(x, y);
            uint8_t* tile = texels.data() + ((y / 4) * 2 + x / 4) * 64;
            const int at = ((y % 4) * 4 + x % 4) * 2;
            tile[at] = static_cast<uint8_t>(c.a), tile[at + 1] = static_cast<uint8_t>(c.r);
            tile[32 + at] = static_cast<uint8_t>(c.g), tile[33 + at] = static_cast<uint8_t>(c.b);
        }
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
