// The sample disc's greeter (disc/data/art/greeter, made by tools/animtools from greeter.json) drawn through its
// copy in screen pixels at four moments of its idle cycle, in the middle of its blend into the wave and at the
// top of the wave, with its tail on the rope controller: the pixels move where the bones move (the right arm
// and the hand's tag, the tail), the body the idle holds stays, and a second run draws the same frames.
#include "CalPictureFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
constexpr uint32_t SKIN = 0xF0C496;
constexpr uint32_t CLOTH = 0xE66E28;
// The view: engine (x, y) times SCALE from the greeter's feet at column 320, row 420.
constexpr float SCALE = 80.0f;
constexpr float FEET_X = 320.0f;
constexpr float FEET_ROW = 420.0f;
constexpr float STEP = 1.0f / 60.0f;

struct POINT2
{
    int x;
    int y;
};

class GreeterPictureTest : public CalPictureTest
{
protected:
    void SetUp() override
    {
        CalPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        NewTexturedShader("greeter/skin", 1, 1, [](int, int) { return SKIN; });
        NewTexturedShader("greeter/cloth", 1, 1, [](int, int) { return CLOTH; });
        namespace fs = std::filesystem;
        for (const fs::directory_entry& file :
             fs::directory_iterator(std::string(KORVAN_SOURCE_DIR) + "/disc/data/art/greeter"))
        {
            std::ifstream in(file.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            Write("data/art/greeter/" + file.path().filename().string(), bytes.str());
        }
        m_greeter = static_cast<BONEDMODELCALMASTER*>(g_BONEDMODELManager->AddMaster("greeter"));
        m_greeter->SetFileName("greeter/greeter.txt");
        ScreenPixels(true);
        DrawAnywhere(m_greeter);
    }

    // A copy standing at the view's feet point (the view mirrors x: the copy's place and scale mirror it back),
    // idling, its tail on the rope.
    BONEDMODELCALRESOURCE* NewGreeter()
    {
        auto* copy = dynamic_cast<BONEDMODELCALRESOURCE*>(m_greeter->GetUnusedCopy());
        if (!copy)
            return nullptr;
        m_copies.push_back(copy);
        copy->IsReady();
        copy->SetPos(VECTOR3(-FEET_X, 456.0f - FEET_ROW, -0.5f));
        copy->SetScale(VECTOR3(-SCALE, SCALE, 0.05f));
        copy->Activate(true);
        return copy;
    }

    // Steps of a sixtieth of a second for the time given.
    void Run(BONEDMODELCALRESOURCE* copy, float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5f); ++i)
            StepBy(copy, STEP);
    }

    // Where the view shows a world point.
    static POINT2 OnScreen(const VECTOR3& world)
    {
        return {static_cast<int>(-world.x + 0.5f), static_cast<int>(456.0f - world.y + 0.5f)};
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, POINT2 p)
    {
        return p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 456 ? pixels[static_cast<size_t>(p.y) * 640 + p.x] : 0;
    }

    // The pixels of a rectangle (columns x0..x1, rows y0..y1).
    static std::vector<uint32_t> Area(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1)
    {
        std::vector<uint32_t> area;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                area.push_back(pixels[static_cast<size_t>(y) * 640 + x]);
        return area;
    }

    static int Count(const std::vector<uint32_t>& pixels, uint32_t colour)
    {
        int count = 0;
        for (uint32_t c : pixels)
            count += c == colour;
        return count;
    }

    struct FRAMES
    {
        std::vector<std::vector<uint32_t>> m_pictures;
        std::vector<POINT2> m_hands;
    };

    // The greeter's run: idle at 0, 0.5, 1 and 1.5 s, then the wave blended in over 0.4 s, pictured half way,
    // and the wave's top (its forearm up) 0.75 s after the blend began.
    FRAMES Frames(const char* prefix)
    {
        FRAMES frames;
        BONEDMODELCALRESOURCE* greeter = NewGreeter();
        if (!greeter || !greeter->GetCalModel())
            return frames;
        ATTACHABLETAG* hand = greeter->GetTag("hand_r");
        if (!hand)
            return frames;
        greeter->PlayAnimation("idle", true, 1.0f, 0.0f, 0);
        SCRIPTCALLS::LuaCommand(greeter, "SetMotionController", {Text("MCRope")});
        StepBy(greeter, STEP);
        const char* names[] = {"idle_0.00", "idle_0.50", "idle_1.00", "idle_1.50", "wave_blend", "wave_top"};
        const float waits[] = {0.0f, 0.5f, 0.5f, 0.5f, 0.2f, 0.55f};
        for (int i = 0; i < 6; ++i)
        {
            if (i == 4)
                greeter->BlendAnimation("wave", 0.4f, false, 1.0f, 0.0f, 0);
            Run(greeter, waits[i]);
            frames.m_pictures.push_back(Picture(greeter, (std::string(prefix) + names[i]).c_str()));
            frames.m_hands.push_back(OnScreen(hand->GetPos()));
        }
        delete hand;
        return frames;
    }

    BONEDMODELCALMASTER* m_greeter = nullptr;
};
} // namespace

