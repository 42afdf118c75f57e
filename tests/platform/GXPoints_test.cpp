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
class GXPoints : public GXFixture
{
};

TEST_F(GXPoints, SpriteBlocksTransformAsPointsAloneOnEveryThreadCount)
{
    // A burst in front of the eye: positions of every fraction, sizes of 0 to 40 sixths, some behind the eye
    // or past the far plane, some sizes 0.
    std::vector<ColoredVertex> sprites(2000);
    uint32_t seed = 46;
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (ColoredVertex& sprite : sprites)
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
    // One and two channels, no coordinate, one or two of the vertex's coordinate, as it is or through the
    // matrices.
    const VertexLook looks[] = {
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
            SetUpPerspectiveScene(14.0f, GX_PNMTX0, look, sprites.data(), &texture);
            for (int coord = 0; coord < look.m_texGens; ++coord)
                GXEnableTexOffsets(static_cast<GXTexCoordID>(coord), GX_FALSE, GX_TRUE);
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
            frames[run] = ColorsAndDepths();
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
