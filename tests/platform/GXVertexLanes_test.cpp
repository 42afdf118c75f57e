// Triangles, quads, strips and fans of unlit vertex colours or of lit channels, in perspective through a
// turned and moved position matrix, some corners behind the eye or past the guard band: vertices of that form
// are transformed four at a time, and the same vertices giving the index of that matrix (which a vertex reads
// one at a time) one at a time; both give the same colours and depths bit for bit, on one thread and on
// four. Short primitives, whose last four lanes are one, two or three vertices, too.
#include "GXFixture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
constexpr int COLUMNS = 21, ROWS = 13;

class GXVertexLanes : public GXFixture
{
protected:
    // A bumpy sheet of COLUMNS x ROWS vertices, wider than the view, its near edge behind the eye.
    static std::vector<ColoredVertex> Sheet()
    {
        std::vector<ColoredVertex> sheet(COLUMNS * ROWS);
        uint32_t seed = 47;
        auto next = [&seed]()
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
            {
                ColoredVertex& vertex = sheet[row * COLUMNS + column];
                vertex.m_position[0] = (column - COLUMNS / 2) * 3.7f + next() - 0.5f;
                vertex.m_position[1] = (row - ROWS / 2) * 0.9f + next() - 0.5f;
                vertex.m_position[2] = row * 1.9f - 14.0f + next() * 2.0f;
                vertex.m_rgba = static_cast<uint32_t>(next() * 4294967295.0f) | 0x40000000u;
                vertex.m_st[0] = next() * 3.0f, vertex.m_st[1] = next() * 3.0f;
            }
        return sheet;
    }

    // Whether the vertices give the index of their position matrix (the current one, GX_PNMTX1), and whether
    // the sheet's give a normal.
    static inline bool s_matrixIndex = false, s_normals = false;

    // The attributes the vertices give besides the scene's, after their descriptor was cleared.
    static void DescribeMore(GXAttrType normals)
    {
        if (s_matrixIndex)
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        if (s_normals)
        {
            GXSetVtxDesc(GX_VA_NRM, normals);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        }
    }
    // A vertex's first byte where it gives its matrix index (each writer adds its bytes to the vertex in
    // turn, and the index is the descriptor's first attribute).
    static void MatrixIndex()
    {
        if (s_matrixIndex)
            GXPosition1x8(GX_PNMTX1);
    }

    static void Indexed(int vertex)
    {
        const uint16_t index = static_cast<uint16_t>(vertex);
        MatrixIndex();
        GXPosition1x16(index);
        if (s_normals)
            GXNormal1x16(index);
        GXColor1x16(index);
        GXTexCoord1x16(index);
    }
    static int At(int column, int row) { return row * COLUMNS + column; }

