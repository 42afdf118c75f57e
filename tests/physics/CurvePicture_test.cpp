// A ribbon curve, an electric arc and a ribbon trail drawn through the renderer's pass on the software GX,
// seen by the 60-degree main camera at the origin: the gradient from red to blue along the ribbon, the arc's
// bends about its straight line, and the trail behind its moving copy, fading out. Screen positions come from
// the screen plane (1.5 tan 30 high at distance 1, 4:3 wide).
#include "CurveFixture.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace
{
class CurvePictureTest : public CurveTest
{
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        if (HasFatalFailure())
            return;
        SnapshotPass();
    }

    static int ScreenX(float x, float d)
    {
        return static_cast<int>(320.0f + x / d / (Half() * 4.0f / 3.0f) * 320.0f);
    }
    static int ScreenY(float y, float d) { return static_cast<int>(228.0f - y / d / Half() * 228.0f); }
    static float Half() { return 0.75f * std::tan(30.0f * 3.14159265f / 180.0f); }

    static int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
    static int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

    // The scene: the ribbon at y = 2, the arc about y = -1, the trail along y = -3, all at z = 12.
    void BuildScene()
    {
        TESLAMASTER* ribbon = NewArcMaster("ribbon");
        Lua(ribbon,
            "me.Depth = 3; me.Width = 1; me.RandX = CreateV2(0, 0); me.RandY = CreateV2(0, 0); "
            "me.RandZ = CreateV2(0, 0); me.Point[0] = CreateV3(-6, 2, 12); me.Point[1] = CreateV3(6, 2, 12); "
            "me.ColorUp[0] = CreateRgb(255, 0, 0); me.ColorDown[0] = CreateRgb(255, 0, 0); "
            "me.ColorUp[1] = CreateRgb(0, 0, 255); me.ColorDown[1] = CreateRgb(0, 0, 255)");
        m_ribbon = NewArc(ribbon);

        TESLAMASTER* arc = NewArcMaster("bolt");
        Lua(arc,
            "me.Depth = 5; me.Width = 0.3; me.Rate = 0; me.RandX = CreateV2(0, 0); "
            "me.RandY = CreateV2(-1.5, 1.5); me.RandZ = CreateV2(0, 0); me.Point[0] = CreateV3(-6, -1, 12); "
            "me.Point[1] = CreateV3(6, -1, 12); me.ColorUp[0] = CreateRgb(0, 255, 255); "
            "me.ColorDown[0] = CreateRgb(0, 255, 255); me.ColorUp[1] = CreateRgb(0, 255, 255); "
            "me.ColorDown[1] = CreateRgb(0, 255, 255)");
        m_arc = NewArc(arc);

        POLYTRAILMASTER* trail = NewTrailMaster("trail");
        Lua(trail, "me.Rate = 30; me.Life = 1; me.Width = 0.6; me.ColorUp[0] = CreateRgb(255, 255, 0); "
                   "me.ColorDown[0] = CreateRgb(255, 255, 0); me.ColorUp[1] = CreateRgb(255, 255, 0); "
                   "me.ColorDown[1] = CreateRgb(255, 255, 0); me.AlphaUp[1] = 0; me.AlphaDown[1] = 0");
        m_trail = NewTrail(trail);
    }

    // The trail's copy walks from x = -6 to x = 4 at y = -3 over 1 s of frames; the arc is built once.
    void Play()
    {
        std::srand(2026);
        for (int frame = 0; frame <= 30; ++frame)
        {
            m_trail->SetPos(VECTOR3(-6.0f + frame / 3.0f, -3.0f, 12.0f));
            StepCurves(1.0f / 30.0f);
        }
        DrawFrame();
    }

    TESLARESOURCE* m_ribbon = nullptr;
    TESLARESOURCE* m_arc = nullptr;
    POLYTRAILRESOURCE* m_trail = nullptr;
};

