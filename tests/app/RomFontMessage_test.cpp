// The kernel's ROM-font message drawn into the renderer's external frame buffers, and the frame buffers the
// renderer makes and hands to the video interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/Kernel.h"
#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "os/OS.h"
#include "render/Renderer.h"
#include "vi/VI.h"

namespace
{
// Each unit holds luma in the high byte and chroma in the low byte. 0x10 is the luma Expected
// computes for intensity 0, and 0x80 is neutral chroma.
constexpr uint16_t BLACK = 0x1080;
constexpr uint16_t FULL_INK = 0xDD80; // luma 16 + 13.6875 x 15 = 221.3 -> 221
// The low byte differs from the 0x80 of drawn units, so a unit nobody wrote cannot pass for black
// or ink.
constexpr uint16_t DIRT = 0x5A5A;

// The place is the upper left corner of a glyph's 24 x 24 cell. It may be negative or beyond the
// frame.
struct PEN
{
    char m_char;
    int m_x;
    int m_top;
};

// The picture the message should leave: black, and each glyph's cell decoded by hand from the font sheet
// (8 x 8 tiles of 32 bytes, 2048 bytes to a row of tiles, high nibble left) at its pen place, clipped.
std::vector<uint16_t> Expected(int width, int height, std::initializer_list<PEN> pens)
{
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height, BLACK);
    void* fontBuffer = std::aligned_alloc(32, OS_FONT_SIZE_ANSI);
    EXPECT_TRUE(OSInitFont(static_cast<OSFontHeader*>(fontBuffer)));
    for (const PEN& pen : pens)
    {
        char text[2] = {pen.m_char, '\0'};
        void* image = nullptr;
        int32_t sheetX = 0, sheetY = 0, advance = 0;
        // The advance is not used: the pens carry hand-computed places, so a wrong advance in the
        // message code shows up as a difference.
        OSGetFontTexture(text, &image, &sheetX, &sheetY, &advance);
        const uint8_t* sheet = static_cast<const uint8_t*>(image);
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 24; ++column)
            {
                int x = pen.m_x + column;
                int y = pen.m_top + row;
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                // For a cell at sheet (24, 0), row 9, column 5 is in tile row 1, tile column 3:
                // 2048 + 96, plus 4 for the row in the tile and 2 for the byte, 2150 in all.
                // Taking row and column modulo 8 without the sheet origin works only for cells
                // that start on a tile edge.
                int tileBase = ((sheetY + row) / 8) * 2048 + ((sheetX + column) / 8) * 32;
                uint8_t pair = sheet[tileBase + (row % 8) * 4 + (column % 8) / 2];
                int intensity = column % 2 == 0 ? pair >> 4 : pair & 0x0F;
                // The cast drops the fraction: intensity 8 gives 125.5, so 125.
                int luma = static_cast<int>(16.0 + 13.6875 * intensity);
                // Units are replaced, not blended, and intensity 0 writes black. Cells can
                // overlap, as 'H' at 30 reaches column 53 while 'I' starts at 48, so the pens must
                // be listed in drawing order.
                frame[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(luma << 8 | 0x80);
            }
    }
    OSInitFont(nullptr);
    std::free(fontBuffer);
    return frame;
}

class RomFontMessage : public ::testing::Test
{
protected:
    // The buffers are dirtied last, because Init leaves the first one black and a message that
    // failed to clear it would go unnoticed.
    void SetUp() override
    {
        HostClockSetVirtual(true);
        m_kernel = new KERNEL();
        g_renderer = new RENDERER();
        ASSERT_EQ(g_renderer->Init(), 0);
        Dirty();
    }
    void TearDown() override
    {
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        delete m_kernel;
        HostClockSetVirtual(false);
    }
    // Reads through g_renderer on each call, so it must not be used while a test has that pointer
    // set to null.
    static uint16_t* Xfb(int i) { return static_cast<uint16_t*>(g_renderer->m_xfb[i]); }
    // The full size of each buffer, whatever mode is set; Frame follows the mode instead.
    static size_t Units() { return static_cast<size_t>(640) * 456; }
    // The two buffers get different fills, so they can only compare equal after a message has been
    // written to both.
    static void Dirty()
    {
        std::fill_n(Xfb(0), Units(), DIRT);
        std::fill_n(Xfb(1), Units(), uint16_t{0});
    }
    // Rows are taken as packed at the current mode's width, so a 64 x 48 mode yields the first
    // 3072 units.
    static std::vector<uint16_t> Frame(const uint16_t* buffer)
    {
        const GXRenderModeObj& mode = *g_renderer->m_renderMode;
        return std::vector<uint16_t>(buffer, buffer + static_cast<size_t>(mode.fbWidth) * mode.xfbHeight);
    }
    // The row length is fixed at 640, so this suits only the default mode.
    static uint16_t At(int x, int y) { return Xfb(0)[static_cast<size_t>(y) * 640 + x]; }

