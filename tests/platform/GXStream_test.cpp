// The GX command stream: display lists from big-endian bytes, indexed arrays, the FIFO pointers, the
// breakpoint hold and callbacks, the call log, and long and short primitives on every thread count.
#include "GXFixture.h"

#include "foundation/HeapManager.h"
#include "host/HostClock.h"
#include "os/OS.h"
#include "vi/VI.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
void PutBe16(std::vector<uint8_t>& list, uint16_t value)
{
    list.push_back(static_cast<uint8_t>(value >> 8));
    list.push_back(static_cast<uint8_t>(value));
}

void PutBeFloat(std::vector<uint8_t>& list, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        list.push_back(static_cast<uint8_t>(bits >> shift));
}

void PadTo32(std::vector<uint8_t>& list)
{
    while (list.size() % 32)
        list.push_back(0);
}

// Four corners of the square (x, y) to (x + 8, y + 8) and four colours.
struct Arrays
{
    float m_positions[4][3];
    uint8_t m_colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    explicit Arrays(float x, float y)
    {
        const float corners[4][2] = {{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
        for (int i = 0; i < 4; ++i)
            m_positions[i][0] = corners[i][0], m_positions[i][1] = corners[i][1], m_positions[i][2] = -0.5f;
    }
    // The vertex form of the indexed cases: positions by 16-bit and colours by 8-bit indices into these.
    void BindIndexed() const
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
        GXSetArray(GX_VA_POS, m_positions, 12);
        GXSetArray(GX_VA_CLR0, m_colors, 4);
    }
};

struct Counter
{
    static inline int s_breaks = 0;
    static inline int s_drawDones = 0;
    static inline bool s_interruptsWereOff = false;
    static inline void* s_rearmAt = nullptr;
    static void OnBreak()
    {
        ++s_breaks;
        const bool enabled = OSDisableInterrupts();
        s_interruptsWereOff = !enabled;
        OSRestoreInterrupts(enabled);
        if (s_rearmAt)
            GXEnableBreakPt(s_rearmAt);
        s_rearmAt = nullptr;
    }
    static void OnDrawDone() { ++s_drawDones; }
};
} // namespace

using GXStream = GXFixture;

TEST_F(GXStream, DisplayListOfIndexedTrianglesReadsBigEndianIndices)
{
    Arrays arrays(10, 10);
    arrays.BindIndexed();
    // Two triangles of one colour each (the flat colour of vertices 0 and 2), with NOP padding.
    std::vector<uint8_t> list = {0x90};
    PutBe16(list, 6);
    const int vertices[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 2}, {2, 2}, {3, 2}};
    for (const auto& v : vertices)
    {
        PutBe16(list, static_cast<uint16_t>(v[0]));
        list.push_back(static_cast<uint8_t>(v[1]));
    }
    PadTo32(list);
    ASSERT_EQ(list.size(), 32u);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(Pixel(16, 11), Rgb(255, 0, 0)) << "upper-right triangle";
    EXPECT_EQ(Pixel(11, 16), Rgb(0, 0, 255)) << "lower-left triangle";
    EXPECT_EQ(Pixel(9, 9), 0u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GXStream, DisplayListWithDirectBigEndianDataAndOtherPrimitives)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, {10, 200, 30, 255});
    std::vector<uint8_t> list;
    // A fan quad in format 1 (S16 x, y) at (0, 0)-(4, 4), then a strip in format 2 at (10, 0)-(14, 4).
    list.push_back(0xA0 | 1);
    PutBe16(list, 4);
    for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}})
        PutBe16(list, static_cast<uint16_t>(x)), PutBe16(list, static_cast<uint16_t>(y));
    list.push_back(0x48); // vertex cache invalidate
    list.push_back(0x98 | 2);
    PutBe16(list, 4);
    for (auto [x, y] : {std::pair{10.0f, 0.0f}, {14.0f, 0.0f}, {10.0f, 4.0f}, {14.0f, 4.0f}})
        PutBeFloat(list, x), PutBeFloat(list, y), PutBeFloat(list, -0.5f);
    PadTo32(list);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(Pixel(2, 2), Rgb(10, 200, 30));
    EXPECT_EQ(Pixel(12, 2), Rgb(10, 200, 30));
    EXPECT_EQ(Pixel(5, 2), 0u);
}