// From the source (tools/animtools/makegreeter.py): the pelvis at 1 above the feet, the shoulders at 1.55, the
// legs within 0.19 of the middle; the tail from the pelvis along the file's +x (the view's left) for 0.82.
TEST_F(GreeterPictureTest, PixelsMoveWhereTheBonesMove)
{
    const FRAMES frames = Frames("greeter_");
    ASSERT_EQ(frames.m_pictures.size(), 6u);
    const auto& idle = frames.m_pictures;

    // The idle holds the legs: the right leg's (columns 323 to 334, rows 360 to 415: engine x 0.04 to 0.18, y
    // 0.06 to 0.75, clear of the hanging arms and the tail) is the same cloth in its four moments.
    const std::vector<uint32_t> leg = Area(idle[0], 323, 360, 334, 415);
    EXPECT_GT(Count(leg, CLOTH), 500);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Area(idle[static_cast<size_t>(i)], 323, 360, 334, 415), leg) << i;

    // The hand is drawn where its tag is (the wrist, skin), and the tag moves with the idle's arm swing.
    for (size_t i = 0; i < frames.m_hands.size(); ++i)
        EXPECT_EQ(At(idle[i], frames.m_hands[i]), SKIN) << i;
    EXPECT_NE(frames.m_hands[0].x, frames.m_hands[1].x);
    EXPECT_NE(frames.m_hands[1].x, frames.m_hands[3].x);

    // Half way into the wave the hand is above the idle's, at the wave's top above the shoulders (row 296); where
    // the hand hung there is no skin left.
    const POINT2 idleHand = frames.m_hands[3];
    EXPECT_LT(frames.m_hands[4].y, idleHand.y - 10);
    EXPECT_LT(frames.m_hands[5].y, static_cast<int>(FEET_ROW - 1.55f * SCALE));
    EXPECT_NE(At(frames.m_pictures[5], idleHand), SKIN);
    EXPECT_NE(frames.m_pictures[4], frames.m_pictures[5]);

    // The tail: captured straight out to the view's left at the pelvis (row 340), it falls on the rope. Near its
    // tip (column 320 - 0.7 x 80 = 264) it is there only at the start, and it still swings a second later.
    const POINT2 tip{static_cast<int>(FEET_X - 0.7f * SCALE), static_cast<int>(FEET_ROW - SCALE)};
    EXPECT_EQ(At(idle[0], tip), SKIN);
    EXPECT_NE(At(idle[2], tip), SKIN);
    EXPECT_NE(Area(idle[1], 240, 330, 304, 450), Area(idle[2], 240, 330, 304, 450));
}

TEST_F(GreeterPictureTest, TwoRunsDrawTheSameFrames)
{
    const FRAMES first = Frames("greeter_first_");
    const FRAMES second = Frames("greeter_second_");
    ASSERT_EQ(first.m_pictures.size(), 6u);
    EXPECT_EQ(first.m_pictures, second.m_pictures);
}

// The wave's timeline keys play the menu's sound at its top, a quarter and three quarters into its 1.5 s.
TEST_F(GreeterPictureTest, TheWaveFiresItsSoundEvents)
{
    BONEDMODELCALRESOURCE* greeter = NewGreeter();
    ASSERT_NE(greeter, nullptr);
    ASSERT_GE(greeter->PlayAnimation("wave", false, 1.0f, 0.0f, 0), 0);
    Run(greeter, 0.3f);
    EXPECT_EQ(CountLogged("Greeter: wave sound"), 0);
    Run(greeter, 0.2f);
    EXPECT_EQ(CountLogged("Greeter: wave sound"), 1);
    Run(greeter, 0.7f);
    EXPECT_EQ(CountLogged("Greeter: wave sound"), 2);
}