    KERNEL* m_kernel = nullptr;
};
} // namespace

TEST_F(RomFontMessage, TheRendererMakesTwoAlignedFrameBuffersAndShowsTheFirstOneCleared)
{
    // SetUp has already dirtied the buffers, so a fresh Init is needed to see what it leaves in
    // them.
    g_renderer->Destroy();
    EXPECT_EQ(Xfb(0), nullptr);
    EXPECT_EQ(VIGetNextFrameBuffer(), nullptr) << "a released buffer is not shown";
    ASSERT_EQ(g_renderer->Init(), 0);
    uint16_t* current = Xfb(0);
    uint16_t* second = Xfb(1);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(current, second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(current) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 32, 0u);
    EXPECT_EQ(g_renderer->m_renderMode->fbWidth, 640);
    EXPECT_EQ(g_renderer->m_renderMode->xfbHeight, 456);
    EXPECT_EQ(Frame(current), std::vector<uint16_t>(640 * 456, BLACK))
        << "the display copy of the cleared EFB";
    EXPECT_EQ(VIGetNextFrameBuffer(), current);
    // Until the retrace the buffer is only the next one; the retrace makes it current.
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), current);
}

TEST_F(RomFontMessage, TheMessageSwitchesTheBlackOutOff)
{
    VISetBlack(true);
    m_kernel->DisplayMessageWithRomFont("H");
    EXPECT_FALSE(VIGetBlack());
}

TEST_F(RomFontMessage, OneLineSitsOnTheVerticalCentreFromXThirtyAndAdvancesByGlyph)
{
    m_kernel->DisplayMessageWithRomFont("HI");
    // 'H' is 18 pixels wide with its space; one line's top is 456 / 2 - 12.
    EXPECT_EQ(Frame(Xfb(0)), Expected(640, 456, {{'H', 30, 216}, {'I', 48, 216}}));
    EXPECT_EQ(At(30, 216), FULL_INK);
    EXPECT_EQ(At(33, 216), BLACK) << "intensity 0 inside the cell";
    // This unit and the one checked after it lie just left of and just above the cell, which fixes
    // its corner at (30, 216).
    EXPECT_EQ(At(29, 216), BLACK);
    EXPECT_EQ(At(30, 215), BLACK);
    EXPECT_EQ(At(44, 236), FULL_INK) << "the right leg of 'H' reaches the cell's seventh design row";
    EXPECT_EQ(At(51, 216), FULL_INK) << "the top bar of 'I' starts one design column into its cell";
    EXPECT_EQ(Frame(Xfb(1)), Frame(Xfb(0)));
}

TEST_F(RomFontMessage, LineFeedsMoveDownALineAndBackToXThirty)
{
    struct CASE
    {
        const char* m_text;
        std::vector<uint16_t> m_expected;
    };
    // Lines are 24 units high and centred on 228. Three lines take 72, so the first top is 228 -
    // 36 = 192 and the third is 192 + 48 = 240.
    const CASE cases[] = {
        // two lines: the first starts 24 pixels above the centre
        {"H\nI", Expected(640, 456, {{'H', 30, 204}, {'I', 30, 228}})},
        {"HI\nI", Expected(640, 456, {{'H', 30, 204}, {'I', 48, 204}, {'I', 30, 228}})},
        // an empty line still counts
        {"H\n\nI", Expected(640, 456, {{'H', 30, 192}, {'I', 30, 240}})},
    };
    for (const CASE& c : cases)
    {
        // Without this the previous case's picture would still be in the buffers.
        Dirty();
        m_kernel->DisplayMessageWithRomFont(c.m_text);
        EXPECT_EQ(Frame(Xfb(0)), c.m_expected) << c.m_text;
        EXPECT_EQ(Frame(Xfb(1)), c.m_expected) << c.m_text;
    }
}