// Positions and coordinates of F32 components and RGBA8 colours, which host-order vertices read whole, give
// the values a component at a time gives: immediate data, host-order arrays (8- and 16-bit indices) and
// big-endian display lists draw the pixels of the same quad given in full with its components that are not
// finite numbers as 0, and with the missing component of two-component positions and one-component
// coordinates as 0.
TEST_F(GXStream, FloatAndByteAttributesReadTheSameInEveryForm)
{
    std::vector<uint8_t> texels(64);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 37 % 256);
    GXTexObj texture;
    GXInitTexObj(&texture, texels.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                infinity = std::numeric_limits<float>::infinity();
    struct Corner
    {
        float x, y, z, s, t;
        uint8_t rgba[4];
    };
    // A quad whose corners' colours, depths and coordinates differ; one z not a number, one s and one t
    // infinite.
    const Corner corners[4] = {{20.0f, 20.0f, nan, 0.1f, 0.2f, {255, 0, 0, 255}},
                               {60.5f, 22.0f, -0.5f, infinity, 0.1f, {0, 255, 0, 255}},
                               {58.0f, 61.25f, -0.25f, 1.3f, 1.7f, {0, 0, 255, 128}},
                               {21.0f, 59.0f, -0.75f, 0.2f, -infinity, {200, 100, 50, 255}}};
    enum Form
    {
        IMMEDIATE,
        INDEXED8,
        INDEXED16,
        DISPLAY_LIST,
        REFERENCE, // immediate, three and two components, the missing and non-finite ones given as 0
    };
    // Draws the quad in `form`, its positions of 3 or 2 components and its coordinates of 2 or 1.
    auto draw = [&](Form form, bool xyz, bool st)
    {
        ClearEfb({0, 0, 0, 255});
        const bool full = form == REFERENCE;
        GXClearVtxDesc();
        const GXAttrType type = form == INDEXED8 ? GX_INDEX8 : (form == INDEXED16 ? GX_INDEX16 : GX_DIRECT);
        for (GXAttr attribute : {GX_VA_POS, GX_VA_CLR0, GX_VA_TEX0})
            GXSetVtxDesc(attribute, type);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, xyz || full ? GX_POS_XYZ : GX_POS_XY, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, st || full ? GX_TEX_ST : GX_TEX_S, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXLoadTexObj(&texture, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        std::vector<float> positions, coordinates;
        std::vector<uint8_t> colors, list = {static_cast<uint8_t>(GX_QUADS)}; // format 0
        PutBe16(list, 4);
        if (form == IMMEDIATE || full)
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        auto clean = [](float value) { return std::isfinite(value) ? value : 0.0f; };
        for (const Corner& corner : corners)
        {
            float position[3] = {corner.x, corner.y, corner.z}, coordinate[2] = {corner.s, corner.t};
            if (full)
            {
                position[2] = xyz ? clean(position[2]) : 0.0f;
                coordinate[0] = clean(coordinate[0]), coordinate[1] = st ? clean(coordinate[1]) : 0.0f;
            }
            const int positionCount = xyz || full ? 3 : 2, coordinateCount = st || full ? 2 : 1;
            positions.insert(positions.end(), position, position + positionCount);
            coordinates.insert(coordinates.end(), coordinate, coordinate + coordinateCount);
            colors.insert(colors.end(), corner.rgba, corner.rgba + 4);
            for (int i = 0; i < positionCount; ++i)
                PutBeFloat(list, position[i]);
            list.insert(list.end(), corner.rgba, corner.rgba + 4);
            for (int i = 0; i < coordinateCount; ++i)
                PutBeFloat(list, coordinate[i]);
            if (form == IMMEDIATE || full)
            {
                positionCount == 3 ? GXPosition3f32(position[0], position[1], position[2])
                                   : GXPosition2f32(position[0], position[1]);
                GXColor4u8(corner.rgba[0], corner.rgba[1], corner.rgba[2], corner.rgba[3]);
                GXTexCoord2f32(coordinate[0], coordinate[1]); // immediate data has no one-float call: st only
            }
        }
        if (form == IMMEDIATE || full)
            GXEnd();
        else if (form == DISPLAY_LIST)
        {
            PadTo32(list);
            GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        }
        else
        {
            GXSetArray(GX_VA_POS, positions.data(), static_cast<uint8_t>((xyz ? 3 : 2) * sizeof(float)));
            GXSetArray(GX_VA_CLR0, colors.data(), 4);
            GXSetArray(GX_VA_TEX0, coordinates.data(), static_cast<uint8_t>((st ? 2 : 1) * sizeof(float)));
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (uint8_t i = 0; i < 4; ++i)
            {
                if (form == INDEXED8)
                    GXPosition1x8(i), GXColor1x8(i), GXTexCoord1x8(i);
                else
                    GXPosition1x16(i), GXColor1x16(i), GXTexCoord1x16(i);
            }
            GXEnd();
        }
        GXDrawDone();
        std::vector<uint32_t> frame;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                frame.push_back(Pixel(x, y) ^ Depth(x, y) << 8);
        return frame;
    };
    for (bool xyz : {true, false})
        for (bool st : {true, false})
        {
            const std::vector<uint32_t> reference = draw(REFERENCE, xyz, st);
            if (xyz && st)
            {
                ASSERT_NE(reference, draw(REFERENCE, false, false)) << "the depths and t draw differently";
            }
            for (Form form : {IMMEDIATE, INDEXED8, INDEXED16, DISPLAY_LIST})
            {
                if (form == IMMEDIATE && !st)
                    continue; // immediate data has no one-float coordinate
                EXPECT_TRUE(draw(form, xyz, st) == reference)
                    << "form " << form << ", xyz " << xyz << ", st " << st;
            }
        }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GXStream, BadDisplayListsStopWithAMessage)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    std::vector<uint8_t> list = {0x90};
    PutBe16(list, 3);
    for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 4}})
        PutBe16(list, static_cast<uint16_t>(x)), PutBe16(list, static_cast<uint16_t>(y));
    list.push_back(0x77); // no such command
    list.push_back(0x90);
    PutBe16(list, 3000); // more vertices than the list holds
    PadTo32(list);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 255, 255)) << "the first draw is done";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("unknown command 0x77"), std::string::npos);

    m_log.Clear();
    std::vector<uint8_t> truncated = {0x90};
    PutBe16(truncated, 3000);
    PadTo32(truncated);
    GXCallDisplayList(truncated.data(), static_cast<uint32_t>(truncated.size()));
    GXDrawDone();
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(GXStream, RandomDisplayListBytesNeverCrashOrHang)
{
    // Direct data only: every byte the parser reads lies inside the list.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    uint32_t seed = 12345;
    std::vector<uint8_t> list(512);
    for (int round = 0; round < 200; ++round)
    {
        for (uint8_t& byte : list)
        {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 16);
        }
        list[0] = static_cast<uint8_t>(0x80 + (round % 8) * 8); // start with a draw of some kind
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    }
    GXDrawDone();
    EXPECT_FALSE(Messages().empty());
}

TEST_F(GXStream, ImmediateIndexedVerticesReadTheArrays)
{
    Arrays arrays(0, 0);
    arrays.BindIndexed();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (uint16_t i = 0; i < 4; ++i)
    {
        GXPosition1x16(i);
        GXColor1x8(1); // every vertex green
    }
    GXEnd();
    EXPECT_EQ(Pixel(4, 4), Rgb(0, 255, 0));

    // Wrong amount of vertex data: the primitive is dropped with a message.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition1x16(0);
    GXColor1x8(0);
    GXEnd();
    GXDrawDone();
    EXPECT_EQ(Pixel(4, 4), Rgb(0, 255, 0));
    EXPECT_EQ(Messages().size(), 1u);
}

// Values written after a primitive's GXEnd, or before any GXBegin, are logged and land in no primitive: the
// quads around them read only their own vertices (green, then blue where a stray value would make the
// second one's data too long to draw).
TEST_F(GXStream, VertexValuesOutsideAPrimitiveAreLoggedAndLeftOut)
{
    Arrays arrays(0, 0);
    arrays.BindIndexed();
    auto quad = [](uint8_t color)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (uint16_t i = 0; i < 4; ++i)
        {
            GXPosition1x16(i);
            GXColor1x8(color);
        }
        GXEnd();
    };
    GXPosition1x16(3);
    quad(1);
    GXDrawDone();
    EXPECT_EQ(Pixel(4, 4), Rgb(0, 255, 0));
    GXColor1x8(0);
    GXPosition3f32(1.0f, 2.0f, 3.0f);
    quad(2);
    GXDrawDone();
    EXPECT_EQ(Pixel(4, 4), Rgb(0, 0, 255));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& message : messages)
        EXPECT_NE(message.find("outside GXBegin/GXEnd"), std::string::npos) << message;
}

// A primitive longer than any before it: its 16-bit indices are written in line up to the room of its data
// and past it through the call that makes more (at every doubling), half of them at odd offsets after an
// 8-bit one. Every index lands in its place: the frame is the one the same vertices' display list draws, on
// one thread and on four.
TEST_F(GXStream, LongImmediateIndexListsDrawAsTheirDisplayList)
{
    // 15,000 quads of their own corners, 4 x 4 pixels each, each one step along a 19 x 19 grid of cells from
    // the one before, so that every quad's place and colour show in the last frame.
    constexpr int QUADS = 15000, CELLS = 19, VERTICES = 4 * QUADS;
    std::vector<float> positions;
    for (int q = 0; q < QUADS; ++q)
    {
        const float x = static_cast<float>(4 * (q % CELLS)), y = static_cast<float>(4 * (q / CELLS % CELLS));
        for (auto [dx, dy] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}})
            positions.insert(positions.end(), {x + dx, y + dy, -0.5f});
    }
    const uint8_t colors[5][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}};
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetArray(GX_VA_POS, positions.data(), 12);
    GXSetArray(GX_VA_CLR0, colors, 4);
    auto color = [](int vertex) { return static_cast<uint8_t>(vertex / 4 % 5); };
    std::vector<uint8_t> list = {static_cast<uint8_t>(GX_QUADS)};
    PutBe16(list, static_cast<uint16_t>(VERTICES));
    for (int v = 0; v < VERTICES; ++v)
        PutBe16(list, static_cast<uint16_t>(v)), list.push_back(color(v));
    PadTo32(list);
    auto frame = [&]
    {
        GXDrawDone();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 4 * CELLS; ++y)
            for (int x = 0; x < 4 * CELLS; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    };
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        HostGXSetThreadCount(threads);
        ClearEfb({0, 0, 0, 0});
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        const std::vector<uint32_t> listed = frame();
        ClearEfb({0, 0, 0, 0});
        GXBegin(GX_QUADS, GX_VTXFMT0, VERTICES);
        for (int v = 0; v < VERTICES; ++v)
        {
            GXPosition1x16(static_cast<uint16_t>(v));
            GXColor1x8(color(v));
        }
        GXEnd();
        EXPECT_EQ(frame(), listed);
        // The last quads (of every colour) cover the grid.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), 0u), 0);
    }
    EXPECT_TRUE(Messages().empty());
}