    // The sheet's cells as indexed triangles (two a cell), then as indexed quads, a short strip along its
    // middle row, a fan about one vertex, and its last rows' triangles with every attribute given directly.
    static void DrawSheet(const std::vector<ColoredVertex>& sheet)
    {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * (ROWS - 1) * 6));
        for (int row = 0; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex : {At(column, row), At(column + 1, row), At(column, row + 1),
                                   At(column, row + 1), At(column + 1, row), At(column + 1, row + 1)})
                    Indexed(vertex);
        GXEnd();
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * (ROWS - 1) * 4));
        for (int row = 0; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex :
                     {At(column, row + 1), At(column + 1, row + 1), At(column + 1, row), At(column, row)})
                    Indexed(vertex);
        GXEnd();
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * COLUMNS - 1);
        for (int v = 0; v < 2 * COLUMNS - 1; ++v)
            Indexed(At(v / 2, ROWS / 2 + (v & 1)));
        GXEnd();
        GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 7);
        for (int vertex : {At(10, 6), At(9, 5), At(10, 5), At(11, 5), At(11, 6), At(11, 7), At(10, 7)})
            Indexed(vertex);
        GXEnd();
        GXClearVtxDesc();
        DescribeMore(GX_DIRECT);
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * 3 * 6));
        for (int row = ROWS - 4; row + 1 < ROWS; ++row)
            for (int column = 0; column + 1 < COLUMNS; ++column)
                for (int vertex : {At(column, row), At(column, row + 1), At(column + 1, row),
                                   At(column + 1, row), At(column, row + 1), At(column + 1, row + 1)})
                {
                    const ColoredVertex& v = sheet[vertex];
                    MatrixIndex();
                    GXPosition3f32(v.m_position[0], v.m_position[1], v.m_position[2] + 0.25f);
                    if (s_normals)
                        GXNormal3f32(v.m_st[1] - 1.5f, 0.7f, v.m_st[0] - 1.0f);
                    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v.m_rgba);
                    GXColor1u32(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                uint32_t(bytes[2]) << 8 | bytes[3]);
                    GXTexCoord2f32(v.m_st[0], v.m_st[1]);
                }
        GXEnd();
    }

    // The frames of `draw` after `setUp` (the scene's state, with a clear descriptor's DescribeMore): one
    // vertex at a time on one thread (the vertices giving their matrix index), then four at a time on one
    // thread and on four; the three the same bit for bit, and at least `least` pixels drawn.
    void ExpectRunsAlike(const std::function<void()>& setUp, const std::function<void()>& draw, int least)
    {
        const struct
        {
            bool m_matrixIndex;
            int m_threads;
        } runs[] = {{true, 1}, {false, 1}, {false, 4}};
        std::vector<uint32_t> frames[3];
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE(testing::Message() << (runs[run].m_matrixIndex ? "one at a time, " : "in lanes, ")
                                            << runs[run].m_threads << " threads");
            SetUp();
            HostGXSetThreadCount(runs[run].m_threads);
            ClearEfb({10, 20, 30, 255});
            s_matrixIndex = runs[run].m_matrixIndex;
            setUp();
            draw();
            GXDrawDone();
            s_matrixIndex = false;
            frames[run] = ColorsAndDepths();
            EXPECT_TRUE(Messages().empty());
            HostGXSetThreadCount(1);
        }
        int drawn = 0;
        for (size_t i = 0; i < frames[0].size(); i += 2)
            drawn += frames[0][i + 1] != GX_MAX_Z24;
        EXPECT_GE(drawn, least);
        for (int run = 1; run < 3; ++run)
        {
            int differ = 0;
            for (size_t i = 0; i < frames[0].size(); ++i)
                differ += frames[0][i] != frames[run][i];
            EXPECT_EQ(differ, 0) << "run " << run;
        }
    }

    // ExpectRunsAlike for `draw` with each case's look, its coordinates generated from `source`.
    void ExpectLanesAsOneAtATime(const std::function<void()>& draw, int least,
                                 GXTexGenSrc source = GX_TG_TEX0)
    {
        const std::vector<ColoredVertex> sheet = Sheet();
        std::vector<uint8_t> texels;
        GXTexObj texture;
        InitVariedTexture(texels, &texture);
        // One and two channels; no coordinate, the vertex's as it is, through a matrix of two rows or of
        // three; all eight coordinates.
        const struct
        {
            VertexLook m_look;
            bool m_everyCoord;
        } cases[] = {
            {{1, 0, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}}, false},
            {{2, 1, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}}, false},
            {{1, 1, {GX_TEXMTX0, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}}, false},
            {{1, 2, {GX_TEXMTX1, GX_TEXMTX0}, {GX_TG_MTX3x4, GX_TG_MTX2x4}}, false},
            {{1, 2, {GX_TEXMTX1, GX_TEXMTX0}, {GX_TG_MTX3x4, GX_TG_MTX2x4}}, true},
        };
        for (const auto& lookCase : cases)
        {
            const VertexLook& look = lookCase.m_look;
            SCOPED_TRACE(testing::Message() << int(look.m_chans) << " channels, "
                                            << (lookCase.m_everyCoord ? GX_MAX_TEXCOORD : int(look.m_texGens))
                                            << " coordinates");
            auto setUp = [&]
            {
                SetUpPerspectiveScene(30.0f, GX_PNMTX1, look, sheet.data(), &texture);
                DescribeMore(GX_INDEX16);
                for (int coord = 0; coord < look.m_texGens; ++coord)
                    GXSetTexCoordGen(static_cast<GXTexCoordID>(coord), look.m_types[coord], source,
                                     look.m_matrices[coord]);
                if (lookCase.m_everyCoord)
                {
                    GXSetNumTexGens(GX_MAX_TEXCOORD);
                    // Every coordinate, the last (whose q ends the varyings) through the matrix of three rows
                    // and drawn with.
                    for (int coord = 0; coord < GX_MAX_TEXCOORD; ++coord)
                        GXSetTexCoordGen(static_cast<GXTexCoordID>(coord),
                                         coord == GX_MAX_TEXCOORD - 1 ? GX_TG_MTX3x4 : GX_TG_MTX2x4, source,
                                         coord == GX_MAX_TEXCOORD - 1
                                             ? GX_TEXMTX1
                                             : (coord & 1 ? GX_TEXMTX0 : GX_IDENTITY));
                    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD7, GX_TEXMAP0, GX_COLOR0A0);
                }
            };
            ExpectRunsAlike(setUp, draw, least);
        }
    }
};