TEST_F(CurvePictureTest, TheRibbonTheArcAndTheTrailAreDrawnWithTheirColours)
{
    BuildScene();
    ASSERT_TRUE(m_ribbon && m_arc && m_trail);
    Play();
    KeepPicture("curves");

    // The ribbon: 1 unit high at y = 2, red at its start, blue at its end, both halves in the middle.
    const int ribbonRow = ScreenY(2.0f, 12.0f);
    const uint32_t start = Pixel(ScreenX(-5.5f, 12.0f), ribbonRow);
    const uint32_t middle = Pixel(ScreenX(0.0f, 12.0f), ribbonRow);
    const uint32_t end = Pixel(ScreenX(5.5f, 12.0f), ribbonRow);
    EXPECT_GT(Red(start), 200) << std::hex << start;
    EXPECT_LT(Blue(start), 50) << std::hex << start;
    EXPECT_GT(Blue(end), 200) << std::hex << end;
    EXPECT_LT(Red(end), 50) << std::hex << end;
    EXPECT_NEAR(Red(middle), 127, 12) << std::hex << middle;
    EXPECT_NEAR(Blue(middle), 127, 12) << std::hex << middle;
    EXPECT_EQ(Pixel(ScreenX(0.0f, 12.0f), ScreenY(2.7f, 12.0f)), 0u) << "above the ribbon";
    EXPECT_EQ(Pixel(ScreenX(-6.5f, 12.0f), ribbonRow), 0u) << "before its start";

    // The arc: every column between its ends has cyan within 1.5 units of its line, at rows that bend.
    std::set<int> rows;
    int columns = 0;
    for (int x = ScreenX(-5.8f, 12.0f); x <= ScreenX(5.8f, 12.0f); x += 8)
    {
        for (int y = ScreenY(0.6f, 12.0f); y <= ScreenY(-2.6f, 12.0f); ++y)
        {
            const uint32_t p = Pixel(x, y);
            if (Green(p) > 200 && Blue(p) > 200 && Red(p) < 50)
            {
                rows.insert(y / 4);
                ++columns;
                break;
            }
        }
    }
    EXPECT_EQ(columns, (ScreenX(5.8f, 12.0f) - ScreenX(-5.8f, 12.0f)) / 8 + 1);
    EXPECT_GT(rows.size(), 3u) << "the arc bends";

    // The trail: yellow at its copy (x = 4), fading behind it, gone a life's length back.
    const int trailRow = ScreenY(-3.0f, 12.0f);
    const uint32_t head = Pixel(ScreenX(3.8f, 12.0f), trailRow);
    const uint32_t tail = Pixel(ScreenX(-3.0f, 12.0f), trailRow);
    EXPECT_GT(Red(head), 200) << std::hex << head;
    EXPECT_GT(Green(head), 200) << std::hex << head;
    EXPECT_LT(Blue(head), 50) << std::hex << head;
    EXPECT_LT(Red(tail), Red(head) / 2) << std::hex << tail;
    EXPECT_EQ(Pixel(ScreenX(4.5f, 12.0f), trailRow), 0u) << "ahead of the copy";

    // The same frame on every run.
    const std::vector<uint32_t> first = m_renderer->m_pixels;
    for (RESOURCE* copy : m_copies)
        copy->Release();
    m_copies.clear();
    g_TESLAManager->RemoveMaster(g_TESLAManager->FindMaster("ribbon")->GetSafeId());
    g_TESLAManager->RemoveMaster(g_TESLAManager->FindMaster("bolt")->GetSafeId());
    g_POLYTRAILManager->RemoveMaster(g_POLYTRAILManager->FindMaster("trail")->GetSafeId());
    BuildScene();
    Play();
    EXPECT_TRUE(m_renderer->m_pixels == first);

    // A detached trail hides at once: its part's opacity 0 draws nothing, whatever its vertices' alphas.
    m_trail->Detach();
    StepCurves(1.0f / 30.0f);
    DrawFrame();
    EXPECT_EQ(Pixel(ScreenX(3.8f, 12.0f), trailRow), 0u);
    EXPECT_GT(Red(Pixel(ScreenX(-5.5f, 12.0f), ribbonRow)), 200) << "the ribbon stays";
}
} // namespace
