// Indexed attributes of short primitives against the array sizes the host gave, on one thread (read as they
// are drawn) and on four (checked as they are recorded): 16-bit indices in either byte order, and the first
// index past its array, in vertex and attribute order, named in the message (an attribute whose values no
// channel takes too).
#include "GXFixture.h"

#include <algorithm>
#include <array>

namespace
{
// Four positions of the square (x, 8)-(x + 8, 16) and four colours.
struct Bounded
{
    float m_positions[4][3];
    uint8_t m_colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    explicit Bounded(float x)
    {
        const float corners[4][2] = {{x, 8}, {x + 8, 8}, {x + 8, 16}, {x, 16}};
        for (int i = 0; i < 4; ++i)
            m_positions[i][0] = corners[i][0], m_positions[i][1] = corners[i][1], m_positions[i][2] = -0.5f;
    }
};

// A triangle's three vertices: a 16-bit position index and an 8-bit colour index each.
using Indices = std::array<std::array<uint16_t, 2>, 3>;
} // namespace

using GXIndexedReads = GXFixture;

TEST_F(GXIndexedReads, ShortDrawsFailAtTheFirstIndexPastItsArray)
{
    struct Case
    {
        const char* m_name;
        bool m_displayList; // big-endian indices in a display list, else host-order immediate data
        Indices m_indices;
        const char* m_message; // null: drawn
        const char* m_unnamed; // the attribute the message does not name
        bool m_noChannel = false; // no colour channel in use: the colours' values are not taken
    };
    // 48 bytes of positions (12 each) and 16 of colours (4 each): position 256 is past its array however its
    // bytes lie (1 and 0 read the wrong way round would be inside), and a draw naming two indices past
    // their arrays fails at the first one read, vertex by vertex and attribute by attribute.
    const Case cases[] = {
        {"inside, listed", true, {{{0, 2}, {1, 2}, {3, 2}}}, nullptr, nullptr},
        {"inside, immediate", false, {{{0, 2}, {1, 2}, {3, 2}}}, nullptr, nullptr},
        {"position 256, listed",
         true,
         {{{0, 0}, {256, 1}, {2, 2}}},
         "index 256 of attribute 9 ",
         "attribute 11"},
        {"position 256, immediate",
         false,
         {{{0, 0}, {256, 1}, {2, 2}}},
         "index 256 of attribute 9 ",
         "attribute 11"},
        {"colour first", true, {{{0, 0}, {1, 4}, {5, 2}}}, "index 4 of attribute 11 ", "attribute 9"},
        {"position first", false, {{{0, 0}, {6, 1}, {2, 9}}}, "index 6 of attribute 9 ", "attribute 11"},
        {"colour of no channel",
         true,
         {{{0, 0}, {1, 4}, {2, 2}}},
         "index 4 of attribute 11 ",
         "attribute 9",
         true},
    };
    Bounded arrays(16);
    for (int threads : {1, 4})
        for (const Case& c : cases)
        {
            HostGXSetThreadCount(threads);
            ClearEfb({0, 0, 0, 255});
            m_log.Clear();
            GXSetNumChans(c.m_noChannel ? 0 : 1);
            GXClearVtxDesc();
            GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
            GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
            GXSetArray(GX_VA_POS, arrays.m_positions, 12);
            HostGXSetArraySize(GX_VA_POS, sizeof arrays.m_positions);
            GXSetArray(GX_VA_CLR0, arrays.m_colors, 4);
            HostGXSetArraySize(GX_VA_CLR0, sizeof arrays.m_colors);
            std::vector<uint8_t> list = {0x90, 0, 3}; // read when the GPU runs the call
            if (c.m_displayList)
            {
                for (const auto& vertex : c.m_indices)
                    list.insert(list.end(),
                                {static_cast<uint8_t>(vertex[0] >> 8), static_cast<uint8_t>(vertex[0]),
                                 static_cast<uint8_t>(vertex[1])});
                list.resize(32, 0);
                GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
            }
            else
            {
                GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
                for (const auto& vertex : c.m_indices)
                {
                    GXPosition1x16(vertex[0]);
                    GXColor1x8(static_cast<uint8_t>(vertex[1]));
                }
                GXEnd();
            }
            GXDrawDone();
            const std::vector<std::string> messages = Messages();
            auto logged = [&](const std::string& text)
            {
                return std::any_of(messages.begin(), messages.end(),
                                   [&](const std::string& m) { return m.find(text) != std::string::npos; });
            };
            if (!c.m_message)
            {
                // Positions 0, 1 and 3 make the square's upper-left half, in colour 2 at every corner.
                EXPECT_EQ(Pixel(18, 10), Rgb(0, 0, 255)) << c.m_name << ", " << threads << " threads";
                EXPECT_TRUE(messages.empty()) << c.m_name << ", " << threads << " threads";
                continue;
            }
            EXPECT_EQ(Pixel(18, 10), 0u) << c.m_name << ", " << threads << " threads";
            EXPECT_TRUE(logged(c.m_message)) << c.m_name << ", " << threads << " threads";
            EXPECT_FALSE(logged(c.m_unnamed)) << c.m_name << ", " << threads << " threads";
        }
}