// Primitives past the vertex cache's least length, of positions by 16-bit index with colours given directly
// and of positions given directly with colours by 8-bit index, in host order: each vertex's attributes read
// from their own places (triangle t in its own colour at (16 t, 40) and (16 t, 80)); one index past its
// array fails its whole draw, with the message.
TEST_F(GXStream, LongPrimitivesReadIndexedAndDirectAttributesFromTheirOwnPlaces)
{
    constexpr int TRIANGLES = 30;
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    auto corner = [](int t, int k, float top) {
        return std::array<float, 3>{16.0f * t + (k == 1 ? 12.0f : 0.0f), top + (k == 2 ? 12.0f : 0.0f), -0.5f};
    };
    auto color = [](int t) {
        return std::array<uint8_t, 4>{uint8_t(8 * t), uint8_t(255 - 8 * t), uint8_t(5 * t), 255};
    };
    for (int t = 0; t < TRIANGLES; ++t)
    {
        for (int k = 0; k < 3; ++k)
            for (float value : corner(t, k, 40.0f))
                positions.push_back(value);
        for (uint8_t byte : color(t))
            colors.push_back(byte);
    }
    GXSetArray(GX_VA_POS, positions.data(), 12);
    HostGXSetArraySize(GX_VA_POS, static_cast<uint32_t>(positions.size() * sizeof(float)));
    GXSetArray(GX_VA_CLR0, colors.data(), 4);
    HostGXSetArraySize(GX_VA_CLR0, static_cast<uint32_t>(colors.size()));
    auto packed = [&](int t)
    {
        const std::array<uint8_t, 4> c = color(t);
        return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
    };
    // Positions by index (the last draw's vertex 50 names one past the array), colours direct.
    auto indexedPositions = [&](int past)
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * TRIANGLES);
        for (int v = 0; v < 3 * TRIANGLES; ++v)
        {
            GXPosition1x16(static_cast<uint16_t>(v == past ? 3 * TRIANGLES : v));
            GXColor1u32(packed(v / 3));
        }
        GXEnd();
    };
    indexedPositions(-1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * TRIANGLES);
    for (int v = 0; v < 3 * TRIANGLES; ++v)
    {
        const std::array<float, 3> p = corner(v / 3, v % 3, 80.0f);
        GXPosition3f32(p[0], p[1], p[2]);
        GXColor1x8(static_cast<uint8_t>(v / 3));
    }
    GXEnd();
    GXDrawDone();
    for (int t = 0; t < TRIANGLES; ++t)
    {
        const std::array<uint8_t, 4> c = color(t);
        EXPECT_EQ(Pixel(16 * t + 2, 42), Rgb(c[0], c[1], c[2])) << t;
        EXPECT_EQ(Pixel(16 * t + 2, 82), Rgb(c[0], c[1], c[2])) << t;
        EXPECT_EQ(Pixel(16 * t + 13, 42), 0u) << t;
    }
    EXPECT_TRUE(Messages().empty());

    ClearEfb({0, 0, 0, 255});
    indexedPositions(50);
    GXDrawDone();
    for (int t = 0; t < TRIANGLES; ++t)
        EXPECT_EQ(Pixel(16 * t + 2, 42), 0u) << t;
    const std::vector<std::string> messages = Messages();
    const std::string past = "GX: index " + std::to_string(3 * TRIANGLES) +
                             " of attribute 9 reaches past its array of " +
                             std::to_string(positions.size() * sizeof(float)) + " bytes";
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.find(past) != std::string::npos; }));
}

TEST_F(GXStream, IndexedReadsStayInsideTheArraysTheHostBounded)
{
    // The arrays hold four positions and four colours; the host says so. A draw whose indices stay inside
    // draws as without the bound; one that names position 4 (past the array) is dropped with a message.
    Arrays arrays(0, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetArray(GX_VA_POS, arrays.m_positions, 12);
    HostGXSetArraySize(GX_VA_POS, sizeof arrays.m_positions);
    GXSetArray(GX_VA_CLR0, arrays.m_colors, 4);
    HostGXSetArraySize(GX_VA_CLR0, sizeof arrays.m_colors);
    std::vector<uint8_t> inside = {0x80, 0, 4, 0, 1, 1, 1, 2, 1, 3, 1};
    PadTo32(inside);
    GXCallDisplayList(inside.data(), static_cast<uint32_t>(inside.size()));
    GXDrawDone();
    EXPECT_EQ(Pixel(4, 4), Rgb(0, 255, 0));
    EXPECT_TRUE(Messages().empty());

    // Moved right by 16: the square of positions 0, 1, 2 and 4 would reach past the four positions.
    Arrays right(16, 0);
    GXSetArray(GX_VA_POS, right.m_positions, 12);
    HostGXSetArraySize(GX_VA_POS, sizeof right.m_positions);
    std::vector<uint8_t> past = {0x90, 0, 3, 0, 0, 1, 0, 4, 0};
    PadTo32(past);
    GXCallDisplayList(past.data(), static_cast<uint32_t>(past.size()));
    GXDrawDone();
    EXPECT_EQ(Pixel(20, 2), 0u) << "the triangle reading past the array is not drawn";
    auto logged = [this](const std::string& text)
    {
        const std::vector<std::string> messages = Messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&text](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("GX: index 4 of attribute 9 reaches past its array of 48 bytes"));
    EXPECT_TRUE(logged("GXCallDisplayList: the draw at byte 0 does not fit its 3 vertices"));

    // A colour index past its array fails the same way.
    std::vector<uint8_t> colour = {0x90, 0, 3, 0, 4, 1, 0, 2, 0};
    PadTo32(colour);
    GXCallDisplayList(colour.data(), static_cast<uint32_t>(colour.size()));
    GXDrawDone();
    EXPECT_EQ(Pixel(20, 2), 0u);
    EXPECT_TRUE(logged("GX: index 4 of attribute 11 reaches past its array of 16 bytes"));

    // A long list (drawn in parts on several threads) whose last vertex, after its 1,200th triangle, names
    // position 4 fails as a whole, on one thread as on four.
    std::vector<uint8_t> longList = {0x90};
    PutBe16(longList, 3601);
    for (int t = 0; t < 1200; ++t)
        longList.insert(longList.end(), {0, 0, 1, 1, 2, 2});
    longList.insert(longList.end(), {4, 0});
    PadTo32(longList);
    for (int threads : {1, 4})
    {
        HostGXSetThreadCount(threads);
        m_log.Clear();
        GXCallDisplayList(longList.data(), static_cast<uint32_t>(longList.size()));
        GXDrawDone();
        EXPECT_EQ(Pixel(20, 2), 0u) << threads << " threads";
        EXPECT_TRUE(logged("GXCallDisplayList: the draw at byte 0 does not fit its 3601 vertices"))
            << threads << " threads";
    }
}

TEST_F(GXStream, WritePointerMovesThirtyTwoBytesACommandAndWraps)
{
    std::vector<uint8_t> fifo(64 * 32);
    GXFifoObj* object = GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    ASSERT_EQ(object, GXGetCPUFifo());
    void *read = nullptr, *write = nullptr;
    GXGetFifoPtrs(object, &read, &write);
    EXPECT_EQ(write, fifo.data());
    GXSetCullMode(GX_CULL_NONE);
    GXSetCullMode(GX_CULL_NONE);
    GXGetFifoPtrs(object, &read, &write);
    EXPECT_EQ(write, fifo.data() + 64);
    EXPECT_EQ(read, fifo.data()) << "nothing executed before the flush";
    GXFlush();
    GXGetFifoPtrs(object, &read, &write);
    EXPECT_EQ(read, write);
    for (int i = 0; i < 62; ++i)
        GXSetCullMode(GX_CULL_NONE);
    GXGetFifoPtrs(object, &read, &write);
    EXPECT_EQ(write, fifo.data()) << "64 commands wrap to the start";
}

// A depth poke issued with nothing waiting runs in place of waiting in the stream: the FIFO's pointers and
// an armed breakpoint still meet it as a command, which the GPU does not reach where the breakpoint stands
// at the stream's place and after which it calls back where it stands one command on.
TEST_F(GXStream, PokeWithNothingWaitingMeetsTheFifoAndTheBreakpointAsACommand)
{
    std::vector<uint8_t> fifo(64 * 32);
    ASSERT_EQ(GXInit(fifo.data(), static_cast<uint32_t>(fifo.size())), GXGetCPUFifo());
    struct Case
    {
        const char* name;
        int armedAt; // commands past the stream's place; -1: none armed
        bool runsAtOnce;
        int breaks;
    };
    const Case cases[] = {
        {"no breakpoint", -1, true, 0},
        {"at the stream's place", 0, false, 1},
        {"one command on", 1, true, 1},
        {"two commands on", 2, true, 0},
    };
    GXSetBreakPtCallback(Counter::OnBreak);
    Counter::s_rearmAt = nullptr;
    uint32_t depth = 0x100000;
    for (const Case& test : cases)
    {
        // From the FIFO's last command, so that the places past it wrap to its start.
        while (true)
        {
            void* write = nullptr;
            GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
            if (static_cast<uint8_t*>(write) == fifo.data() + fifo.size() - 32)
                break;
            GXSetCullMode(GX_CULL_NONE);
        }
        GXFlush();
        Counter::s_breaks = 0;
        const size_t place = fifo.size() - 32;
        if (test.armedAt >= 0)
            GXEnableBreakPt(fifo.data() + (place + 32 * test.armedAt) % fifo.size());
        GXPokeZ(5, 5, ++depth);
        void *read = nullptr, *write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
        EXPECT_EQ(write, fifo.data()) << test.name << ": one command written";
        EXPECT_EQ(read, test.runsAtOnce ? write : fifo.data() + place) << test.name;
        EXPECT_EQ(Counter::s_breaks, test.breaks) << test.name;
        GXDisableBreakPt();
        GXFlush();
        EXPECT_EQ(HostGXReadDepth(5, 5), depth) << test.name;
    }
    GXSetBreakPtCallback(nullptr);
}

TEST_F(GXStream, BreakpointCallsBackOnceAndHoldsTheGpuUntilReleased)
{
    Counter::s_breaks = 0;
    Counter::s_rearmAt = nullptr;
    GXSetBreakPtCallback(Counter::OnBreak);
    Rect(0, 0, 2, 2, 0xFF0000FF);
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
    GXEnableBreakPt(write);
    Rect(4, 0, 6, 2, 0x00FF00FF); // after the breakpoint
    GXFlush();
    EXPECT_EQ(Counter::s_breaks, 1);
    EXPECT_TRUE(Counter::s_interruptsWereOff) << "the callback runs holding the interrupt lock";
    GXFlush();
    EXPECT_EQ(Counter::s_breaks, 1) << "once per arming";
    uint32_t color = 0;
    GXPeekARGB(0, 0, &color);
    EXPECT_EQ(Messages().size(), 1u) << "peeking a held GPU is refused";
    m_log.Clear();
    GXDrawDone();
    EXPECT_EQ(Messages().size(), 1u) << "waiting for a held GPU returns with a message";

    GXDisableBreakPt(); // lets the GPU run on at once
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(4, 0), Rgb(0, 255, 0));
    GXSetBreakPtCallback(nullptr);
}

