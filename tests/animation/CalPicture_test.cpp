// Pictures of the man drawn through his copy (skinned on the processor, his display list drawn by the software
// GX) in screen pixels: a cycle that swings bone 1 along the file's x, captured at four moments and in the
// middle of a blend, with the pixels checked where the bones put the triangle. The frames are written as PNG
// files into the folder KORVAN_PICTURES_DIR names, when it is set, to be looked at.
#include "CalPictureFixture.h"

namespace
{
constexpr uint32_t PAINT = 0xFF8000;

class ManPictureTest : public CalPictureTest
{
protected:
    void SetUp() override
    {
        CalPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        NewTexturedShader("paint", 2, 2, [](int, int) { return PAINT; });
        Write("data/art/man/man.mat.txt", "paint\nendmats\n");
        // Bone 1 swings from (1, 3, 0) to (3, 3, 0) and back in one second.
        Write("data/art/man/swing.caf", AnimationFile(1000, 0, {}, 1.0f,
                                                      {{{0, 0, 0, 2}, {1, 0, 0, 2}},
                                                       {{0, 1, 3, 0}, {0.5f, 3, 3, 0}, {1, 1, 3, 0}}}));
        WriteMan(ManMesh(), "animation = swing:swing.caf\n");
        ScreenPixels(false);
        DrawAnywhere(Master());
    }

    static bool Painted(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y) * 640 + x] == PAINT;
    }
};
} // namespace

// Screen: engine (x, y) times 40 from (320, 228). With bone 1 k along the file's x beyond its rest: vertex 1 at
// engine (-k, 2), vertex 0 at (-1 - 0.75 k, 2), vertex 2 (bone 0) at (0, 4); on row 315 the triangle spans
// x 283.5 to 320 for k = 0, 256.1 to 283.5 for k = 1 and 228.75 to 247 for k = 2.
TEST_F(ManPictureTest, PixelsMoveWhereTheBonesMove)
{
    // The screen-pixel view mirrors x (as the shader pictures have it): the copy's place and scale mirror it back.
    BONEDMODELCALRESOURCE* man = NewMan(VECTOR3(-320, 228, -0.5f));
    ASSERT_NE(man, nullptr);
    ASSERT_NE(man->GetCalModel(), nullptr);
    man->SetScale(VECTOR3(-40, 40, 0.05f));
    ASSERT_GE(man->PlayAnimation("swing", true, 1.0f, 0.0f, 0), 0);

    struct MOMENT
    {
        const char* name;
        int inside;
        int outside;
    };
    // t = 0, 0.25, 0.5, 0.75: k = 0, 1, 2, 1.
    const MOMENT moments[] = {{"swing_0.00", 315, 270}, {"swing_0.25", 270, 315}, {"swing_0.50", 238, 270},
                              {"swing_0.75", 270, 238}};
    float dt = 0.0f;
    std::vector<uint32_t> last;
    for (const MOMENT& moment : moments)
    {
        StepBy(man, dt);
        dt = 0.25f;
        last = Picture(man, moment.name);
        EXPECT_TRUE(Painted(last, moment.inside, 315)) << moment.name;
        EXPECT_FALSE(Painted(last, moment.outside, 315)) << moment.name;
    }

    // Blending into the held pose (k = 0) over a second from the swing, which half a second later is at t = 0.25
    // (k = 1): half way both weigh a half, k = 0.5, and row 315 spans x 269.8 to 301.75.
    man->BlendAnimation("pose", 1.0f, true, 1.0f, 0.0f, 0);
    StepBy(man, 0.5f);
    const std::vector<uint32_t> blended = Picture(man, "blend_half");
    EXPECT_TRUE(Painted(blended, 285, 315));
    EXPECT_FALSE(Painted(blended, 265, 315));
    EXPECT_FALSE(Painted(blended, 305, 315));
    StepBy(man, 1.0f);
    const std::vector<uint32_t> settled = Picture(man, "blend_done");
    EXPECT_TRUE(Painted(settled, 315, 315));
    EXPECT_NE(blended, settled);
}
