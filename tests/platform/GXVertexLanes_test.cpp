// Triangles, quads, strips and fans of unlit vertex colours, in perspective through a turned and moved
// position matrix, some corners behind the eye or past the guard band: vertices of that form are transformed
// four at a time, and the same vertices with their channel lit by a white ambient and no light (which gives
// each colour as it is) one at a time; both give the same colours and depths bit for bit, on one thread and
// on four.
#include "GXFixture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
struct MeshVertex
{
    float m_position[3];
    uint32_t m_rgba; // as its bytes lie in memory: r first
    float m_st[2];
};

constexpr int COLUMNS = 21, ROWS = 13;

class GXVertexLanes : public GXFixture
{
protected:
    // A bumpy sheet of COLUMNS x ROWS vertices, wider than the view, its near edge behind the eye.
    static std::vector<MeshVertex> Sheet()
    {
        std::vector<MeshVertex> sheet(COLUMNS * ROWS);
        uint32_t seed = 47;
        auto next = [&seed]()
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
            {
                MeshVertex& vertex = sheet[row * COLUMNS + column];
                vertex.m_position[0] = (column - COLUMNS / 2) * 3.7f + next() - 0.5f;
                vertex.m_position[1] = (row - ROWS / 2) * 0.9f + next() - 0.5f;
                vertex.m_position[2] = row * 1.9f - 14.0f + next() * 2.0f;
                vertex.m_rgba = static_cast<uint32_t>(next() * 4294967295.0f) | 0x40000000u;
                vertex.m_st[0] = next() * 3.0f, vertex.m_st[1] = next() * 3.0f;
            }
        return sheet;
    }

    // The sheet's cells as indexed triangles (two a cell), then as indexed quads, a short strip along its
    // middle row, a fan about one vertex, and its last rows' triangles with every attribute given directly.
    static void DrawSheet(const std::vector<MeshVertex>& sheet)
    {
        auto indexed = [](int vertex)
        {
            const uint16_t index = static_cast<uint16_t>(vertex);
            GXPosition1x16(index);
            GXColor1x16(index);
            GXTexCoord1x16(index);
        };
        auto at = [](int column, int row) { return row * COLUMNS + column; };
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * (ROWS - 1) * 6));
        for (int row = 0; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex : {at(column, row), at(column + 1, row), at(column, row + 1),
                                   at(column, row + 1), at(column + 1, row), at(column + 1, row + 1)})
                    indexed(vertex);
        GXEnd();
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * (ROWS - 1) * 4));
        for (int row = 0; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex :
                     {at(column, row + 1), at(column + 1, row + 1), at(column + 1, row), at(column, row)})
                    indexed(vertex);
        GXEnd();
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * COLUMNS - 1);
        for (int v = 0; v < 2 * COLUMNS - 1; ++v)
            indexed(at(v / 2, ROWS / 2 + (v & 1)));
        GXEnd();
        GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 7);
        for (int vertex : {at(10, 6), at(9, 5), at(10, 5), at(11, 5), at(11, 6), at(11, 7), at(10, 7)})
            indexed(vertex);
        GXEnd();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * 3 * 6));
        for (int row = ROWS - 4; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex : {at(column, row), at(column, row + 1), at(column + 1, row),
                                   at(column + 1, row), at(column, row + 1), at(column + 1, row + 1)})
                {
                    const MeshVertex& v = sheet[vertex];
                    GXPosition3f32(v.m_position[0], v.m_position[1], v.m_position[2] + 0.25f);
                    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v.m_rgba);
                    GXColor1u32(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                uint32_t(bytes[2]) << 8 | bytes[3]);
                    GXTexCoord2f32(v.m_st[0], v.m_st[1]);
                }
        GXEnd();
    }
};