TEST_F(GXStream, VerticesWaitingBehindAHeldBreakpointDrawWhateverRanBeforeThem)
{
    // Each round: one square runs up to the breakpoint, the next waits behind it while the GPU is held (the
    // stream gives back what ran), then the hold ends.
    const uint32_t colours[5] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0x00FFFFFF};
    Rect(0, 0, 2, 2, colours[0]);
    for (int round = 1; round < 5; ++round)
    {
        void* write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
        GXEnableBreakPt(write);
        Rect(4.0f * round, 0, 4.0f * round + 2, 2, colours[round]);
        GXFlush();
        EXPECT_NE(Pixel(4 * round, 0),
                  Rgb(colours[round] >> 24, (colours[round] >> 16) & 0xFF, (colours[round] >> 8) & 0xFF))
            << "held: round " << round << " has not drawn";
        GXDisableBreakPt();
    }
    GXDrawDone();
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(Pixel(4 * round, 0),
                  Rgb(colours[round] >> 24, (colours[round] >> 16) & 0xFF, (colours[round] >> 8) & 0xFF))
            << "round " << round;
}

TEST_F(GXStream, CallbackThatReArmsElsewhereLetsTheGpuRunToTheNextBreakpoint)
{
    Counter::s_breaks = 0;
    GXSetBreakPtCallback(Counter::OnBreak);
    void *first = nullptr, *second = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &first);
    Rect(0, 0, 2, 2, 0xFF0000FF);
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &second);
    Rect(4, 0, 6, 2, 0x00FF00FF);
    Counter::s_rearmAt = second;
    GXEnableBreakPt(first);
    GXFlush();
    EXPECT_EQ(Counter::s_breaks, 2) << "the first callback moved the breakpoint, the second left it";
    GXDisableBreakPt();
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(4, 0), Rgb(0, 255, 0));
    GXSetBreakPtCallback(nullptr);
}

TEST_F(GXStream, CallbackThatReArmsWhereItStoppedKeepsTheGpuHeld)
{
    Counter::s_breaks = 0;
    GXSetBreakPtCallback(Counter::OnBreak);
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
    Rect(0, 0, 2, 2, 0xFF0000FF);
    Counter::s_rearmAt = write;
    GXEnableBreakPt(write);
    GXFlush();
    EXPECT_EQ(Counter::s_breaks, 1) << "no second callback for the same stop";
    GXDisableBreakPt();
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 0, 0));
    GXSetBreakPtCallback(nullptr);
}

TEST_F(GXStream, AGpuAlwaysAFrameBehindKeepsOnlyTheCommandsThatWait)
{
    // Each frame re-arms the breakpoint at the end of the frame before: the GPU runs up to it and holds with
    // the newest frame waiting, so the stream is never empty. Depth pokes wait in line with the draws.
    void* previous = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &previous);
    GXEnableBreakPt(previous);
    // The most the stream holds in the first and in the second half of the run.
    size_t largest[2] = {0, 0};
    constexpr int frames = 8000;
    for (int frame = 0; frame < frames; ++frame)
    {
        const float x = static_cast<float>(frame % 60) * 2.0f;
        Rect(x, 10, x + 2, 12, frame % 2 ? 0x00FF00FF : 0xFF0000FF);
        GXPokeZ(static_cast<uint16_t>(frame % 60), 20, 0x123456);
        void* write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
        GXEnableBreakPt(previous);
        GXFlush();
        previous = write;
        size_t& half = largest[frame < frames / 2 ? 0 : 1];
        half = std::max(half, HostGXQueuedBytes());
    }
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    // Kept whole, the second half would hold twice what the first did.
    EXPECT_LT(largest[1], largest[0] + largest[0] / 4) << largest[0] << " then " << largest[1];
    GXDisableBreakPt();
    // The last frame (7999, odd) drew green at x 118 and poked column 59; the one before, red at x 116.
    EXPECT_EQ(Pixel(118, 10), Rgb(0, 255, 0));
    EXPECT_EQ(Pixel(116, 10), Rgb(255, 0, 0));
    EXPECT_EQ(HostGXReadDepth(59, 20), 0x123456u);
    EXPECT_EQ(HostGXQueuedBytes(), 0u);
}

