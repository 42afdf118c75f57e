// A point's square set up from its centre against the set-up of its corners' two triangles, record word for
// record word, over the states' channel and coordinate counts; the planes of varyings the vertices lack; which
// triangles' records are small.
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
// A triangle's planes from vertices of as many varyings as the state has planes or fewer: each varying's plane
// its value at the planes' origin and its slopes, those of the colours of channels left out and of the
// varyings the vertices lack zeros, and the words after the planes zeros (pairs compare them), whatever the
// record held before.
TEST(GXRasterSetUp, PlanesOfVaryingsTheVerticesLackAndThePaddingAreZeros)
{
    struct Planes
    {
        uint8_t m_numChans, m_numTexGens;
        int m_numVaryings;
    };
    const Planes cases[] = {
        {0, 0, 0}, {2, 0, 8}, {2, 0, 3},  {1, 1, 5},  {2, 1, 11}, {0, 3, 4},
        {2, 2, 9}, {1, 2, 13}, {2, 5, 21}, {1, 8, 20}, {2, 8, 32}, {2, 8, 30},
    };
    // Each varying a plane of its own: exact (small sixteenths) at the corners and in the slopes.
    const float x[3] = {10.0f, 14.0f, 10.0f}, y[3] = {10.0f, 10.0f, 14.0f};
    auto across = [](int i) { return 0.25f * static_cast<float>(i % 4 + 1); };
    auto down = [](int i) { return -0.5f * static_cast<float>(i % 3); };
    auto value = [&](int i, float px, float py)
    { return static_cast<float>(i + 1) + across(i) * (px - 10.0f) + down(i) * (py - 10.0f); };
    ScreenVertex v[3];
    for (int k = 0; k < 3; ++k)
    {
        v[k] = Centre(x[k], y[k]);
        for (int i = 0; i < MAX_VARYINGS; ++i)
            v[k].m_varyings[i] = value(i, x[k], y[k]);
    }
    auto state = std::make_unique<DrawState>();
    for (const Planes& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_numChans) << " channels, " << int(c.m_numTexGens)
                                        << " coordinates, " << c.m_numVaryings << " varyings");
        state->m_numChans = c.m_numChans;
        state->m_numTexGens = c.m_numTexGens;
        TriangleRecord record;
        std::memset(&record, 0xA5, sizeof(record)); // words it leaves unwritten show
        bool notFinite = false;
        ASSERT_TRUE(SetUpTriangle(state->m_pixel, 0, *state, v[0], v[1], v[2], c.m_numVaryings, record,
                                  &notFinite));
        const Triangle& triangle = record.m_triangle;
        const int planeCount = 1 + 8 + 3 * c.m_numTexGens;
        ASSERT_EQ(triangle.m_words, (sizeof(Triangle) + 12 * planeCount + 7) / 8);
        const float* planes = triangle.Planes();
        const float originX = triangle.OriginX(), originY = triangle.OriginY();
        EXPECT_EQ(planes[0], 0.8125f);
        EXPECT_EQ(planes[1], 0.0f);
        EXPECT_EQ(planes[2], 0.0f);
        for (int i = 0; i + 1 < planeCount; ++i)
        {
            const float* plane = planes + 3 * (i + 1);
            const bool leftOut = (i < 8 && i >= 4 * c.m_numChans) || i >= c.m_numVaryings;
            const float expected[3] = {leftOut ? 0.0f : value(i, originX, originY), leftOut ? 0.0f : across(i),
                                       leftOut ? 0.0f : down(i)};
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(plane[f], expected[f]) << "varying " << i << ", float " << f;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(planes + 3 * planeCount);
        const auto* end = reinterpret_cast<const uint8_t*>(record.m_words + triangle.m_words);
        for (const uint8_t* at = bytes; at < end; ++at)
            EXPECT_EQ(*at, 0) << "padding byte " << (at - bytes);
    }
}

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
