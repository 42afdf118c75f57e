// Two triangles set up together against each set up alone, record word for record word (in their own records
// and written one after the other in place); and lists of triangles drawn two at a time against the same
// triangles drawn one primitive each: halves culled, clipped, dropped, an odd one left over, and a resolve of
// the work falling between the halves of a pair.
#include "GXFixture.h"
#include "gx/GXRasterSetUp.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace
{
using namespace gx;

ScreenVertex Corner(float x, float y, float z, float invW, float seed)
{
    ScreenVertex vertex{};
    vertex.m_x = x, vertex.m_y = y, vertex.m_z = z, vertex.m_invW = invW;
    for (int i = 0; i < MAX_VARYINGS; ++i)
        vertex.m_varyings[i] = seed * static_cast<float>(i + 1) * (i % 3 == 0 ? -0.37f : 0.11f);
    return vertex;
}

TEST(GXTrianglePairs, PairsTakeTheRecordsOfTheirTrianglesSetUpAlone)
{
    // The states' channels and coordinates, and the varyings the vertices give (fewer than the state's: the
    // planes past them are left out, the last four's lanes stored one by one).
    struct Look
    {
        uint8_t m_numChans, m_numTexGens;
        int m_numVaryings;
    };
    const Look looks[] = {{0, 0, 8},  {1, 0, 8},  {1, 1, 11}, {2, 1, 11},
                          {1, 1, 10}, {2, 3, 17}, {1, 8, 32}, {2, 8, 29}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A quad's halves as an indexed list gives them, one turned round, one of no area, one off the scissor,
    // one not a number, one across several tiles.
    const ScreenVertex vertices[] = {
        Corner(10.3f, 20.6f, 0.25f, 0.5f, 1.0f),    Corner(30.9f, 21.1f, 0.5f, 0.25f, -2.0f),
        Corner(29.2f, 44.7f, 0.75f, 0.125f, 3.5f),  Corner(9.8f, 40.2f, 0.375f, 0.75f, 0.5f),
        Corner(50.0f, 50.0f, 0.5f, 0.5f, 1.5f),     Corner(-90.0f, -80.0f, 0.5f, 0.5f, 1.0f),
        Corner(-70.0f, -85.0f, 0.5f, 0.5f, 1.0f),   Corner(-75.0f, -60.0f, 0.5f, 0.5f, 1.0f),
        Corner(nan, 12.0f, 0.5f, 0.5f, 1.0f),       Corner(5.0f, 100.5f, 0.1f, 0.9f, -1.25f),
        Corner(300.25f, 130.0f, 0.9f, 0.2f, 2.25f), Corner(120.0f, 400.75f, 0.6f, 0.4f, 0.75f),
    };
    const int pairs[][6] = {
        {0, 1, 3, 3, 2, 0},   // both set up
        {0, 3, 1, 2, 3, 1},   // both turned round
        {0, 1, 3, 0, 4, 0},   // the second of no area
        {5, 6, 7, 3, 2, 0},   // the first off the scissor
        {0, 1, 3, 8, 2, 0},   // the second not a number
        {9, 10, 11, 0, 1, 3}, // the first across several tiles
    };
    auto state = std::make_unique<DrawState>();
    for (const Look& look : looks)
        for (const auto& pair : pairs)
        {
            state->m_numChans = look.m_numChans;
            state->m_numTexGens = look.m_numTexGens;
            const ScreenVertex* const first[3] = {&vertices[pair[0]], &vertices[pair[1]], &vertices[pair[2]]};
            const ScreenVertex* const second[3] = {&vertices[pair[3]], &vertices[pair[4]],
                                                   &vertices[pair[5]]};
            TriangleRecord together[2], alone[2];
            // Words either leaves unwritten show.
            std::memset(together, 0xA5, sizeof(together));
            std::memset(alone, 0xA5, sizeof(alone));
            bool notFiniteTogether[2], notFiniteAlone[2];
            PlaneFrame frames[2];
            const int setUp = SetUpPairCorners(state->m_pixel, 5, *state, first, second, together,
                                               notFiniteTogether, frames);
            SetPairPlanes(*state, look.m_numVaryings, frames, setUp, together);
            // The same records written one after the other in place, each set up half's after the one
            // before it (the first's last stores reaching into the second's first words).
            uint64_t room[2 * MAX_RECORD_WORDS];
            std::memset(room, 0xA5, sizeof(room));
            TriangleRecord started[2];
            std::memset(started, 0xA5, sizeof(started));
            bool notFiniteStarted[2];
            const int setUpStarted =
                SetUpPairCorners(state->m_pixel, 5, *state, first, second, started, notFiniteStarted, frames);
            const uint32_t roomWords =
                WritePair(*state, look.m_numVaryings, frames, setUpStarted, started, room);
            ASSERT_EQ(setUpStarted, setUp);
            uint32_t expectedWords = 0;
            const ScreenVertex* const* corners[2] = {first, second};
            SCOPED_TRACE(testing::Message()
                         << int(look.m_numChans) << " channels, " << int(look.m_numTexGens)
                         << " coordinates, " << look.m_numVaryings << " varyings, pair " << pair[0] << pair[1]
                         << pair[2] << pair[3] << pair[4] << pair[5]);
            for (int half = 0; half < 2; ++half)
            {
                const bool setUpAlone =
                    SetUpTriangle(state->m_pixel, 5, *state, *corners[half][0], *corners[half][1],
                                  *corners[half][2], look.m_numVaryings, alone[half], &notFiniteAlone[half]);
                ASSERT_EQ((setUp >> half & 1) != 0, setUpAlone) << "half " << half;
                EXPECT_EQ(notFiniteTogether[half], notFiniteAlone[half]) << "half " << half;
                if (!setUpAlone)
                    continue;
                ASSERT_EQ(together[half].m_triangle.m_words, alone[half].m_triangle.m_words);
                for (uint32_t w = 0; w < alone[half].m_triangle.m_words; ++w)
                {
                    EXPECT_EQ(together[half].m_words[w], alone[half].m_words[w])
                        << "half " << half << " word " << w;
                    EXPECT_EQ(room[expectedWords + w], alone[half].m_words[w])
                        << "in place, half " << half << " word " << w;
                }
                expectedWords += alone[half].m_triangle.m_words;
            }
            EXPECT_EQ(roomWords, expectedWords);
        }
}

class GXTrianglePairsDrawn : public GXFixture
{
protected:
    // Draws `count` triangles of `corners` (x, y, depth each) as one list, or as a primitive each.
    static void Draw(const float (*corners)[3], int count, bool asList)
    {
        for (int t = 0; t < count; ++t)
        {
            if (asList ? t == 0 : true)
                GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(3 * (asList ? count : 1)));
            for (int i = 0; i < 3; ++i)
            {
                const float* corner = corners[3 * t + i];
                const uint32_t shade = static_cast<uint32_t>(3 * t + i) * 0x9E3779B1u;
                Vertex(corner[0], corner[1], corner[2], shade | 0xFF);
            }
            if (asList ? t == count - 1 : true)
                GXEnd();
        }
    }
};

TEST_F(GXTrianglePairsDrawn, ListsDrawTheirTrianglesAsOnePrimitiveEachWould)
{
    // x, y, depth of each corner: a pair of both halves drawn, pairs of a half culled (the other turned
    // round), crossing the near plane (clipped), of no pixel centre (dropped in its set-up), beyond the far
    // plane, and an odd one left over.
    const float corners[][3] = {
        {10, 10, 0.5f},   {60, 12, 0.5f},   {55, 70, 0.5f},     {55, 70, 0.5f},        {8, 65, 0.5f},
        {10, 10, 0.5f},   {100, 20, 0.3f},  {150, 25, 0.6f},    {130, 90, 0.9f},       {100, 20, 0.3f},
        {130, 90, 0.9f},  {150, 25, 0.6f},  {200, 30, 0.4f},    {260, 40, 0.5f},       {240, 95, -0.5f},
        {300, 30, 0.5f},  {350, 35, 0.5f},  {320, 80, 0.5f},    {10, 200, 0.2f},       {60, 210, 0.2f},
        {30, 260, 0.2f},  {80, 200, 0.2f},  {80.2f, 200, 0.2f}, {80.1f, 200.2f, 0.2f}, {10, 300, 1.5f},
        {60, 310, 1.5f},  {30, 360, 1.5f},  {400, 300, 0.7f},   {470, 310, 0.1f},      {430, 390, 0.4f},
        {500, 100, 0.5f}, {560, 120, 0.5f}, {520, 170, 0.5f},
    };
    const int count = static_cast<int>(std::size(corners) / 3);
    for (int threads : {1, 4})
    {
        HostGXSetThreadCount(threads);
        GXSetCullMode(GX_CULL_BACK);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        std::vector<uint32_t> frames[2];
        for (int asList = 0; asList < 2; ++asList)
        {
            ClearEfb({0, 0, 0, 0});
            Draw(corners, count, asList != 0);
            GXDrawDone();
            frames[asList] = ColorsAndDepths();
        }
        EXPECT_TRUE(frames[0] == frames[1]) << threads << " threads";
        // The first pair's halves and the one left over are drawn.
        const int drawn[][2] = {{40, 30}, {30, 55}, {530, 130}};
        for (const auto& xy : drawn)
            EXPECT_NE(Pixel(xy[0], xy[1]), 0u) << xy[0] << ", " << xy[1];
    }
}

TEST_F(GXTrianglePairsDrawn, AResolveBetweenTheHalvesOfAPairKeepsTheirOrderAndState)
{
    // One triangle, then lists of an even count: the work's 65,536th triangle is the first half of a pair of
    // the last list, each triangle covering pixel centres over the ones before it in a grid.
    constexpr int LIST = 21844, LISTS = 3, LAST = 10;
    std::vector<float> corners;
    auto add = [&](int t)
    {
        const float x = static_cast<float>(t * 7 % 630), y = static_cast<float>(t * 7 / 630 * 3 % 450);
        const float triangle[3][3] = {{x, y, 0.5f}, {x + 9.0f, y + 1.0f, 0.5f}, {x + 2.0f, y + 5.0f, 0.5f}};
        for (const auto& corner : triangle)
            corners.insert(corners.end(), corner, corner + 3);
    };
    const int total = 1 + LISTS * LIST + LAST;
    for (int t = 0; t < total; ++t)
        add(t);
    auto at = [&](int t) { return reinterpret_cast<const float(*)[3]>(corners.data() + 9 * t); };
    for (int threads : {1, 4})
    {
        HostGXSetThreadCount(threads);
        std::vector<uint32_t> frames[2];
        for (int asList = 0; asList < 2; ++asList)
        {
            ClearEfb({0, 0, 0, 0});
            Draw(at(0), 1, false);
            for (int list = 0; list < LISTS; ++list)
                Draw(at(1 + list * LIST), LIST, asList != 0);
            // Between the halves of its second pair (the 65,535th triangle from 0) the work is resolved: the
            // second half takes the state of its list (blending, which shows over the triangles before it),
            // not another the next work holds (that of a triangle drawn after the list).
            GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
            Draw(at(1 + LISTS * LIST), LAST, asList != 0);
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
            Draw(at(0), 1, false);
            GXDrawDone();
            frames[asList] = ColorsAndDepths();
        }
        EXPECT_TRUE(frames[0] == frames[1]) << threads << " threads";
    }
}

} // namespace