namespace
{
// The retraces of a test on the virtual clock, and whether each lets the held GPU run on (as the frame
// queue's post-retrace callback does).
struct RETRACES
{
    static inline int s_count = 0;
    static inline bool s_release = false;
    static void OnPostRetrace(unsigned long)
    {
        ++s_count;
        if (s_release)
            GXDisableBreakPt();
    }
    explicit RETRACES(bool release)
    {
        s_count = 0;
        s_release = release;
        HostClockSetVirtual(true);
        m_previous = VISetPostRetraceCallback(OnPostRetrace);
    }
    ~RETRACES()
    {
        VISetPostRetraceCallback(m_previous);
        HostClockSetVirtual(false);
    }
    VIRetraceCallback m_previous;
};

class GXFullFifo : public GXFixture
{
protected:
    // Three times the fixture's FIFO of 2,048 commands, issued while the GPU is held at a breakpoint after a
    // red square; a green square after them.
    static void IssuePastTheFifoWhileHeld()
    {
        Rect(0, 0, 2, 2, 0xFF0000FF);
        void* write = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
        GXEnableBreakPt(write);
        GXFlush();
        for (int i = 0; i < 3 * 2048; ++i)
            GXSetCullMode(GX_CULL_NONE);
        Rect(4, 0, 6, 2, 0x00FF00FF);
    }
};
} // namespace

TEST_F(GXFullFifo, TheCpuWaitsForTheRetraceThatLetsTheHeldGpuRunOn)
{
    // The console's CPU stops on a full FIFO until the GPU has read it down; a retrace ends the hold. Were
    // the stream to take more than the FIFO, the breakpoint's place would name several points of it and the
    // waiting commands would grow with every frame.
    RETRACES retraces(true);
    IssuePastTheFifoWhileHeld();
    // A retrace of the host's own clock may come in besides the one the wait asked for.
    EXPECT_GE(retraces.s_count, 1) << "a retrace let the GPU run on";
    EXPECT_LT(retraces.s_count, 8) << "long before the wait gives up";
    EXPECT_LT(HostGXQueuedBytes(), 2048u * 32) << "no more waits than the FIFO holds";
    GXDrawDone();
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(4, 0), Rgb(0, 255, 0));
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(GXFullFifo, AGpuHeldForGoodPastAFullFifoIsLoggedOnceAndTheCallsGoOn)
{
    RETRACES retraces(false);
    IssuePastTheFifoWhileHeld();
    // A retrace of the host's own clock may come in while the test reads the count.
    EXPECT_GE(retraces.s_count, 8) << "the wait gave up after eight retraces";
    EXPECT_LT(retraces.s_count, 16) << "and did not wait again";
    EXPECT_EQ(m_log.CountHolding("GX: the FIFO is full and the GPU stays held at the breakpoint"), 1);
    EXPECT_NE(Pixel(4, 0), Rgb(0, 255, 0)) << "still held";
    GXDisableBreakPt();
    EXPECT_EQ(Pixel(4, 0), Rgb(0, 255, 0));
}

TEST_F(GXStream, MemoryReleasedWhileTheGpuIsHeldGoesBackOnlyAfterTheWaitingCommandsRan)
{
    // Releases that have to wait record the GPU's progress: the square drawn before them has run by then.
    struct RELEASE
    {
        static void Record(void* context, void* block)
        {
            auto* log = static_cast<std::vector<std::pair<void*, uint32_t>>*>(context);
            log->push_back({block, HostGXReadColor(1, 1)});
        }
    };
    std::vector<std::pair<void*, uint32_t>> released;
    int idle = 0, held = 0;

    // An idle GPU: at once.
    HostGXReleaseAfterQueued(RELEASE::Record, &released, &idle);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, &idle);

    // Held at a breakpoint before a red square: only once the square has been drawn.
    void* here = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &here);
    GXEnableBreakPt(here);
    Rect(0, 0, 4, 4, 0xFF0000FF);
    HostGXReleaseAfterQueued(RELEASE::Record, &released, &held);
    GXFlush();
    EXPECT_EQ(released.size(), 1u) << "released while the GPU still waits";
    GXDisableBreakPt();
    GXFlush();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1].first, &held);
    EXPECT_EQ(released[1].second, Rgb(255, 0, 0));
}

TEST_F(GXStream, DrawDoneCallbackRunsWhenTheTokenIsReached)
{
    Counter::s_drawDones = 0;
    GXSetDrawDoneCallback(Counter::OnDrawDone);
    Rect(0, 0, 2, 2, 0xFF0000FF);
    EXPECT_EQ(Counter::s_drawDones, 0);
    GXSetDrawDone();
    EXPECT_EQ(Counter::s_drawDones, 1);
    GXSetDrawDoneCallback(nullptr);
}

TEST_F(GXStream, CallLogRecordsStateCallsButNotVertexData)
{
    HostGXClearCallLog();
    HostGXSetCallLog(true);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    HostGXSetCallLog(false);
    const std::vector<std::string> expected = {"GXSetBlendMode(1, 4, 5, 0)", "GXSetTevOp(0, 4)",
                                               "GXBegin(128, 0, 4)", "GXEnd()"};
    EXPECT_EQ(HostGXGetCallLog(), expected);
}