// The coordinates generated from the vertices' coordinates, then from their positions.
TEST_F(GXVertexLanes, VerticesInLanesTransformAsOneAtATime)
{
    const std::vector<ColoredVertex> sheet = Sheet();
    // The sheet fills most of the view.
    for (GXTexGenSrc source : {GX_TG_TEX0, GX_TG_POS})
    {
        SCOPED_TRACE(source == GX_TG_POS ? "from positions" : "from coordinates");
        ExpectLanesAsOneAtATime([&] { DrawSheet(sheet); }, 100000, source);
    }
}

// Lit channels: point lights and a spot (its angle's and its distance's factors below 0 on part of the
// sheet), diffuse factors signed, clamped or none, the ambient and the material of the vertex or of the
// register, alpha lit apart from the colour by lights of its own, no normal (each vertex's 0), and a second
// channel lit and drawn while the first is the register's material; the coordinate the position as it is.
TEST_F(GXVertexLanes, LitVerticesInLanesLightAsOneAtATime)
{
    const std::vector<ColoredVertex> sheet = Sheet();
    // Normals of every length and facing (each vertex's of its own).
    std::vector<float> normals(3 * sheet.size());
    for (size_t i = 0; i < normals.size(); ++i)
        normals[i] = std::sin(static_cast<float>(i) * 1.37f) * (1.0f + static_cast<float>(i % 5) * 0.3f);
    std::vector<uint8_t> texels;
    GXTexObj texture;
    InitVariedTexture(texels, &texture);
    struct Control
    {
        GXBool m_enable;
        GXColorSrc m_ambient, m_material;
        uint32_t m_lights;
        GXDiffuseFn m_diffuse;
        GXAttnFn m_attenuation;
    };
    const struct
    {
        const char* m_name;
        uint8_t m_chans;
        bool m_normals;
        Control m_controls[4]; // GX_COLOR0, GX_COLOR1, GX_ALPHA0, GX_ALPHA1
    } cases[] = {
        {"a point light, clamped, the vertex's material",
         1,
         true,
         {{GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE}}},
        {"three lights signed with a spot, the vertex's ambient, alpha lit by the spot",
         1,
         true,
         {{GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_SIGN, GX_AF_SPOT},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE}}},
        {"no normal: clamped, and no diffuse factor for alpha",
         1,
         false,
         {{GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT2, GX_DF_NONE, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE}}},
        {"the second channel lit and drawn, the first the register's material",
         2,
         true,
         {{GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT},
          {GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE},
          {GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE}}},
    };
    for (const auto& lightCase : cases)
    {
        SCOPED_TRACE(lightCase.m_name);
        auto setUp = [&]
        {
            const VertexLook look = {
                lightCase.m_chans, 1, {GX_IDENTITY, GX_IDENTITY}, {GX_TG_MTX2x4, GX_TG_MTX2x4}};
            SetUpPerspectiveScene(30.0f, GX_PNMTX1, look, sheet.data(), &texture);
            // The coordinate the position as it is (q its z).
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_IDENTITY);
            s_normals = lightCase.m_normals;
            DescribeMore(GX_INDEX16);
            GXSetArray(GX_VA_NRM, normals.data(), 3 * sizeof(float));
            const Mtx turn = {
                {0.8f, 0.0f, 0.6f, 0.0f}, {0.1f, 0.98f, -0.2f, 0.0f}, {-0.6f, 0.2f, 0.8f, 0.0f}};
            GXLoadNrmMtxImm(turn, GX_PNMTX1);
            for (int channel = 0; channel < 4; ++channel)
            {
                const Control& control = lightCase.m_controls[channel];
                GXSetChanCtrl(static_cast<GXChannelID>(channel), control.m_enable, control.m_ambient,
                              control.m_material, control.m_lights, control.m_diffuse, control.m_attenuation);
            }
            GXSetChanAmbColor(GX_COLOR0A0, {40, 60, 30, 90});
            GXSetChanMatColor(GX_COLOR0A0, {230, 170, 120, 200});
            GXSetChanAmbColor(GX_COLOR1A1, {20, 50, 70, 120});
            GXSetChanMatColor(GX_COLOR1A1, {250, 210, 90, 230});
            // In eye space: near the sheet, in front of it, and a spot behind the eye looking along -z.
            GXLightObj lights[3];
            GXInitLightPos(&lights[0], 2.0f, 3.0f, -6.0f);
            GXInitLightColor(&lights[0], {255, 240, 200, 255});
            GXInitLightPos(&lights[1], -1.0f, 0.5f, 2.0f);
            GXInitLightDir(&lights[1], 0.1f, -0.1f, -1.0f);
            GXInitLightAttn(&lights[1], -0.5f, 1.2f, 0.4f, 1.5f, -0.12f, 0.002f);
            GXInitLightColor(&lights[1], {120, 200, 255, 180});
            GXInitLightPos(&lights[2], -8.0f, -2.0f, -20.0f);
            GXInitLightColor(&lights[2], {90, 30, 160, 140});
            for (int light = 0; light < 3; ++light)
                GXLoadLightObjImm(&lights[light], static_cast<GXLightID>(1 << light));
            if (lightCase.m_chans == 2)
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR1A1);
        };
        auto draw = [&] { DrawSheet(sheet); };
        ExpectRunsAlike(setUp, draw, 100000);
        s_normals = false;
    }
}

