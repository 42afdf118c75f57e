// A point's square set up from its centre against the set-up of its corners' two triangles, record word for
// record word, over the states' channel and coordinate counts; which triangles' records are small.
#include "gx/GXRasterSetUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace gx;

struct Case
{
    uint8_t m_numChans, m_numTexGens;
    uint32_t m_offsetCoords;
};

// The centre of a point: every varying a value of its own (those the state leaves out too, which the record
// must not take), 1/w below 1.
ScreenVertex Centre(float x, float y)
{
    ScreenVertex centre{};
    centre.m_x = x, centre.m_y = y, centre.m_z = 0.375f, centre.m_invW = 0.8125f;
    for (int i = 0; i < MAX_VARYINGS; ++i)
        centre.m_varyings[i] = 0.25f * static_cast<float>(i + 1) * (i % 3 == 0 ? -1.0f : 1.0f);
    return centre;
}

TEST(GXRasterSetUp, SquaresTakeTheRecordOfTheirCornersHalves)
{
    const Case cases[] = {
        {0, 0, 0}, {1, 0, 0}, {2, 0, 0},    {1, 1, 1},    {1, 1, 0},
        {0, 2, 3}, {2, 3, 5}, {1, 7, 0x41}, {2, 8, 0xFF}, {0, 8, 0x80},
    };
    auto state = std::make_unique<DrawState>();
    for (const Case& c : cases)
    {
        state->m_numChans = c.m_numChans;
        state->m_numTexGens = c.m_numTexGens;
        const int numVaryings = 8 + 3 * c.m_numTexGens;
        const ScreenVertex centre = Centre(100.3f, 57.6f);
        const PointSquare point{&centre, 2.5f, 0.5f, c.m_offsetCoords};
        TriangleRecord square;
        std::memset(&square, 0xA5, sizeof(square)); // words it leaves unwritten show
        ASSERT_EQ(SetUpSquare(state->m_pixel, 3, *state, point, numVaryings, square), SQUARE::SET_UP);
        ScreenVertex corners[4];
        PointCorners(point, c.m_numTexGens, corners);
        std::vector<TriangleRecord> halves;
        SetUpQuad(state->m_pixel, 3, *state, corners[0], corners[1], corners[2], corners[3], numVaryings,
                  [&](TriangleRecord& record) { halves.push_back(record); });
        ASSERT_EQ(halves.size(), 1u) << "the corners' halves join";
        const Triangle& a = square.m_triangle;
        const Triangle& b = halves[0].m_triangle;
        SCOPED_TRACE(testing::Message()
                     << int(c.m_numChans) << " channels, " << int(c.m_numTexGens) << " coordinates");
        ASSERT_EQ(a.m_words, b.m_words);
        EXPECT_EQ(a.m_halves, 2);
        EXPECT_EQ(std::memcmp(a.m_x, b.m_x, sizeof(a.m_x)), 0);
        EXPECT_EQ(std::memcmp(a.m_y, b.m_y, sizeof(a.m_y)), 0);
        const int16_t boxes[2][4] = {{a.m_minX, a.m_minY, a.m_maxX, a.m_maxY},
                                     {b.m_minX, b.m_minY, b.m_maxX, b.m_maxY}};
        EXPECT_EQ(std::memcmp(boxes[0], boxes[1], sizeof(boxes[0])), 0);
        EXPECT_EQ(a.m_state, b.m_state);
        // The planes, the padding and the second half's corners, word for word.
        constexpr size_t FIRST = sizeof(Triangle) / 8;
        for (size_t w = FIRST; w < a.m_words; ++w)
            EXPECT_EQ(square.m_words[w], halves[0].m_words[w]) << "word " << w;
        // A colour of a channel left out has no plane: its varying's value is not in it.
        const float* planes = a.Planes();
        for (int i = 4 * c.m_numChans; i < 8; ++i)
            EXPECT_EQ(planes[3 * (i + 1)], 0.0f) << "varying " << i;
    }
}

