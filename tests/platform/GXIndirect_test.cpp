// Indirect texture stages: a table texture of offsets moves each pixel's coordinate on a plane texture; the
// expected pixels are the plane's texels at the offsets this test works out from the table and the matrix.
#include "GXFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws a 16 x 8 rectangle whose pixels match the plane's texels one to one, while an indirect
// stage reads the table at the same coordinate to displace each lookup. SetUp fills both textures
// and loads them; a test then sets a matrix and the stage's indirect mode, draws, and compares
// every pixel with PlaneValue at the coordinate it worked out itself. The functions that fill the
// textures also give the expected values, so both sides change together.
constexpr int W = 16, H = 8;

// Texel (x, y) of a tiled texture: I8 in 8 x 4 tiles of 32 bytes, IA8 in 4 x 4 tiles of 32 bytes.
uint8_t* I8At(std::vector<uint8_t>& texels, int width, int x, int y)
{
    // Tile row times tiles per row plus tile column picks the tile, then comes the place inside
    // it: at width 16, texel (9, 5) is byte (1 * 2 + 1) * 32 + 1 * 8 + 1 = 105.
    return &texels[size_t(((y / 4) * ((width + 7) / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8)];
}
// Points at the first of the texel's two bytes, its alpha; the intensity follows it.
uint8_t* IA8At(std::vector<uint8_t>& texels, int width, int x, int y)
{
    return &texels[size_t(((y / 4) * ((width + 3) / 4) + x / 4) * 32 + ((y % 4) * 4 + x % 4) * 2)];
}

// One texel along x changes the value by 13 and one along y by 29, modulo 256, so a lookup that
// lands on a neighbour shows another grey.
int PlaneValue(int x, int y)
{
    return (x * 13 + y * 29 + 7) & 255;
}
// The table's bytes at (x, y): alpha (s) and intensity (t, u), both biased by 128.
int TableS(int x, int)
{
    // Without the bias this is +1 in the left half and -1 in the right, so a factor of 8 swaps the
    // halves and stays inside the plane.
    return 128 + (x < 8 ? 1 : -1);
}
int TableT(int, int y)
{
    // +1 on even rows and -1 on odd ones: a factor of 1 swaps the rows of each pair.
    return 128 + (y % 2 == 0 ? 1 : -1);
}
} // namespace

class GXIndirect : public GXFixture
{
protected:
    void SetUp() override
    {
        GXFixture::SetUp();
        UseTexturedVertices();
        m_plane.assign(W * H, 0);
        m_table.assign(W * H * 2, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                *I8At(m_plane, W, x, y) = static_cast<uint8_t>(PlaneValue(x, y));
                uint8_t* entry = IA8At(m_table, W, x, y);
                entry[0] = static_cast<uint8_t>(TableS(x, y));
                entry[1] = static_cast<uint8_t>(TableT(x, y));
            }
        GXInitTexObj(&m_planeObject, m_plane.data(), W, H, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        // Nearest filtering without mipmaps makes each pixel exactly one texel, so the tests can
        // compare for equality.
        GXInitTexObjLOD(&m_planeObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXInitTexObj(&m_tableObject, m_table.data(), W, H, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&m_tableObject, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&m_planeObject, GX_TEXMAP0);
        GXLoadTexObj(&m_tableObject, GX_TEXMAP1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        GXSetNumIndStages(1);
        // The table shares the plane's coordinate, so pixel (x, y) is moved by entry (x, y).
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    }

    void Draw()
    {
        // Clearing first keeps an earlier case's pixels from passing for this one's.
        ClearEfb({0, 0, 0, 255});
        TexturedRect(0, 0, W, H, 0, 0, 1, 1);
        GXDrawDone();
    }

    std::vector<uint8_t> m_plane, m_table;
    GXTexObj m_planeObject, m_tableObject;
};

TEST_F(GXIndirect, MatricesMoveEachPixelByTheTablesOffsets)
{
    struct Case
    {
        const char* name;
        float rows[2][3];
        // The matrix is multiplied by 2 to this power: 0.5 with exponent 4 moves 8 texels for each
        // unit of offset.
        int8_t scaleExp;
    };
    const Case cases[] = {
        {"groups of eight and rows (the film's)", {{0.5f, 0, 0}, {0, 0.0625f, 0}}, 4},
        {"s and t swapped", {{0, 0.5f, 0}, {0.5f, 0, 0}}, 1},
        {"u into s, negative t", {{0, 0, 0.75f}, {-1.0f, 0, 0}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXSetIndTexMtx(GX_ITM_0, c.rows, c.scaleExp);
        GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                         GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        Draw();
        const float scale = std::ldexp(1.0f, c.scaleExp);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                // The table's intensity feeds both t and u, hence u = t.
                const float s = float(TableS(x, y) - 128), t = float(TableT(x, y) - 128), u = t;
                const float ds = (c.rows[0][0] * s + c.rows[0][1] * t + c.rows[0][2] * u) * scale;
                const float dt = (c.rows[1][0] * s + c.rows[1][1] * t + c.rows[1][2] * u) * scale;
                // The sample point is the pixel's texel centre moved by the offsets, clamped at the edges.
                const int tx = std::clamp(int(std::floor(x + 0.5f + ds)), 0, W - 1);
                // The third case at (0, 1) has ds = -0.75 and dt = -1: floor(-0.25) = -1 clamps to
                // column 0, and floor(0.5) = 0 is the row.
                const int ty = std::clamp(int(std::floor(y + 0.5f + dt)), 0, H - 1);
                const int v = PlaneValue(tx, ty);
                ASSERT_EQ(Pixel(x, y), Rgb(v, v, v)) << "pixel " << x << ", " << y;
            }
    }
}

TEST_F(GXIndirect, BiasOnlyOnTheComponentsSelected)
{
    // Without the t bias the raw intensity (127 or 129) times 1/16 moves t by about eight rows: clamped to
    // the last row or past it.
    const float rows[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0}};
    GXSetIndTexMtx(GX_ITM_1, rows, 4);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_S, GX_ITM_1, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    Draw();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const int tx = x + 8 * (TableS(x, y) - 128);
            // The factor is 0.0625 * 16 = 1, so the unbiased 127 or 129 is added as whole rows and
            // every pixel reads row 7.
            const int ty = std::clamp(int(std::floor(y + 0.5f + float(TableT(x, y)))), 0, H - 1);
            const int v = PlaneValue(tx, ty);
            ASSERT_EQ(Pixel(x, y), Rgb(v, v, v)) << "pixel " << x << ", " << y;
        }
}

TEST_F(GXIndirect, DirectAgainAndSetUpsNotOfferedDrawDirect)
{
    // This matrix would move each pixel eight columns and one row, so an offset still applied
    // would show.
    const float rows[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0}};
    GXSetIndTexMtx(GX_ITM_0, rows, 4);
    // A failed ASSERT_EQ returns from this lambda only, so the later set-ups are still tried.
    auto expectDirect = [&](const char* what)
    {
        SCOPED_TRACE(what);
        Draw();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(Pixel(x, y), Rgb(PlaneValue(x, y), PlaneValue(x, y), PlaneValue(x, y)));
    };
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    GXSetTevDirect(GX_TEVSTAGE0);
    expectDirect("GXSetTevDirect");

    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    GXSetNumIndStages(0);
    expectDirect("no indirect stage in use");

    // Indirect stages are in use again, so that the 5-bit format alone is what makes the next draw
    // direct.
    GXSetNumIndStages(1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_5, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    expectDirect("5-bit offsets");
    const auto lines = Messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                            { return line.find("GXSetTevIndirect: stage 0 asks for an indirect set-up") !=
                                     std::string::npos; }));
}