// Primitives long enough to be transformed in parts on the tile threads draw the same colour and depth,
// and fail the same way, on one thread as on several: direct and indexed data, the vertex cache, lighting.
TEST_F(GXStream, LongPrimitivesDrawTheSameOnEveryThreadCount)
{
    // A 31 x 31 grid of corners over the screen, drawn as 1,800 triangles (5,400 vertices: five whole parts
    // and a short one).
    constexpr int SIDE = 31;
    std::vector<float> positions, normals;
    std::vector<uint8_t> colors;
    for (int j = 0; j < SIDE; ++j)
        for (int i = 0; i < SIDE; ++i)
        {
            positions.insert(positions.end(),
                             {10.0f + i * 20.3f, 8.0f + j * 14.7f, -(0.2f + 0.02f * ((i * 7 + j) % 30))});
            const float nx = (i - 15) / 40.0f, ny = (j - 15) / 40.0f,
                        nz = std::sqrt(1.0f - nx * nx - ny * ny);
            normals.insert(normals.end(), {nx, ny, nz});
            colors.insert(colors.end(), {static_cast<uint8_t>(i * 8), static_cast<uint8_t>(j * 8),
                                         static_cast<uint8_t>((i * j) & 255), 255});
        }
    std::vector<uint16_t> corners;
    for (int j = 0; j + 1 < SIDE; ++j)
        for (int i = 0; i + 1 < SIDE; ++i)
        {
            const uint16_t a = static_cast<uint16_t>(j * SIDE + i), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + SIDE), d = static_cast<uint16_t>(c + 1);
            corners.insert(corners.end(), {a, b, d, a, d, c});
        }
    // Each corner as direct data or as indices into the arrays, per attribute.
    auto list = [&](bool direct, int indexedAttributes)
    {
        std::vector<uint8_t> bytes = {GX_TRIANGLES};
        PutBe16(bytes, static_cast<uint16_t>(corners.size()));
        for (uint16_t corner : corners)
        {
            if (direct)
            {
                for (int k = 0; k < 3; ++k)
                    PutBeFloat(bytes, positions[corner * 3 + k]);
                bytes.insert(bytes.end(), colors.begin() + corner * 4, colors.begin() + corner * 4 + 4);
                continue;
            }
            for (int k = 0; k < indexedAttributes; ++k)
                PutBe16(bytes, corner);
        }
        PadTo32(bytes);
        return bytes;
    };
    auto indexed = [&](int second)
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(static_cast<GXAttr>(second), GX_INDEX16);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetArray(GX_VA_POS, positions.data(), 12);
    };
    const std::vector<uint8_t> directList = list(true, 0), indexedList = list(false, 2);
    const std::vector<std::pair<const char*, std::function<const std::vector<uint8_t>*()>>> setUps = {
        {"direct positions and colours", [&] { return &directList; }},
        {"indexed positions and colours",
         [&]
         {
             indexed(GX_VA_CLR0);
             GXSetArray(GX_VA_CLR0, colors.data(), 4);
             return &indexedList;
         }},
        {"indexed positions and normals, lit, depth compared",
         [&]
         {
             indexed(GX_VA_NRM);
             GXSetArray(GX_VA_NRM, normals.data(), 12);
             Mtx identity;
             PSMTXIdentity(identity);
             GXLoadNrmMtxImm(identity, GX_PNMTX0);
             GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
             GXSetChanAmbColor(GX_COLOR0A0, {30, 30, 40, 255});
             GXSetChanMatColor(GX_COLOR0A0, {220, 180, 120, 255});
             GXLightObj light;
             GXInitLightPos(&light, 300.0f, 200.0f, 400.0f);
             GXInitLightColor(&light, {255, 255, 255, 255});
             GXLoadLightObjImm(&light, GX_LIGHT0);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
             return &indexedList;
         }},
        {"colour array missing: nothing drawn", [&]
         {
             indexed(GX_VA_CLR0);
             return &indexedList;
         }}};
    for (const auto& [name, setUp] : setUps)
    {
        std::vector<uint32_t> frames[2];
        std::vector<std::string> messages[2];
        const int threads[2] = {1, 4};
        for (int run = 0; run < 2; ++run)
        {
            m_log.Clear();
            SetUp();
            HostGXSetThreadCount(threads[run]);
            ClearEfb({40, 60, 80, 255});
            const std::vector<uint8_t>* bytes = setUp();
            GXCallDisplayList(bytes->data(), static_cast<uint32_t>(bytes->size()));
            GXDrawDone();
            for (int y = 0; y < 456; ++y)
                for (int x = 0; x < 640; ++x)
                    frames[run].insert(frames[run].end(), {Pixel(x, y), Depth(x, y)});
            messages[run] = Messages();
        }
        EXPECT_TRUE(frames[0] == frames[1]) << name;
        EXPECT_EQ(messages[0], messages[1]) << name;
        const size_t drawn = static_cast<size_t>(
            std::count_if(frames[0].begin(), frames[0].end(),
                          [&](uint32_t v) { return v != Rgb(40, 60, 80) && v != GX_MAX_Z24; }));
        if (std::string(name).find("missing") != std::string::npos)
        {
            EXPECT_EQ(drawn, 0u) << name;
            EXPECT_EQ(messages[0].size(), 1u) << name;
        }
        else
            EXPECT_GT(drawn, 200000u) << name << ": the grid covers most of the screen";
    }
}

// A strip turns every other triangle back to the first one's winding: under back-face culling a long strip
// (set up in parts on several threads, or on one) covers its whole band.
TEST_F(GXStream, LongStripUnderBackFaceCullingCoversItsBand)
{
    constexpr int PAIRS = 1200; // 2,398 triangles
    std::vector<uint8_t> list = {GX_TRIANGLESTRIP};
    PutBe16(list, 2 * PAIRS);
    for (int i = 0; i < PAIRS; ++i)
        for (float y : {300.0f, 100.0f})
        {
            PutBeFloat(list, 10.0f + 620.0f * i / (PAIRS - 1)), PutBeFloat(list, y), PutBeFloat(list, -0.5f);
            list.insert(list.end(), {200, 100, 50, 255});
        }
    PadTo32(list);
    for (int threads : {1, 4})
    {
        SetUp();
        HostGXSetThreadCount(threads);
        ClearEfb({0, 0, 0, 255});
        GXSetCullMode(GX_CULL_BACK);
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        GXDrawDone();
        int missing = 0;
        for (int y = 100; y < 300; ++y)
            for (int x = 10; x < 630; ++x)
                missing += Pixel(x, y) != Rgb(200, 100, 50);
        EXPECT_EQ(missing, 0) << threads << " threads";
        EXPECT_EQ(Pixel(5, 200), Rgb(0, 0, 0));
    }
}