TEST(GXRasterSetUp, SquaresOfValuesTooLargeOrNotNumbersGoThroughTheirCorners)
{
    auto state = std::make_unique<DrawState>();
    state->m_numChans = 1;
    state->m_numTexGens = 2;
    // A value of a channel or a coordinate too large, or not a number, at each place a group of four reads;
    // one of a channel the state leaves out does not count.
    const struct
    {
        int m_varying;
        float m_value;
        SQUARE m_expected;
    } cases[] = {
        {0, 0x1p91f, SQUARE::BY_CORNERS},
        {3, -0x1p90f, SQUARE::BY_CORNERS},
        {9, NAN, SQUARE::BY_CORNERS},
        {13, INFINITY, SQUARE::BY_CORNERS},
        {5, NAN, SQUARE::SET_UP},
        {6, 0x1p100f, SQUARE::SET_UP},
        {13, 0x1.fffffep89f, SQUARE::SET_UP},
        {14, NAN, SQUARE::SET_UP}, // the last below the bound, one past those given
    };
    for (const auto& c : cases)
    {
        ScreenVertex centre = Centre(40.5f, 40.5f);
        centre.m_varyings[c.m_varying] = c.m_value;
        const PointSquare point{&centre, 3.0f, 0.0f, 0};
        TriangleRecord record;
        EXPECT_EQ(SetUpSquare(state->m_pixel, 0, *state, point, 14, record), c.m_expected)
            << "varying " << c.m_varying;
    }
}

// A triangle is small (its runs then found in 32-bit lanes) where its corners lie less than 128 pixels apart
// on both axes, whatever the scissor leaves of its box; a pair joined into one record is not.
TEST(GXRasterSetUp, SmallTrianglesAreThoseOfCornersLessThan128PixelsApart)
{
    struct Small
    {
        float m_x[3], m_y[3];
        bool m_small;
    };
    const Small cases[] = {
        {{10.0f, 14.0f, 11.0f}, {20.0f, 21.0f, 26.0f}, true},       // a particle's half
        {{10.0f, 137.9f, 10.0f}, {20.0f, 20.0f, 147.9f}, true},     // just under 128 pixels both ways
        {{10.0f, 138.0f, 10.0f}, {20.0f, 20.0f, 30.0f}, false},     // 128 across
        {{10.0f, 20.0f, 10.0f}, {20.0f, 20.0f, 148.0f}, false},     // 128 down
        {{-3000.0f, 300.0f, 200.0f}, {10.0f, 12.0f, 40.0f}, false}, // a corner far outside the scissor
        {{1.0e9f, 300.0f, 200.0f}, {10.0f, 12.0f, 40.0f}, false},   // one past 32-bit sixteenths
    };
    auto state = std::make_unique<DrawState>();
    for (const Small& c : cases)
    {
        ScreenVertex v[3] = {Centre(c.m_x[0], c.m_y[0]), Centre(c.m_x[1], c.m_y[1]),
                             Centre(c.m_x[2], c.m_y[2])};
        TriangleRecord record;
        bool notFinite = false;
        ASSERT_TRUE(SetUpTriangle(state->m_pixel, 0, *state, v[0], v[1], v[2], 8, record, &notFinite))
            << "corner (" << c.m_x[0] << ", " << c.m_y[0] << ")";
        EXPECT_EQ(record.m_triangle.m_small, c.m_small) << "corner (" << c.m_x[0] << ", " << c.m_y[0] << ")";
    }
    // A point's square (its halves joined) is a pair, whose runs are found as one.
    const ScreenVertex centre = Centre(100.3f, 57.6f);
    TriangleRecord square;
    ASSERT_EQ(SetUpSquare(state->m_pixel, 0, *state, {&centre, 2.5f, 0.5f, 0}, 8, square), SQUARE::SET_UP);
    EXPECT_FALSE(square.m_triangle.m_small);
    ScreenVertex corners[4];
    PointCorners({&centre, 2.5f, 0.5f, 0}, 0, corners);
    int records = 0;
    SetUpQuad(state->m_pixel, 0, *state, corners[0], corners[1], corners[2], corners[3], 8,
              [&](TriangleRecord& record)
              {
                  ++records;
                  EXPECT_FALSE(record.m_triangle.m_small);
              });
    EXPECT_EQ(records, 1);
}

} // namespace