TEST_F(GXVertexLanes, VerticesInLanesTransformAsOneAtATime)
{
    const std::vector<MeshVertex> sheet = Sheet();
    std::vector<uint8_t> texels;
    GXTexObj texture;
    InitVariedTexture(texels, &texture);
    Mtx44 projection;
    C_MTXPerspective(projection, 53.0f, 640.0f / 456.0f, 0.5f, 30.0f);
    const float c = std::cos(0.2967f), s = std::sin(0.2967f), cx = std::cos(0.4111f), sx = std::sin(0.4111f);
    Mtx view = {{c, 0.0f, s, 0.3f}, {sx * s, cx, -sx * c, -0.2f}, {-cx * s, sx, cx * c, -9.0f}};
    const Mtx texture2 = {{0.75f, 0.3f, 0.1f, 0.05f}, {-0.2f, 1.3f, 0.0f, 0.4f}, {0, 0, 0, 0}};
    const Mtx texture3 = {{0.9f, 0.1f, 0.2f, 0.3f}, {0.15f, 0.8f, -0.1f, 0.2f}, {0.05f, -0.07f, 0.6f, 0.5f}};
    // One and two channels; no coordinate, the vertex's as it is, through a matrix of two rows or of three.
    const struct
    {
        uint8_t m_chans, m_texGens;
        uint32_t m_matrices[2];
        GXTexGenType m_types[2];
    } looks[] = {
        {1, 0, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {2, 1, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {1, 1, {GX_TEXMTX0, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}},
        {1, 2, {GX_TEXMTX1, GX_TEXMTX0}, {GX_TG_MTX3x4, GX_TG_MTX2x4}},
    };
    // One vertex at a time on one thread, then four at a time on one thread and on four.
    const struct
    {
        bool m_lit;
        int m_threads;
    } runs[] = {{true, 1}, {false, 1}, {false, 4}};
    for (const auto& look : looks)
    {
        std::vector<uint32_t> frames[3];
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE(testing::Message()
                         << (runs[run].m_lit ? "lit, " : "unlit, ") << runs[run].m_threads << " threads, "
                         << int(look.m_chans) << " channels, " << int(look.m_texGens) << " coordinates");
            SetUp();
            HostGXSetThreadCount(runs[run].m_threads);
            ClearEfb({10, 20, 30, 255});
            GXSetProjection(projection, GX_PERSPECTIVE);
            GXSetViewport(0.25f, -0.5f, 640, 456, 0.125f, 0.8f);
            GXLoadPosMtxImm(view, GX_PNMTX1);
            GXSetCurrentMtx(GX_PNMTX1);
            GXLoadTexMtxImm(texture2, GX_TEXMTX0, GX_MTX2x4);
            GXLoadTexMtxImm(texture3, GX_TEXMTX1, GX_MTX3x4);
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            GXSetNumChans(look.m_chans);
            // Lit by a white ambient and no light, a channel's colour is its material's: the vertex's.
            GXSetChanCtrl(GX_COLOR0A0, runs[run].m_lit ? GX_TRUE : GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0,
                          GX_DF_NONE, GX_AF_NONE);
            GXSetChanAmbColor(GX_COLOR0A0, {255, 255, 255, 255});
            GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
            GXClearVtxDesc();
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
            GXSetArray(GX_VA_POS, sheet[0].m_position, sizeof(MeshVertex));
            GXSetArray(GX_VA_CLR0, &sheet[0].m_rgba, sizeof(MeshVertex));
            GXSetArray(GX_VA_TEX0, sheet[0].m_st, sizeof(MeshVertex));
            GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
            GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
            GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
            GXSetNumTexGens(look.m_texGens);
            for (int coord = 0; coord < look.m_texGens; ++coord)
                GXSetTexCoordGen(static_cast<GXTexCoordID>(coord), look.m_types[coord], GX_TG_TEX0,
                                 look.m_matrices[coord]);
            GXLoadTexObj(&texture, GX_TEXMAP0);
            GXSetTevOrder(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                          look.m_texGens > 0 ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_MODULATE : GX_PASSCLR);
            DrawSheet(sheet);
            GXDrawDone();
            for (int y = 0; y < 456; ++y)
                for (int x = 0; x < 640; ++x)
                    frames[run].push_back(Pixel(x, y)), frames[run].push_back(Depth(x, y));
            EXPECT_TRUE(Messages().empty());
            HostGXSetThreadCount(1);
        }
        int drawn = 0;
        for (size_t i = 0; i < frames[0].size(); i += 2)
            drawn += frames[0][i + 1] != GX_MAX_Z24;
        EXPECT_GT(drawn, 100000) << "the sheet fills most of the view";
        for (int run = 1; run < 3; ++run)
        {
            int differ = 0;
            for (size_t i = 0; i < frames[0].size(); ++i)
                differ += frames[0][i] != frames[run][i];
            EXPECT_EQ(differ, 0) << "run " << run;
        }
    }
}

} // namespace