// Primitives of 3, 6, 7 and 5 vertices (their last four lanes three, two, three and one vertices), each on
// cells of its own, and an indexed list of 138 vertices of which 38 are seen first (its last lanes two).
TEST_F(GXVertexLanes, ShortPrimitivesInLanesTransformAsOneAtATime)
{
    auto draw = []
    {
        auto primitive = [](GXPrimitive type, std::initializer_list<int> vertices)
        {
            GXBegin(type, GX_VTXFMT0, static_cast<uint16_t>(vertices.size()));
            for (int vertex : vertices)
                Indexed(vertex);
            GXEnd();
        };
        primitive(GX_TRIANGLES, {At(4, 6), At(5, 6), At(4, 7)});
        primitive(GX_TRIANGLES, {At(7, 6), At(8, 6), At(7, 7), At(7, 7), At(8, 6), At(8, 7)});
        primitive(GX_TRIANGLESTRIP,
                  {At(10, 6), At(10, 7), At(11, 6), At(11, 7), At(12, 6), At(12, 7), At(13, 6)});
        primitive(GX_TRIANGLEFAN, {At(15, 7), At(14, 6), At(15, 6), At(16, 6), At(16, 7)});
        // Two triangles a cell over 11 cells of rows 8 and 9 and one of row 10.
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 2 * 11 * 6 + 6);
        for (int row = 8; row < 10; ++row)
            for (int column = 4; column < 15; ++column)
                for (int vertex : {At(column, row), At(column + 1, row), At(column, row + 1),
                                   At(column, row + 1), At(column + 1, row), At(column + 1, row + 1)})
                    Indexed(vertex);
        for (int vertex : {At(4, 10), At(5, 10), At(4, 11), At(4, 11), At(5, 10), At(5, 11)})
            Indexed(vertex);
        GXEnd();
    };
    ExpectLanesAsOneAtATime(draw, 2000);
}