// Primitives too short for parts are recorded on several tile threads and set up, in batches, on them: a
// frame of many of them (layers of quads under changing draw states, a fan moved by the position matrix, a
// strip under back-face culling, points, indexed squares, a read of the frame buffer between them, and a
// display list stopped by an index past its array) draws the same colours and depths, with the same
// messages, on one thread as on four, each tile's triangles in issue order.
TEST_F(GXStream, ShortPrimitivesDrawTheSameOnEveryThreadCount)
{
    constexpr int LAYERS = 300; // 600 triangles: set up in more than one batch
    auto layerColor = [](int k) { return Rgb(k & 255, (k * 7) & 255, 100); };
    constexpr float FAN_X = 150, FAN_Y = 310, RADIUS = 70; // moved by (10, 5)
    constexpr int FAN_TRIANGLES = 700, STRIP_PAIRS = 451, POINTS = 500;
    const uint32_t fanColor = Rgb(10, 200, 30), stripColor = Rgb(200, 100, 50), pointColor = Rgb(250, 250, 0);
    Arrays square(600, 400), past(616, 400);
    std::vector<uint8_t> indexed = {0x80, 0, 4, 0, 1, 1, 1, 2, 1, 3, 1};
    const size_t stop = indexed.size();
    indexed.insert(indexed.end(), {0x90, 0, 3, 0, 0, 1, 0, 4, 0});
    const size_t after = indexed.size();
    indexed.insert(indexed.end(), {0x80, 0, 4, 0, 2, 1, 2, 2, 2, 3, 2}); // blue, after the failing draw: not run
    PadTo32(indexed);
    auto draw = [&](uint32_t* peeked)
    {
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        for (int k = 0; k < LAYERS; ++k)
        {
            // Half the layers take their colour from a register set for each (a draw state each), the others
            // from their vertices.
            const bool fromRegister = k % 60 >= 30;
            const uint32_t color = layerColor(k);
            if (fromRegister)
            {
                GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
                GXSetTevColor(GX_TEVREG0, {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                           static_cast<uint8_t>(color), 255});
            }
            else
                GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
            Rect(4.0f + k, 20, 636.0f - k, 200, fromRegister ? 0x000000FF : color << 8 | 255, 0.9f - 0.002f * k);
        }
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXPeekARGB(320, 100, peeked); // the layers drawn first
        Mtx moved;
        PSMTXIdentity(moved);
        moved[0][3] = 10, moved[1][3] = 5;
        GXLoadPosMtxImm(moved, GX_PNMTX0);
        GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, FAN_TRIANGLES + 2);
        Vertex(FAN_X, FAN_Y, 0.3f, fanColor << 8 | 255);
        for (int i = 0; i <= FAN_TRIANGLES; ++i)
        {
            const double angle = 2 * 3.14159265358979 * i / FAN_TRIANGLES;
            Vertex(FAN_X + RADIUS * static_cast<float>(std::cos(angle)),
                   FAN_Y + RADIUS * static_cast<float>(std::sin(angle)), 0.3f, fanColor << 8 | 255);
        }
        GXEnd();
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCullMode(GX_CULL_BACK);
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * STRIP_PAIRS);
        for (int i = 0; i < STRIP_PAIRS; ++i)
            for (float y : {300.0f, 240.0f})
                Vertex(300.0f + 330.0f * i / (STRIP_PAIRS - 1), y, 0.3f, stripColor << 8 | 255);
        GXEnd();
        GXSetCullMode(GX_CULL_NONE);
        GXSetPointSize(24, GX_TO_ZERO); // 4 pixels
        GXBegin(GX_POINTS, GX_VTXFMT0, POINTS);
        for (int i = 0; i < POINTS; ++i)
            Vertex(22.0f + (i % 50) * 5, 402.0f + (i / 50) * 5, 0.3f, pointColor << 8 | 255);
        GXEnd();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
        GXSetArray(GX_VA_POS, square.m_positions, 12);
        HostGXSetArraySize(GX_VA_POS, sizeof square.m_positions);
        GXSetArray(GX_VA_CLR0, square.m_colors, 4);
        HostGXSetArraySize(GX_VA_CLR0, sizeof square.m_colors);
        GXCallDisplayList(indexed.data(), static_cast<uint32_t>(indexed.size()));
        GXSetArray(GX_VA_POS, past.m_positions, 12);
        HostGXSetArraySize(GX_VA_POS, sizeof past.m_positions);
        GXCallDisplayList(indexed.data(), static_cast<uint32_t>(indexed.size()));
        GXDrawDone();
    };
    std::vector<uint32_t> frames[2];
    std::vector<std::string> messages[2];
    const int threads[2] = {1, 4};
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(std::to_string(threads[run]) + " threads");
        SetUp();
        m_log.Clear();
        HostGXSetThreadCount(threads[run]);
        ClearEfb({0, 0, 0, 255});
        uint32_t peeked = 0;
        draw(&peeked);
        EXPECT_EQ(peeked, 0xFF000000 | layerColor(LAYERS - 1));
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
                frames[run].insert(frames[run].end(), {Pixel(x, y), Depth(x, y)});
        messages[run] = Messages();
        // Each layer over the ones before it, where it covers them.
        int wrong = 0;
        for (int y = 20; y < 200; y += 9)
            for (int x = 4; x < 636; ++x)
                wrong += Pixel(x, y) != layerColor(std::min({x - 4, 635 - x, LAYERS - 1}));
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Pixel(FAN_X + 10, FAN_Y + 5), fanColor);
        EXPECT_EQ(Pixel(FAN_X + 10 + RADIUS - 2, FAN_Y + 5), fanColor);
        EXPECT_EQ(Pixel(FAN_X + 10 + RADIUS + 2, FAN_Y + 5), 0u) << "the fan is moved by the matrix";
        int missing = 0;
        for (int y = 240; y < 300; ++y)
            for (int x = 300; x < 630; ++x)
                missing += Pixel(x, y) != stripColor;
        EXPECT_EQ(missing, 0) << "the strip covers its band under back-face culling";
        for (int i = 0; i < POINTS; i += 7)
        {
            const int x = 22 + (i % 50) * 5, y = 402 + (i / 50) * 5;
            EXPECT_EQ(Pixel(x - 2, y - 2), pointColor) << i;
            EXPECT_EQ(Pixel(x + 1, y + 1), pointColor) << i;
            EXPECT_EQ(Pixel(x + 2, y + 2), 0u) << i;
        }
        EXPECT_EQ(Pixel(604, 404), Rgb(0, 255, 0)) << "the indexed square, and not the draw after the failing one";
        EXPECT_EQ(Pixel(620, 404), Rgb(0, 255, 0)) << "the square the moved arrays give";
        const std::string stopped = "GXCallDisplayList: the draw at byte " + std::to_string(stop) +
                                    " does not fit its 3 vertices";
        EXPECT_EQ(std::count(messages[run].begin(), messages[run].end(), stopped), 2)
            << "each list stops at its failing draw, before the one at byte " << after;
    }
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_EQ(messages[0], messages[1]);
}

// Sprites as the renderer draws them: a point size set before each one-point primitive. Recorded on several
// tile threads, each point keeps the size it was issued with (side size / 6 pixels: k x k pixels for a size
// of 6 k), the vertex state they share otherwise, and the same pixels as on one thread.
TEST_F(GXStream, OnePointPrimitivesKeepTheirOwnSizeOnEveryThreadCount)
{
    constexpr int COLUMNS = 75, ROWS = 50; // 3,750 points in cells of 8 x 8 pixels
    const uint32_t color = Rgb(40, 220, 90);
    auto side = [](int i) { return 1 + (i * 7 + i / COLUMNS) % 6; };
    std::vector<uint32_t> frames[2];
    const int threads[2] = {1, 4};
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(std::to_string(threads[run]) + " threads");
        SetUp();
        HostGXSetThreadCount(threads[run]);
        ClearEfb({0, 0, 0, 255});
        GXSetCullMode(GX_CULL_NONE);
        for (int i = 0; i < COLUMNS * ROWS; ++i)
        {
            GXSetPointSize(static_cast<uint8_t>(6 * side(i)), static_cast<GXTexOffset>(i % 6));
            GXBegin(GX_POINTS, GX_VTXFMT0, 1);
            Vertex(4.0f + 8.0f * (i % COLUMNS), 4.0f + 8.0f * (i / COLUMNS), 0.3f, color << 8 | 255);
            GXEnd();
        }
        GXDrawDone();
        int wrong = 0;
        for (int i = 0; i < COLUMNS * ROWS; ++i)
        {
            int covered = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    covered += Pixel(8 * (i % COLUMNS) + x, 8 * (i / COLUMNS) + y) == color;
            wrong += covered != side(i) * side(i);
        }
        EXPECT_EQ(wrong, 0);
        for (int y = 0; y < 8 * ROWS; ++y)
            for (int x = 0; x < 8 * COLUMNS; ++x)
                frames[run].push_back(Pixel(x, y));
        HostGXSetThreadCount(1);
    }
    EXPECT_TRUE(frames[0] == frames[1]);
}

namespace
{
// A sprite as the renderer issues it: its point size (12: 2 x 2 pixels), then a one-point primitive at
// (8 i + 4, 4).
void Sprite(int i, uint32_t rgb)
{
    GXSetPointSize(12, GX_TO_ZERO);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(8.0f * i + 4.0f, 4.0f, -0.3f);
    GXColor1u32(rgb << 8 | 255);
    GXEnd();
}

// The bytes from `from` to `to` in the FIFO, across its end.
ptrdiff_t FifoDistance(const void* from, const void* to)
{
    const ptrdiff_t size = static_cast<ptrdiff_t>(GXGetCPUFifo()->m_size);
    return ((static_cast<const uint8_t*>(to) - static_cast<const uint8_t*>(from)) % size + size) % size;
}
} // namespace

// Sprites stand for two commands each in the FIFO's pointers, and a breakpoint among them holds the ones
// after it until it is released, on one thread as on four.
TEST_F(GXStream, ABreakpointAmongSpritesHoldsTheSpritesAfterIt)
{
    const uint32_t color = Rgb(200, 30, 60);
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetUp();
        HostGXSetThreadCount(threads);
        void *start = nullptr, *write = nullptr, *read = nullptr;
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &start);
        for (int i = 0; i < 3; ++i)
            Sprite(i, color);
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
        EXPECT_EQ(FifoDistance(start, write), 3 * 2 * 32);
        GXEnableBreakPt(write);
        for (int i = 3; i < 6; ++i)
            Sprite(i, color);
        GXFlush();
        GXGetFifoPtrs(GXGetCPUFifo(), &read, nullptr);
        EXPECT_EQ(read, write) << "held at the breakpoint";
        GXDisableBreakPt();
        HostGXSetThreadCount(1);
        // Read once the hold is over (a held GPU refuses reads); the sprites after it drew only then.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(8 * i + 4, 4), color) << "sprite " << i;
        GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
        EXPECT_EQ(FifoDistance(start, write), 6 * 2 * 32);
        EXPECT_EQ(read, write);
        EXPECT_TRUE(Messages().empty());
    }
}

