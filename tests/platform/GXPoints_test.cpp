// Sprites issued as the particle renderer issues them (a point size, then a one-point primitive of indexed
// position, colour and coordinate), in perspective through a turned and moved position matrix: on one thread
// a point run's blocks are read and transformed together, on several each point is recorded and transformed
// alone, and both give the same colours and depths bit for bit.
#include "GXFixture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
struct Sprite
{
    float m_position[3];
    uint32_t m_rgba; // as its bytes lie in memory: r first
    float m_st[2];
};

class GXPoints : public GXFixture
{
};

TEST_F(GXPoints, SpriteBlocksTransformAsPointsAloneOnEveryThreadCount)
{
    // A burst in front of the eye: positions of every fraction, sizes of 0 to 40 sixths, some behind the eye
    // or past the far plane, some sizes 0.
    std::vector<Sprite> sprites(2000);
    uint32_t seed = 46;
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Sprite& sprite : sprites)
    {
        sprite.m_position[0] = next() * 9.0f - 4.5f;
        sprite.m_position[1] = next() * 7.0f - 3.5f;
        sprite.m_position[2] = next() * 18.0f - 1.0f;
        sprite.m_rgba = static_cast<uint32_t>(next() * 4294967295.0f) | 0x40000000u;
        sprite.m_st[0] = next(), sprite.m_st[1] = next();
    }
    std::vector<uint8_t> texels;
    GXTexObj texture;
    InitVariedTexture(texels, &texture);
    Mtx44 projection;
    C_MTXPerspective(projection, 53.0f, 640.0f / 456.0f, 0.5f, 14.0f);
    // Turned about y, then about x (no product of the turn 0 or 1), moved 9 away; a depth range inside 0..1.
    const float c = std::cos(0.2967f), s = std::sin(0.2967f), cx = std::cos(0.4111f), sx = std::sin(0.4111f);
    Mtx view = {{c, 0.0f, s, 0.3f}, {sx * s, cx, -sx * c, -0.2f}, {-cx * s, sx, cx * c, -9.0f}};
    // A texture matrix of two rows and one of three (whose q divides s and t).
    const Mtx texture2 = {{0.75f, 0.3f, 0.1f, 0.05f}, {-0.2f, 1.3f, 0.0f, 0.4f}, {0, 0, 0, 0}};
    const Mtx texture3 = {{0.9f, 0.1f, 0.2f, 0.3f}, {0.15f, 0.8f, -0.1f, 0.2f}, {0.05f, -0.07f, 0.6f, 0.5f}};
    // One and two channels, no coordinate, one or two of the vertex's coordinate, as it is or through the
    // matrices.
    const struct
    {
        uint8_t m_chans, m_texGens;
        uint32_t m_matrices[2];
        GXTexGenType m_types[2];
    } looks[] = {
        {1, 1, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {2, 2, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {1, 0, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {1, 1, {GX_TEXMTX0, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {1, 2, {GX_TEXMTX1, GX_TEXMTX0}, {GX_TG_MTX3x4, GX_TG_MTX2x4}},
    };
    for (const auto& look : looks)
    {
        std::vector<uint32_t> frames[2];
        const int threads[2] = {1, 4};
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(testing::Message() << threads[run] << " threads, " << int(look.m_chans)
                                            << " channels, " << int(look.m_texGens) << " coordinates");
            SetUp();
            HostGXSetThreadCount(threads[run]);
            ClearEfb({10, 20, 30, 255});
            GXSetProjection(projection, GX_PERSPECTIVE);
            GXSetViewport(0.25f, -0.5f, 640, 456, 0.125f, 0.8f);
            GXLoadPosMtxImm(view, GX_PNMTX0);
            GXSetCurrentMtx(GX_PNMTX0);
            GXLoadTexMtxImm(texture2, GX_TEXMTX0, GX_MTX2x4);
            GXLoadTexMtxImm(texture3, GX_TEXMTX1, GX_MTX3x4);
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            GXSetNumChans(look.m_chans);
            GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
            GXClearVtxDesc();
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
            GXSetArray(GX_VA_POS, sprites[0].m_position, sizeof(Sprite));
            GXSetArray(GX_VA_CLR0, &sprites[0].m_rgba, sizeof(Sprite));
            GXSetArray(GX_VA_TEX0, sprites[0].m_st, sizeof(Sprite));
            GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
            GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
            GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
            GXSetNumTexGens(look.m_texGens);
            for (int coord = 0; coord < look.m_texGens; ++coord)
            {
                GXSetTexCoordGen(static_cast<GXTexCoordID>(coord), look.m_types[coord], GX_TG_TEX0,
                                 look.m_matrices[coord]);
                GXEnableTexOffsets(static_cast<GXTexCoordID>(coord), GX_FALSE, GX_TRUE);
            }
            GXLoadTexObj(&texture, GX_TEXMAP0);
            GXSetTevOrder(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                          look.m_texGens > 0 ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_MODULATE : GX_PASSCLR);
            for (size_t i = 0; i < sprites.size(); ++i)
            {
                GXSetPointSize(static_cast<uint8_t>(i * 7 % 41), static_cast<GXTexOffset>(i % 6));
                GXBegin(GX_POINTS, GX_VTXFMT0, 1);
                GXPosition1x16(static_cast<uint16_t>(i));
                GXColor1x16(static_cast<uint16_t>(i));
                GXTexCoord1x16(static_cast<uint16_t>(i));
                GXEnd();
            }
            GXDrawDone();
            for (int y = 0; y < 456; ++y)
                for (int x = 0; x < 640; ++x)
                    frames[run].push_back(Pixel(x, y)), frames[run].push_back(Depth(x, y));
            HostGXSetThreadCount(1);
        }
        int drawn = 0, differ = 0;
        for (size_t i = 0; i < frames[0].size(); i += 2)
        {
            drawn += frames[0][i + 1] != GX_MAX_Z24;
            differ += frames[0][i] != frames[1][i] || frames[0][i + 1] != frames[1][i + 1];
        }
        EXPECT_GT(drawn, 5000) << "the burst is in view";
        EXPECT_EQ(differ, 0);
    }
}

} // namespace