// Each attribute form the lanes read (a position of three components or two, a normal, which they read for
// its bound alone, a colour of four bytes or none, a coordinate of two components or one, a second
// coordinate attribute the coordinates are generated from), its values given directly or through 8-bit or
// 16-bit indices into arrays of no bound or of one the last index reaches exactly; some positions and
// coordinates not finite (every exponent bit set), which read as 0.
TEST_F(GXVertexLanes, AttributeFormsInLanesReadAsOneAtATime)
{
    struct Form
    {
        const char* m_name;
        uint8_t m_desc; // of every attribute given
        bool m_twoPositionComponents, m_normal, m_color, m_oneCoordComponent, m_secondCoord, m_bounded,
            m_notFinite;
    };
    const Form forms[] = {
        {"8-bit indices", GX_INDEX8, false, false, true, false, false, false, false},
        {"positions x y", GX_INDEX16, true, false, true, false, false, false, false},
        {"positions x y, direct", GX_DIRECT, true, false, true, false, false, false, false},
        {"a normal", GX_INDEX16, false, true, true, false, false, false, false},
        {"a normal, direct", GX_DIRECT, false, true, true, false, false, false, false},
        {"no colour", GX_INDEX8, false, false, false, false, false, false, false},
        {"coordinates s", GX_INDEX16, false, false, true, true, false, false, false},
        {"the second coordinate", GX_INDEX16, false, false, true, false, true, false, false},
        {"the second coordinate, direct", GX_DIRECT, false, true, true, false, true, false, false},
        {"bounded arrays", GX_INDEX16, false, true, true, false, true, true, false},
        {"bounded arrays, 8-bit indices", GX_INDEX8, true, false, true, true, false, true, false},
        {"values not finite", GX_INDEX16, false, false, true, false, true, false, true},
        {"values not finite, direct", GX_DIRECT, true, false, true, false, true, false, true},
    };
    // Rows 0 to 10 of the sheet: 231 vertices, every index within 8 bits.
    constexpr int LAST_ROW = 10, LAST = (LAST_ROW + 1) * COLUMNS - 1;
    std::vector<ColoredVertex> sheet = Sheet();
    std::vector<ColoredVertex> notFinite = sheet;
    for (int vertex = 0; vertex <= LAST; vertex += 7)
    {
        notFinite[vertex].m_position[vertex % 3] = vertex & 8 ? INFINITY : NAN;
        notFinite[vertex + 3].m_st[vertex & 1] = vertex & 16 ? -INFINITY : NAN;
    }
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.m_name);
        const std::vector<ColoredVertex>& vertices = form.m_notFinite ? notFinite : sheet;
        auto emit = [&](int vertex)
        {
            const ColoredVertex& v = vertices[vertex];
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v.m_rgba);
            MatrixIndex();
            switch (form.m_desc)
            {
            case GX_DIRECT:
                if (form.m_twoPositionComponents)
                    GXPosition2f32(v.m_position[0], v.m_position[1]);
                else
                    GXPosition3f32(v.m_position[0], v.m_position[1], v.m_position[2]);
                if (form.m_normal)
                    GXNormal3f32(v.m_st[0], v.m_st[1], vertices[vertex + 1].m_position[0]);
                if (form.m_color)
                    GXColor1u32(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                uint32_t(bytes[2]) << 8 | bytes[3]);
                GXTexCoord2f32(v.m_st[0], v.m_st[1]);
                if (form.m_secondCoord)
                    GXTexCoord2f32(v.m_position[1], v.m_position[2]);
                break;
            case GX_INDEX8:
                GXPosition1x8(static_cast<uint8_t>(vertex));
                if (form.m_normal)
                    GXNormal1x8(static_cast<uint8_t>(vertex));
                if (form.m_color)
                    GXColor1x8(static_cast<uint8_t>(vertex));
                GXTexCoord1x8(static_cast<uint8_t>(vertex));
                if (form.m_secondCoord)
                    GXTexCoord1x8(static_cast<uint8_t>(vertex));
                break;
            default:
                GXPosition1x16(static_cast<uint16_t>(vertex));
                if (form.m_normal)
                    GXNormal1x16(static_cast<uint16_t>(vertex));
                if (form.m_color)
                    GXColor1x16(static_cast<uint16_t>(vertex));
                GXTexCoord1x16(static_cast<uint16_t>(vertex));
                if (form.m_secondCoord)
                    GXTexCoord1x16(static_cast<uint16_t>(vertex));
            }
        };
        auto draw = [&]
        {
            const GXAttrType desc = static_cast<GXAttrType>(form.m_desc);
            GXClearVtxDesc();
            DescribeMore(desc);
            GXSetVtxDesc(GX_VA_POS, desc);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, form.m_twoPositionComponents ? GX_POS_XY : GX_POS_XYZ,
                            GX_F32, 0);
            if (form.m_normal)
            {
                GXSetVtxDesc(GX_VA_NRM, desc);
                GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
            }
            if (form.m_color)
                GXSetVtxDesc(GX_VA_CLR0, desc);
            GXSetVtxDesc(GX_VA_TEX0, desc);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, form.m_oneCoordComponent ? GX_TEX_S : GX_TEX_ST, GX_F32,
                            0);
            if (form.m_secondCoord)
            {
                GXSetVtxDesc(GX_VA_TEX1, desc);
                GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
            }
            // The normals the coordinates' values and the next vertex's x, the second coordinates the
            // positions' y and z; a bound ends at the last vertex's last byte.
            const ColoredVertex& first = vertices[0];
            const struct
            {
                GXAttr m_attribute;
                const void* m_values;
                uint32_t m_bytes;
            } arrays[] = {
                {GX_VA_POS, first.m_position, form.m_twoPositionComponents ? 8u : 12u},
                {GX_VA_NRM, first.m_st, 12},
                {GX_VA_CLR0, &first.m_rgba, 4},
                {GX_VA_TEX0, first.m_st, form.m_oneCoordComponent ? 4u : 8u},
                {GX_VA_TEX1, &first.m_position[1], 8},
            };
            for (const auto& array : arrays)
            {
                GXSetArray(array.m_attribute, array.m_values, sizeof(ColoredVertex));
                if (form.m_bounded)
                    HostGXSetArraySize(array.m_attribute, LAST * sizeof(ColoredVertex) + array.m_bytes);
            }
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * LAST_ROW * 6));
            for (int row = 0; row < LAST_ROW; ++row)
                for (int column = 0; column + 1 < COLUMNS; ++column)
                    for (int vertex : {At(column, row), At(column + 1, row), At(column, row + 1),
                                       At(column, row + 1), At(column + 1, row), At(column + 1, row + 1)})
                        emit(vertex);
            GXEnd();
            // The last cell's far corner last: the bound's last byte read.
            GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>((COLUMNS - 1) * LAST_ROW * 4));
            for (int row = 0; row < LAST_ROW; ++row)
                for (int column = 0; column + 1 < COLUMNS; ++column)
                    for (int vertex :
                         {At(column, row), At(column + 1, row), At(column, row + 1), At(column + 1, row + 1)})
                        emit(vertex);
            GXEnd();
        };
        ExpectLanesAsOneAtATime(draw, 20000, form.m_secondCoord ? GX_TG_TEX1 : GX_TG_TEX0);
    }
}

} // namespace