// Point primitives of no points among sprites (more of them than a block of points is read at once) draw
// nothing and leave the sprites around them as they are.
TEST_F(GXStream, EmptyPointPrimitivesAmongSpritesDrawNothing)
{
    const uint32_t color = Rgb(250, 200, 10);
    Sprite(0, color);
    for (int i = 0; i < 100; ++i)
    {
        GXSetPointSize(12, GX_TO_ZERO);
        GXBegin(GX_POINTS, GX_VTXFMT0, 0);
        GXEnd();
    }
    Sprite(1, color);
    GXDrawDone();
    EXPECT_EQ(Pixel(4, 4), color);
    EXPECT_EQ(Pixel(12, 4), color);
    EXPECT_EQ(Pixel(20, 4), 0u);
    EXPECT_TRUE(Messages().empty());
}

// Among sprites, one whose data do not hold its points and one whose index reaches past the array the host
// bounded are left out with their messages; the sprites around them draw, on one thread as on four.
TEST_F(GXStream, SpritesThatCannotBeReadAreLeftOutAndTheOthersDraw)
{
    const uint32_t color = Rgb(20, 240, 120);
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetUp();
        HostGXSetThreadCount(threads);
        m_log.Clear();
        Sprite(0, color);
        GXSetPointSize(12, GX_TO_ZERO);
        GXBegin(GX_POINTS, GX_VTXFMT0, 2); // one vertex given
        GXPosition3f32(12.0f, 4.0f, -0.3f);
        GXColor1u32(color << 8 | 255);
        GXEnd();
        Sprite(2, color);
        GXDrawDone();
        EXPECT_EQ(m_log.CountHolding(
                      "GXEnd: the vertex data (16 bytes) does not match 2 vertices of the descriptor"),
                  1);

        // Indexed: positions 0 to 2 in an array the host bounded to three, the second sprite naming
        // position 3.
        const float positions[3][3] = {{28.0f, 4.0f, -0.3f}, {36.0f, 4.0f, -0.3f}, {44.0f, 4.0f, -0.3f}};
        const uint8_t colors[4] = {20, 240, 120, 255};
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
        GXSetArray(GX_VA_POS, positions, 12);
        HostGXSetArraySize(GX_VA_POS, sizeof positions);
        GXSetArray(GX_VA_CLR0, colors, 4);
        for (uint8_t index : {0, 3, 2})
        {
            GXSetPointSize(12, GX_TO_ZERO);
            GXBegin(GX_POINTS, GX_VTXFMT0, 1);
            GXPosition1x8(index);
            GXColor1x8(0);
            GXEnd();
        }
        GXDrawDone();
        EXPECT_EQ(m_log.CountHolding("GX: index 3 of attribute 9 reaches past its array of 36 bytes"), 1);
        EXPECT_EQ(m_log.CountHolding(
                      "GXEnd: the vertex data (2 bytes) does not match 1 vertices of the descriptor"),
                  1);
        const bool drawn[6] = {true, false, true, true, false, true};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(8 * i + 4, 4) == color, drawn[i]) << "sprite " << i;
        HostGXSetThreadCount(1);
    }
}

// A long primitive's parts are binned on the tile threads: sixteen layers of quads over one band, each
// narrower than the one before (layer k covers x from 16 k to 640 - 16 k), so a pixel shows the colour of the
// last layer over it only while every tile draws the triangles in issue order. The work holds 64,000 small
// triangles first, so the parts fill it up and it is drawn between them.
TEST_F(GXStream, LongPrimitiveBinnedOnThreadsKeepsIssueOrderAcrossAFullWork)
{
    auto vertex = [](std::vector<uint8_t>& list, float x, float y, uint8_t r, uint8_t g, uint8_t b)
    {
        PutBeFloat(list, x), PutBeFloat(list, y), PutBeFloat(list, -0.5f);
        list.insert(list.end(), {r, g, b, 255});
    };
    std::vector<uint8_t> list;
    // 64 primitives of 1,000 tiny triangles each under the band (too short to be set up in parts).
    for (int primitive = 0; primitive < 64; ++primitive)
    {
        list.push_back(GX_TRIANGLES);
        PutBe16(list, 3000);
        for (int t = 0; t < 1000; ++t)
        {
            const float x = static_cast<float>((primitive * 1000 + t) % 600) + 20.0f, y = 400.0f;
            vertex(list, x, y, 9, 9, 9), vertex(list, x + 2.0f, y, 9, 9, 9),
                vertex(list, x, y + 2.0f, 9, 9, 9);
        }
    }
    constexpr int LAYERS = 16, QUADS = 64;
    auto layerColor = [](int k) { return Rgb(k * 16, 255 - k * 16, 77); };
    list.push_back(GX_TRIANGLES);
    PutBe16(list, LAYERS * QUADS * 6); // 2,048 triangles
    for (int k = 0; k < LAYERS; ++k)
    {
        const float left = 16.0f * k, width = (640.0f - 32.0f * k) / QUADS;
        const uint8_t r = static_cast<uint8_t>(k * 16), g = static_cast<uint8_t>(255 - k * 16);
        for (int q = 0; q < QUADS; ++q)
        {
            const float x0 = left + width * q,
                        x1 = q + 1 == QUADS ? 640.0f - 16.0f * k : left + width * (q + 1);
            vertex(list, x0, 100, r, g, 77), vertex(list, x1, 100, r, g, 77), vertex(list, x1, 300, r, g, 77);
            vertex(list, x0, 100, r, g, 77), vertex(list, x1, 300, r, g, 77), vertex(list, x0, 300, r, g, 77);
        }
    }
    PadTo32(list);
    for (int threads : {1, 4})
    {
        SetUp();
        HostGXSetThreadCount(threads);
        ClearEfb({0, 0, 0, 255});
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        GXDrawDone();
        int wrong = 0;
        for (int y = 100; y < 300; y += 7)
            for (int x = 0; x < 640; ++x)
                wrong += Pixel(x, y) != layerColor(std::min({x / 16, (639 - x) / 16, LAYERS - 1}));
        EXPECT_EQ(wrong, 0) << threads << " threads";
        EXPECT_EQ(Pixel(20, 400), Rgb(9, 9, 9)) << threads << " threads";
        EXPECT_EQ(Pixel(20, 99), Rgb(0, 0, 0)) << threads << " threads";
    }
}

TEST_F(GXStream, WaitingCommandsAndVerticesLiveOutsideTheEngineHeaps)
{
    // The GPU holds at what was issued so far; everything after waits in the stream.
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
    GXEnableBreakPt(write);
    HEAP* heap = HEAPFACTORY::GetDefaultHeap();
    HEAPFACTORY::FlushThreadCache();
    const long room = static_cast<long>(heap->GetRoom());
    for (int i = 0; i < 40000; ++i)
        Rect(static_cast<float>(i % 60), 10, static_cast<float>(i % 60) + 2, 12, 0x00FF00FF);
    GXFlush();
    const size_t queued = HostGXQueuedBytes();
    HEAPFACTORY::FlushThreadCache();
    const long taken = room - static_cast<long>(heap->GetRoom());
    GXDisableBreakPt();
    GXDrawDone();
    ASSERT_GT(queued, 2u << 20);
    EXPECT_LT(taken, 256 * 1024) << queued << " bytes waited";
    EXPECT_EQ(Pixel(40, 10), Rgb(0, 255, 0));
}