TEST_F(RomFontMessage, GlyphsOutsideTheFrameAreClipped)
{
    // A small mode inside the 640 x 456 buffers: nothing may be written past its 64 x 48 units.
    GXRenderModeObj* mode = g_renderer->m_renderMode;
    // The mode is changed in a local copy, so the renderer's pointer must be put back before the
    // test returns. The checks are EXPECT, which do not leave early, so the last line is reached.
    GXRenderModeObj small = *mode;
    small.fbWidth = 64;
    small.xfbHeight = 48;
    g_renderer->m_renderMode = &small;
    m_kernel->DisplayMessageWithRomFont("HHHH\n\n\n\nH");
    // five lines: the first top is 24 - 60 = -36
    std::vector<uint16_t> expected =
        Expected(64, 48, {{'H', 30, -36}, {'H', 48, -36}, {'H', 66, -36}, {'H', 84, -36}, {'H', 30, 60}});
    // No cell touches the frame: the first line covers rows -36 to -13 and the fifth starts at 60,
    // below the 48 rows. The expected picture is therefore all black.
    EXPECT_EQ(Frame(Xfb(0)), expected);
    EXPECT_EQ(Frame(Xfb(1)), expected);
    // The small frame fills the first 64 x 48 = 3072 units; everything after them must still hold
    // the fill from Dirty.
    uint16_t* rest = Xfb(0) + 64 * 48;
    EXPECT_TRUE(std::all_of(rest, Xfb(0) + Units(), [](uint16_t u) { return u == DIRT; }));
    uint16_t* secondRest = Xfb(1) + 64 * 48;
    EXPECT_TRUE(std::all_of(secondRest, Xfb(1) + Units(), [](uint16_t u) { return u == 0; }));
    g_renderer->m_renderMode = mode;
}

TEST_F(RomFontMessage, AnEmptyOrMissingTextLeavesABlackFrame)
{
    for (const char* text : {"", static_cast<const char*>(nullptr)})
    {
        Dirty();
        m_kernel->DisplayMessageWithRomFont(text);
        EXPECT_EQ(Frame(Xfb(0)), std::vector<uint16_t>(640 * 456, BLACK));
        EXPECT_EQ(Frame(Xfb(1)), std::vector<uint16_t>(640 * 456, BLACK));
    }
}

TEST_F(RomFontMessage, WithoutAFrameBufferNothingIsDrawn)
{
    uint16_t* current = Xfb(0);
    g_renderer->m_xfb[0] = nullptr;
    m_kernel->DisplayMessageWithRomFont("H");
    // Put back before the checks, and so that TearDown destroys the renderer with its own buffer
    // pointer. The second buffer must be untouched too, though its pointer stayed valid.
    g_renderer->m_xfb[0] = current;
    EXPECT_EQ(Frame(current), std::vector<uint16_t>(640 * 456, DIRT));
    EXPECT_EQ(Frame(Xfb(1)), std::vector<uint16_t>(640 * 456, 0));

    RENDERER* renderer = g_renderer;
    g_renderer = nullptr;
    m_kernel->DisplayMessageWithRomFont("H");
    // Restored before the next check because Frame reads the mode through g_renderer.
    g_renderer = renderer;
    EXPECT_EQ(Frame(current), std::vector<uint16_t>(640 * 456, DIRT));
}

TEST_F(RomFontMessage, AFatalErrorShowsItsMessageInTheFrameTheNextRetracePresents)
{
    // Set only around the fatal error and cleared afterwards, as TearDown deletes the kernel.
    g_kernel = m_kernel;
    // Static so that the handler, a lambda without captures, can write to it.
    static uint32_t s_retracesAtLeave;
    uint32_t before = VIGetRetraceCount();
    // The retrace count is taken inside the handler, at the moment the run would end. The handler
    // returns, so the test goes on to its checks.
    HostSetLeaveHandler([](HostLeaveKind, const char*) { s_retracesAtLeave = VIGetRetraceCount(); });
    OSFatal(0xFFFFFFFF, 0, "HI");
    HostSetLeaveHandler(nullptr);
    g_kernel = nullptr;
    EXPECT_EQ(Frame(Xfb(0)), Expected(640, 456, {{'H', 30, 216}, {'I', 48, 216}}));
    EXPECT_EQ(s_retracesAtLeave, before + 1) << "one retrace presents the message before the run ends";
    EXPECT_EQ(VIGetCurrentFrameBuffer(), Xfb(0));
}
